#pragma once
// Start-up: the start-up log and the choice and opening of the start-up database.

#include <QFile>
#include <QString>
#include <QStringList>

namespace quillmar::shell {
class Session;
class Clock;
} // namespace quillmar::shell

namespace quillmar::startup {

using shell::Clock;
using shell::Session;

// "~ProgramStartupLogFile.txt": a numbered trace of the start, new at every start, so that a
// start that hangs can be located. Lines: label + step ("##0") + "  ... " + the time.
class StartupLog
{
public:
    // Steps are kept with their times until open(), which starts the file anew and writes
    // them; from then on each step is written when it happens.
    explicit StartupLog(const QString& path, const Clock& clock);
    void open();
    void step(const QString& label, int number);
    void close() { file.close(); }
    QString path() const { return file.fileName(); }

private:
    void write(const QString& line);
    QFile file;
    const Clock& clock;
    QStringList waiting;
    bool opened = false;
};

// The command line without the surrounding double quotes.
QString StripCommandLineQuotes(const QString& commandLine);

// Hints shown in the contents box.
QString OpenOrCreateHint();  // " ...  Open an exiting database or create a new one  ..."
QString FirstDatabaseHint(); // seventeen spaces + "^...  Click on the 'New' button ..."

enum class StartupOutcome { Skipped, Tutorial, Missing, Unopenable, Opened, Refused, EndProgram };

// Chooses the start-up database ("Skip Startup Database", the command line with "|" and a
// branch path, "Startup Database", "Last Database", else the tutorial) and opens it.
StartupOutcome OpenStartupDatabase(Session& session, const QString& commandLine, StartupLog* log);

// The tutorial as shipped in the program folder (read-only where the program is installed).
QString TutorialDatabasePath();
// The user's own copy of the tutorial, made from the shipped one when missing; empty when it
// cannot be made.
QString UserTutorialPath();

} // namespace quillmar::startup
