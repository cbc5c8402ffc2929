#pragma once
// The one road by which a notes database becomes the open one, and the ways out of it:
// closing, re-opening, creating.

#include <QString>
#include <optional>

namespace quillmar::shell {
class Session;
}

namespace quillmar::database {

enum class OpenResult {
    Opened,     // loaded (or seeded) and shown
    Closed,     // the closed state: "~NONE", a cancelled dialog, the tutorial without structure
    NotOpened,  // a missing file or a failed open; a database that was open stays open
    Denied,     // the password prompt was left without a password
    EndProgram, // the file lacks "~DocsTreeDevelopment~": the program ends
};

// A new database's root: its title and whether it is sorted.
struct NewDatabase
{
    QString description;
    bool rootSorted = true;
};

struct OpenRequest
{
    // A path, empty text (ask with the open dialog) or "~NONE" (open nothing).
    QString path;
    // The full path of the branch to make current, or empty.
    QString startupNodePath;
    // Asked from a database tab: a missing file's tab may be removed.
    bool fromTab = false;
    // Given on a command line (also one a second start handed over): no tab or setting
    // refers to a missing one.
    bool fromCommandLine = false;
    // Set: the file is made anew with this root (it does not exist).
    std::optional<NewDatabase> creating{};
};

OpenResult OpenDesiredDatabase(shell::Session& session, const OpenRequest& request);
inline OpenResult OpenDesiredDatabase(shell::Session& session, const QString& thisDatabase,
                                      const QString& startupNodePath = QString())
{
    return OpenDesiredDatabase(session, OpenRequest{thisDatabase, startupNodePath});
}
OpenResult ReOpenCurrentDatabase(shell::Session& session);
// Closes the open database (also on the way to another).
void CloseCurrentDatabase(shell::Session& session);
// File / Close Currently Open Database: refused while search results show.
void CloseDatabaseCommand(shell::Session& session);
// Empties the view (not the file).
void DBCLOSECLEANUP(shell::Session& session);
// File / Create A New Database: the new-database dialog, the file name, the seeding.
OpenResult CreateNewDatabase(shell::Session& session);
void SetPersonalityToQX32(shell::Session& session);

// A path as messages show it: up to 45 characters, else the first 45, " ... ", the rest.
QString DisplayPath(const QString& path);

// The progress panel's text while no database is open.
inline QString ClosedPanelText()
{
    return QStringLiteral("Database Closed ...");
}

// The text the contents box shows while no database is open.
QString ClosedStateText();

} // namespace quillmar::database
