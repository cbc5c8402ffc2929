#pragma once
// An updatable cursor over the rows of one table that match equality conditions, in an
// optional order: the rows are fixed when the cursor opens (their row ids), the current row
// is read fresh when the cursor moves to it, and every change commits at once.

#include "Database.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace quillmar::store {

struct Condition
{
    QString column;
    QString value;
    // A constant of the program written into the SQL text (quoted), so that a partial index
    // on it can be used; never outside input.
    bool constant = false;
};

class RecordSet
{
public:
    RecordSet() = default;

    // Replaces any earlier content. Returns false on an engine error (errorText()). only, when
    // given, limits the cursor to those columns (a record whose other values are large).
    bool open(Database& db, const QString& table, const QList<Condition>& where = {},
              const QString& orderBy = {}, const QStringList& only = {});
    void close();
    bool isOpen() const { return database != nullptr; }

    // Number of rows matched when the cursor opened.
    int recordCount() const { return int(rowIds.size()); }
    bool eof() const { return position >= rowIds.size() || rowIds.empty(); }
    bool hasCurrent() const { return !eof() && !currentDeleted; }
    bool moveFirst();
    bool moveNext();

    QStringList columns() const { return columnNames; }
    bool hasColumn(const QString& column) const { return columnIndex(column) >= 0; }
    std::optional<QString> value(const QString& column) const;
    bool isNull(const QString& column) const { return !value(column).has_value(); }
    // The value as text; Null reads as empty text.
    QString text(const QString& column) const { return value(column).value_or(QString()); }
    // The value as UTF-8, without decoding it (a large structure text is parsed from these).
    std::optional<QByteArray> utf8(const QString& column) const;

    // Edit the current row or a new one; set values; update() commits.
    bool edit();
    void addNew();
    bool setValue(const QString& column, const std::optional<QString>& value);
    bool update();
    // An edit written only where the fields named still hold what this record set read (no
    // other copy wrote them since); false with *changedMeanwhile set, and nothing written,
    // when one does not. Other failures leave *changedMeanwhile false.
    bool updateIfUnchanged(const QStringList& fields, bool* changedMeanwhile);
    void cancelUpdate();
    bool deleteCurrent();

    QString errorText() const { return error; }

private:
    int columnIndex(const QString& column) const;
    // The current row's value at index as read (not as a pending edit sets it).
    std::optional<QString> asRead(int index) const;
    bool loadCurrent();
    bool write(const QStringList& unchangedFields, bool* changedMeanwhile);

    Database* database = nullptr;
    QString tableName;
    QStringList tableColumns; // all the table's columns
    QStringList columnNames;  // the cursor's
    QStringList selectList;   // the columns quoted for SQL, in their order
    std::vector<long long> rowIds;
    size_t position = 0;
    bool currentDeleted = false;
    // The current row as read: each value is decoded to text only when first asked for.
    struct Cell
    {
        bool null = true;
        mutable QByteArray bytes; // UTF-8, until decoded
        mutable QString text;     // valid when decoded
        mutable bool decoded = false;
    };
    std::vector<Cell> current;
    void readCurrent(const Statement& stmt, int firstColumn);

    enum class Pending { None, Edit, AddNew };
    Pending pending = Pending::None;
    std::vector<std::optional<QString>> pendingValues;
    std::vector<bool> pendingSet;
    QString error;
};

} // namespace quillmar::store
