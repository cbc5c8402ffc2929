// search and replace: the window's search, its hits printed as the contents list shows
// them, exported, or their text replaced.

#include "CliSession.h"
#include "Commands.h"
#include "Verb.h"

#include "search/Search.h"
#include "search/SearchResults.h"
#include "session/ContentsList.h"
#include "session/Selection.h"
#include "store/Database.h"

#include <QFileInfo>
#include <QTextStream>
#include <memory>

namespace quillmar::cli {

namespace {

// searchFor() does the finding and leaves the hits in the session's contents list; run() then
// either exports them or prints them.
class SearchVerb : public Verb
{
public:
    QString name() const override { return QStringLiteral("search"); }
    QString usage() const override
    {
        return QStringLiteral("FILE --for CRITERIA [--all] [--in PATH] [--export OUT.txt]");
    }
    QString summary() const override
    {
        return QStringLiteral("print the branches that match, as \"001 ... path\" (exit 1: none);\n"
                              "CRITERIA are values separated by \";\", any of them matching\n"
                              "(--all: every one), in the whole outline or the branch at PATH");
    }
    QList<Option> options() const override
    {
        return {{QStringLiteral("for"), QStringLiteral("CRITERIA"),
                 QStringLiteral("the values to find, separated by \";\""), true},
                {QStringLiteral("all"), QString(), QStringLiteral("every value must match")},
                {QStringLiteral("in"), QStringLiteral("PATH"),
                 QStringLiteral("search only the branch at PATH and the branches below it")},
                {QStringLiteral("export"), QStringLiteral("OUT.txt"),
                 QStringLiteral("write the hits' notes to this text file")},
                PasswordFileOption(),
                PassphraseFileOption()};
    }
    int run(Args& a) override;
};

// Shares its search options and searchFor() with SearchVerb, so both commands pick the same hits
// for the same criteria.
class ReplaceVerb : public Verb
{
public:
    QString name() const override { return QStringLiteral("replace"); }
    QString usage() const override
    {
        return QStringLiteral("FILE --for CRITERIA [--all] [--in PATH] --find TEXT --with TEXT");
    }
    QString summary() const override
    {
        return QStringLiteral("replace TEXT in the notes, descriptions and addresses of the hits\n"
                              "(case-sensitive; titles stay; the owner's password on a protected\n"
                              "file); prints how many branches changed");
    }
    QList<Option> options() const override
    {
        // Starts from the search options so that the two commands stay alike, then drops --export,
        // which has no meaning for a replacement.
        QList<Option> list = SearchVerb().options();
        list.removeIf([](const Option& o) { return o.name == QLatin1String("export"); });
        // Inserting at size minus one puts the option before the last entry. The list ends up as
        // for, all, in, the password file, find, with, the passphrase file.
        list.insert(list.size() - 1, {QStringLiteral("find"), QStringLiteral("TEXT"),
                                      QStringLiteral("the text to replace"), true});
        list.insert(list.size() - 1, {QStringLiteral("with"), QStringLiteral("TEXT"),
                                      QStringLiteral("what replaces it"), true});
        return list;
    }
    int run(Args& a) override;
};

// Opens FILE and searches as the options say; false when it found nothing or could not run
// (*code is then the exit code).
bool searchFor(CliSession& cli, const Args& a, int* code)
{
    *code = 1;
    // The whole file's notes are read on a second thread while the outline loads.
    const QString path = a.positional.constFirst();
    // Declared before the database is opened and owned by this function, because the request below
    // holds only a bare pointer to it. It has to live until SearchDatabase returns.
    std::unique_ptr<search::FieldScan> scan;
    // The early scan reads a whole local file. It is left out for --in, where only one branch
    // counts, for server addresses, which are no files, and for a missing file, whose error is
    // left to the normal opening. The scan pointer in the request is then null.
    if (!a.has(QStringLiteral("--in")) && !store::IsServerAddress(path) && QFileInfo(path).isFile())
        scan = std::make_unique<search::FieldScan>(
            path, search::SearchStrings(a.value(QStringLiteral("--for"))));
    if (!OpenForCommand(cli, a))
        return false;
    shell::Session& s = *cli.session;
    search::SearchRequest request;
    request.criteria = a.value(QStringLiteral("--for"));
    request.matchAll = a.has(QStringLiteral("--all"));
    request.scan = scan.get();
    if (a.has(QStringLiteral("--in"))) {
        outline::Node* node = NodeAtPath(s, a.value(QStringLiteral("--in")));
        // The request here carries no node, only the branchOnly flag, so the branch has to be
        // selected in the session first. If the path is unknown or the click is refused, the
        // search must not go on, as it would cover the wrong branch; *code is still 1 from the
        // start.
        if (!node || !editing::NodeClick(s, node))
            return false;
        request.branchOnly = true;
    }
    *code = ExitCode(search::SearchDatabase(s, request));
    // A search that found nothing also ends here with false, so callers return the code at once
    // and never handle an empty hit list.
    return *code == 0;
}

int SearchVerb::run(Args& a)
{
    // The name is checked before the database is opened, so a wrong one costs no password prompt
    // and no search.
    if (a.has(QStringLiteral("--export")) &&
        !search::IsResultsExportName(a.value(QStringLiteral("--export")))) {
        QTextStream(stderr) << "Search results are written to text files only (a name ending in "
                               ".txt); nothing was written to "
                            << a.value(QStringLiteral("--export")) << ".\n";
        return 1;
    }
    CliSession cli;
    int code = 1;
    if (!searchFor(cli, a, &code))
        return code;
    shell::Session& s = *cli.session;
    // Exporting replaces printing: with --export nothing is listed on standard output, and the
    // exit code is that of the export.
    if (a.has(QStringLiteral("--export")))
        return ExitCode(search::ExportSearchResults(s, a.value(QStringLiteral("--export"))));
    QTextStream out(stdout);
    // One line per row in the order of the contents list, which SearchDatabase has filled with the
    // hits.
    for (int row = 0; row < s.Contents.size(); ++row)
        out << search::ContentsText(s, row) << '\n';
    return 0;
}

int ReplaceVerb::run(Args& a)
{
    CliSession cli;
    int code = 1;
    // With no hits the command stops here with exit code 1 and prints no number, so a printed 0
    // means there were hits but none of them changed.
    if (!searchFor(cli, a, &code))
        return code;
    int changed = 0;
    const shell::Result result =
        search::GlobalReplace(*cli.session, a.value(QStringLiteral("--find")),
                              a.value(QStringLiteral("--with")), &changed);
    // The count goes to standard output only when the replacement is done, so a script never reads
    // a number from a run that failed.
    if (result.done())
        QTextStream(stdout) << changed << '\n';
    return ExitCode(result);
}

} // namespace

void AddSearchVerbs(VerbList& verbs)
{
    verbs.push_back(std::make_unique<SearchVerb>());
    verbs.push_back(std::make_unique<ReplaceVerb>());
}

} // namespace quillmar::cli
