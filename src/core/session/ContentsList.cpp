/*
 * Fills session.Contents with outline indexes and turns an entry into its displayed text only on
 * request. A branch load reuses the node walk kept in the session when it still fits, otherwise
 * makes a new one, and then reports the changed list and its size to the status. After an outline
 * change, ContentsHoldHits decides between a full reload and a rescan for nodes marked as hits.
 */
#include "ContentsList.h"

#include "BranchList.h"
#include "Session.h"
#include "TreeImages.h"

namespace quillmar::search {

void LoadContentsListSelectedBranch(shell::Session& session, outline::Node* branch)
{
    // While a large outline's list is built (its summary follows).
    session.status.setContentsNotice(QStringLiteral("Loading The Contents List ..."),
                                     shell::NoticeColour::Navy);
    session.Contents.clear();
    session.ContentsHoldHits = false;
    if (branch) {
        // The list a store has just walked is reused while the shape is unchanged.
        const bool current = session.BranchListShape == session.outline.shapeVersion() &&
                             !session.BranchNodes.empty() && session.BranchNodes.front() == branch;
        // With another shape version the stored node pointers are not followed but walked anew.
        // Keys are left out because the list takes only each node's index.
        if (!current)
            outline::BuildBranchList(session, branch, false);
        session.Contents.reserve(qsizetype(session.BranchNodes.size()));
        for (const outline::Node* node : session.BranchNodes)
            session.Contents.append(shell::Session::ContentsEntry{node->index()});
    }
    session.status.contentsListChanged();
    const bool whole = session.Contents.size() == session.outline.count();
    session.status.setContentsNotice(
        (whole ? QStringLiteral(" Entire Database: ") : QStringLiteral(" Search Results: ")) +
            QString::number(session.Contents.size()) + QStringLiteral(" Note(s) ... "),
        shell::NoticeColour::Navy);
}

QString ContentsText(const shell::Session& session, int row)
{
    if (row < 0 || row >= session.Contents.size())
        return QString();
    const outline::Node* node = session.outline.item(session.Contents[row].index);
    if (!node)
        return QString();
    // "001 path" for the full list, "001 ... path" for the hits of a search.
    const int position = row + 1;
    // Row 0 reads "001", row 41 "042" and row 999 "1000": numbers are padded to three digits and
    // simply grow beyond that.
    return (position < 1000 ? QString::number(position).rightJustified(3, QLatin1Char('0'))
                            : QString::number(position)) +
           (session.ContentsHoldHits ? QStringLiteral(" ... ") : QStringLiteral(" ")) +
           node->fullPath();
}

void LoadContentsList(shell::Session& session)
{
    LoadContentsListSelectedBranch(session, session.outline.item(1));
}

void RefreshContentsAfterChange(shell::Session& session)
{
    if (!session.ContentsHoldHits) {
        LoadContentsList(session);
        return;
    }
    // In the outline's order, as the search listed them (index order is not that after moves).
    session.Contents.clear();
    // Uses WalkBranch, not BuildBranchList, so the walk kept in the session stays as it was.
    if (outline::Node* root = session.outline.item(1))
        for (const outline::Node* node : outline::WalkBranch(root).nodes)
            if (node->image() == editing::kSearchHitPicture)
                session.Contents.append(shell::Session::ContentsEntry{node->index()});
    session.HitCount = int(session.Contents.size());
    if (session.HitCount == 0) {
        session.SearchActive = false;
        // With no hits left this lists the whole outline and clears ContentsHoldHits, so the next
        // refresh takes the early return above.
        LoadContentsList(session);
    } else {
        session.status.contentsListChanged();
    }
    session.notify([](shell::SessionObserver& o) { o.searchChanged(); });
}

} // namespace quillmar::search
