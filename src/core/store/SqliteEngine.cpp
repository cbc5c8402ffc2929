/*
 * Implements a database connection on the SQLite C API, together with helpers that delete, replace
 * and copy database files. SqliteConnection hands out SqliteStatement objects, some kept in its
 * cache and some owned by the caller; they report step errors through the connection, so they must
 * not outlive it. exec(), prepare() and similar methods pass the handle on unchecked, so open()
 * must have succeeded first. A backup is built in a side file, offered to an optional finishing
 * step and only then renamed over the target.
 */
#include "SqliteEngine.h"
#include "BatchedWrites.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>

namespace quillmar::store {

// The empty suffix is the database itself; the others are its rollback journal, write-ahead log
// and shared-memory index. They go together because a journal left behind could be applied to a
// new database of the same name. Files that are not there are passed over.
void RemoveSqliteFile(const QString& path)
{
    for (const char* leftover : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(leftover));
}

// Both paths should be on the same file system, since a rename does not move data between two;
// BackupSqliteFile() ensures this by writing its copy beside the target.
bool PutCopyInPlace(const QString& made, const QString& path, QString* why)
{
    // rename() replaces a file there at once: no moment without either.
    if (std::rename(QFile::encodeName(made).constData(), QFile::encodeName(path).constData()) !=
        0) {
        *why = QStringLiteral("the copy could not be put in its place (") +
               QString::fromLocal8Bit(std::strerror(errno)) + QLatin1Char(')');
        return false;
    }
    return true;
}

// Without progress the copy is made in one step; with it, the callback gets a percentage after
// each partial step and cancels by returning false.
bool BackupSqliteFile(sqlite3* source, const QString& path, QString* why,
                      const std::function<bool(int)>& progress, const FinishCopy& finish)
{
    if (!source) {
        *why = QStringLiteral("no database is open");
        return false;
    }
    // Written beside the target under another name, then put in its place: a failure never
    // leaves a half copy under the name.
    const QString partial = path + QStringLiteral(".part");
    RemoveSqliteFile(partial); // what a run stopped before left

    bool ok = false;
    {
        // The block closes the target connection before the finishing step and the rename get to
        // work on the file.
        Database target;
        if (!target.open(partial, Database::Mode::Create)) {
            *why = target.errorText();
        } else if (sqlite3_backup* backup =
                       sqlite3_backup_init(target.handle(), "main", source, "main")) {
            int rc = SQLITE_OK;
            // Counts the pauses over the whole copy and is not set back after a good step: with a
            // timeout of 5000 ms there are at most 100 pauses of 50 ms in all.
            int waits = 0;
            bool stopped = false;
            // 256 pages of 4096 bytes make 1 MB. Between steps other connections can write to the
            // source; SQLite then starts the copy over, so the reported percentage can fall.
            do {
                // In steps of a megabyte or so, when someone follows the copy.
                rc = sqlite3_backup_step(backup, progress ? 256 : -1);
                if (rc == SQLITE_OK && progress) {
                    const int pages = sqlite3_backup_pagecount(backup);
                    const int left = sqlite3_backup_remaining(backup);
                    // With 1000 pages and 744 left, 256 * 100 / 1000 gives 25. A page count of 0
                    // reports 0 instead of dividing by it.
                    if (!progress(pages > 0 ? (pages - left) * 100 / pages : 0)) {
                        stopped = true;
                        break;
                    }
                }
                // Another connection is writing: its write comes first, as long as the busy
                // timeout allows.
                if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && ++waits * 50 <= BusyTimeoutMs())
                    sqlite3_sleep(50);
                else if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                    break;
            } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
            sqlite3_backup_finish(backup);
            ok = rc == SQLITE_DONE && !stopped;
            // After a cancel rc is still SQLITE_OK, whose text would say that there was no error,
            // so this case needs words of its own.
            if (stopped)
                *why = QStringLiteral("the copy was cancelled");
            else if (!ok)
                *why = QString::fromUtf8(sqlite3_errstr(rc));
        } else {
            *why = QString::fromUtf8(sqlite3_errmsg(target.handle()));
        }
    }
    // The order matters: the finishing step works on the complete side file and can still refuse
    // it, and until the rename the file at path is untouched.
    ok = ok && (!finish || finish(partial, why)) && PutCopyInPlace(partial, path, why);
    if (!ok)
        RemoveSqliteFile(partial);
    return ok;
}

} // namespace quillmar::store

namespace quillmar::store::engine {

namespace {

// Owns one prepared handle and finalizes it on destruction, whether the object sits in the
// connection's cache or belongs to a caller of prepare().
class SqliteStatement final : public PreparedStatement
{
public:
    SqliteStatement(SqliteConnection& connection, sqlite3_stmt* stmt)
        : connection(connection), stmt(stmt)
    {}
    ~SqliteStatement() override { sqlite3_finalize(stmt); }

    // SQLite keeps only a pointer to the bytes, which spares a copy. The caller must leave the
    // array alive and unchanged until the position is bound again, the statement is reset or it is
    // destroyed.
    void bindKeptText(int pos, const QByteArray& utf8) override
    {
        if (utf8.isEmpty())
            bindText(pos, utf8);
        else
            sqlite3_bind_text(stmt, pos, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
    }
    // SQLite copies the bytes here, so the caller's array may go as soon as this returns.
    void bindText(int pos, const QByteArray& utf8) override
    {
        // An empty text is text, not Null.
        if (utf8.isEmpty())
            sqlite3_bind_text(stmt, pos, "", 0, SQLITE_STATIC);
        else
            sqlite3_bind_text(stmt, pos, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    void bindInteger(int pos, long long value) override { sqlite3_bind_int64(stmt, pos, value); }
    void bindNull(int pos) override { sqlite3_bind_null(stmt, pos); }
    Step step() override
    {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW)
            return Step::Row;
        if (rc == SQLITE_DONE)
            return Step::Done;
        connection.failFromEngine(rc);
        return Step::Error;
    }
    // sqlite3_reset() alone keeps the bound values; clearing them as well also lets go of pointers
    // given to bindKeptText().
    void reset() override
    {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
    int columnCount() const override { return sqlite3_column_count(stmt); }
    QString columnName(int col) const override
    {
        return QString::fromUtf8(sqlite3_column_name(stmt, col));
    }
    bool isNull(int col) const override { return sqlite3_column_type(stmt, col) == SQLITE_NULL; }
    // The view points into the engine's own memory and holds only until the next step or reset.
    // The text is fetched before its length, because the conversion can change the length.
    QByteArrayView utf8(int col) const override
    {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
        return QByteArrayView(data, data ? sqlite3_column_bytes(stmt, col) : 0);
    }
    long long integer(int col) const override { return sqlite3_column_int64(stmt, col); }

private:
    SqliteConnection& connection;
    sqlite3_stmt* stmt;
};

} // namespace

// Reads the connection's latest message, so it has to be called before another call on the handle
// replaces it. The low byte of rc is the primary code: 517, a form of SQLITE_BUSY, becomes 5 and
// counts as busy.
bool SqliteConnection::failFromEngine(int rc)
{
    const int code = rc & 0xff;
    return fail(db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc)),
                code, code == SQLITE_BUSY || code == SQLITE_LOCKED);
}

SqliteConnection::~SqliteConnection()
{
    // Deleting the cached statements finalizes them, which has to happen before the connection can
    // really close.
    qDeleteAll(cache);
    cache.clear();
    if (db)
        sqlite3_close_v2(db);
}

bool SqliteConnection::open(const QString& location, Mode mode)
{
    int flags = SQLITE_OPEN_FULLMUTEX;
    switch (mode) {
    case Mode::ReadWrite:
        flags |= SQLITE_OPEN_READWRITE;
        break;
    case Mode::ReadOnly:
        flags |= SQLITE_OPEN_READONLY;
        break;
    case Mode::Create:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    }
    const QByteArray utf8 = location.toUtf8();
    // The last argument names the VFS, the layer through which SQLite reaches files for this
    // connection.
    const int rc = sqlite3_open_v2(utf8.constData(), &db, flags, BatchedWritesVfs());
    if (rc != SQLITE_OK) {
        // The message lives in the handle, so it is taken before the handle is closed. A failed
        // open can still leave a handle that needs closing.
        failFromEngine(rc);
        sqlite3_close_v2(db);
        db = nullptr;
        return false;
    }
    sqlite3_extended_result_codes(db, 0);
    // Another copy of the program may be writing: wait for it instead of failing at once.
    sqlite3_busy_handler(db, WaitWhileBusy, nullptr);
    return true;
}

bool SqliteConnection::isReadOnly() const
{
    return sqlite3_db_readonly(db, "main") == 1;
}

bool SqliteConnection::exec(const QString& sql)
{
    char* message = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_exec(db, utf8.constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const int code = rc & 0xff;
        // fail() gets its own string made from the message, which is then given back to SQLite.
        fail(message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errstr(rc)), code,
             code == SQLITE_BUSY || code == SQLITE_LOCKED);
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool SqliteConnection::inTransaction() const
{
    return sqlite3_get_autocommit(db) == 0;
}

int SqliteConnection::changes() const
{
    return sqlite3_changes(db);
}

// One value means little alone: a caller compares two from this same connection, and a difference
// shows that another one has committed in between. -1 means that the counter could not be read.
long long SqliteConnection::othersVersion()
{
    // SQLite's own counter: it moves only when another connection commits to the file.
    PreparedStatement* stmt = cachedStatement(QStringLiteral("PRAGMA data_version"));
    if (!stmt)
        return -1;
    const long long version = stmt->step() == Step::Row ? stmt->integer(0) : -1;
    // The query was not run to its end, so without the reset the cached statement would keep its
    // read open.
    stmt->reset();
    return version;
}

long long SqliteConnection::ownChanges() const
{
    // Counts the rows this connection has inserted, updated or deleted since it was opened, the
    // changes that othersVersion() does not show.
    return sqlite3_total_changes64(db);
}

// The connection keeps ownership: the caller resets the statement after use and does not delete
// it. The same SQL text gives the same object, so its uses must not overlap.
PreparedStatement* SqliteConnection::cachedStatement(const QString& sql)
{
    if (PreparedStatement* found = cache.value(sql))
        return found;
    sqlite3_stmt* stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                           nullptr) != SQLITE_OK) {
        failFromEngine(sqlite3_errcode(db));
        sqlite3_finalize(stmt);
        return nullptr;
    }
    auto* made = new SqliteStatement(*this, stmt);
    cache.insert(sql, made);
    return made;
}

// Gives the caller a statement of its own, so the same SQL can be in use several times at once.
// Null means that preparing failed and the error has been recorded.
std::unique_ptr<PreparedStatement> SqliteConnection::prepare(const QString& sql)
{
    sqlite3_stmt* stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &stmt, nullptr) != SQLITE_OK) {
        failFromEngine(sqlite3_errcode(db));
        sqlite3_finalize(stmt);
        return nullptr;
    }
    return std::make_unique<SqliteStatement>(*this, stmt);
}

// Takes the write lock at once, so waiting for another writer happens here and not at the first
// change.
bool SqliteConnection::beginWrite()
{
    return exec(QStringLiteral("BEGIN IMMEDIATE"));
}

bool SqliteConnection::beginSnapshot()
{
    // Deferred: the snapshot is taken by the first read.
    return exec(QStringLiteral("BEGIN"));
}

bool SqliteConnection::commit()
{
    return exec(QStringLiteral("COMMIT"));
}

bool SqliteConnection::rollback()
{
    return exec(QStringLiteral("ROLLBACK"));
}

bool SqliteConnection::tableColumns(const QString& table, QStringList* columns)
{
    // Reading the schema is the first read of the file: a file that is not SQLite fails here
    // with the engine's "file is not a database", before anything is written.
    auto stmt = prepare(QStringLiteral("SELECT name FROM pragma_table_info(?)"));
    if (!stmt)
        return false;
    stmt->bindText(1, table.toUtf8());
    Step step;
    while ((step = stmt->step()) == Step::Row)
        *columns << QString::fromUtf8(stmt->utf8(0));
    // Done and Error both end the loop, so the last step tells a full list from one cut short.
    return step == Step::Done;
}

// The cast makes 0, '0.0' and text such as 'abc' all count as zero, while '12x' reads as 12. For
// Null the result is Null, which a WHERE treats as not met.
QString SqliteConnection::zeroNumberTest(const QString& expr) const
{
    return QStringLiteral("CAST(") + expr + QStringLiteral(" AS REAL) = 0");
}

bool SqliteConnection::compact(const std::function<void()>& tick)
{
    // SQLite calls back every kCompactTickOps virtual machine steps; VACUUM's steps grow with
    // the rows it copies (about nine a row), which lets the caller show how far it is.
    if (tick)
        sqlite3_progress_handler(
            db, kCompactTickOps,
            [](void* arg) {
                (*static_cast<const std::function<void()>*>(arg))();
                return 0; // never interrupted
            },
            const_cast<std::function<void()>*>(&tick));
    // VACUUM fails inside an open transaction. The handler is taken off right after it, because
    // its argument points to tick, which need not live beyond this call.
    const bool ok = exec(QStringLiteral("VACUUM"));
    if (tick)
        sqlite3_progress_handler(db, 0, nullptr, nullptr);
    return ok;
}

// True means that the check ran to its end, not that the file is sound: the caller has to look at
// the list, which gains nothing when the only row is "ok".
bool SqliteConnection::integrityProblems(QStringList* problems)
{
    auto stmt = prepare(QStringLiteral("PRAGMA integrity_check"));
    if (!stmt)
        return false;
    Step step;
    while ((step = stmt->step()) == Step::Row) {
        const QString line = QString::fromUtf8(stmt->utf8(0));
        if (line != QLatin1String("ok"))
            *problems << line;
    }
    return step == Step::Done;
}

} // namespace quillmar::store::engine
