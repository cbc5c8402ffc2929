/*
 * Makes a branch the current one and runs the commands that act on the current branch. NodeClick
 * is the common end: the sort, expand, collapse and move-up commands change the outline or pick a
 * node, then call it to reload the note, the branch list and the command state. They share
 * session.currentNode, which NodeClick replaces only after CheckEdits has let the old note go.
 * ChangeSortStatus also takes the structure lock around its change, while StoreTreePosition only
 * writes to the notes database.
 */
#include "Selection.h"

#include "TreeImages.h"
#include "access/Access.h"
#include "content/DatabaseLock.h"
#include "content/NoteText.h"
#include "outline/TreeStore.h"
#include "shell/Session.h"
#include "store/Schema.h"

namespace quillmar::editing {

using outline::Node;

namespace {

// The common refusals of the outline commands; true when the command may go on.
bool outlineCommandAllowed(shell::Session& session)
{
    // CheckEdits comes first, so the open note is dealt with before the state is judged. The
    // access level is not part of this test; ChangeSortStatus checks it separately.
    return content::CheckEdits(session) && session.store.DBIsOpen && session.outline.count() > 0 &&
           session.currentNode;
}

} // namespace

void NodeClick(shell::Session& session, Node* node)
{
    if (!content::CheckEdits(session)) {
        // The note being left could not be saved: it stays current, with its text.
        if (session.afterNodeClick && session.currentNode && session.currentNode != node)
            session.afterNodeClick(session.currentNode);
        return;
    }
    session.TreeDblClicked = false;
    session.NoteLoaded = true;
    // With a null node the edits are still checked and the two flags above set, but the current
    // node and what is shown stay as they were.
    if (!node)
        return;
    session.status.busyPointer();
    session.currentNode = node;
    // currentNode has already moved to node, so a branch whose text is not found stays current.
    // The branch list, the command state and the afterNodeClick call are skipped, and the pointer
    // must be put back before leaving.
    if (content::GetNodeTextValue(session, node) == content::NotFoundText()) {
        session.status.normalPointer();
        return;
    }
    session.editor.setDefaults();
    content::SetNodeInformation(session);
    outline::BuildBranchList(session, node);
    session.SortCheckMark = node->sorted();
    session.status.setContentsNotice(QStringLiteral("Entire Database: ") +
                                         QString::number(session.outline.count()) +
                                         QLatin1Char(' ') + session.ItemWords,
                                     shell::NoticeColour::Navy);
    // A branch without branches below has nothing to sort, expand or collapse (decided by the
    // outline: with selectable pictures any branch may show the note picture).
    const bool leaf = node->children() == 0;
    session.ExpandCommandsEnabled = !leaf;
    // Sorting also needs a level above Reader: on a branch with three children a Reader gets the
    // expand commands but not the sort command.
    session.SortCommandEnabled = !leaf && session.AccessLevel > access::Reader;
    session.CurrentIndex = node->index();
    session.CurrentImage = node->image();
    session.editor.refresh();
    session.status.normalPointer();
    // The callback is optional. It runs last, when the note, the branch list and the command state
    // already belong to node.
    if (session.afterNodeClick)
        session.afterNodeClick(node);
}

void ChangeSortStatus(shell::Session& session)
{
    if (!outlineCommandAllowed(session) || access::AccessDenied(session, access::Author))
        return;
    Node* node = session.currentNode;
    const QString image = QStringLiteral("Sorting");
    const QString title = QStringLiteral("Sorting Parts Of The Tree");
    const bool wasSorted = session.SortCheckMark;
    if (!session.messages.ask(image, title,
                              node->text() + QStringLiteral(" ... ") +
                                  (wasSorted ? QStringLiteral("Currently Sorted")
                                             : QStringLiteral("Currently UnSorted")) +
                                  QStringLiteral(" ...  Change the Status?")))
        return;
    // The new status is the opposite of the check mark NodeClick took from the node: a sorted
    // branch was announced as "Currently Sorted", and a yes makes it unsorted.
    const bool sorted = !wasSorted;
    bool wholeBranch = true;
    // The second question is asked only when there are branches with branches of their own below.
    // Otherwise wholeBranch stays true, which is harmless because the loop further down skips
    // nodes without children.
    if (node->children() > 0 && session.BranchHasSubBranches) {
        const QString question =
            sorted ? QStringLiteral("After setting this ") + session.ItemWord +
                         QStringLiteral(" to 'Sorted', should I sort all ") + session.ItemWords +
                         QStringLiteral(" below it as well?")
                   : QStringLiteral("After setting this ") + session.ItemWord +
                         QStringLiteral(" to 'Unsorted', should I set all ") + session.ItemWords +
                         QStringLiteral(" below it to 'Unsorted' also?");
        wholeBranch = session.messages.ask(image, title, question);
    }
    // The change is made, and counted, under the lock, whether or not the branches below
    // change with it.
    content::StructureLock lock(session);
    // Both questions are answered before the lock is taken, so it is not held while a dialog waits
    // for the user.
    if (!lock)
        return;
    node = session.currentNode; // unchanged: not rejected
    session.outline.setSorted(node, sorted);
    session.SortCheckMark = sorted;
    if (wholeBranch) {
        for (Node* n : outline::WalkBranch(node).nodes) {
            if (n->children() > 0)
                session.outline.setSorted(n, sorted);
        }
    }
    // Counting comes after all the setSorted calls, so one command counts as one change however
    // many nodes it touched. On failure node must not be used again, since the outline has been
    // reloaded.
    if (!outline::CountTreeChange(session))
        return; // the outline was reloaded as stored
    // Released before NodeClick, so that loading the note and building the list do not run under
    // the structure lock.
    lock.release();
    session.EditsPending = false;
    NodeClick(session, node);
}

namespace {

void setBranchExpanded(shell::Session& session, bool expanded)
{
    if (!outlineCommandAllowed(session))
        return;
    Node* node = session.currentNode;
    for (Node* n : outline::WalkBranch(node).nodes)
        session.outline.setExpanded(n, expanded);
    // Collapsing from the root closes the root along with the rest, which would leave a single
    // line on view. Opening it again shows the first level, with each branch there closed.
    if (!expanded && node == session.outline.item(1))
        session.outline.setExpanded(node, true); // the root stays open, its branches closed
    // Cleared before NodeClick, because NodeClick begins with CheckEdits and goes no further when
    // that refuses.
    session.EditsPending = false;
    NodeClick(session, node);
}

} // namespace

void ExpandBranch(shell::Session& session)
{
    setBranchExpanded(session, true);
}

void CollapseBranch(shell::Session& session)
{
    setBranchExpanded(session, false);
}

void MoveUpOneLevel(shell::Session& session)
{
    if (session.currentNode && session.currentNode->parent())
        NodeClick(session, session.currentNode->parent());
}

void StoreTreePosition(shell::Session& session)
{
    store::NotesStore& st = session.store;
    // A read-only database keeps its old position; this is passed over without a message.
    if (!st.DBIsOpen || !session.currentNode || st.ReadOnly)
        return;
    // The find also places NodeRS on the record, so the edit below must follow it directly. A
    // missing record is reported and not created here.
    if (!st.FindNodeRecord(store::SpecialKey::DocsTree)) {
        st.ShowMissingRecord(store::SpecialKey::DocsTree);
        return;
    }
    st.NodeRS.edit();
    // The position is kept in the title field of this control record, as the node's key and not
    // its index.
    st.NodeRS.setValue(store::Field::NodeTitle, session.currentNode->key());
    if (!st.NodeRS.update())
        st.ShowAccessFailure(st.NodeRS.errorText());
}

} // namespace quillmar::editing
