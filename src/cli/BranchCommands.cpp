// add, rename and delete: the program's structure commands on a branch.

#include "CliSession.h"
#include "Commands.h"
#include "Verb.h"

#include "branches/Branches.h"
#include "session/Selection.h"

#include <QTextStream>

namespace quillmar::cli {

namespace {

// Puts the new branch in one of three places relative to PATH. Inside is the default, and each of
// the two flags replaces it.
class AddVerb : public Verb
{
public:
    QString name() const override { return QStringLiteral("add"); }
    QString usage() const override
    {
        return QStringLiteral("FILE --at PATH --title TITLE [--below|--above]");
    }
    QString summary() const override
    {
        return QStringLiteral("a new branch inside the branch at PATH (or just below or above it)");
    }
    QList<Option> options() const override
    {
        return {
            {QStringLiteral("at"), QStringLiteral("PATH"), QStringLiteral("the branch to add at"),
             true},
            {QStringLiteral("title"), QStringLiteral("TITLE"),
             QStringLiteral("the new branch's title"), true},
            {QStringLiteral("below"), QString(), QStringLiteral("just below the branch at PATH")},
            {QStringLiteral("above"), QString(), QStringLiteral("just above the branch at PATH")},
            PasswordFileOption()};
    }
    int run(Args& a) override;
};

// PATH names the branch by its old title. After "A ~ B" is renamed to C, the next command has to
// ask for "A ~ C".
class RenameVerb : public Verb
{
public:
    QString name() const override { return QStringLiteral("rename"); }
    QString usage() const override { return QStringLiteral("FILE --at PATH --title TITLE"); }
    QString summary() const override { return QStringLiteral("rename the branch at PATH"); }
    QList<Option> options() const override
    {
        return {{QStringLiteral("at"), QStringLiteral("PATH"),
                 QStringLiteral("the branch to rename"), true},
                {QStringLiteral("title"), QStringLiteral("TITLE"), QStringLiteral("its new title"),
                 true},
                PasswordFileOption()};
    }
    int run(Args& a) override;
};

// Takes no confirmation on the command line. The one choice left to the user is --no-trash, which
// decides what happens when the trash copy cannot be written.
class DeleteVerb : public Verb
{
public:
    QString name() const override { return QStringLiteral("delete"); }
    QString usage() const override { return QStringLiteral("FILE --at PATH"); }
    QString summary() const override
    {
        return QStringLiteral("delete the branch at PATH with everything below it");
    }
    QList<Option> options() const override
    {
        return {{QStringLiteral("at"), QStringLiteral("PATH"),
                 QStringLiteral("the branch to delete"), true},
                {QStringLiteral("no-trash"), QString(),
                 QStringLiteral("delete it for good even when no copy can be kept in the trash")},
                PasswordFileOption()};
    }
    int run(Args& a) override;
};

} // namespace

// Fails with a usage error before the database is opened when the place is contradictory; every
// later failure gives 1.
int AddVerb::run(Args& a)
{
    // Only both flags together are refused. Neither is fine and means inside.
    if (a.has(QStringLiteral("--below")) && a.has(QStringLiteral("--above")))
        return usageError();
    CliSession cli;
    if (!OpenForCommand(cli, a))
        return 1;
    editing::NewBranch branch;
    branch.title = a.value(QStringLiteral("--title"));
    // The order of these tests does not matter, since the case with both flags has already been
    // turned away.
    branch.addOption = a.has(QStringLiteral("--below"))   ? editing::kAddBelow
                       : a.has(QStringLiteral("--above")) ? editing::kAddAbove
                                                          : editing::kAddInside;
    // OnBranch calls the lambda before it returns, so the reference to the local branch stays
    // valid, also when a stale try is repeated with the same title and place.
    return OnBranch(cli, a.value(QStringLiteral("--at")),
                    [&](shell::Session& s) { return branches::AddBranch(s, branch); });
}

// The branch is looked up by its old path on every try. That still works in a repeat, because a
// try is repeated only when its result was stale.
int RenameVerb::run(Args& a)
{
    CliSession cli;
    if (!OpenForCommand(cli, a))
        return 1;
    const QString title = a.value(QStringLiteral("--title"));
    return OnBranch(cli, a.value(QStringLiteral("--at")),
                    [&](shell::Session& s) { return branches::RenameBranch(s, title); });
}

// The answers for the dialogs belong to this command's own CliSession, so a "No" set here cannot
// reach another command.
int DeleteVerb::run(Args& a)
{
    CliSession cli;
    if (!OpenForCommand(cli, a))
        return 1;
    // Confirmations are answered yes, but for the one question a delete without asking still
    // asks: whether to delete for good when the trash copy cannot be written. No, unless
    // --no-trash says so.
    if (!a.has(QStringLiteral("--no-trash")))
        cli.dialogs.answers = {QStringLiteral("No")};
    // Runs after the answers are set, because the question about the trash can come up inside
    // DeleteBranch. The branch to delete is not passed: DeleteBranch gets the session in which
    // OnBranch has just selected it.
    return OnBranch(cli, a.value(QStringLiteral("--at")),
                    [&](shell::Session& s) { return branches::DeleteBranch(s, false); });
}

// Gives the list one object for each of the three structure commands. A class defined above but
// not added here would never be offered.
void AddBranchVerbs(VerbList& verbs)
{
    verbs.push_back(std::make_unique<AddVerb>());
    verbs.push_back(std::make_unique<RenameVerb>());
    verbs.push_back(std::make_unique<DeleteVerb>());
}

} // namespace quillmar::cli
