// quillmar-cli: the core commands on a notes database, without a window.
// Exit 0 on success, 1 when a command is refused or fails, 2 on bad usage.

#include "shell/Product.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

namespace {

const char* const kUsage =
    "Usage: quillmar-cli COMMAND [ARGUMENTS]\n"
    "\n"
    "Runs Quillmar's commands on a notes database (.xrd) without a window.\n"
    "Confirmations are answered yes; messages go to standard error.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this text\n"
    "  --version      show the program's version\n";

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(quillmar::shell::ProductName());
    QTextStream out(stdout);
    QTextStream err(stderr);

    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        err << kUsage;
        return 2;
    }
    const QString command = args.constFirst();
    if (command == QLatin1String("-h") || command == QLatin1String("--help") ||
        command == QLatin1String("help")) {
        out << kUsage;
        return 0;
    }
    if (command == QLatin1String("--version")) {
        out << quillmar::shell::ProgramTitle() << '\n';
        return 0;
    }
    err << "quillmar-cli: unknown command '" << command << "'\n\n" << kUsage;
    return 2;
}
