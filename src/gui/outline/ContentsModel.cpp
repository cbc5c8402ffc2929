/*
 * Presents the session's contents entries to a Qt view as a flat list, holding no copy of them.
 */
#include "ContentsModel.h"

#include "session/ContentsList.h"
#include "session/Session.h"

namespace quillmar::gui {

ContentsModel::ContentsModel(const shell::Session& session, QObject* parent)
    : QAbstractListModel(parent), session(session)
{}

int ContentsModel::rowCount(const QModelIndex& parent) const
{
    // Entries have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(session.Contents.size());
}

QVariant ContentsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() ||
        (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole))
        return {};
    return search::ContentsText(session, index.row());
}

void ContentsModel::reload()
{
    // Nothing needs doing between the two calls: the reset alone makes views ask again.
    beginResetModel();
    endResetModel();
}

} // namespace quillmar::gui
