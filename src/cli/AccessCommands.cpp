// protect, unprotect and sort: commands that need an access level.

#include "Args.h"
#include "CliSession.h"
#include "Commands.h"

#include "access/Access.h"
#include "content/DatabaseLock.h"
#include "content/NoteText.h"
#include "editing/Selection.h"
#include "outline/TreeStore.h"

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
    access::PasswordsForm form;
    const std::pair<QString, QString*> files[] = {
        {QStringLiteral("--owner-file"), &form.owner},
        {QStringLiteral("--author-file"), &form.author},
        {QStringLiteral("--contributor-file"), &form.contributor},
        {QStringLiteral("--reader-file"), &form.reader}};
    for (const auto& [option, target] : files) {
        if (a.has(option) && !ReadPasswordFile(a.value(option), target))
            return 1;
    }
    const QStringList words =
        a.value(QStringLiteral("--privileges")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& w : words) {
        if (w == QLatin1String("Print"))
            form.print = true;
        else if (w == QLatin1String("Copy"))
            form.copy = true;
        else if (w == QLatin1String("Word"))
            form.word = true;
        else if (w == QLatin1String("eMail"))
            form.email = true;
        else
            return usageError(
                QStringLiteral("unknown privilege '%1' (Print, Copy, Word, eMail)").arg(w));
    }
    CliSession cli;
    if (!OpenForCommand(cli, a))
        return 1;
    shell::Session& s = *cli.session;
    if (!content::CheckEdits(s) || access::AccessDenied(s, access::Owner))
        return 1;
    return access::ApplyPasswordProtection(s, form) ? 0 : 1;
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
    shell::Session& s = *cli.session;
    if (access::AccessDenied(s, access::Owner))
        return 1;
    return access::RemovePasswordProtection(s) ? 0 : 1;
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
    const QString deepAnswer =
        a.has(QStringLiteral("--deep")) ? QStringLiteral("Yes") : QStringLiteral("No");
    // Repeated on a fresh outline when another copy's store made this one stale, as a user
    // would after the message (a bounded number of times: copies may keep overtaking).
    for (int attempt = 0; attempt < 20; ++attempt) {
        node = NodeAtPath(s, a.value(QStringLiteral("--at")));
        if (!node)
            return 1;
        editing::NodeClick(s, node);
        if (node->sorted() == on)
            return 0; // already so, in the stored outline too
        const int refreshes = s.StaleRefreshes;
        // The first question is answered yes; the second (the branches below) as --deep says.
        cli.dialogs.answers = {QStringLiteral("Yes"), deepAnswer};
        editing::ChangeSortStatus(s);
        if (s.StaleRefreshes != refreshes)
            continue;
        node = NodeAtPath(s, a.value(QStringLiteral("--at")));
        if (!node || node->sorted() != on)
            return 1; // refused (access level), already told
        // A one-shot process has no later store: write the node's own flag now, under the lock.
        {
            content::StructureLock lock(s);
            if (lock && outline::StoreTreeInDB(s))
                return 0;
        }
        if (s.StaleRefreshes == refreshes)
            return 1;
    }
    return 1;
}

} // namespace quillmar::cli
