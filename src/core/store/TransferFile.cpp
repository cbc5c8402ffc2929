/*
 * Moves outline rows into and out of a transfer file, an SQLite database with one row per node.
 * Writing and reading share one column list, so a column's place in it fixes both its bind
 * position, counted from 1, and its result index, counted from 0: NodeTitle is bound at 3 and read
 * at 2. Writing hands the copy, the transaction and the clean-up to WriteTemplateRows. Reading
 * opens the file read-only, settles on the first query that prepares and steps it to its end.
 */
#include "TransferFile.h"

#include "TemplateRows.h"
#include "store/Database.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <memory>

namespace quillmar::transfer {

using namespace quillmar::store;

namespace {

// The transfer columns, in the order the statements below use them.
const char* const kTransferColumns =
    "ParentKeyValue, NodeKeyValue, NodeTitle, NodeTagValue, NodeDocumentDescription, NodeType, "
    "NodeDocumentURL, NodeDocumentAttributes, NodeDocumentKeywords, NodeImageValue, "
    "NodeSortValue, NodeCreateDateTime, NodeLastModDateTime, NodeUserFields";

} // namespace

QString WriteTransferFile(const QString& templatePath, const QString& path,
                          const std::vector<TransferRow>& rows, const RowProgress& progress)
{
    // The 14 placeholders match the 14 names in kTransferColumns; a column added there needs one
    // more here, a bind below and a read in ReadTransferFile.
    const QString sql = QStringLiteral("INSERT INTO DocumentsTreeNodes (") +
                        QLatin1String(kTransferColumns) +
                        QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // The lambda binds all 14 positions for each row, because one statement is reused for the
    // whole branch and a skipped position could carry over the row before.
    return WriteTemplateRows(
        templatePath, path, sql, rows,
        [](Statement& insert, const TransferRow& row) {
            insert.bind(1, row.parentKey);
            insert.bind(2, row.key);
            insert.bind(3, row.title);
            insert.bind(4, row.tag);
            insert.bind(5, row.description);
            insert.bind(6, row.type);
            insert.bind(7, row.url);
            insert.bind(8, row.attributes);
            insert.bind(9, row.keywords);
            insert.bind(10, static_cast<long long>(row.image));
            insert.bind(11, row.sorted ? -1LL : 0LL);
            // An empty text goes in as Null and comes back as an empty text, so the round trip
            // keeps "no date".
            insert.bind(12,
                        row.created.isEmpty() ? std::nullopt : std::optional<QString>(row.created));
            insert.bind(13, row.modified.isEmpty() ? std::nullopt
                                                   : std::optional<QString>(row.modified));
            insert.bind(14, row.userFields.isEmpty() ? std::nullopt
                                                     : std::optional<QString>(row.userFields));
        },
        progress);
}

TransferRead ReadTransferFile(const QString& path)
{
    TransferRead result;
    if (!QFileInfo(path).isFile()) {
        result.error = QStringLiteral("The file ") + path + QStringLiteral(" does not exist.");
        return result;
    }
    // Declared before rows, so the statement is destroyed before the connection it was prepared
    // on.
    Database file;
    if (!file.open(path, Database::Mode::ReadOnly)) {
        result.error = file.errorText();
        return result;
    }
    // The file comes from outside: its schema may not run functions of its own choosing.
    file.exec(QStringLiteral("PRAGMA trusted_schema = OFF"));
    // A table made without the date columns reads with empty dates.
    std::unique_ptr<Statement> rows;
    // The second list cuts the names before ", NodeCreate", which leaves 11, and adds three NULLs:
    // still 14 columns, so the indexes below hold for both lists.
    for (const QString& columns :
         {QString::fromLatin1(kTransferColumns),
          QString::fromLatin1(kTransferColumns).section(QStringLiteral(", NodeCreate"), 0, 0) +
              QStringLiteral(", NULL, NULL, NULL")}) {
        const QString select =
            QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM DocumentsTreeNodes");
        // Rows come back in the order they were written.
        rows = std::make_unique<Statement>(file, select + QStringLiteral(" ORDER BY rowid"));
        if (!rows->isValid())
            rows = std::make_unique<Statement>(file, select); // a table without row ids
        if (rows->isValid())
            break;
    }
    // Reached without a valid statement only when both column lists failed, each with and without
    // the ordering.
    if (!rows->isValid()) {
        result.error = file.errorText();
        return result;
    }
    Statement::Step step = Statement::Step::Error;
    while ((step = rows->step()) == Statement::Step::Row) {
        TransferRow row;
        row.parentKey = rows->text(0);
        row.key = rows->text(1);
        row.title = rows->text(2);
        row.tag = rows->text(3);
        row.description = rows->text(4);
        row.type = rows->text(5);
        row.url = rows->text(6);
        row.attributes = rows->text(7);
        row.keywords = rows->text(8);
        // Clamped while still 64 bits wide, so the cast to int cannot wrap: 40000 becomes 32767
        // and -5 becomes -1.
        row.image = int(std::clamp(rows->integer(9), -1LL, 32767LL));
        // Written as -1 for true, but any value other than 0 counts as sorted.
        row.sorted = rows->integer(10) != 0;
        row.created = rows->text(11);
        row.modified = rows->text(12);
        row.userFields = rows->text(13);
        result.rows.push_back(std::move(row));
    }
    // The loop also ends on an error; the rows read so far are dropped, so a caller never takes
    // part of a branch for the whole.
    if (step != Statement::Step::Done) {
        result.error = file.errorText();
        result.rows.clear();
    }
    return result;
}

} // namespace quillmar::transfer
