/*
 * Rebuilds session.Contents and the displayed list for one branch, or for the whole outline from
 * its first item, filling both in the same loop so that a displayed row and the entry at its
 * position mean the same branch.
 */
#include "ContentsList.h"

#include "outline/TreeStore.h"
#include "shell/Session.h"

namespace quillmar::search {

void LoadContentsListSelectedBranch(shell::Session& session, outline::Node* branch)
{
    session.status.setContentsNotice(QStringLiteral("LoadContentsList"), shell::NoticeColour::Navy);
    session.Contents.clear();
    // A null branch leaves both the entries and the displayed list empty.
    if (!branch) {
        session.status.setContentsList({});
        return;
    }
    outline::BuildBranchList(session, branch);
    QStringList texts;
    texts.reserve(session.KeyList.size());
    session.Contents.reserve(session.KeyList.size());
    int position = 0;
    for (const QString& key : std::as_const(session.KeyList)) {
        const outline::Node* node = session.outline.item(key);
        // Numbers are padded, not cut: the 7th is "007", the 1234th "1234".
        QString text = QString::number(++position).rightJustified(3, QLatin1Char('0')) +
                       QLatin1Char(' ') + node->fullPath();
        texts << text;
        session.Contents.append({std::move(text), node->index()});
    }
    session.status.setContentsList(texts);
    // Decided by count, so choosing a branch that holds every node also reads as the entire
    // database.
    const bool whole = session.Contents.size() == session.outline.count();
    session.status.setContentsNotice((whole ? QStringLiteral(" Entire Database: ")
                                            : QStringLiteral(" Search Results: ")) +
                                         QString::number(session.Contents.size()) +
                                         QStringLiteral(" Note(s) ... "),
                                     shell::NoticeColour::Navy);
}

void LoadContentsList(shell::Session& session)
{
    LoadContentsListSelectedBranch(session, session.outline.item(1));
}

} // namespace quillmar::search
