// quillmar: the desktop program.
// Usage: quillmar ["][PATH[|BRANCH PATH]]["]   (quillmar --help, quillmar --version)

#include "MainWindow.h"
#include "OpenRequests.h"
#include "help/SplashWindow.h"
#include "platform/MessageBox.h"
#include "ports/Clock.h"
#include "ports/HugePages.h"
#include "ports/Paths.h"
#include "ports/Product.h"
#include "startup/Startup.h"
#include "store/Locations.h"
#include "store/SettingsStore.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

using namespace quillmar;

namespace {

// SIGTERM (the end of a desktop session, a shutdown) closes the window as File / Exit does:
// the handler only writes a byte, the event loop does the closing.
int termPipe[2] = {-1, -1};

void onTerm(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(termPipe[0], &byte, 1);
}

// The arguments as one command line, a relative database path made absolute (the line may be
// handed to a copy running in another folder).
QString CommandLine(const QStringList& args)
{
    QString line = args.join(QLatin1Char(' '));
    const QString bare = startup::StripCommandLineQuotes(line);
    if (bare.isEmpty())
        return line;
    const qsizetype bar = bare.indexOf(QLatin1Char('|'));
    const QString path = bar < 0 ? bare : bare.left(bar);
    if (QFileInfo(path).isRelative() && path != QLatin1String("~NONE"))
        line = store::AbsoluteLocation(path) + (bar < 0 ? QString() : bare.mid(bar));
    return line;
}

} // namespace

int main(int argc, char** argv)
{
    shell::RestartWithHugePageHeap(argv);
    // Answered without a window (and without a display).
    if (argc == 2) {
        const QString option = QString::fromLocal8Bit(argv[1]);
        if (option == QLatin1String("--version")) {
            QTextStream(stdout) << shell::ProgramTitle() << '\n';
            return 0;
        }
        if (option == QLatin1String("--help") || option == QLatin1String("-h")) {
            QTextStream(stdout) << QStringLiteral(
                "Usage: quillmar [DATABASE[|BRANCH PATH]]\n"
                "\n"
                "Starts Quillmar, the outliner, with the notes database DATABASE (.xrd) open at\n"
                "the branch BRANCH PATH (titles from the root joined by \" ~ \"); without it, the\n"
                "database chosen in Preferences or the one open at the last exit. When Quillmar\n"
                "already runs, DATABASE opens in the running copy. DATABASE may also be a\n"
                "database on a PostgreSQL server: postgresql://USER@HOST:PORT/DATABASE?schema=S.\n"
                "\n"
                "Options:\n"
                "  -h, --help     show this text\n"
                "  --version      show the program's version\n"
                "\n"
                "quillmar-cli runs the same commands without a window: quillmar-cli --help.\n");
            return 0;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(shell::ProductName());

    shell::SystemClock clock;
    startup::StartupLog log(
        QDir(shell::Paths::userDataFolder()).filePath(QStringLiteral("~ProgramStartupLogFile.txt")),
        clock);
    log.step(QStringLiteral("Sub Main "), 1);
    log.step(QStringLiteral("Sub Main "), 2);
    gui::SplashWindow intro;
    intro.show();
    log.step(QStringLiteral("Intro "), 1);
    log.step(QStringLiteral("Intro "), 2);
    log.step(QStringLiteral("Sub Main "), 3);
    QApplication::processEvents();
    log.step(QStringLiteral("Sub Main "), 5);
    const QString commandLine = CommandLine(QApplication::arguments().mid(1));

    // One copy per user unless "Multiple Sessions" allows more.
    QLockFile instance(
        QDir(shell::Paths::userDataFolder()).filePath(QStringLiteral("quillmar.lock")));
    {
        shell::SettingsStore settings;
        if (!settings.isOn(shell::Setting::MultipleSessions) && !instance.tryLock(0)) {
            // A file given to this copy (a double-click on a ".xrd") opens in the running one.
            if (!commandLine.isEmpty() && gui::OpenRequests::handOver(commandLine)) {
                intro.close();
                return 0;
            }
            shell::MessageRequest r;
            r.ok = true;
            r.image = QStringLiteral("HandShake");
            r.title = QStringLiteral("Multiple Desktop Sessions");
            r.message = QStringLiteral("You already have ") + shell::ProductName() +
                        QStringLiteral(" running on your desktop ... we must terminate!");
            intro.close();
            gui::MessageBox::ask(r, nullptr);
            return 0;
        }
    }

    // This copy runs: its log is written now (a second start that hands its file over never
    // touches the running copy's log).
    log.open();
    gui::MainWindow window(QString(), nullptr, &log);
    gui::OpenRequests requests([&window](const QString& line) { window.openHandedOver(line); });
    std::unique_ptr<QSocketNotifier> termNotifier;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, termPipe) == 0) {
        termNotifier = std::make_unique<QSocketNotifier>(termPipe[1], QSocketNotifier::Read);
        QObject::connect(termNotifier.get(), &QSocketNotifier::activated, &window, [&window] {
            char byte = 0;
            [[maybe_unused]] const auto got = ::read(termPipe[1], &byte, 1);
            window.close();
            QApplication::quit();
        });
        struct sigaction action = {};
        action.sa_handler = onTerm;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &action, nullptr);
    }
    window.show();
    intro.close();
    // A start-up failure that ends the program has closed the window: no event loop then.
    if (!window.startUp(commandLine, &log))
        return 1;
    return QApplication::exec();
}
