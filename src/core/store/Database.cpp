/*
 * Puts one interface over two engines: open() picks the connection class from the address, and
 * Database and Statement then pass their calls to it, or answer with a failure or a neutral value
 * when there is none. A connection writes its errors into the Failure of the Database that holds
 * it, so one handed on must be attached to its new owner first. Closed connections that can be
 * reused wait in a list shared by the whole process, under a mutex. A cached Statement must be
 * gone before its Database closes, because its destructor resets a statement the connection owns.
 */
#include "Database.h"

#include "PostgresEngine.h"
#include "SqliteEngine.h"

#include <QElapsedTimer>
#include <QMutex>
#include <algorithm>
#include <sqlite3.h>
#include <vector>

namespace quillmar::store {

int BusyTimeoutMs()
{
    // Read from the environment once, at the first call. An unset, unreadable or negative value
    // gives 5000; 0 is accepted and makes WaitWhileBusy() give up at once.
    static const int timeout = [] {
        bool ok = false;
        const int value = qEnvironmentVariableIntValue("QUILLMAR_BUSY_TIMEOUT_MS", &ok);
        return ok && value >= 0 ? value : 5000;
    }();
    return timeout;
}

namespace {

std::function<void(int)>& busyWaitHook()
{
    static std::function<void(int)> hook;
    return hook;
}

thread_local bool waitingOnBusy = false;

} // namespace

void SetBusyWaitHook(std::function<void(int waitedMs)> hook)
{
    busyWaitHook() = std::move(hook);
}

bool InBusyWait()
{
    return waitingOnBusy;
}

// Called by SQLite while a lock is held elsewhere: returning 1 tries the lock again, returning 0
// lets the statement fail as busy.
int WaitWhileBusy(void*, int count)
{
    // SQLite counts the calls for one lock it waits on: the first starts the clock.
    thread_local QElapsedTimer waited;
    if (count == 0)
        waited.start();
    const qint64 elapsed = waited.elapsed();
    if (elapsed >= BusyTimeoutMs())
        return 0;
    // The sleep is cut to what is left of the timeout: with 5000 ms allowed and 4990 gone, it
    // sleeps 10 ms and not 20.
    sqlite3_sleep(int(std::min<qint64>(20, BusyTimeoutMs() - elapsed)));
    // The flag keeps the hook from being entered again on this thread if something it runs ends up
    // waiting too. It is per thread, so a wait elsewhere still calls the hook.
    if (busyWaitHook() && !waitingOnBusy) {
        waitingOnBusy = true;
        busyWaitHook()(int(waited.elapsed()));
        waitingOnBusy = false;
    }
    return 1;
}

bool IsServerAddress(const QString& location)
{
    return location.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           location.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

namespace {

// Connections closed Databases left, for the next open of the same location and mode: a
// command checks that a database is there and then opens it, and each new server session
// costs a process on the server.
struct Idle
{
    QString location;
    engine::Mode mode;
    std::unique_ptr<engine::Connection> connection;
};

QMutex& idleMutex()
{
    static QMutex mutex;
    return mutex;
}

std::vector<Idle>& idleConnections()
{
    static std::vector<Idle> idle;
    return idle;
}

std::unique_ptr<engine::Connection> takeIdle(const QString& location, engine::Mode mode)
{
    const QMutexLocker lock(&idleMutex());
    auto& idle = idleConnections();
    for (auto it = idle.begin(); it != idle.end(); ++it) {
        if (it->location == location && it->mode == mode) {
            // Moved out of the list under the lock, so a kept connection goes to one taker only.
            std::unique_ptr<engine::Connection> found = std::move(it->connection);
            idle.erase(it);
            return found;
        }
    }
    return nullptr;
}

void keepIdle(const QString& location, engine::Mode mode,
              std::unique_ptr<engine::Connection> connection)
{
    const QMutexLocker lock(&idleMutex());
    auto& idle = idleConnections();
    // New entries go to the back, so the front one has been kept longest. Erasing it destroys its
    // connection.
    if (idle.size() >= 4) // a few at most
        idle.erase(idle.begin());
    idle.push_back({location, mode, std::move(connection)});
}

} // namespace

Database::Database() = default;

Database::~Database()
{
    close();
}

bool Database::open(const QString& where, Mode mode)
{
    // This may put the current connection on the idle list, from where takeIdle() can hand it
    // straight back for the same location and mode.
    close();
    failure = {};
    std::unique_ptr<engine::Connection> made = takeIdle(where, mode);
    if (made) {
        // The connection still points at the Failure of its previous owner, which may be gone, so
        // this must come before alive() or any other call that could report an error.
        made->attach(failure);
        if (!made->alive())
            made.reset();
    }
    if (!made) {
        if (IsServerAddress(where))
            made = std::make_unique<engine::PostgresConnection>(failure);
        else
            made = std::make_unique<engine::SqliteConnection>(failure);
        // On failure the new connection is destroyed and this Database stays closed, but the
        // reason remains in failure, which belongs to the Database.
        if (!made->open(where, mode))
            return false;
    }
    connection = std::move(made);
    location = where;
    openMode = mode;
    return true;
}

void Database::close()
{
    // A connection that made the database serves afterwards as one opened to read and write.
    if (connection && connection->reusable())
        keepIdle(location, openMode == Mode::Create ? Mode::ReadWrite : openMode,
                 std::move(connection));
    connection.reset();
    location.clear();
}

namespace {
bool notOpen(engine::Failure& failure)
{
    // The code is none of 11, 13 or 26, so a closed database is not taken for a damaged file or a
    // full disk.
    failure = {QStringLiteral("no database is open"), 21, false};
    return false;
}
} // namespace

bool Database::exec(const QString& sql)
{
    return connection ? connection->exec(sql) : notOpen(failure);
}

void Database::releaseCache()
{
    if (sqlite3* db = handle())
        sqlite3_db_release_memory(db);
}

void Database::growCache(qint64 bytes)
{
    // SQLite reads a negative cache_size as KiB. For 104857600 bytes this sets -102400; anything
    // below 32 MiB gets -32768, the size restoreCache() goes back to.
    if (handle())
        exec(QStringLiteral("PRAGMA cache_size=-%1").arg(std::max<qint64>(32768, bytes / 1024)));
}

void Database::restoreCache()
{
    if (handle()) {
        exec(QStringLiteral("PRAGMA cache_size=-32768"));
        releaseCache();
    }
}

bool Database::beginWrite()
{
    return connection ? connection->beginWrite() : notOpen(failure);
}

bool Database::beginSnapshot()
{
    return connection ? connection->beginSnapshot() : notOpen(failure);
}

bool Database::commit()
{
    return connection ? connection->commit() : notOpen(failure);
}

bool Database::rollback()
{
    return connection ? connection->rollback() : notOpen(failure);
}

bool Database::tableColumns(const QString& table, QStringList* columns)
{
    columns->clear();
    return connection ? connection->tableColumns(table, columns) : notOpen(failure);
}

QString Database::zeroNumberTest(const QString& expr) const
{
    return connection ? connection->zeroNumberTest(expr) : QStringLiteral("0");
}

bool Database::compact(const std::function<void()>& tick)
{
    return connection ? connection->compact(tick) : notOpen(failure);
}

bool Database::integrityProblems(QStringList* problems)
{
    problems->clear();
    return connection ? connection->integrityProblems(problems) : notOpen(failure);
}

// After a failure stmt stays null: binds then do nothing and step() returns Error, so a caller may
// bind without checking and test only the outcome.
Statement::Statement(Database& db, const QString& sql, Caching caching) : database(db)
{
    engine::Connection* connection = db.engineConnection();
    if (!connection) {
        db.setErrorText(QStringLiteral("no database is open"), 21);
        return;
    }
    if (caching == Caching::Cached) {
        stmt = connection->cachedStatement(sql);
        return;
    }
    owned = connection->prepare(sql);
    stmt = owned.get();
}

Statement::~Statement()
{
    // A borrowed statement is reset so that its next user starts from the beginning and an
    // unfinished SQLite read does not hold its lock. An owned one goes with its pointer.
    if (stmt && !owned)
        stmt->reset();
}

void Statement::bindUtf8(int pos, const QByteArray& utf8)
{
    if (stmt)
        stmt->bindKeptText(pos, utf8);
}

void Statement::bind(int pos, const QString& value)
{
    if (!stmt)
        return;
    // A null QString stands for an empty text here; Null is bound explicitly.
    stmt->bindText(pos, value.toUtf8());
}

void Statement::bind(int pos, const std::optional<QString>& value)
{
    if (value)
        bind(pos, *value);
    else
        bindNull(pos);
}

void Statement::bind(int pos, long long value)
{
    if (stmt)
        stmt->bindInteger(pos, value);
}

void Statement::bindNull(int pos)
{
    if (stmt)
        stmt->bindNull(pos);
}

Statement::Step Statement::step()
{
    return stmt ? stmt->step() : Step::Error;
}

bool Statement::run()
{
    Step s;
    // Rows are dropped, so a statement that does return some still runs to its end.
    while ((s = step()) == Step::Row) {
    }
    return s == Step::Done;
}

void Statement::reset()
{
    if (stmt)
        stmt->reset();
}

int Statement::columnCount() const
{
    return stmt ? stmt->columnCount() : 0;
}

QString Statement::columnName(int col) const
{
    return stmt ? stmt->columnName(col) : QString();
}

bool Statement::isNull(int col) const
{
    return !stmt || stmt->isNull(col);
}

QString Statement::text(int col) const
{
    const QByteArrayView bytes = utf8(col);
    if (bytes.isEmpty())
        return QStringLiteral(""); // keep empty distinct from Null
    return QString::fromUtf8(bytes);
}

QByteArrayView Statement::utf8(int col) const
{
    return stmt ? stmt->utf8(col) : QByteArrayView();
}

std::optional<QString> Statement::value(int col) const
{
    // Must be asked before text(), which gives "" for Null and for an empty text alike.
    if (isNull(col))
        return std::nullopt;
    return text(col);
}

long long Statement::integer(int col) const
{
    return stmt ? stmt->integer(col) : 0;
}

Transaction::Transaction(Database& db) : database(db)
{
    // When this fails active stays false: commit() then returns false and the destructor rolls
    // nothing back.
    active = db.beginWrite();
}

Transaction::~Transaction()
{
    if (active)
        database.rollback();
}

bool Transaction::commit()
{
    if (!active)
        return false;
    // A failed commit leaves active set, so the destructor still rolls back.
    if (!database.commit())
        return false;
    active = false;
    return true;
}

QString quoteIdentifier(const QString& name)
{
    QString inner = name;
    // The name a"b comes out as "a""b", so a quote inside a name cannot end the identifier early.
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

} // namespace quillmar::store
