// add, rename and delete: the program's structure commands on a branch.

#include "Args.h"
#include "CliSession.h"
#include "Commands.h"

#include "access/Access.h"
#include "editing/Branches.h"
#include "editing/Selection.h"

#include <QTextStream>

namespace quillmar::cli {

namespace {

// Runs a structure command on the branch at PATH. When another copy stored a newer outline
// the command is refused and the outline refreshed; it is then repeated on the fresh outline,
// as a user would after the message (a bounded number of times: copies may keep overtaking).
int onBranch(CliSession& cli, const QString& path,
             const std::function<bool(shell::Session&)>& command)
{
    shell::Session& s = *cli.session;
    for (int attempt = 0; attempt < 20; ++attempt) {
        outline::Node* node = NodeAtPath(s, path);
        if (!node) {
            QTextStream(stderr) << "No branch has the path: " << path << '\n';
            return 1;
        }
        editing::NodeClick(s, node);
        const int refreshes = s.StaleRefreshes;
        if (command(s))
            return 0;
        if (s.StaleRefreshes == refreshes)
            return 1; // refused for another reason, already told
    }
    return 1;
}

// A title as the dialog would take it; false (told on stderr) otherwise.
bool titleAccepted(const QString& title)
{
    if (title.isEmpty()) {
        QTextStream(stderr) << "Title must be supplied.\n";
        return false;
    }
    if (title.contains(QLatin1Char('\'')) || title.contains(QLatin1Char('|'))) {
        QTextStream(stderr)
            << "The characters ' and | are reserved and cannot be used in a title.\n";
        return false;
    }
    return true;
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
    const QString title = a.value(QStringLiteral("--title"));
    if (!titleAccepted(title))
        return 1;
    CliSession cli;
    if (!OpenForCommand(cli, a))
        return 1;
    const int option = a.has(QStringLiteral("--below"))   ? 1
                       : a.has(QStringLiteral("--above")) ? 2
                                                          : 0;
    return onBranch(cli, a.value(QStringLiteral("--at")), [&](shell::Session& s) {
        if (access::AccessDenied(s, access::Author))
            return false;
        s.SkipPlacementNotice = false;
        s.BranchImageChoice = 0;
        return editing::AddNewNodeToTree(s, title, option);
    });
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
    const QString title = a.value(QStringLiteral("--title"));
    if (!titleAccepted(title))
        return 1;
    CliSession cli;
    if (!OpenForCommand(cli, a))
        return 1;
    return onBranch(cli, a.value(QStringLiteral("--at")), [&](shell::Session& s) {
        const bool root = s.currentNode == s.outline.item(1);
        if (access::AccessDenied(s, root ? access::Owner : access::Author))
            return false;
        return editing::RenameCurrentNode(s, title, s.currentNode->selectedImage());
    });
}

int cmdDelete(const QStringList& args)
{
    Args a(args, {QStringLiteral("--at"), QStringLiteral("--password-file")}, {});
    if (!a.ok() || a.positional.size() != 1 || !a.has(QStringLiteral("--at")))
        return usageError(a.ok() ? QStringLiteral("usage: delete FILE --at PATH") : a.errorText());
    CliSession cli;
    if (!OpenForCommand(cli, a))
        return 1;
    return onBranch(cli, a.value(QStringLiteral("--at")), [&](shell::Session& s) {
        if (access::AccessDenied(s, access::Author))
            return false;
        if (s.currentNode == s.outline.item(1)) {
            s.messages.inform(
                QStringLiteral("Trash"), QStringLiteral("Deleting Part Of The Tree"),
                QStringLiteral("You cannot perform this operation on the 'Root' of the tree!"));
            return false;
        }
        return editing::DeleteNode(s, false); // confirmations are answered yes
    });
}

} // namespace quillmar::cli
