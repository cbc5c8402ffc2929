// The window as a keyboard user finds it: opening and closing, the outline's keys and
// pictures, the tabs, the layout kept across runs.

#include "MainWindow.h"
#include "branches/BranchTitleDialog.h"
#include "database/NewDatabaseDialog.h"
#include "database/OpenDatabaseDialog.h"
#include "noteeditor/NoteEditorWidget.h"
#include "outline/OutlineModel.h"
#include "outline/OutlineView.h"
#include "platform/MessageBox.h"
#include "preferences/PreferencesDialog.h"
#include "session/Session.h"
#include "session/TreeWriter.h"
#include "store/RecordSet.h"
#include "store/Schema.h"
#include "store/SettingsStore.h"
#include "support/CliRunner.h"
#include "support/SessionFixture.h"
#include "support/TestServer.h"
#include "support/WindowTestKit.h"
#include "widgets/PictureList.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace quillmar;

using test::whenModal;

namespace {

// Looks the branch up by key in the session's outline and asks the tree's own model where that
// item stands. The tree must hold a gui::OutlineModel, since the cast result is used at once.
// Tests ask again before each use instead of keeping an index, because a model index is meant for
// immediate use and may go stale when the outline changes.
QModelIndex indexOf(gui::MainWindow& w, const QString& key)
{
    auto* model = qobject_cast<gui::OutlineModel*>(w.tree()->model());
    return model->indexOf(w.session().outline.item(key));
}

} // namespace

// Runs three stages on one window: a cancelled Ctrl+O, File / Close, then a Ctrl+O that opens the
// same file again. Each stage starts from the state the one before left, so their order matters.
TEST(KeyboardWindow, OpenThenCancelKeepsTheDatabaseAndTheClosedStateKeepsOpenAndCreate)
{
    test::TempDir dir;
    const QString path = test::HomeDatabase(dir);
    test::OpenWindow window(path);
    gui::MainWindow& w = window.w;
    shell::Session& s = window.s;
    s.SaveTreeEveryN = 3;
    // One change against a limit of three is pending work that has not reached the limit. The
    // count must still be 1 after the cancelled dialog, which would not hold if the command stored
    // the tree or loaded it again before the user had chosen a file.
    s.TreeChangeCount = 1; // a change not stored yet
    bool asked = false;
    // The answer is armed before the key press, because the press does not return until the dialog
    // is closed. The flag proves that the dialog came up: without it, the checks below would also
    // pass if Ctrl+O did nothing at all.
    whenModal<gui::OpenDatabaseDialog>(&w, [&asked](gui::OpenDatabaseDialog* d) {
        asked = true;
        d->reject();
    });
    QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(s.store.DBIsOpen);
    // The root counts too: Home, Garden, Apples, Seeds and Shed make five.
    EXPECT_EQ(s.outline.count(), 5);
    EXPECT_EQ(s.TreeChangeCount, 1);

    // File / Close: Open, Create, the tabs and the Tree menu stay usable.
    w.menuAction(QStringLiteral("mFileOptions1"))->trigger();
    EXPECT_FALSE(s.store.DBIsOpen);
    for (const char* name : {"mFileOptions0", "mFileOptions3"})
        EXPECT_TRUE(w.menuAction(QString::fromLatin1(name))->isEnabled()) << name;
    EXPECT_TRUE(w.image(gui::Image(30))->isEnabled());
    EXPECT_TRUE(w.image(gui::Image(26))->isEnabled());
    EXPECT_TRUE(w.findChild<QMenu*>(QStringLiteral("mTree"))->isEnabled());
    EXPECT_TRUE(w.findChild<QTabBar*>(QStringLiteral("DBTabs"))->isEnabled());
    // Ctrl+O from the closed state opens the chosen file.
    QApplication::setActiveWindow(&w);
    whenModal<gui::OpenDatabaseDialog>(&w, [path](gui::OpenDatabaseDialog* d) {
        auto* files = d->findChild<QFileDialog*>(QStringLiteral("OpenFileDialog"));
        test::chooseFile(files, path);
    });
    // The window was made active again above because Qt matches a window's shortcuts against the
    // active window, and the modal dialog had taken that place.
    QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(s.store.DBIsOpen);
    EXPECT_EQ(s.outline.count(), 5);
}

namespace {

// Fills the server tab of File › Open or File › New with the parts of location (an address
// on the test server) and presses its button.
void chooseOnServer(gui::OpenDatabaseDialog* d, const QString& location)
{
    const QString socket =
        location.section(QStringLiteral("host="), 1).section(QLatin1Char('&'), 0, 0);
    const QString user = location.section(QStringLiteral("://"), 1).section(QLatin1Char('@'), 0, 0);
    const QString database = location.section(QLatin1Char('/'), 3).section(QLatin1Char('?'), 0, 0);
    auto* tabs = d->findChild<QTabWidget*>();
    tabs->setCurrentIndex(1);
    // Tab 1 is chosen by position, so its caption is checked too; a changed tab order then shows
    // up here and not as a puzzling missing field.
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Server &database"));
    d->findChild<QLineEdit*>(QStringLiteral("txtHost"))->setText(socket);
    d->findChild<QLineEdit*>(QStringLiteral("txtDatabase"))->setText(database);
    // Nothing is cut off behind the schema, so it has to be the last parameter of the address. A
    // parameter added after it would end up in the schema field.
    d->findChild<QLineEdit*>(QStringLiteral("txtSchema"))
        ->setText(location.section(QStringLiteral("schema="), 1));
    d->findChild<QLineEdit*>(QStringLiteral("txtUser"))->setText(user);
    d->findChild<QComboBox*>(QStringLiteral("cboSslMode"))->setCurrentText("disable");
    // File › Open and File › New share this button box, and its button has the Open role in both,
    // so the one helper serves both tests.
    QTest::mouseClick(d->findChild<QDialogButtonBox*>(QStringLiteral("ServerButtons"))
                          ->button(QDialogButtonBox::Open),
                      Qt::LeftButton);
}

} // namespace

// File › New's second tab makes a new notes database on a server; a second one with the
// same name is refused with nothing changed.
TEST(KeyboardWindow, TheServerTabMakesANewDatabaseOnTheServer)
{
    QUILLMAR_NEED_SERVER();
    const QString server = test::NewServerLocation();
    test::TempDir config;
    gui::MainWindow w(config.path());
    w.show();
    shell::Session& s = w.session();
    QStringList told;
    // Answers by the kind of dialog, not by a fixed sequence, and returns true to stay in place
    // for the next one. The same handler therefore serves both runs of File › New below, and the
    // text of each message box lands in told, where the second run's refusal is looked for.
    test::answerModals(&w, [&](QWidget* modal) {
        if (auto* d = qobject_cast<gui::NewDatabaseDialog*>(modal)) {
            d->findChild<QLineEdit*>(QStringLiteral("DBDesc"))->setText(QStringLiteral("Team"));
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("cmdApply")),
                              Qt::LeftButton);
        } else if (auto* chooser = qobject_cast<gui::OpenDatabaseDialog*>(modal)) {
            chooseOnServer(chooser, server);
        } else if (auto* mine = qobject_cast<gui::MessageBox*>(modal)) {
            // The text is read before the click, since the click ends the box.
            told << mine->findChild<QLabel*>(QStringLiteral("ActualMessage"))->text();
            QTest::mouseClick(mine->button(0), Qt::LeftButton);
        }
        return true;
    });
    w.menuAction(QStringLiteral("mFileOptions3"))->trigger();
    ASSERT_TRUE(s.store.DBIsOpen) << told.join('|').toStdString();
    // The last "&" part of the test's address is its schema, so for one ending in &schema=s1 the
    // open path must end in schema=s1&sslmode=disable. This shows that both the schema field and
    // the mode picked in the dialog reached the connection.
    EXPECT_TRUE(s.store.OpenDBPath.endsWith(server.section(QStringLiteral("&"), -1) +
                                            QStringLiteral("&sslmode=disable")))
        << s.store.OpenDBPath.toStdString();
    // Read back through the command line and not through the window, so the result does not rest
    // on what the window holds in memory. A single line means a root without branches.
    EXPECT_EQ(test::cli({"tree", server}).out, QStringLiteral("Team\n"));
    EXPECT_EQ(test::cli({"check", server}).code, 0);

    // Copied before the second run, which could change the open path. The refusal has to name the
    // database exactly as the first run opened it, with the mode at the end.
    const QString made = s.store.OpenDBPath;
    w.menuAction(QStringLiteral("mFileOptions3"))->trigger();
    EXPECT_TRUE(told.contains(QStringLiteral("A notes database is already there: ") + made))
        << told.join('|').toStdString();
    EXPECT_EQ(test::cli({"tree", server}).out, QStringLiteral("Team\n"));
}

// File › Open's second tab opens a notes database on a server, shown in a tab by its root's
// title like any other.
TEST(KeyboardWindow, TheServerTabOpensADatabaseOnTheServer)
{
    QUILLMAR_NEED_SERVER();
    const QString server = test::NewServerLocation();
    ASSERT_EQ(test::cli({"create", server, "--title", "Team"}).code, 0);
    // One branch under the root, so the outline opened below must count 2. A freshly made database
    // with just its root would count 1 and could not be told from one whose branches failed to
    // load.
    ASSERT_EQ(test::cli({"add", server, "--at", "Team", "--title", "Agenda"}).code, 0);
    const QString user = server.section(QStringLiteral("://"), 1).section(QLatin1Char('@'), 0, 0);

    test::TempDir config;
    gui::MainWindow w(config.path());
    w.show();
    shell::Session& s = w.session();
    bool shown = false;
    whenModal<gui::OpenDatabaseDialog>(&w, [&](gui::OpenDatabaseDialog* d) {
        shown = true;
        chooseOnServer(d, server);
    });
    QApplication::setActiveWindow(&w);
    QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(s.store.DBIsOpen);
    EXPECT_EQ(s.outline.count(), 2);
    // Nothing stands between "@" and "/" because the socket directory travels in the host
    // parameter, not in the host part of the address.
    EXPECT_TRUE(s.store.OpenDBPath.startsWith(QStringLiteral("postgresql://") + user + "@/"))
        << s.store.OpenDBPath.toStdString();
    auto* tabs = w.findChild<QTabBar*>(QStringLiteral("DBTabs"));
    // Qt marks a tab's shortcut letter with "&" in its text, so the mark is taken out before
    // comparing.
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()).remove(QLatin1Char('&')), QStringLiteral("Team"));
}

// Checks the Tree menu for a branch with and one without branches below, then changes one branch's
// sorting. The window lives in an inner block, so it is closed and destroyed before a second
// session reads the file; what that session sees must come from the disk.
TEST(KeyboardWindow, SortStatusAndExpansionFollowTheOutline)
{
    test::TempDir dir;
    test::TempDir config;
    const QString path = test::HomeDatabase(dir);
    {
        gui::MainWindow w(config.path());
        w.show();
        w.openDatabase(path);
        shell::Session& s = w.session();
        // With a limit of three, one change stays counted, so the check for 1 below can see it. It
        // is then the closing of the window that has to bring it into the file.
        s.SaveTreeEveryN = 3;
        // A branch with branches below that shows the note picture (as selectable pictures
        // allow) can still be sorted and expanded.
        s.outline.setImage(s.outline.item(QStringLiteral("K20000000")), 5);
        w.tree()->setCurrentIndex(indexOf(w, QStringLiteral("K20000000")));
        EXPECT_TRUE(w.menuAction(QStringLiteral("mTreeSorted"))->isEnabled());
        EXPECT_TRUE(w.menuAction(QStringLiteral("mTreeExpand"))->isEnabled());
        // Shed has no branches below it, so there is nothing to sort.
        w.tree()->setCurrentIndex(indexOf(w, QStringLiteral("K30000000")));
        EXPECT_FALSE(w.menuAction(QStringLiteral("mTreeSorted"))->isEnabled());

        // Garden to "Sorted", its branches below not: the change is counted and kept.
        w.tree()->setCurrentIndex(indexOf(w, QStringLiteral("K20000000")));
        const bool before = s.currentNode->sorted();
        // The answers are used in order: Yes for Garden itself, No for the branches below it. They
        // are armed before the command, which waits for them.
        test::MessageAnswers answers{&w, {QStringLiteral("Yes"), QStringLiteral("No")}, {}};
        answers.arm();
        w.menuAction(QStringLiteral("mTreeSorted"))->trigger();
        EXPECT_EQ(s.TreeChangeCount, 1);
        EXPECT_EQ(s.currentNode->sorted(), !before);
        w.close();
    }
    test::SessionParts other;
    ASSERT_TRUE(test::openAndLoad(*other.session, path));
    // Garden was turned round and Apples was not, so two settings that began equal must now
    // differ. Had the No been ignored, both would have been turned and would still be equal.
    EXPECT_NE(other.session->outline.item(QStringLiteral("K20000000"))->sorted(),
              other.session->outline.item(QStringLiteral("K21000000"))->sorted());
}

TEST(KeyboardWindow, TabsOpenFromTheKeyboardAndTheLayoutAndLastDatabaseAreKept)
{
    test::TempDir dir;
    test::TempDir config;
    const QString first = test::HomeDatabase(dir, QStringLiteral("first.xrd"));
    const QString second = test::HomeDatabase(dir, QStringLiteral("second.xrd"));
    {
        // Written before the window exists, because the window takes its splitter position from
        // the settings as it starts.
        shell::SettingsStore st(config.path());
        st.setMain(QStringLiteral("SplitterLeft"), QStringLiteral("222"));
    }
    {
        gui::MainWindow w(config.path());
        w.show();
        EXPECT_EQ(w.findChild<QSplitter*>(QStringLiteral("Splitter"))->sizes().value(0), 222);
        w.openDatabase(first);
        w.openDatabase(second);
        auto* tabs = w.findChild<QTabBar*>(QStringLiteral("DBTabs"));
        ASSERT_EQ(tabs->count(), 2);
        tabs->setFocus();
        // The order of the tabs can be read from the checks: after Right the current tab is 1
        // while second.xrd is still open, and Space then opens first.xrd. So the database opened
        // last has tab 0, and moving to a tab is kept apart from opening it.
        QTest::keyClick(tabs, Qt::Key_Right); // chooses, opens nothing
        EXPECT_EQ(tabs->currentIndex(), 1);
        EXPECT_TRUE(w.session().store.OpenDBPath.endsWith(QStringLiteral("second.xrd")));
        QTest::keyClick(tabs, Qt::Key_Space);
        EXPECT_TRUE(w.session().store.OpenDBPath.endsWith(QStringLiteral("first.xrd")));
        w.close();
    }
    {
        // A run whose only database was missing keeps the last one really open.
        gui::MainWindow w(config.path());
        w.show();
        // The file named below was never made, so a message about it may come up; the empty list
        // of answers leaves it to the helper to close it.
        test::MessageAnswers answers{&w, {}, {}};
        answers.arm();
        w.openDatabase(dir.file(QStringLiteral("gone.xrd")));
        w.close();
    }
    shell::SettingsStore st(config.path());
    // first.xrd was the one open when the earlier window closed. The failed run must not have
    // replaced it with gone.xrd or with nothing.
    EXPECT_TRUE(st.main(QStringLiteral("Last Database")).endsWith(QStringLiteral("first.xrd")));
}

TEST(KeyboardWindow, TheOutlineKeepsFocusShowsTheSelectedPictureAndIgnoresRightClicksWhenProtected)
{
    test::TempDir dir;
    const QString path = test::HomeDatabase(dir);
    test::OpenWindow window(path);
    gui::MainWindow& w = window.w;
    shell::Session& s = window.s;
    w.tree()->setCurrentIndex(indexOf(w, QStringLiteral("K30000000")));
    w.tree()->setFocus();

    // ">" then the title: the outline has the focus, on the new branch; ">" again goes on.
    for (const QString& title : {QStringLiteral("Inside"), QStringLiteral("Deeper")}) {
        // Armed once per round, as each key press brings up one title dialog. The second round
        // starts from the branch the first one made, which is why Deeper ends up under Inside and
        // not beside it.
        whenModal<gui::BranchTitleDialog>(&w, [title](gui::BranchTitleDialog* d) {
            d->findChild<QLineEdit*>(QStringLiteral("txtSiteTitle"))->setText(title);
            QTest::keyClick(d->findChild<QLineEdit*>(QStringLiteral("txtSiteTitle")),
                            Qt::Key_Return);
        });
        QApplication::setActiveWindow(&w); // back from the dialog, as the desktop does
        // The key goes to whatever widget has the focus, not straight to the tree. If the first
        // dialog left the focus elsewhere, the second ">" would miss the outline, just as it would
        // for a user.
        QTest::keyClick(w.focusWidget(), Qt::Key_Greater, Qt::ShiftModifier);
        EXPECT_EQ(s.currentNode->text(), title);
        EXPECT_EQ(w.focusWidget(), w.tree());
        EXPECT_EQ(w.tree()->currentIndex(),
                  qobject_cast<gui::OutlineModel*>(w.tree()->model())->indexOf(s.currentNode));
    }
    EXPECT_EQ(s.currentNode->fullPath(), QStringLiteral("Home ~ Shed ~ Inside ~ Deeper"));

    // The selected branch is drawn with picture 4.
    const QIcon icon = w.tree()->currentIndex().data(Qt::DecorationRole).value<QIcon>();
    // The list counts from 0, so picture 4 is at index 3. The two comparisons below belong
    // together: the picture has to appear in the icon's selected mode, and the normal mode has to
    // show another one.
    const QIcon four = gui::PictureList::standardPictures()[3];
    EXPECT_EQ(icon.pixmap(16, QIcon::Selected).toImage(), four.pixmap(16).toImage());
    EXPECT_NE(icon.pixmap(16, QIcon::Normal).toImage(), four.pixmap(16).toImage());

    // In a protected database a right-click leaves the current branch alone.
    s.Passwords.owner = QStringLiteral("hash"); // as after a protected open
    // visualRect answers in the viewport's coordinates, so the mouse events must go to the
    // viewport and not to the tree widget itself.
    const QRect garden = w.tree()->visualRect(indexOf(w, QStringLiteral("K20000000")));
    QTest::mousePress(w.tree()->viewport(), Qt::RightButton, {}, garden.center());
    QTest::mouseRelease(w.tree()->viewport(), Qt::RightButton, {}, garden.center());
    EXPECT_EQ(s.currentNode->text(), QStringLiteral("Deeper"));
    // Taken back before the window is closed at the end of the test, so that closing runs as for
    // an unprotected database.
    s.Passwords.owner.clear();
}

TEST(KeyboardWindow, ALongNoteCanBeShortenedButNotLengthened)
{
    test::TempDir dir;
    const QString path = test::HomeDatabase(dir);
    {
        // The text is written straight into the table because the editor would not accept so long
        // a note by typing. The block ends, and the database with it, before the window opens the
        // same file.
        store::Database db;
        ASSERT_TRUE(db.open(path, store::Database::Mode::ReadWrite));
        store::Statement set(
            db, QStringLiteral("UPDATE DocumentsTreeNodes SET NodeDocumentKeywords = ? "
                               "WHERE NodeKeyValue = 'K30000000'"));
        set.bind(1, QStringLiteral("<p>") +
                        QString(gui::NoteEditorWidget::kMaxLength + 50, QLatin1Char('x')) +
                        QStringLiteral("</p>"));
        ASSERT_TRUE(set.run());
    }
    test::OpenWindow win(path);
    gui::MainWindow& w = win.w;
    w.tree()->setCurrentIndex(indexOf(w, QStringLiteral("K30000000")));
    QTextEdit* editor = w.noteEditor()->editor();
    const qsizetype before = editor->toPlainText().size();
    // If loading cut the note to the limit, the checks below would no longer be about an overlong
    // note, so the test stops here.
    ASSERT_GT(before, gui::NoteEditorWidget::kMaxLength);
    editor->moveCursor(QTextCursor::End);
    // With L for kMaxLength, the note shrinks from L + 50 to L + 49 characters. That is still over
    // the limit, so the "yz" typed next must be refused and the length stays at L + 49.
    QTest::keyClick(editor, Qt::Key_Backspace);
    EXPECT_EQ(editor->toPlainText().size(), before - 1);
    EXPECT_TRUE(w.session().EditsPending);
    QTest::keyClicks(editor, QStringLiteral("yz"));
    EXPECT_EQ(editor->toPlainText().size(), before - 1);
}

TEST(KeyboardWindow, CreatingOverAnExistingFileAsksOnce)
{
    test::TempDir dir;
    test::TempDir config;
    const QString path = test::HomeDatabase(dir);
    gui::MainWindow w(config.path());
    w.show();
    QStringList questions;
    // Every question shown on the way: Qt's own box would be a second one.
    test::answerModals(&w, [&](QWidget* modal) {
        if (auto* d = qobject_cast<gui::NewDatabaseDialog*>(modal)) {
            d->findChild<QLineEdit*>(QStringLiteral("DBDesc"))->setText(QStringLiteral("home"));
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("cmdApply")),
                              Qt::LeftButton);
        } else if (auto* chooser = qobject_cast<gui::OpenDatabaseDialog*>(modal)) {
            // File › New looks for its target in the chooser's save dialog, while File › Open uses
            // the one named OpenFileDialog.
            auto* f = chooser->findChild<QFileDialog*>(QStringLiteral("SaveFileDialog"));
            test::chooseFile(f, path);
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            questions << box->text();
            // Agrees to replace the file if Qt's box offers Yes, so the run goes on to the
            // program's own question. Both would then be in the list, and the comparison below
            // would fail.
            box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes)->click() : box->accept();
        } else if (auto* mine = qobject_cast<gui::MessageBox*>(modal)) {
            questions << mine->findChild<QLabel*>(QStringLiteral("ActualMessage"))->text();
            QTest::mouseClick(mine->button(1), Qt::LeftButton); // No: keep the file
        }
        return true;
    });
    w.menuAction(QStringLiteral("mFileOptions3"))->trigger();
    // Compares the whole list, so a missing question, a repeated one and one with other words all
    // fail.
    EXPECT_EQ(questions, QStringList{QStringLiteral(
                             "This file already exist ... do you want to replace it?")});
    test::SessionParts other;
    ASSERT_TRUE(test::openAndLoad(*other.session, path));
    EXPECT_EQ(other.session->outline.count(), 5); // untouched
}

TEST(KeyboardWindow, PreferencesApplyStoresTheChoices)
{
    test::TempDir dir;
    const QString path = test::HomeDatabase(dir);
    test::OpenWindow window(path);
    gui::MainWindow& w = window.w;
    bool shown = false;
    // QDialog matches many dialogs, so the object name is noted to make sure that it was
    // Preferences that got these choices.
    test::whenModal<QDialog>(&w, [&shown](QDialog* d) {
        shown = d->objectName() == QLatin1String("Prefs");
        d->findChild<QRadioButton*>(QStringLiteral("NODB"))->setChecked(true);
        d->findChild<QCheckBox*>(QStringLiteral("chkPositionOnRoot"))->setChecked(true);
        d->findChild<QRadioButton*>(QStringLiteral("optSpellCheck2"))->setChecked(true);
        d->findChild<QLineEdit*>(QStringLiteral("MaxDBs"))->setText(QStringLiteral("5"));
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("ApplyButton")),
                          Qt::LeftButton);
    });
    w.menuAction(QStringLiteral("mFilePrefs"))->trigger();
    EXPECT_TRUE(shown);
    // A new store on the same directory reads what Apply wrote, not what the window keeps in
    // memory.
    shell::SettingsStore settings(window.config.path());
    EXPECT_EQ(settings.main(QStringLiteral("Skip Startup Database")), QStringLiteral("Yes"));
    EXPECT_EQ(settings.main(QStringLiteral("Position On Root")), QStringLiteral("Yes"));
    // Each spelling button has an entry of its own, "-1" for the chosen one and "0" for one not
    // chosen. Apply must write the 0 as well, or two could later read as chosen.
    EXPECT_EQ(settings.main(QStringLiteral("optSpellCheck0")), QStringLiteral("0"));
    EXPECT_EQ(settings.main(QStringLiteral("optSpellCheck2")), QStringLiteral("-1"));
    EXPECT_EQ(settings.value(QStringLiteral("Databases"), QStringLiteral("~Maximum Databases")),
              QStringLiteral("5"));
    // Another window of the program coming to the front in between closes the dialog unsaved
    // when it is activated again; the hidden boxes are there and stay hidden.
    bool closed = false;
    test::whenModal<QDialog>(&w, [&closed](QDialog* d) {
        EXPECT_FALSE(d->findChild<QCheckBox*>(QStringLiteral("chkMultipleStartups"))->isVisible());
        EXPECT_FALSE(d->findChild<QRadioButton*>(QStringLiteral("optSpellCheck1"))->isVisible());
        EXPECT_FALSE(d->findChild<QCheckBox*>(QStringLiteral("chkTreeRefresh"))->isVisible());
        d->findChild<QLineEdit*>(QStringLiteral("MaxDBs"))->setText(QStringLiteral("7"));
        // Stands in for another window of the program: shown, made active, then closed, after
        // which Preferences is made active again. Events are processed after each change so that
        // the dialog can react before its state is read.
        QWidget other(nullptr, Qt::Window);
        other.setWindowModality(Qt::ApplicationModal);
        other.show();
        QApplication::setActiveWindow(&other);
        QApplication::processEvents();
        other.close();
        QApplication::setActiveWindow(d);
        QApplication::processEvents();
        closed = !d->isVisible() && d->result() == QDialog::Rejected;
        // Should the dialog wrongly stay open, it is closed here; otherwise the menu command would
        // never return and the test would hang instead of failing.
        if (d->isVisible())
            d->reject();
    });
    w.menuAction(QStringLiteral("mFilePrefs"))->trigger();
    EXPECT_TRUE(closed);
    // The 7 typed into the second dialog must be gone; the 5 stored by the first Apply is still
    // there.
    EXPECT_EQ(shell::SettingsStore(window.config.path())
                  .value(QStringLiteral("Databases"), QStringLiteral("~Maximum Databases")),
              QStringLiteral("5"));
    // The splitter keeps both panes at their least widths and every move is kept.
    auto* splitter = w.findChild<QSplitter*>(QStringLiteral("Splitter"));
    // Whole-number division drops the rest: at 96 dots per inch the outline's least width is 96 *
    // 1000 / 1440 = 66 pixels and the editor pane's is 96 * 4500 / 1440 = 300.
    EXPECT_EQ(w.tree()->minimumWidth(), w.logicalDpiX() * 1000 / 1440);
    EXPECT_EQ(splitter->widget(1)->minimumWidth(), w.logicalDpiX() * 4500 / 1440);
    splitter->setSizes({150, 700});
    // setSizes moves the panes without this signal, which Qt sends when the handle is dragged, so
    // the test sends it to set off the storing.
    Q_EMIT splitter->splitterMoved(150, 1);
    shell::SettingsStore moved(window.config.path());
    // Compared with the real widths, not with 150 and 700, because the splitter fits the sizes it
    // is given to the room it has.
    EXPECT_EQ(moved.main(QStringLiteral("TreeWidth")), QString::number(w.tree()->width()));
    EXPECT_EQ(moved.main(QStringLiteral("EditorWidth")),
              QString::number(splitter->widget(1)->width()));
    // The spelling choice applies at once: image 3 tells spelling on demand.
    EXPECT_TRUE(
        w.image(gui::Image::SpellcheckMode)->toolTip().contains(QStringLiteral("On Demand")));
}

TEST(KeyboardWindow, ExpansionComesBackInADatabaseWithSelectablePictures)
{
    test::TempDir dir;
    // The same outline is tried with both kinds of database, each in a file of its own, so the
    // second pass does not meet the first one's file.
    for (const bool selectable : {false, true}) {
        const QString path = test::makeDatabase(
            dir, selectable ? QStringLiteral("chosen.xrd") : QStringLiteral("auto.xrd"),
            QStringLiteral("Home"),
            {{{}, QStringLiteral("K20000000"), QStringLiteral("Garden")},
             {QStringLiteral("K20000000"), QStringLiteral("K21000000"), QStringLiteral("Apples")},
             {QStringLiteral("K21000000"), QStringLiteral("K21100000"), QStringLiteral("Seeds")}},
            selectable);
        {
            // Expanded down to Apples when last stored.
            test::SessionParts parts;
            ASSERT_TRUE(test::openAndLoad(*parts.session, path));
            shell::Session& s = *parts.session;
            // Both levels are expanded and stored by one session, which ends with this block
            // before the window opens the file. Apples has Seeds below it, so it has something to
            // expand.
            s.outline.setExpanded(s.outline.item(QStringLiteral("K20000000")), true);
            s.outline.setExpanded(s.outline.item(QStringLiteral("K21000000")), true);
            ASSERT_TRUE(outline::StoreTreeInDB(s));
        }
        test::OpenWindow win(path);
        // Confirms that the database really is of the kind this pass is about; otherwise both
        // passes could test the same case.
        ASSERT_EQ(win.s.UserSelectableImages, selectable);
        auto* model = qobject_cast<gui::OutlineModel*>(win.w.tree()->model());
        EXPECT_TRUE(win.w.tree()->isExpanded(
            model->indexOf(win.s.outline.item(QStringLiteral("K21000000")))))
            << selectable;
    }
}

// File › Preferences: a start-up database picked with the "?" button is stored by Apply (its
// file dialog is the dialog's own doing, not another window taking over).
TEST(KeyboardWindow, AStartupDatabasePickedWithTheQuestionButtonIsStoredByApply)
{
    test::TempDir dir;
    const QString path = test::HomeDatabase(dir);
    test::OpenWindow window(path);
    gui::MainWindow& w = window.w;
    bool applied = false;
    QString fileDialogParent;
    // Called again for as long as it returns true. The text field serves as its memory: while it
    // is empty the "?" button is pressed, which brings up the file dialog handled by the first
    // case; once a path is there, the option is chosen and Apply pressed. A field filled from the
    // start would skip the file dialog, and the check of its parent below would fail.
    test::answerModals(&w, [&](QWidget* modal) {
        if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            // The dialog's own: closing it gives Preferences, not the window, the focus back.
            fileDialogParent =
                QString::fromLatin1(files->parentWidget()->metaObject()->className());
            test::chooseFile(files, path);
        } else if (auto* prefs = qobject_cast<gui::PreferencesDialog*>(modal)) {
            auto* chosen = prefs->findChild<QLineEdit*>(QStringLiteral("DBChoiceMade"));
            if (chosen->text().isEmpty()) {
                QTest::mouseClick(prefs->findChild<QPushButton*>(QStringLiteral("DBChoice")),
                                  Qt::LeftButton);
            } else {
                prefs->findChild<QRadioButton*>(QStringLiteral("DBChoiceOption"))->setChecked(true);
                QTest::mouseClick(prefs->findChild<QPushButton*>(QStringLiteral("ApplyButton")),
                                  Qt::LeftButton);
                applied = true;
            }
        }
        return !applied;
    });
    w.menuAction(QStringLiteral("mFilePrefs"))->trigger();
    EXPECT_TRUE(applied);
    EXPECT_EQ(fileDialogParent, QStringLiteral("quillmar::gui::PreferencesDialog"));
    // The path is stored with the platform's own separators, so the expected value is converted
    // the same way.
    EXPECT_EQ(shell::SettingsStore(window.config.path()).main(QStringLiteral("Startup Database")),
              QDir::toNativeSeparators(path));
}

// The editor's format keys work while the note has the focus, through real key events in the
// window, and the toolbar shows what they did.
TEST(KeyboardWindow, FormatKeysWorkInTheNote)
{
    test::TempDir dir;
    test::OpenWindow win(test::HomeDatabase(dir));
    gui::MainWindow& w = win.w;
    w.tree()->setCurrentIndex(indexOf(w, QStringLiteral("K30000000")));
    QApplication::setActiveWindow(&w);
    QTextEdit* editor = w.noteEditor()->editor();
    editor->setFocus();
    QTest::keyClicks(editor, QStringLiteral("plain "));
    // One row per key: the toolbar action it must switch and a test of the character format it
    // must leave on typed text.
    const struct
    {
        Qt::Key key;
        const char* action;
        bool (*set)(const QTextCharFormat&);
    } keys[] = {
        {Qt::Key_B, "actBold",
         [](const QTextCharFormat& f) { return f.fontWeight() >= QFont::Bold; }},
        {Qt::Key_I, "actItalic", [](const QTextCharFormat& f) { return f.fontItalic(); }},
        {Qt::Key_U, "actUnderline", [](const QTextCharFormat& f) { return f.fontUnderline(); }},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.action);
        // Nothing is selected, so the key changes the format for what is typed next; the "w" is
        // there to carry it.
        QTest::keyClick(editor, k.key, Qt::ControlModifier);
        QTest::keyClicks(editor, QStringLiteral("w"));
        EXPECT_TRUE(k.set(editor->textCursor().charFormat())); // of the "w" just typed
        EXPECT_TRUE(w.findChild<QAction*>(QString::fromLatin1(k.action))->isChecked());
        // Switched off again so that the next key starts from plain text and the formats do not
        // pile up.
        QTest::keyClick(editor, k.key, Qt::ControlModifier); // off again
        EXPECT_FALSE(w.findChild<QAction*>(QString::fromLatin1(k.action))->isChecked());
    }
    // The keys above were sent straight to the editor and would have reached it without the focus,
    // so the focus needs a check of its own.
    EXPECT_TRUE(editor->hasFocus());
}
