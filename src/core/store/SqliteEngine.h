#pragma once
// The SQLite engine: a notes database in one file, through SQLite's C API.

#include "Database.h"

#include <QHash>
#include <functional>

struct sqlite3_stmt;

namespace quillmar::store::engine {

class SqliteConnection final : public Connection
{
public:
    using Connection::Connection;
    ~SqliteConnection() override;

    bool open(const QString& location, Mode mode) override;
    bool isReadOnly() const override;
    bool exec(const QString& sql) override;
    bool inTransaction() const override;
    int changes() const override;
    PreparedStatement* cachedStatement(const QString& sql) override;
    std::unique_ptr<PreparedStatement> prepare(const QString& sql) override;
    bool beginWrite() override;
    bool beginSnapshot() override;
    bool commit() override;
    bool rollback() override;
    bool tableColumns(const QString& table, QStringList* columns) override;
    QString zeroNumberTest(const QString& expr) const override;
    bool compact(const std::function<void()>& tick) override;
    bool integrityProblems(QStringList* problems) override;
    sqlite3* sqliteHandle() const override { return db; }
    long long othersVersion() override;
    long long ownChanges() const override;

    // Records the connection's last error as the failure (busy when the engine says so).
    bool failFromEngine(int rc);

private:
    sqlite3* db = nullptr;
    QHash<QString, PreparedStatement*> cache;
};

} // namespace quillmar::store::engine

namespace quillmar::store {

// Writes a consistent snapshot of the SQLite database source into a new file at path
// (SQLite's online backup: other connections may go on writing meanwhile). A file at path
// is replaced only once the snapshot is complete. False with *why set when it could not be
// made. progress (optional) hears how far the copy has come (percent) between steps; false
// from it stops the copy, which then leaves nothing behind. finish (optional) works on the
// complete copy (its own path given) before it takes its name; false from it (with *why set)
// leaves nothing behind either.
bool BackupSqliteFile(sqlite3* source, const QString& path, QString* why,
                      const std::function<bool(int)>& progress = {}, const FinishCopy& finish = {});

// Puts a finished copy made beside path in its place, replacing a file there in one step.
bool PutCopyInPlace(const QString& made, const QString& path, QString* why);

// Removes a database file of this program's own making with its journal and WAL files: a
// stale journal beside a new file of the same name would be played back into it.
void RemoveSqliteFile(const QString& path);

// SQLite's busy handler for every connection: waits up to BusyTimeoutMs() for the lock, calling
// the busy-wait hook (see Database.h) between short sleeps.
int WaitWhileBusy(void*, int count);

} // namespace quillmar::store
