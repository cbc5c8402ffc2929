// create, tree and note.

#include "CliSession.h"
#include "Commands.h"
#include "Verb.h"

#include "database/Seeding.h"
#include "model/TreeText.h"
#include "session/NoteText.h"
#include "session/Sealing.h"
#include "session/Selection.h"

#include <QFileInfo>
#include <QTextStream>

namespace quillmar::cli {

namespace {

// The one command here that does not go through OpenForCommand: there is no database to open yet,
// and so no password option either.
class CreateVerb : public Verb
{
public:
    QString name() const override { return QStringLiteral("create"); }
    QString usage() const override { return QStringLiteral("FILE --title TITLE [--unsorted]"); }
    QString summary() const override
    {
        return QStringLiteral("make a new notes database with one branch");
    }
    QList<Option> options() const override
    {
        return {{QStringLiteral("title"), QStringLiteral("TITLE"),
                 QStringLiteral("the root branch's title"), true},
                {QStringLiteral("unsorted"), QString(),
                 QStringLiteral("its branches are not kept sorted")}};
    }
    int run(Args& a) override;
};

// Prints the outline from the loaded session and marks the branches whose keys are among the
// sealed ones.
class TreeVerb : public Verb
{
public:
    QString name() const override { return QStringLiteral("tree"); }
    QString usage() const override { return QStringLiteral("FILE [--keys]"); }
    QString summary() const override
    {
        return QStringLiteral(
            "print the outline, two spaces per level, \" [protected]\" after a protected "
            "branch\n(with --keys: a tab and the key)");
    }
    QList<Option> options() const override
    {
        return {{QStringLiteral("keys"), QString(),
                 QStringLiteral("print each branch's key after a tab")},
                PasswordFileOption()};
    }
    int run(Args& a) override;
};

// Reads or writes one note, depending on whether --set-text is given. It takes a passphrase
// besides the database password, because a protected note stays unreadable after the database is
// open.
class NoteVerb : public Verb
{
public:
    QString name() const override { return QStringLiteral("note"); }
    QString usage() const override { return QStringLiteral("FILE --at PATH [--set-text TEXT]"); }
    QString summary() const override
    {
        return QStringLiteral("print a branch's note as plain text, or save TEXT as its "
                              "note;\nPATH is the branch's titles from the root joined by \" ~ \"");
    }
    QList<Option> options() const override
    {
        return {{QStringLiteral("at"), QStringLiteral("PATH"),
                 QStringLiteral("the branch: its titles from the root joined by \" ~ \""), true},
                {QStringLiteral("set-text"), QStringLiteral("TEXT"),
                 QStringLiteral("save TEXT as the branch's note")},
                PasswordFileOption(),
                PassphraseFileOption()};
    }
    int run(Args& a) override;
};

} // namespace

// Every outcome but done becomes 1, a refusal included. The value 2 is kept for usage errors.
int ExitCode(const shell::Result& result)
{
    return result.done() ? 0 : 1;
}

// Returns 2 so that a script can tell a wrong command line from a command that failed. The text
// goes to stderr and leaves stdout empty.
int usageError(const QString& text)
{
    QTextStream(stderr) << "quillmar-cli: " << text << "\nSee 'quillmar-cli --help'.\n";
    return 2;
}

// Both secrets are put in place before OpenAndLoad runs, and a file that cannot be read stops the
// command before the database is touched. The caller must have made sure that FILE was given,
// since constFirst() needs a non-empty list.
bool OpenForCommand(CliSession& cli, const Args& a)
{
    if (a.has(QStringLiteral("--password-file"))) {
        QString password;
        if (!ReadPasswordFile(a.value(QStringLiteral("--password-file")), &password))
            return false;
        cli.dialogs.password = password;
    }
    if (a.has(QStringLiteral("--passphrase-file")) &&
        !ReadPasswordFile(a.value(QStringLiteral("--passphrase-file")),
                          &cli.session->PassphraseToTry))
        return false;
    return OpenAndLoad(cli, a.positional.constFirst());
}

// The last argument says whether branches are kept sorted, so the flag is negated: without
// --unsorted it is true.
int CreateVerb::run(Args& a)
{
    CliSession cli;
    return ExitCode(database::CreateDatabaseFile(*cli.session, a.positional.constFirst(),
                                                 a.value(QStringLiteral("--title")),
                                                 !a.has(QStringLiteral("--unsorted"))));
}

int TreeVerb::run(Args& a)
{
    CliSession cli;
    shell::Session& s = *cli.session;
    if (!OpenForCommand(cli, a))
        return 1;
    const bool keys = a.has(QStringLiteral("--keys"));
    // Fetched before the first line is printed, so a failure leaves no half outline on stdout. No
    // value means the keys could not be read, which is different from an empty set.
    const std::optional<QSet<QString>> sealed = content::SealedKeys(s);
    if (!sealed) {
        s.store.ShowAccessFailure(s.store.NotesDB.errorText());
        return 1;
    }
    QTextStream out(stdout);
    // Pre-order walk with the depth of each node.
    std::vector<std::pair<const outline::Node*, int>> stack;
    // Pushed in reverse because the stack gives back the last one first. For top branches A and B,
    // B goes in and then A; A comes out first, its children land above B, and all of them are
    // printed before B.
    for (auto it = s.outline.topLevel().rbegin(); it != s.outline.topLevel().rend(); ++it)
        stack.emplace_back(*it, 0);
    QString line;
    while (!stack.empty()) {
        // Copied, not referenced: pop_back() destroys the element.
        const auto [node, depth] = stack.back();
        stack.pop_back();
        // fill() also sets the length, which clears the previous line: depth 0 gives an empty
        // string, depth 2 four spaces.
        line.fill(QLatin1Char(' '), depth * 2);
        line += node->text();
        if (sealed->contains(node->key()))
            line += QStringLiteral(" [protected]");
        if (keys)
            line += QLatin1Char('\t') + node->key();
        out << line << '\n';
        const auto& kids = node->childList();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            stack.emplace_back(*it, depth + 1);
    }
    return 0;
}

int NoteVerb::run(Args& a)
{
    CliSession cli;
    shell::Session& s = *cli.session;
    if (!OpenForCommand(cli, a))
        return 1;
    outline::Node* node = NodeAtPath(s, a.value(QStringLiteral("--at")));
    // Selecting the branch has to come before NoteSealed and the editor's text are used, as both
    // are read for the selected branch.
    if (!node || !editing::NodeClick(s, node))
        return 1; // its record is missing (told)
    // Stands before the save as well as the print, so a sealed note is neither shown nor
    // overwritten.
    if (s.NoteSealed) {
        QTextStream(stderr) << "The branch is protected and its note cannot be read: give its "
                               "passphrase with --passphrase-file (a wrong one unlocks "
                               "nothing).\n";
        return 1;
    }
    // Asks whether the option was given, not whether it has text: --set-text "" saves an empty
    // note and does not print the old one.
    if (a.has(QStringLiteral("--set-text")))
        return ExitCode(content::SaveNoteText(s, a.value(QStringLiteral("--set-text"))));
    QTextStream(stdout) << cli.editor.plainText() << '\n';
    return 0;
}

// The commands are added in the order create, tree, note, and the list owns them.
void AddBasicVerbs(VerbList& verbs)
{
    verbs.push_back(std::make_unique<CreateVerb>());
    verbs.push_back(std::make_unique<TreeVerb>());
    verbs.push_back(std::make_unique<NoteVerb>());
}

} // namespace quillmar::cli
