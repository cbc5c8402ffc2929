/*
 * Supplies the insert statement and the binding of one row's values for the transfer table, and
 * leaves the file work to WriteTemplateRows, whose result text goes back to the caller unchanged.
 */
#include "CedrillaFile.h"

#include "TemplateRows.h"

namespace quillmar::transfer {

using store::Statement;

QString WriteCedrillaFile(const QString& templatePath, const QString& path,
                          const std::vector<CedrillaRow>& rows)
{
    // The seven placeholders are filled by position, counted from 1, so a column added or moved
    // here needs the bind numbers below changed with it.
    const QString sql = QStringLiteral(
        "INSERT INTO Cedrilla32XTPro (ParentKeyValue, NodeKeyValue, NodeTitle, NodeTagValue, "
        "NodeTextRTFValue, NodeImageValue, NodeSortValue) VALUES (?, ?, ?, ?, ?, ?, ?)");
    return WriteTemplateRows(templatePath, path, sql, rows,
                             [](Statement& insert, const CedrillaRow& row) {
                                 insert.bind(1, row.parentKey);
                                 insert.bind(2, row.key);
                                 insert.bind(3, row.title);
                                 insert.bind(4, row.tag);
                                 insert.bind(5, row.richText);
                                 insert.bind(6, static_cast<long long>(row.image));
                                 // The flag is stored as a number: a sorted row gets -1, not 1,
                                 // and any other row gets 0.
                                 insert.bind(7, row.sorted ? -1LL : 0LL);
                             },
                             {});
}

} // namespace quillmar::transfer
