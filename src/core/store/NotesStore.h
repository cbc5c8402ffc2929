#pragma once
// Record access to the open notes database: the connection, the three cursors and the
// finders every command uses. Failures are told to the user through Messages; the finders
// then return false as if nothing matched.

#include "Database.h"
#include "RecordSet.h"

#include <QString>

namespace quillmar::shell {
class Messages;
class RandomSource;
} // namespace quillmar::shell

namespace quillmar::store {

class NotesStore
{
public:
    // templateFolder: where "NewDatabaseTemplate.xrd" is found. The references must outlive
    // the store.
    NotesStore(shell::Messages& messages, shell::RandomSource& random, QString templateFolder);

    enum class OpenOutcome {
        Opened,
        Created,
        Failed,         // "DB Open Failure ... " was shown; nothing was modified
        CreationFailed, // the new file lacked "~DocsTreeDevelopment~"; the program should end
    };
    OpenOutcome OpenOrCreateDatabase(const QString& path);
    // Releases the file; the cursors are emptied.
    void CloseDatabase();

    // only: the columns to read (all when empty).
    bool FindNodeRecord(const QString& key, const QStringList& only = {});
    bool FindLookupRecord(const QString& key);
    bool FindRecordsByKeywords(const QString& keywords);
    bool FindRecordByKeywordsAndTitle(const QString& keywords, const QString& title);
    // The favorite titled title, on ListRS.
    bool FindFavorite(const QString& title);

    // Writing records by value: the fields with their new values. Each reports an engine
    // failure to the user unless tell is false, and returns false then.
    using FieldValues = QList<std::pair<QString, QString>>;
    // Writes fields into the record cursor stands on (positioned by a finder).
    bool WriteCurrent(RecordSet& cursor, const FieldValues& fields, bool tell = true);
    // Adds a record with key and fields through cursor, which a finder opened on the table.
    bool AddRecord(RecordSet& cursor, const QString& key, const FieldValues& fields,
                   bool tell = true);
    // Finds the node record with key and writes fields into it; a missing record is told.
    bool WriteNodeFields(const QString& key, const FieldValues& fields);

    bool AddAccessListRecord(const QString& title, const QString& description, const QString& url,
                             const QString& attributes);
    QString GetZephiAccessListText();
    bool SaveZephiAccessListText(const QString& text);

    // The standard failure boxes for missing records.
    void ShowMissingRecord(const QString& key);
    void ShowMissingNodeRecord(const QString& title, const QString& key);
    // The refusal of a command that needs an open notes database.
    void ShowNotARealDatabase();
    // "The disk holding the database is full ... Nothing was changed ...".
    static QString DiskFullText(const QString& engineError);
    // The message dialog for a failing engine operation; a busy file is told as busy, a full
    // disk as full. reading: it failed to read, which may follow a change that was stored (a
    // branch shown after a move), so it does not say that nothing was changed.
    void ShowAccessFailure(const QString& engineError, bool reading = false);
    // "The database is busy ..." (another copy's long write outlasted the busy timeout).
    void ShowBusy();
    // The refusal of every change while the open file is read-only.
    void ShowReadOnly();

    shell::Messages& messages() { return msgs; }
    QString templateFolder() const { return templates; }

    Database NotesDB;
    RecordSet NodeRS;
    RecordSet LookupRS;
    RecordSet ListRS;
    bool DBIsOpen = false;
    // The file could only be opened for reading (read-only share, medium or permissions):
    // browsing works, every change is refused.
    bool ReadOnly = false;
    QString OpenDBPath;
    QString DBKindTag;
    // The last finder failed with an engine error (already told): a caller's "not found"
    // message would be a second, wrong one.
    bool LastFindFailed = false;
    // While set, a failing finder tells nobody: the caller tells the user in its own words.
    bool QuietFinds = false;
    // The damage of the open file was told (once per opening).
    bool DamageTold = false;

private:
    bool find(RecordSet& cursor, const QList<Condition>& where, const QString& orderBy = {},
              const QStringList& only = {});
    bool openExisting(const QString& path, QString* error);
    // Asks for a server's login password when it wants one nobody gave; false (told) when
    // none was accepted.
    bool logIn(const QString& path);
    // Sets fields on cursor's pending edit or new row and writes it.
    bool finishWrite(RecordSet& cursor, const FieldValues& fields, bool tell);

    shell::Messages& msgs;
    shell::RandomSource& rng;
    QString templates;
};

// Checks that db holds a usable notes table; on failure sets *error to the engine-style text.
bool CheckNotesTable(Database& db, QString* error);

// Whether path can be written by this program: the file and its folder (the rollback
// journal is made beside the file).
bool IsWritableDatabaseFile(const QString& path);

// Opens path for reading and writing when it is writable, so that SQLite can roll back a
// journal left by a copy that died in the middle of a write; read-only otherwise. On failure
// *error says why, in words a user can act on.
bool OpenNotesFile(Database& db, const QString& path, QString* error);

// Whether path opens as a notes database. Writes nothing of its own; only a journal left by
// an interrupted write is rolled back, as any open does.
bool ProbeNotesDatabase(const QString& path, QString* error);

} // namespace quillmar::store
