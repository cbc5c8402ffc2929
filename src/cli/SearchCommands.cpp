// search: the window's search, its hits printed as the contents list shows them.

#include "CliSession.h"
#include "Commands.h"
#include "Verb.h"

#include "search/Search.h"
#include "session/ContentsList.h"
#include "session/Selection.h"

#include <QTextStream>

namespace quillmar::cli {

namespace {

class SearchVerb : public Verb
{
public:
    QString name() const override { return QStringLiteral("search"); }
    QString usage() const override
    {
        return QStringLiteral("FILE --for CRITERIA [--all] [--in PATH]");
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
                PasswordFileOption()};
    }
    int run(Args& a) override;
};

int SearchVerb::run(Args& a)
{
    CliSession cli;
    if (!OpenForCommand(cli, a))
        return 1;
    shell::Session& s = *cli.session;
    search::SearchRequest request;
    request.criteria = a.value(QStringLiteral("--for"));
    request.matchAll = a.has(QStringLiteral("--all"));
    if (a.has(QStringLiteral("--in"))) {
        outline::Node* node = NodeAtPath(s, a.value(QStringLiteral("--in")));
        if (!node || !editing::NodeClick(s, node))
            return 1;
        request.branchOnly = true;
    }
    const shell::Result result = search::SearchDatabase(s, request);
    if (result.done()) {
        QTextStream out(stdout);
        for (int row = 0; row < s.Contents.size(); ++row)
            out << search::ContentsText(s, row) << '\n';
    }
    return ExitCode(result);
}

} // namespace

void AddSearchVerbs(VerbList& verbs)
{
    verbs.push_back(std::make_unique<SearchVerb>());
}

} // namespace quillmar::cli
