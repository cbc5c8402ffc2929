// The favorites in the window: the drop-down list in the menu bar selects a branch in a closed
// part of the outline; the tray menu lists the favorites.

#include "MainWindow.h"
#include "branches/Branches.h"
#include "favorites/Favorites.h"
#include "outline/OutlineModel.h"
#include "outline/OutlineView.h"
#include "session/Session.h"
#include "support/CliRunner.h"
#include "support/SessionFixture.h"
#include "support/WindowTestKit.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

using namespace quillmar;

namespace {

QStringList texts(const QMenu* menu)
{
    QStringList t;
    for (const QAction* a : menu->actions())
        if (a->isVisible())
            t << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return t;
}

} // namespace

TEST(FavoritesWindow, ChoosingAFavoriteSelectsItsBranchInAClosedPart)
{
    test::TempDir dir;
    const QString path = test::HomeDatabase(dir);
    test::OpenWindow window(path);
    gui::MainWindow& w = window.w;
    shell::Session& s = window.s;
    test::RecordingDesktop desktop;
    s.desktop = &desktop;
    // Seeds becomes a favorite through the Tree menu; then the whole outline is closed.
    test::selectBranch(w, QStringLiteral("K21100000"));
    QAction* add = w.menuAction(QStringLiteral("mTreeAddToAccessList"));
    QAction* remove = w.menuAction(QStringLiteral("mTreeRemoveFromAccessList"));
    ASSERT_TRUE(add->isVisible());
    EXPECT_FALSE(remove->isVisible());
    add->trigger();
    EXPECT_FALSE(add->isVisible());
    EXPECT_TRUE(remove->isVisible());
    w.tree()->collapseAll();
    test::selectBranch(w, QStringLiteral("K30000000"));
    EXPECT_TRUE(add->isVisible());

    auto* favorites = w.findChild<QMenu*>(QStringLiteral("mZephiAccessListListNew"));
    ASSERT_NE(favorites, nullptr);
    Q_EMIT favorites->aboutToShow(); // as opening it from the menu bar does
    const QStringList shown = texts(favorites);
    ASSERT_GE(shown.size(), 3);
    EXPECT_EQ(shown.mid(0, 3),
              (QStringList{QStringLiteral("Seeds"), QStringLiteral("-"),
                           QStringLiteral("&Learn About Building Your Quillmar Favorites List")}));
    favorites->actions().value(0)->trigger();
    ASSERT_NE(s.currentNode, nullptr);
    EXPECT_EQ(s.currentNode->key(), QStringLiteral("K21100000"));
    auto* model = qobject_cast<gui::OutlineModel*>(w.tree()->model());
    const QModelIndex seeds = model->indexOf(s.currentNode);
    EXPECT_EQ(w.tree()->currentIndex(), seeds);
    EXPECT_TRUE(w.tree()->isExpanded(seeds.parent())); // the closed part was opened to show it
    EXPECT_TRUE(w.tree()->visualRect(seeds).isValid());

    // The tray menu lists the favorites, then Restore (hidden while the window shows) and the
    // rest; its favorite opens the branch's document.
    auto* tray = w.findChild<QMenu*>(QStringLiteral("mZephiAccessListListOld"));
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->actions().value(0)->text(), QStringLiteral("Seeds"));
    EXPECT_FALSE(w.findChild<QAction*>(QStringLiteral("mZephiAccessListRestore"))->isVisible());
    EXPECT_FALSE(w.findChild<QAction*>(QStringLiteral("mZephiAccessListCancel"))->isVisible());
    // The Learn About entry of the drop-down list opens the favorites help.
    Q_EMIT favorites->aboutToShow();
    for (QAction* a : favorites->actions())
        if (a->text().startsWith(QStringLiteral("&Learn About")))
            a->trigger();
    ASSERT_EQ(desktop.opened.size(), 1);
    EXPECT_TRUE(desktop.opened[0].endsWith(QStringLiteral("Quillmar Favorites.html")));
    EXPECT_TRUE(QFile::exists(desktop.opened[0])); // shipped in the program folder
}

TEST(FavoritesWindow, ATrayFavoriteFollowsItsBranchsLinkAndSaysWhenThereIsNone)
{
    test::TempDir dir;
    test::OpenWindow window(test::HomeDatabase(dir));
    gui::MainWindow& w = window.w;
    shell::Session& s = window.s;
    test::RecordingDesktop desktop;
    s.desktop = &desktop;
    test::MessageAnswers answers{&w, {}, {}};
    answers.arm();
    // Seeds becomes a favorite while it links to nothing.
    test::selectBranch(w, QStringLiteral("K21100000"));
    w.menuAction(QStringLiteral("mTreeAddToAccessList"))->trigger();
    auto* tray = w.findChild<QMenu*>(QStringLiteral("mZephiAccessListListOld"));
    ASSERT_NE(tray, nullptr);
    const auto chooseSeeds = [tray] {
        Q_EMIT tray->aboutToShow();
        for (QAction* a : tray->actions())
            if (a->text() == QLatin1String("Seeds"))
                a->trigger();
    };
    chooseSeeds();
    EXPECT_TRUE(desktop.opened.isEmpty());
    EXPECT_EQ(answers.seen, QStringList{QStringLiteral("This favorite's branch refers to no "
                                                       "document. Its properties (F2) set one.")});
    // The branch gets a document afterwards: the favorite opens it.
    ASSERT_TRUE(branches::SetLinkedDocument(s, dir.path(), QStringLiteral("seeds.txt")).done());
    chooseSeeds();
    EXPECT_EQ(desktop.opened, QStringList{QDir(dir.path()).filePath(QStringLiteral("seeds.txt"))});
}

// A favorite another copy (quillmar-cli) adds is in the tray menu and the Tree menu knows it:
// Add is no longer offered for that branch.
TEST(FavoritesWindow, AFavoriteAnotherCopyAddsIsInTheTrayAndTheTreeMenu)
{
    test::TempDir dir;
    const QString path = test::HomeDatabase(dir);
    test::OpenWindow window(path);
    gui::MainWindow& w = window.w;
    test::selectBranch(w, QStringLiteral("K30000000")); // Shed
    QAction* add = w.menuAction(QStringLiteral("mTreeAddToAccessList"));
    ASSERT_TRUE(add->isVisible());
    const test::CliRun other = test::cli({"favorites", path, "--add", "Home ~ Shed"});
    ASSERT_EQ(other.code, 0) << other.err.toStdString();

    auto* tray = w.findChild<QMenu*>(QStringLiteral("mZephiAccessListListOld"));
    ASSERT_NE(tray, nullptr);
    Q_EMIT tray->aboutToShow();
    const QStringList entries = texts(tray).replaceInStrings(QStringLiteral("&"), QString());
    EXPECT_TRUE(entries.contains(QStringLiteral("Shed"))) << entries.join('|').toStdString();
    Q_EMIT w.findChild<QMenu*>(QStringLiteral("mTree"))->aboutToShow();
    EXPECT_FALSE(add->isVisible());
}
