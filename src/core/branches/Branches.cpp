/*
 * Adds, renames, deletes and sorts branches of the outline, and sets or opens the document a
 * branch refers to. The interactive commands check the session, ask the user and then call the
 * functions that return a Result, which make their own checks and so also work without a dialog.
 * Renaming, deleting and sorting take a StructureLock, change the outline in memory, and then call
 * CountTreeChange, which may store it. Record changes that must go with that store wait in the
 * session's Pending lists. An undo entry is recorded only after the change has succeeded.
 */
#include "Branches.h"

#include "session/Access.h"
#include "session/BranchLinks.h"
#include "session/ContentsList.h"
#include "session/DatabaseLock.h"
#include "session/Documents.h"
#include "session/Guards.h"
#include "session/NoteText.h"
#include "session/Selection.h"
#include "session/Session.h"
#include "session/Trash.h"
#include "session/TreeImages.h"
#include "session/TreeWriter.h"
#include "store/RecordDate.h"
#include "store/Schema.h"

#include <algorithm>
#include <optional>

namespace quillmar::branches {

using editing::NodeClick;
using editing::RootRefusalText;
using outline::Node;
using namespace quillmar::store;

namespace {

// An open database with an outline and a current node; told when the file is no database.
bool commandAllowed(shell::Session& session)
{
    // The order decides what the user is told: an empty outline and a missing current node are
    // refused silently, while an outline without an open database brings a message.
    if (session.outline.count() == 0)
        return false;
    if (!session.store.DBIsOpen) {
        session.store.ShowNotARealDatabase();
        return false;
    }
    return session.currentNode != nullptr;
}

// Writes a branch's title into its record; false (told) when it cannot. tellMissing: a
// missing record is told too.
bool writeTitle(shell::Session& session, const QString& key, const QString& title, bool tellMissing)
{
    NotesStore& st = session.store;
    // Finding the record also makes it the current one of NodeRS, which is what WriteCurrent below
    // writes to. Without this step the title would go into whichever record was current before.
    if (!st.FindNodeRecord(key)) {
        if (tellMissing)
            st.ShowMissingNodeRecord(title, key);
        return false;
    }
    return st.WriteCurrent(st.NodeRS,
                           {{Field::NodeTitle, title},
                            {Field::NodeLastModDateTime,
                             RecordDate::format(RecordDate::dayNumber(session.clock.now()))}});
}

const QString kTitleHeading = QStringLiteral("Note Titles");

// The Branch Properties dialog; an empty title: cancelled. Editing offers the linked document
// to Authors and above.
shell::BranchTitleAnswer askTitle(shell::Session& session, shell::BranchTitleRequest::Mode mode,
                                  const QString& title, int image)
{
    shell::BranchTitleRequest request;
    request.mode = mode;
    request.title = title;
    request.image = image;
    request.selectableImages = session.UserSelectableImages;
    request.pictureCount = session.outline.imageListCount();
    // FindNodeRecord stands last in the condition because the two texts below are read from the
    // record it makes current. When a test fails, the request offers no document and the dialog
    // deals with title and picture alone.
    if (mode == shell::BranchTitleRequest::Mode::Edit && session.AccessLevel >= access::Author &&
        session.currentNode && session.store.FindNodeRecord(session.currentNode->key())) {
        request.offerDocument = true;
        request.documentLocation = session.store.NodeRS.text(Field::NodeDocumentURL);
        request.documentDescription = session.store.NodeRS.text(Field::NodeDocumentDescription);
    }
    return session.messages.dialogs().runBranchTitleDialog(request);
}

// Renames the current node to title; image below 1 keeps the picture.
shell::Result renameCurrentNode(shell::Session& session, const shell::CommandScope& scope,
                                const QString& title, int image)
{
    // Taken before the node and its old title are read, so that both belong to the outline as it
    // stands under the lock.
    content::StructureLock lock(session);
    if (!lock)
        return scope.refused();
    Node* node = session.currentNode;
    const QString oldTitle = node->text();
    const QString key = node->key();
    outline::Outline& tree = session.outline;
    tree.setText(node, title);
    // The record goes with the store of the outline, in its transaction, so that no copy sees
    // one without the other; when no store follows now (a save interval above 1) it is
    // written at once, and when it cannot be the outline goes back to the old title.
    const bool storesNow = session.TreeChangeCount + 1 >= session.SaveTreeEveryN;
    // The 1 added above stands for this change, which CountTreeChange has yet to count. With a
    // save interval of 5 and 3 changes counted, 4 is below 5 and the record is written at once;
    // with 4 counted, the store is due and the title is queued.
    if (storesNow) {
        // The title is only queued in this case, but the record is looked up now, so that a
        // missing one is told while the outline can still be put back.
        if (!session.store.FindNodeRecord(key)) {
            session.store.ShowMissingNodeRecord(title, key);
            tree.setText(node, oldTitle);
            return scope.failed();
        }
        session.PendingTitles.append({key, title});
    } else if (!writeTitle(session, key, title, true)) {
        tree.setText(node, oldTitle);
        return scope.failed();
    }
    if (node != tree.item(1)) {
        const bool parentSorted = node->parent() && node->parent()->sorted();
        // Setting the flag again on a parent that is already sorted is meant to have an effect: it
        // moves the renamed branch to its new place among its siblings.
        if (parentSorted)
            tree.setSorted(node->parent(), true); // re-sorts with the new title
        tree.setSorted(node, parentSorted);
    }
    // Both pictures are set, so the branch looks the same whether it is selected or not.
    if (image >= 1) {
        tree.setImage(node, image);
        tree.setSelectedImage(node, image);
    }
    if (!outline::CountTreeChange(session)) {
        // The stored outline keeps the old title: so does the record (written with it, or
        // put back).
        session.PendingTitles.clear();
        // Works with the key and title copied earlier, not with the node, since a failed store can
        // reload the outline. A missing record is not told here.
        if (!storesNow)
            writeTitle(session, key, oldTitle, false);
        return scope.failed();
    }
    // The favorites entry of the old title follows the branch.
    NotesStore& st = session.store;
    // Favorites are looked up by title, so an entry left with the old one would no longer match
    // the branch. A successful search makes the entry current in ListRS, which the next line
    // writes to.
    if (st.FindFavorite(oldTitle)) {
        st.WriteCurrent(st.ListRS, {{Field::NodeTitle, title}});
        session.notify([](shell::SessionObserver& o) { o.favoritesChanged(); });
    }
    // Released by hand, because the lock would otherwise last to the end of the function and cover
    // the refresh and the selection too.
    lock.release();
    search::RefreshContentsAfterChange(session);
    NodeClick(session, node);
    session.status.normalPointer();
    return scope.done();
}

// Deletes the current node (not the root) and its branch; ask: the one or two questions first.
shell::Result deleteCurrentNode(shell::Session& session, const shell::CommandScope& scope, bool ask)
{
    // Both questions come before the lock is taken, so it is not held while the user thinks. The
    // node is read again once the lock is there.
    Node* node = session.currentNode;
    // The count serves the question only, so the search for links is skipped when nothing is
    // asked.
    const QString trash = QStringLiteral("Trash");
    // Links from other branches into it break (until it comes back from the trash): told.
    const int breaking = ask ? links::LinksIntoBranch(session, node) : 0;
    // The plural ending moves between noun and verb: 1 gives "1 link from other notes leads into
    // it", 3 gives "3 links from other notes lead into it", with "Notes" as ItemWords.
    const QString breaks =
        breaking == 0 ? QString()
                      : QStringLiteral(" ... %1 link%2 from other %3 lead%4 into it and will be "
                                       "broken until it is restored from the trash")
                            .arg(breaking)
                            .arg(breaking == 1 ? QString() : QStringLiteral("s"))
                            .arg(session.ItemWords.toLower())
                            .arg(breaking == 1 ? QStringLiteral("s") : QString());
    if (ask &&
        !session.messages.ask(trash, QStringLiteral("Delete ") + session.ItemWord,
                              QStringLiteral("Delete '") + node->text() + QStringLiteral("'") +
                                  breaks + QStringLiteral(" ... Are You Sure?")))
        return scope.refused();
    // The second question is put only for a branch that has others below it.
    const bool branch = node->children() > 0;
    if (branch && ask &&
        !session.messages.ask(
            trash, QStringLiteral("Delete Contents of ") + session.ItemWord,
            QStringLiteral("This ") + session.ItemWord + QStringLiteral(" contains other ") +
                session.ItemWords + QStringLiteral(" ... if you delete this ") + session.ItemWord +
                QStringLiteral(", you will also delete all of the ") + session.ItemWords +
                QStringLiteral(" it contains! ... CONTINUE??")))
        return scope.refused();
    content::StructureLock lock(session);
    if (!lock)
        return scope.refused();
    node = session.currentNode; // unchanged: not rejected
    // A copy goes to the trash first, so that the branch can come back: taken under the lock,
    // from what is stored now (a note another copy saved while this one waited included).
    const trash::Kept kept = trash::Keep(session, node);
    // This question does not depend on ask: without the trash copy the deletion is final, so even
    // a caller that wants no questions gets this one.
    if (!kept.error.isEmpty() &&
        !session.messages.ask(trash, QStringLiteral("Delete ") + session.ItemWord,
                              QStringLiteral("The branch could not be kept for restoring (") +
                                  kept.error + QStringLiteral(") ... Delete it anyway, for good?")))
        return scope.refused();
    // The parent, key and title are taken while the node is still part of the outline. The
    // selection and the undo entry need them after it has been removed.
    Node* parent = node->parent();
    const QString deletedKey = node->key();
    const QString deletedTitle = node->text();
    std::optional<shell::BusyPointer> busy(session.status);
    // The whole branch leaves the outline at once; its records (and the favorites entries of
    // its titles) are deleted only after the outline without it is stored.
    const outline::BranchList walk = outline::WalkBranch(node);
    session.PendingRecordDeletes += walk.keys;
    // The titles are read through the nodes of the walk, so this loop has to run before remove().
    for (const Node* n : walk.nodes)
        session.PendingFavoriteDeletes << n->text();
    session.status.setStatus(QStringLiteral("Updating Outline (Tree) Structure"));
    session.outline.remove(node);
    // The current node moves to the parent at once, so that it does not point to a removed node
    // while the outline is stored. There is a parent, because DeleteBranch refuses the root.
    session.currentNode = parent;
    // On failure the trash copy goes too, or the trash would list a branch that is still in the
    // outline.
    if (!outline::CountTreeChange(session)) {
        trash::Drop(session.store.OpenDBPath, kept.id);
        return scope.failed(); // the outline was reloaded: the branch is back
    }
    // The trash id ties the undo entry to the copy kept above, which holds the branch's content.
    session.history.record({.kind = history::Kind::Delete,
                            .key = deletedKey,
                            .title = deletedTitle,
                            .trashId = kept.id});
    lock.release();
    // Held in an optional so that the busy pointer can end here, before the parent is selected,
    // and not at the end of the function.
    busy.reset();
    // An edit can still be pending here, because DeleteKey does not save it first. It was made in
    // the deleted note, so it is dropped before another note is selected.
    session.EditsPending = false;
    NodeClick(session, parent);
    search::RefreshContentsAfterChange(session);
    session.notify([](shell::SessionObserver& o) { o.favoritesChanged(); });
    const QString done = QStringLiteral("  ** ... Branch Deleted From Outline (Tree).");
    session.status.setContentsNotice(done, shell::NoticeColour::Navy);
    session.status.setStatus(done);
    return scope.done();
}

} // namespace

// The refusal text is both the answer and the message: empty means accepted, anything else is
// shown under the caller's heading.
bool TitleAccepted(shell::Session& session, const QString& title, const QString& heading)
{
    const QString refusal = editing::TitleRefusal(title);
    if (refusal.isEmpty())
        return true;
    session.messages.inform(QStringLiteral("Properties"), heading, refusal);
    return false;
}

// The tests run from left to right and stop at the first refusal. Pending edits are dealt with
// first, before the outline changes, and the title is judged last, so that a user without the
// right to add hears about that and not about the title.
shell::Result AddBranch(shell::Session& session, const editing::NewBranch& branch)
{
    const shell::CommandScope scope(session);
    if (!content::CheckEdits(session) || !commandAllowed(session) ||
        access::AccessDenied(session, access::Author) ||
        !TitleAccepted(session, branch.title, QStringLiteral("Adding Items To Your Tree")))
        return scope.refused();
    return editing::AddNewNodeToTree(session, branch);
}

// The checks come before the dialog, so that nobody types a title for a branch that cannot be
// added. AddBranch repeats most of them, because it can also be called directly.
void NewBranchCommand(shell::Session& session, int addOption, bool placementNotice)
{
    if (!content::CheckEdits(session) || shell::RefusedWhileResults(session) ||
        !commandAllowed(session) || access::AccessDenied(session, access::Author))
        return;
    // A search hit's mark is not a picture to offer for the new branch.
    const Node* current = session.currentNode;
    // While the current branch bears the search mark as its picture, its selected picture is
    // offered instead.
    const shell::BranchTitleAnswer answer =
        askTitle(session, shell::BranchTitleRequest::Mode::NewBranch, QString(),
                 current->image() == editing::kSearchHitPicture ? current->selectedImage()
                                                                : current->image());
    if (answer.title.isEmpty())
        return;
    AddBranch(session, {answer.title, addOption, answer.image, placementNotice});
}

void NewBranchKey(shell::Session& session, bool childKey)
{
    if (!session.currentNode || shell::RefusedWhileResults(session))
        return;
    // Only a sibling is refused at the root, since the outline has a single top node; a child may
    // be added there.
    if (!childKey && session.currentNode == session.outline.item(1)) {
        session.messages.ShowMessage(false, false, false, true, QStringLiteral("Selected"),
                                     QStringLiteral("Creating a sibling note."), RootRefusalText());
        return;
    }
    NewBranchCommand(session, childKey ? editing::kAddInside : editing::kAddBelow, false);
}

void RenameCommand(shell::Session& session)
{
    if (!content::CheckEdits(session) || shell::RefusedWhileResults(session) ||
        !commandAllowed(session))
        return;
    if (session.PressedNodeKey.isEmpty())
        return;
    Node* node = session.currentNode;
    const bool root = node == session.outline.item(1);
    // Renaming the root takes Owner access, other branches Author. RenameBranch applies the same
    // rule, but testing it here keeps the dialog from opening in vain.
    if (access::AccessDenied(session, root ? access::Owner : access::Author))
        return;
    const shell::BranchTitleAnswer answer = askTitle(session, shell::BranchTitleRequest::Mode::Edit,
                                                     node->text(), node->selectedImage());
    if (answer.title.isEmpty())
        return;
    // This repeats the access test of askTitle. Below that level the dialog offered no document
    // fields, and taking their empty values as an answer would clear the stored document.
    const bool wasOffered = session.AccessLevel >= access::Author;
    const QString key = node->key();
    if (!RenameBranch(session, answer.title, answer.image).done() || !wasOffered)
        return;
    // The branch may have been re-sorted; its key still finds it.
    Node* renamed = session.outline.item(key);
    // The record is looked up again because the comparison below reads NodeRS, and the rename may
    // have left another record current.
    if (!renamed || !session.store.FindNodeRecord(key))
        return;
    // Written only when something differs, so a plain rename causes no second write and no message
    // about the document.
    if (session.store.NodeRS.text(Field::NodeDocumentURL) != answer.documentLocation ||
        session.store.NodeRS.text(Field::NodeDocumentDescription) != answer.documentDescription)
        SetLinkedDocument(session, answer.documentLocation, answer.documentDescription);
}

shell::Result RenameBranch(shell::Session& session, const QString& title, int picture)
{
    const shell::CommandScope scope(session);
    if (!commandAllowed(session))
        return scope.refused();
    const bool root = session.currentNode == session.outline.item(1);
    if (access::AccessDenied(session, root ? access::Owner : access::Author) ||
        !TitleAccepted(session, title, kTitleHeading))
        return scope.refused();
    // Copied before the rename, since the node bears the new title afterwards and the undo entry
    // needs both.
    const QString key = session.currentNode->key();
    const QString oldTitle = session.currentNode->text();
    // A picture below 1 is replaced by the present selected one: with 0 given and 4 selected, 4 is
    // passed on, and renameCurrentNode sets it for both states.
    const shell::Result result = renameCurrentNode(
        session, scope, title, picture < 1 ? session.currentNode->selectedImage() : picture);
    // A change of the picture alone makes no undo entry, as the entry holds titles only.
    if (result.done() && oldTitle != title)
        session.history.record({.kind = history::Kind::Rename,
                                .key = key,
                                .title = title,
                                .oldTitle = oldTitle,
                                .newTitle = title});
    return result;
}

void DeleteCommand(shell::Session& session)
{
    if (content::CheckEdits(session) && !shell::RefusedWhileResults(session) &&
        commandAllowed(session))
        DeleteBranch(session, true, QStringLiteral("Deleting Part Of The Tree"));
}

// Leaves out the saving of edits that DeleteCommand does first. The tests for an open database, a
// current node and access are made in DeleteBranch, so both ways in are held to them.
void DeleteKey(shell::Session& session)
{
    if (session.currentNode && !shell::RefusedWhileResults(session))
        DeleteBranch(session, true, QStringLiteral("Deleting ") + session.ItemWords);
}

shell::Result DeleteBranch(shell::Session& session, bool ask, const QString& rootHeading)
{
    const shell::CommandScope scope(session);
    if (!session.store.DBIsOpen || !session.currentNode ||
        access::AccessDenied(session, access::Author))
        return scope.refused();
    // The root is refused whatever ask says. deleteCurrentNode relies on this when it selects the
    // parent of the deleted branch.
    if (session.currentNode == session.outline.item(1)) {
        session.messages.inform(QStringLiteral("Trash"), rootHeading, RootRefusalText());
        return scope.refused();
    }
    return deleteCurrentNode(session, scope, ask);
}

// Takes no StructureLock, because it changes fields of one record and leaves the outline as it is.
// Two empty texts remove the reference.
shell::Result SetLinkedDocument(shell::Session& session, const QString& location,
                                const QString& description)
{
    const shell::CommandScope scope(session);
    if (!content::CheckEdits(session) || !commandAllowed(session) ||
        access::AccessDenied(session, access::Author))
        return scope.refused();
    if (session.store.ReadOnly) {
        session.store.ShowReadOnly();
        return scope.refused();
    }
    Node* node = session.currentNode;
    const QString stamp = RecordDate::format(RecordDate::dayNumber(session.clock.now()));
    // The document's fields and the modification date go in one call. The texts are trimmed, so
    // one made of blanks is stored as empty.
    if (!session.store.WriteNodeFields(node->key(),
                                       {{Field::NodeDocumentURL, location.trimmed()},
                                        {Field::NodeDocumentDescription, description.trimmed()},
                                        {Field::NodeLastModDateTime, stamp}}))
        return scope.failed();
    // The information values follow the record.
    (void)NodeClick(session, node);
    // The reference counts as removed only when both texts are blank; a description without a
    // location is still reported as set.
    session.status.setStatus(location.trimmed().isEmpty() && description.trimmed().isEmpty()
                                 ? QStringLiteral("  ** The branch refers to no document now.")
                                 : QStringLiteral("  ** The branch's linked document was set."));
    return scope.done();
}

void OpenLinkedDocument(shell::Session& session)
{
    if (!content::CheckEdits(session) || !session.currentNode || !session.store.DBIsOpen)
        return;
    Node* node = session.currentNode;
    NotesStore& st = session.store;
    if (!st.FindNodeRecord(node->key())) {
        st.ShowMissingNodeRecord(node->text(), node->key());
        return;
    }
    // Both texts are copied out of NodeRS first, so later calls may move to another record without
    // changing them.
    const QString location = st.NodeRS.text(Field::NodeDocumentURL);
    const QString description = st.NodeRS.text(Field::NodeDocumentDescription);
    // Refused only when both are empty. A description alone is passed on, and
    // OpenDocumentReference has to deal with an empty location.
    if (location.isEmpty() && description.isEmpty()) {
        session.messages.inform(QStringLiteral("HandShake"), QStringLiteral("Accessing A "),
                                QStringLiteral("This branch refers to no document. Its "
                                               "properties (F2) set one."));
        return;
    }
    content::OpenDocumentReference(session, location, description, QString(), node->text());
}

void ChangeSortStatus(shell::Session& session)
{
    if (!content::CheckEdits(session) || shell::RefusedWhileResults(session) ||
        !session.store.DBIsOpen || session.outline.count() == 0 || !session.currentNode ||
        access::AccessDenied(session, access::Author))
        return;
    Node* node = session.currentNode;
    const QString image = QStringLiteral("Sorting");
    const QString title = QStringLiteral("Sorting Parts Of The Tree");
    // The check mark stands for the present state of the current branch, and the new state is its
    // opposite. SetSortStatus keeps the mark in step with the node.
    const bool wasSorted = session.SortCheckMark;
    if (!session.messages.ask(image, title,
                              node->text() + QStringLiteral(" ... ") +
                                  (wasSorted ? QStringLiteral("Currently Sorted")
                                             : QStringLiteral("Currently UnSorted")) +
                                  QStringLiteral(" ...  Change the Status?")))
        return;
    const bool sorted = !wasSorted;
    bool wholeBranch = true;
    // The question about the branches below is put only when some child has children of its own.
    // Otherwise wholeBranch stays true without asking.
    const bool subBranches =
        std::any_of(node->childList().cbegin(), node->childList().cend(),
                    [](const outline::Node* child) { return child->children() > 0; });
    if (subBranches) {
        const QString question =
            sorted ? QStringLiteral("After setting this ") + session.ItemWord +
                         QStringLiteral(" to 'Sorted', should I sort all ") + session.ItemWords +
                         QStringLiteral(" below it as well?")
                   : QStringLiteral("After setting this ") + session.ItemWord +
                         QStringLiteral(" to 'Unsorted', should I set all ") + session.ItemWords +
                         QStringLiteral(" below it to 'Unsorted' also?");
        wholeBranch = session.messages.ask(image, title, question);
    }
    SetSortStatus(session, sorted, wholeBranch);
}

shell::Result SetSortStatus(shell::Session& session, bool sorted, bool wholeBranch)
{
    const shell::CommandScope scope(session);
    if (!commandAllowed(session) || access::AccessDenied(session, access::Author))
        return scope.refused();
    // The change is made, and counted, under the lock, whether or not the branches below
    // change with it.
    content::StructureLock lock(session);
    if (!lock)
        return scope.refused();
    Node* node = session.currentNode;
    // Read before the flag is changed: the undo entry needs the old state, and a call that changes
    // nothing is recognised by it.
    const bool before = node->sorted();
    session.outline.setSorted(node, sorted);
    session.SortCheckMark = sorted;
    if (wholeBranch) {
        for (Node* n : outline::WalkBranch(node).nodes) {
            // Branches without children are passed over, since they have nothing to sort.
            if (n->children() > 0)
                session.outline.setSorted(n, sorted);
        }
    }
    // After a failure the function returns without using the node again, because the reload may
    // have replaced it.
    if (!outline::CountTreeChange(session))
        return scope.failed(); // the outline was reloaded as stored
    lock.release();
    // A change of one branch can be undone (one below a whole branch is not recorded).
    if (!wholeBranch && before != sorted)
        session.history.record({.kind = history::Kind::Sort,
                                .key = node->key(),
                                .title = node->text(),
                                .sortedBefore = before,
                                .sortedAfter = sorted});
    session.EditsPending = false;
    NodeClick(session, node);
    return scope.done();
}

} // namespace quillmar::branches
