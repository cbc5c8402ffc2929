// create, tree and note.

#include "Args.h"
#include "CliSession.h"
#include "Commands.h"

#include "database/Seeding.h"
#include "model/TreeText.h"
#include "session/NoteText.h"
#include "session/Selection.h"

#include <QFileInfo>
#include <QTextStream>

namespace quillmar::cli {

int ExitCode(const shell::Result& result)
{
    return result.done() ? 0 : 1;
}

int usageError(const QString& text)
{
    QTextStream(stderr) << "quillmar-cli: " << text << "\nSee 'quillmar-cli --help'.\n";
    return 2;
}

bool OpenForCommand(CliSession& cli, const Args& a)
{
    if (a.has(QStringLiteral("--password-file"))) {
        QString password;
        if (!ReadPasswordFile(a.value(QStringLiteral("--password-file")), &password))
            return false;
        cli.dialogs.password = password;
    }
    return OpenAndLoad(cli, a.positional.constFirst());
}

int cmdCreate(const QStringList& args)
{
    Args a(args, {QStringLiteral("--title")}, {QStringLiteral("--unsorted")});
    if (!a.ok())
        return usageError(a.errorText());
    if (a.positional.size() != 1 || !a.has(QStringLiteral("--title")))
        return usageError(QStringLiteral("usage: create FILE --title TITLE [--unsorted]"));
    CliSession cli;
    return ExitCode(database::CreateDatabaseFile(*cli.session, a.positional.constFirst(),
                                                 a.value(QStringLiteral("--title")),
                                                 !a.has(QStringLiteral("--unsorted"))));
}

int cmdTree(const QStringList& args)
{
    Args a(args, {QStringLiteral("--password-file")}, {QStringLiteral("--keys")});
    if (!a.ok())
        return usageError(a.errorText());
    if (a.positional.size() != 1)
        return usageError(QStringLiteral("usage: tree FILE [--keys]"));
    CliSession cli;
    shell::Session& s = *cli.session;
    if (!OpenForCommand(cli, a))
        return 1;
    const bool keys = a.has(QStringLiteral("--keys"));
    QTextStream out(stdout);
    // Pre-order walk with the depth of each node.
    std::vector<std::pair<const outline::Node*, int>> stack;
    for (auto it = s.outline.topLevel().rbegin(); it != s.outline.topLevel().rend(); ++it)
        stack.emplace_back(*it, 0);
    QString line;
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        line.fill(QLatin1Char(' '), depth * 2);
        line += node->text();
        if (keys)
            line += QLatin1Char('\t') + node->key();
        out << line << '\n';
        const auto& kids = node->childList();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            stack.emplace_back(*it, depth + 1);
    }
    return 0;
}

int cmdNote(const QStringList& args)
{
    Args a(
        args,
        {QStringLiteral("--at"), QStringLiteral("--set-text"), QStringLiteral("--password-file")},
        {});
    if (!a.ok())
        return usageError(a.errorText());
    if (a.positional.size() != 1 || !a.has(QStringLiteral("--at")))
        return usageError(QStringLiteral("usage: note FILE --at PATH [--set-text TEXT]"));
    CliSession cli;
    shell::Session& s = *cli.session;
    if (!OpenForCommand(cli, a))
        return 1;
    outline::Node* node = NodeAtPath(s, a.value(QStringLiteral("--at")));
    if (!node) {
        QTextStream(stderr) << "No branch has the path: " << a.value(QStringLiteral("--at"))
                            << '\n';
        return 1;
    }
    editing::NodeClick(s, node);
    if (s.currentNode != node || !cli.dialogs.shown.isEmpty())
        return 1;
    if (a.has(QStringLiteral("--set-text"))) {
        // The same road as typing in the window: the editor changes, then the autosave.
        cli.editor.setPlainText(a.value(QStringLiteral("--set-text")));
        s.EditsPending = true;
        const bool saved = content::CheckEdits(s);
        return saved && cli.dialogs.shown.isEmpty() ? 0 : 1; // any message means the save failed
    }
    QTextStream(stdout) << cli.editor.plainText() << '\n';
    return 0;
}

} // namespace quillmar::cli
