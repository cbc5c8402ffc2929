#include "SearchUnit.h"

#include "OutlineView.h"
#include "search/Search.h"
#include "search/SearchResults.h"
#include "window/CommandTable.h"

#include <QAction>
#include <QMenu>

namespace quillmar::gui {

void SearchUnit::addCommands(CommandTable& table)
{
    const QString P = QStringLiteral("Quillmar");
    const auto hasOutline = [this] { return session().outline.count() > 0; };
    const auto hits = [this] { return session().ContentsHoldHits; };
    table.add({.menu = QStringLiteral("mFile"),
               .order = 60,
               .name = QStringLiteral("mFileOptions8"),
               .caption = QStringLiteral("&Search Entire ") + P + QStringLiteral(" Database"),
               .keys = QKeySequence(QStringLiteral("Ctrl+F")),
               .image = ToolbarImage{Image::SearchDatabase, 1, 3, QStringLiteral("Search"),
                                     QStringLiteral("Search Entire Database")},
               .enabled = hasOutline,
               .run = [this] { search::SearchCommand(session(), false); }});
    const auto branchOnly = [this] { search::SearchCommand(session(), true); };
    table.add({.menu = QStringLiteral("mFile"),
               .order = 70,
               .name = QStringLiteral("mFileOptions9"),
               .caption = QStringLiteral("Search Selected &Branch Only"),
               .enabled = hasOutline,
               .run = branchOnly});
    table.add({.menu = QStringLiteral("mTree"),
               .order = 20,
               .name = QStringLiteral("mTreeSearchBranch"),
               .caption = QStringLiteral("Search Selected Branch Only"),
               .enabled = hasOutline,
               .run = branchOnly});
    table.add({.menu = QStringLiteral("mFilePrintSR"),
               .order = 10,
               .name = QStringLiteral("mFileSearchPrev"),
               .caption = QStringLiteral("&Prev Search Result"),
               .keys = QKeySequence(Qt::Key_F8),
               .enabled = hits,
               .run = [this] { search::NextHit(session(), false); }});
    table.add({.menu = QStringLiteral("mFilePrintSR"),
               .order = 20,
               .name = QStringLiteral("mFileSearchNext"),
               .caption = QStringLiteral("&Next Search Result"),
               .keys = QKeySequence(Qt::Key_F9),
               .enabled = hits,
               .run = [this] { search::NextHit(session(), true); }});
    table.add({.menu = QStringLiteral("mFilePrintSR"),
               .order = 30,
               .name = QStringLiteral("mFileSearchClear"),
               .caption = QStringLiteral("&Clear Search Results ... Return To The Full ") + P +
                          QStringLiteral(" Database"),
               .image = ToolbarImage{Image::ClearResults, 1, 4, QStringLiteral("CheckMark"),
                                     QStringLiteral("Clear Search Results"), false},
               .enabled = hits,
               .run = [this] { search::ClearSearchResults(session()); }});
    addResultCommands(table);
}

void SearchUnit::addResultCommands(CommandTable& table)
{
    table.addSeparator(QStringLiteral("mFilePrintSR"), 40);
    table.add({.menu = QStringLiteral("mFilePrintSR"),
               .order = 50,
               .name = QStringLiteral("mFileSearchReplace"),
               .caption = QStringLiteral("Global Replace Across Search Results"),
               .enabled = [this] { return session().ContentsHoldHits; },
               .run = [this] { search::GlobalReplaceCommand(session()); }});
    table.add({.menu = QStringLiteral("mFilePrintSR"),
               .order = 60,
               .name = QStringLiteral("mFileSRSave"),
               .caption = QStringLiteral("Export Search Results To A Text File"),
               .enabled = [this] { return session().outline.count() > 0; },
               .run = [this] { search::ExportSearchResultsCommand(session()); }});
}

void SearchUnit::searchChanged()
{
    CommandTable& table = parts.commands;
    const bool results = session().ContentsHoldHits;
    if (QAction* clear = table.image(Image::ClearResults))
        clear->setVisible(results);
    if (QAction* search = table.image(Image::SearchDatabase))
        search->setToolTip(results ? QStringLiteral("Search Within Current Search Results")
                                   : QStringLiteral("Search Entire Database"));
    if (QMenu* submenu = table.menu(QStringLiteral("mFilePrintSR")))
        submenu->menuAction()->setVisible(results);
    if (QAction* hold = table.action(QStringLiteral("HoldSR")))
        hold->setVisible(results);
    if (results)
        parts.tree->setFocus();
    table.refresh();
}

} // namespace quillmar::gui
