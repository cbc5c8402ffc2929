#include "DatabaseLock.h"

#include "NoteText.h"
#include "outline/TreeStore.h"
#include "shell/Session.h"
#include "store/RecordDate.h"
#include "store/Schema.h"

#include <cmath>

namespace quillmar::content {

using namespace quillmar::store;

namespace {

constexpr double kStampTolerance = 1e-10;
constexpr int kAbandonedAfterPauses = 20;

double numberOf(const QString& text)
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

// The one conditional update that tests and takes (or frees) the lock. expected: the exact
// text last read, or empty to require a free lock.
bool writeLock(shell::Session& session, const QString& value, const QString* expected)
{
    SqliteDatabase& db = session.store.NotesDB;
    QString sql = QStringLiteral("UPDATE DocumentsTreeNodes SET NodeLockedDateTime = ? "
                                 "WHERE NodeKeyValue = ?");
    if (expected)
        sql += QStringLiteral(" AND (NodeLockedDateTime IS ? OR ((NodeLockedDateTime IS NULL OR "
                              "CAST(NodeLockedDateTime AS REAL) = 0) AND ? = ''))");
    Statement stmt(db, sql, Statement::Caching::Cached);
    stmt.bind(1, value);
    stmt.bind(2, SpecialKey::DocsTreeLocking);
    if (expected) {
        stmt.bind(3, *expected);
        stmt.bind(4, *expected);
    }
    if (!stmt.run()) {
        session.store.ShowAccessFailure(db.errorText());
        return false;
    }
    return db.changes() > 0;
}

QString lockedText(shell::Session& session)
{
    return session.store.NodeRS.text(Field::NodeLockedDateTime);
}

} // namespace

bool GetTreeLockingData(shell::Session& session)
{
    NotesStore& st = session.store;
    if (!st.DBIsOpen)
        return false;
    if (!st.FindNodeRecord(SpecialKey::DocsTreeLocking)) {
        st.ShowMissingRecord(SpecialKey::DocsTreeLocking);
        return false;
    }
    if (st.NodeRS.isNull(Field::NodeLastModDateTime)) {
        session.StoredTreeStamp = 0;
        session.LockStamp = 0;
        return true;
    }
    session.StoredTreeStamp = numberOf(st.NodeRS.text(Field::NodeLastModDateTime));
    session.LockStamp = numberOf(lockedText(session));
    return true;
}

bool LockDBNow(shell::Session& session)
{
    if (!session.store.DBIsOpen)
        return false;
    const QString now = RecordDate::format(RecordDate::dayNumber(session.clock.now()));
    const QString empty;
    return writeLock(session, now, &empty);
}

void UnlockDBNow(shell::Session& session)
{
    if (!session.store.DBIsOpen)
        return;
    writeLock(session, RecordDate::zeroText(), nullptr);
}

bool BidForDBLock(shell::Session& session)
{
    if (!GetTreeLockingData(session))
        return false;
    if (session.LockStamp == 0 && LockDBNow(session))
        return true;
    QString reference = lockedText(session);
    int count = 0;
    for (;;) {
        if (!GetTreeLockingData(session))
            return false;
        const QString holder = lockedText(session);
        if (session.LockStamp == 0) {
            if (LockDBNow(session))
                return true;
            // Another copy took it between our read and our update: wait for that holder.
            session.clock.sleep(100);
            continue;
        }
        if (holder != reference) {
            // The lock changed hands: count again for the new holder.
            reference = holder;
            count = 0;
            session.clock.sleep(100);
            continue;
        }
        ++count;
        session.clock.sleep(500);
        if (count >= kAbandonedAfterPauses) {
            // The same holder for about ten seconds counts as abandoned. Take it over only
            // if it is still that holder's.
            const QString now = RecordDate::format(RecordDate::dayNumber(session.clock.now()));
            if (writeLock(session, now, &reference))
                return true;
            count = 0;
        }
    }
}

bool Rejected(shell::Session& session)
{
    if (!GetTreeLockingData(session))
        return false;
    // Any stored stamp other than the one this copy loaded or wrote means another copy
    // stored a newer structure; clocks of different computers are never compared.
    if (std::fabs(session.StoredTreeStamp - session.TreeStamp) <= kStampTolerance)
        return false;
    if (session.RejectedStoredStamp &&
        std::fabs(session.TreeStamp - *session.RejectedOwnStamp) <= kStampTolerance &&
        std::fabs(session.StoredTreeStamp - *session.RejectedStoredStamp) <= kStampTolerance)
        return false;
    session.RejectedStoredStamp = session.StoredTreeStamp;
    session.RejectedOwnStamp = session.TreeStamp;
    ++session.StaleRefreshes;
    UnlockDBNow(session);
    session.messages.inform(
        QStringLiteral("Database"), QStringLiteral("Database Synchronization"),
        QStringLiteral("Your 'Tree View' of the database is obsolete ... We will refresh it now."));
    outline::RefreshTreeNow(session);
    return true;
}

bool LockForStructureChange(shell::Session& session)
{
    return BidForDBLock(session) && !Rejected(session);
}

void MarkNodeUnLocked(shell::Session& session)
{
    NotesStore& st = session.store;
    if (session.OutlineBusy || !st.DBIsOpen || !st.NodeRS.hasCurrent())
        return;
    // The save just before has usually emptied it: no second write for every note saved.
    if (st.NodeRS.text(Field::NodeUpdatePassword).isEmpty())
        return;
    st.NodeRS.edit();
    st.NodeRS.setValue(Field::NodeUpdatePassword, QStringLiteral(""));
    if (!st.NodeRS.update())
        st.ShowAccessFailure(st.NodeRS.errorText());
}

void GetLatestViewOfTree(shell::Session& session)
{
    CheckEdits(session);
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
