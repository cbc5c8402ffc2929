// links and backlinks: the links between branches, one path a line.

#include "CliSession.h"
#include "Commands.h"
#include "Verb.h"

#include "model/Outline.h"
#include "session/BranchLinks.h"

#include <QTextStream>

namespace quillmar::cli {

namespace {

// One class serves both commands: the flag given at construction picks the name, the summary and
// the query, while the options and the output are shared.
class LinksVerb : public Verb
{
public:
    explicit LinksVerb(bool incoming) : incoming(incoming) {}
    QString name() const override
    {
        return incoming ? QStringLiteral("backlinks") : QStringLiteral("links");
    }
    QString usage() const override { return QStringLiteral("FILE --at PATH"); }
    QString summary() const override
    {
        return incoming ? QStringLiteral("list the branches whose notes link to the branch, one "
                                         "path a line")
                        : QStringLiteral("list the branches the branch's note links to, one path "
                                         "a line (a deleted one as \"(deleted) KEY\")");
    }
    QList<Option> options() const override
    {
        return {{QStringLiteral("at"), QStringLiteral("PATH"),
                 QStringLiteral("the branch: its titles from the root joined by \" ~ \""), true},
                PasswordFileOption(),
                PassphraseFileOption()};
    }
    int run(Args& a) override
    {
        CliSession cli;
        shell::Session& s = *cli.session;
        if (!OpenForCommand(cli, a))
            return 1;
        const outline::Node* node = NodeAtPath(s, a.value(QStringLiteral("--at")));
        if (!node)
            return 1; // told
        std::vector<links::Link> found;
        QString error;
        // Just one of the two queries runs. Both fill the same vector and error text, so the
        // failure message and the loop below need not know the direction.
        if (!(incoming ? links::LinksHere(s, node, &found, &error)
                       : links::LinksFrom(s, node, &found, &error))) {
            QTextStream(stderr) << "The links could not be read: " << error << '\n';
            return 1;
        }
        QTextStream out(stdout);
        // An empty path marks a link whose branch is gone, and its key is printed instead: key K12
        // gives "(deleted) K12". A branch without links prints nothing and exits 0.
        for (const links::Link& link : found)
            out << (link.path.isEmpty() ? QStringLiteral("(deleted) ") + link.key : link.path)
                << '\n';
        return 0;
    }

private:
    bool incoming;
};

} // namespace

// Registers the class twice, false for links and true for backlinks. The order here does not
// decide the help's order, as AllVerbs sorts by name.
void AddLinkVerbs(VerbList& verbs)
{
    verbs.push_back(std::make_unique<LinksVerb>(false));
    verbs.push_back(std::make_unique<LinksVerb>(true));
}

} // namespace quillmar::cli
