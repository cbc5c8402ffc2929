// protect, unprotect and sort: commands that need an access level.

#include "CliSession.h"
#include "Commands.h"
#include "Verb.h"

#include "branches/Branches.h"
#include "passwords/Passwords.h"
#include "session/DatabaseLock.h"
#include "session/NoteText.h"
#include "session/Selection.h"
#include "session/TreeWriter.h"

#include <QTextStream>

namespace quillmar::cli {

namespace {

// Only the owner's file is required. Leaving out a role's file is not a request to remove that
// role's password; removal has its own flag, so a role can be given, removed or simply not
// mentioned.
class ProtectVerb : public Verb
{
public:
    QString name() const override { return QStringLiteral("protect"); }
    QString usage() const override
    {
        return QStringLiteral("FILE --owner-file F [--author-file F | --remove-author] "
                              "[--contributor-file F | --remove-contributor] "
                              "[--reader-file F | --remove-reader] "
                              "[--privileges \"Print Copy Word eMail\"]");
    }
    QString summary() const override
    {
        return QStringLiteral("protect the database with passwords (each file's first line)");
    }
    QList<Option> options() const override
    {
        return {{QStringLiteral("owner-file"), QStringLiteral("F"),
                 QStringLiteral("the Owner's password"), true},
                {QStringLiteral("author-file"), QStringLiteral("F"),
                 QStringLiteral("the Author's password")},
                {QStringLiteral("contributor-file"), QStringLiteral("F"),
                 QStringLiteral("the Contributor's password")},
                {QStringLiteral("reader-file"), QStringLiteral("F"),
                 QStringLiteral("the Reader's password")},
                {QStringLiteral("remove-author"), QString(),
                 QStringLiteral("remove the stored Author password (one not given is kept)")},
                {QStringLiteral("remove-contributor"), QString(),
                 QStringLiteral("remove the stored Contributor password")},
                {QStringLiteral("remove-reader"), QString(),
                 QStringLiteral("remove the stored Reader password")},
                {QStringLiteral("privileges"), QStringLiteral("WORDS"),
                 QStringLiteral("what a Reader may do: Print, Copy, Word, eMail")},
                PasswordFileOption()};
    }
    int run(Args& a) override;
};

class UnprotectVerb : public Verb
{
public:
    QString name() const override { return QStringLiteral("unprotect"); }
    QString usage() const override { return QStringLiteral("FILE --password-file F"); }
    QString summary() const override
    {
        return QStringLiteral("remove the protection (needs the owner password)");
    }
    QList<Option> options() const override { return {PasswordFileOption()}; }
    int run(Args& a) override;
};

// The option list cannot say that exactly one of --on and --off is needed, so both are listed as
// optional and run() enforces the rule.
class SortVerb : public Verb
{
public:
    QString name() const override { return QStringLiteral("sort"); }
    QString usage() const override
    {
        return QStringLiteral("FILE --at PATH (--on|--off) [--deep]");
    }
    QString summary() const override
    {
        return QStringLiteral(
            "change a branch's sort status; --deep changes the branches below too");
    }
    QList<Option> options() const override
    {
        return {{QStringLiteral("at"), QStringLiteral("PATH"), QStringLiteral("the branch"), true},
                {QStringLiteral("on"), QString(), QStringLiteral("sorted")},
                {QStringLiteral("off"), QString(), QStringLiteral("not sorted")},
                {QStringLiteral("deep"), QString(), QStringLiteral("the branches below it too")},
                PasswordFileOption()};
    }
    int run(Args& a) override;
};

} // namespace

int ProtectVerb::run(Args& a)
{
    // The options are checked and the password files read before the database is opened, so a bad
    // command line or an unreadable file ends the run without touching it.
    passwords::PasswordsForm form;
    // Pairs each option with the form field that receives its password. The pointers lead into
    // form, so form must stay where it is while the loop runs.
    const std::pair<QString, QString*> files[] = {
        {QStringLiteral("--owner-file"), &form.owner},
        {QStringLiteral("--author-file"), &form.author},
        {QStringLiteral("--contributor-file"), &form.contributor},
        {QStringLiteral("--reader-file"), &form.reader}};
    for (const auto& [option, target] : files) {
        // ReadPasswordFile has already written the reason to stderr, so nothing is added here. An
        // option that was not given leaves its field empty.
        if (a.has(option) && !ReadPasswordFile(a.value(option), target))
            return 1;
    }
    form.removeAuthor = a.has(QStringLiteral("--remove-author"));
    form.removeContributor = a.has(QStringLiteral("--remove-contributor"));
    form.removeReader = a.has(QStringLiteral("--remove-reader"));
    // A new password and the removal of the same role contradict each other. The command is
    // refused instead of letting one of the two win silently.
    if ((form.removeAuthor && a.has(QStringLiteral("--author-file"))) ||
        (form.removeContributor && a.has(QStringLiteral("--contributor-file"))) ||
        (form.removeReader && a.has(QStringLiteral("--reader-file"))))
        return usageError();
    // The returned text is the word that was not understood, and an empty one means there was
    // none. Without --privileges, value() yields an empty string here, and the stored privileges
    // are read into the form after opening.
    if (const QString unknown =
            passwords::ReadPrivileges(a.value(QStringLiteral("--privileges")), &form);
        !unknown.isEmpty())
        return cli::usageError(
            QStringLiteral("unknown privilege '%1' (Print, Copy, Word, eMail)").arg(unknown));
    // Opening has to come before the fallback below, because the stored privileges are read from
    // the open session.
    CliSession cli;
    if (!OpenForCommand(cli, a))
        return 1;
    // The Reader's privileges stay as they are unless --privileges gives new ones.
    if (!a.has(QStringLiteral("--privileges")))
        passwords::ReadPrivileges(cli.session->Passwords.readerPrivileges, &form);
    return ExitCode(passwords::ProtectDatabase(*cli.session, form));
}

int UnprotectVerb::run(Args& a)
{
    // No access check is made in this method. A refusal has to come from OpenForCommand or from
    // UnprotectDatabase, and either way the exit code is 1.
    CliSession cli;
    if (!OpenForCommand(cli, a))
        return 1;
    return ExitCode(passwords::UnprotectDatabase(*cli.session));
}

int SortVerb::run(Args& a)
{
    const bool on = a.has(QStringLiteral("--on"));
    // Equal values mean that both flags or neither were given: true == true for "--on --off",
    // false == false for none. Past this check, on alone tells which one it was.
    if (on == a.has(QStringLiteral("--off")))
        return usageError();
    CliSession cli;
    if (!OpenForCommand(cli, a))
        return 1;
    const bool deep = a.has(QStringLiteral("--deep"));
    // OnBranch may call this lambda more than once, on a reloaded outline, so it must take its
    // state from s on each call and keep no node pointer between calls. The captured references
    // stay valid because OnBranch returns before on and deep go out of scope.
    return OnBranch(cli, a.value(QStringLiteral("--at")), [&](shell::Session& s) {
        if (s.currentNode->sorted() == on)
            return shell::Result{}; // already so, in the stored outline too
        const shell::CommandScope scope(s);
        const shell::Result changed = branches::SetSortStatus(s, on, deep);
        // A change that was not done is passed on as it is, before the lock is taken and before
        // anything is stored.
        if (!changed.done())
            return changed;
        // A one-shot process has no later store: write the node's own flag now, under the lock.
        content::StructureLock lock(s);
        // The order of the && matters: without the lock the store is not attempted. The lock
        // object lives until the result has been computed, so the store runs entirely under it.
        return scope.doneIf(lock && outline::StoreTreeInDB(s));
    });
}

// The verb classes sit in an unnamed namespace, so this function is the way other files reach
// them. The list takes ownership of each verb.
void AddAccessVerbs(VerbList& verbs)
{
    verbs.push_back(std::make_unique<ProtectVerb>());
    verbs.push_back(std::make_unique<UnprotectVerb>());
    verbs.push_back(std::make_unique<SortVerb>());
}

} // namespace quillmar::cli
