/*
 * Reads chosen fields of many note records in one of two ways, picked by the share of the outline
 * asked for: a prepared lookup run once per key, or one pass over the table that keeps the wanted
 * rows. ReadRecordFields collects strings by key. ReadFieldColumns appends raw UTF-8 to one buffer
 * per field and notes start and length at each node's position; ReadFieldColumn is its case of one
 * field. In both ways a progress step that returns false ends the read as cancelled, which is kept
 * apart from an engine error.
 */
#include "RecordFields.h"

#include "Session.h"
#include "store/Database.h"
#include "store/RecordKeyList.h"
#include "store/Schema.h"

#include <QSet>

namespace quillmar::content {

using namespace quillmar::store;

namespace {

// first is 1 in the pass over the table, where column 0 is the key, and 0 in the lookup by key.
// Null is mapped to a null QString by hand, because users of byKey tell it from an empty text.
QStringList rowValues(const Statement& statement, int first, int count)
{
    QStringList values;
    values.reserve(count);
    for (int col = first; col < first + count; ++col)
        values << (statement.isNull(col) ? QString() : statement.text(col));
    return values;
}

// Names cannot be bound as parameters, so they go into the SQL text quoted. The order is kept: the
// n-th column read is the n-th field asked for.
QString columnList(const QStringList& fields)
{
    QStringList quoted;
    for (const QString& f : fields)
        quoted << quoteIdentifier(f);
    return quoted.join(QStringLiteral(", "));
}

} // namespace

RecordFields ReadRecordFields(shell::Session& session, const QStringList& keys,
                              const QStringList& fields, shell::Progress* progress)
{
    RecordFields result;
    Database& db = session.store.NotesDB;
    // Nothing to read is a success with an empty byKey, not an error.
    if (!session.store.DBIsOpen || keys.isEmpty())
        return result;
    result.byKey.reserve(keys.size());
    const QString columns = columnList(fields);
    // A lookup by key costs about what reading a few dozen rows in order does.
    const bool wholeTable = qsizetype(keys.size()) * 16 > qsizetype(session.outline.count());
    // In an outline of 1600 branches, 100 keys give 1600 > 1600, which is false, and are looked up
    // singly; 101 keys give 1616 and read the whole table.
    if (wholeTable) {
        const QSet<QString> wanted(keys.cbegin(), keys.cend());
        Statement all(db, QStringLiteral("SELECT NodeKeyValue, ") + columns +
                              QStringLiteral(" FROM ") + NotesTable());
        // Starts as Error so that a statement that could not be prepared, whose loop never runs,
        // is reported as a failure below.
        Statement::Step step = Statement::Step::Error;
        qint64 rows = 0;
        while (all.isValid() && (step = all.step()) == Statement::Step::Row) {
            if (progress && !progress->step(++rows, session.outline.count())) {
                result.cancelled = true;
                return result;
            }
            const QString key = all.text(0);
            // The first record of a key is the one the finders use.
            if (wanted.contains(key) && !result.byKey.contains(key))
                result.byKey.insert(key, rowValues(all, 1, int(fields.size())));
        }
        // Only Done proves that the last row was reached; any other end leaves byKey incomplete.
        if (step != Statement::Step::Done) {
            result.ok = false;
            result.error = db.errorText();
        }
        return result;
    }
    Statement one(db, QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") +
                          NotesTable() + QStringLiteral(" WHERE NodeKeyValue = ? LIMIT 1"));
    if (!one.isValid()) {
        result.ok = false;
        result.error = db.errorText();
        return result;
    }
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (progress && !progress->step(i, keys.size())) {
            result.cancelled = true;
            return result;
        }
        const QString& key = keys[i];
        one.bind(1, key);
        const Statement::Step step = one.step();
        // A key without a record ends in Done: it gets no entry and the loop goes on.
        if (step == Statement::Step::Row)
            result.byKey.insert(key, rowValues(one, 0, int(fields.size())));
        else if (step == Statement::Step::Error) {
            result.ok = false;
            result.error = db.errorText();
            return result;
        }
        one.reset();
    }
    return result;
}

// front() exists on every path, failures included, because one column is made per field before
// anything is read.
FieldColumn ReadFieldColumn(shell::Session& session, const std::vector<outline::Node*>& nodes,
                            const QString& field, shell::Progress* progress)
{
    return std::move(ReadFieldColumns(session, nodes, {field}, progress).front());
}

std::vector<FieldColumn> ReadFieldColumns(shell::Session& session,
                                          const std::vector<outline::Node*>& nodes,
                                          const QStringList& fields, shell::Progress* progress)
{
    std::vector<FieldColumn> columns(size_t(fields.size()));
    for (FieldColumn& column : columns) {
        // Length -1 stays for each node whose record is not found; 0 means a record whose value
        // has no bytes.
        column.start.assign(nodes.size(), 0);
        column.length.assign(nodes.size(), -1);
    }
    // All columns get the same state because a row is read for all of them together. The explicit
    // move matters: columns is a captured reference, and a plain return would copy the buffers.
    const auto fail = [&columns](const QString& error, bool cancelled) {
        for (FieldColumn& column : columns) {
            column.ok = cancelled; // a stopped read is no failure
            column.cancelled = cancelled;
            column.error = error;
        }
        return std::move(columns);
    };
    Database& db = session.store.NotesDB;
    if (!session.store.DBIsOpen || nodes.empty() || fields.isEmpty())
        return columns;
    // The row's fields from column first on.
    const auto keep = [&columns](size_t i, const Statement& row, int first) {
        for (size_t c = 0; c < columns.size(); ++c) {
            FieldColumn& column = columns[c];
            const QByteArrayView value = row.utf8(first + int(c));
            // The start is taken before the append: with 5 bytes in the buffer, a value of 3 bytes
            // gets start 5 and length 3, and the next one starts at 8.
            column.start[i] = column.bytes.size();
            column.length[i] = value.size();
            column.bytes.append(value);
        }
    };
    const QString columnNames = columnList(fields);
    const outline::Outline& tree = session.outline;
    const bool wholeTable = qsizetype(nodes.size()) * 16 > qsizetype(tree.count());
    if (!wholeTable) {
        Statement one(db, QStringLiteral("SELECT ") + columnNames + QStringLiteral(" FROM ") +
                              NotesTable() + QStringLiteral(" WHERE NodeKeyValue = ? LIMIT 1"));
        for (size_t i = 0; i < nodes.size() && one.isValid(); ++i) {
            if (progress && !progress->step(qint64(i), qint64(nodes.size())))
                return fail(QString(), true);
            one.bind(1, nodes[i]->key());
            const Statement::Step step = one.step();
            if (step == Statement::Step::Row)
                keep(i, one, 0);
            if (step == Statement::Step::Error)
                return fail(db.errorText(), false);
            one.reset();
        }
        // An invalid statement ends the loop before its first turn; without this test every node
        // would seem to have no record.
        if (!one.isValid())
            return fail(db.errorText(), false);
        return columns;
    }
    // A row's node through the outline's key index, then its place among nodes.
    std::vector<int> place(size_t(tree.count()) + 1, -1);
    // Maps a node's index in the outline to its position in nodes: for nodes with the indexes 7
    // and 3, place[7] is 0 and place[3] is 1. The rest keep -1, so their rows are skipped, as are
    // rows whose key the outline does not hold.
    for (size_t i = 0; i < nodes.size(); ++i)
        place[size_t(nodes[i]->index())] = int(i);
    Statement all(db, QStringLiteral("SELECT NodeKeyValue, ") + columnNames +
                          QStringLiteral(" FROM ") + NotesTable());
    QString key;
    qint64 rows = 0;
    Statement::Step step = Statement::Step::Error;
    while (all.isValid() && (step = all.step()) == Statement::Step::Row) {
        if (progress && !progress->step(++rows, tree.count()))
            return fail(QString(), true);
        DecodeKey(all.utf8(0), key);
        const outline::Node* node = tree.item(key);
        const int i = node ? place[size_t(node->index())] : -1;
        // The first record of a key is the one the finders use.
        if (i >= 0 && columns.front().length[size_t(i)] < 0)
            keep(size_t(i), all, 1);
    }
    if (step != Statement::Step::Done)
        return fail(db.errorText(), false);
    return columns;
}

} // namespace quillmar::content
