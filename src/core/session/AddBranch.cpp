/*
 * Adds one branch to the outline and holds the title rules that go with it. AddNewNodeToTree
 * checks the length, takes the structure lock and lets NewItem put a node in the tree and its
 * record in the database; then the change is counted, the lock released, and history, contents
 * list and selection follow. Node and record belong together, so a node whose record cannot be
 * added is taken out again. NewItem tells two kinds of null result apart through its refused flag,
 * and only the flagged kind ends the command at once.
 */
#include "AddBranch.h"

#include "ContentsList.h"
#include "DatabaseLock.h"
#include "Selection.h"
#include "Session.h"
#include "TreeImages.h"
#include "TreeWriter.h"
#include "model/Keys.h"
#include "model/TreeText.h"
#include "store/RecordDate.h"
#include "store/Schema.h"

namespace quillmar::editing {

using outline::Node;
using namespace quillmar::store;

QString RootRefusalText()
{
    return QStringLiteral("You cannot perform this operation on the 'Root' of the tree!");
}

QString ReservedTitleCharacters()
{
    return QStringLiteral("'|");
}

// The apostrophe has a wording of its own; any other character is put into the general sentence.
// The notice only builds the text and removes nothing.
QString ReservedCharacterNotice(QChar c)
{
    if (c == QLatin1Char('\''))
        return QStringLiteral("You cannot use an apostrophy  within the title because it is a "
                              "reserved character.   (It will be removed.)");
    return QStringLiteral("You cannot use a  ' ") + c +
           QStringLiteral(" '  within the title because it is a reserved character.   (It "
                          "will be removed.)");
}

// The first rule broken gives the answer, in the order empty, reserved, too long. A title of
// exactly kMaxTitleLength characters passes.
QString TitleRefusal(const QString& title)
{
    if (title.isEmpty())
        return QStringLiteral("Title must be supplied.");
    for (const QChar c : ReservedTitleCharacters())
        if (title.contains(c))
            return QStringLiteral(
                "The characters ' and | are reserved and cannot be used in a title.");
    if (title.size() > outline::TreeText::kMaxTitleLength)
        return TooLongTitleText();
    return QString();
}

QString TooLongTitleText()
{
    return QStringLiteral("A title may hold at most 999 characters.");
}

// Checks the length alone. An empty title passes here, and the branch is then shown with its key
// by DisplayText.
bool TitleFits(shell::Session& session, const QString& title, const QString& heading)
{
    if (title.size() <= outline::TreeText::kMaxTitleLength)
        return true;
    session.messages.inform(QStringLiteral("Properties"), heading, TooLongTitleText());
    return false;
}

namespace {

// The duplicate checks over the current node's children; true when the add may go on.
bool passesDuplicateChecks(shell::Session& session, Node* current, const QString& title)
{
    const QString image = QStringLiteral("Properties");
    const QString heading = QStringLiteral("Adding Items To Your Tree");
    for (Node* child : current->childList()) {
        if (child->text() == title) {
            session.messages.inform(image, heading,
                                    QStringLiteral("You already have an entry with the title '") +
                                        title + QStringLiteral("' ... Please try another title."));
            return false;
        }
        // A child without a record cannot be compared by its file, so only its title counts.
        if (!session.store.FindLookupRecord(child->key()))
            continue;
        const RecordSet& rs = session.store.LookupRS;
        const QString url = rs.text(Field::NodeDocumentURL);
        const QString description = rs.text(Field::NodeDocumentDescription);
        // Description and address together are read as folder and file name: "C:\Docs" and "a.txt"
        // match when FileInfo holds the same two parts. Both must be filled, so a record without
        // them is never taken for a duplicate.
        if (!rs.isNull(Field::NodeDocumentURL) && !url.isEmpty() && !description.isEmpty() &&
            description + QLatin1Char('\\') + url ==
                session.FileInfo[0] + QLatin1Char('\\') + session.FileInfo[1]) {
            session.messages.inform(image, heading,
                                    QStringLiteral("You already have an entry with the title '") +
                                        url + QStringLiteral("'.") + QStringLiteral("\n\n") +
                                        QStringLiteral("The Entry Was Not Stored."));
            return false;
        }
    }
    return true;
}

// NewItem: the checks, the node and its record. Returns the new node; refused → nullptr with
// *refused set; the root refusal for a sibling returns nullptr without it.
Node* NewItem(shell::Session& session, const NewBranch& branch, bool* refused)
{
    *refused = false;
    const QString& title = branch.title;
    const int addOption = branch.addOption;
    Node* current = session.currentNode;
    // No database or no current node gives null without the refused flag, so the caller goes on to
    // its common ending.
    if (!session.store.DBIsOpen || !current)
        return nullptr;
    // Only 1 and 2 make a sibling. Any other value stays Child, yet every value above 0 is turned
    // away at the root below.
    outline::Relationship relationship = outline::Relationship::Child;
    if (addOption == 1)
        relationship = outline::Relationship::Next;
    else if (addOption == 2)
        relationship = outline::Relationship::Previous;

    const bool atRoot = current == session.outline.item(1);
    if (atRoot && addOption > 0) {
        session.messages.ShowMessage(false, false, false, true, QString(),
                                     QStringLiteral("Adding Items To The Tree"), RootRefusalText());
        return nullptr;
    }
    // This only informs: the add goes on, and the sort status set further down decides the place.
    // Nothing is said for an add inside, or when the caller switched the notice off.
    if (!atRoot && current->parent() && current->parent()->sorted() && addOption != 0 &&
        branch.placementNotice) {
        session.messages.ShowMessage(
            false, false, false, true, QString(), QStringLiteral("New Item Placement"),
            QStringLiteral("*** The ") + session.ItemWord +
                QStringLiteral(" containing the target ") + session.ItemWord +
                QStringLiteral(" is Sorted ... the ") + session.ItemWord +
                QStringLiteral(" will have to be placed accordingly."));
    }

    if (!passesDuplicateChecks(session, current, title)) {
        *refused = true;
        return nullptr;
    }
    int image = branch.picture < 1 ? kNotePicture : branch.picture;

    // A drawn key that is taken already gets one fresh draw; a second collision ends the add
    // before anything is written.
    outline::AddResult added;
    QString key;
    // At most two draws are made. An error other than a key already in use leaves the loop at
    // once, since a new key would not cure it.
    for (int attempt = 0; attempt < 2 && !added.node; ++attempt) {
        key = QStringLiteral("K") + newkey(session.random);
        added = session.outline.add(current->key(), relationship, key, DisplayText(title, key));
        if (!added.node && !added.error.startsWith(QLatin1String("Key is not unique")))
            break;
    }
    if (!added.node) {
        *refused = true;
        return nullptr;
    }
    Node* node = added.node;
    outline::Outline& tree = session.outline;
    // With user-selectable pictures the branch has one picture for both states and its parent
    // keeps its own. Otherwise the chosen picture is ignored, and the parent, now holding a
    // branch, gets the folder picture.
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
    // The record gets the full title, while the node carries the display text, which may lack an
    // ending.
    if (!outline::AddBranchRecord(session, key, title)) {
        tree.remove(node); // no node without its record
        *refused = true;
        return nullptr;
    }
    // The new node becomes current only once its record exists, so a refused add leaves the
    // selection where it was.
    session.currentNode = node;
    session.status.setStatus(QStringLiteral("  ** New Branch Added To The Outline (Tree)."));
    return node;
}

} // namespace

// Any three characters after a dot count as an extension: "report.txt" has 10 characters with the
// dot at index 6 and becomes "report", and "v1.234" becomes "v1". For ".txt" nothing is left, so
// the key is shown.
QString DisplayText(const QString& title, const QString& key)
{
    QString text = title;
    if (title.size() >= 4 && title[title.size() - 4] == QLatin1Char('.'))
        text = title.left(title.size() - 4);
    return text.isEmpty() ? key : text;
}

shell::Result AddNewNodeToTree(shell::Session& session, const NewBranch& branch)
{
    const shell::CommandScope scope(session);
    if (!TitleFits(session, branch.title, QStringLiteral("Adding Items To Your Tree")))
        return scope.refused();
    // The lock is held from the duplicate checks until the change is counted, so checks and store
    // belong to one hold. It is taken after the length check, which needs only the title.
    content::StructureLock lock(session);
    if (!lock)
        return scope.refused();
    bool refused = false;
    Node* node = NewItem(session, branch, &refused);
    if (refused) {
        session.status.normalPointer();
        return scope.refused();
    }
    // node is null here when a sibling of the root was asked for or nothing was current; the
    // earlier selection is then shown again and the result is refused.
    Node* current = node ? node : session.currentNode;
    // A store that could not happen brought the outline back; the new record was never written.
    if (!outline::CountTreeChange(session))
        return scope.failed();
    lock.release();
    // Only a branch that was really added enters the history, and only after CountTreeChange
    // succeeded, as the node may be gone once the outline was brought back.
    if (node)
        session.history.record(
            {.kind = history::Kind::Add, .key = node->key(), .title = node->text()});
    search::RefreshContentsAfterChange(session);
    session.EditsPending = false;
    NodeClick(session, current);
    return node ? scope.done() : scope.refused();
}

} // namespace quillmar::editing
