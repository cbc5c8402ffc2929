// favorites and link: the favorites list of a database, and the document a branch refers to.

#include "CliSession.h"
#include "Commands.h"
#include "Verb.h"

#include "branches/Branches.h"
#include "favorites/Favorites.h"

#include <QTextStream>

namespace quillmar::cli {

namespace {

// Without --add or --remove it lists, which only reads; the two changes go through OnBranch, so
// they act on the branch at PATH as the current one.
class FavoritesVerb : public Verb
{
public:
    QString name() const override { return QStringLiteral("favorites"); }
    QString usage() const override { return QStringLiteral("FILE [--add PATH | --remove PATH]"); }
    QString summary() const override
    {
        return QStringLiteral("list the favorites (title, a tab, the branch's path), or add or "
                              "remove the branch at PATH");
    }
    QList<Option> options() const override
    {
        return {{QStringLiteral("add"), QStringLiteral("PATH"),
                 QStringLiteral("put the branch at PATH on the list")},
                {QStringLiteral("remove"), QStringLiteral("PATH"),
                 QStringLiteral("take the branch at PATH off the list")},
                PasswordFileOption()};
    }
    int run(Args& a) override;
};

// Sets or clears the link in one call, SetLinkedDocument, where clearing means passing two empty
// strings.
class LinkVerb : public Verb
{
public:
    QString name() const override { return QStringLiteral("link"); }
    QString usage() const override
    {
        return QStringLiteral("FILE --at PATH (--location L [--document D] | --clear)");
    }
    QString summary() const override
    {
        return QStringLiteral("set the document the branch at PATH refers to: a folder or web "
                              "address, and a file name or \"Document Folder\"");
    }
    QList<Option> options() const override
    {
        return {{QStringLiteral("at"), QStringLiteral("PATH"), QStringLiteral("the branch"), true},
                {QStringLiteral("location"), QStringLiteral("L"),
                 QStringLiteral("a folder or a web address")},
                {QStringLiteral("document"), QStringLiteral("D"),
                 QStringLiteral("the file's name in that folder, or \"Document Folder\"")},
                {QStringLiteral("clear"), QString(), QStringLiteral("refer to no document")},
                PasswordFileOption()};
    }
    int run(Args& a) override;
};

} // namespace

int FavoritesVerb::run(Args& a)
{
    const bool add = a.has(QStringLiteral("--add"));
    const bool remove = a.has(QStringLiteral("--remove"));
    // Refused before a session exists, so a wrong command line never opens the database or asks
    // for a password.
    if (add && remove)
        return usageError();
    CliSession cli;
    if (!OpenForCommand(cli, a))
        return 1;
    if (add)
        return OnBranch(cli, a.value(QStringLiteral("--add")),
                        [](shell::Session& s) { return favorites::AddToFavorites(s); });
    if (remove)
        return OnBranch(cli, a.value(QStringLiteral("--remove")), [](shell::Session& s) {
            // OnBranch has made the branch current by now, so the flag speaks of the branch at
            // PATH. Without this test a script could not tell that nothing was removed; the
            // Refused result is not done and so counts as a failure.
            if (!s.CurrentIsFavorite) {
                s.messages.plain(QStringLiteral("The branch is not on the favorites list."));
                return shell::Result{shell::Outcome::Refused, {}};
            }
            return favorites::RemoveFromFavorites(s, false);
        });
    shell::Session& s = *cli.session;
    QTextStream out(stdout);
    for (const favorites::Favorite& f : favorites::FavoritesList(s)) {
        // Favorites hold a key rather than a node, and that key may no longer be in the outline.
        // The lookup then gives null and the line keeps its title, with a fixed text in place of
        // the path, so every favorite still prints one line.
        const outline::Node* node = s.outline.item(f.branchKey);
        out << f.title << '\t'
            << (node ? node->fullPath() : QStringLiteral("(no longer in the outline)")) << '\n';
    }
    return 0;
}

int LinkVerb::run(Args& a)
{
    const bool clear = a.has(QStringLiteral("--clear"));
    const bool location = a.has(QStringLiteral("--location"));
    // The two flags are equal when both or neither is given, and exactly one is needed. So
    // --document alone is refused as well, since both flags are then false, and --clear with
    // --document is refused by the second half.
    if (clear == location || (clear && a.has(QStringLiteral("--document"))))
        return usageError();
    CliSession cli;
    if (!OpenForCommand(cli, a))
        return 1;
    const QString where = clear ? QString() : a.value(QStringLiteral("--location"));
    const QString what = clear ? QString() : a.value(QStringLiteral("--document"));
    // The lambda may run more than once when the outline was stale. It takes where and what by
    // reference, which holds because both outlive the OnBranch call, and each repeat sets the same
    // values.
    return OnBranch(cli, a.value(QStringLiteral("--at")),
                    [&](shell::Session& s) { return branches::SetLinkedDocument(s, where, what); });
}

void AddFavoritesVerbs(VerbList& verbs)
{
    verbs.push_back(std::make_unique<FavoritesVerb>());
    verbs.push_back(std::make_unique<LinkVerb>());
}

} // namespace quillmar::cli
