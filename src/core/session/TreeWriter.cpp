#include "TreeWriter.h"
#include "model/TreeText.h"

#include "DatabaseLock.h"
#include "RecordFields.h"
#include "Sealing.h"
#include "Session.h"
#include "TreeImages.h"
#include "TreeLoader.h"
#include "WrittenAhead.h"
#include "ports/TestPause.h"
#include "store/Database.h"
#include "store/RecordDate.h"
#include "store/Schema.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <optional>

namespace quillmar::outline {

using namespace quillmar::store;

QString SaveDatabaseBlob(shell::Session& session, const BranchList& list, bool* ok)
{
    return QString::fromUtf8(SaveDatabaseBlobUtf8(session, list, ok));
}

QByteArray SaveDatabaseBlobUtf8(shell::Session& session, const BranchList& list, bool* ok,
                                shell::Progress* progress)
{
    QByteArray text;
    if (ok)
        *ok = true;
    Outline& tree = session.outline;
    text.reserve(qsizetype(list.nodes.size()) * 64); // most entries: short keys and titles
    const qint64 total = qint64(list.nodes.size());
    qint64 done = 0;
    for (Node* node : list.nodes) {
        if (progress)
            progress->step(++done, total);
        const QString& key = node->key();
        static const QString expandedTag = QStringLiteral("E");
        static const QString collapsedTag = QStringLiteral("C");
        tree.setTag(node, node->expanded() ? expandedTag : collapsedTag);
        static const QString rootWord = QStringLiteral("Root");
        // "Root" for the root; a former root kept under "Recovered Branches" names its parent
        // like any branch, so that it loads there again.
        const QString& parentKey = !node->parent() ? rootWord : node->parent()->key();
        if (!TreeText::appendUtf8(text, parentKey, key, node->text(), node->tag(),
                                  node->selectedImage(), node->sorted())) {
            if (ok)
                *ok = false;
            return QByteArray();
        }
    }
    return text;
}

namespace {

constexpr double kStampTolerance = 1e-10;

void storeFailure(shell::Session& session, const QString& engineError, bool diskFull = false)
{
    session.status.normalPointer();
    if (diskFull) {
        session.messages.plain(NotesStore::DiskFullText(engineError));
        return;
    }
    session.messages.plain(
        QStringLiteral("Failure occurred while storing Tree in Database !!") +
        (engineError.isEmpty() ? QString() : QStringLiteral("\n\n") + engineError));
}

enum class WriteFailure { None, Missing, Engine, Stale, Locked };

const QString kControl = QStringLiteral("Control");

// Writes one structure record; a missing "~DocsTreeBAK" is made. The caller tells the user
// after the transaction has ended, so no other copy waits on a message box.
// The text is bound as the UTF-8 it is stored as, and the record is updated in place: the
// old structure text (tens of megabytes in a large outline) is never read back.
WriteFailure writeTreeRecord(shell::Session& session, const QString& key, const QByteArray& text,
                             const QString& stampText, const QString& positionKey,
                             bool createMissing)
{
    NotesStore& st = session.store;
    Statement update(st.NotesDB,
                     QStringLiteral("UPDATE DocumentsTreeNodes SET NodeDocumentDescription = ?1, "
                                    "NodeLastModDateTime = ?2, NodeTitle = ?3 "
                                    "WHERE NodeKeyValue = ?4"));
    update.bindUtf8(1, text);
    update.bind(2, stampText);
    update.bind(3, positionKey);
    update.bind(4, key);
    if (!update.run())
        return WriteFailure::Engine;
    if (st.NotesDB.changes() > 0)
        return WriteFailure::None;
    if (!createMissing)
        return WriteFailure::Missing;
    st.FindNodeRecord(key); // opens the cursor on the table
    if (st.LastFindFailed || !st.NodeRS.isOpen())
        return WriteFailure::Engine;
    const NotesStore::FieldValues fields = {
        {Field::NodeDocumentDescription, QString::fromUtf8(text)},
        {Field::NodeLastModDateTime, stampText},
        {Field::NodeTitle, positionKey},
        {Field::NodeType, kControl}};
    return st.AddRecord(st.NodeRS, key, fields, false) ? WriteFailure::None : WriteFailure::Engine;
}

// Inside the store's transaction: the lock is still this copy's own (or free, for a copy
// that holds none) and nobody stored since this outline was loaded or stored. Writes the new
// stamp into "~DocsTreeLocking" (made when missing) when so.
WriteFailure writeStampIfCurrent(shell::Session& session, const QString& stampText)
{
    NotesStore& st = session.store;
    const bool found = st.FindNodeRecord(SpecialKey::DocsTreeLocking);
    if (st.LastFindFailed)
        return WriteFailure::Engine;
    if (found) {
        const QString holder = st.NodeRS.text(Field::NodeLockedDateTime);
        const bool free = RecordDate::parse(holder).value_or(0.0) == 0.0;
        if (session.OwnLockText.isEmpty() ? !free : holder != session.OwnLockText)
            return WriteFailure::Stale;
        const double stored =
            RecordDate::parse(st.NodeRS.text(Field::NodeLastModDateTime)).value_or(0.0);
        if (std::abs(stored - session.TreeStamp) > kStampTolerance)
            return WriteFailure::Stale;
        return st.WriteCurrent(st.NodeRS, {{Field::NodeLastModDateTime, stampText}}, false)
                   ? WriteFailure::None
                   : WriteFailure::Engine;
    }
    if (!session.OwnLockText.isEmpty())
        return WriteFailure::Stale; // our lock record was deleted by someone else
    const bool added =
        st.AddRecord(st.NodeRS, SpecialKey::DocsTreeLocking,
                     {{Field::NodeType, kControl},
                      {Field::NodeTitle, QStringLiteral("TreeLocking")},
                      {Field::NodeDocumentDescription, QStringLiteral("TreeLocking")},
                      {Field::NodeCreateDateTime, stampText},
                      {Field::NodeLockedDateTime, RecordDate::zeroText()},
                      {Field::NodeLastModDateTime, stampText}},
                     false);
    return added ? WriteFailure::None : WriteFailure::Engine;
}

} // namespace

bool WriteBranchRecord(shell::Session& session, const QString& key, const QString& title,
                       const NotesStore::FieldValues& extra)
{
    NotesStore& st = session.store;
    st.FindNodeRecord(key); // opens the cursor on the table
    if (st.LastFindFailed || !st.NodeRS.isOpen())
        return false;
    const QString stamp = RecordDate::format(RecordDate::dayNumber(session.clock.now()));
    NotesStore::FieldValues fields = {{Field::NodeType, QStringLiteral("Branch")},
                                      {Field::NodeTitle, title},
                                      {Field::NodeCreateDateTime, stamp},
                                      {Field::NodeLastModDateTime, stamp},
                                      {Field::NodeLockedDateTime, RecordDate::zeroText()}};
    for (const QString& f :
         {Field::NodeExclusivePassword, Field::NodeModifyPassword, Field::NodeUpdatePassword,
          Field::NodeReadPassword, Field::NodeDocumentDescription, Field::NodeDocumentAttributes,
          Field::NodeDocumentKeywords, Field::NodeDocumentURL})
        fields.append({f, QStringLiteral("")});
    for (const auto& given : extra) {
        const QString& name = given.first; // a plain name: clang 14 captures no bindings
        auto same = std::find_if(fields.begin(), fields.end(),
                                 [&name](const auto& field) { return field.first == name; });
        if (same != fields.end())
            same->second = given.second;
        else
            fields.append(given);
    }
    // The caller tells of a failure (NodeRS says why).
    return st.AddRecord(st.NodeRS, key, fields, false);
}

namespace {

// Inside the store's transaction: writes fields into key's record without telling anyone (the
// store tells after its transaction). A record that is not there is left alone (the outline's
// recovery finds it); false when the engine failed.
bool writeFieldsQuietly(shell::Session& session, const QString& key,
                        const NotesStore::FieldValues& fields)
{
    NotesStore& st = session.store;
    st.QuietFinds = true;
    const bool found = st.FindNodeRecord(key);
    st.QuietFinds = false;
    if (!found)
        return !st.LastFindFailed;
    return st.WriteCurrent(st.NodeRS, fields, false);
}

// Inside the store's transaction: the records of new branches the stored outline lists now,
// and the deletion of the records (and favorites entries) of branches it no longer lists. A
// record already gone is skipped.
WriteFailure writeRecordChanges(shell::Session& session)
{
    NotesStore& st = session.store;
    for (const auto& record : std::as_const(session.PendingNewRecords)) {
        if (!session.outline.item(record.key))
            continue; // removed again before it was stored
        // A new branch is protected as its parent is now, read inside this transaction: another
        // copy may have protected or unprotected the parent since the branch was made here.
        NotesStore::FieldValues fields = record.fields;
        if (record.inheritsProtection && !content::ProtectAsParent(session, record.key, &fields))
            return WriteFailure::Locked;
        if (!WriteBranchRecord(session, record.key, record.title, fields))
            return WriteFailure::Engine;
    }
    // Renamed branches: their records take the title the stored outline gives them now.
    const QString renamedOn = RecordDate::format(RecordDate::dayNumber(session.clock.now()));
    for (const auto& [key, title] : std::as_const(session.PendingTitles)) {
        if (!session.outline.item(key))
            continue;
        if (!writeFieldsQuietly(
                session, key, {{Field::NodeTitle, title}, {Field::NodeLastModDateTime, renamedOn}}))
            return WriteFailure::Engine;
    }
    // Moved branches that join the protection they went into, top down: each record is
    // sealed as its parent is (sealed just before it).
    for (const QString& top : std::as_const(session.PendingJoins)) {
        outline::Node* node = session.outline.item(top);
        if (!node)
            continue;
        const BranchList branch = BuildBranchList(session, node);
        const content::RecordFields records = content::ReadRecordFields(
            session, branch.keys,
            {Field::NodeUserFields, Field::NodeDocumentAttributes, Field::NodeDocumentKeywords});
        if (!records.ok)
            return WriteFailure::Engine;
        for (const QString& key : branch.keys) {
            const auto found = records.byKey.constFind(key);
            if (found == records.byKey.cend() || content::IsSealed((*found)[0]))
                continue; // sealed under a protection of its own already
            NotesStore::FieldValues fields = {{Field::NodeDocumentAttributes, (*found)[1]},
                                              {Field::NodeDocumentKeywords, (*found)[2]}};
            if (!content::ProtectAsParent(session, key, &fields))
                return WriteFailure::Locked;
            if (!writeFieldsQuietly(session, key, fields))
                return WriteFailure::Engine;
        }
    }
    if (session.PendingRecordDeletes.isEmpty() && session.PendingFavoriteDeletes.isEmpty())
        return WriteFailure::None;
    session.status.setStatus(
        QStringLiteral("Deleting Records ") +
        QLocale(QLocale::English).toString(session.PendingRecordDeletes.size()));
    Statement record(st.NotesDB,
                     QStringLiteral("DELETE FROM DocumentsTreeNodes WHERE NodeKeyValue = ?"));
    // A big branch's records show their progress (the store goes on to its end).
    const qint64 deletes = session.PendingRecordDeletes.size();
    std::optional<shell::Progress> progress;
    if (deletes > 2000)
        progress.emplace(session.status, QStringLiteral("Deleting Records ..."));
    qint64 done = 0;
    for (const QString& key : std::as_const(session.PendingRecordDeletes)) {
        if (progress)
            progress->step(++done, deletes);
        record.bind(1, key);
        if (!record.run())
            return WriteFailure::Engine;
        record.reset();
    }
    Statement favorite(
        st.NotesDB,
        QStringLiteral("DELETE FROM DocumentsTreeNodes WHERE NodeDocumentKeywords = '") +
            FavoritesMarker() + QStringLiteral("' AND NodeTitle = ?"));
    for (const QString& title : std::as_const(session.PendingFavoriteDeletes)) {
        favorite.bind(1, title);
        if (!favorite.run())
            return WriteFailure::Engine;
        favorite.reset();
    }
    return WriteFailure::None;
}

void clearPendingRecords(shell::Session& session)
{
    session.PendingNewRecords.clear();
    session.PendingRecordDeletes.clear();
    session.PendingFavoriteDeletes.clear();
    session.PendingJoins.clear();
    session.PendingTitles.clear();
}

} // namespace

StoreResult StoreTree(shell::Session& session)
{
    NotesStore& st = session.store;
    if (!st.DBIsOpen)
        return StoreResult::Refused;
    if (st.ReadOnly) {
        st.ShowReadOnly();
        return StoreResult::Refused;
    }
    Node* root = session.outline.item(1);
    if (!root)
        return StoreResult::Refused; // never store an empty outline
    session.status.busyPointer();
    // A large outline's store shows how far it has come: the text, then each record, then the
    // commit. It is not stopped: the outline has changed already.
    std::optional<shell::Progress> progress;
    if (session.outline.count() >= session.StoreBarBranches) {
        progress.emplace(session.status, QStringLiteral("Storing ..."));
        progress->setPart(0, 25);
    }
    const auto part = [&progress](int from, int to) {
        if (progress) {
            progress->setPart(from, to);
            progress->step(0, 1);
        }
    };
    bool ok = false;
    const QByteArray text = SaveDatabaseBlobUtf8(session, BuildBranchList(session, root, false),
                                                 &ok, progress ? &*progress : nullptr);
    if (!ok || text.isEmpty()) {
        // An entry the format cannot hold: nothing is written, and the outline goes back to
        // what is stored.
        progress.reset();
        storeFailure(session, QString());
        RefreshTreeNow(session);
        return StoreResult::Failed;
    }
    const QString positionKey = session.currentNode ? session.currentNode->key() : root->key();
    content::KeepDBLock(session);
    shell::PauseAt(shell::kPauseStore);

    // The writes commit as one, and only after the check of the lock and the stamp inside the
    // same transaction: another copy sees the new structure, its backup, its stamp and the
    // records of added and deleted branches together or not at all, never loses a store to
    // this one, and an interruption leaves the file as it was.
    WriteFailure failure = WriteFailure::Engine;
    QString missingKey;
    QString engineError;
    bool diskFull = false;
    QString stampText;
    double stamp = 0;
    // Room for both records' pages and the pages they replace: nothing spills half-written.
    const bool largeText = text.size() > (qsizetype(8) << 20);
    if (largeText)
        st.NotesDB.growCache(qint64(text.size()) * 3);
    {
        Transaction transaction(st.NotesDB);
        if (transaction.isActive()) {
            // The new stamp is later than the stored one whatever this computer's clock says,
            // so that every other copy sees that the structure changed.
            stamp = std::max(RecordDate::wholeSecond(session.clock.now()),
                             session.TreeStamp + 1.0 / 86400.0);
            stampText = RecordDate::format(stamp);
            failure = writeStampIfCurrent(session, stampText);
            if (failure == WriteFailure::None)
                failure = writeRecordChanges(session);
            part(25, 45);
            if (failure == WriteFailure::None) {
                missingKey = SpecialKey::DocsTree;
                failure = writeTreeRecord(session, SpecialKey::DocsTree, text, stampText,
                                          positionKey, false);
            }
            part(45, 75);
            if (failure == WriteFailure::None)
                failure = writeTreeRecord(session, SpecialKey::DocsTreeBAK, text, stampText,
                                          positionKey, true);
            part(75, 100);
            if (failure == WriteFailure::None && !transaction.commit())
                failure = WriteFailure::Engine;
        }
        if (failure == WriteFailure::Engine) {
            engineError = st.NotesDB.errorText();
            diskFull = st.NotesDB.lastErrorWasFull();
        }
    } // an unfinished transaction is rolled back here, before anyone is told
    if (largeText)
        st.NotesDB.restoreCache();
    part(100, 100);
    progress.reset();
    session.status.normalPointer();
    switch (failure) {
    case WriteFailure::None:
        break;
    case WriteFailure::Stale:
        content::TakeStaleRoad(session);
        return StoreResult::Stale;
    case WriteFailure::Missing:
        st.ShowMissingRecord(missingKey);
        return StoreResult::Failed;
    case WriteFailure::Locked:
        session.messages.plain(LockedProtectionText());
        RefreshTreeNow(session);
        return StoreResult::Failed;
    case WriteFailure::Engine:
        if (st.NotesDB.lastErrorWasBusy())
            st.ShowBusy();
        else
            storeFailure(session, engineError, diskFull);
        RefreshTreeNow(session);
        return StoreResult::Failed;
    }
    // What was just written reads back within the stamps' tolerance.
    session.TreeStamp = RecordDate::parse(stampText).value_or(stamp);
    session.StoredTreeStamp = session.TreeStamp;
    session.TreeChangeCount = 0;
    clearPendingRecords(session);
    session.RecordsWrittenAhead.clear(); // listed now
    // The hits of the search results showing stay marked.
    editing::UpdateImagesOnTree(session, session.ContentsHoldHits);
    return StoreResult::Stored;
}

QString LockedProtectionText()
{
    return QStringLiteral("The notes would go into a protected branch whose protection is locked "
                          "now; nothing was changed. Unlock it (Ctrl+Shift+U) and try again.");
}

bool AddBranchRecord(shell::Session& session, const QString& key, const QString& title)
{
    // A branch added inside a protected branch is protected too: written with the store, it
    // takes its parent's marker then (see writeRecordChanges).
    if (session.TreeChangeCount + 1 >= session.SaveTreeEveryN) {
        session.PendingNewRecords.append({key, title, {}, true});
        return true;
    }
    NotesStore::FieldValues fields;
    content::ProtectAsParent(session, key, &fields); // no note to seal: never refused
    fields.append({Field::NodeLockedDateTime, WrittenAheadMark(session)});
    if (WriteBranchRecord(session, key, title, fields)) {
        session.RecordsWrittenAhead << key;
        return true;
    }
    session.store.ShowAccessFailure(session.store.NodeRS.errorText());
    return false;
}

bool CountTreeChange(shell::Session& session)
{
    session.TreeChangeCount += 1;
    if (session.TreeChangeCount < session.SaveTreeEveryN)
        return true;
    const StoreResult result = StoreTree(session);
    return result == StoreResult::Stored || result == StoreResult::Refused;
}

bool StoreTreeBeforeClose(shell::Session& session)
{
    if (session.TreeChangeCount <= 0 || !session.store.DBIsOpen || session.outline.count() == 0)
        return true;
    if (session.store.ReadOnly)
        return true;
    if (!content::BidForDBLock(session))
        return false;
    const StoreResult result = StoreTree(session);
    content::UnlockDBNow(session);
    return result == StoreResult::Stored;
}

} // namespace quillmar::outline
