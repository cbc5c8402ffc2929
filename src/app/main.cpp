// quillmar: the desktop program.
// Usage: quillmar ["][PATH[|BRANCH PATH]]["]

#include "MainWindow.h"
#include "MessageBox.h"
#include "SplashWindow.h"
#include "ports/Clock.h"
#include "ports/Paths.h"
#include "ports/Product.h"
#include "startup/Startup.h"
#include "store/SettingsStore.h"

#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QSocketNotifier>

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

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(shell::ProductName());
    QApplication::setApplicationDisplayName(shell::ProgramTitle());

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

    // One copy per user unless "Multiple Sessions" allows more.
    QLockFile instance(
        QDir(shell::Paths::userDataFolder()).filePath(QStringLiteral("quillmar.lock")));
    {
        shell::SettingsStore settings;
        if (!settings.isOn(shell::Setting::MultipleSessions) && !instance.tryLock(0)) {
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

    gui::MainWindow window;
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
    for (int step = 1; step <= 14; ++step)
        log.step(QStringLiteral("Load Event "), step);
    window.show();
    intro.close();
    const QStringList args = QApplication::arguments().mid(1);
    window.startUp(args.join(QLatin1Char(' ')), &log);
    return QApplication::exec();
}
