/*
 * Turns a command line into a running command. Verb::main parses the arguments against the options
 * a verb declares, refuses a wrong number of files or a missing required option, and hands run()
 * just the options that were given. The help text is built from the same declarations, so parsing
 * and help stay in step. AllVerbs gathers the verbs from the Add functions and sorts them into a
 * fixed order, and the two functions at the end give commands that share a file option the same
 * wording.
 */
#include "Verb.h"

#include "CliSession.h"
#include "Commands.h"

#include <QCommandLineParser>
#include <QTextStream>
#include <algorithm>

namespace quillmar::cli {

namespace {

void describe(const Verb& verb, QCommandLineParser& parser)
{
    // With this mode "-show" is read as "--show" and not as the four short options s, h, o and w.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("show this text")));
    // An option with an empty valueName becomes a flag, because Qt expects a value only where a
    // value name is given.
    for (const Option& o : verb.allOptions())
        parser.addOption(QCommandLineOption(o.name, o.description, o.valueName));
}

} // namespace

// An option that was not given has an empty value, which is no number, so it fails like any bad
// input. The target of out is written on success only; with limits 1 and 9, "12" leaves it as it
// was.
bool Args::number(const QString& option, long long min, long long max, long long* out)
{
    bool ok = false;
    const long long v = value(option).toLongLong(&ok);
    if (!ok || v < min || v > max) {
        error =
            QStringLiteral("%1 must be a whole number from %2 to %3").arg(option).arg(min).arg(max);
        return false;
    }
    *out = v;
    return true;
}

// Uses parse() and not process(), which would end the program itself on an error or for --help.
// Here each outcome comes back as an exit status.
int Verb::main(const QStringList& arguments)
{
    QCommandLineParser parser;
    describe(*this, parser);
    // The parser reads a program name first.
    if (!parser.parse(QStringList{QStringLiteral("quillmar-cli")} + arguments))
        return cli::usageError(parser.errorText());
    // Help is tested before the number of files, so that it works without a FILE.
    if (parser.isSet(QStringLiteral("help"))) {
        QTextStream(stdout) << helpText();
        return 0;
    }
    Args args;
    args.positional = parser.positionalArguments();
    if (args.positional.size() != 1) // every command works on one FILE
        return usageError();
    // Only options that were given get an entry, so has() tells them from absent ones. A flag is
    // stored with an empty value and must be asked for with has(), not value().
    for (const Option& o : allOptions()) {
        if (parser.isSet(o.name))
            args.values.insert(QStringLiteral("--") + o.name,
                               o.valueName.isEmpty() ? QString() : parser.value(o.name));
        else if (o.required)
            return usageError();
    }
    // Set before run(), so that the choice holds from the command's first progress output.
    TerminalProgress::quiet() = args.has(QStringLiteral("--quiet"));
    return run(args);
}

QList<Option> Verb::allOptions() const
{
    return options() + QList<Option>{{QStringLiteral("quiet"), QString(),
                                      QStringLiteral("show no progress on standard error")}};
}

QString Verb::helpText() const
{
    QCommandLineParser parser;
    describe(*this, parser);
    // The parser's own text after its usage line, which names the program only.
    QString options = parser.helpText();
    // Cuts through the first line break. If there were none, indexOf would give -1 and the whole
    // text would stay.
    options = options.mid(options.indexOf(QLatin1Char('\n')) + 1);
    return QStringLiteral("Usage: quillmar-cli ") + name() + QLatin1Char(' ') + usage() +
           QStringLiteral("\n\n") + summary() + QLatin1Char('\n') + options;
}

int Verb::usageError() const
{
    // The namespace is needed: inside the class the plain name means this member, which takes no
    // text.
    return cli::usageError(QStringLiteral("usage: ") + name() + QLatin1Char(' ') + usage());
}

VerbList AllVerbs()
{
    VerbList verbs;
    AddBasicVerbs(verbs);
    AddCheckVerbs(verbs);
    AddGenerateVerbs(verbs);
    AddAccessVerbs(verbs);
    AddBranchVerbs(verbs);
    AddSearchVerbs(verbs);
    AddTransferVerbs(verbs);
    AddFavoritesVerbs(verbs);
    AddMaintenanceVerbs(verbs);
    AddTrashVerbs(verbs);
    AddWatchVerbs(verbs);
    AddLinkVerbs(verbs);
    AddHistoryVerbs(verbs);
    // In the order --help has always listed them.
    static const QStringList order = {QStringLiteral("create"),
                                      QStringLiteral("tree"),
                                      QStringLiteral("note"),
                                      QStringLiteral("links"),
                                      QStringLiteral("backlinks"),
                                      QStringLiteral("history"),
                                      QStringLiteral("check"),
                                      QStringLiteral("generate"),
                                      QStringLiteral("protect"),
                                      QStringLiteral("unprotect"),
                                      QStringLiteral("add"),
                                      QStringLiteral("rename"),
                                      QStringLiteral("delete"),
                                      QStringLiteral("trash"),
                                      QStringLiteral("restore"),
                                      QStringLiteral("move"),
                                      QStringLiteral("copy"),
                                      QStringLiteral("sort"),
                                      QStringLiteral("search"),
                                      QStringLiteral("replace"),
                                      QStringLiteral("export"),
                                      QStringLiteral("import"),
                                      QStringLiteral("export-cedrilla"),
                                      QStringLiteral("export-text"),
                                      QStringLiteral("export-opml"),
                                      QStringLiteral("import-opml"),
                                      QStringLiteral("export-markdown"),
                                      QStringLiteral("import-markdown"),
                                      QStringLiteral("import-cherrytree"),
                                      QStringLiteral("import-markdown-folder"),
                                      QStringLiteral("export-html"),
                                      QStringLiteral("protect-branch"),
                                      QStringLiteral("unprotect-branch"),
                                      QStringLiteral("favorites"),
                                      QStringLiteral("link"),
                                      QStringLiteral("info"),
                                      QStringLiteral("compact"),
                                      QStringLiteral("copy-database"),
                                      QStringLiteral("watch")};
    // A verb is placed by its index in the list: links has 3 and history 5, so links comes first.
    // A name missing from the list gets -1 and lands before create; several such names keep the
    // order in which they were added.
    std::stable_sort(verbs.begin(), verbs.end(), [](const auto& a, const auto& b) {
        return order.indexOf(a->name()) < order.indexOf(b->name());
    });
    return verbs;
}

Option PassphraseFileOption()
{
    return {QStringLiteral("passphrase-file"), QStringLiteral("F"),
            QStringLiteral("the passphrase of protected branches, on the file's first line")};
}

Option PasswordFileOption()
{
    return {QStringLiteral("password-file"), QStringLiteral("F"),
            QStringLiteral("the password of a protected database, on the file's first line")};
}

} // namespace quillmar::cli
