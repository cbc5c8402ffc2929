// Search through the real window: Ctrl+F and the criteria dialog to the hits in the contents
// box, stepping through them, clearing them.

#include "MainWindow.h"
#include "OutlineView.h"
#include "search/SearchCriteriaDialog.h"
#include "session/Session.h"
#include "store/Schema.h"
#include "support/SessionFixture.h"
#include "support/WindowTestKit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace quillmar;

TEST(SearchWindow, CtrlFFindsStepsAndClears)
{
    test::TempDir dir;
    const QString path =
        test::makeDatabase(dir, QStringLiteral("garden.xrd"), QStringLiteral("Garden"),
                           {{QString(), QStringLiteral("K2"), QStringLiteral("Roses")},
                            {QString(), QStringLiteral("K3"), QStringLiteral("Tulips")},
                            {QString(), QStringLiteral("K4"), QStringLiteral("Beds")},
                            {QString(), QStringLiteral("K5"), QStringLiteral("Paths")}});
    test::OpenWindow win(path);
    gui::MainWindow& w = win.w;
    test::MessageAnswers answers{&w, {}, {}};
    answers.arm();
    // An apostrophe is refused while typing; Enter searches.
    test::whenModal<gui::SearchCriteriaDialog>(&w, [](gui::SearchCriteriaDialog* dialog) {
        QLineEdit* box = dialog->findChild<QComboBox*>(QStringLiteral("SearchValue"))->lineEdit();
        QTest::keyClicks(box, QStringLiteral("rose;tul'ip"));
        EXPECT_EQ(box->text(), QStringLiteral("rose;tulip"));
        QTest::keyClick(box, Qt::Key_Return);
    });
    QTest::keySequence(&w, QKeySequence(QStringLiteral("Ctrl+F")));
    EXPECT_EQ(answers.seen,
              QStringList{QStringLiteral("You cannot use an apostrophy  within the search "
                                         "criteria because it is a reserved character.   (It "
                                         "will be removed.)")});
    QComboBox* contents = w.contentsBox();
    ASSERT_EQ(contents->count(), 2);
    EXPECT_EQ(contents->itemText(0), QStringLiteral("001 ... Garden ~ Roses"));
    EXPECT_EQ(w.session().currentNode->text(), QStringLiteral("Roses"));
    EXPECT_TRUE(w.image(gui::Image::ClearResults)->isVisible());
    EXPECT_EQ(w.image(gui::Image::SearchDatabase)->toolTip(),
              QStringLiteral("Search Within Current Search Results"));
    EXPECT_TRUE(w.menuAction(QStringLiteral("mFilePrintSR"))->isVisible());
    // The criteria searched are offered next time.
    EXPECT_EQ(test::recordField(path, QStringLiteral("~~ZephiAccessList~~"),
                                store::Field::NodeDocumentDescription),
              QStringLiteral("110rose;tulip"));

    // F9 and F8 step through the hits, in the outline's order.
    QApplication::setActiveWindow(&w); // as the dialog closing gave it back
    w.tree()->setFocus();
    QTest::keyClick(w.tree(), Qt::Key_F9);
    EXPECT_EQ(w.session().currentNode->text(), QStringLiteral("Tulips"));
    QTest::keyClick(w.tree(), Qt::Key_F9); // no wrap
    EXPECT_EQ(w.session().currentNode->text(), QStringLiteral("Tulips"));
    QTest::keyClick(w.tree(), Qt::Key_F8);
    EXPECT_EQ(w.session().currentNode->text(), QStringLiteral("Roses"));

    // The clear picture brings the full list back and goes.
    w.image(gui::Image::ClearResults)->trigger();
    EXPECT_EQ(contents->count(), 5);
    EXPECT_FALSE(w.image(gui::Image::ClearResults)->isVisible());
    EXPECT_EQ(w.image(gui::Image::SearchDatabase)->toolTip(),
              QStringLiteral("Search Entire Database"));
    EXPECT_EQ(w.session().currentNode, w.session().outline.item(1));
}
