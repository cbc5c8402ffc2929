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

#include <QSet>
#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>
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
// them. Linear in the number of entries: each waits under its parent's key until placed.
void placeDeferred(shell::Session& session, const std::vector<TreeEntry>& deferred)
{
    Outline& tree = session.outline;
    QHash<QString, std::vector<size_t>> waitingFor; // parent key -> entries
    QHash<QString, size_t> entryOf;                 // key -> first entry with it
    for (size_t i = 0; i < deferred.size(); ++i) {
        waitingFor[deferred[i].parentKey].push_back(i);
        entryOf.insert(deferred[i].key, i);
    }
    std::vector<bool> done(deferred.size(), false);
    // Places entry first under its parent, then everything that waits for it, in text order.
    auto place = [&](size_t first, Node* firstParent) {
        std::vector<std::pair<size_t, Node*>> stack{{first, firstParent}};
        while (!stack.empty()) {
            const auto [i, parent] = stack.back();
            stack.pop_back();
            if (done[i])
                continue;
            done[i] = true;
            const TreeEntry& entry = deferred[i];
            if (tree.item(entry.key))
                continue; // a key listed twice: its record is the same
            Node* node = tree.add(parent->key(), Relationship::Child, entry.key, entry.title).node;
            if (!node)
                continue;
            placeEntry(session, node, entry);
            const auto below = waitingFor.constFind(entry.key);
            if (below == waitingFor.cend())
                continue;
            for (auto it = below->rbegin(); it != below->rend(); ++it)
                stack.emplace_back(*it, node);
        }
    };
    for (size_t i = 0; i < deferred.size(); ++i) {
        if (!done[i])
            if (Node* parent = tree.item(deferred[i].parentKey))
                place(i, parent);
    }
    // The tops of what is left (a missing parent) go under the holder first; then, in a cycle,
    // its first entry.
    auto parentWaits = [&](size_t i) {
        const auto parent = entryOf.constFind(deferred[i].parentKey);
        return parent != entryOf.cend() && !done[*parent];
    };
    for (const bool cycles : {false, true}) {
        for (size_t i = 0; i < deferred.size(); ++i) {
            if (done[i] || (!cycles && parentWaits(i)))
                continue;
            Node* holder = recoveredBranch(session);
            if (!holder)
                return;
            place(i, holder);
        }
    }
}

// The file's root record: the first record of type "Root" (by key); empty when none.
std::pair<QString, QString> rootRecord(NotesStore& st)
{
    Statement row(st.NotesDB,
                  QStringLiteral("SELECT NodeKeyValue, NodeTitle FROM DocumentsTreeNodes WHERE "
                                 "NodeType = 'Root' ORDER BY NodeKeyValue"));
    if (row.step() != Statement::Step::Row)
        return {};
    return {row.text(0), row.text(1)};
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

void TellDamagedOutline(shell::Session& session, int recovered, int dropped)
{
    QString text = QStringLiteral("The outline stored in this database was damaged. Quillmar "
                                  "rebuilt it from what could still be read");
    if (recovered > 0)
        text += QStringLiteral("; ") + QString::number(recovered) +
                QStringLiteral(" branch(es) it could not place have been put under '") +
                kRecoveredTitle + QStringLiteral("' below the root, with their notes");
    if (dropped > 0)
        text += QStringLiteral("; ") + QString::number(dropped) +
                QStringLiteral(" damaged entr(ies) that named no branch were left out");
    text += session.store.ReadOnly
                ? QStringLiteral(". The file is read-only, so the stored outline stays as it is.")
                : QStringLiteral(". The rebuilt outline replaces the damaged one as soon as it "
                                 "can be stored.");
    session.messages.inform(QStringLiteral("Database"), QStringLiteral("Damaged Outline"), text);
}

int RecoverUnlistedRecords(shell::Session& session)
{
    Outline& tree = session.outline;
    NotesStore& st = session.store;
    const QStringList writtenAhead = std::exchange(session.RecordsWrittenAhead, {});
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
    Statement row(st.NotesDB, QStringLiteral("SELECT NodeType, NodeTitle, NodeLockedDateTime FROM "
                                             "DocumentsTreeNodes WHERE NodeKeyValue = ?"));
    for (const QString& key : std::as_const(candidates)) {
        row.bind(1, key);
        if (row.step() == Statement::Step::Row) {
            const QString type = row.text(0);
            const bool nodeRecord =
                type == QLatin1String("Root") || type == QLatin1String("Branch") ||
                type == QLatin1String("Note") ||
                (type != QLatin1String("Control") &&
                 (key.startsWith(QLatin1Char('K')) || key.startsWith(QLatin1Char('R'))));
            // A record written ahead of the stored outline it names (a save interval above
            // 1) is another copy's new branch whose outline is still to come, not a lost one;
            // once anyone stored since, or when this copy wrote it, it is recovered.
            const bool ahead =
                IsWrittenAhead(row.text(2), session.StoredTreeStamp) && !writtenAhead.contains(key);
            if (nodeRecord && !ahead)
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

// How a pass reads a structure text into the (already cleared) outline.
struct Pass
{
    // The file's root record, when the text's first entry names no record: it becomes the
    // root in the first entry's place, and the entries below that entry hang from it.
    QString rootKey;
    QString rootTitle;
    // For a damaged text: the keys that have a record. Entries naming none are left out
    // (they hold no note, and a damaged text may hold garbage); counted in dropped.
    const QSet<QString>* records = nullptr;
    int dropped = 0;
};

Node* addRoot(shell::Session& session, const QString& key, const QString& title)
{
    Node* root = session.outline.add({}, Relationship::Child, key, title).node;
    if (root)
        setPictures(session, root, editing::kRootPicture);
    return root;
}

// Adds the entries of text. Progress is shown every 11 entries, but only when the shown
// percentage changes, so a large outline pays for at most about a hundred repaints.
LoadEnd addEntries(shell::Session& session, const QString& text, std::vector<TreeEntry>& deferred,
                   Pass& pass)
{
    Outline& tree = session.outline;
    TreeText::Reader reader(text);
    TreeEntry entry;
    int entries = 0;
    int shownPercent = -1;
    const double total = double(text.size());
    QString phantomKey;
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
        if (entries == 1 && !pass.rootKey.isEmpty() && entry.key != pass.rootKey) {
            phantomKey = entry.key;
            addRoot(session, pass.rootKey, pass.rootTitle);
            continue;
        }
        if (pass.records && !pass.records->contains(entry.key)) {
            ++pass.dropped;
            continue;
        }
        if (!phantomKey.isEmpty() && entry.parentKey == phantomKey)
            entry.parentKey = pass.rootKey;
        const bool first = tree.count() == 0;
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

// The text's first entry names a key without a record (the lookup itself did not fail).
bool firstEntryUnrecorded(NotesStore& st, const QString& text)
{
    TreeEntry first;
    if (TreeText::Reader(text).next(first) != TreeText::Reader::Result::Entry)
        return false;
    st.QuietFinds = true;
    const bool unrecorded = !st.FindNodeRecord(first.key) && !st.LastFindFailed;
    st.QuietFinds = false;
    return unrecorded;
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
    session.currentNode = nullptr;
    session.PendingNewRecords.clear();
    session.PendingRecordDeletes.clear();
    session.PendingFavoriteDeletes.clear();
    session.RecoveredBranchKey.clear();
    session.OutlineRebuilt = false;

    BulkLoad bulk(tree);
    tree.clear();
    session.TreeChangeCount = 0;
    std::vector<TreeEntry> deferred;
    Pass pass;
    // The root is the file's root record: a first entry that names no record (a damaged key)
    // does not make a root of its own.
    if (firstEntryUnrecorded(st, treeText))
        std::tie(pass.rootKey, pass.rootTitle) = rootRecord(st);
    bool damaged = !pass.rootKey.isEmpty();
    const LoadEnd end = damaged || treeText.isEmpty()
                            ? LoadEnd::Damaged
                            : addEntries(session, treeText, deferred, pass);
    QString text = treeText;
    if (end == LoadEnd::Damaged && !damaged) {
        // Recovery from the backup record, when it reads to its end.
        const bool backup = st.FindNodeRecord(SpecialKey::DocsTreeBAK);
        const QString backupText =
            backup ? st.NodeRS.text(Field::NodeDocumentDescription) : QString();
        if (ReadsCleanly(backupText)) {
            const QString backupTitle = st.NodeRS.text(Field::NodeTitle);
            const QString backupStamp = st.NodeRS.text(Field::NodeLastModDateTime);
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
            text = backupText;
            damaged = firstEntryUnrecorded(st, text);
        } else {
            damaged = true; // neither copy reads to its end
        }
        tree.clear();
        deferred.clear();
        if (!damaged)
            addEntries(session, text, deferred, pass);
    }
    int dropped = 0;
    if (damaged) {
        // A damaged outline is rebuilt from what it still says and from the records: the
        // file's root record stays the root, entries that name no record are left out, and
        // every other record goes under "Recovered Branches". The result counts as a change:
        // the opening road stores it at once, any other with its next store.
        const QStringList keyList =
            session.StoredKeysValid ? session.StoredKeys : RecordKeys(st.NotesDB);
        const QSet<QString> records(keyList.cbegin(), keyList.cend());
        tree.clear();
        deferred.clear();
        pass = Pass{};
        pass.records = &records;
        TreeEntry first;
        if (TreeText::Reader(text).next(first) != TreeText::Reader::Result::Entry ||
            !records.contains(first.key))
            std::tie(pass.rootKey, pass.rootTitle) = rootRecord(st);
        addEntries(session, text, deferred, pass);
        dropped = pass.dropped;
        if (tree.count() == 0 && !pass.rootKey.isEmpty())
            addRoot(session, pass.rootKey, pass.rootTitle);
        if (tree.count() == 0) {
            // No root to build on: the opening road seeds the file anew.
            bulk.end();
            return;
        }
    }
    // Nothing the file holds disappears without a word: entries that could not be placed and
    // node records no entry lists go under "Recovered Branches", stored with the next store.
    placeDeferred(session, deferred);
    RecoverUnlistedRecords(session);
    const int recovered = descendantCount(tree.item(session.RecoveredBranchKey));
    bulk.end();
    if (damaged) {
        session.TreeChangeCount = 1;
        session.OutlineRebuilt = true;
        TellDamagedOutline(session, recovered, dropped);
    } else if (recovered > 0) {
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
