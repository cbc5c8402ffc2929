/*
 * Picks the database to open at program start, opens it and reports the result as a
 * StartupOutcome. With no path to go by it opens the tutorial; otherwise the path is checked for
 * existence and probed before its titles are loaded and it is opened. Progress goes as numbered
 * steps to an optional log, which holds them in memory until its file is opened.
 */
#include "Startup.h"

#include "database/KnownDatabases.h"
#include "database/OpenDatabase.h"
#include "ports/Clock.h"
#include "ports/Paths.h"
#include "ports/Product.h"
#include "session/Session.h"
#include "store/Locations.h"
#include "store/NotesStore.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTextStream>

namespace quillmar::startup {

using namespace quillmar::shell;

StartupLog::StartupLog(const QString& path, const Clock& clock) : file(path), clock(clock) {}

void StartupLog::open()
{
    // A second open would truncate the file and lose the steps already in it.
    if (opened)
        return;
    // Set whether or not the file opens: if it cannot be created, later steps go to write(), which
    // drops them, instead of piling up in waiting.
    opened = true;
    file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
    for (const QString& line : std::as_const(waiting))
        write(line);
    waiting.clear();
}

void StartupLog::step(const QString& label, int number)
{
    const QString line = label + QString::number(number) + QStringLiteral("  ... ") +
                         QLocale::system().toString(clock.now().time(), QLocale::LongFormat);
    if (opened)
        write(line);
    else
        waiting << line;
}

void StartupLog::write(const QString& line)
{
    if (!file.isOpen())
        return;
    QTextStream out(&file);
    out << line << '\n';
    // Two buffers are emptied for each line, the stream's and then the file's, so the last step
    // before a hang can still be read.
    out.flush();
    file.flush();
}

QString StripCommandLineQuotes(const QString& commandLine)
{
    QString line = commandLine.trimmed();
    // The size check leaves a lone quote as it is; two quotes become an empty line.
    if (line.startsWith(QLatin1Char('"')) && line.size() >= 2)
        line = line.mid(1, line.size() - 2);
    return line;
}

QString OpenOrCreateHint()
{
    return QStringLiteral(" ...  Open an exiting database or create a new one  ...");
}

QString FirstDatabaseHint()
{
    return QString(17, QLatin1Char(' ')) +
           QStringLiteral(
               "^...  Click on the 'New' button on the toolbar to start your first database  ...");
}

QString TutorialDatabasePath()
{
    return QDir(Paths::programFolder())
        .filePath(QStringLiteral("Databases/Quillmar Tutorial Database.xrd"));
}

QString UserTutorialPath()
{
    const QString copy = QDir(Paths::userDataFolder())
                             .filePath(QStringLiteral("Databases/Quillmar Tutorial Database.xrd"));
    // An existing copy is never replaced, since it may hold the user's notes.
    if (QFileInfo::exists(copy))
        return copy;
    // QFile::copy does not create missing folders.
    QDir().mkpath(QFileInfo(copy).absolutePath());
    if (!QFile::copy(TutorialDatabasePath(), copy))
        return QString();
    // The copy takes over the permissions of its source, so one made from a read-only file has to
    // be made writable.
    QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::WriteOwner);
    return copy;
}

namespace {

// Shared ending of the Skipped, Missing and Unopenable outcomes.
void noDatabase(Session& session)
{
    session.status.setContentsNotice(OpenOrCreateHint(), NoticeColour::Navy);
    session.status.hideBigPanel();
}

void log(StartupLog* l, int n)
{
    if (l)
        l->step(QStringLiteral("Activate Event "), n);
}

} // namespace

StartupOutcome OpenStartupDatabase(Session& session, const QString& commandLine,
                                   StartupLog* startupLog)
{
    // Tested first, so skipping wins even over a database named on the command line.
    if (session.settingOn(shell::Setting::SkipStartupDatabase)) {
        noDatabase(session);
        return StartupOutcome::Skipped;
    }
    log(startupLog, 8);
    QString path = session.setting(shell::Setting::StartupDatabase);
    if (path.isEmpty())
        path = session.setting(shell::Setting::LastDatabase);
    QString branchPath;
    const QString line = StripCommandLineQuotes(commandLine);
    if (!line.isEmpty()) {
        // Only the first bar separates: "a.xrd|Work|Plans" gives the path "a.xrd" and the branch
        // path "Work|Plans". A non-empty line replaces the path from the settings.
        const qsizetype bar = line.indexOf(QLatin1Char('|'));
        path = bar < 0 ? line : line.left(bar);
        branchPath = bar < 0 ? QString() : line.mid(bar + 1);
    }

    if (path.isEmpty()) {
        // First use: the tutorial.
        log(startupLog, 13);
        session.store.DBKindTag = QStringLiteral("QX32");
        // The user's own copy: the shipped file may not be writable, and notes typed into the
        // tutorial are the user's.
        const QString tutorial = UserTutorialPath();
        const database::OpenResult r = database::OpenDesiredDatabase(
            session, tutorial.isEmpty() ? TutorialDatabasePath() : tutorial);
        log(startupLog, 14);
        session.status.setContentsNotice(FirstDatabaseHint(), NoticeColour::Navy);
        log(startupLog, 15);
        if (startupLog)
            startupLog->close();
        // Unless the program is to end, the outcome is Tutorial whatever the open returned.
        return r == database::OpenResult::EndProgram ? StartupOutcome::EndProgram
                                                     : StartupOutcome::Tutorial;
    }
    if (!store::NotesDatabaseExists(path)) {
        session.messages.inform(QStringLiteral("Database"), QStringLiteral("Accesing A Database"),
                                ProductName() +
                                    QStringLiteral(" cannot locate the database you selected!") +
                                    QStringLiteral("\n\n") + database::DisplayPath(path));
        session.status.setStatus(OpenOrCreateHint());
        noDatabase(session);
        return StartupOutcome::Missing;
    }
    // The steps bracket the slow calls: a log ending at 9 points to the probe, at 10 to the
    // titles, at 11 to the open.
    log(startupLog, 9);
    {
        // Probe the file: opened by the engine and closed again at once.
        QString why;
        if (!store::ProbeNotesDatabase(path, &why)) {
            session.messages.inform(
                QStringLiteral("Database"), QStringLiteral("Accesing A Database"),
                ProductName() + QStringLiteral(" cannot locate the database '") +
                    database::DisplayPath(path) + QStringLiteral("' you selected!"));
            noDatabase(session);
            return StartupOutcome::Unopenable;
        }
    }
    log(startupLog, 10);
    database::LoadDBTitles(session, path);
    log(startupLog, 11);
    const database::OpenResult r = database::OpenDesiredDatabase(session, path, branchPath);
    log(startupLog, 12);
    if (startupLog)
        startupLog->close();
    switch (r) {
    case database::OpenResult::Opened:
        return StartupOutcome::Opened;
    case database::OpenResult::EndProgram:
        return StartupOutcome::EndProgram;
    // Results other than the two above, including ones added later, count as Refused.
    default:
        return StartupOutcome::Refused;
    }
}

} // namespace quillmar::startup
