// add, rename and delete: the program's structure commands on a branch.

#include "Args.h"
#include "CliSession.h"
#include "Commands.h"

#include "branches/Branches.h"
#include "session/Selection.h"

#include <QTextStream>

namespace quillmar::cli {

namespace {

// Runs a structure command on the branch at PATH, made current first. When another copy
// stored a newer outline meanwhile the command is repeated on the fresh one.
int onBranch(CliSession& cli, const QString& path,
             const std::function<shell::Result(shell::Session&)>& command)
{
    shell::Session& s = *cli.session;
    const shell::Result result = shell::RepeatWhileStale([&] {
        outline::Node* node = NodeAtPath(s, path);
        if (!node) {
            s.messages.plain(QStringLiteral("No branch has the path: ") + path);
            return shell::Result{shell::Outcome::Refused, {}};
        }
        editing::NodeClick(s, node);
        return command(s);
    });
    return ExitCode(result);
}

} // namespace

int cmdAdd(const QStringList& args)
{
    Args a(args,
           {QStringLiteral("--at"), QStringLiteral("--title"), QStringLiteral("--password-file")},
           {QStringLiteral("--below"), QStringLiteral("--above")});
    if (!a.ok() || a.positional.size() != 1 || !a.has(QStringLiteral("--at")) ||
        !a.has(QStringLiteral("--title")) ||
        (a.has(QStringLiteral("--below")) && a.has(QStringLiteral("--above"))))
        return usageError(
            a.ok() ? QStringLiteral("usage: add FILE --at PATH --title TITLE [--below|--above]")
                   : a.errorText());
    CliSession cli;
    if (!OpenForCommand(cli, a))
        return 1;
    editing::NewBranch branch;
    branch.title = a.value(QStringLiteral("--title"));
    branch.addOption = a.has(QStringLiteral("--below"))   ? editing::kAddBelow
                       : a.has(QStringLiteral("--above")) ? editing::kAddAbove
                                                          : editing::kAddInside;
    return onBranch(cli, a.value(QStringLiteral("--at")),
                    [&](shell::Session& s) { return branches::AddBranch(s, branch); });
}

int cmdRename(const QStringList& args)
{
    Args a(args,
           {QStringLiteral("--at"), QStringLiteral("--title"), QStringLiteral("--password-file")},
           {});
    if (!a.ok() || a.positional.size() != 1 || !a.has(QStringLiteral("--at")) ||
        !a.has(QStringLiteral("--title")))
        return usageError(a.ok() ? QStringLiteral("usage: rename FILE --at PATH --title TITLE")
                                 : a.errorText());
    CliSession cli;
    if (!OpenForCommand(cli, a))
        return 1;
    const QString title = a.value(QStringLiteral("--title"));
    return onBranch(cli, a.value(QStringLiteral("--at")),
                    [&](shell::Session& s) { return branches::RenameBranch(s, title); });
}

int cmdDelete(const QStringList& args)
{
    Args a(args, {QStringLiteral("--at"), QStringLiteral("--password-file")}, {});
    if (!a.ok() || a.positional.size() != 1 || !a.has(QStringLiteral("--at")))
        return usageError(a.ok() ? QStringLiteral("usage: delete FILE --at PATH") : a.errorText());
    CliSession cli;
    if (!OpenForCommand(cli, a))
        return 1;
    // Confirmations are answered yes.
    return onBranch(cli, a.value(QStringLiteral("--at")),
                    [&](shell::Session& s) { return branches::DeleteBranch(s, false); });
}

} // namespace quillmar::cli
