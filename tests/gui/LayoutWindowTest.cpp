// The window's frame as a user meets it: every menu entry reachable from the keyboard with its
// caption, the toolbar images dispatching their commands, the size it keeps.

#include "MainWindow.h"
#include "database/OpenDatabaseDialog.h"
#include "noteeditor/NoteEditorWidget.h"
#include "platform/MessageBox.h"
#include "preferences/PreferencesDialog.h"
#include "store/SettingsStore.h"
#include "support/WindowTestKit.h"
#include "widgets/WindowHelpers.h"
#include "window/CommandTable.h"

#include <QAbstractButton>
#include <QAction>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace quillmar;

namespace {

// The letter after a single '&' of a caption, or 0.
QChar mnemonicOf(const QString& text)
{
    // Looks at index pairs, so a '&' at the very end yields no letter and an empty text never
    // enters the loop. "&File" gives 'f', and "Save && E&xit" passes the doubled pair and gives
    // 'x'.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        // Lower case makes "&Find" and "&find" clash in the sets of used letters that the callers
        // keep.
        if (text[i + 1] != QLatin1Char('&'))
            return text[i + 1].toLower();
        // Steps over the second half of a doubled '&', which stands for a literal ampersand.
        // Without it "&&x" would be read again from its second '&' and report 'x'.
        ++i;
    }
    return QChar();
}

// Walks a menu depth first and appends a line for an entry with neither letter nor shortcut, and
// for one whose letter an earlier entry of the same menu has. The path grows with each level, so a
// failure reads like "&File > &Open (letter taken)". A menu without problems adds nothing.
void collectUnreachable(QMenu* menu, const QString& path, QStringList& missing)
{
    // Local to one call, so letters have to differ only within a single menu; a submenu starts
    // with an empty set.
    QSet<QChar> used;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
        const QString where = path + QStringLiteral(" > ") + a->text();
        const QChar letter = mnemonicOf(a->text());
        // The letter is looked at before the shortcut: a shortcut excuses an entry without a
        // letter, but not one that repeats a letter.
        if (!letter.isNull()) {
            if (used.contains(letter))
                missing << where + QStringLiteral(" (letter taken)");
            used.insert(letter);
        } else if (a->shortcut().isEmpty()) {
            missing << where;
        }
        // The entry that opens a submenu has passed the same check by now, so the way into the
        // submenu is covered as well as its content.
        if (a->menu())
            collectUnreachable(a->menu(), where, missing);
    }
}

} // namespace

// Problems of the whole menu bar are gathered into one list, so that a single failure prints them
// together. The table after it pins down words and shortcuts, entry by entry.
TEST(LayoutWindow, EveryMenuEntryHasAKeyAndTheFileAndTreeCaptions)
{
    test::TempDir dir;
    test::OpenWindow window(test::HomeDatabase(dir));
    gui::MainWindow& w = window.w;
    QStringList missing;
    QSet<QChar> topLetters;
    for (QAction* top : w.menuBar()->actions()) {
        const QChar letter = mnemonicOf(top->text());
        // Titles in the bar need a letter of their own; here a shortcut is not accepted in its
        // place.
        if (letter.isNull() || topLetters.contains(letter))
            missing << top->text();
        topLetters.insert(letter);
        if (top->menu())
            collectUnreachable(top->menu(), top->text(), missing);
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char('\n')).toStdString();

    // The captions the window gives its entries at start, with their keys.
    const struct
    {
        const char* name;
        const char* caption;
        // An empty sequence is a demand too: its text is "", so the entry must have no shortcut at
        // all.
        QKeySequence keys;
    } captions[] = {
        {"mFileOptions0", "Open An Existing Quillmar Database", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"mFileOptions1", "Close Currently Open Quillmar Database", {}},
        {"mFileOptions2",
         "Close Currently Open Quillmar Database And Remove It's Reference Tab",
         {}},
        {"mFileOptions3", "Create A New Quillmar Database", QKeySequence(Qt::CTRL | Qt::Key_N)},
        {"mFileOptions8", "Search Entire Quillmar Database", QKeySequence(Qt::CTRL | Qt::Key_F)},
        {"mFileOptions9", "Search Selected Branch Only", {}},
        {"mFilePrintSR", "Search Results", {}},
        {"mFileSearchPrev", "Prev Search Result", QKeySequence(Qt::Key_F8)},
        {"mFileSearchNext", "Next Search Result", QKeySequence(Qt::Key_F9)},
        {"mFileSearchClear", "Clear Search Results ... Return To Full Quillmar Database", {}},
        {"mFileSRSave", "Export Search Results To A Text File", {}},
        {"mFilePrefs", "Preferences", {}},
        {"mFileProperties", "Properties Of Current Quillmar Database", {}},
        {"mFileSpecialDB", "Special Quillmar Database Facilities", {}},
        {"mFileMakeCopy", "Make A Copy Of The Current Quillmar Database", {}},
        {"mFilePasswords", "Apply Password Protection To Current Quillmar Database", {}},
        {"mFileCompact", "Compact Current Quillmar Database", {}},
        {"mFileExit", "Exit Quillmar", {}},
        {"mTreeNewBranch", "Create A New Branch On The Tree", {}},
        {"mTreeSearchBranch", "Search Selected Branch Only", {}},
        {"mTreeDelete", "Delete The Selected Branch", {}},
        {"mGetLatestViewOfTree", "Get Latest View Of Tree", QKeySequence(Qt::Key_F12)},
        {"mEditorReturnToDefault", "Return Editor To Its Default Font",
         QKeySequence(Qt::CTRL | Qt::Key_D)},
    };
    for (const auto& c : captions) {
        SCOPED_TRACE(c.name);
        QAction* a = w.menuAction(QLatin1String(c.name));
        // Ends the test when the name is unknown, because the next lines dereference the action;
        // the trace above says which row it was.
        ASSERT_NE(a, nullptr);
        // The '&' signs are taken out of a temporary copy. The table therefore fixes the words and
        // leaves open which letter is marked, which the walk above has checked.
        EXPECT_EQ(QString(a->text()).remove(QLatin1Char('&')), QLatin1String(c.caption));
        // Compared as portable key names, so a mismatch prints as text such as "Ctrl+O" and does
        // not depend on the platform's notation.
        EXPECT_EQ(a->shortcut().toString().toStdString(), c.keys.toString().toStdString());
    }
    EXPECT_EQ(w.menuAction(QStringLiteral("mTreeEditRename"))->shortcut(),
              QKeySequence(Qt::Key_F2));
}

// Goes forward from the outline through editor and contents box to the tabs, then back the same
// way. Each step starts from the focus the last one left, so the order of the key presses matters.
TEST(LayoutWindow, TheKeyboardWalksOutlineEditorContentsAndTabs)
{
    test::TempDir dir;
    test::OpenWindow window(test::HomeDatabase(dir));
    gui::MainWindow& w = window.w;
    auto* editor = w.findChild<QWidget*>(QStringLiteral("Editor"));
    auto* contents = w.findChild<QWidget*>(QStringLiteral("Contents"));
    auto* tabs = w.findChild<QWidget*>(QStringLiteral("DBTabs"));
    w.tree()->setFocus();
    // Tab moves on from the widget that has the focus, so nothing below means anything unless the
    // outline really got it.
    ASSERT_TRUE(w.tree()->hasFocus());
    QTest::keyClick(w.tree(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), editor);
    // Tab types a tab in the note; Ctrl+Tab leaves it.
    QTest::keyClick(editor, Qt::Key_Tab, Qt::ControlModifier);
    // The focus may land on the contents box itself or on a widget inside it, and either will do.
    EXPECT_TRUE(contents->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == contents)
        << QApplication::focusWidget()->objectName().toStdString();
    // Sent to whichever widget has the focus, since that may be a child of the contents box.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), tabs);
    // Two steps back, from the tabs to the contents box and from there to the editor; only the end
    // is checked. Qt reports Shift+Tab as Key_Backtab, hence that key with the Shift modifier.
    QTest::keyClick(tabs, Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), editor);
    QTest::keyClick(editor, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), w.tree());
}

// Asks for 200 by 150 and expects the window to stop at its design size, or at the free area of
// the screen where that is smaller.
TEST(LayoutWindow, TheDesignSizeIsTheLeastSize)
{
    test::OpenWindow window;
    gui::MainWindow& w = window.w;
    QSize least = gui::MainWindow::DesignSize();
    // Takes the smaller value for width and height separately: a design of 1000 by 700 on a free
    // area of 1280 by 680 would give 1000 by 680.
    least = least.boundedTo(QGuiApplication::primaryScreen()->availableGeometry().size());
    w.resize(200, 150);
    EXPECT_EQ(w.size(), least);
}

// Looks at the fonts at two moments, once the window is shown and again after startUp, because the
// outline changes its font in between. A second window then repeats the start with one setting
// changed.
TEST(LayoutWindow, TheOutlineAndMenuFontsComeFromTheSettings)
{
    test::TempDir config;
    {
        // The inner block ends the life of this store before the window reads the same directory.
        shell::SettingsStore st(config.path());
        st.set(shell::Setting::TreeFontName, QStringLiteral("Outline Face"));
        st.set(shell::Setting::TreeFontSize, QStringLiteral("13"));
        st.set(shell::Setting::TreeFontItalic, QStringLiteral("Yes"));
        st.set(shell::Setting::MenuFontName, QStringLiteral("Menu Face"));
        st.set(shell::Setting::MenuFontSize, QStringLiteral("11"));
        st.set(shell::Setting::MenuFontBold, QStringLiteral("Yes"));
        // Stored as the decimal text "3368601". Blue is the high byte (0x33), then green (0x66),
        // then red (0x99), so the palette check below expects QColor(0x99, 0x66, 0x33).
        st.set(shell::Setting::MenuBackgroundColor, QString::number(0x00336699)); // BBGGRR
        // This setting and the next keep a start-up database and the guide out of the startUp
        // calls below, which have no dialog handler to answer them.
        st.setOn(shell::Setting::SkipStartupDatabase, true);
        st.setOn(shell::Setting::ShowQuickGuide, false);
    }
    gui::MainWindow w(config.path());
    w.show();
    // At loading the outline has its own font.
    EXPECT_EQ(w.tree()->font().family(), QStringLiteral("Outline Face"));
    EXPECT_EQ(w.tree()->font().pointSize(), 13);
    EXPECT_TRUE(w.tree()->font().italic());
    // At the first activation the menus take theirs, and the outline its name and size.
    w.startUp(QString(), nullptr);
    QMenu* tree = w.commands().menu(QStringLiteral("mTree"));
    EXPECT_EQ(tree->font().family(), QStringLiteral("Menu Face"));
    EXPECT_TRUE(tree->font().bold());
    EXPECT_EQ(tree->palette().color(QPalette::Window), QColor(0x99, 0x66, 0x33));
    // MenuFontForAll has not been written at this point, so its unset state counts as on: name and
    // size now follow the menu font.
    EXPECT_EQ(w.tree()->font().family(), QStringLiteral("Menu Face"));
    EXPECT_EQ(w.tree()->font().pointSize(), 11);
    // Italic still comes from the outline's own setting, since the shared font hands over name and
    // size alone.
    EXPECT_TRUE(w.tree()->font().italic());

    // Without "all like the menu" the outline keeps its own.
    shell::SettingsStore(config.path()).setOn(shell::Setting::MenuFontForAll, false);
    // A new window on the same directory picks up the changed setting; the first one stays open
    // beside it with the fonts it has.
    gui::MainWindow other(config.path());
    other.show();
    other.startUp(QString(), nullptr);
    EXPECT_EQ(other.tree()->font().family(), QStringLiteral("Outline Face"));
    // A negative number selects a palette colour here, unlike the BBGGRR value used above.
    EXPECT_EQ(gui::ColourFromNumber(QStringLiteral("-2147483624")),
              QApplication::palette().color(QPalette::ToolTipBase)); // the default: tooltip colour
}

// Checks the images as they stand at start, then runs some on a branch, then closes the database
// and sees which still act.
TEST(LayoutWindow, TheToolbarImagesDispatchAndRefuse)
{
    test::TempDir dir;
    test::OpenWindow window(test::HomeDatabase(dir));
    gui::MainWindow& w = window.w;
    shell::Session& s = window.s;
    // In this helper, captions holds the buttons to press in coming messages and seen collects the
    // texts shown. It is armed before the first trigger because a message box would otherwise wait
    // for an answer.
    test::MessageAnswers answers{&w, {}, {}};
    answers.arm();

    // Every image in its row, with its tooltip, shown or not at start.
    const struct
    {
        // The number serves twice: it converts to gui::Image and it ends the action's object name,
        // so 30 belongs to "Image1_30".
        int image;
        const char* row;
        const char* tooltip;
        // False for the two images about search results, as no search has run yet.
        bool visible;
    } images[] = {
        {30, "ToolBar", "Select And Open An Existing Quillmar Database", true},
        {44, "ToolBar", "Close Currently Open Database", true},
        {26, "ToolBar", "Create A New Quillmar Database", true},
        {2, "ToolBar", "Search Entire Database", true},
        {38, "ToolBar", "Clear Search Results", false},
        {4, "ToolBar", "Toggle Search Results Panel", false},
        {31, "ToolBar2", "Create A New Branch On The Tree", true},
        {1, "ToolBar2", "Expand Selected Branch", true},
        {27, "ToolBar2", "Collapse Selected Branch", true},
        {5, "ToolBar2", "Move Up One Level On The Outline (Tree)", true},
        {25, "ToolBar2", "Change Sort Status of Selected Branch", true},
        {0, "ToolBar2", "Change The Effect of Drag/Drop On The Tree - Currently MOVES Branches",
         true},
        {37, "ToolBar2", "Delete Selected Branch", true},
        {28, "ToolBar2", "Spellcheck Current Text Editor Contents", true},
        {21, "ToolBar2", "Return Editor To Its Default Font", true},
    };
    for (const auto& i : images) {
        SCOPED_TRACE(i.image);
        QAction* a = w.image(gui::Image(i.image));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->objectName(), QStringLiteral("Image1_%1").arg(i.image));
        auto* row = w.findChild<QWidget*>(QLatin1String(i.row));
        EXPECT_TRUE(row->actions().contains(a));
        EXPECT_EQ(a->toolTip(), QLatin1String(i.tooltip));
        EXPECT_EQ(a->isVisible(), i.visible);
    }
    // Compared by its beginning, so the mode named after these words is left open.
    EXPECT_TRUE(w.image(gui::Image::SpellcheckMode)
                    ->toolTip()
                    .startsWith(QStringLiteral(
                        "Change The Editor's Spellcheck option ... Currently Spellchecks")));

    // The branch images run their commands on the branch chosen.
    test::selectBranch(w, QStringLiteral("K21000000")); // Apples, holding Seeds
    w.image(gui::Image::ExpandBranch)->trigger();
    // The pointer is used again after the commands below, so the test relies on the outline
    // keeping this item through expanding, collapsing and sorting.
    const auto* apples = s.outline.item(QStringLiteral("K21000000"));
    EXPECT_TRUE(apples->expanded());
    w.image(gui::Image::CollapseBranch)->trigger();
    EXPECT_FALSE(apples->expanded());
    // Read beforehand so that the check asks for a flip, whichever state the branch started in.
    const bool sorted = apples->sorted();
    // Must be in place before trigger(), which does not return until the question is answered.
    answers.captions = {QStringLiteral("Yes")}; // its question
    w.image(gui::Image::SortStatus)->trigger();
    EXPECT_NE(apples->sorted(), sorted);
    // The current branch is still K21000000, so one level up is its parent, K20000000.
    w.image(gui::Image::UpOneLevel)->trigger();
    EXPECT_EQ(s.currentNode->key(), QStringLiteral("K20000000"));
    // Answering No to the drag/drop question changes neither the mode nor the tooltip.
    answers.captions = {QStringLiteral("No")};
    // The sort question was recorded as well, and the comparison below expects exactly one text.
    answers.seen.clear();
    w.image(gui::Image::DragDropEffect)->trigger();
    EXPECT_EQ(answers.seen, QStringList{QStringLiteral("Drag And Drop Currently Results in "
                                                       "'MOVING' Branches ... Change to "
                                                       "'COPYING' Branches ?")});
    EXPECT_FALSE(s.DragCopies);
    EXPECT_TRUE(
        w.image(gui::Image::DragDropEffect)->toolTip().endsWith(QStringLiteral("MOVES Branches")));

    // Without an outline only opening and creating a database run.
    answers.seen.clear();
    w.image(gui::Image::CloseDatabase)->trigger();
    // The rest of the test needs a closed database, so it goes no further if closing failed.
    ASSERT_FALSE(s.store.DBIsOpen);
    for (const auto& i : images) {
        SCOPED_TRACE(i.image);
        QAction* a = w.image(gui::Image(i.image));
        const bool runs = i.image == 26 || i.image == 30;
        EXPECT_EQ(a->isEnabled(), runs);
        // A disabled QAction ignores trigger(), so the dispatcher is called directly to see that
        // it refuses too. Images 26 and 30 are left out because they would act.
        if (!runs)
            w.commands().click(gui::Image(i.image)); // as a click that got through would
    }
    EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(s.store.DBIsOpen);
    bool chooserShown = false;
    // Registered before the trigger, since the dialog runs inside it; rejecting the dialog lets
    // trigger() return.
    test::whenModal<gui::OpenDatabaseDialog>(&w, [&](gui::OpenDatabaseDialog* dialog) {
        chooserShown = true;
        dialog->reject();
    });
    w.image(gui::Image::OpenDatabase)->trigger();
    EXPECT_TRUE(chooserShown);
}

// Follows the chosen font and colour from the two dialogs into the settings and on into newly
// typed text, then checks that cancelling leaves the settings alone.
TEST(LayoutWindow, TheEditorDefaultFontComesFromTheFontAndColourDialogs)
{
    test::TempDir dir;
    test::OpenWindow window(test::HomeDatabase(dir));
    gui::MainWindow& w = window.w;
    // Both handlers are set up ahead of a single trigger, because the font dialog and the colour
    // dialog open within the same command.
    test::whenModal<QFontDialog>(&w, [](QFontDialog* dialog) {
        QFont font(QStringLiteral("Courier"), 14);
        font.setItalic(true);
        font.setUnderline(true);
        dialog->setCurrentFont(font);
        dialog->accept();
    });
    test::whenModal<QColorDialog>(&w, [](QColorDialog* dialog) {
        dialog->setCurrentColor(QColor(0x11, 0x22, 0x33));
        dialog->accept();
    });
    w.menuAction(QStringLiteral("mEditorSetDefault"))->trigger();
    shell::SettingsStore st(window.config.path());
    EXPECT_EQ(st.main(QStringLiteral("FontSize")), QStringLiteral("14"));
    // Flags are stored as "-1" for on and "0" for off, as the bold flag below shows.
    EXPECT_EQ(st.main(QStringLiteral("FontItalic")), QStringLiteral("-1"));
    EXPECT_EQ(st.main(QStringLiteral("FontUnderline")), QStringLiteral("-1"));
    EXPECT_EQ(st.main(QStringLiteral("FontBold")), QStringLiteral("0"));
    // Colour 11 22 33 is stored with blue in the high byte: 0x332211 is 3351057, padded to eight
    // digits as "03351057".
    EXPECT_EQ(st.main(QStringLiteral("FontColor")),
              QString::number(0x332211).rightJustified(8, QLatin1Char('0')));
    // New text in an empty note takes it.
    test::selectBranch(w, QStringLiteral("K30000000"));
    // A widget receives the keyboard focus only in the active window, so this has to come before
    // setFocus().
    QApplication::setActiveWindow(&w); // as the dialogs closing gave it back
    w.noteEditor()->editor()->setFocus();
    QTest::keyClicks(w.noteEditor()->editor(), QStringLiteral("x"));
    // Read after a character is typed, so it is the format of the text just inserted.
    const QTextCharFormat typed = w.noteEditor()->editor()->currentCharFormat();
    EXPECT_EQ(typed.fontPointSize(), 14);
    EXPECT_TRUE(typed.fontItalic());
    EXPECT_EQ(typed.foreground().color(), QColor(0x11, 0x22, 0x33));

    // Cancelling the font dialog changes nothing.
    test::whenModal<QFontDialog>(&w, [](QFontDialog* dialog) { dialog->reject(); });
    // No colour handler is set up this time: cancelling the font dialog is expected to end the
    // command.
    w.menuAction(QStringLiteral("mEditorSetDefault"))->trigger();
    EXPECT_EQ(shell::SettingsStore(window.config.path()).main(QStringLiteral("FontSize")),
              QStringLiteral("14"));
}

// Collects the letters in a list that keeps repeats, so comparing its length with that of a set
// reveals a letter given twice.
TEST(LayoutWindow, DialogsGiveEachKeyLetterOnceAndMessageButtonsHaveThem)
{
    // The key letters of a dialog's buttons and labelled boxes.
    const auto letters = [](QWidget& dialog) {
        QList<QChar> found;
        // isHidden() is true only for a widget hidden explicitly. The preferences dialog is never
        // shown here, so testing isVisible() would drop all its buttons.
        for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
            if (!b->isHidden())
                found << mnemonicOf(b->text());
        // A label hands its key letter to its buddy, so one without a buddy takes no letter.
        for (QLabel* l : dialog.findChildren<QLabel*>())
            if (l->buddy())
                found << mnemonicOf(l->text());
        // Captions without a letter left null entries; two of those would look like a repeated
        // letter.
        found.removeAll(QChar());
        return found;
    };
    gui::PreferencesDialog preferences{preferences::PreferencesForm()};
    const QList<QChar> used = letters(preferences);
    QString shown;
    for (QChar c : used)
        shown += c;
    // Letters a, o, a make a list of three and a set of two, which fails and prints "aoa".
    EXPECT_EQ(QSet<QChar>(used.begin(), used.end()).size(), used.size()) << shown.toStdString();

    shell::MessageRequest all;
    all.yes = all.no = all.cancel = true;
    all.message = QStringLiteral("?");
    gui::MessageBox box(all);
    box.show();
    // The order counts as well: Yes, No, Cancel as the box holds its buttons.
    EXPECT_EQ(letters(box), (QList<QChar>{QLatin1Char('y'), QLatin1Char('n'), QLatin1Char('c')}));
}
