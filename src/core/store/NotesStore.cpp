/*
 * Opens a notes database, either a file or a server address, checks its table, and finds and
 * writes records in it. OpenOrCreateDatabase closes what was open, settles a server login, then
 * opens the existing database or builds one from the template; DBIsOpen becomes true at the end of
 * a success. The finders go through find(), which runs a query on one of three cursors and sets
 * LastFindFailed to tell an engine error from no match. Writers need a cursor that a finder has
 * opened: they begin an edit or a new row, set fields, then store them with one update(). A new
 * search on a cursor replaces its rows, so a found record must be used first.
 */
#include "NotesStore.h"

#include "Locations.h"
#include "PostgresEngine.h"
#include "Schema.h"
#include "ports/Clock.h"
#include "ports/Messages.h"
#include "ports/Paths.h"
#include "ports/Product.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace quillmar::store {

// A name added here makes CheckNotesTable refuse every database that lacks the column. The server
// engine also builds its table of lower-case names from this list, so the spelling must match what
// the program uses to read fields.
QStringList RequiredNotesFields()
{
    using namespace Field;
    return {NodeKeyValue,
            NodeType,
            NodeTitle,
            NodeDocumentDescription,
            NodeDocumentURL,
            NodeDocumentAttributes,
            NodeDocumentKeywords,
            NodeCreateDateTime,
            NodeLastModDateTime,
            NodeLockedDateTime,
            NodeExclusivePassword,
            NodeModifyPassword,
            NodeReadPassword,
            NodeUpdatePassword,
            NodeUserFields,
            NodeTreeLinksValue,
            NodeKeysValue};
}

bool CheckNotesTable(Database& db, QString* error)
{
    // Reading the schema is the first read of the file: a file that is not SQLite fails here
    // with the engine's "file is not a database", before anything is written.
    QStringList columns;
    if (!db.tableColumns(NotesTable(), &columns)) {
        *error = db.errorText();
        return false;
    }
    // A missing table is not an engine error: the column query succeeds and returns nothing, so
    // the empty list has to be tested apart from the failure above.
    if (columns.isEmpty()) {
        *error = QStringLiteral("no such table: ") + NotesTable();
        return false;
    }
    for (const QString& field : RequiredNotesFields()) {
        // SQL column names ignore case, so a table created with other capitals is still usable.
        // The first missing column ends the check and is the one named.
        if (!columns.contains(field, Qt::CaseInsensitive)) {
            *error = QStringLiteral("table %1 has no column named %2").arg(NotesTable(), field);
            return false;
        }
    }
    return true;
}

bool IsWritableDatabaseFile(const QString& path)
{
    const QFileInfo file(path);
    // A writable file in a read-only folder gives false, and OpenNotesFile then opens it
    // read-only.
    return file.isWritable() && QFileInfo(file.absolutePath()).isWritable();
}

bool OpenNotesFile(Database& db, const QString& path, QString* error)
{
    if (IsServerAddress(path)) {
        if (db.open(path, Database::Mode::ReadWrite) && CheckNotesTable(db, error))
            return true;
        // Still open means the connection worked and CheckNotesTable has already filled *error, so
        // only the close is left to do. Otherwise the connection itself failed and the text comes
        // from db.
        if (db.isOpen())
            db.close();
        else
            *error = db.errorText();
        return false;
    }
    const bool writable = IsWritableDatabaseFile(path);
    if (!db.open(path, writable ? Database::Mode::ReadWrite : Database::Mode::ReadOnly)) {
        *error = db.errorText();
        return false;
    }
    if (CheckNotesTable(db, error))
        return true;
    // Read before the close, while db still describes the failed check. The busy text replaces the
    // engine's, because waiting is all the user has to do.
    const bool busy = db.lastErrorWasBusy();
    db.close();
    if (busy) {
        *error = QStringLiteral("The database is busy ... another copy of ") +
                 shell::ProductName() +
                 QStringLiteral(" is writing to it. Please try again in a moment.");
        return false;
    }
    // A journal beside the file is a write that never finished; only a writable open can
    // roll it back, and deleting it would damage the file.
    const QFileInfo journal(path + QStringLiteral("-journal"));
    // For "a.db" the journal is "a.db-journal". An empty one holds nothing to roll back, so it
    // does not change the message. The engine's own text is kept, in the brackets at the end.
    if (!writable && journal.exists() && journal.size() > 0)
        *error =
            QStringLiteral("the file was left in the middle of a change by a program that stopped, "
                           "and it can only be repaired where it may be written. Copy the file "
                           "together with \"") +
            journal.fileName() +
            QStringLiteral("\" beside it to a writable folder and open it there; do not delete "
                           "the journal file (") +
            *error + QLatin1Char(')');
    return false;
}

bool ProbeNotesDatabase(const QString& path, QString* error)
{
    // A connection of its own, so probing a path leaves a store's open database and cursors alone.
    Database probe;
    return OpenNotesFile(probe, path, error);
}

NotesStore::NotesStore(shell::Messages& messages, shell::RandomSource& random,
                       QString templateFolder)
    : msgs(messages), rng(random), templates(std::move(templateFolder))
{}

// On failure NotesDB is left closed and *error is set; showing the text is up to the caller.
// ReadOnly is set before the branches because both kinds of database need it.
bool NotesStore::openExisting(const QString& path, QString* error)
{
    if (!OpenNotesFile(NotesDB, path, error))
        return false;
    // Asked of the connection, not worked out from file permissions: a server can be read-only as
    // a standby, or because the login may not update the table.
    ReadOnly = NotesDB.isReadOnly();
    if (NotesDB.isServer())
        return true; // the server keeps its own journal and cache
    if (ReadOnly) {
        // A negative cache_size counts KiB, so 32768 means 32 MiB. The result is ignored because a
        // failure costs only speed, and the journal mode is left alone as nothing will be written.
        NotesDB.exec(QStringLiteral("PRAGMA cache_size=-32768")); // a speed-up only
        return true;
    }
    // Shared drives: a rollback journal, never WAL (which needs shared memory).
    // A page cache big enough for the rows of a large outline; another copy's write still
    // invalidates it, so nothing stale is ever read.
    if (!NotesDB.exec(QStringLiteral("PRAGMA journal_mode=DELETE; PRAGMA cache_size=-32768"))) {
        *error = NotesDB.errorText();
        NotesDB.close();
        return false;
    }
    return true;
}

bool NotesStore::logIn(const QString& path)
{
    if (!IsServerAddress(path))
        return true;
    Database probe;
    // Connected (the connection is kept for the open), or a failure the open tells.
    if (probe.open(path, Database::Mode::ReadWrite) ||
        probe.errorText() != ServerPasswordNeededText())
        return true;
    // The server wants a password libpq's own sources did not give: asked here, kept in
    // memory for this run only.
    const bool accepted =
        msgs.dialogs().runServerPasswordPrompt(path, [&](const QString& password) {
            // Stored before the attempt because opening a server connection looks the password up
            // by this same address string. The key is the whole address, so another spelling of
            // the same server has its own entry.
            RememberServerPassword(path, password);
            Database attempt;
            if (attempt.open(path, Database::Mode::ReadWrite))
                return true;
            // Without this a rejected password would stay in memory and be sent again on the next
            // open of this address.
            ForgetServerPassword(path);
            msgs.plain(QStringLiteral("DB Open Failure ... ") + attempt.errorText());
            return false;
        });
    if (!accepted)
        msgs.plain(QStringLiteral("DB Open Failure ... the database server asks for a password, "
                                  "and none was given (keep it in ~/.pgpass or PGPASSWORD)"));
    return accepted;
}

NotesStore::OpenOutcome NotesStore::OpenOrCreateDatabase(const QString& path)
{
    // Closing comes first, so a failure further down leaves no database open rather than the
    // previous one. DamageTold is reset next to it because the damage message is counted per
    // opening.
    CloseDatabase();
    DamageTold = false;
    if (!logIn(path)) {
        DBIsOpen = false;
        return OpenOutcome::Failed;
    }
    QString error;
    const QString nativePath = QDir::toNativeSeparators(path);

    if (NotesDatabaseExists(path)) {
        if (!openExisting(path, &error)) {
            msgs.plain(QStringLiteral("DB Open Failure ... ") + error);
            DBIsOpen = false;
            return OpenOutcome::Failed;
        }
        OpenDBPath = nativePath;
        DBIsOpen = true;
        return OpenOutcome::Opened;
    }

    if (!CreateNotesDatabase(path, templates, &error)) {
        msgs.plain(QStringLiteral("DB Open Failure ... ") + error);
        DBIsOpen = false;
        return OpenOutcome::Failed;
    }

    // The new copy passes through the same checks and settings as an existing database, so a
    // template without the needed table or columns is caught here.
    if (!openExisting(path, &error)) {
        DiscardNewNotesDatabase(path); // our own half-made copy
        msgs.plain(QStringLiteral("DB Open Failure ... ") + error);
        DBIsOpen = false;
        return OpenOutcome::Failed;
    }
    OpenDBPath = nativePath;

    // This record shows that the copy is a notes database, and it is also the row retitled below,
    // so NodeRS must stand on it. DBIsOpen is still false at this point; the finder works because
    // find() tests NotesDB.isOpen() instead.
    bool found = FindNodeRecord(SpecialKey::DocsTreeDevelopment);
    if (!found)
        found = FindNodeRecord(SpecialKey::DocsTreeDevelopment);
    if (!found) {
        // The cursors and the connection let go of the file before it is discarded; some platforms
        // refuse to delete a file that is open.
        CloseDatabase();
        DiscardNewNotesDatabase(path); // not a notes database: do not leave it behind
        msgs.plain(QStringLiteral("Critical Failure ... New database creation failed!"));
        return OpenOutcome::CreationFailed;
    }
    NodeRS.edit();
    NodeRS.setValue(Field::NodeTitle, QStringLiteral("Freeform"));
    DBKindTag = QStringLiteral("QX32");
    if (!NodeRS.update()) {
        // Copied first, because CloseDatabase closes NodeRS, the cursor that holds the error text.
        const QString text = NodeRS.errorText();
        CloseDatabase();
        DiscardNewNotesDatabase(path);
        msgs.plain(QStringLiteral("DB Open Failure ... ") + text);
        return OpenOutcome::Failed;
    }
    // Set last, so methods that test DBIsOpen refuse to work on a database whose creation is not
    // finished.
    DBIsOpen = true;
    return OpenOutcome::Created;
}

// The cursors are closed before the connection they read through. It may be called with nothing
// open, as OpenOrCreateDatabase does. OpenDBPath keeps its old value, so DBIsOpen must be
// consulted before trusting it.
void NotesStore::CloseDatabase()
{
    NodeRS.close();
    LookupRS.close();
    ListRS.close();
    NotesDB.close();
    DBIsOpen = false;
    ReadOnly = false;
    LastFindFailed = false;
}

void NotesStore::ShowBusy()
{
    msgs.inform(QStringLiteral("Database"), QStringLiteral("Accessing The Database"),
                QStringLiteral("The database is busy ... another copy of ") + shell::ProductName() +
                    QStringLiteral(
                        " is writing to it. Nothing was changed; please try again in a moment."));
}

void NotesStore::ShowReadOnly()
{
    msgs.inform(
        QStringLiteral("Database"), QStringLiteral("Read-Only Database"),
        QStringLiteral("This database is read-only ... it can be read, searched and exported, "
                       "but nothing in it can be changed."));
}

void NotesStore::ShowAccessFailure(const QString& engineError, bool reading)
{
    // The kind of error is remembered by NotesDB and may belong to an earlier operation, so each
    // special case also requires the text to match its current error. For example, find() passes
    // "No database is open.", which should not be shown as busy because of an older lock; without
    // a match the general message at the end is used.
    if (NotesDB.lastErrorWasBusy() && engineError == NotesDB.errorText()) {
        ShowBusy();
        return;
    }
    if (NotesDB.lastErrorWasDamage() && engineError == NotesDB.errorText()) {
        // Told once for the open file; the check command says more.
        if (!DamageTold)
            msgs.plain(QStringLiteral("The database file is damaged and cannot be read (") +
                       engineError +
                       QStringLiteral("). Nothing was changed; please restore it from a backup "
                                      "copy."));
        DamageTold = true;
        return;
    }
    if (NotesDB.lastErrorWasFull() && engineError == NotesDB.errorText()) {
        msgs.plain(reading
                       ? QStringLiteral("The disk holding the database is full (") + engineError +
                             QStringLiteral("); the database could not be read just now. "
                                            "Free some space and try again.")
                       : DiskFullText(engineError));
        return;
    }
    msgs.inform(QStringLiteral("Search"), QStringLiteral("Accessing The Database"),
                engineError + QStringLiteral(" ... Critical Failure while accessing the database.  "
                                             "Please notify Dunmarel!"));
}

QString NotesStore::DiskFullText(const QString& engineError)
{
    return QStringLiteral("The disk holding the database is full (") + engineError +
           QStringLiteral("). Nothing was changed; free some space and try again.");
}

void NotesStore::ShowNotARealDatabase()
{
    msgs.plain(QStringLiteral("Only allowed within 'Real' ") + shell::ProductName() +
               QStringLiteral(" Databases."));
}

void NotesStore::ShowMissingRecord(const QString& key)
{
    // The flag describes the latest search, so this must be called before another finder resets
    // it.
    if (LastFindFailed)
        return; // the engine's failure was told; the record may well be there
    msgs.plain(QStringLiteral("Critical Failure ... Record for key: ") + key +
               QStringLiteral(" ... not found!"));
}

void NotesStore::ShowMissingNodeRecord(const QString& title, const QString& key)
{
    if (LastFindFailed)
        return;
    msgs.plain(QStringLiteral("Critical Failure trying to unlock record ... ") + title +
               QStringLiteral(" ... Record for key: ") + key + QStringLiteral(" ... not found!"));
}

// There are three outcomes. True means rows were found. False with LastFindFailed clear means no
// match, and the cursor stays open on an empty result, ready for addNew(). False with
// LastFindFailed set means the search could not be done.
bool NotesStore::find(RecordSet& cursor, const QList<Condition>& where, const QString& orderBy,
                      const QStringList& only)
{
    LastFindFailed = false;
    if (!NotesDB.isOpen()) {
        // Closing the cursor lets AddRecord and SaveZephiAccessListText see through isOpen() that
        // there is nothing to write to. QuietFinds does not silence this case.
        cursor.close();
        ShowAccessFailure(QStringLiteral("No database is open."));
        LastFindFailed = true;
        return false;
    }
    if (!cursor.open(NotesDB, NotesTable(), where, orderBy, only)) {
        if (!QuietFinds)
            ShowAccessFailure(cursor.errorText(), true);
        // Set even when QuietFinds held the message back, so the caller can still tell a failure
        // from an absent record.
        LastFindFailed = true;
        return false;
    }
    return cursor.recordCount() > 0;
}

bool NotesStore::FindNodeRecord(const QString& key, const QStringList& only)
{
    return find(NodeRS, {{Field::NodeKeyValue, key}}, {}, only);
}

bool NotesStore::FindLookupRecord(const QString& key)
{
    // A separate cursor, so looking up a second record does not disturb the one NodeRS stands on.
    return find(LookupRS, {{Field::NodeKeyValue, key}});
}

namespace {
// The favorites marker is written into the SQL text: the favorites index covers only its rows.
Condition keywordsCondition(const QString& keywords)
{
    // SQLite picks an index when it prepares the statement, and it can use one limited to certain
    // rows only if the SQL text itself shows that the condition fits. The flag is therefore true
    // for the marker alone; other keywords are compared as ordinary values.
    return {Field::NodeDocumentKeywords, keywords, keywords == FavoritesMarker()};
}
} // namespace

bool NotesStore::FindRecordsByKeywords(const QString& keywords)
{
    return find(ListRS, {keywordsCondition(keywords)}, Field::NodeTitle);
}

bool NotesStore::FindRecordByKeywordsAndTitle(const QString& keywords, const QString& title)
{
    return find(ListRS, {keywordsCondition(keywords), {Field::NodeTitle, title}});
}

bool NotesStore::FindFavorite(const QString& title)
{
    // This replaces the rows of ListRS, so calling it while walking a list from
    // FindRecordsByKeywords loses that list.
    return FindRecordByKeywordsAndTitle(FavoritesMarker(), title);
}

// The cursor must already be in edit() or addNew(). The values are only gathered in the loop; the
// single update() stores them together.
bool NotesStore::finishWrite(RecordSet& cursor, const FieldValues& fields, bool tell)
{
    for (const auto& [field, value] : fields)
        cursor.setValue(field, value);
    if (cursor.update())
        return true;
    // Passed without the reading flag, so a full disk is reported with the text that says nothing
    // was changed.
    if (tell)
        ShowAccessFailure(cursor.errorText());
    return false;
}

bool NotesStore::WriteCurrent(RecordSet& cursor, const FieldValues& fields, bool tell)
{
    // Beginning the edit can fail as well as storing it, and each failure is reported with the
    // cursor's own text.
    if (cursor.edit())
        return finishWrite(cursor, fields, tell);
    if (tell)
        ShowAccessFailure(cursor.errorText());
    return false;
}

bool NotesStore::AddRecord(RecordSet& cursor, const QString& key, const FieldValues& fields,
                           bool tell)
{
    // No message here: the finder that should have opened the cursor has told its failure, or
    // QuietFinds left that to the caller. A finder that matched nothing does leave the cursor
    // open, which is enough for a new row.
    if (!cursor.isOpen())
        return false;
    cursor.addNew();
    cursor.setValue(Field::NodeKeyValue, key);
    return finishWrite(cursor, fields, tell);
}

bool NotesStore::WriteNodeFields(const QString& key, const FieldValues& fields)
{
    // NodeRS moves to this key, so a caller that was standing on another node record has to find
    // it again afterwards.
    if (!FindNodeRecord(key)) {
        if (!LastFindFailed)
            ShowMissingRecord(key);
        return false;
    }
    return WriteCurrent(NodeRS, fields);
}

bool NotesStore::AddAccessListRecord(const QString& title, const QString& description,
                                     const QString& url, const QString& attributes)
{
    if (!DBIsOpen)
        return false;
    // The key is a random number starting at 1212121212. A draw of 0.5 gives 49999999.5 +
    // 1212121212 = 1262121211.5, which llround takes to 1262121212.
    const long long key = std::llround(99999999.0 * rng.next() + 1212121212.0);
    // Opening the cursor on the new key gives it the table's columns for the new row.
    find(NodeRS, {{Field::NodeKeyValue, QString::number(key)}});
    return AddRecord(NodeRS, QString::number(key),
                     {{Field::NodeDocumentKeywords, FavoritesMarker()},
                      {Field::NodeTitle, title},
                      {Field::NodeDocumentDescription, description},
                      {Field::NodeDocumentURL, url},
                      {Field::NodeDocumentAttributes, attributes}});
}

QString NotesStore::GetZephiAccessListText()
{
    if (!DBIsOpen)
        return QString();
    // An empty result can mean no open database, no such record, a failed search or an empty text.
    // LastFindFailed singles out the failed search.
    if (!FindNodeRecord(SpecialKey::ZephiAccessList))
        return QString();
    return NodeRS.text(Field::NodeDocumentDescription);
}

bool NotesStore::SaveZephiAccessListText(const QString& text)
{
    if (!DBIsOpen)
        return false;
    // The search chooses the kind of write: a found record is edited, an open cursor without a
    // match gets a new row, and a cursor that is not open means the search failed, so nothing is
    // written.
    if (FindNodeRecord(SpecialKey::ZephiAccessList))
        NodeRS.edit();
    else if (NodeRS.isOpen())
        NodeRS.addNew();
    else
        return false;
    // Key and title are set in both cases. A new row needs them, and on an existing record the key
    // is the one it was found by, while the title is put back to the fixed name.
    NodeRS.setValue(Field::NodeKeyValue, SpecialKey::ZephiAccessList);
    NodeRS.setValue(Field::NodeTitle, SpecialKey::ZephiAccessList);
    NodeRS.setValue(Field::NodeDocumentDescription, text);
    if (!NodeRS.update()) {
        ShowAccessFailure(NodeRS.errorText());
        return false;
    }
    return true;
}

} // namespace quillmar::store
