// protect, unprotect and sort: commands that need an access level.

#include "Args.h"
#include "CliSession.h"
#include "Commands.h"

#include "branches/Branches.h"
#include "passwords/Passwords.h"
#include "session/DatabaseLock.h"
#include "session/NoteText.h"
#include "session/Selection.h"
#include "session/TreeStore.h"

#include <QTextStream>

namespace quillmar::cli {

int cmdProtect(const QStringList& args)
{
    Args a(args,
           {QStringLiteral("--owner-file"), QStringLiteral("--author-file"),
            QStringLiteral("--contributor-file"), QStringLiteral("--reader-file"),
            QStringLiteral("--privileges"), QStringLiteral("--password-file")},
           {});
    if (!a.ok() || a.positional.size() != 1 || !a.has(QStringLiteral("--owner-file")))
        return usageError(
            a.ok() ? QStringLiteral("usage: protect FILE --owner-file F [--author-file F] "
                                    "[--contributor-file F] [--reader-file F] "
                                    "[--privileges \"Print Copy Word eMail\"] [--password-file F]")
                   : a.errorText());
    passwords::PasswordsForm form;
    const std::pair<QString, QString*> files[] = {
        {QStringLiteral("--owner-file"), &form.owner},
        {QStringLiteral("--author-file"), &form.author},
        {QStringLiteral("--contributor-file"), &form.contributor},
        {QStringLiteral("--reader-file"), &form.reader}};
    for (const auto& [option, target] : files) {
        if (a.has(option) && !ReadPasswordFile(a.value(option), target))
            return 1;
    }
    if (const QString unknown =
            passwords::ReadPrivileges(a.value(QStringLiteral("--privileges")), &form);
        !unknown.isEmpty())
        return usageError(
            QStringLiteral("unknown privilege '%1' (Print, Copy, Word, eMail)").arg(unknown));
    CliSession cli;
    if (!OpenForCommand(cli, a))
        return 1;
    return ExitCode(passwords::ProtectDatabase(*cli.session, form));
}

int cmdUnprotect(const QStringList& args)
{
    Args a(args, {QStringLiteral("--password-file")}, {});
    if (!a.ok() || a.positional.size() != 1 || !a.has(QStringLiteral("--password-file")))
        return usageError(a.ok() ? QStringLiteral("usage: unprotect FILE --password-file F")
                                 : a.errorText());
    CliSession cli;
    if (!OpenForCommand(cli, a))
        return 1;
    return ExitCode(passwords::UnprotectDatabase(*cli.session));
}

int cmdSort(const QStringList& args)
{
    Args a(args, {QStringLiteral("--at"), QStringLiteral("--password-file")},
           {QStringLiteral("--on"), QStringLiteral("--off"), QStringLiteral("--deep")});
    const bool on = a.has(QStringLiteral("--on"));
    if (!a.ok() || a.positional.size() != 1 || !a.has(QStringLiteral("--at")) ||
        on == a.has(QStringLiteral("--off")))
        return usageError(a.ok()
                              ? QStringLiteral("usage: sort FILE --at PATH (--on|--off) [--deep] "
                                               "[--password-file F]")
                              : a.errorText());
    CliSession cli;
    if (!OpenForCommand(cli, a))
        return 1;
    shell::Session& s = *cli.session;
    outline::Node* node = NodeAtPath(s, a.value(QStringLiteral("--at")));
    if (!node) {
        QTextStream(stderr) << "No branch has the path: " << a.value(QStringLiteral("--at"))
                            << '\n';
        return 1;
    }
    const bool deep = a.has(QStringLiteral("--deep"));
    const shell::Result result = shell::RepeatWhileStale([&] {
        outline::Node* node = NodeAtPath(s, a.value(QStringLiteral("--at")));
        if (!node)
            return shell::Result{shell::Outcome::Refused, {}};
        editing::NodeClick(s, node);
        if (node->sorted() == on)
            return shell::Result{}; // already so, in the stored outline too
        const shell::CommandScope scope(s);
        const shell::Result changed = branches::SetSortStatus(s, on, deep);
        if (!changed.done())
            return changed;
        // A one-shot process has no later store: write the node's own flag now, under the lock.
        content::StructureLock lock(s);
        return scope.doneIf(lock && outline::StoreTreeInDB(s));
    });
    return ExitCode(result);
}

} // namespace quillmar::cli
