/*
 * Finds what other connections changed by comparing the stamps in NodeLastModDateTime, and
 * prepares a database so that those reads are quick. A caller can take the newest stamp as its
 * floor, later ask for the records above it, and look up one record by key. The three reads borrow
 * statements from the connection's cache and report failure by their return value.
 */
#include "ChangeStamps.h"

#include "Schema.h"

namespace quillmar::store {

void PrepareChangeReads(Database& db)
{
    // On a server a failed statement spoils the transaction it runs in, so these optional steps
    // stay out of one that is already open.
    if (!db.isOpen() || db.isReadOnly() || db.inTransaction())
        return;
    const QString keep = db.errorText();
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS DocumentsTreeNodesByChange ON "
                           "DocumentsTreeNodes (NodeLastModDateTime)"));
    if (db.isServer()) {
        Statement has(db, QStringLiteral("SELECT 1 FROM pg_trigger WHERE tgname = "
                                         "'documentstreenodeschanged' AND tgrelid = "
                                         "to_regclass('documentstreenodes')"));
        // Done on the first step means no row came back, so the trigger is missing. A failed
        // lookup gives Error and creates nothing.
        if (has.isValid() && has.step() == Statement::Step::Done) {
            Transaction made(db);
            if (made.isActive() &&
                db.exec(QStringLiteral(
                    "CREATE OR REPLACE FUNCTION quillmar_tell_change() RETURNS trigger "
                    "LANGUAGE plpgsql AS 'BEGIN PERFORM pg_notify(''quillmar_changes'', "
                    "TG_TABLE_SCHEMA); RETURN NULL; END'; "
                    "CREATE TRIGGER DocumentsTreeNodesChanged AFTER INSERT OR UPDATE OR DELETE "
                    "ON DocumentsTreeNodes FOR EACH STATEMENT EXECUTE FUNCTION "
                    "quillmar_tell_change()")))
                made.commit();
        }
    }
    // Only a speed-up: a login without the right to make them polls all the same.
    db.setErrorText(keep);
}

bool ReadNewestStamp(Database& db, QString* stamp)
{
    Statement read(db, QStringLiteral("SELECT max(NodeLastModDateTime) FROM DocumentsTreeNodes"),
                   Statement::Caching::Cached);
    // max() yields one row even for an empty table, its Null read as "", so anything but a row is
    // a failure.
    if (read.step() != Statement::Step::Row)
        return false;
    *stamp = read.text(0);
    return true;
}

bool ReadStampsAbove(Database& db, const QString& floor, std::vector<StampedRecord>* records)
{
    records->clear();
    Statement read(db,
                   QStringLiteral("SELECT NodeKeyValue, NodeLastModDateTime FROM "
                                  "DocumentsTreeNodes WHERE NodeLastModDateTime > ?"),
                   Statement::Caching::Cached);
    read.bind(1, floor);
    Statement::Step step;
    // The comparison is strict: with stamps A < B < C and floor B, only C comes back.
    while ((step = read.step()) == Statement::Step::Row)
        records->push_back({read.text(0), read.text(1)});
    return step == Statement::Step::Done;
}

bool ReadRecordStamp(Database& db, const QString& key, bool* found, QString* stamp,
                     QString* richText)
{
    Statement read(db,
                   QStringLiteral("SELECT NodeLastModDateTime, NodeDocumentKeywords FROM "
                                  "DocumentsTreeNodes WHERE NodeKeyValue = ? LIMIT 1"),
                   Statement::Caching::Cached);
    read.bind(1, key);
    const Statement::Step step = read.step();
    *found = step == Statement::Step::Row;
    if (*found) {
        *stamp = read.text(0);
        if (richText)
            *richText = read.text(1);
    }
    // A missing record ends in Done: the result is true, found is false, and stamp and richText
    // keep their old values.
    return step != Statement::Step::Error;
}

} // namespace quillmar::store
