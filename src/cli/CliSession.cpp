/*
 * Sets up the Session a command runs in, opens a database into it and turns results into terminal
 * output and exit codes. The session is built over ports owned by the same CliSession, with
 * TerminalProgress as its status display. OpenAndLoad has to succeed before NodeAtPath or OnBranch
 * can find a path in the outline. ReadPasswordFile needs no session, so commands can call it
 * before opening anything.
 */
#include "CliSession.h"

#include "Commands.h"
#include "database/OpenDatabase.h"
#include "ports/Paths.h"
#include "session/Sealing.h"
#include "session/Selection.h"
#include "store/Locations.h"
#include "store/Schema.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTextStream>
#include <unistd.h>

namespace quillmar::cli {

// One flag for the whole process, returned by reference so that the caller can set it.
bool& TerminalProgress::quiet()
{
    static bool value = false;
    return value;
}

void TerminalProgress::beginProgress(const QString& what, bool)
{
    // Work can nest, and only the outermost call sets the label and starts the clock. For begin,
    // begin, end, end the depth goes 1, 2, 1, 0, and the closing line waits for the last end.
    if (depth++ > 0)
        return;
    work = what;
    // No real percentage equals -1, so even a first report of 0 counts as a change.
    shown = -1;
    printed = false;
    since.start();
}

bool TerminalProgress::progress(int percent)
{
    // Quick work shows nothing: progress starts after half a second (or
    // QUILLMAR_PROGRESS_DELAY_MS).
    static const int delay = [] {
        // Read once per process. An unset, non-numeric or negative value gives 500; 0 shows
        // progress at once.
        bool ok = false;
        const int ms = qEnvironmentVariableIntValue("QUILLMAR_PROGRESS_DELAY_MS", &ok);
        return ok && ms >= 0 ? ms : 500;
    }();
    if (depth == 0 || quiet() || percent == shown || since.elapsed() < delay ||
        !isatty(STDERR_FILENO))
        return true;
    shown = percent;
    printed = true;
    QTextStream(stderr) << '\r' << work << ' ' << percent << '%';
    return true;
}

void TerminalProgress::endProgress()
{
    // An end without a begin is ignored, so the depth cannot fall below zero.
    if (depth == 0 || --depth > 0)
        return;
    if (printed)
        QTextStream(stderr) << '\r' << work << " 100%\n";
    printed = false;
}

CliSession::CliSession()
{
    // The struct declares session after the port objects, so it is built after them and destroyed
    // before them.
    shell::Ports ports{dialogs, status, editor, clock, random, shell::Paths::programFolder()};
    session = std::make_unique<shell::Session>(ports);
}

CliSession::~CliSession()
{
    // This runs before the members are destroyed, so the session still exists during the cleanup.
    shell::Paths::CleanUpTempFiles();
}

bool OpenAndLoad(CliSession& cli, const QString& path)
{
    shell::Session& session = *cli.session;
    if (!store::NotesDatabaseExists(path)) {
        QTextStream(stderr) << "No such notes database: " << path << '\n';
        return false;
    }
    return database::OpenDesiredDatabase(session, path) == database::OpenResult::Opened &&
           session.store.DBIsOpen && session.outline.count() > 0;
}

bool ReadPasswordFile(const QString& file, QString* password)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        QTextStream(stderr) << "Cannot read the password file: " << file << '\n';
        return false;
    }
    // The first line only, and a bounded one: a line past 4 KB, or a device that never ends
    // (/dev/zero), is refused, not read forever.
    constexpr qint64 kLongest = 4096;
    // The two extra bytes leave room for a line end: 4096 bytes plus "\r\n" are read whole and
    // accepted, while 4097 bytes plus "\n" are still too long after chopping.
    QByteArray line = f.readLine(kLongest + 2);
    const bool ended = line.endsWith('\n') || f.atEnd();
    // Only line-end characters go; trailing spaces remain part of the password.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (!ended || line.size() > kLongest) {
        content::WipeText(line);
        QTextStream(stderr) << "The first line of " << file << " is longer than " << kLongest
                            << " bytes; it is not taken as a password.\n";
        return false;
    }
    // Bytes that are not UTF-8 would all turn into the same replacement character, so that
    // different files would unlock alike: such a file is refused.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(line);
    content::WipeText(line);
    if (utf8.hasError()) {
        content::WipeText(text);
        QTextStream(stderr) << "The first line of " << file
                            << " is not UTF-8 text; it is not taken as a password.\n";
        return false;
    }
    content::WipeText(*password);
    *password = std::move(text);
    return true;
}

outline::Node* NodeAtPath(shell::Session& session, const QString& path)
{
    outline::Node* node = session.outline.itemByFullPath(path);
    if (!node)
        session.messages.plain(QStringLiteral("No branch has the path: ") + path);
    return node;
}

int OnBranch(CliSession& cli, const QString& path,
             const std::function<shell::Result(shell::Session&)>& command)
{
    shell::Session& s = *cli.session;
    // The path is looked up afresh on each attempt, since node pointers from an outline that has
    // been replaced must not be reused.
    const shell::Result result = shell::RepeatWhileStale([&] {
        outline::Node* node = NodeAtPath(s, path);
        if (!node)
            return shell::Result{shell::Outcome::Refused, {}};
        editing::NodeClick(s, node);
        return command(s);
    });
    return ExitCode(result);
}

} // namespace quillmar::cli
