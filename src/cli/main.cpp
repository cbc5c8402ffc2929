// quillmar-cli: the core commands on a notes database, without a window.
// Exit 0 on success, 1 when a command is refused or fails, 2 on bad usage.

#include "Commands.h"
#include "ports/Product.h"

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
    "Commands:\n"
    "  create FILE --title TITLE [--unsorted]\n"
    "      make a new notes database with one branch\n"
    "  tree FILE [--keys]\n"
    "      print the outline, two spaces per level (with --keys: a tab and the key)\n"
    "  note FILE --at PATH [--set-text TEXT]\n"
    "      print a branch's note as plain text, or save TEXT as its note;\n"
    "      PATH is the branch's titles from the root joined by \" ~ \"\n"
    "  check FILE\n"
    "      read-only soundness report: 0 sound, 1 problems found, 2 unreadable\n"
    "  generate FILE --branches N [--fanout F] [--note-bytes B] [--seed S]\n"
    "      a new database of N varied branches, for benchmarks and tests\n"
    "  protect FILE --owner-file F [--author-file F] [--contributor-file F]\n"
    "          [--reader-file F] [--privileges \"Print Copy Word eMail\"]\n"
    "      protect the database with passwords (each file's first line)\n"
    "  unprotect FILE --password-file F\n"
    "      remove the protection (needs the owner password)\n"
    "  add FILE --at PATH --title TITLE [--below|--above]\n"
    "      a new branch inside the branch at PATH (or just below or above it)\n"
    "  rename FILE --at PATH --title TITLE\n"
    "      rename the branch at PATH\n"
    "  delete FILE --at PATH\n"
    "      delete the branch at PATH with everything below it\n"
    "  sort FILE --at PATH (--on|--off) [--deep]\n"
    "      change a branch's sort status; --deep changes the branches below too\n"
    "\n"
    "A protected database needs --password-file F (the password on its first line) with\n"
    "every command that opens it.\n"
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
    const QStringList rest = args.mid(1);
    using namespace quillmar::cli;
    if (command == QLatin1String("create"))
        return cmdCreate(rest);
    if (command == QLatin1String("tree"))
        return cmdTree(rest);
    if (command == QLatin1String("note"))
        return cmdNote(rest);
    if (command == QLatin1String("check"))
        return cmdCheck(rest);
    if (command == QLatin1String("generate"))
        return cmdGenerate(rest);
    if (command == QLatin1String("protect"))
        return cmdProtect(rest);
    if (command == QLatin1String("unprotect"))
        return cmdUnprotect(rest);
    if (command == QLatin1String("sort"))
        return cmdSort(rest);
    if (command == QLatin1String("add"))
        return cmdAdd(rest);
    if (command == QLatin1String("rename"))
        return cmdRename(rest);
    if (command == QLatin1String("delete"))
        return cmdDelete(rest);
    err << "quillmar-cli: unknown command '" << command << "'\n\n" << kUsage;
    return 2;
}
