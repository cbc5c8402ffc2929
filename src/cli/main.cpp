// quillmar-cli: the core commands on a notes database, without a window.
// Exit 0 on success, 1 when a command is refused or fails, 2 on bad usage.

#include "Documents.h"
#include "Verb.h"
#include "ports/HugePages.h"
#include "ports/Product.h"

#include <QGuiApplication>
#include <QStringList>
#include <QTextStream>

namespace {

// The program's help, made from its commands.
QString usageText(const quillmar::cli::VerbList& verbs)
{
    QString text =
        QStringLiteral("Usage: quillmar-cli COMMAND [ARGUMENTS]\n"
                       "\n"
                       "Runs Quillmar's commands on a notes database (.xrd) without a window.\n"
                       "FILE may also be a database on a PostgreSQL server, given as\n"
                       "postgresql://USER@HOST:PORT/DATABASE?schema=SCHEMA (its password from\n"
                       "~/.pgpass or PGPASSWORD).\n"
                       "Confirmations are answered yes; messages go to standard error.\n"
                       "\n"
                       "Commands:\n");
    for (const auto& verb : verbs) {
        text += QStringLiteral("  ") + verb->name() + QLatin1Char(' ') + verb->usage() +
                QLatin1Char('\n');
        for (const QString& line : verb->summary().split(QLatin1Char('\n')))
            text += QStringLiteral("      ") + line + QLatin1Char('\n');
    }
    text += QStringLiteral(
        "\n"
        "A protected database needs --password-file F (the password on its first line) with\n"
        "every command that opens it. 'quillmar-cli COMMAND --help' describes a command.\n"
        "\n"
        "Options:\n"
        "  -h, --help     show this text\n"
        "  --version      show the program's version\n"
        "  --completion bash   print the bash completion script\n"
        "  --manpage      print the manual page (roff)\n");
    return text;
}

// Qt's own notices (a missing runtime folder and the like) are not the tool's messages:
// only its critical failures reach standard error.
void QtMessages(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        QTextStream(stderr) << text << '\n';
}

} // namespace

int main(int argc, char** argv)
{
    quillmar::shell::RestartWithHugePageHeap(argv);
    // Notes are converted with Qt's text document (Markdown among them), which needs the font
    // database of a GUI application; the window-less platform gives one without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QtMessages);
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(quillmar::shell::ProductName());
    QTextStream out(stdout);
    QTextStream err(stderr);

    const quillmar::cli::VerbList verbs = quillmar::cli::AllVerbs();
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        err << usageText(verbs);
        return 2;
    }
    const QString command = args.constFirst();
    if (command == QLatin1String("-h") || command == QLatin1String("--help") ||
        command == QLatin1String("help")) {
        out << usageText(verbs);
        return 0;
    }
    if (command == QLatin1String("--version")) {
        out << quillmar::shell::ProgramTitle() << '\n';
        return 0;
    }
    if (command == QLatin1String("--completion") && args.value(1) == QLatin1String("bash")) {
        out << quillmar::cli::BashCompletion(verbs);
        return 0;
    }
    if (command == QLatin1String("--manpage")) {
        out << quillmar::cli::ManualPage(verbs);
        return 0;
    }
    for (const auto& verb : verbs) {
        if (verb->name() == command) {
            out.flush();
            return verb->main(args.mid(1));
        }
    }
    err << "quillmar-cli: unknown command '" << command << "'\n\n" << usageText(verbs);
    return 2;
}
