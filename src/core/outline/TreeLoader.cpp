/*
 * Rebuilds the outline from its stored text. The load and refresh entry points both go through
 * ReadStoredTree, which takes the stamp and then the text, and hand that text to LoadDatabaseBlob.
 * The outline is cleared and filled entry by entry; on damage the backup record is used, and it is
 * copied over the main record only once it has been read through to its end. The outcome is left
 * in the session: stamp, position key, change count, and TreeDamaged, which makes StoreTreeInDB
 * refuse to write a partly read outline.
 */
#include "TreeStore.h"
#include "TreeText.h"

#include "content/DatabaseLock.h"
#include "content/NoteText.h"
#include "editing/Selection.h"
#include "editing/TreeImages.h"
#include "search/ContentsList.h"
#include "shell/Session.h"
#include "store/RecordDate.h"
#include "store/Schema.h"

#include <cmath>

namespace quillmar::outline {

using namespace quillmar::store;

namespace {

QString progressText(int percent)
{
    return QStringLiteral("  ** ... Loading Selected Database .... ") + QString::number(percent) +
           QStringLiteral("% Completed.");
}

// Complete means the reader reached the end of the text; entries may still have been dropped for a
// missing parent or a taken key.
enum class LoadEnd { Complete, Damaged };

// Adds the entries of text to the (already cleared) outline. Progress is shown every 11
// entries, but only when the shown percentage changes, so a large outline pays for at most
// about a hundred repaints.
LoadEnd addEntries(shell::Session& session, const QString& text)
{
    Outline& tree = session.outline;
    TreeText::Reader reader(text);
    TreeEntry entry;
    int entries = 0;
    // No real percentage equals -1, so the first check, at entry 11, shows its value even when
    // that is 0.
    int shownPercent = -1;
    const double total = double(text.size());
    for (;;) {
        const TreeText::Reader::Result r = reader.next(entry);
        if (r == TreeText::Reader::Result::End)
            return LoadEnd::Complete;
        if (r == TreeText::Reader::Result::Damaged)
            return LoadEnd::Damaged;
        ++entries;
        if (entries % 11 == 0) {
            // With 2000 of 8000 characters consumed this gives 25. The total is never zero,
            // because both calls pass a non-empty text.
            const int percent = int(std::lround(double(reader.consumed()) / total * 100.0));
            if (percent != shownPercent) {
                shownPercent = percent;
                session.status.setContentsNotice(progressText(percent), shell::NoticeColour::Navy);
                session.status.setStatus(progressText(percent));
                session.status.processEvents();
            }
        }
        // The first entry becomes the root. Its parent key is replaced by an empty one, since the
        // writer puts the word "Root" there instead of a node's key.
        const bool first = tree.count() == 0 && entries == 1;
        const AddResult added = tree.add(first ? QString() : entry.parentKey, Relationship::Child,
                                         entry.key, entry.title);
        if (!added.node)
            continue; // a missing parent or a taken key: dropped, with its descendants
        Node* node = added.node;
        tree.setTag(node, entry.tag);
        if (session.UserSelectableImages) {
            // A picture outside 1 to imageListCount falls back to 1: with 20 pictures, 0 and 21
            // both become 1.
            const int picture =
                entry.picture >= 1 && entry.picture <= tree.imageListCount() ? entry.picture : 1;
            tree.setImage(node, picture);
            tree.setSelectedImage(node, picture);
        } else {
            // Each node starts as a note; when a child is added under it, the child's turn makes
            // it a folder.
            tree.setImage(node, editing::kNotePicture);
            if (node->parent())
                tree.setImage(node->parent(), editing::kFolderPicture);
            tree.setSelectedImage(node, editing::kSelectedPicture);
        }
        // Under a sorted parent the node already took its sorted place.
        tree.setSorted(node, entry.sorted);
    }
}

// A text that reads to its end without damage.
bool readsCleanly(const QString& text)
{
    // An empty backup counts as unreadable, so it can never be written over the main record.
    if (text.isEmpty())
        return false;
    TreeText::Reader reader(text);
    TreeEntry entry;
    for (;;) {
        switch (reader.next(entry)) {
        case TreeText::Reader::Result::End:
            return true;
        case TreeText::Reader::Result::Damaged:
            return false;
        case TreeText::Reader::Result::Entry:
            break;
        }
    }
}

// Shared end of full, recovered and partial loads. The failure paths skip it when no node was
// read, and TreeStamp then keeps its earlier value.
void finishLoad(shell::Session& session)
{
    search::LoadContentsList(session);
    session.TreeStamp = session.StoredTreeStamp;
    editing::UpdateImagesOnTree(session);
    session.status.setContentsNotice(progressText(100), shell::NoticeColour::Navy);
    session.status.setStatus(progressText(100));
}

} // namespace

void LoadDatabaseBlob(shell::Session& session, const QString& treeText)
{
    Outline& tree = session.outline;
    NotesStore& st = session.store;
    session.TreeDamaged = false;
    // Cleared before the outline is emptied, so that it does not go on pointing at a node of the
    // old tree.
    session.currentNode = nullptr;
    session.PendingRecordDeletes.clear();
    session.PendingFavoriteDeletes.clear();

    // Every return below has to call endBulkLoad first, the early ones included.
    tree.beginBulkLoad();
    tree.clear();
    session.TreeChangeCount = 0;
    LoadEnd end = treeText.isEmpty() ? LoadEnd::Damaged : addEntries(session, treeText);
    if (end == LoadEnd::Damaged) {
        // Recovery from the backup record.
        if (!st.FindNodeRecord(SpecialKey::DocsTreeBAK)) {
            tree.endBulkLoad();
            // Without a backup, a non-empty text that failed marks the outline as damaged. An
            // empty text leaves an empty outline and no mark; StoreTreeInDB refuses an empty
            // outline by itself.
            session.TreeDamaged = tree.count() > 0 || !treeText.isEmpty();
            if (tree.count() > 0)
                finishLoad(session);
            return;
        }
        // Copied out now, because the search for the main record below moves NodeRS away from the
        // backup.
        const QString backupText = st.NodeRS.text(Field::NodeDocumentDescription);
        const QString backupTitle = st.NodeRS.text(Field::NodeTitle);
        const QString backupStamp = st.NodeRS.text(Field::NodeLastModDateTime);
        if (!readsCleanly(backupText)) {
            // Restoring a damaged backup cannot help: keep what was read, write nothing.
            tree.endBulkLoad();
            session.TreeDamaged = true;
            session.messages.plain(
                QStringLiteral("The outline stored in this database is damaged, and so is its "
                               "backup copy. Quillmar shows the branches it could read; the "
                               "stored outline is left as it is."));
            if (tree.count() > 0)
                finishLoad(session);
            return;
        }
        if (!st.FindNodeRecord(SpecialKey::DocsTree)) {
            tree.endBulkLoad();
            st.ShowMissingRecord(SpecialKey::DocsTree);
            return;
        }
        st.NodeRS.edit();
        st.NodeRS.setValue(Field::NodeDocumentDescription, backupText);
        st.NodeRS.setValue(Field::NodeTitle, backupTitle);
        // The backup's own store time: both records then describe the same store again.
        st.NodeRS.setValue(Field::NodeLastModDateTime, backupStamp);
        if (!st.NodeRS.update())
            st.ShowAccessFailure(st.NodeRS.errorText());
        // ReadStoredTree took this key from the main record; the backup's key belongs with the
        // backup's text.
        session.StoredPositionKey = backupTitle;
        // Branches read before the damage are dropped, or their keys would be taken when the
        // backup's entries are added.
        tree.clear();
        session.TreeChangeCount = 0;
        // The result needs no check: readsCleanly has already read this same text to its end.
        addEntries(session, backupText);
    }
    tree.endBulkLoad();
    finishLoad(session);
}

bool ReadStoredTree(shell::Session& session, QString* treeText)
{
    NotesStore& st = session.store;
    // The stamp first: a store that lands after it makes this copy stale, never current.
    if (!content::GetTreeLockingData(session))
        return false;
    if (!st.FindNodeRecord(SpecialKey::DocsTree)) {
        st.ShowMissingRecord(SpecialKey::DocsTree);
        return false;
    }
    *treeText = st.NodeRS.text(Field::NodeDocumentDescription);
    session.StoredPositionKey = st.NodeRS.text(Field::NodeTitle);
    return true;
}

bool LoadStoredOutline(shell::Session& session)
{
    QString text;
    if (!ReadStoredTree(session, &text))
        return false;
    LoadDatabaseBlob(session, text);
    // LoadDatabaseBlob returns nothing, so the node count tells the outcome. A damaged outline of
    // which some branches were read also gives true.
    return session.outline.count() > 0;
}

void RefreshTreeNow(shell::Session& session)
{
    NotesStore& st = session.store;
    Node* current = session.currentNode;
    // This step needs the old node's key, so it must precede the load, which clears the tree. When
    // the record is missing the refresh stops and the old outline stays.
    if (current) {
        if (!st.FindNodeRecord(current->key())) {
            st.ShowMissingNodeRecord(current->text(), current->key());
            return;
        }
        st.NodeRS.edit();
        st.NodeRS.setValue(Field::NodeUpdatePassword, QStringLiteral(""));
        if (!st.NodeRS.update())
            st.ShowAccessFailure(st.NodeRS.errorText());
    }
    QString text;
    if (!ReadStoredTree(session, &text))
        return;
    LoadDatabaseBlob(session, text);
    Node* root = session.outline.item(1);
    if (!root)
        return;
    session.outline.setExpanded(root, true);
    // The refreshed view must not save the old editor content over the root's note.
    session.EditsPending = false;
    session.currentNode = nullptr;
    editing::NodeClick(session, root);
}

} // namespace quillmar::outline
