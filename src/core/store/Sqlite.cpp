/*
 * Wraps SQLite connections, prepared statements and transactions, and keeps the text and code of a
 * failure on the connection. A Statement either borrows its handle from the connection's cache,
 * which is keyed by the SQL text, or prepares one and owns it. Statements and transactions hold a
 * reference to their SqliteDatabase, so it has to outlive them. Text goes to the engine and comes
 * back as UTF-8, with an empty text kept apart from Null in both directions.
 */
#include "Sqlite.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace quillmar::store {

int BusyTimeoutMs()
{
    // Worked out on the first call and then fixed for the life of the process. A value of 0 is
    // accepted and means no waiting; a negative or unreadable one gives 5000.
    static const int timeout = [] {
        bool ok = false;
        const int value = qEnvironmentVariableIntValue("QUILLMAR_BUSY_TIMEOUT_MS", &ok);
        return ok && value >= 0 ? value : 5000;
    }();
    return timeout;
}

bool SqliteDatabase::backupTo(const QString& path, QString* why)
{
    if (!db) {
        *why = QStringLiteral("no database is open");
        return false;
    }
    // Written beside the target under another name, then put in its place: a failure never
    // leaves a half copy under the name.
    const QString partial = path + QStringLiteral(".part");
    QFile::remove(partial);
    bool ok = false;
    {
        // This inner block ends before the file is moved, so the target connection is closed by
        // then and no longer holds the file.
        SqliteDatabase target;
        if (!target.open(partial, Mode::Create)) {
            *why = target.errorText();
        } else if (sqlite3_backup* backup =
                       sqlite3_backup_init(target.handle(), "main", db, "main")) {
            int rc = SQLITE_OK;
            int waits = 0;
            do {
                // -1 copies all remaining pages in one step, so the loop comes round again only
                // when a lock was in the way. At 5000 ms it pauses at most 100 times: the 101st
                // would make 5050.
                rc = sqlite3_backup_step(backup, -1);
                // Another connection is writing: its write comes first, as long as the busy
                // timeout allows.
                if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && ++waits * 50 <= BusyTimeoutMs())
                    sqlite3_sleep(50);
                else if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                    break;
            } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
            // The backup has to be finished before its target connection closes. rc keeps the
            // result of the last step, which decides success and the error text.
            sqlite3_backup_finish(backup);
            ok = rc == SQLITE_DONE;
            if (!ok)
                *why = QString::fromUtf8(sqlite3_errstr(rc));
        } else {
            *why = QString::fromUtf8(sqlite3_errmsg(target.handle()));
        }
    }
    // QFile::rename() does not replace an existing file, so the old one has to go first, and only
    // once the copy is complete.
    if (ok && QFileInfo::exists(path) && !QFile::remove(path)) {
        ok = false;
        *why = QStringLiteral("the file there cannot be replaced");
    }
    if (ok && !QFile::rename(partial, path)) {
        ok = false;
        *why = QStringLiteral("the copy could not be put in its place");
    }
    if (!ok)
        QFile::remove(partial);
    return ok;
}

bool SqliteDatabase::lastErrorWasBusy() const
{
    return errorCode == SQLITE_BUSY || errorCode == SQLITE_LOCKED;
}

SqliteDatabase::~SqliteDatabase()
{
    close();
}

bool SqliteDatabase::open(const QString& path, Mode mode)
{
    // An object can be opened again: the former connection and its cached statements go first, and
    // old errors are cleared.
    close();
    error.clear();
    errorCode = 0;
    // The engine's mutex covers its own calls on the connection; the cache and the error fields
    // here have no lock.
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
    const QByteArray utf8 = path.toUtf8();
    const int rc = sqlite3_open_v2(utf8.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle that carries the message, so the text is
        // read before close() releases it. Without a handle, the code alone gives the text.
        error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        // The low byte is the primary code: 526, a form of SQLITE_CANTOPEN, becomes 14.
        errorCode = rc & 0xff;
        close();
        return false;
    }
    filePath = path;
    sqlite3_extended_result_codes(db, 0);
    // Another copy of the program may be writing: wait for it instead of failing at once.
    sqlite3_busy_timeout(db, BusyTimeoutMs());
    return true;
}

void SqliteDatabase::close()
{
    // Statements are finalized first, because sqlite3_close_v2() keeps a connection alive while
    // any remain. A Statement that borrowed one must be gone by now, as its destructor would reset
    // a finalized handle.
    for (sqlite3_stmt* stmt : std::as_const(cache))
        sqlite3_finalize(stmt);
    cache.clear();
    if (db) {
        sqlite3_close_v2(db);
        db = nullptr;
    }
    filePath.clear();
}

bool SqliteDatabase::isReadOnly() const
{
    return db && sqlite3_db_readonly(db, "main") == 1;
}

bool SqliteDatabase::exec(const QString& sql)
{
    if (!db) {
        error = QStringLiteral("no database is open");
        errorCode = SQLITE_MISUSE;
        return false;
    }
    char* message = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_exec(db, utf8.constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        // The message belongs to SQLite's allocator: it is copied here and then released with
        // sqlite3_free(), which accepts null.
        error = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errstr(rc));
        errorCode = rc & 0xff;
        sqlite3_free(message);
        return false;
    }
    return true;
}

long long SqliteDatabase::lastInsertRowId() const
{
    return db ? sqlite3_last_insert_rowid(db) : 0;
}

bool SqliteDatabase::inTransaction() const
{
    // Autocommit is off from BEGIN until COMMIT or ROLLBACK, including a rollback SQLite makes by
    // itself after some errors.
    return db && sqlite3_get_autocommit(db) == 0;
}

int SqliteDatabase::changes() const
{
    return db ? sqlite3_changes(db) : 0;
}

// Two users of the same SQL text get the same handle, so one must not step it while the other is
// still reading its rows.
sqlite3_stmt* SqliteDatabase::cachedStatement(const QString& sql)
{
    if (!db) {
        error = QStringLiteral("no database is open");
        return nullptr;
    }
    if (sqlite3_stmt* found = cache.value(sql))
        return found;
    sqlite3_stmt* stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    // The persistent flag tells SQLite that the statement will be kept for long, so it allocates
    // its memory accordingly.
    if (sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                           nullptr) != SQLITE_OK) {
        error = QString::fromUtf8(sqlite3_errmsg(db));
        errorCode = sqlite3_errcode(db) & 0xff;
        sqlite3_finalize(stmt);
        return nullptr;
    }
    cache.insert(sql, stmt);
    return stmt;
}

Statement::Statement(SqliteDatabase& db, const QString& sql, Caching caching) : database(db)
{
    if (!db.handle()) {
        db.setErrorText(QStringLiteral("no database is open"));
        return;
    }
    if (caching == Caching::Cached) {
        stmt = db.cachedStatement(sql);
        // Stays false when preparing failed; the destructor then finalizes a null handle, which
        // does nothing.
        cached = stmt != nullptr;
        return;
    }
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db.handle(), utf8.constData(), int(utf8.size()), &stmt, nullptr) !=
        SQLITE_OK) {
        db.setErrorText(QString::fromUtf8(sqlite3_errmsg(db.handle())),
                        sqlite3_errcode(db.handle()) & 0xff);
        sqlite3_finalize(stmt);
        stmt = nullptr;
    }
}

Statement::~Statement()
{
    if (cached) {
        // The reset ends any read still in progress, which would otherwise hold its lock, and the
        // next borrower starts with no values bound.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    } else {
        sqlite3_finalize(stmt);
    }
}

void Statement::bind(int pos, const QString& value)
{
    if (!stmt)
        return;
    if (value.isNull()) {
        // A null QString stands for an empty text here; Null is bound explicitly.
        sqlite3_bind_text(stmt, pos, "", 0, SQLITE_STATIC);
        return;
    }
    // The file stores UTF-8: converting here (Qt's fast path) spares SQLite converting.
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy, since the converted bytes are gone when
    // this returns.
    sqlite3_bind_text(stmt, pos, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// An absent value binds Null, whereas a present but null QString binds an empty text.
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
        sqlite3_bind_int64(stmt, pos, value);
}

void Statement::bindNull(int pos)
{
    if (stmt)
        sqlite3_bind_null(stmt, pos);
}

Statement::Step Statement::step()
{
    // A statement that could not be prepared reports an error here without replacing the text its
    // constructor left.
    if (!stmt)
        return Step::Error;
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        return Step::Row;
    if (rc == SQLITE_DONE)
        return Step::Done;
    database.setErrorText(QString::fromUtf8(sqlite3_errmsg(database.handle())), rc & 0xff);
    return Step::Error;
}

bool Statement::run()
{
    // Rows that do come are skipped, so the statement takes full effect before this returns.
    Step s;
    while ((s = step()) == Step::Row) {
    }
    return s == Step::Done;
}

void Statement::reset()
{
    if (stmt) {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
}

int Statement::columnCount() const
{
    return stmt ? sqlite3_column_count(stmt) : 0;
}

QString Statement::columnName(int col) const
{
    return stmt ? QString::fromUtf8(sqlite3_column_name(stmt, col)) : QString();
}

bool Statement::isNull(int col) const
{
    return !stmt || sqlite3_column_type(stmt, col) == SQLITE_NULL;
}

QString Statement::text(int col) const
{
    if (!stmt)
        return QString();
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
    // Asked for after the text, because turning a number into text can change the length.
    const int bytes = sqlite3_column_bytes(stmt, col);
    if (!data || bytes == 0)
        return QStringLiteral(""); // keep empty distinct from Null
    return QString::fromUtf8(data, bytes);
}

QByteArrayView Statement::utf8(int col) const
{
    if (!stmt)
        return {};
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
    return QByteArrayView(data, data ? sqlite3_column_bytes(stmt, col) : 0);
}

std::optional<QString> Statement::value(int col) const
{
    if (isNull(col))
        return std::nullopt;
    return text(col);
}

// A Null column reads as 0, so a caller who must tell them apart asks isNull() first.
long long Statement::integer(int col) const
{
    return stmt ? sqlite3_column_int64(stmt, col) : 0;
}

Transaction::Transaction(SqliteDatabase& db) : database(db)
{
    // IMMEDIATE takes the write lock now, so a rival writer is met here and not halfway through
    // the work. SQLite does not nest BEGIN: with a transaction already open this fails and the
    // object stays inactive.
    active = db.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

Transaction::~Transaction()
{
    if (active)
        database.exec(QStringLiteral("ROLLBACK"));
}

bool Transaction::commit()
{
    if (!active)
        return false;
    // After a failed COMMIT, for example while another connection is reading, the object stays
    // active: the caller can try again, or the destructor rolls back.
    if (!database.exec(QStringLiteral("COMMIT")))
        return false;
    active = false;
    return true;
}

QString quoteIdentifier(const QString& name)
{
    // Doubling the inner quotes keeps them part of the name: a"b becomes "a""b".
    QString inner = name;
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

} // namespace quillmar::store
