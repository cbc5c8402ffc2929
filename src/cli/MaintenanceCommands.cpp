// compact, copy-database and info: the open database file as a whole.

#include "CliSession.h"
#include "Commands.h"
#include "Verb.h"

#include "maintenance/Maintenance.h"
#include "session/Access.h"
#include "session/Sealing.h"
#include "store/Locations.h"
#include "store/NoteHistory.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTextStream>

namespace quillmar::cli {

namespace {

// Compacting asks for Owner access on top of a successful opening. The check has to follow
// OpenForCommand, since it is made on the opened session.
class CompactVerb : public Verb
{
public:
    QString name() const override { return QStringLiteral("compact"); }
    QString usage() const override { return QStringLiteral("FILE"); }
    QString summary() const override
    {
        return QStringLiteral("compact the database in place (a backup copy is kept if it fails)");
    }
    QList<Option> options() const override { return {PasswordFileOption()}; }
    int run(Args& a) override
    {
        // The session belongs to this local object, so references taken from it hold until run
        // returns and no longer.
        CliSession cli;
        if (!OpenForCommand(cli, a))
            return 1;
        shell::Session& s = *cli.session;
        if (access::AccessDenied(s, access::Owner))
            return 1;
        return ExitCode(maintenance::CompactDatabase(s));
    }
};

// The target comes from --to, which is declared as required: Verb::main refuses a command line
// without it before run is called, so no test for it is needed here.
class CopyDatabaseVerb : public Verb
{
public:
    QString name() const override { return QStringLiteral("copy-database"); }
    QString usage() const override { return QStringLiteral("FILE --to NEW.xrd"); }
    QString summary() const override
    {
        return QStringLiteral("a consistent copy of the database, its root titled with the new "
                              "file's name");
    }
    QList<Option> options() const override
    {
        return {{QStringLiteral("to"), QStringLiteral("NEW"),
                 QStringLiteral("the copy: a file (replaced when it exists) or a server "
                                "address whose schema holds no notes database yet"),
                 true},
                PasswordFileOption()};
    }
    int run(Args& a) override
    {
        CliSession cli;
        if (!OpenForCommand(cli, a))
            return 1;
        // A relative target is made absolute before it is handed over, and the outcome of the copy
        // becomes the exit status.
        return ExitCode(maintenance::CopyDatabase(
            *cli.session, store::AbsoluteLocation(a.value(QStringLiteral("--to")))));
    }
};

// Prints one labelled value a line. The path and the modification time come from the location, the
// size from the open database, and the branch count from the outline in memory.
class InfoVerb : public Verb
{
public:
    QString name() const override { return QStringLiteral("info"); }
    QString usage() const override { return QStringLiteral("FILE"); }
    QString summary() const override
    {
        return QStringLiteral("the file's path, modification time, size, branch count, "
                              "protection and protected branches");
    }
    QList<Option> options() const override { return {PasswordFileOption()}; }
    int run(Args& a) override
    {
        CliSession cli;
        if (!OpenForCommand(cli, a))
            return 1;
        shell::Session& s = *cli.session;
        const QFileInfo file(s.store.OpenDBPath);
        // An empty optional means that the protected branches could not be determined. It is
        // printed as "?", which keeps it apart from a true count of 0.
        const std::optional<QSet<QString>> sealed = content::SealedKeys(s);
        QTextStream out(stdout);
        out << "path: " << QDir::toNativeSeparators(store::AbsoluteLocation(s.store.OpenDBPath))
            << '\n'
            << "modified: " << file.lastModified().toString(Qt::ISODate) << '\n'
            << "size: " << maintenance::GroupedBytes(store::NotesDatabaseBytes(s.store.NotesDB))
            << " bytes\n"
            << "branches: " << s.outline.count() << '\n'
            << "protected: " << (s.Passwords.isProtected() ? "yes" : "no") << '\n'
            << "protected branches: " << (sealed ? QString::number(sealed->size()) : "?") << '\n';
        // The history line is left out when HistorySize returns false, and the exit status stays
        // 0. A script that reads this output has to cope with its absence.
        qint64 revisions = 0, bytes = 0;
        if (store::HistorySize(s.store.NotesDB, &revisions, &bytes))
            out << "note history: " << revisions << " revisions, "
                << maintenance::GroupedBytes(bytes) << " bytes\n";
        return 0;
    }
};

} // namespace

// Each verb is handed to the list as a unique_ptr, so the list owns it. A verb added here also
// needs its name in the order list of AllVerbs.
void AddMaintenanceVerbs(VerbList& verbs)
{
    verbs.push_back(std::make_unique<CompactVerb>());
    verbs.push_back(std::make_unique<CopyDatabaseVerb>());
    verbs.push_back(std::make_unique<InfoVerb>());
}

} // namespace quillmar::cli
