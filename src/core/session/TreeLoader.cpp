#include "TreeStore.h"
#include "model/TreeText.h"

#include "ContentsList.h"
#include "DatabaseLock.h"
#include "NoteText.h"
#include "Selection.h"
#include "Session.h"
#include "TreeImages.h"
#include "model/Keys.h"
#include "store/Database.h"
#include "store/RecordDate.h"
#include "store/Schema.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillmar::outline {

using namespace quillmar::store;

namespace {

enum class LoadEnd { Complete, Damaged };

const QString kRecoveredTitle = QStringLiteral("Recovered Branches");

void setPictures(shell::Session& session, Node* node, int picture)
{
    Outline& tree = session.outline;
    if (session.UserSelectableImages) {
        const int p = picture >= 1 && picture <= tree.imageListCount() ? picture : 1;
        tree.setImage(node, p);
        tree.setSelectedImage(node, p);
    } else {
        tree.setImage(node, editing::kNotePicture);
        if (node->parent())
            tree.setImage(node->parent(), editing::kFolderPicture);
        tree.setSelectedImage(node, editing::kSelectedPicture);
    }
}

void placeEntry(shell::Session& session, Node* node, const TreeEntry& entry)
{
    session.outline.setTag(node, entry.tag);
    setPictures(session, node, entry.picture);
    // Under a sorted parent the node already took its sorted place.
    session.outline.setSorted(node, entry.sorted);
}

// The branch under the root that takes what could not be placed; made on first use, its
// record written with the next store.
Node* recoveredBranch(shell::Session& session)
{
    Outline& tree = session.outline;
    if (Node* found = tree.item(session.RecoveredBranchKey))
        return found;
    Node* root = tree.item(1);
    if (!root)
        return nullptr;
    for (int attempt = 0; attempt < 5; ++attempt) {
        const QString key = QStringLiteral("K") + editing::newkey(session.random);
        if (Node* node = tree.add(root->key(), Relationship::Child, key, kRecoveredTitle).node) {
            setPictures(session, node, editing::kFolderPicture);
            tree.setTag(node, QStringLiteral("E"));
            session.RecoveredBranchKey = key;
            session.PendingNewRecords.append({key, kRecoveredTitle}); // written by the next store
            return node;
        }
    }
    return nullptr;
}

int descendantCount(const Node* node)
{
    if (!node)
        return 0;
    int count = 0;
    std::vector<const Node*> stack{node};
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        for (const Node* child : n->childList()) {
            ++count;
            stack.push_back(child);
        }
    }
    return count;
}

// Entries whose parent is not (yet) in the outline: placed once their parent is, the rest
// (a missing parent, a cycle, a second root) under "Recovered Branches" with everything below
// them. Returns how many went there.
int placeDeferred(shell::Session& session, std::vector<TreeEntry>& deferred)
{
    Outline& tree = session.outline;
    int recovered = 0;
    while (!deferred.empty()) {
        bool progress = true;
        while (progress) {
            progress = false;
            for (auto it = deferred.begin(); it != deferred.end();) {
                if (tree.item(it->key)) {
                    it = deferred.erase(it); // a key listed twice: its record is the same
                    continue;
                }
                Node* parent = tree.item(it->parentKey);
                if (parent) {
                    if (Node* node =
                            tree.add(parent->key(), Relationship::Child, it->key, it->title).node)
                        placeEntry(session, node, *it);
                    it = deferred.erase(it);
                    progress = true;
                } else {
                    ++it;
                }
            }
        }
        if (deferred.empty())
            break;
        // An entry whose parent is no other waiting entry; in a cycle, the first.
        auto pick = deferred.begin();
        for (auto it = deferred.begin(); it != deferred.end(); ++it) {
            const bool parentWaits =
                std::any_of(deferred.begin(), deferred.end(),
                            [&](const TreeEntry& e) { return e.key == it->parentKey; });
            if (!parentWaits) {
                pick = it;
                break;
            }
        }
        Node* holder = recoveredBranch(session);
        if (!holder)
            break;
        if (Node* node =
                tree.add(holder->key(), Relationship::Child, pick->key, pick->title).node) {
            placeEntry(session, node, *pick);
            ++recovered;
        }
        deferred.erase(pick);
    }
    return recovered;
}

} // namespace

QString LoadProgressText(int percent)
{
    return QStringLiteral("  ** ... Loading Selected Database .... ") + QString::number(percent) +
           QStringLiteral("% Completed.");
}

void TellRecoveredBranches(shell::Session& session, int count)
{
    session.messages.inform(
        QStringLiteral("Database"), kRecoveredTitle,
        QString::number(count) +
            QStringLiteral(" branch(es) of this database were missing from its outline. "
                           "They have been put under '") +
            kRecoveredTitle + QStringLiteral("' below the root, with their notes."));
}

int RecoverUnlistedRecords(shell::Session& session)
{
    Outline& tree = session.outline;
    NotesStore& st = session.store;
    if (!st.DBIsOpen || !tree.item(1))
        return 0;
    // The keys alone come from the key index (a small scan); only keys the outline lacks are
    // read further. Node records are told from special records and favorites rows as the
    // check does: by type, or by the form of their key.
    // The keys read with the structure text, in the same snapshot: a record another copy adds
    // with its structure in one transaction is then never taken for a lost one.
    const QStringList keys = session.StoredKeysValid ? session.StoredKeys : RecordKeys(st.NotesDB);
    session.StoredKeys.clear();
    session.StoredKeysValid = false;
    QStringList candidates;
    for (const QString& key : keys) {
        if (!key.isEmpty() && !key.startsWith(QLatin1Char('~')) && !tree.item(key))
            candidates << key;
    }
    QList<std::pair<QString, QString>> unlisted;
    Statement row(st.NotesDB, QStringLiteral("SELECT NodeType, NodeTitle FROM DocumentsTreeNodes "
                                             "WHERE NodeKeyValue = ?"));
    for (const QString& key : std::as_const(candidates)) {
        row.bind(1, key);
        if (row.step() == Statement::Step::Row) {
            const QString type = row.text(0);
            const bool nodeRecord =
                type == QLatin1String("Root") || type == QLatin1String("Branch") ||
                type == QLatin1String("Note") ||
                (type != QLatin1String("Control") &&
                 (key.startsWith(QLatin1Char('K')) || key.startsWith(QLatin1Char('R'))));
            if (nodeRecord)
                unlisted.append({key, row.text(1)});
        }
        row.reset();
    }
    int recovered = 0;
    for (const auto& [key, title] : std::as_const(unlisted)) {
        Node* holder = recoveredBranch(session);
        if (!holder)
            break;
        if (Node* node =
                tree.add(holder->key(), Relationship::Child, key, title.isEmpty() ? key : title)
                    .node) {
            setPictures(session, node, editing::kNotePicture);
            ++recovered;
        }
    }
    return recovered;
}

namespace {

// Adds the entries of text to the (already cleared) outline. Progress is shown every 11
// entries, but only when the shown percentage changes, so a large outline pays for at most
// about a hundred repaints.
LoadEnd addEntries(shell::Session& session, const QString& text, std::vector<TreeEntry>& deferred)
{
    Outline& tree = session.outline;
    TreeText::Reader reader(text);
    TreeEntry entry;
    int entries = 0;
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
            const int percent = int(std::lround(double(reader.consumed()) / total * 100.0));
            if (percent != shownPercent) {
                shownPercent = percent;
                session.status.setContentsNotice(LoadProgressText(percent),
                                                 shell::NoticeColour::Navy);
                // Painted at once; no events run while the outline is half rebuilt.
                session.status.setStatus(LoadProgressText(percent));
            }
        }
        const bool first = tree.count() == 0 && entries == 1;
        const AddResult added = tree.add(first ? QString() : entry.parentKey, Relationship::Child,
                                         entry.key, entry.title);
        if (!added.node) {
            // A parent not placed (yet), or a key listed twice: placed after the pass.
            deferred.push_back(entry);
            continue;
        }
        placeEntry(session, added.node, entry);
    }
}

void finishLoad(shell::Session& session)
{
    search::LoadContentsList(session);
    session.TreeStamp = session.StoredTreeStamp;
    editing::UpdateImagesOnTree(session);
    session.status.setContentsNotice(LoadProgressText(100), shell::NoticeColour::Navy);
    session.status.setStatus(LoadProgressText(100));
}

} // namespace

// A text that reads to its end without damage.
bool ReadsCleanly(const QString& text)
{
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

void LoadDatabaseBlob(shell::Session& session, const QString& treeText)
{
    Outline& tree = session.outline;
    NotesStore& st = session.store;
    session.TreeDamaged = false;
    session.currentNode = nullptr;
    session.PendingNewRecords.clear();
    session.PendingRecordDeletes.clear();
    session.PendingFavoriteDeletes.clear();

    BulkLoad bulk(tree);
    tree.clear();
    session.TreeChangeCount = 0;
    std::vector<TreeEntry> deferred;
    LoadEnd end = treeText.isEmpty() ? LoadEnd::Damaged : addEntries(session, treeText, deferred);
    if (end == LoadEnd::Damaged) {
        // Recovery from the backup record.
        if (!st.FindNodeRecord(SpecialKey::DocsTreeBAK)) {
            bulk.end();
            session.TreeDamaged = tree.count() > 0 || !treeText.isEmpty();
            if (tree.count() > 0)
                finishLoad(session);
            return;
        }
        const QString backupText = st.NodeRS.text(Field::NodeDocumentDescription);
        const QString backupTitle = st.NodeRS.text(Field::NodeTitle);
        const QString backupStamp = st.NodeRS.text(Field::NodeLastModDateTime);
        if (!ReadsCleanly(backupText)) {
            // Restoring a damaged backup cannot help: keep what was read, write nothing.
            bulk.end();
            session.TreeDamaged = true;
            // With nothing read at all, the opening road rebuilds the outline from the records.
            if (tree.count() > 0 || st.ReadOnly)
                session.messages.plain(
                    QStringLiteral("The outline stored in this database is damaged, and so is its "
                                   "backup copy. Quillmar shows the branches it could read; the "
                                   "stored outline is left as it is."));
            if (tree.count() > 0)
                finishLoad(session);
            return;
        }
        if (!st.FindNodeRecord(SpecialKey::DocsTree)) {
            bulk.end();
            st.ShowMissingRecord(SpecialKey::DocsTree);
            return;
        }
        if (!st.ReadOnly) {
            // The backup's own store time: both records then describe the same store again.
            st.WriteCurrent(st.NodeRS, {{Field::NodeDocumentDescription, backupText},
                                        {Field::NodeTitle, backupTitle},
                                        {Field::NodeLastModDateTime, backupStamp}});
        }
        session.StoredPositionKey = backupTitle;
        tree.clear();
        session.TreeChangeCount = 0;
        deferred.clear();
        addEntries(session, backupText, deferred);
    }
    // Nothing the file holds disappears without a word: entries that could not be placed and
    // node records no entry lists go under "Recovered Branches", stored with the next store.
    session.RecoveredBranchKey.clear();
    placeDeferred(session, deferred);
    RecoverUnlistedRecords(session);
    const int recovered = descendantCount(tree.item(session.RecoveredBranchKey));
    bulk.end();
    if (recovered > 0) {
        session.TreeChangeCount = 1;
        TellRecoveredBranches(session, recovered);
    }
    finishLoad(session);
}

QStringList RecordKeys(Database& db)
{
    QStringList keys;
    Statement rows(db, QStringLiteral("SELECT NodeKeyValue FROM DocumentsTreeNodes"));
    while (rows.step() == Statement::Step::Row)
        keys << rows.text(0);
    return keys;
}

bool ReadStoredTree(shell::Session& session, QString* treeText)
{
    NotesStore& st = session.store;
    // Stamp, structure text and the records' keys in one read snapshot (the stamp first: a
    // store that lands after it makes this copy stale, never current).
    const bool snapshot = !st.NotesDB.inTransaction() && st.NotesDB.beginSnapshot();
    struct End
    {
        Database& db;
        bool active;
        ~End()
        {
            if (active)
                db.commit();
        }
    } end{st.NotesDB, snapshot};
    session.StoredKeysValid = false;
    if (!content::GetTreeLockingData(session))
        return false;
    if (!st.FindNodeRecord(SpecialKey::DocsTree)) {
        st.ShowMissingRecord(SpecialKey::DocsTree);
        return false;
    }
    *treeText = st.NodeRS.text(Field::NodeDocumentDescription);
    session.StoredPositionKey = st.NodeRS.text(Field::NodeTitle);
    if (snapshot) {
        session.StoredKeys = RecordKeys(st.NotesDB);
        session.StoredKeysValid = true;
    }
    return true;
}

bool LoadStoredOutline(shell::Session& session)
{
    QString text;
    if (!ReadStoredTree(session, &text))
        return false;
    LoadDatabaseBlob(session, text);
    return session.outline.count() > 0;
}

void RefreshTreeNow(shell::Session& session)
{
    NotesStore& st = session.store;
    Node* current = session.currentNode;
    // The branch shown loses its lock mark. Another copy may have deleted it: then there is no
    // mark to clear, and the outline is reloaded all the same (stopping here would leave this
    // copy on a view it can never bring up to date).
    if (current && st.FindNodeRecord(current->key()))
        st.WriteCurrent(st.NodeRS, {{Field::NodeUpdatePassword, QStringLiteral("")}});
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
