// quillmar: the desktop program.
// Usage: quillmar ["][PATH[|BRANCH PATH]]["]

#include "MainWindow.h"
#include "MessageBox.h"
#include "frmIntro.h"
#include "shell/Clock.h"
#include "shell/Paths.h"
#include "shell/Product.h"
#include "shell/SettingsStore.h"
#include "shell/Startup.h"

#include <QApplication>
#include <QDir>
#include <QLockFile>

using namespace quillmar;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(shell::ProductName());
    QApplication::setApplicationDisplayName(shell::ProgramTitle());

    shell::SystemClock clock;
    shell::StartupLog log(QDir(shell::Paths::userDataFolder()).filePath(QStringLiteral("~ProgramStartupLogFile.txt")),
                          clock);
    log.step(QStringLiteral("Sub Main "), 1);
    log.step(QStringLiteral("Sub Main "), 2);
    gui::frmIntro intro;
    intro.show();
    log.step(QStringLiteral("Intro "), 1);
    log.step(QStringLiteral("Intro "), 2);
    log.step(QStringLiteral("Sub Main "), 3);
    QApplication::processEvents();
    log.step(QStringLiteral("Sub Main "), 5);

    // One copy per user unless "Multiple Sessions" allows more.
    QLockFile instance(QDir(shell::Paths::userDataFolder()).filePath(QStringLiteral("quillmar.lock")));
    {
        shell::SettingsStore settings;
        if (settings.main(QStringLiteral("Multiple Sessions"), QStringLiteral("No")) == QLatin1String("No") &&
            !instance.tryLock(0)) {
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
    for (int step = 1; step <= 14; ++step)
        log.step(QStringLiteral("Load Event "), step);
    window.show();
    intro.close();
    const QStringList args = QApplication::arguments().mid(1);
    window.startUp(args.join(QLatin1Char(' ')), &log);
    return QApplication::exec();
}
