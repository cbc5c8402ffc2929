#pragma once
// Where notes databases live: a file path or a server address. What differs between the two
// when a database is made, copied, named or looked for is decided here, so that nothing
// above the store asks which it is.

#include "Database.h"

#include <QString>
#include <functional>

namespace quillmar::store {

// A notes database is at location: the file exists (and is a file), or the server's schema holds
// the notes table. A server that cannot be reached counts as "there" (the open tells why it fails).
bool NotesDatabaseExists(const QString& location);

// The database's name as the program shows it and titles its root: the file's name without
// its extension, or the schema's name on a server.
QString LocationBaseName(const QString& location);

// The folder of a file's location (absolute); empty for a server address.
QString LocationFolder(const QString& location);

// The location with a file path made absolute; a server address as it is.
QString AbsoluteLocation(const QString& location);

// The room the open database takes: the file's size, or the table's on the server.
qint64 NotesDatabaseBytes(Database& db);

// Makes a new notes database at location from the template in templateFolder (which must
// not be there yet), with the template's records. False with *why when it could not; nothing
// is left behind then.
bool CreateNotesDatabase(const QString& location, const QString& templateFolder, QString* why);

// Removes a notes database this program has just made and could not finish.
void DiscardNewNotesDatabase(const QString& location);

// Copies every record of the notes database open in from, as one snapshot, into a new notes
// database at to: a file (replaced when there, only once the copy is complete) or a server
// schema that holds no notes database yet. The copy has the same columns, the structure texts
// and the favorites. False with *why when it could not; nothing is left behind then. progress
// (optional, a file to a file) hears how far the copy has come and may stop it. finish
// (optional) works on the complete copy before a file copy takes its name (see
// BackupSqliteFile).
bool CopyNotesDatabase(Database& from, const QString& to, const QString& templateFolder,
                       QString* why, const std::function<bool(int)>& progress = {},
                       const FinishCopy& finish = {});

} // namespace quillmar::store
