#pragma once
// Notes' former texts, kept in the notes database in a table of its own (NoteHistory, which
// older copies and the transfer files never read): one row a note, holding its revisions
// packed and compressed, each after the first kept as its change from the one before, so that
// fifty revisions of a note take little more than the note. A revision is written inside the
// transaction of the save that replaces the text, never as a step of its own.

#include <QDateTime>
#include <QString>
#include <vector>

namespace quillmar::store {

class Database;

struct Revision
{
    QDateTime savedAt; // UTC: when the text was replaced
    QString computer;
    QString user;
    QString reason;     // "edit", "replace", "restore", "theirs", ...
    QString userFields; // the record's NodeUserFields then: a sealed note's marker
    bool sealed = false;
    QString plain; // as stored: a sealed note's fields stay sealed
    QString rich;
};

struct HistoryLimits
{
    int perNote = 50; // revisions kept of a note, the newest
    int days = 90;    // revisions older than this go at compaction
};

// Within this long of the newest revision kept of an edit, further edits keep none.
constexpr int kRevisionQuietMinutes = 5;

// Makes the table where it is missing, outside any transaction (a failure there must not undo
// the caller's); false (the engine's error kept) when it cannot (read-only, no right, the disk
// full).
bool PrepareNoteHistory(Database& db);
bool HasNoteHistory(Database& db);
// Keeps revision as the newest of the note of key, unless (not forced) an edit's revision was
// kept within kRevisionQuietMinutes of revision.savedAt or it is the same text as the newest.
// Call inside the save's transaction. *kept (optional) tells whether one was added.
bool KeepRevision(Database& db, const QString& key, const Revision& revision, bool force,
                  const HistoryLimits& limits, bool* kept = nullptr);
// The revisions of the note of key, newest first.
bool ReadRevisions(Database& db, const QString& key, std::vector<Revision>* revisions);
// The note of key's revisions replaced by these (oldest first): sealed or opened with its
// protection. Call inside a transaction.
bool ReplaceRevisions(Database& db, const QString& key, const std::vector<Revision>& revisions);
// What the table holds: revisions and their stored bytes.
bool HistorySize(Database& db, qint64* revisions, qint64* bytes);
// Drops revisions older than limits.days and beyond limits.perNote, and the rows of notes left
// with none. *dropped (optional) counts the revisions dropped.
bool TrimNoteHistory(Database& db, const HistoryLimits& limits, const QDateTime& now,
                     qint64* dropped = nullptr);

} // namespace quillmar::store
