#pragma once
// One connection to a notes database, whichever engine keeps it: a SQLite file (a path) or a
// schema on a PostgreSQL server (a "postgresql://" address). The program speaks one SQL to
// both; each engine maps what differs (placeholders, transactions, the schema, maintenance).
// Nothing here throws: every call that can fail returns false and leaves the engine's error
// text where the caller can read it.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

struct sqlite3;

namespace quillmar::store {

class Database;

namespace engine {

// The engine's steps between two calls of a compaction's progress tick.
constexpr int kCompactTickOps = 1000;
// About how many steps compaction takes per row (SQLite's VACUUM: nine; measured on files of
// 500 to 160,000 rows).
constexpr int kCompactOpsPerRow = 9;

enum class Step { Row, Done, Error };

// The last failure of a connection, shared by it and its statements.
struct Failure
{
    QString text;
    int code = 0;
    // Another connection held what this one needed past the busy timeout.
    bool busy = false;
};

class PreparedStatement
{
public:
    virtual ~PreparedStatement() = default;
    // text is UTF-8; an empty text binds an empty text, never Null.
    virtual void bindText(int pos, const QByteArray& utf8) = 0;
    // The same, for a text the caller keeps unchanged until the statement has run (a large
    // text is then not copied).
    virtual void bindKeptText(int pos, const QByteArray& utf8) { bindText(pos, utf8); }
    virtual void bindInteger(int pos, long long value) = 0;
    virtual void bindNull(int pos) = 0;
    virtual Step step() = 0;
    // Back to before the first step, bindings cleared.
    virtual void reset() = 0;
    virtual int columnCount() const = 0;
    virtual QString columnName(int col) const = 0;
    virtual bool isNull(int col) const = 0;
    virtual QByteArrayView utf8(int col) const = 0;
    virtual long long integer(int col) const = 0;
};

enum class Mode { ReadWrite, ReadOnly, Create };

class Connection
{
public:
    explicit Connection(Failure& failure) : failure(&failure) {}
    virtual ~Connection() = default;
    // Reports to another owner's failure from now on (a connection handed on).
    void attach(Failure& owner) { failure = &owner; }
    virtual bool open(const QString& location, Mode mode) = 0;
    virtual bool isReadOnly() const = 0;
    virtual bool exec(const QString& sql) = 0;
    virtual bool inTransaction() const = 0;
    virtual int changes() const = 0;
    // Kept by the connection until it closes; nullptr on failure.
    virtual PreparedStatement* cachedStatement(const QString& sql) = 0;
    virtual std::unique_ptr<PreparedStatement> prepare(const QString& sql) = 0;
    // A transaction that writes: one writer at a time, reading what is committed when it
    // starts, as SQLite's BEGIN IMMEDIATE does.
    virtual bool beginWrite() = 0;
    // A read-only transaction: every read sees one snapshot.
    virtual bool beginSnapshot() = 0;
    virtual bool commit() = 0;
    virtual bool rollback() = 0;
    // The columns of table in their order, as the program names them; empty when the table
    // is missing; false when they cannot be read.
    virtual bool tableColumns(const QString& table, QStringList* columns) = 0;
    // SQL that is true when expr reads as the number 0 (text that is no number reads as 0).
    virtual QString zeroNumberTest(const QString& expr) const = 0;
    // Gives back the room of deleted rows; tick (when given and the engine can tell) is called
    // every kCompactTickOps steps of the engine's work.
    virtual bool compact(const std::function<void()>& tick) = 0;
    // The engine's own check of what it stores; lines that describe damage.
    virtual bool integrityProblems(QStringList* problems) = 0;
    virtual sqlite3* sqliteHandle() const { return nullptr; }
    // May be kept, once its Database closes, for the next open of the same location and mode
    // in this process (a server session is costly to make; a file is not).
    virtual bool reusable() const { return false; }
    // A kept connection still answers (it may have been dropped meanwhile).
    virtual bool alive() { return true; }
    // A number that changes whenever another connection (another copy of the program) has
    // committed a change since it was last read; -1 when the engine cannot tell, and the data
    // must be read to know.
    virtual long long othersVersion() { return -1; }
    // Rows this connection has changed since it opened.
    virtual long long ownChanges() const { return 0; }
    // The socket on which the server tells of other connections' commits (listening from the
    // first call on); -1 when the engine tells nothing.
    virtual int changeSocket() { return -1; }
    // Reads what arrived on that socket; true when another connection committed a change.
    virtual bool takeChangeNotices() { return false; }

protected:
    bool fail(const QString& text, int code = 1, bool busy = false)
    {
        *failure = {text, code, busy};
        return false;
    }
    Failure* failure;
};

} // namespace engine

// A notes database address on a PostgreSQL server rather than a file path.
bool IsServerAddress(const QString& location);

// Work on a finished copy of a database at made, before it takes its name; false with *why
// set when it failed.
using FinishCopy = std::function<bool(const QString& made, QString* why)>;

// One open database connection.
class Database
{
public:
    using Mode = engine::Mode;

    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens location (a file path or a server address); on failure returns false and
    // errorText() says why. Never creates a file or a table unless mode is Create.
    bool open(const QString& location, Mode mode);
    void close();
    bool isOpen() const { return connection != nullptr; }
    bool isServer() const { return isOpen() && IsServerAddress(location); }
    bool isReadOnly() const { return connection && connection->isReadOnly(); }
    QString path() const { return location; }

    // Runs one or more statements without results.
    bool exec(const QString& sql);
    QString errorText() const { return failure.text; }
    void setErrorText(const QString& text, int code = 1) { failure = {text, code, false}; }
    int lastErrorCode() const { return failure.code; }
    // The last failure was another connection holding the database past the busy timeout.
    bool lastErrorWasBusy() const { return failure.busy; }
    // The last failure was a file whose pages cannot be read (SQLite's "malformed" or "not a
    // database"): the file is damaged.
    bool lastErrorWasDamage() const
    {
        return !isServer() && ((failure.code & 0xff) == 11 || (failure.code & 0xff) == 26);
    }
    // The last failure was a full disk (or a file at its size limit): nothing was changed.
    bool lastErrorWasFull() const { return !isServer() && (failure.code & 0xff) == 13; }
    // A transaction of this connection is open.
    bool inTransaction() const { return connection && connection->inTransaction(); }
    // Rows changed by the last statement.
    int changes() const { return connection ? connection->changes() : 0; }

    bool beginWrite();
    bool beginSnapshot();
    bool commit();
    bool rollback();
    bool tableColumns(const QString& table, QStringList* columns);
    QString zeroNumberTest(const QString& expr) const;
    bool compact(const std::function<void()>& tick = {});
    bool integrityProblems(QStringList* problems);

    // Gives back the page cache a large read filled (a file database; a speed-up only).
    void releaseCache();
    // Lets the page cache of a file database hold at least bytes for a while (a large write
    // then never spills half-done pages to the file); the usual size comes back with
    // restoreCache(). Speed-ups only.
    void growCache(qint64 bytes);
    void restoreCache();

    // Other connections' commits and this one's changes (see engine::Connection).
    long long othersVersion() { return connection ? connection->othersVersion() : -1; }
    long long ownChanges() const { return connection ? connection->ownChanges() : 0; }
    int changeSocket() { return connection ? connection->changeSocket() : -1; }
    bool takeChangeNotices() { return connection && connection->takeChangeNotices(); }

    // The SQLite connection of a file database, nullptr on a server.
    sqlite3* handle() const { return connection ? connection->sqliteHandle() : nullptr; }
    engine::Connection* engineConnection() const { return connection.get(); }

private:
    std::unique_ptr<engine::Connection> connection;
    engine::Failure failure;
    QString location;
    Mode openMode = Mode::ReadWrite;
};

// How long a connection waits for another copy's write before a statement fails as busy:
// 5 s, or QUILLMAR_BUSY_TIMEOUT_MS (slow shares may want longer, tests shorter).
int BusyTimeoutMs();

// While a statement waits for another copy's write, hook is called every few tens of
// milliseconds with how long it has waited so far: the window keeps painting and tells the
// user. The hook must not use a database connection. None by default (the wait just sleeps).
void SetBusyWaitHook(std::function<void(int waitedMs)> hook);
// A statement of this thread is waiting for another copy's write (the hook is running).
bool InBusyWait();

// One prepared statement. Bind values by 1-based position; step through rows.
class Statement
{
public:
    enum class Caching { None, Cached };
    using Step = engine::Step;
    // With Caching::Cached the statement is borrowed from the connection's cache and
    // only reset, not finalized, when this object goes.
    Statement(Database& db, const QString& sql, Caching caching = Caching::None);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool isValid() const { return stmt != nullptr; }
    void bind(int pos, const QString& value);
    // Text already in UTF-8 (a large text converted once for several statements); utf8 must
    // stay unchanged until the statement has run.
    void bindUtf8(int pos, const QByteArray& utf8);
    void bind(int pos, const std::optional<QString>& value);
    void bind(int pos, long long value);
    void bindNull(int pos);

    Step step();
    // Runs a statement without rows to its end; false on error.
    bool run();
    void reset();

    int columnCount() const;
    QString columnName(int col) const;
    bool isNull(int col) const;
    QString text(int col) const;
    // The column's UTF-8 bytes, valid until the next step or reset.
    QByteArrayView utf8(int col) const;
    std::optional<QString> value(int col) const;
    long long integer(int col) const;

private:
    Database& database;
    engine::PreparedStatement* stmt = nullptr;
    std::unique_ptr<engine::PreparedStatement> owned;
};

// A writing transaction (see Database::beginWrite); rolls back when destroyed uncommitted.
class Transaction
{
public:
    explicit Transaction(Database& db);
    ~Transaction();
    bool isActive() const { return active; }
    bool commit();

private:
    Database& database;
    bool active = false;
};

// Quotes an identifier for SQL text ("name", inner quotes doubled). Identifiers are never
// bound, so every table or column name that reaches SQL text goes through here.
QString quoteIdentifier(const QString& name);

} // namespace quillmar::store
