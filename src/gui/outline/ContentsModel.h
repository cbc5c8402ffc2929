#pragma once
// The contents box's list: reads the session's contents entries, making each text only when
// a view asks for it (an outline of 100,000 branches would otherwise build 100,000 paths).

#include <QAbstractListModel>

namespace quillmar::shell {
class Session;
}

namespace quillmar::gui {

class ContentsModel : public QAbstractListModel
{
    Q_OBJECT
public:
    ContentsModel(const shell::Session& session, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The session's list changed.
    void reload();

private:
    const shell::Session& session;
};

} // namespace quillmar::gui
