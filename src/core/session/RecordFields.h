#pragma once
// Reading chosen fields of many node records at once, for the commands that walk a whole
// branch (transfer files, text exports): by key for a small branch, in one pass over the
// table for a large one, instead of positioning the record cursor once per branch.

#include <QHash>
#include <QString>
#include <QStringList>

namespace quillmar::shell {
class Session;
}

namespace quillmar::content {

struct RecordFields
{
    // The values of the asked fields, in the asked order, by record key; a Null field is a
    // null QString (isNull()), an empty one an empty QString. A key without a record is absent.
    QHash<QString, QStringList> byKey;
    bool ok = true;
    QString error; // the engine's text when !ok
};

// The fields of the node records of keys in the open database.
RecordFields ReadRecordFields(shell::Session& session, const QStringList& keys,
                              const QStringList& fields);

} // namespace quillmar::content
