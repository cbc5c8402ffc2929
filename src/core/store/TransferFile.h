#pragma once
// The transfer file a branch travels in: table DocumentsTreeNodes of a copy of
// "DatabaseXferTemplate.xrt", read back by any notes database. One row per node, the branch's
// top node first and every node before the nodes below it.
//
// Pure file work: no session, no outline, no user messages. Errors come back as text.

#include <QString>
#include <functional>
#include <vector>

namespace quillmar::transfer {

struct TransferRow
{
    QString parentKey; // "Root" for the source outline's root
    QString key;
    QString title;
    QString tag;
    QString description;
    QString type;
    QString url;
    QString attributes; // the note's plain text
    QString keywords;   // the note's rich text
    int image = 0;
    bool sorted = false;
    // The record's dates in the record date format; empty (Null in the file) when the row
    // should take the time it is added, as rows of the program's own branches do.
    QString created;
    QString modified;
    // The record's NodeUserFields: the marker of a protected branch's sealed note, carried
    // with it; empty (Null in the file) otherwise.
    QString userFields;
};

// Called after each row written with the count so far.
using RowProgress = std::function<void(int)>;

// Replaces path by a copy of templatePath holding rows, written in one transaction. Returns
// an empty text when written; otherwise why not, and nothing is left at path.
QString WriteTransferFile(const QString& templatePath, const QString& path,
                          const std::vector<TransferRow>& rows, const RowProgress& progress = {});

struct TransferRead
{
    std::vector<TransferRow> rows; // in file order
    QString error;                 // empty when the whole file was read
};

// Reads every row of a transfer file, without changing it. A file that is not an SQLite
// database, lacks the table or a column, or cannot be read to its end gives an error and no
// rows. Null fields read as empty texts.
TransferRead ReadTransferFile(const QString& path);

} // namespace quillmar::transfer
