#pragma once
// Cheap reads that tell what other copies changed in a notes database: the records by their
// change stamp (NodeLastModDateTime, indexed), and the setup that lets a server tell at once.

#include "Database.h"

#include <QString>
#include <vector>

namespace quillmar::store {

// Adds the index of the change stamps to a writable database that lacks it (older files); a
// read-only one, or a failure, is left as it is (the reads below then scan). On a server, also
// the trigger that notifies listeners of every committed change.
void PrepareChangeReads(Database& db);

struct StampedRecord
{
    QString key;
    QString stamp;
};

// The highest change stamp of any record ("" for none); false when it cannot be read.
bool ReadNewestStamp(Database& db, QString* stamp);
// The records whose change stamp is above floor, with their stamps.
bool ReadStampsAbove(Database& db, const QString& floor, std::vector<StampedRecord>* records);
// One record's change stamp and rich text; found false when the record is missing.
bool ReadRecordStamp(Database& db, const QString& key, bool* found, QString* stamp,
                     QString* richText = nullptr);

} // namespace quillmar::store
