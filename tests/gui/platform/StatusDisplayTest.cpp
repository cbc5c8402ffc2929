/*
 * Checks small GUI parts on windows built by hand, without the main window. The first test
 * connects QtStatusDisplay to plain widgets and two callbacks, then takes it through status text,
 * notices, the big panel and the busy pointer, reading the results back from the widgets. The
 * other two check that every picture key yields a pixmap and that a combo box's list is widened
 * for its entries.
 */
#include "platform/BigPanel.h"
#include "platform/QtStatusDisplay.h"
#include "widgets/PictureList.h"
#include "widgets/WindowHelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeView>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace quillmar;

TEST(StatusDisplay, StatusLineNoticeAndProgressPanel)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* contents = new QComboBox(&window);
    // The notice is read back through lineEdit(), which is null for a combo box that is not
    // editable.
    contents->setEditable(true);
    auto* tree = new QTreeView(&window);
    auto* status = new QLabel(&window);
    layout->addWidget(contents);
    layout->addWidget(tree);
    layout->addWidget(status);
    // Left out of the layout, so it can lie over the tree instead of taking up room of its own.
    auto* panel = new gui::BigPanel(&window);
    bool menusEnabled = true;
    gui::QtStatusDisplay::Widgets widgets;
    widgets.statusLine = status;
    widgets.contents = contents;
    widgets.panel = panel;
    widgets.focusAfterPanel = tree;
    // A callback and not a fixed rectangle, because the tree gets its real geometry only when the
    // window is laid out, further down.
    widgets.panelArea = [tree] { return tree->geometry(); };
    widgets.setMenusEnabled = [&menusEnabled](bool on) { menusEnabled = on; };
    gui::QtStatusDisplay display(widgets);
    window.resize(600, 400);
    window.show();

    display.setStatus(QStringLiteral(" ... Access To Database Has Been Denied!"));
    // One of the two spaces after the colon comes from the prefix, the other from the start of the
    // text passed in.
    EXPECT_EQ(status->text(),
              QStringLiteral("** Last Status Message:  ... Access To Database Has Been Denied!"));

    display.setContentsNotice(QStringLiteral("Closing Current Database !"),
                              shell::NoticeColour::Red);
    EXPECT_EQ(contents->currentText(), QStringLiteral("Closing Current Database !"));
    EXPECT_EQ(contents->lineEdit()->palette().color(QPalette::Text), QColor(Qt::red));
    display.setContentsNotice(QStringLiteral("  ** Preparing Database For Search."),
                              shell::NoticeColour::Navy);
    EXPECT_EQ(contents->lineEdit()->palette().color(QPalette::Text), QColor(0, 0, 0x80));

    display.showBigPanel(QStringLiteral("Searching ..."), QStringLiteral("Search"));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(menusEnabled);
    EXPECT_EQ(panel->message(), QStringLiteral("Searching ..."));
    // Both are children of the same window, so their geometries share one coordinate system and
    // can be compared directly.
    EXPECT_EQ(panel->geometry(), tree->geometry());
    display.hideBigPanel();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(menusEnabled);
    // The closed-database panel leaves the commands usable beneath it.
    display.showBigPanel(QStringLiteral("Database Closed ..."), QStringLiteral("Cabinet"), false);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(menusEnabled);
    display.hideBigPanel();

    // Qt stacks override cursors, and each one set needs its own restore. Two busy calls followed
    // by one normal call must still leave none.
    display.busyPointer();
    display.busyPointer();
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    display.normalPointer();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(PictureList, EveryKeyHasARealPicture)
{
    for (const QString& key : gui::PictureList::keys()) {
        const QPixmap p = gui::PictureList::pixmap(key);
        EXPECT_FALSE(p.isNull()) << key.toStdString();
        EXPECT_GE(p.width(), 16);
    }
    // An unknown key gives a null pixmap, which is why the loop above tests for null.
    EXPECT_TRUE(gui::PictureList::pixmap(QStringLiteral("Nope")).isNull());
    // Adding or removing a key means changing this number too.
    EXPECT_EQ(gui::PictureList::keys().size(), 34);
}

TEST(WindowHelpers, FitDropDownWidthWidensForTheLongestEntry)
{
    QWidget window;
    QComboBox combo(&window);
    EXPECT_FALSE(gui::FitDropDownWidth(&combo)); // no entries
    combo.addItem(QStringLiteral("short"));
    combo.addItem(QString(QStringLiteral("a much longer favorite entry ")).repeated(3));
    EXPECT_TRUE(gui::FitDropDownWidth(&combo));
    // The entry's text width plus 20 pixels, but no more than 300 is demanded: a width of 500
    // gives 520 and requires 300, while 200 gives 220 and requires 220.
    const int wide = QFontMetrics(combo.font()).horizontalAdvance(combo.itemText(1)) + 20;
    EXPECT_GE(combo.view()->minimumWidth(), std::min(wide, 300));
}
