#include "TreeLoader.h"
#include "model/TreeText.h"

#include "ContentsList.h"
#include "DatabaseLock.h"
#include "NoteText.h"
#include "Selection.h"
#include "Session.h"
#include "TreeImages.h"
#include "WrittenAhead.h"
#include "model/Keys.h"
#include "store/Database.h"
#include "store/RecordDate.h"
#include "store/RecordKeyList.h"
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

void placeEntry(shell::Session& session, Node* node, const QString& tag, int picture, bool sorted)
{
    session.outline.setTag(node, tag);
    setPictures(session, node, picture);
    // Under a sorted parent the node already took its sorted place.
    session.outline.setSorted(node, sorted);
}

void placeEntry(shell::Session& session, Node* node, const TreeEntry& entry)
{
    placeEntry(session, node, entry.tag, entry.picture, entry.sorted);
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

// Qt's string hash, seeded per run: record keys come from the file, and keys chosen to collide
// must not make the check quadratic.
quint64 KeyHash(const QString& key)
{
    const quint64 h = qHash(key, QHashSeed::globalSeed());
    return h == 0 ? 1 : h; // 0 marks an empty slot
}

// An open-addressing set of hashes (never 0).
class KeyHashSet
{
public:
    explicit KeyHashSet(int count)
    {
        size_t size = 16;
        while (size < size_t(count) * 2)
            size *= 2;
        slots.assign(size, 0);
    }
    void insert(quint64 h)
    {
        for (size_t i = h & (slots.size() - 1);; i = (i + 1) & (slots.size() - 1)) {
            if (slots[i] == h)
                return;
            if (slots[i] == 0) {
                slots[i] = h;
                return;
            }
        }
    }
    bool contains(quint64 h) const
    {
        for (size_t i = h & (slots.size() - 1);; i = (i + 1) & (slots.size() - 1)) {
            if (slots[i] == h)
                return true;
            if (slots[i] == 0)
                return false;
        }
    }

private:
    std::vector<quint64> slots;
};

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
    const RecordKeyList keys =
        session.StoredKeysValid ? std::move(session.StoredKeys) : ReadRecordKeys(st.NotesDB);
    session.StoredKeys = {};
    session.StoredKeysValid = false;
    // The outline's keys as a set of 64-bit hashes: one probe per record key instead of a
    // string lookup (two cache misses) for a million keys. A key whose hash is missing is
    // certainly unlisted; one whose hash is there is listed, unless two of the keys share a
    // 64-bit hash (about one chance in 10^13 for a million keys).
    KeyHashSet listed(tree.count());
    for (int i = 1; i <= tree.count(); ++i)
        listed.insert(KeyHash(tree.item(i)->key()));
    QStringList candidates;
    QString key; // reused: decoding a key allocates nothing
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QByteArrayView bytes = keys.at(i);
        if (bytes.isEmpty() || bytes.front() == '~')
            continue;
        keys.decode(i, key);
        if (!listed.contains(KeyHash(key)) && !tree.item(key))
            candidates << QString(key.constData(), key.size());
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

// Whether UTF-8 bytes read as text.
bool sameText(QByteArrayView utf8, const QString& text)
{
    if (utf8.size() < text.size())
        return false;
    if (utf8.size() > text.size()) // only text beyond ASCII is longer in UTF-8
        return TreeText::DecodeField(utf8) == text;
    const QChar* t = text.constData();
    for (qsizetype i = 0; i < utf8.size(); ++i)
        if (t[i].unicode() != static_cast<unsigned char>(utf8[i]))
            return false;
    return true;
}

const QString kExpandedTag = QStringLiteral("E");
const QString kCollapsedTag = QStringLiteral("C");

// The entries of a structure text stored as plain UTF-8, read in place: only keys and titles
// become strings, and the two usual tags are shared.
class Utf8Entries
{
public:
    explicit Utf8Entries(QByteArrayView bytes) : reader(bytes) {}
    TreeText::Utf8Reader::Result next() { return reader.next(entry); }
    qsizetype consumed() const { return reader.consumed(); }
    qsizetype total() const { return reader.total(); }
    QString key() const { return TreeText::DecodeField(entry.key); }
    QString title() const { return TreeText::DecodeField(entry.title); }
    const QString& tag()
    {
        if (entry.tag == QByteArrayView("E"))
            return kExpandedTag;
        if (entry.tag == QByteArrayView("C"))
            return kCollapsedTag;
        otherTag = TreeText::DecodeField(entry.tag);
        return otherTag;
    }
    int picture() const { return entry.picture; }
    bool sorted() const { return entry.sorted; }
    bool parentIs(const QString& key) const { return sameText(entry.parentKey, key); }
    bool keyIs(const QString& key) const { return sameText(entry.key, key); }
    QString parentKey() const { return TreeText::DecodeField(entry.parentKey); }
    TreeEntry whole() { return {parentKey(), key(), title(), tag(), entry.picture, entry.sorted}; }

private:
    TreeText::Utf8Reader reader;
    TreeText::Utf8Entry entry;
    QString otherTag;
};

// The entries of a structure text as text (one that is not plain UTF-8).
class TextEntries
{
public:
    explicit TextEntries(const QString& text) : reader(text) {}
    TreeText::Utf8Reader::Result next()
    {
        switch (reader.next(entry)) {
        case TreeText::Reader::Result::Entry:
            return TreeText::Utf8Reader::Result::Entry;
        case TreeText::Reader::Result::End:
            return TreeText::Utf8Reader::Result::End;
        case TreeText::Reader::Result::Damaged:
            break;
        }
        return TreeText::Utf8Reader::Result::Damaged;
    }
    qsizetype consumed() const { return reader.consumed(); }
    qsizetype total() const { return reader.total(); }
    const QString& key() const { return entry.key; }
    const QString& title() const { return entry.title; }
    const QString& tag() const { return entry.tag; }
    int picture() const { return entry.picture; }
    bool sorted() const { return entry.sorted; }
    bool parentIs(const QString& key) const { return entry.parentKey == key; }
    bool keyIs(const QString& key) const { return entry.key == key; }
    const QString& parentKey() const { return entry.parentKey; }
    TreeEntry whole() const { return entry; }

private:
    TreeText::Reader reader;
    TreeEntry entry;
};

enum class PassEnd { Complete, Damaged, Split };

// Adds the entries of a text. Entries come in pre-order, so a parent is almost always on the
// path from the root to the entry before: it is found there, not by its key. Progress is
// shown every 11 entries, but only when the shown percentage changes, so a large outline pays
// for at most about a hundred repaints.
template <typename Entries>
PassEnd addEntries(shell::Session& session, Entries& entries, std::vector<TreeEntry>& deferred,
                   Pass& pass)
{
    using Result = TreeText::Utf8Reader::Result;
    Outline& tree = session.outline;
    if (tree.count() == 0)
        tree.reserve(entries.total() / 48); // about the size of the shortest usual entries
    int count = 0;
    int shownPercent = -1;
    const double total = double(entries.total());
    QString phantomKey;
    std::vector<Node*> path; // the last node added and its ancestors, from the top
    for (;;) {
        const Result r = entries.next();
        if (r == Result::End)
            return PassEnd::Complete;
        if (r == Result::Damaged)
            return PassEnd::Damaged;
        if (r == Result::Split)
            return PassEnd::Split;
        ++count;
        if (count % 11 == 0) {
            const int percent = int(std::lround(double(entries.consumed()) / total * 100.0));
            if (percent != shownPercent) {
                shownPercent = percent;
                session.status.setContentsNotice(LoadProgressText(percent),
                                                 shell::NoticeColour::Navy);
                session.status.setStatus(LoadProgressText(percent));
                // The bar; the window keeps painting (its outline shows nothing until the
                // load ends) and ignores the user meanwhile.
                session.status.progress(percent);
            }
        }
        if (count == 1 && !pass.rootKey.isEmpty() && !entries.keyIs(pass.rootKey)) {
            phantomKey = entries.key();
            path.clear();
            if (Node* root = addRoot(session, pass.rootKey, pass.rootTitle))
                path.push_back(root);
            continue;
        }
        const QString key = entries.key();
        if (pass.records && !pass.records->contains(key)) {
            ++pass.dropped;
            continue;
        }
        const bool first = tree.count() == 0;
        Node* parent = nullptr;
        bool onPath = false;
        if (!first) {
            if (!phantomKey.isEmpty() && entries.parentIs(phantomKey)) {
                parent = tree.item(pass.rootKey);
            } else {
                while (!path.empty() && !entries.parentIs(path.back()->key()))
                    path.pop_back();
                onPath = !path.empty();
                parent = onPath ? path.back() : tree.item(entries.parentKey());
            }
        }
        Node* node = first || parent ? tree.addChild(parent, key, entries.title()).node : nullptr;
        if (!node) {
            // A parent not placed (yet), or a key listed twice: placed after the pass.
            deferred.push_back(entries.whole());
            continue;
        }
        if (!onPath) {
            path.clear();
            for (Node* up = parent; up; up = up->parent())
                path.push_back(up);
            std::reverse(path.begin(), path.end());
        }
        path.push_back(node);
        placeEntry(session, node, entries.tag(), entries.picture(), entries.sorted());
    }
}

// A structure text as read from the file: UTF-8, read in place when it is plain UTF-8, else
// as the decoded text.
class Structure
{
public:
    explicit Structure(QByteArray utf8)
        : bytes(std::move(utf8)), plain(TreeText::IsPlainUtf8(bytes))
    {
        if (!plain)
            text = QString::fromUtf8(bytes);
    }
    bool isEmpty() const { return bytes.isEmpty(); }
    // The outline's entries; clears what a pass cut short (a character counted in halves)
    // and reads it again as text.
    PassEnd add(shell::Session& session, std::vector<TreeEntry>& deferred, Pass& pass)
    {
        if (plain) {
            Utf8Entries entries(bytes);
            const PassEnd end = addEntries(session, entries, deferred, pass);
            if (end != PassEnd::Split)
                return end;
            session.outline.clear();
            deferred.clear();
            pass.dropped = 0;
            plain = false;
            text = QString::fromUtf8(bytes);
        }
        TextEntries entries(text);
        return addEntries(session, entries, deferred, pass);
    }
    // The first entry's key; false when the text has no whole first entry.
    bool firstKey(QString* key) const
    {
        TreeEntry first;
        if (TreeText::Reader(decoded()).next(first) != TreeText::Reader::Result::Entry)
            return false;
        *key = first.key;
        return true;
    }
    bool readsCleanly() const { return plain ? utf8ReadsCleanly() : ReadsCleanly(text); }

private:
    QString decoded() const
    {
        if (!plain)
            return text;
        // Enough of the text for its first entry (fields of at most 99 + 99 + 999 + 99999
        // units with their lengths; at most four bytes per unit).
        return QString::fromUtf8(QByteArrayView(bytes).first(qMin(bytes.size(), 4 * 101220)));
    }
    bool utf8ReadsCleanly() const
    {
        TreeText::Utf8Reader reader(bytes);
        TreeText::Utf8Entry entry;
        for (;;) {
            switch (reader.next(entry)) {
            case TreeText::Utf8Reader::Result::End:
                return true;
            case TreeText::Utf8Reader::Result::Damaged:
                return false;
            case TreeText::Utf8Reader::Result::Split:
                return ReadsCleanly(QString::fromUtf8(bytes));
            case TreeText::Utf8Reader::Result::Entry:
                break;
            }
        }
    }

    QByteArray bytes;
    bool plain;
    QString text;
};

// The text's first entry names a key without a record (the lookup itself did not fail).
bool firstEntryUnrecorded(NotesStore& st, const Structure& text)
{
    QString key;
    if (!text.firstKey(&key))
        return false;
    st.QuietFinds = true;
    const bool unrecorded = !st.FindNodeRecord(key) && !st.LastFindFailed;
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
    LoadDatabaseBlob(session, treeText.toUtf8());
}

void LoadDatabaseBlob(shell::Session& session, QByteArray treeUtf8)
{
    Outline& tree = session.outline;
    NotesStore& st = session.store;
    session.currentNode = nullptr;
    session.PendingNewRecords.clear();
    session.PendingRecordDeletes.clear();
    session.PendingFavoriteDeletes.clear();
    session.PendingJoins.clear();
    session.PendingTitles.clear();
    session.RecoveredBranchKey.clear();
    session.OutlineRebuilt = false;

    const shell::Progress progress(session.status, QStringLiteral("Opening Database ..."));
    BulkLoad bulk(tree);
    tree.clear();
    session.TreeChangeCount = 0;
    std::vector<TreeEntry> deferred;
    Pass pass;
    Structure text{std::exchange(treeUtf8, QByteArray())};
    // The root is the file's root record: a first entry that names no record (a damaged key)
    // does not make a root of its own.
    if (firstEntryUnrecorded(st, text))
        std::tie(pass.rootKey, pass.rootTitle) = rootRecord(st);
    bool damaged = !pass.rootKey.isEmpty();
    const PassEnd end =
        damaged || text.isEmpty() ? PassEnd::Damaged : text.add(session, deferred, pass);
    if (end == PassEnd::Damaged && !damaged) {
        // Recovery from the backup record, when it reads to its end.
        const bool backup = st.FindNodeRecord(SpecialKey::DocsTreeBAK);
        Structure backupText{
            backup ? st.NodeRS.utf8(Field::NodeDocumentDescription).value_or(QByteArray())
                   : QByteArray()};
        if (!backupText.isEmpty() && backupText.readsCleanly()) {
            const QString backupTitle = st.NodeRS.text(Field::NodeTitle);
            const QString backupStamp = st.NodeRS.text(Field::NodeLastModDateTime);
            const QByteArray backupBytes = st.NodeRS.utf8(Field::NodeDocumentDescription).value();
            if (!st.FindNodeRecord(SpecialKey::DocsTree)) {
                bulk.end();
                st.ShowMissingRecord(SpecialKey::DocsTree);
                return;
            }
            if (!st.ReadOnly) {
                // The backup's own store time: both records then describe the same store again.
                st.WriteCurrent(st.NodeRS,
                                {{Field::NodeDocumentDescription, QString::fromUtf8(backupBytes)},
                                 {Field::NodeTitle, backupTitle},
                                 {Field::NodeLastModDateTime, backupStamp}});
            }
            session.StoredPositionKey = backupTitle;
            text = std::move(backupText);
            damaged = firstEntryUnrecorded(st, text);
        } else {
            damaged = true; // neither copy reads to its end
        }
        tree.clear();
        deferred.clear();
        if (!damaged)
            text.add(session, deferred, pass);
    }
    int dropped = 0;
    if (damaged) {
        // A damaged outline is rebuilt from what it still says and from the records: the
        // file's root record stays the root, entries that name no record are left out, and
        // every other record goes under "Recovered Branches". The result counts as a change:
        // the opening road stores it at once, any other with its next store.
        const QStringList keyList = session.StoredKeysValid
                                        ? session.StoredKeys.toStringList()
                                        : ReadRecordKeys(st.NotesDB).toStringList();
        const QSet<QString> records(keyList.cbegin(), keyList.cend());
        tree.clear();
        deferred.clear();
        pass = Pass{};
        pass.records = &records;
        QString firstKey;
        if (!text.firstKey(&firstKey) || !records.contains(firstKey))
            std::tie(pass.rootKey, pass.rootTitle) = rootRecord(st);
        text.add(session, deferred, pass);
        dropped = pass.dropped;
        if (tree.count() == 0 && !pass.rootKey.isEmpty())
            addRoot(session, pass.rootKey, pass.rootTitle);
        if (tree.count() == 0) {
            // No root to build on: the opening road seeds the file anew.
            bulk.end();
            return;
        }
    }
    text = Structure(QByteArray()); // the outline holds what it needs of it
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

bool ReadStoredTree(shell::Session& session, QByteArray* treeUtf8)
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
    // Kept as read: the loader parses the UTF-8 in place.
    *treeUtf8 = st.NodeRS.utf8(Field::NodeDocumentDescription).value_or(QByteArray());
    session.StoredPositionKey = st.NodeRS.text(Field::NodeTitle);
    if (snapshot) {
        session.StoredKeys = ReadRecordKeys(st.NotesDB);
        session.StoredKeysValid = true;
    }
    st.NodeRS.close(); // its copy of the text is not needed any more
    return true;
}

bool ReadStoredTree(shell::Session& session, QString* treeText)
{
    QByteArray utf8;
    if (!ReadStoredTree(session, &utf8))
        return false;
    *treeText = QString::fromUtf8(utf8);
    return true;
}

bool LoadStoredOutline(shell::Session& session)
{
    QByteArray text;
    if (!ReadStoredTree(session, &text))
        return false;
    session.store.NotesDB.releaseCache(); // the structure text's pages are read
    LoadDatabaseBlob(session, std::move(text));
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
    QByteArray text;
    if (!ReadStoredTree(session, &text))
        return;
    LoadDatabaseBlob(session, std::move(text));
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
