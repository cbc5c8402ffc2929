/*
 * Keeps a table of the links between notes, so that finding the links to a note does not mean
 * parsing every note that has one. Triggers in the database only mark a note as stale when its
 * text or key changes; RefreshLinkIndex() later parses the marked notes and rewrites their rows.
 * Readers need not wait for that: they take the table's rows for unmarked notes and parse the
 * marked ones on the spot, or scan the notes when there is no index. The rule behind it all is
 * that a note's rows count only while its key is not in BranchLinksStale.
 */
#include "LinkIndex.h"

#include "Database.h"
#include "model/NoteLinks.h"

#include <QSet>
#include <functional>

namespace quillmar::store {

namespace {

// Marked stale: what the triggers add, so that a note without links costs nothing.
const char* const kLinkTest = "'%quillmar-branch:%'";

// One trigger stands for the whole index, as PrepareLinkIndex() creates everything in one
// transaction. The server's names are in lower case because PostgreSQL folds unquoted names. A
// query that cannot run counts as no index, which sends readers to the scan.
bool HasIndex(Database& db)
{
    Statement has(db, db.isServer()
                          ? QStringLiteral("SELECT 1 FROM pg_trigger WHERE tgname = "
                                           "'branchlinkskept' AND tgrelid = "
                                           "to_regclass('documentstreenodes')")
                          : QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'trigger' "
                                           "AND name = 'BranchLinksNoteDeleted'"));
    return has.isValid() && has.step() == Statement::Step::Row;
}

// Builds all statements as one text for a single exec(). The last ones empty both tables and mark
// each note that may link, so a new index starts correct but unread. DISTINCT is needed there
// because the key is the primary key of BranchLinksStale.
QString CreateSql(bool server)
{
    const QString test = QString::fromLatin1(kLinkTest);
    QString sql = QStringLiteral(
        "CREATE TABLE IF NOT EXISTS BranchLinks (FromKey TEXT NOT NULL, ToKey TEXT NOT NULL, "
        "Context TEXT, PRIMARY KEY (FromKey, ToKey)); "
        "CREATE INDEX IF NOT EXISTS BranchLinksByTarget ON BranchLinks (ToKey); "
        "CREATE TABLE IF NOT EXISTS BranchLinksStale (NodeKeyValue TEXT PRIMARY KEY); ");
    // The function's body is itself a quoted SQL string, hence the doubled quotes. The link
    // pattern is written out in it rather than taken from kLinkTest, so the two must be changed
    // together.
    if (server) {
        // One trigger for the three: PostgreSQL's take their body from a function.
        sql += QStringLiteral(
            "CREATE OR REPLACE FUNCTION quillmar_links_stale() RETURNS trigger LANGUAGE "
            "plpgsql AS 'BEGIN "
            "IF TG_OP = ''DELETE'' OR (TG_OP = ''UPDATE'' AND NEW.NodeKeyValue IS "
            "DISTINCT FROM OLD.NodeKeyValue) THEN "
            "DELETE FROM BranchLinks WHERE FromKey = OLD.NodeKeyValue; "
            "DELETE FROM BranchLinksStale WHERE NodeKeyValue = OLD.NodeKeyValue; END IF; "
            "IF TG_OP = ''DELETE'' THEN RETURN NULL; END IF; "
            "IF TG_OP = ''UPDATE'' AND NEW.NodeDocumentKeywords IS NOT DISTINCT FROM "
            "OLD.NodeDocumentKeywords AND NEW.NodeKeyValue = OLD.NodeKeyValue THEN "
            "RETURN NULL; END IF; "
            "IF COALESCE(NEW.NodeDocumentKeywords, '''') LIKE ''%quillmar-branch:%'' OR "
            "(TG_OP = ''UPDATE'' AND COALESCE(OLD.NodeDocumentKeywords, '''') LIKE "
            "''%quillmar-branch:%'') THEN "
            "INSERT INTO BranchLinksStale VALUES (NEW.NodeKeyValue) ON CONFLICT DO "
            "NOTHING; END IF; RETURN NULL; END'; "
            "DROP TRIGGER IF EXISTS BranchLinksKept ON DocumentsTreeNodes; "
            "CREATE TRIGGER BranchLinksKept AFTER INSERT OR UPDATE OR DELETE ON "
            "DocumentsTreeNodes FOR EACH ROW EXECUTE FUNCTION quillmar_links_stale(); ");
    } else {
        // A change is marked when the old or the new text has a link: a note that loses its only
        // link matches by its old text alone, and its row must still go. IS NOT also compares Null
        // correctly. A new key drops the rows under the old one and is marked whatever the text. A
        // mark left under the old key joins to no note and is cleared by the next refresh.
        sql += QStringLiteral(
                   "CREATE TRIGGER IF NOT EXISTS BranchLinksNoteAdded AFTER INSERT ON "
                   "DocumentsTreeNodes WHEN NEW.NodeDocumentKeywords LIKE %1 BEGIN "
                   "INSERT OR IGNORE INTO BranchLinksStale VALUES (NEW.NodeKeyValue); END; "
                   "CREATE TRIGGER IF NOT EXISTS BranchLinksNoteChanged AFTER UPDATE OF "
                   "NodeDocumentKeywords, NodeKeyValue ON DocumentsTreeNodes WHEN "
                   "NEW.NodeKeyValue IS NOT OLD.NodeKeyValue OR "
                   "(NEW.NodeDocumentKeywords IS NOT OLD.NodeDocumentKeywords AND "
                   "(NEW.NodeDocumentKeywords LIKE %1 OR OLD.NodeDocumentKeywords LIKE %1)) "
                   "BEGIN "
                   "DELETE FROM BranchLinks WHERE FromKey = OLD.NodeKeyValue AND "
                   "OLD.NodeKeyValue IS NOT NEW.NodeKeyValue; "
                   "INSERT OR IGNORE INTO BranchLinksStale VALUES (NEW.NodeKeyValue); END; "
                   "CREATE TRIGGER IF NOT EXISTS BranchLinksNoteDeleted AFTER DELETE ON "
                   "DocumentsTreeNodes BEGIN "
                   "DELETE FROM BranchLinks WHERE FromKey = OLD.NodeKeyValue; "
                   "DELETE FROM BranchLinksStale WHERE NodeKeyValue = OLD.NodeKeyValue; END; ")
                   .arg(test);
    }
    // What links already is read when the index is first used.
    sql += QStringLiteral("DELETE FROM BranchLinksStale; DELETE FROM BranchLinks; "
                          "INSERT INTO BranchLinksStale (NodeKeyValue) SELECT DISTINCT "
                          "NodeKeyValue FROM DocumentsTreeNodes WHERE NodeKeyValue IS NOT NULL "
                          "AND NodeDocumentKeywords LIKE %1")
               .arg(test);
    return sql;
}

// The links of the notes read (their key and rich text), and (optional) their keys.
bool LinksOfNotes(Statement& read, std::vector<LinkRow>* links, QSet<QString>* keys = nullptr)
{
    // The statement must give the key in column 0 and the text in column 1.
    Statement::Step step;
    while ((step = read.step()) == Statement::Step::Row) {
        const QString from = read.text(0);
        // Also for a note in which no link is found: its key must still hide the rows the table
        // has for it.
        if (keys)
            keys->insert(from);
        for (content::NoteLink& link : content::BranchLinksIn(read.text(1)))
            links->push_back({from, std::move(link.key), std::move(link.context)});
    }
    // False when the reading broke off; links then holds what was read up to there.
    return step == Statement::Step::Done;
}

// The notes marked stale, with their rich text (none for a record that went).
const char* const kStaleNotes = "SELECT s.NodeKeyValue, d.NodeDocumentKeywords FROM "
                                "BranchLinksStale s LEFT JOIN DocumentsTreeNodes d ON "
                                "d.NodeKeyValue = s.NodeKeyValue";

// The index's rows (where) and the stale notes' own, or the scan's.
bool ReadLinks(Database& db, const QString& where, const QString& bound,
               const std::function<bool(const LinkRow&)>& wanted, std::vector<LinkRow>* links)
{
    links->clear();
    std::vector<LinkRow> fresh;
    // The pattern only narrows the scan to notes that may link; BranchLinksIn() decides what is a
    // link.
    if (!HasIndex(db)) {
        // Every note that may link, read on the spot.
        Statement scan(db, QStringLiteral("SELECT NodeKeyValue, NodeDocumentKeywords FROM "
                                          "DocumentsTreeNodes WHERE NodeDocumentKeywords LIKE ") +
                               QString::fromLatin1(kLinkTest));
        if (!LinksOfNotes(scan, &fresh))
            return false;
    } else {
        // These keys overrule the table below. If the table has A to B, but A is marked and its
        // text now links to C, the result is A to C alone.
        QSet<QString> stale;
        Statement staleNotes(db, QString::fromLatin1(kStaleNotes));
        if (!LinksOfNotes(staleNotes, &fresh, &stale))
            return false;
        Statement read(db,
                       QStringLiteral("SELECT FromKey, ToKey, Context FROM BranchLinks") + where);
        // A null bound means that where has no placeholder, as for ReadAllLinks().
        if (!bound.isNull())
            read.bind(1, bound);
        Statement::Step step;
        while ((step = read.step()) == Statement::Step::Row)
            if (!stale.contains(read.text(0)))
                links->push_back({read.text(0), read.text(1), read.text(2)});
        if (step != Statement::Step::Done)
            return false;
    }
    // The table's rows were narrowed by where, but these come from parsed text and are narrowed by
    // wanted, so the two must express the same condition. They follow the table's rows; the result
    // is not sorted.
    for (LinkRow& row : fresh)
        if (wanted(row))
            links->push_back(std::move(row));
    return true;
}

} // namespace

// Creates the index if it can. True means it exists, also on a read-only connection; false leaves
// the readers to their scan.
bool PrepareLinkIndex(Database& db)
{
    if (!db.isOpen())
        return false;
    if (HasIndex(db))
        return true;
    // It needs a write transaction of its own, so it does not start inside one the caller has
    // open.
    if (db.isReadOnly() || db.inTransaction())
        return false;
    // Kept so that a failure in this optional step does not replace an error text the caller may
    // still want to show.
    const QString keep = db.errorText();
    Transaction made(db);
    // Stops at the first failure; the transaction then goes uncommitted and is rolled back, so no
    // half-made index is left for HasIndex() to find.
    const bool done = made.isActive() && db.exec(CreateSql(db.isServer())) && made.commit();
    // Only a speed-up: without it the links are read from the notes.
    db.setErrorText(keep);
    return done;
}

// Brings the table up to date with the marked notes. True means the run ended with no marked note
// left to read; after false the readers still give correct links, since marked notes are parsed
// anyway.
bool RefreshLinkIndex(Database& db)
{
    if (!db.isOpen() || db.isReadOnly() || db.inTransaction())
        return false;
    const QString keep = db.errorText();
    // Nothing stale (the common case, at every look at the index): no write transaction. A
    // file without the index fails here too.
    {
        // The block ends this statement, and with it the read it holds open, before the first
        // write transaction starts.
        Statement any(db, QStringLiteral("SELECT 1 FROM BranchLinksStale LIMIT 1"));
        const Statement::Step step = any.isValid() ? any.step() : Statement::Step::Error;
        if (step != Statement::Step::Row) {
            db.setErrorText(keep);
            // Done without a row means nothing is stale; an error, such as a missing table, gives
            // false.
            return step == Statement::Step::Done;
        }
    }
    constexpr int kBatch = 500; // notes a transaction: other copies wait at most that long
    bool done = true;
    for (;;) {
        // With 1,200 marked notes this makes batches of 500, 500 and 200, each committed by
        // itself.
        Transaction batch(db);
        if (!batch.isActive()) {
            done = false;
            break;
        }
        // Read inside the write transaction, so no other copy can change a note between the
        // reading of its text and the removal of its mark.
        Statement read(db,
                       QString::fromLatin1(kStaleNotes) + QStringLiteral(" LIMIT %1").arg(kBatch));
        // The batch is collected whole before anything is written, because the loop below deletes
        // from the table this statement reads.
        std::vector<std::pair<QString, std::vector<content::NoteLink>>> notes;
        Statement::Step step;
        while ((step = read.step()) == Statement::Step::Row)
            notes.emplace_back(read.text(0), content::BranchLinksIn(read.text(1)));
        read.reset();
        if (step != Statement::Step::Done) {
            done = false;
            break;
        }
        // Reached after a full last batch: with exactly 1,000 notes the third round finds none,
        // and its empty transaction is simply rolled back.
        if (notes.empty())
            break;
        Statement drop(db, QStringLiteral("DELETE FROM BranchLinks WHERE FromKey = ?"));
        Statement add(db, QStringLiteral("INSERT INTO BranchLinks (FromKey, ToKey, Context) VALUES "
                                         "(?, ?, ?)"));
        Statement fresh(db, QStringLiteral("DELETE FROM BranchLinksStale WHERE NodeKeyValue = ?"));
        bool written = true;
        for (const auto& [from, links] : notes) {
            drop.bind(1, from);
            // The old rows go first, since the primary key on FromKey and ToKey would refuse a
            // link that is still there. After a failure, written stays false and the remaining
            // statements are skipped.
            written = written && drop.run();
            drop.reset();
            for (const content::NoteLink& link : links) {
                add.bind(1, from);
                add.bind(2, link.key);
                add.bind(3, link.context);
                written = written && add.run();
                add.reset();
            }
            fresh.bind(1, from);
            // The mark goes in the same transaction as the new rows, so readers never see it gone
            // while the old rows remain.
            written = written && fresh.run();
            fresh.reset();
        }
        // Batches committed earlier stay. The notes of this one keep their marks, and a later call
        // takes them up again.
        if (!written || !batch.commit()) {
            done = false;
            break;
        }
        // A batch that is not full was the last one, which saves a further round.
        if (int(notes.size()) < kBatch)
            break;
    }
    db.setErrorText(keep);
    return done;
}

// The condition is given twice, as SQL for the table and as a function for the links parsed from
// marked notes.
bool ReadLinksTo(Database& db, const QString& key, std::vector<LinkRow>* links)
{
    return ReadLinks(
        db, QStringLiteral(" WHERE ToKey = ?"), key,
        [&key](const LinkRow& row) { return row.to == key; }, links);
}

bool ReadAllLinks(Database& db, std::vector<LinkRow>* links)
{
    return ReadLinks(
        db, QString(), QString(), [](const LinkRow&) { return true; }, links);
}

// Gives the links whose target note does not exist. With A to X, B to X and A to Y, where only Y
// exists, it returns both links to X.
bool ReadBrokenLinks(Database& db, std::vector<LinkRow>* links)
{
    std::vector<LinkRow> all;
    if (!ReadAllLinks(db, &all))
        return false;
    // A set, so that each target is looked up once however many notes link to it.
    QSet<QString> targets;
    for (const LinkRow& row : all)
        targets.insert(row.to);
    QSet<QString> present;
    Statement exists(db, QStringLiteral("SELECT 1 FROM DocumentsTreeNodes WHERE NodeKeyValue = ?"),
                     Statement::Caching::Cached);
    for (const QString& key : std::as_const(targets)) {
        exists.bind(1, key);
        if (exists.step() == Statement::Step::Row)
            present.insert(key);
        // Needed before the next key can be bound; the statement is borrowed from the connection's
        // cache and used for all keys.
        exists.reset();
    }
    // Cleared only here, so when reading the links fails the caller's list is left as it was.
    links->clear();
    for (LinkRow& row : all)
        if (!present.contains(row.to))
            links->push_back(std::move(row));
    return true;
}

} // namespace quillmar::store
