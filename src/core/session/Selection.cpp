#include "Selection.h"

#include "Access.h"
#include "DatabaseLock.h"
#include "NoteText.h"
#include "Session.h"
#include "TreeImages.h"
#include "store/Schema.h"

namespace quillmar::editing {

using outline::Node;

bool NodeClick(shell::Session& session, Node* node)
{
    if (!content::CheckEdits(session)) {
        // The note being left could not be saved: it stays current, with its text.
        if (outline::Node* kept = session.currentNode; kept && kept != node)
            session.notify([kept](shell::SessionObserver& o) { o.nodeClicked(kept); });
        return false;
    }
    session.NoteLoaded = true;
    if (!node)
        return false;
    session.status.busyPointer();
    session.currentNode = node;
    // A branch made current by the keys (or by a command) may be renamed as a clicked one may;
    // a double-click clears this afterwards.
    session.PressedNodeKey = node->key();
    if (content::GetNodeTextValue(session, node) == content::NotFoundText()) {
        session.status.normalPointer();
        return false;
    }
    session.editor.setDefaults();
    content::SetNodeInformation(session);
    session.SortCheckMark = node->sorted();
    // While search results show, the box counts the hits.
    session.status.setContentsNotice(
        session.ContentsHoldHits
            ? QStringLiteral(" Search Results: ") + QString::number(session.HitCount) +
                  QLatin1Char(' ') + session.ItemWords
            : QStringLiteral("Entire Database: ") + QString::number(session.outline.count()) +
                  QLatin1Char(' ') + session.ItemWords,
        shell::NoticeColour::Navy);
    // A branch without branches below has nothing to sort, expand or collapse (decided by the
    // outline: with selectable pictures any branch may show the note picture).
    const bool leaf = node->children() == 0;
    session.ExpandCommandsEnabled = !leaf;
    session.SortCommandEnabled = !leaf && session.AccessLevel > access::Reader;
    // The favorites menu offers to add the branch, or to remove it when its title is listed.
    session.CurrentIsFavorite = session.store.FindFavorite(node->text());
    session.editor.refresh();
    session.status.normalPointer();
    session.notify([node](shell::SessionObserver& o) { o.nodeClicked(node); });
    return true;
}

void StoreTreePosition(shell::Session& session)
{
    store::NotesStore& st = session.store;
    if (!st.DBIsOpen || !session.currentNode || st.ReadOnly)
        return;
    st.WriteNodeFields(store::SpecialKey::DocsTree,
                       {{store::Field::NodeTitle, session.currentNode->key()}});
}

} // namespace quillmar::editing
