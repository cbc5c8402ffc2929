/*
 * Declares the skeleton of the menu bar in the command table and, once the table has built it,
 * hides the parts that start out of sight. AddMenus has to come before the table's build and
 * FinishMenus after it.
 */
#include "Menus.h"

#include "CommandTable.h"

#include <QAction>
#include <QMenu>

namespace quillmar::gui {

void AddMenus(CommandTable& t)
{
    const QString P = QStringLiteral("Quillmar");
    t.addMenu(QString(), 10, QStringLiteral("mFile"), QStringLiteral("&File"));
    t.addSeparator(QStringLiteral("mFile"), 50);
    t.addMenu(QStringLiteral("mFile"), 80, QStringLiteral("mFilePrintSR"),
              QStringLiteral("Searc&h Results"));
    t.addSeparator(QStringLiteral("mFile"), 90, QStringLiteral("HoldSR"));
    // The gaps between the order numbers leave room for commands: mFilePrefs, added with 100,
    // lands between the separator at 90 and this submenu at 120.
    t.addMenu(QStringLiteral("mFile"), 120, QStringLiteral("mFileSpecialDB"),
              QStringLiteral("Special ") + P + QStringLiteral(" &Database Facilities"));
    t.addSeparator(QStringLiteral("mFile"), 130);
    t.addMenu(QString(), 20, QStringLiteral("mTree"), QStringLiteral("&Tree"));
    t.addSeparator(QStringLiteral("mTree"), 50);
    t.addSeparator(QStringLiteral("mTree"), 100);
    t.addSeparator(QStringLiteral("mTree"), 130, QStringLiteral("LatestTreeViewHold"));
    // The branch commands of the toolbar, kept in a submenu of their own.
    t.addMenu(QStringLiteral("mTree"), 150, QStringLiteral("mTreeView"),
              QStringLiteral("Branch &View"));
    t.addMenu(QString(), 30, QStringLiteral("mEditor"), QStringLiteral("&Editor"));
    t.addMenu(QString(), 40, QStringLiteral("mHelp"), QStringLiteral("&Help"));
    // The favorites drop-down list, filled as it opens.
    t.addMenu(QString(), 50, QStringLiteral("mZephiAccessListListNew"),
              QStringLiteral("&Quillmar Favorites"));
}

void FinishMenus(CommandTable& t, bool latestViewShown)
{
    // The names must match those given in AddMenus, as the results are used at once. A submenu is
    // hidden through its menuAction, its entry in the parent menu.
    t.menu(QStringLiteral("mFilePrintSR"))->menuAction()->setVisible(false);
    t.action(QStringLiteral("HoldSR"))->setVisible(false);
    t.action(QStringLiteral("LatestTreeViewHold"))->setVisible(latestViewShown);
}

} // namespace quillmar::gui
