#pragma once
// The known databases: the section "Databases" of the settings, one value per recently opened
// database (name: an 11-character stamp + the path; value: the root's title), shown as the
// database tabs, the most recent first.

#include <QList>
#include <QString>

namespace quillmar::shell {
class Session;
}

namespace quillmar::database {

// Records the current database (CurrentDBPath) as the most recent one.
void SaveInRegistry(shell::Session& session);
// Rebuilds session.DatabaseTabs from the section, deleting entries beyond the maximum.
// databaseOpened not empty: the selection of the first tab is not a user's click.
void LoadDBTitles(shell::Session& session, const QString& databaseOpened);
// A click on tab index (after a rebuild the program's own selection is ignored once).
void TabClicked(shell::Session& session, int index);
// File / Close Currently Open Database And Remove It's Reference Tab.
void CloseAndRemoveTab(shell::Session& session);
// Removes the tab and the entry of a database whose file is missing.
void RemoveMissingDatabase(shell::Session& session, const QString& path);

// The stamp a known database is recorded with: the present day number as "00000.00000".
QString KnownDatabaseStamp(double dayNumber);

} // namespace quillmar::database
