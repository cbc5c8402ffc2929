// trash and restore: the branches deleted from a database, and bringing one back.

#include "CliSession.h"
#include "Commands.h"
#include "Verb.h"

#include "session/Trash.h"
#include "transfer/Transfer.h"

#include <QTextStream>

namespace quillmar::cli {

namespace {

// Looks up the deleted branches by the path of the opened database, so the open comes first and a
// failed one ends with 1 before any output. The number that starts a line is what restore takes as
// --id.
class TrashVerb : public Verb
{
public:
    QString name() const override { return QStringLiteral("trash"); }
    QString usage() const override { return QStringLiteral("FILE"); }
    QString summary() const override
    {
        return QStringLiteral("list the branches deleted from the database, newest first: number, "
                              "time deleted, branches, the path it had");
    }
    QList<Option> options() const override { return {PasswordFileOption()}; }
    int run(Args& a) override
    {
        CliSession cli;
        if (!OpenForCommand(cli, a))
            return 1;
        QTextStream out(stdout);
        // Tabs separate the four fields, and the time is turned into local time before it is
        // formatted. With no entries nothing is printed and the result is still 0.
        for (const trash::Entry& e : trash::Entries(cli.session->store.OpenDBPath))
            out << e.id << '\t' << e.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                << '\t' << e.branches << '\t' << e.path << '\n';
        return 0;
    }
};

// Checks --id before it opens the database, then settles the target branch and passes both to the
// restore.
class RestoreVerb : public Verb
{
public:
    QString name() const override { return QStringLiteral("restore"); }
    QString usage() const override { return QStringLiteral("FILE --id N [--at PATH]"); }
    QString summary() const override
    {
        return QStringLiteral("bring deleted branch N back under its former parent (or inside the "
                              "branch at PATH), with its keys where they are free");
    }
    QList<Option> options() const override
    {
        // The closing true makes --id required, so Verb::main answers a command line without it
        // with the usage line and run never starts.
        return {{QStringLiteral("id"), QStringLiteral("N"),
                 QStringLiteral("the number 'trash' lists"), true},
                {QStringLiteral("at"), QStringLiteral("PATH"),
                 QStringLiteral("the branch it goes inside instead")},
                PasswordFileOption()};
    }
    int run(Args& a) override
    {
        bool number = false;
        // toInt clears number for 3x, an empty value or one too large for an int. Zero and
        // negative numbers pass here and go on to the restore.
        const int id = a.value(QStringLiteral("--id")).toInt(&number);
        if (!number)
            return usageError();
        CliSession cli;
        if (!OpenForCommand(cli, a))
            return 1;
        shell::Session& s = *cli.session;
        // Stays empty without --at, which stands for the former parent.
        QString under;
        if (a.has(QStringLiteral("--at"))) {
            const outline::Node* node = NodeAtPath(s, a.value(QStringLiteral("--at")));
            if (!node)
                return 1;
            // Keeps the key, not the node, so a repeated restore does not lean on a pointer into
            // the outline.
            under = node->key();
        }
        return ExitCode(
            shell::RepeatWhileStale([&] { return transfer::RestoreDeletedBranch(s, id, under); }));
    }
};

} // namespace

void AddTrashVerbs(VerbList& verbs)
{
    verbs.push_back(std::make_unique<TrashVerb>());
    verbs.push_back(std::make_unique<RestoreVerb>());
}

} // namespace quillmar::cli
