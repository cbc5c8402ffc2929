/*
 * Adds, renames and deletes branches while keeping the outline in memory, the branch records and
 * the stored structure in step. The Command and Key functions are the user's entry points, with
 * their checks and dialogs; AddNewNodeToTree, RenameCurrentNode and DeleteNode do the work on
 * session.currentNode. Each of these three takes a StructureLock, changes the outline and calls
 * CountTreeChange, and only when that succeeds releases the lock and refreshes the selection and
 * the contents list. Choices such as AddOption, BranchImageChoice and SkipPlacementNotice travel
 * from the entry points to the add through the session.
 */
#include "Branches.h"

#include "Keys.h"
#include "Selection.h"
#include "TreeImages.h"
#include "access/Access.h"
#include "content/DatabaseLock.h"
#include "content/NoteText.h"
#include "outline/TreeStore.h"
#include "outline/TreeText.h"
#include "search/ContentsList.h"
#include "shell/Product.h"
#include "shell/Session.h"
#include "store/RecordDate.h"
#include "store/Schema.h"

#include <optional>

namespace quillmar::editing {

using outline::Node;
using namespace quillmar::store;

namespace {

// Shown for adding a sibling to the root and for deleting it; renaming the root is allowed, with
// Owner access.
const QString kRootRefusal =
    QStringLiteral("You cannot perform this operation on the 'Root' of the tree!");

// True guarantees a filled outline, an open store and a current node, so callers may use
// currentNode without a test. Only the outline shown without an open store gets a message; the
// other two cases end silently.
bool databaseCommandAllowed(shell::Session& session)
{
    if (session.outline.count() == 0)
        return false;
    if (!session.store.DBIsOpen) {
        session.store.ShowNotARealDatabase();
        return false;
    }
    return session.currentNode != nullptr;
}

// A title the outline can store; the user is told otherwise.
bool titleFits(shell::Session& session, const QString& title, const QString& heading)
{
    if (title.size() <= outline::TreeText::kMaxTitleLength)
        return true;
    session.messages.inform(QStringLiteral("Properties"), heading,
                            QStringLiteral("A title may hold at most 999 characters."));
    return false;
}

QString now(shell::Session& session)
{
    return RecordDate::format(RecordDate::dayNumber(session.clock.now()));
}

// The duplicate checks over the current node's children; true when the add may go on.
bool passesDuplicateChecks(shell::Session& session, Node* current, const QString& title)
{
    const QString image = QStringLiteral("Properties");
    const QString heading = QStringLiteral("Adding Items To Your Tree");
    for (Node* child : current->childList()) {
        // An exact comparison, case included: "Plan" and "plan" may stand side by side.
        if (child->text() == title) {
            session.messages.inform(image, heading,
                                    QStringLiteral("You already have an entry with the title '") +
                                        title + QStringLiteral("' ... Please try another title."));
            return false;
        }
        // A child without a record has no document to compare, so only its title counts.
        if (!session.store.FindLookupRecord(child->key()))
            continue;
        const RecordSet& rs = session.store.LookupRS;
        const QString url = rs.text(Field::NodeDocumentURL);
        const QString description = rs.text(Field::NodeDocumentDescription);
        // Looks for the same document under another title: description "Docs" and URL "a.txt" are
        // compared as "Docs\a.txt" with the session's pair. The tests for null and empty come
        // first because two empty pairs would both read "\" and count as duplicates.
        if (!rs.isNull(Field::NodeDocumentURL) && !url.isEmpty() && !description.isEmpty() &&
            description + QLatin1Char('\\') + url ==
                session.InfoDescription + QLatin1Char('\\') + session.InfoURL) {
            session.messages.inform(image, heading,
                                    QStringLiteral("You already have an entry with the title '") +
                                        url + QStringLiteral("'.") + QStringLiteral("\n\n") +
                                        QStringLiteral("The Entry Was Not Stored."));
            return false;
        }
    }
    return true;
}

// Takes a key and not a node, because it is used after a failed store, when the outline has been
// reloaded and earlier Node pointers can no longer be relied on. A missing record gives false
// without a message.
bool writeTitleOf(shell::Session& session, const QString& key, const QString& title)
{
    NotesStore& st = session.store;
    if (!st.FindNodeRecord(key))
        return false;
    st.NodeRS.edit();
    st.NodeRS.setValue(Field::NodeTitle, title);
    st.NodeRS.setValue(Field::NodeLastModDateTime, now(session));
    if (!st.NodeRS.update()) {
        st.ShowAccessFailure(st.NodeRS.errorText());
        return false;
    }
    return true;
}

// NewItem: the checks, the node and its record. Returns the new node; refused → nullptr with
// *refused set; the root refusal for a sibling returns nullptr without it.
Node* NewItem(shell::Session& session, const QString& title, int addOption, bool* refused)
{
    *refused = false;
    Node* current = session.currentNode;
    if (!session.store.DBIsOpen || !current)
        return nullptr;
    // Option 1 places the node after the current one, 2 before it, and any other value makes it a
    // child.
    outline::Relationship relationship = outline::Relationship::Child;
    if (addOption == 1)
        relationship = outline::Relationship::Next;
    else if (addOption == 2)
        relationship = outline::Relationship::Previous;

    // The root can have children but no siblings. *refused stays false here, so AddNewNodeToTree
    // goes on to refresh the view around the current node.
    const bool atRoot = current == session.outline.item(1);
    if (atRoot && addOption > 0) {
        session.messages.ShowMessage(false, false, false, true, QString(),
                                     QStringLiteral("Adding Items To The Tree"), kRootRefusal);
        return nullptr;
    }
    // Only a notice, the add goes on: in a sorted parent the sort decides the place, whichever
    // side of the current node was asked for.
    if (!atRoot && current->parent() && current->parent()->sorted() && addOption != 0 &&
        !session.SkipPlacementNotice) {
        session.messages.ShowMessage(
            false, false, false, true, QString(), QStringLiteral("New Item Placement"),
            QStringLiteral("*** The ") + session.ItemWord +
                QStringLiteral(" containing the target ") + session.ItemWord +
                QStringLiteral(" is Sorted ... the ") + session.ItemWord +
                QStringLiteral(" will have to be placed accordingly."));
    }
    // The flag serves one add; cleared here, it cannot silence the notice of a later one.
    session.SkipPlacementNotice = false;

    if (!passesDuplicateChecks(session, current, title)) {
        *refused = true;
        return nullptr;
    }
    // A choice below 1 stands for no choice: 0 gives kNotePicture, 3 stays 3. The result is used
    // only while pictures are selectable.
    int image = session.BranchImageChoice < 1 ? kNotePicture : session.BranchImageChoice;

    // A drawn key that is taken already gets one fresh draw; a second collision ends the add
    // before anything is written.
    outline::AddResult added;
    QString key;
    for (int attempt = 0; attempt < 2 && !added.node; ++attempt) {
        key = QStringLiteral("K") + newkey(session.random);
        added = session.outline.add(current->key(), relationship, key, DisplayText(title, key));
        // Only a key collision earns the second draw; a new key would not cure another error, so
        // the loop ends at once.
        if (!added.node && !added.error.startsWith(QLatin1String("Key is not unique")))
            break;
    }
    if (!added.node) {
        *refused = true;
        return nullptr;
    }
    Node* node = added.node;
    outline::Outline& tree = session.outline;
    // In selectable mode the node shows the same picture whether selected or not. Otherwise the
    // pictures follow the structure: the new node is a note, and its parent gets the folder
    // picture because it now has a child.
    if (session.UserSelectableImages) {
        tree.setImage(node, image);
        tree.setSelectedImage(node, image);
    } else {
        tree.setImage(node, kNotePicture);
        if (node->parent())
            tree.setImage(node->parent(), kFolderPicture);
        tree.setSelectedImage(node, kSelectedPicture);
    }
    // A new branch takes its parent's sort status (and its sorted place in a sorted parent).
    tree.setSorted(node, node->parent() && node->parent()->sorted());
    tree.setTag(node, QString());
    if (!outline::AddBranchRecord(session, key, title)) {
        tree.remove(node); // no node without its record
        *refused = true;
        return nullptr;
    }
    // The caller finds the new node as the current one and still has to count the change.
    // AddOption returns to 0 so that the next add makes a child unless told otherwise.
    session.currentNode = node;
    session.AddOption = 0;
    session.status.setStatus(QStringLiteral("  ** New Branch Added To The Outline (Tree)."));
    return node;
}

} // namespace

// Drops an ending of a dot and three characters: "plan.txt" has 8, the one at index 4 is the dot,
// and left(4) gives "plan". "photo.jpeg" stays whole, as index 6 is "j". Only the position counts,
// so "Version 1.234" becomes "Version 1". A title of just ".txt" leaves nothing and shows the key
// instead. NewItem passes the full title to the record, so only the outline's text is shortened.
QString DisplayText(const QString& title, const QString& key)
{
    QString text = title;
    if (title.size() >= 4 && title[title.size() - 4] == QLatin1Char('.'))
        text = title.left(title.size() - 4);
    return text.isEmpty() ? key : text;
}

void NewBranchCommand(shell::Session& session)
{
    if (!content::CheckEdits(session) || !databaseCommandAllowed(session) ||
        access::AccessDenied(session, access::Author))
        return;
    shell::BranchTitleRequest request;
    request.mode = shell::BranchTitleRequest::Mode::NewBranch;
    request.image = session.currentNode->image();
    request.selectableImages = session.UserSelectableImages;
    request.pictureCount = session.outline.imageListCount();
    const shell::BranchTitleAnswer answer =
        session.messages.dialogs().runBranchTitleDialog(request);
    if (answer.title.isEmpty())
        return;
    // NewItem reads the picture from the session, while the title and the position go along as
    // arguments. AddOption is what the starter of the command left there, such as NewBranchKey.
    session.BranchImageChoice = answer.image;
    AddNewNodeToTree(session, answer.title, session.AddOption);
}

// The child key sets option 0, the other key option 1, a sibling after the current node. The root
// is turned away here so that the user does not type a title first and meet NewItem's refusal
// afterwards. Both keys suppress the sorted-parent notice.
void NewBranchKey(shell::Session& session, bool childKey)
{
    if (!session.currentNode)
        return;
    if (!childKey) {
        if (session.currentNode == session.outline.item(1)) {
            session.messages.ShowMessage(false, false, false, true, QStringLiteral("Selected"),
                                         QStringLiteral("Creating a sibling note."), kRootRefusal);
            return;
        }
        session.SkipPlacementNotice = true;
        session.AddOption = 1;
    } else {
        session.SkipPlacementNotice = true;
        session.AddOption = 0;
    }
    NewBranchCommand(session);
}

// True only when a node was added and its change went through. A title that is too long, a lock
// not obtained, a refused add and a failed store all give false.
bool AddNewNodeToTree(shell::Session& session, const QString& title, int addOption)
{
    if (!titleFits(session, title, QStringLiteral("Adding Items To Your Tree")))
        return false;
    // Taken before NewItem checks or changes anything, so no part of the add runs without it.
    content::StructureLock lock(session);
    if (!lock)
        return false;
    bool refused = false;
    Node* node = NewItem(session, title, addOption, &refused);
    // NewItem resets AddOption only on success, so a refused add has to do it here; otherwise the
    // next add would inherit the position.
    if (refused) {
        session.status.normalPointer();
        session.AddOption = 0;
        return false;
    }
    // After the root refusal there is no new node: the old current node is used for the refresh,
    // and the result is still false.
    Node* current = node ? node : session.currentNode;
    session.CurrentIndex = current->index();
    session.CurrentImage = current->image();
    // A store that could not happen brought the outline back; the new record was never written.
    if (!outline::CountTreeChange(session))
        return false;
    lock.release();
    search::LoadContentsList(session);
    session.EditsPending = false;
    NodeClick(session, current);
    return node != nullptr;
}

// Writes the node's text as it stands in the outline, so a rename must set the new title there
// before calling. Missing record and failed write are both told to the user.
bool SaveNodeTitleValue(shell::Session& session, Node* node)
{
    NotesStore& st = session.store;
    if (!st.FindNodeRecord(node->key())) {
        st.ShowMissingNodeRecord(node->text(), node->key());
        return false;
    }
    st.NodeRS.edit();
    st.NodeRS.setValue(Field::NodeTitle, node->text());
    st.NodeRS.setValue(Field::NodeLastModDateTime, now(session));
    if (!st.NodeRS.update()) {
        st.ShowAccessFailure(st.NodeRS.errorText());
        return false;
    }
    return true;
}

void RenameCommand(shell::Session& session)
{
    if (!content::CheckEdits(session) || !databaseCommandAllowed(session))
        return;
    if (session.PressedNodeKey.isEmpty())
        return;
    Node* node = session.currentNode;
    // The root carries the description the database was created with, and renaming it takes Owner
    // access; Author is enough for other branches.
    const bool root = node == session.outline.item(1);
    if (access::AccessDenied(session, root ? access::Owner : access::Author))
        return;
    shell::BranchTitleRequest request;
    request.mode = shell::BranchTitleRequest::Mode::Edit;
    request.title = node->text();
    request.image = node->selectedImage();
    request.selectableImages = session.UserSelectableImages;
    request.pictureCount = session.outline.imageListCount();
    const shell::BranchTitleAnswer answer =
        session.messages.dialogs().runBranchTitleDialog(request);
    if (answer.title.isEmpty())
        return;
    RenameCurrentNode(session, answer.title,
                      answer.image < 1 ? node->selectedImage() : answer.image);
}

// Works in the order outline, record, structure, favorites, and a failure in one of the first
// three puts the old title back. A favorites entry that cannot be written is only reported, and
// the rename stands. An image below 1 leaves the pictures as they are.
bool RenameCurrentNode(shell::Session& session, const QString& title, int image)
{
    Node* node = session.currentNode;
    if (!node)
        return false;
    if (!titleFits(session, title, QStringLiteral("Note Titles")))
        return false;
    content::StructureLock lock(session);
    if (!lock)
        return false;
    node = session.currentNode; // unchanged: not rejected
    // Title and key are copied now because a failed CountTreeChange brings the outline back, and
    // node must not be read after that.
    const QString oldTitle = node->text();
    const QString key = node->key();
    outline::Outline& tree = session.outline;
    tree.setText(node, title);
    // The record first: when it cannot be written the outline goes back to the old title,
    // so the two never disagree.
    if (!SaveNodeTitleValue(session, node)) {
        tree.setText(node, oldTitle);
        return false;
    }
    // Setting the parent's sorted flag again, though it is already true, moves the node to its new
    // place. The node then takes the parent's sort status, as a new branch does in NewItem; the
    // root has no parent and keeps its own.
    if (node != tree.item(1)) {
        const bool parentSorted = node->parent() && node->parent()->sorted();
        if (parentSorted)
            tree.setSorted(node->parent(), true); // re-sorts with the new title
        tree.setSorted(node, parentSorted);
    }
    if (image >= 1) {
        tree.setImage(node, image);
        tree.setSelectedImage(node, image);
    }
    if (!outline::CountTreeChange(session)) {
        // The stored outline keeps the old title: so does the record.
        writeTitleOf(session, key, oldTitle);
        return false;
    }
    // The favorites entry of the old title follows the branch.
    NotesStore& st = session.store;
    // The entry is found by title, so it takes the old one to find it. Done only after
    // CountTreeChange succeeded, so a failed rename leaves the favorites untouched.
    if (st.FindRecordByKeywordsAndTitle(FavoritesMarker(), oldTitle)) {
        st.ListRS.edit();
        st.ListRS.setValue(Field::NodeTitle, title);
        if (!st.ListRS.update())
            st.ShowAccessFailure(st.ListRS.errorText());
    }
    lock.release();
    search::LoadContentsList(session);
    NodeClick(session, node);
    session.status.normalPointer();
    return true;
}

void DeleteCommand(shell::Session& session)
{
    if (!content::CheckEdits(session) || !databaseCommandAllowed(session) ||
        access::AccessDenied(session, access::Author))
        return;
    if (session.currentNode == session.outline.item(1)) {
        session.messages.inform(QStringLiteral("Trash"),
                                QStringLiteral("Deleting Part Of The Tree"), kRootRefusal);
        return;
    }
    DeleteNode(session, true);
}

void DeleteKey(shell::Session& session)
{
    if (!session.currentNode || access::AccessDenied(session, access::Author))
        return;
    if (session.currentNode == session.outline.item(1)) {
        session.messages.inform(QStringLiteral("Trash"),
                                QStringLiteral("Deleting ") + session.ItemWords, kRootRefusal);
        return;
    }
    DeleteNode(session, true);
}

// With ask false both questions are skipped, but not the checks: the root is refused here too,
// silently, for callers that did not test it. Past that check the node has a parent, which becomes
// the current node.
bool DeleteNode(shell::Session& session, bool ask)
{
    Node* node = session.currentNode;
    if (!session.store.DBIsOpen || !node || node == session.outline.item(1))
        return false;
    const QString trash = QStringLiteral("Trash");
    if (ask && !session.messages.ask(trash, QStringLiteral("Delete ") + session.ItemWord,
                                     QStringLiteral("Delete '") + node->text() +
                                         QStringLiteral("' ... Are You Sure?")))
        return false;
    // A second question only for a node with children, since they go with it; a single note is
    // asked about once.
    const bool branch = node->children() > 0;
    if (branch && ask &&
        !session.messages.ask(
            trash, QStringLiteral("Delete Contents of ") + session.ItemWord,
            QStringLiteral("This ") + session.ItemWord + QStringLiteral(" contains other ") +
                session.ItemWords + QStringLiteral(" ... if you delete this ") + session.ItemWord +
                QStringLiteral(", you will also delete all of the ") + session.ItemWords +
                QStringLiteral(" it contains! ... CONTINUE??")))
        return false;
    content::StructureLock lock(session);
    if (!lock)
        return false;
    node = session.currentNode; // unchanged: not rejected
    Node* parent = node->parent();
    // Optional so that the busy pointer can be ended before the view is refreshed; on an early
    // return it ends with the scope.
    std::optional<shell::BusyPointer> busy(session.status);
    // The whole branch leaves the outline at once; its records (and the favorites entries of
    // its titles) are deleted only after the outline without it is stored.
    const outline::BranchList walk = outline::WalkBranch(node);
    // Appended and not assigned, so deletions already waiting in these lists are kept. The titles
    // have to be read before remove() takes the nodes out of the outline.
    session.PendingRecordDeletes += walk.keys;
    for (const Node* n : walk.nodes)
        session.PendingFavoriteDeletes << n->text();
    session.status.setStatus(QStringLiteral("Updating Outline (Tree) Structure"));
    session.outline.remove(node);
    // Moved to the parent before CountTreeChange runs, so the session never goes on with a current
    // node that has left the outline.
    session.currentNode = parent;
    if (!outline::CountTreeChange(session))
        return false; // the outline was reloaded: the branch is back
    lock.release();
    busy.reset();
    session.EditsPending = false;
    NodeClick(session, parent);
    search::LoadContentsList(session);
    // Announced last, once the selection and the contents list show the outline without the
    // branch.
    const QString done = QStringLiteral("  ** ... Branch Deleted From Outline (Tree).");
    session.status.setContentsNotice(done, shell::NoticeColour::Navy);
    session.status.setStatus(done);
    return true;
}

} // namespace quillmar::editing
