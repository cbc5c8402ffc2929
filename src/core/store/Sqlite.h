#pragma once
// A thin RAII layer over the SQLite C API. Nothing here throws: every call that can
// fail returns false and leaves the engine's error text where the caller can read it.

#include <QHash>
#include <QString>
#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace quillmar::store {

// One open database connection. Owns the sqlite3 handle and closes it on destruction.
class SqliteDatabase
{
public:
    enum class Mode { ReadWrite, ReadOnly, Create };

    SqliteDatabase() = default;
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Opens path; on failure returns false and errorText() says why. Never creates a file
    // unless mode is Create.
    bool open(const QString& path, Mode mode);
    void close();
    bool isOpen() const { return db != nullptr; }
    bool isReadOnly() const;
    QString path() const { return filePath; }

    // Runs one or more statements without results (schema, pragmas).
    bool exec(const QString& sql);
    QString errorText() const { return error; }
    void setErrorText(const QString& text, int code = 1)
    {
        error = text;
        errorCode = code;
    }
    // The primary result code of the last failure (SQLITE_BUSY, SQLITE_READONLY, ...).
    int lastErrorCode() const { return errorCode; }
    // The last failure was another connection holding the file past the busy timeout.
    bool lastErrorWasBusy() const;
    sqlite3* handle() const { return db; }
    long long lastInsertRowId() const;
    // A transaction of this connection is open (BEGIN without COMMIT or ROLLBACK yet).
    bool inTransaction() const;
    int changes() const;

    // Writes a consistent snapshot of this database into a new file at path (SQLite's online
    // backup: other connections may go on writing meanwhile). A file at path is replaced only
    // once the snapshot is complete. False with *why set when it could not be made.
    bool backupTo(const QString& path, QString* why);

    // A prepared statement kept for reuse until close(); the caller resets it after use.
    sqlite3_stmt* cachedStatement(const QString& sql);

private:
    sqlite3* db = nullptr;
    QHash<QString, sqlite3_stmt*> cache;
    QString filePath;
    QString error;
    int errorCode = 0;
};

// How long a connection waits for another copy's write before a statement fails as busy:
// 5 s, or QUILLMAR_BUSY_TIMEOUT_MS (slow shares may want longer, tests shorter).
int BusyTimeoutMs();

// One prepared statement. Bind values by 1-based position; step through rows.
class Statement
{
public:
    enum class Caching { None, Cached };
    // With Caching::Cached the statement is borrowed from the connection's cache and
    // only reset, not finalized, when this object goes.
    Statement(SqliteDatabase& db, const QString& sql, Caching caching = Caching::None);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool isValid() const { return stmt != nullptr; }
    void bind(int pos, const QString& value);
    void bind(int pos, const std::optional<QString>& value);
    void bind(int pos, long long value);
    void bindNull(int pos);

    enum class Step { Row, Done, Error };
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
    SqliteDatabase& database;
    sqlite3_stmt* stmt = nullptr;
    bool cached = false;
};

// BEGIN IMMEDIATE … COMMIT; rolls back when destroyed uncommitted.
class Transaction
{
public:
    explicit Transaction(SqliteDatabase& db);
    ~Transaction();
    bool isActive() const { return active; }
    bool commit();

private:
    SqliteDatabase& database;
    bool active = false;
};

// Quotes an identifier for SQL text ("name", inner quotes doubled). Identifiers are never
// bound, so every table or column name that reaches SQL text goes through here.
QString quoteIdentifier(const QString& name);

} // namespace quillmar::store
