#pragma once
// Reading chosen fields of many node records at once, for the commands that walk a whole
// branch (transfer files, text exports): by key for a small branch, in one pass over the
// table for a large one, instead of positioning the record cursor once per branch.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace quillmar::shell {
class Progress;
class Session;
} // namespace quillmar::shell

namespace quillmar::outline {
class Node;
}

namespace quillmar::content {

struct RecordFields
{
    // The values of the asked fields, in the asked order, by record key; a Null field is a
    // null QString (isNull()), an empty one an empty QString. A key without a record is absent.
    QHash<QString, QStringList> byKey;
    bool ok = true;
    bool cancelled = false; // the user stopped the read (byKey is incomplete)
    QString error;          // the engine's text when !ok
};

// The fields of the node records of keys in the open database. progress (optional) is
// stepped and may stop the read.
RecordFields ReadRecordFields(shell::Session& session, const QStringList& keys,
                              const QStringList& fields, shell::Progress* progress = nullptr);

// One field of the records of nodes (of the open outline), kept as UTF-8 in one buffer: what
// a whole-outline export needs of a million notes, at a fraction of their size as strings.
struct FieldColumn
{
    bool ok = true;
    bool cancelled = false;                             // the user stopped the read
    QString error;                                      // the engine's text when !ok
    bool has(size_t i) const { return length[i] >= 0; } // false: the node has no record
    QByteArrayView utf8(size_t i) const
    {
        return has(i) ? QByteArrayView(bytes).sliced(start[i], length[i]) : QByteArrayView();
    }
    QString text(size_t i) const { return has(i) ? QString::fromUtf8(utf8(i)) : QString(); }

    QByteArray bytes;
    std::vector<qsizetype> start;
    std::vector<qsizetype> length; // -1: no record
};

// field of the record of each node, in the order of nodes; read in one pass over the table
// for a large share of the outline, by key otherwise. progress (optional) is stepped and may
// stop the read.
FieldColumn ReadFieldColumn(shell::Session& session, const std::vector<outline::Node*>& nodes,
                            const QString& field, shell::Progress* progress = nullptr);
// Several fields in the same pass, a column each in the order of fields; ok, cancelled and
// error are the same in every column.
std::vector<FieldColumn> ReadFieldColumns(shell::Session& session,
                                          const std::vector<outline::Node*>& nodes,
                                          const QStringList& fields,
                                          shell::Progress* progress = nullptr);

} // namespace quillmar::content
