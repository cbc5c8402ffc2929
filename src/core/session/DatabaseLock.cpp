#include "DatabaseLock.h"

#include "NoteText.h"
#include "Session.h"
#include "TreeLoader.h"
#include "store/RecordDate.h"
#include "store/Schema.h"

#include <QRandomGenerator>
#include <cmath>

namespace quillmar::content {

using namespace quillmar::store;

namespace {

constexpr double kStampTolerance = 1e-10;

} // namespace

bool SameStamp(double a, double b)
{
    return std::fabs(a - b) <= kStampTolerance;
}

namespace {

constexpr int kAbandonedAfterPauses = 20;
// A holder writes a new stamp after this long; waiting copies give up on a holder only after
// about ten seconds without a change.
constexpr int kKeepAliveMs = 2000;

} // namespace

double StampNumber(const QString& text)
{
    // A number read from the start of the text; no number reads as 0.
    qsizetype end = 0;
    while (end < text.size() &&
           (text[end].isDigit() || text[end] == QLatin1Char('.') ||
            (end == 0 && (text[end] == QLatin1Char('-') || text[end] == QLatin1Char('+')))))
        ++end;
    bool ok = false;
    const double value = text.left(end).toDouble(&ok);
    return ok ? value : 0.0;
}

namespace {

// The lock value: the present moment, its last eight decimals (below a microsecond) replaced
// by a random tag, so that two holders never write the same text.
QString newLockValue(shell::Session& session)
{
    QString text = RecordDate::format(RecordDate::dayNumber(session.clock.now()));
    const quint32 tag = QRandomGenerator::global()->bounded(1u, 100000000u);
    text.replace(text.size() - 8, 8, QStringLiteral("%1").arg(tag, 8, 10, QLatin1Char('0')));
    return text;
}

// The one conditional update that tests and takes, refreshes or frees the lock.
// expected: the exact text the field must hold, or null to require a free lock. tell: a
// failure is told as the command's (else only the caller learns of it).
LockWrite writeLock(shell::Session& session, const QString& value, const QString* expected,
                    bool tell = true)
{
    Database& db = session.store.NotesDB;
    QString sql = QStringLiteral(
        "UPDATE DocumentsTreeNodes SET NodeLockedDateTime = ? WHERE NodeKeyValue = ?");
    sql += expected
               ? QStringLiteral(" AND NodeLockedDateTime IS NOT DISTINCT FROM ?")
               : QStringLiteral(" AND (NodeLockedDateTime IS NULL OR ") +
                     db.zeroNumberTest(QStringLiteral("NodeLockedDateTime")) + QLatin1Char(')');
    Statement stmt(db, sql, Statement::Caching::Cached);
    stmt.bind(1, value);
    stmt.bind(2, SpecialKey::DocsTreeLocking);
    if (expected)
        stmt.bind(3, *expected);
    if (!stmt.run()) {
        if (tell)
            session.store.ShowAccessFailure(db.errorText());
        return LockWrite::Failed;
    }
    return db.changes() > 0 ? LockWrite::Done : LockWrite::Lost;
}

// A database without "~DocsTreeLocking" gets it, already held by this copy, in one step.
LockWrite createLockRecord(shell::Session& session, const QString& value)
{
    Database& db = session.store.NotesDB;
    Statement stmt(
        db, QStringLiteral(
                "INSERT INTO DocumentsTreeNodes (NodeKeyValue, NodeType, NodeTitle, "
                "NodeDocumentDescription, NodeCreateDateTime, NodeLastModDateTime, "
                "NodeLockedDateTime, NodeExclusivePassword, NodeModifyPassword, "
                "NodeReadPassword, NodeUpdatePassword) "
                "SELECT ?1, 'Control', 'TreeLocking', 'TreeLocking', ?2, ?3, ?4, '', '', '', '' "
                "WHERE NOT EXISTS (SELECT 1 FROM DocumentsTreeNodes WHERE NodeKeyValue = ?1)"));
    stmt.bind(1, SpecialKey::DocsTreeLocking);
    stmt.bind(2, RecordDate::format(RecordDate::dayNumber(session.clock.now())));
    // The stamp of the structure this copy loaded: its view stays current until a store.
    stmt.bind(3, RecordDate::format(session.TreeStamp));
    stmt.bind(4, value);
    if (!stmt.run()) {
        session.store.ShowAccessFailure(db.errorText());
        return LockWrite::Failed;
    }
    return db.changes() > 0 ? LockWrite::Done : LockWrite::Lost;
}

QString lockedText(shell::Session& session)
{
    return session.store.NodeRS.text(Field::NodeLockedDateTime);
}

void startHeartbeat(shell::Session& session)
{
    if (!session.LockHeartbeat) {
        session.LockHeartbeat = std::make_unique<QTimer>();
        session.LockHeartbeat->setInterval(kKeepAliveMs / 2);
        QObject::connect(session.LockHeartbeat.get(), &QTimer::timeout,
                         [&session] { KeepDBLock(session); });
    }
    session.LockHeartbeat->start();
}

void heldBy(shell::Session& session, const QString& value)
{
    session.OwnLockText = value;
    session.OwnLockRefreshed = session.clock.now();
    startHeartbeat(session);
}

void released(shell::Session& session)
{
    session.OwnLockText.clear();
    if (session.LockHeartbeat)
        session.LockHeartbeat->stop();
}

} // namespace

bool GetTreeLockingData(shell::Session& session)
{
    NotesStore& st = session.store;
    if (!st.DBIsOpen)
        return false;
    if (!st.FindNodeRecord(SpecialKey::DocsTreeLocking)) {
        if (st.LastFindFailed)
            return false;
        session.StoredTreeStamp = 0;
        session.LockStamp = 0;
        return true;
    }
    // A Null stored stamp reads as 0; the lock is read on its own, so a held lock with a
    // damaged stamp is still seen as held.
    session.StoredTreeStamp = StampNumber(st.NodeRS.text(Field::NodeLastModDateTime));
    session.LockStamp = StampNumber(lockedText(session));
    return true;
}

LockWrite LockDBNow(shell::Session& session)
{
    if (!session.store.DBIsOpen)
        return LockWrite::Failed;
    const QString value = newLockValue(session);
    LockWrite result = writeLock(session, value, nullptr);
    if (result == LockWrite::Lost && !session.store.FindNodeRecord(SpecialKey::DocsTreeLocking) &&
        !session.store.LastFindFailed)
        result = createLockRecord(session, value);
    if (result == LockWrite::Done)
        heldBy(session, value);
    return result;
}

void UnlockDBNow(shell::Session& session)
{
    if (session.store.DBIsOpen && !session.OwnLockText.isEmpty()) {
        // The command is over, and whatever it stored stays stored: a lock that cannot be freed
        // (a transient error, a full disk) is not a failure of the command. It stops being
        // refreshed, so other copies take it over once it is stale.
        const QString own = session.OwnLockText;
        if (writeLock(session, RecordDate::zeroText(), &own, false) == LockWrite::Failed)
            session.status.setStatus(
                QStringLiteral("The database's lock could not be released (") +
                session.store.NotesDB.errorText() +
                QStringLiteral("); other copies take it over within a few seconds."));
    }
    released(session);
}

bool KeepDBLock(shell::Session& session)
{
    if (session.OwnLockText.isEmpty() || !session.store.DBIsOpen)
        return true;
    if (session.OwnLockRefreshed.msecsTo(session.clock.now()) < kKeepAliveMs)
        return true;
    // Inside a transaction the new value could be rolled back behind our back.
    if (session.store.NotesDB.inTransaction())
        return true;
    const QString own = session.OwnLockText;
    const QString value = newLockValue(session);
    // A failed refresh is tried again at the next beat, told by nobody: a message per beat
    // would pile up behind the one a command shows, and the store tells its own failure.
    switch (writeLock(session, value, &own, false)) {
    case LockWrite::Done:
        heldBy(session, value);
        return true;
    case LockWrite::Lost:
        released(session);
        return false;
    case LockWrite::Failed:
        return true; // still ours as far as anyone knows; the store will tell
    }
    return true;
}

bool HoldsDBLock(shell::Session& session)
{
    if (session.OwnLockText.isEmpty() || !session.store.DBIsOpen)
        return false;
    Statement stmt(
        session.store.NotesDB,
        QStringLiteral("SELECT NodeLockedDateTime FROM DocumentsTreeNodes WHERE NodeKeyValue = ?"),
        Statement::Caching::Cached);
    stmt.bind(1, SpecialKey::DocsTreeLocking);
    return stmt.step() == Statement::Step::Row && stmt.text(0) == session.OwnLockText;
}

bool BidForDBLock(shell::Session& session)
{
    if (session.store.ReadOnly) {
        session.store.ShowReadOnly();
        return false;
    }
    if (!GetTreeLockingData(session))
        return false;
    auto holderNow = [&session] {
        return session.store.NodeRS.hasCurrent() ? lockedText(session) : QString();
    };
    QString reference = holderNow();
    int count = 0;
    for (;;) {
        if (session.LockStamp == 0) {
            switch (LockDBNow(session)) {
            case LockWrite::Done:
                return true;
            case LockWrite::Failed:
                return false;
            case LockWrite::Lost:
                // Another copy took it between our read and our update: wait for that holder.
                session.clock.sleep(100);
                break;
            }
        } else if (const QString holder = holderNow(); holder != reference) {
            // The lock changed hands (or its live holder refreshed it): count again.
            reference = holder;
            count = 0;
            session.clock.sleep(100);
        } else {
            ++count;
            session.clock.sleep(500);
            if (count >= kAbandonedAfterPauses) {
                // The same value for about ten seconds: its holder is dead (live holders
                // refresh it) or the record is damaged. Take it over only if it is still that
                // value.
                const QString value = newLockValue(session);
                switch (writeLock(session, value, &reference)) {
                case LockWrite::Done:
                    heldBy(session, value);
                    return true;
                case LockWrite::Failed:
                    return false;
                case LockWrite::Lost:
                    count = 0;
                    break;
                }
            }
        }
        if (!GetTreeLockingData(session))
            return false;
    }
}

void TakeStaleRoad(shell::Session& session)
{
    ++session.StaleRefreshes;
    UnlockDBNow(session);
    session.messages.inform(
        QStringLiteral("Database"), QStringLiteral("Database Synchronization"),
        QStringLiteral("Your 'Tree View' of the database is obsolete ... We will refresh it now."));
    outline::RefreshTreeNow(session);
}

bool Rejected(shell::Session& session)
{
    if (!GetTreeLockingData(session))
        return false;
    // Any stored stamp other than the one this copy loaded or wrote means another copy
    // stored a newer structure; clocks of different computers are never compared.
    if (SameStamp(session.StoredTreeStamp, session.TreeStamp))
        return false;
    if (session.RejectedStoredStamp && SameStamp(session.TreeStamp, *session.RejectedOwnStamp) &&
        SameStamp(session.StoredTreeStamp, *session.RejectedStoredStamp))
        return false;
    session.RejectedStoredStamp = session.StoredTreeStamp;
    session.RejectedOwnStamp = session.TreeStamp;
    TakeStaleRoad(session);
    return true;
}

StructureLock::StructureLock(shell::Session& s) : session(s), held(LockForStructureChange(s)) {}

void StructureLock::release()
{
    if (held)
        UnlockDBNow(session);
    held = false;
}

bool LockForStructureChange(shell::Session& session)
{
    return BidForDBLock(session) && !Rejected(session);
}

void MarkNodeUnLocked(shell::Session& session, const QString& key)
{
    NotesStore& st = session.store;
    if (session.OutlineBusy || !st.DBIsOpen || !st.FindNodeRecord(key))
        return;
    // The save just before has usually emptied it: no second write for every note saved.
    if (st.NodeRS.text(Field::NodeUpdatePassword).isEmpty())
        return;
    st.WriteCurrent(st.NodeRS, {{Field::NodeUpdatePassword, QStringLiteral("")}});
}

void GetLatestViewOfTree(shell::Session& session)
{
    if (!CheckEdits(session))
        return;
    session.status.busyPointer();
    if (!BidForDBLock(session)) {
        session.status.normalPointer();
        return;
    }
    if (!Rejected(session))
        UnlockDBNow(session);
    session.status.normalPointer();
}

} // namespace quillmar::content
