/*
 * Runs one SELECT to collect the ids of the matching rows, then reads a single row by its id each
 * time the cursor moves. Changes gather in a pending buffer, started by edit or addNew and filled
 * by setValue, until update or updateIfUnchanged turns them into one UPDATE or INSERT. Reads look
 * in that buffer first and then at the row as read. Moving the cursor drops whatever is still
 * pending.
 */
#include "RecordSet.h"

namespace quillmar::store {

bool RecordSet::open(Database& db, const QString& table, const QList<Condition>& where,
                     const QString& orderBy, const QStringList& only)
{
    QStringList knownColumns;
    if (table == tableName && database == &db)
        knownColumns = tableColumns; // the same table: its columns need not be asked again
    // Clears tableName and tableColumns too, which is why the known columns are copied out first.
    close();
    if (knownColumns.isEmpty() && !db.tableColumns(table, &knownColumns)) {
        error = db.errorText();
        return false;
    }
    if (knownColumns.isEmpty()) {
        error = QStringLiteral("no such table: ") + table;
        return false;
    }
    database = &db;
    tableName = table;
    tableColumns = knownColumns;
    columnNames.clear();
    // Keeps the table's own spelling and order; a name in only that the table lacks is passed over
    // without an error.
    for (const QString& column : std::as_const(knownColumns))
        if (only.isEmpty() || only.contains(column, Qt::CaseInsensitive))
            columnNames << column;
    selectList.clear();
    for (const QString& column : std::as_const(columnNames))
        selectList << quoteIdentifier(column);

    // The row id is column 0 here, so the values start at column 1.
    QString sql = QStringLiteral("SELECT rowid, ") + selectList.join(QStringLiteral(", ")) +
                  QStringLiteral(" FROM ") + quoteIdentifier(table);
    // A constant NodeType "it's" and an ordinary NodeTitle give WHERE NodeType = 'it''s' AND
    // NodeTitle = ?, with the column names quoted.
    for (qsizetype i = 0; i < where.size(); ++i) {
        sql += i == 0 ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ");
        sql += quoteIdentifier(where[i].column);
        if (where[i].constant)
            sql += QStringLiteral(" = '") +
                   QString(where[i].value).replace(QLatin1Char('\''), QLatin1String("''")) +
                   QLatin1Char('\'');
        else
            sql += QStringLiteral(" = ?");
    }
    if (!orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + quoteIdentifier(orderBy);

    Statement stmt(db, sql, Statement::Caching::Cached);
    if (!stmt.isValid()) {
        error = db.errorText();
        // Makes isOpen() false and has the next open ask for the table's columns again.
        database = nullptr;
        return false;
    }
    // Counts parameters from 1 and hides the member of the same name. Constants stand in the SQL
    // text and take no number, so the loop must skip the same conditions as the text above.
    int position = 1;
    for (const Condition& condition : where) {
        if (!condition.constant)
            stmt.bind(position++, condition.value);
    }

    Statement::Step step;
    while ((step = stmt.step()) == Statement::Step::Row) {
        if (rowIds.empty()) {
            // The first row is read at once: most cursors need nothing more.
            readCurrent(stmt, 1);
        }
        rowIds.push_back(stmt.integer(0));
    }
    // An error can come after some rows were read; a partial list must not pass for the full
    // result.
    if (step == Statement::Step::Error) {
        error = db.errorText();
        rowIds.clear();
        current.clear();
        database = nullptr;
        return false;
    }
    return true;
}

void RecordSet::close()
{
    // error is not cleared here, so the text of an earlier failure can still be read after
    // closing.
    database = nullptr;
    tableName.clear();
    tableColumns.clear();
    columnNames.clear();
    selectList.clear();
    rowIds.clear();
    position = 0;
    currentDeleted = false;
    current.clear();
    pending = Pending::None;
    pendingValues.clear();
    pendingSet.clear();
}

bool RecordSet::moveFirst()
{
    // The row is read again even when the cursor already stands on it.
    position = 0;
    return loadCurrent();
}

bool RecordSet::moveNext()
{
    // Stops one past the end: with 3 rows position goes 0, 1, 2, 3 and stays at 3, where eof() is
    // true.
    if (position < rowIds.size())
        ++position;
    return loadCurrent();
}

// False means the end, a row that is gone, or an error. On a row that is gone eof() stays false,
// so a loop over the rows must test eof(); one that ends on the first false would miss the rows
// after it.
bool RecordSet::loadCurrent()
{
    currentDeleted = false;
    current.clear();
    pending = Pending::None;
    if (eof() || !database)
        return false;
    Statement stmt(*database,
                   QStringLiteral("SELECT ") + selectList.join(QStringLiteral(", ")) +
                       QStringLiteral(" FROM ") + quoteIdentifier(tableName) +
                       QStringLiteral(" WHERE rowid = ?"),
                   Statement::Caching::Cached);
    stmt.bind(1, rowIds[position]);
    const Statement::Step step = stmt.step();
    if (step == Statement::Step::Row) {
        readCurrent(stmt, 0);
        return true;
    }
    if (step == Statement::Step::Error)
        error = database->errorText();
    // Deleted by another copy since the cursor opened.
    currentDeleted = true;
    return false;
}

void RecordSet::readCurrent(const Statement& stmt, int firstColumn)
{
    // Cell i belongs to columnNames[i]: open passes 1 to skip the row id, loadCurrent passes 0.
    // The bytes are copied because the row outlives the statement.
    current.clear();
    current.resize(size_t(stmt.columnCount() - firstColumn));
    for (int c = firstColumn; c < stmt.columnCount(); ++c) {
        Cell& cell = current[size_t(c - firstColumn)];
        cell.null = stmt.isNull(c);
        if (!cell.null)
            cell.bytes = stmt.utf8(c).toByteArray();
    }
}

int RecordSet::columnIndex(const QString& column) const
{
    for (qsizetype i = 0; i < columnNames.size(); ++i) {
        if (columnNames[i].compare(column, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

std::optional<QString> RecordSet::value(const QString& column) const
{
    const int index = columnIndex(column);
    if (index < 0)
        return std::nullopt;
    // pendingSet tells a field set to Null from one not set at all; both hold nullopt in
    // pendingValues.
    if (pending != Pending::None && pendingSet[size_t(index)])
        return pendingValues[size_t(index)];
    // A field not yet set in a new record must not show the value of the row the cursor stands on.
    if (pending == Pending::AddNew)
        return std::nullopt;
    return asRead(index);
}

std::optional<QString> RecordSet::asRead(int index) const
{
    if (index < 0 || !hasCurrent() || size_t(index) >= current.size())
        return std::nullopt;
    const Cell& cell = current[size_t(index)];
    if (cell.null)
        return std::nullopt;
    // Decoding changes the cell although the method is const, so even reads of one record set from
    // two threads need a lock.
    if (!cell.decoded) {
        // Empty stays distinct from Null, as the statement reads it.
        cell.text = cell.bytes.isEmpty() ? QStringLiteral("") : QString::fromUtf8(cell.bytes);
        cell.bytes = QByteArray(); // the text is kept instead
        cell.decoded = true;
    }
    return cell.text;
}

std::optional<QByteArray> RecordSet::utf8(const QString& column) const
{
    const int index = columnIndex(column);
    if (index < 0)
        return std::nullopt;
    const bool pendingValue = pending != Pending::None && pendingSet[size_t(index)];
    if (pendingValue || pending == Pending::AddNew || !hasCurrent() ||
        size_t(index) >= current.size()) {
        // value() settles these cases, so both readers give the same answer.
        const std::optional<QString> v = value(column);
        return v ? std::optional<QByteArray>(v->toUtf8()) : std::nullopt;
    }
    const Cell& cell = current[size_t(index)];
    if (cell.null)
        return std::nullopt;
    // Decoding emptied the bytes, so a decoded cell is encoded back from its text.
    return cell.decoded ? cell.text.toUtf8() : cell.bytes;
}

bool RecordSet::edit()
{
    if (!hasCurrent()) {
        error = QStringLiteral("No current record.");
        return false;
    }
    // Starts with no field set, so only what setValue names is written; a second call forgets the
    // values set before it.
    pending = Pending::Edit;
    pendingValues.assign(size_t(columnNames.size()), std::nullopt);
    pendingSet.assign(size_t(columnNames.size()), false);
    return true;
}

// Needs no current row and leaves the position alone. The inserted row does not join rowIds:
// recordCount() stays the same and the old row is current again afterwards.
void RecordSet::addNew()
{
    pending = Pending::AddNew;
    pendingValues.assign(size_t(columnNames.size()), std::nullopt);
    pendingSet.assign(size_t(columnNames.size()), false);
}

bool RecordSet::setValue(const QString& column, const std::optional<QString>& value)
{
    const int index = columnIndex(column);
    if (pending == Pending::None) {
        error = QStringLiteral("Update or CancelUpdate without AddNew or Edit.");
        return false;
    }
    if (index < 0) {
        error = QStringLiteral("Item not found in this collection: ") + column;
        return false;
    }
    pendingValues[size_t(index)] = value;
    pendingSet[size_t(index)] = true;
    return true;
}

void RecordSet::cancelUpdate()
{
    pending = Pending::None;
    pendingValues.clear();
    pendingSet.clear();
}

bool RecordSet::update()
{
    return write({}, nullptr);
}

bool RecordSet::updateIfUnchanged(const QStringList& fields, bool* changedMeanwhile)
{
    *changedMeanwhile = false;
    // A new record has no earlier values to compare, so it is written as update() would.
    return pending == Pending::Edit ? write(fields, changedMeanwhile) : write({}, nullptr);
}

// Builds the statement from the set fields alone. When preparing or running it fails, the pending
// values stay, so the caller can try again or cancel.
bool RecordSet::write(const QStringList& unchangedFields, bool* changedMeanwhile)
{
    if (!database || pending == Pending::None) {
        error = QStringLiteral("Update or CancelUpdate without AddNew or Edit.");
        return false;
    }
    QStringList names;
    // Points into pendingValues, which must stay untouched until the values are bound.
    std::vector<const std::optional<QString>*> values;
    for (size_t i = 0; i < pendingSet.size(); ++i) {
        if (pendingSet[i]) {
            names << quoteIdentifier(columnNames[qsizetype(i)]);
            values.push_back(&pendingValues[i]);
        }
    }

    QString sql;
    if (pending == Pending::Edit) {
        // With no field set nothing is sent, and the unchanged fields are not compared either.
        if (names.isEmpty()) {
            cancelUpdate();
            return true;
        }
        // Names A and B join to A = ?, B = ? WHERE rowid = ?.
        sql = QStringLiteral("UPDATE ") + quoteIdentifier(tableName) + QStringLiteral(" SET ") +
              names.join(QStringLiteral(" = ?, ")) + QStringLiteral(" = ? WHERE rowid = ?");
        // Unlike =, this comparison counts two Nulls as equal; with = a field that was Null and
        // still is would look changed.
        for (const QString& field : unchangedFields)
            sql += QStringLiteral(" AND ") + quoteIdentifier(field) +
                   QStringLiteral(" IS NOT DISTINCT FROM ?");
    } else if (names.isEmpty()) {
        sql = QStringLiteral("INSERT INTO ") + quoteIdentifier(tableName) +
              QStringLiteral(" DEFAULT VALUES");
    } else {
        QStringList marks;
        for (qsizetype i = 0; i < names.size(); ++i)
            marks << QStringLiteral("?");
        sql = QStringLiteral("INSERT INTO ") + quoteIdentifier(tableName) + QLatin1String(" (") +
              names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
              marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    }

    Statement stmt(*database, sql, Statement::Caching::Cached);
    if (!stmt.isValid()) {
        error = database->errorText();
        return false;
    }
    // The order must follow the marks in the text: with two set fields and one compared field, 1
    // and 2 are the new values, 3 the row id, 4 the value as read.
    int pos = 1;
    for (const auto* v : values)
        stmt.bind(pos++, *v);
    if (pending == Pending::Edit) {
        stmt.bind(pos++, rowIds[position]);
        // The values as read, not as this edit sets them.
        for (const QString& field : unchangedFields)
            stmt.bind(pos++, asRead(columnIndex(field)));
    }
    if (!stmt.run()) {
        error = database->errorText();
        return false;
    }
    // Only updateIfUnchanged passes the pointer for an edit. No row written means that a compared
    // field differs or the row is gone.
    if (changedMeanwhile && database->changes() == 0) {
        *changedMeanwhile = true;
        error = QStringLiteral("the record was changed by another copy meanwhile");
        cancelUpdate();
        return false;
    }
    // Copies the written values into the row as read, so later reads and the next unchanged check
    // start from them without another SELECT.
    if (pending == Pending::Edit) {
        for (size_t i = 0; i < pendingSet.size(); ++i) {
            if (pendingSet[i]) {
                Cell& cell = current[i];
                cell.null = !pendingValues[i].has_value();
                cell.bytes.clear();
                cell.text = pendingValues[i].value_or(QString());
                cell.decoded = true;
            }
        }
    }
    cancelUpdate();
    return true;
}

bool RecordSet::deleteCurrent()
{
    if (!database || !hasCurrent()) {
        error = QStringLiteral("No current record.");
        return false;
    }
    Statement stmt(*database,
                   QStringLiteral("DELETE FROM ") + quoteIdentifier(tableName) +
                       QStringLiteral(" WHERE rowid = ?"),
                   Statement::Caching::Cached);
    stmt.bind(1, rowIds[position]);
    if (!stmt.run()) {
        error = database->errorText();
        return false;
    }
    // The id stays in rowIds, so recordCount() and the position hold and moveNext() goes on to the
    // following row.
    currentDeleted = true;
    current.clear();
    cancelUpdate();
    return true;
}

} // namespace quillmar::store
