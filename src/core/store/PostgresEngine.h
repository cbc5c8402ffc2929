#pragma once
// The PostgreSQL engine: a notes database kept as one schema of a PostgreSQL database,
// addressed as postgresql://user@host:port/dbname?schema=notes, through libpq.

#include "Database.h"

#include <QHash>
#include <QMap>

struct pg_conn;
struct pg_result;

namespace quillmar::store {

// A server address taken apart: what libpq is given, and the schema of the notes database.
struct ServerAddress
{
    QString conninfo; // the address without our own parameters
    QString schema;   // "public" unless the address names one
    QString error;    // why the address cannot be used; empty when it can
};
ServerAddress ParseServerAddress(const QString& location);

// Passwords typed for server logins in this run of the program: kept in memory only, never
// written anywhere, looked up by the address (which never holds a password).
void RememberServerPassword(const QString& location, const QString& password);
void ForgetServerPassword(const QString& location);

// The text a failed open gives when the server wants a password that libpq's own sources
// (~/.pgpass, PGPASSWORD) did not give.
QString ServerPasswordNeededText();

} // namespace quillmar::store

namespace quillmar::store::engine {

class PostgresStatement;

class PostgresConnection final : public Connection
{
public:
    using Connection::Connection;
    ~PostgresConnection() override;

    bool open(const QString& location, Mode mode) override;
    bool isReadOnly() const override { return readOnly; }
    bool exec(const QString& sql) override;
    bool inTransaction() const override;
    int changes() const override { return lastChanges; }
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

    bool reusable() const override;
    bool alive() override;
    long long ownChanges() const override { return totalChanges; }
    int changeSocket() override;
    bool takeChangeNotices() override;

private:
    friend class PostgresStatement;
    // Connects anew when the server dropped the connection between commands; false when
    // it cannot (the failure says why).
    bool usable();
    // The connection is known to be broken.
    bool lost() const;
    bool setUp(Mode mode);
    bool releaseWriterLock();
    // Runs sql (no parameters) and reports a failure; the result is discarded.
    bool run(const QByteArray& sql);
    // Records the failure of a result (or of the connection when result is null).
    bool failFrom(const pg_result* result);

    pg_conn* conn = nullptr;
    Mode openMode = Mode::ReadWrite;
    QString schema;
    bool readOnly = false;
    bool writerLock = false;
    long long writerKey = 0;
    int lastChanges = 0;
    long long totalChanges = 0;
    // The server session in which LISTEN was sent (0: never).
    int listeningIn = 0;
    // Prepared statements live in a server session: a new session prepares them again.
    int session = 0;
    int named = 0;
    QHash<QString, PostgresStatement*> cache;
};

} // namespace quillmar::store::engine
