#include "PostgresEngine.h"

#include "Schema.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QMutex>
#include <QThread>
#include <QUrl>
#include <cstdlib>
#include <libpq-fe.h>

namespace quillmar::store {

namespace {

QMutex& passwordsMutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<QString, QString>& passwords()
{
    static QHash<QString, QString> kept;
    return kept;
}

} // namespace

void RememberServerPassword(const QString& location, const QString& password)
{
    const QMutexLocker lock(&passwordsMutex());
    passwords().insert(location, password);
}

void ForgetServerPassword(const QString& location)
{
    const QMutexLocker lock(&passwordsMutex());
    passwords().remove(location);
}

QString ServerPasswordNeededText()
{
    return QStringLiteral("the server asks for a password");
}

ServerAddress ParseServerAddress(const QString& location)
{
    ServerAddress address;
    address.schema = QStringLiteral("public");
    const qsizetype mark = location.indexOf(QLatin1Char('?'));
    QString base = mark < 0 ? location : location.left(mark);
    QStringList kept;
    if (mark >= 0) {
        const QStringList items =
            location.mid(mark + 1).split(QLatin1Char('&'), Qt::SkipEmptyParts);
        for (const QString& item : items) {
            const QString name =
                QUrl::fromPercentEncoding(item.section(QLatin1Char('='), 0, 0).toUtf8());
            if (name == QLatin1String("schema"))
                address.schema =
                    QUrl::fromPercentEncoding(item.section(QLatin1Char('='), 1).toUtf8());
            else
                kept << item;
        }
    }
    if (address.schema.isEmpty()) {
        address.error = QStringLiteral("the address names an empty schema");
        return address;
    }
    address.conninfo =
        kept.isEmpty() ? base : base + QLatin1Char('?') + kept.join(QLatin1Char('&'));

    // libpq reads the address itself; a password written into it would end up in settings,
    // tabs and the list of recent databases, so such an address is refused.
    char* why = nullptr;
    PQconninfoOption* options = PQconninfoParse(address.conninfo.toUtf8().constData(), &why);
    if (!options) {
        address.error =
            why ? QString::fromUtf8(why).trimmed() : QStringLiteral("the address cannot be read");
        PQfreemem(why);
        return address;
    }
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (qstrcmp(o->keyword, "password") == 0 && o->val && *o->val)
            address.error = QStringLiteral(
                "the address holds a password; keep it in ~/.pgpass (or PGPASSWORD) instead, "
                "or leave it out to be asked for it");
    }
    PQconninfoFree(options);
    return address;
}

} // namespace quillmar::store

namespace quillmar::store::engine {

namespace {

// Our table and columns as the program names them, by the lower-case names the server folds
// unquoted names to.
const QHash<QString, QString>& programNames()
{
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> map;
        map.insert(NotesTable().toLower(), NotesTable());
        QStringList all = RequiredNotesFields();
        all << QStringLiteral("NodeDocsValue") << QStringLiteral("NodeTextValue")
            << Field::NodeTextRTFValue << Field::ParentKeyValue << Field::NodeTagValue
            << Field::NodeImageValue << Field::NodeSortValue;
        for (const QString& name : std::as_const(all))
            map.insert(name.toLower(), name);
        return map;
    }();
    return names;
}

QString programName(const QString& column)
{
    return programNames().value(column, column);
}

// The program's SQL in the server's dialect: "?" and "?N" parameters become "$N", and the
// quoted names of our table and columns are folded to lower case as unquoted ones are
// (SQLite's names ignore case, quoted or not). Literals, comments and other quoted names
// (a collation, say) are left as they are.
QByteArray serverSql(const QString& sql, int* parameters)
{
    QString out;
    out.reserve(sql.size() + 16);
    int next = 0;
    int highest = 0;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'')) {
            const qsizetype end = sql.indexOf(QLatin1Char('\''), i + 1);
            const qsizetype stop = end < 0 ? sql.size() : end + 1;
            out += QStringView(sql).mid(i, stop - i);
            i = stop - 1;
        } else if (c == QLatin1Char('"')) {
            qsizetype end = i + 1;
            while (end < sql.size()) {
                if (sql[end] == QLatin1Char('"')) {
                    if (end + 1 < sql.size() && sql[end + 1] == QLatin1Char('"'))
                        end += 2;
                    else
                        break;
                } else {
                    ++end;
                }
            }
            const QString quoted = sql.mid(i, qMin(end + 1, sql.size()) - i);
            const QString folded = quoted.toLower();
            out += programNames().contains(folded.mid(1, folded.size() - 2)) ? folded : quoted;
            i = end;
        } else if (c == QLatin1Char('-') && i + 1 < sql.size() && sql[i + 1] == QLatin1Char('-')) {
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            const qsizetype stop = end < 0 ? sql.size() : end;
            out += QStringView(sql).mid(i, stop - i);
            i = stop - 1;
        } else if (c == QLatin1Char('?')) {
            qsizetype end = i + 1;
            while (end < sql.size() && sql[end].isDigit())
                ++end;
            const int number = end > i + 1 ? sql.mid(i + 1, end - i - 1).toInt() : ++next;
            highest = qMax(highest, number);
            next = qMax(next, number);
            out += QLatin1Char('$') + QString::number(number);
            i = end - 1;
        } else {
            out += c;
        }
    }
    *parameters = highest;
    return out.toUtf8();
}

bool isBusyState(const char* state)
{
    // serialization failure, deadlock, lock not available, statement cancelled (timeout)
    return state && (qstrcmp(state, "40001") == 0 || qstrcmp(state, "40P01") == 0 ||
                     qstrcmp(state, "55P03") == 0 || qstrcmp(state, "57014") == 0);
}

long long writerKeyFor(const QString& schema)
{
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayLiteral("quillmar writer ") + schema.toUtf8(), QCryptographicHash::Sha256);
    long long key = 0;
    for (int i = 0; i < 8; ++i)
        key = (key << 8) | static_cast<unsigned char>(digest[i]);
    return key;
}

} // namespace

class PostgresStatement final : public PreparedStatement
{
public:
    PostgresStatement(PostgresConnection& connection, const QString& sql, bool keep)
        : connection(connection), keep(keep)
    {
        text = serverSql(sql, &count);
        values.resize(size_t(count));
    }
    ~PostgresStatement() override { clearResult(); }

    // A kept statement is prepared on the server once per session.
    bool prepareOnServer()
    {
        if (!keep || preparedIn == connection.session)
            return true;
        name = QByteArrayLiteral("q") + QByteArray::number(++connection.named);
        PGresult* made = PQprepare(connection.conn, name.constData(), text.constData(), 0, nullptr);
        const bool ok = PQresultStatus(made) == PGRES_COMMAND_OK;
        if (!ok)
            connection.failFrom(made);
        PQclear(made);
        if (ok)
            preparedIn = connection.session;
        return ok;
    }

    void bindText(int pos, const QByteArray& utf8) override
    {
        if (pos < 1 || pos > count)
            return;
        // The server's text cannot hold a NUL character; storing it cut would lose the rest.
        if (utf8.contains('\0'))
            invalid = true;
        values[size_t(pos - 1)] = utf8.isNull() ? QByteArray("") : utf8;
    }
    void bindInteger(int pos, long long value) override
    {
        if (pos >= 1 && pos <= count)
            values[size_t(pos - 1)] = QByteArray::number(value);
    }
    void bindNull(int pos) override
    {
        if (pos >= 1 && pos <= count)
            values[size_t(pos - 1)] = std::nullopt;
    }

    Step step() override
    {
        if (!result && !execute())
            return Step::Error;
        ++row;
        return row < PQntuples(result) ? Step::Row : Step::Done;
    }
    void reset() override
    {
        clearResult();
        invalid = false;
        for (auto& v : values)
            v = std::nullopt;
    }
    int columnCount() const override
    {
        const_cast<PostgresStatement*>(this)->executeOnce();
        return result ? PQnfields(result) : 0;
    }
    QString columnName(int col) const override
    {
        const_cast<PostgresStatement*>(this)->executeOnce();
        return result ? programName(QString::fromUtf8(PQfname(result, col))) : QString();
    }
    bool isNull(int col) const override { return !hasRow() || PQgetisnull(result, row, col) == 1; }
    QByteArrayView utf8(int col) const override
    {
        if (!hasRow())
            return {};
        return QByteArrayView(PQgetvalue(result, row, col), PQgetlength(result, row, col));
    }
    long long integer(int col) const override
    {
        return hasRow() ? std::strtoll(PQgetvalue(result, row, col), nullptr, 10) : 0;
    }

private:
    bool hasRow() const { return result && row >= 0 && row < PQntuples(result); }
    void clearResult()
    {
        PQclear(result);
        result = nullptr;
        row = -1;
        failed = false;
    }
    void executeOnce()
    {
        if (!result && !failed)
            failed = !execute();
    }
    bool execute()
    {
        const bool outside = !connection.inTransaction();
        if (executeOnServer())
            return true;
        // The server dropped a connection that looked open (it is noticed only when used): a
        // read outside a transaction is asked again on a new one. A write is not: the server
        // may have done it before the connection broke.
        if (outside && connection.lost() && text.trimmed().left(6).toUpper() == "SELECT")
            return executeOnServer();
        return false;
    }
    bool executeOnServer()
    {
        if (invalid)
            return connection.fail(QStringLiteral("a text holds a NUL character, which the "
                                                  "database server cannot store"));
        if (!connection.usable() || !prepareOnServer())
            return false;
        std::vector<const char*> pointers(values.size(), nullptr);
        for (size_t i = 0; i < values.size(); ++i)
            pointers[i] = values[i] ? values[i]->constData() : nullptr;
        PGresult* got = keep ? PQexecPrepared(connection.conn, name.constData(), count,
                                              pointers.data(), nullptr, nullptr, 0)
                             : PQexecParams(connection.conn, text.constData(), count, nullptr,
                                            pointers.data(), nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(got);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            connection.failFrom(got);
            PQclear(got);
            return false;
        }
        connection.lastChanges = std::atoi(PQcmdTuples(got));
        if (status == PGRES_COMMAND_OK) // rows a query returned are not changes
            connection.totalChanges += connection.lastChanges;
        result = got;
        row = -1;
        return true;
    }

    PostgresConnection& connection;
    bool keep;
    QByteArray text;
    QByteArray name;
    int count = 0;
    int preparedIn = 0;
    std::vector<std::optional<QByteArray>> values;
    PGresult* result = nullptr;
    int row = -1;
    bool failed = false;
    bool invalid = false;
};

bool PostgresConnection::reusable() const
{
    return PQstatus(conn) == CONNECTION_OK && !inTransaction() && !writerLock;
}

bool PostgresConnection::alive()
{
    return run("SELECT 1");
}

int PostgresConnection::changeSocket()
{
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        return -1;
    // A new server session (after a reconnection) listens anew. The notes database's trigger
    // names its schema in every notice it sends when a writing transaction commits.
    if (listeningIn != session) {
        if (!run("LISTEN quillmar_changes"))
            return -1;
        listeningIn = session;
    }
    return PQsocket(conn);
}

bool PostgresConnection::takeChangeNotices()
{
    if (!conn || listeningIn != session || PQconsumeInput(conn) == 0)
        return false;
    bool others = false;
    const QByteArray own = schema.toUtf8();
    while (PGnotify* notice = PQnotifies(conn)) {
        if (notice->be_pid != PQbackendPID(conn) && own == notice->extra)
            others = true;
        PQfreemem(notice);
    }
    return others;
}

PostgresConnection::~PostgresConnection()
{
    qDeleteAll(cache);
    if (conn)
        PQfinish(conn);
}

bool PostgresConnection::failFrom(const pg_result* result)
{
    if (PQstatus(conn) == CONNECTION_BAD)
        return fail(QStringLiteral("the connection to the database server was lost (") +
                        QString::fromUtf8(PQerrorMessage(conn)).trimmed() + QLatin1Char(')'),
                    8);
    if (!result)
        return fail(QString::fromUtf8(PQerrorMessage(conn)).trimmed());
    const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    QString text = QString::fromUtf8(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY));
    if (text.isEmpty())
        text = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
    return fail(text, 1, isBusyState(state));
}

bool PostgresConnection::open(const QString& location, Mode mode)
{
    const ServerAddress address = ParseServerAddress(location);
    if (!address.error.isEmpty())
        return fail(address.error);
    schema = address.schema;
    openMode = mode;
    writerKey = writerKeyFor(schema);

    QByteArray password;
    {
        const QMutexLocker lock(&passwordsMutex());
        password = passwords().value(location).toUtf8();
    }
    const QByteArray conninfo = address.conninfo.toUtf8();
    // Ours first: what the address says overrides them; then what must hold whatever it says.
    std::vector<const char*> keys{"connect_timeout", "application_name", "dbname",
                                  "client_encoding"};
    std::vector<const char*> values{"10", "Quillmar", conninfo.constData(), "UTF8"};
    if (!password.isEmpty()) {
        keys.push_back("password");
        values.push_back(password.constData());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    conn = PQconnectdbParams(keys.data(), values.data(), 1);
    if (PQstatus(conn) != CONNECTION_OK) {
        const bool wantsPassword = PQconnectionNeedsPassword(conn) == 1;
        fail(wantsPassword ? ServerPasswordNeededText()
                           : QStringLiteral("the database server cannot be reached or refused "
                                            "the login: ") +
                                 QString::fromUtf8(PQerrorMessage(conn)).trimmed(),
             wantsPassword ? 23 : 14);
        PQfinish(conn);
        conn = nullptr;
        return false;
    }
    if (!setUp(mode)) {
        PQfinish(conn);
        conn = nullptr;
        return false;
    }
    return true;
}

bool PostgresConnection::setUp(Mode mode)
{
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr); // warnings are ours to tell
    ++session;
    writerLock = false;
    const QByteArray schemaUtf8 = schema.toUtf8();
    char* quoted = PQescapeIdentifier(conn, schemaUtf8.constData(), size_t(schemaUtf8.size()));
    if (!quoted)
        return fail(QString::fromUtf8(PQerrorMessage(conn)).trimmed());
    const QByteArray identifier(quoted);
    PQfreemem(quoted);
    if (mode == Mode::Create && !run("CREATE SCHEMA IF NOT EXISTS " + identifier))
        return false;
    // Another copy's write is waited for as long as with a file, then told as busy.
    if (!run("SET search_path TO " + identifier +
             "; SET lock_timeout = " + QByteArray::number(BusyTimeoutMs())))
        return false;
    if (mode == Mode::ReadOnly && !run("SET default_transaction_read_only = on"))
        return false;
    // Read-only: asked so, a standby server, or a login that may not change the notes.
    readOnly = mode == Mode::ReadOnly;
    PGresult* standby = PQexec(conn, "SELECT pg_is_in_recovery(), "
                                     "coalesce(has_table_privilege(to_regclass("
                                     "'documentstreenodes'), 'UPDATE'), true)");
    if (PQresultStatus(standby) == PGRES_TUPLES_OK && PQntuples(standby) == 1)
        readOnly = readOnly || qstrcmp(PQgetvalue(standby, 0, 0), "t") == 0 ||
                   qstrcmp(PQgetvalue(standby, 0, 1), "f") == 0;
    PQclear(standby);
    return true;
}

bool PostgresConnection::lost() const
{
    return PQstatus(conn) == CONNECTION_BAD;
}

bool PostgresConnection::usable()
{
    if (PQstatus(conn) == CONNECTION_OK)
        return true;
    // The server went away between commands: one new attempt, in a new session.
    PQreset(conn);
    if (PQstatus(conn) != CONNECTION_OK || !setUp(openMode))
        return fail(QStringLiteral("the connection to the database server was lost (") +
                        QString::fromUtf8(PQerrorMessage(conn)).trimmed() + QLatin1Char(')'),
                    8);
    return true;
}

bool PostgresConnection::run(const QByteArray& sql)
{
    PGresult* result = PQexec(conn, sql.constData());
    const ExecStatusType status = PQresultStatus(result);
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (ok) {
        lastChanges = std::atoi(PQcmdTuples(result));
        if (status == PGRES_COMMAND_OK)
            totalChanges += lastChanges;
    } else
        failFrom(result);
    PQclear(result);
    return ok;
}

bool PostgresConnection::exec(const QString& sql)
{
    int parameters = 0;
    const QByteArray text = serverSql(sql, &parameters);
    return usable() && run(text);
}

bool PostgresConnection::inTransaction() const
{
    return PQtransactionStatus(conn) != PQTRANS_IDLE;
}

PreparedStatement* PostgresConnection::cachedStatement(const QString& sql)
{
    if (PostgresStatement* found = cache.value(sql))
        return found;
    auto* made = new PostgresStatement(*this, sql, true);
    cache.insert(sql, made);
    return made;
}

std::unique_ptr<PreparedStatement> PostgresConnection::prepare(const QString& sql)
{
    return std::make_unique<PostgresStatement>(*this, sql, false);
}

bool PostgresConnection::beginWrite()
{
    if (!usable())
        return false;
    // A connection the server dropped while idle shows only now; nothing was begun on it.
    if (!run("SELECT 1") && (!lost() || !usable()))
        return false;
    // Writers take turns, as on a file: a session lock of the server held until the
    // transaction ends, waited for as long as the busy timeout allows. Taken before the
    // transaction starts, so that its snapshot already holds the previous writer's work.
    const QByteArray ask = "SELECT pg_try_advisory_lock(" + QByteArray::number(writerKey) + ")";
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        PGresult* result = PQexec(conn, ask.constData());
        const bool ok = PQresultStatus(result) == PGRES_TUPLES_OK;
        const bool got = ok && qstrcmp(PQgetvalue(result, 0, 0), "t") == 0;
        if (!ok)
            failFrom(result);
        PQclear(result);
        if (!ok)
            return false;
        if (got)
            break;
        if (waited.elapsed() >= BusyTimeoutMs())
            return fail(QStringLiteral("database is locked"), 5, true);
        QThread::msleep(10);
    }
    writerLock = true;
    if (run("BEGIN ISOLATION LEVEL REPEATABLE READ"))
        return true;
    releaseWriterLock();
    return false;
}

bool PostgresConnection::releaseWriterLock()
{
    if (!writerLock || PQstatus(conn) != CONNECTION_OK)
        return true;
    writerLock = false;
    const engine::Failure kept = *failure; // the transaction's failure is the one to tell
    const bool ok = run("SELECT pg_advisory_unlock(" + QByteArray::number(writerKey) + ")");
    *failure = kept;
    return ok;
}

bool PostgresConnection::beginSnapshot()
{
    if (!usable())
        return false;
    if (run("BEGIN ISOLATION LEVEL REPEATABLE READ"))
        return true;
    return lost() && usable() && run("BEGIN ISOLATION LEVEL REPEATABLE READ");
}

bool PostgresConnection::commit()
{
    const bool ok = run("COMMIT");
    // A failed COMMIT ends the transaction on the server all the same (rolled back).
    if (ok || !inTransaction())
        releaseWriterLock();
    return ok;
}

bool PostgresConnection::rollback()
{
    const bool ok = !inTransaction() || run("ROLLBACK");
    releaseWriterLock();
    return ok;
}

bool PostgresConnection::tableColumns(const QString& table, QStringList* columns)
{
    // The catalogue itself: the information_schema views cost the server ten times more.
    auto stmt = prepare(QStringLiteral(
        "SELECT attname FROM pg_attribute WHERE attrelid = to_regclass(quote_ident(lower(?))) "
        "AND attnum > 0 AND NOT attisdropped AND attname <> 'rowid' ORDER BY attnum"));
    stmt->bindText(1, table.toUtf8());
    Step step;
    while ((step = stmt->step()) == Step::Row)
        *columns << programName(QString::fromUtf8(stmt->utf8(0)));
    return step == Step::Done;
}

QString PostgresConnection::zeroNumberTest(const QString& expr) const
{
    // As SQLite's CAST to REAL: the longest leading number, else 0.
    return QStringLiteral("COALESCE(CAST(substring(") + expr +
           QStringLiteral(" from '^\\s*([-+]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][-+]?[0-9]+)?)') AS "
                          "DOUBLE PRECISION), 0) = 0");
}

bool PostgresConnection::compact(const std::function<void()>&)
{
    return exec(QStringLiteral("VACUUM ") + NotesTable());
}

bool PostgresConnection::integrityProblems(QStringList* problems)
{
    // The server keeps its own storage sound (checksums, write-ahead log); what is checked
    // here is that the table can be read to its end.
    auto stmt = prepare(QStringLiteral("SELECT count(*) FROM ") + NotesTable());
    if (stmt->step() == Step::Error)
        *problems << failure->text;
    return true;
}

} // namespace quillmar::store::engine
