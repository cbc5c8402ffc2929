/*
 * Drives the main window and its dialogs through their widgets, then checks the result in the
 * session, the settings or the database file. The database tests mostly start from a small file
 * built without a window, and saved text is read back over a separate connection. Dialogs run
 * modally inside the call that opens them, so a test registers its answer first and triggers the
 * action afterwards. Temporary directories are declared ahead of the windows that use them, so the
 * windows are destroyed first.
 */
#include "MainWindow.h"
#include "branches/BranchTitleDialog.h"
#include "database/NewDatabaseDialog.h"
#include "database/PasswordPrompt.h"
#include "help/QuickGuideDialog.h"
#include "noteeditor/NoteEditorWidget.h"
#include "noteeditor/SpellCheckDialog.h"
#include "noteeditor/SpellChecker.h"
#include "outline/OutlineModel.h"
#include "outline/OutlineView.h"
#include "platform/MessageBox.h"
#include "store/SettingsStore.h"

#include "passwords/Passwords.h"
#include "session/Access.h"
#include "session/Session.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "support/CliRunner.h"
#include "support/SessionFixture.h"
#include "support/WindowTestKit.h"
#include <QCheckBox>
#include <QTabBar>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

using namespace quillmar;

namespace {

// A database with a root and two branches, made through the core.
QString makeDatabase(const test::TempDir& dir)
{
    // Works through a session without a window and closes the file at the end, so that the
    // caller's window opens a finished database. The outline then holds three items: Home, with
    // Alpha (K20000000) and Beta (K30000000) below it.
    test::SessionParts parts;
    shell::Session& s = *parts.session;
    const QString path = dir.file(QStringLiteral("window.xrd"));
    test::seed(s, path, QStringLiteral("Home"));
    const QString root = s.outline.item(1)->key();
    test::addBranch(s, root, QStringLiteral("K20000000"), QStringLiteral("Alpha"));
    test::addBranch(s, root, QStringLiteral("K30000000"), QStringLiteral("Beta"));
    // Finding the record places NodeRS on it, and edit, setValue and update then work on that
    // record. The order matters: a find in between would move to another one.
    s.store.FindNodeRecord(QStringLiteral("K20000000"));
    s.store.NodeRS.edit();
    // The apostrophe and the markup are deliberate test material: the window should show this as
    // the plain text "Alpha's note".
    s.store.NodeRS.setValue(store::Field::NodeDocumentKeywords,
                            QStringLiteral("<p>Alpha's <b>note</b></p>"));
    s.store.NodeRS.update();
    // Automatic pictures: a branch without children shows the note picture.
    s.store.FindNodeRecord(store::SpecialKey::DocsTreeSTI);
    // Deletes the record the find has just reached; without that find it would be Alpha's record.
    s.store.NodeRS.deleteCurrent();
    s.store.CloseDatabase();
    return path;
}

QString field(const QString& path, const QString& key, const QString& name)
{
    // Opens the file by itself and read-only, so the value returned is what has reached the disk,
    // whatever the window still holds in memory.
    store::Database db;
    db.open(path, store::Database::Mode::ReadOnly);
    store::RecordSet rs;
    // The filter on the key narrows the set to that branch, and the text is then read from the
    // record the set opens on.
    rs.open(db, store::NotesTable(), {{store::Field::NodeKeyValue, key}});
    return rs.text(name);
}

} // namespace

// The window is neither shown nor given a database, so this is the state its constructor leaves
// behind.
TEST(MainWindow, BuildsWithItsMenusAndToolbarTooltips)
{
    test::TempDir config;
    gui::MainWindow w(config.path());
    // Uses EXPECT with the name in the message, so one run lists each name that has no action.
    for (const char* name :
         {"mFileOptions0", "mFileOptions1", "mFileOptions3", "mFilePasswords", "mTreeNewBranch",
          "mTreeEditRename", "mTreeDelete", "mGetLatestViewOfTree", "mEditorReturnToDefault",
          "mTreeSorted", "mFileExit"})
        EXPECT_NE(w.menuAction(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(w.menuAction(QStringLiteral("mTreeEditRename"))->shortcut(),
              QKeySequence(Qt::Key_F2));
    EXPECT_EQ(w.menuAction(QStringLiteral("mGetLatestViewOfTree"))->shortcut(),
              QKeySequence(Qt::Key_F12));
    EXPECT_EQ(w.image(gui::Image(30))->toolTip(),
              QStringLiteral("Select And Open An Existing Quillmar Database"));
    EXPECT_EQ(w.image(gui::Image(25))->toolTip(),
              QStringLiteral("Change Sort Status of Selected Branch"));
    // This is the action's own flag, which is true or false whether or not the window is on
    // screen.
    EXPECT_FALSE(w.image(gui::Image(38))->isVisible());
    // Nothing open: only opening and creating work; unbuilt commands stay disabled.
    EXPECT_TRUE(w.image(gui::Image(30))->isEnabled());
    EXPECT_TRUE(w.image(gui::Image(26))->isEnabled());
    EXPECT_FALSE(w.image(gui::Image(1))->isEnabled());
    EXPECT_FALSE(w.menuAction(QStringLiteral("mTreeNewBranch"))->isEnabled());
    EXPECT_TRUE(
        w.contentsBox()->currentText().contains(QStringLiteral("Click on the 'Open' button")));
}

// Follows one edit through its life: the note is loaded, typed into, and written to the file when
// another branch is chosen.
TEST(MainWindow, SelectingShowsTheNoteAndLeavingSavesTyping)
{
    test::TempDir dir;
    const QString path = makeDatabase(dir);
    test::OpenWindow win(path);
    gui::MainWindow& w = win.w;
    shell::Session& s = w.session();
    ASSERT_EQ(s.outline.count(), 3);
    EXPECT_EQ(w.contentsBox()->count(), 3);

    // Click Alpha in the tree.
    auto* model = qobject_cast<gui::OutlineModel*>(w.tree()->model());
    // The session knows branches by key and the view by model index; indexOf() joins the two.
    // Setting the current index stands in for the mouse click.
    const QModelIndex alpha = model->indexOf(s.outline.item(QStringLiteral("K20000000")));
    w.tree()->setCurrentIndex(alpha);
    EXPECT_EQ(s.currentNode->key(), QStringLiteral("K20000000"));
    EXPECT_EQ(w.noteEditor()->plainText(), QStringLiteral("Alpha's note"));
    // Loading a note changes the editor's text too, but must not count as typing, or mere browsing
    // would mark notes as edited.
    EXPECT_FALSE(s.EditsPending);

    // Type, then choose Beta through the contents box: Alpha's text is saved first.
    QTextEdit* editor = w.noteEditor()->editor();
    // Typing goes in at the cursor, so it is moved to the end first; the saved text should read
    // "Alpha's note and more".
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral(" and more"));
    EXPECT_TRUE(s.EditsPending);
    // Entries show the position in three digits and then the full path, so Beta, third in the
    // outline, is "003 Home ~ Beta".
    const int beta = w.contentsBox()->findText(QStringLiteral("003 Home ~ Beta"));
    ASSERT_GE(beta, 0);
    // Qt sends activated() for a choice made by the user and not for setCurrentIndex(), so the
    // test emits the signal itself.
    Q_EMIT w.contentsBox()->activated(beta);
    EXPECT_EQ(s.currentNode->key(), QStringLiteral("K30000000"));
    // The plain text of a note is kept in this field, while makeDatabase put the formatted text
    // into NodeDocumentKeywords. The names do not tell the two apart.
    EXPECT_EQ(field(path, QStringLiteral("K20000000"), store::Field::NodeDocumentAttributes),
              QStringLiteral("Alpha's note and more"));
    // Beta has no note, so an empty editor also shows that Alpha's text did not stay behind.
    EXPECT_EQ(w.noteEditor()->plainText(), QString());

    // A leaf: sorting and expanding are off.
    EXPECT_FALSE(w.image(gui::Image(25))->isEnabled());
    EXPECT_FALSE(w.image(gui::Image(1))->isEnabled());
    w.tree()->setCurrentIndex(model->indexOf(s.outline.item(1)));
    // The root has children, so sorting is on again. The images follow the selection and not just
    // the open database.
    EXPECT_TRUE(w.image(gui::Image(25))->isEnabled());
}

// Protects a database through the core, then opens it in the window with a wrong password followed
// by the right one.
TEST(MainWindow, ThePasswordPromptGrantsOrDenies)
{
    test::TempDir dir;
    test::TempDir config;
    const QString path = makeDatabase(dir);
    {
        // The block ends this session before the window opens the same file.
        test::SessionParts parts;
        ASSERT_TRUE(test::openAndLoad(*parts.session, path));
        parts.session->store.FindNodeRecord(store::SpecialKey::DocsTree);
        access::PasswordsForm form;
        form.owner = QStringLiteral("letmein");
        ASSERT_TRUE(passwords::ProtectDatabase(*parts.session, form).done());
    }
    gui::MainWindow w(config.path());
    w.show();
    int step = 0;
    // The handler meets three modal windows in turn: the prompt, the message about the wrong
    // password, and the prompt again. Here step counts the passwords entered so far.
    test::answerModals(&w, [&](QWidget* modal) {
        if (auto* prompt = qobject_cast<gui::PasswordPrompt*>(modal)) {
            auto* box = prompt->findChild<QLineEdit*>(QStringLiteral("PWValue"));
            EXPECT_EQ(box->echoMode(), QLineEdit::Password);
            // The two entries differ only in upper and lower case, so the first one fails only if
            // the comparison respects case.
            box->setText(step == 0 ? QStringLiteral("LetMeIn") : QStringLiteral("letmein"));
            ++step;
            QTest::keyClick(box, Qt::Key_Return);
        } else if (auto* message = qobject_cast<gui::MessageBox*>(modal)) {
            EXPECT_EQ(message->findChild<QLabel*>(QStringLiteral("ActualMessage"))->text(),
                      QStringLiteral("Password entered is invalid."));
            // The message has to be closed before the prompt can come up again for the second try.
            QTest::mouseClick(message->button(3), Qt::LeftButton);
        }
        // Stays true until both passwords are in and no modal window is left. With a null modal
        // neither cast above succeeds, so the handler does nothing but return this.
        return step < 2 || modal;
    });
    w.openDatabase(path);
    // The prompts run inside openDatabase(), so the access level is settled once it returns.
    EXPECT_EQ(w.session().AccessLevel, access::Owner);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Quillmar v1.20 - Owner Access"));
    EXPECT_EQ(w.session().currentNode, w.session().outline.item(1));
}

TEST(MainWindow, SpellCheckDialogFindsAMisspeltWord)
{
    // The list of added words lives in a temporary directory, so it starts without entries and
    // leaves the user's own list alone.
    test::TempDir data;
    gui::NoteEditorWidget editor(data.file(QStringLiteral("custom.CUD")));
    // The dictionary belongs to the machine, so its absence skips the test and does not fail it.
    if (!editor.spellChecker().isAvailable())
        GTEST_SKIP() << "no en_US dictionary";
    editor.setRichText(QStringLiteral("<p>The quick brwn fox and Quillmar.</p>"));
    gui::SpellCheckDialog dialog(editor.editor(), editor.spellChecker());
    bool seen = false;
    // Queued before run(), which blocks: the timer fires once the dialog's event loop is turning,
    // and that is where the checks can be made.
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(dialog.currentWord(),
                  QStringLiteral("brwn")); // the program's own name is accepted
        seen = true;
        // "brwn" is the one word here the checker objects to, so adding it leaves nothing to ask
        // about and run() comes back.
        dialog.addWord();
    });
    dialog.run();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(editor.spellChecker().isCorrect(QStringLiteral("brwn")));
    // Added words are kept for the next run.
    gui::SpellChecker again(data.file(QStringLiteral("custom.CUD")));
    EXPECT_TRUE(again.isCorrect(QStringLiteral("brwn")));
    EXPECT_FALSE(again.isCorrect(QStringLiteral("qwertzuiop")));
}

// Counts on the dialog to correct the text while it is typed and to stay open while the
// description is empty.
TEST(NewDatabaseDialog, RefusesReservedCharactersAndAnEmptyDescription)
{
    gui::NewDatabaseDialog dialog(true);
    dialog.show();
    auto* desc = dialog.findChild<QLineEdit*>(QStringLiteral("DBDesc"));
    test::MessageAnswers answers{&dialog, {}, {}};
    answers.arm();
    // Keys arrive one at a time, so each reserved character brings its own message as it is typed.
    // "Bob's|x" loses the apostrophe and the bar and ends as "Bobsx".
    QTest::keyClicks(desc, QStringLiteral("Bob's|x"));
    EXPECT_EQ(desc->text(), QStringLiteral("Bobsx"));
    desc->clear();
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("cmdApply")), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    QTest::keyClicks(desc, QStringLiteral("Garden"));
    // This time the description is filled in, so Apply adds no further message to the list.
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("cmdApply")), Qt::LeftButton);
    // The whole list is compared, so order and number count: apostrophe, bar, then the empty
    // description.
    EXPECT_EQ(
        answers.seen,
        (QStringList{
            QStringLiteral("You cannot use an apostrophy  within the title because it is a "
                           "reserved character.   (It will be removed.)"),
            QStringLiteral("You cannot use a  ' | '  within the title because it is a reserved "
                           "character.   (It will be removed.)"),
            QStringLiteral("A Description must be supplied.")}));
    EXPECT_EQ(dialog.answer().description, QStringLiteral("Garden"));
    EXPECT_TRUE(dialog.answer().sorted);
}

// Runs the program's start twice over one settings directory. What the first window saves on
// closing is what the second should come up with.
TEST(StartUp, FirstStartOpensTheTutorialAndShowsTheQuickGuide)
{
    test::TempDir config;
    test::TempDir data;
    // Set before the first window exists, so that the start works in this temporary data
    // directory.
    const test::ScopedEnv ownData("QUILLMAR_DATA_DIR", data.path().toUtf8());
    {
        gui::MainWindow w(config.path());
        w.show();
        bool guideShown = false;
        // The box is unticked and the dialog then rejected, yet the setting reads "No" at the end:
        // the choice counts however the guide is closed.
        test::whenModal<gui::QuickGuideDialog>(&w, [&](gui::QuickGuideDialog* guide) {
            guideShown = true;
            guide->findChild<QCheckBox*>(QStringLiteral("chkShowOnStartup"))->setChecked(false);
            guide->reject();
        });
        w.startUp(QString(), nullptr);
        EXPECT_TRUE(guideShown);
        EXPECT_TRUE(w.session().store.DBIsOpen);
        EXPECT_EQ(w.session().outline.item(1)->text(), QStringLiteral("Welcome To Quillmar"));
        EXPECT_EQ(w.findChild<QTabBar*>(QStringLiteral("DBTabs"))->count(), 1);
        // Move to a branch, then close: the position and the placement are kept.
        w.tree()->setCurrentIndex(w.tree()->model()->index(1, 0, w.tree()->model()->index(0, 0)));
        w.move(40, 30);
        w.resize(1040, 720);
        // Closing is what stores the branch and the placement, so it has to come before the second
        // window is built.
        w.close();
    }
    {
        gui::MainWindow w(config.path());
        // Checked before show(): the constructor already restores the saved size.
        EXPECT_EQ(w.size(), QSize(1040, 720));
        w.show();
        w.startUp(QString(), nullptr); // no Quick Guide now: it was unticked
        EXPECT_EQ(w.session().currentNode->text(),
                  QStringLiteral("Writing Notes")); // the last database and branch
        w.showMinimized();
        // The odd size is set while minimised. If closing stored it, ScreenWidth below would no
        // longer be "1040".
        w.resize(300, 300);
        w.close(); // minimised: the placement saved before stays
    }
    // Opened after both windows are gone, so it reads what they left in the settings.
    shell::SettingsStore settings(config.path());
    EXPECT_EQ(settings.main(QStringLiteral("ScreenWidth")), QStringLiteral("1040"));
    EXPECT_EQ(settings.main(QStringLiteral("Show Quick Guide")), QStringLiteral("No"));
}

// A start-up database the program cannot use ends the program after its message: startUp says
// so, and the program then starts no event loop (a closed window before it would leave a
// process without a window, and every later start refused as "already running").
TEST(MainWindowStartUp, ACriticalFailureAtStartUpEndsTheProgram)
{
    test::TempDir dir;
    test::TempDir config;
    const QString path = makeDatabase(dir);
    {
        // The block closes this connection before the window opens the file.
        store::Database db;
        ASSERT_TRUE(db.open(path, store::Database::Mode::ReadWrite));
        // Takes out a single record. The file still opens as a database, but startUp has to refuse
        // it.
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM DocumentsTreeNodes WHERE NodeKeyValue = "
                                           "'~DocsTreeDevelopment~'")));
    }
    gui::MainWindow w(config.path());
    w.show();
    QString told;
    // This failure comes in a plain QMessageBox, so the handler waits for that type and not for
    // gui::MessageBox as other tests do.
    test::whenModal<QMessageBox>(&w, [&told](QMessageBox* box) {
        told = box->text();
        box->accept();
    });
    EXPECT_FALSE(w.startUp(path, nullptr));
    EXPECT_TRUE(told.contains(QStringLiteral("Critical Failure"))) << told.toStdString();
    // The window has to be closed as well, since the false result alone would leave it on screen.
    EXPECT_FALSE(w.isVisible());
}

// Adds, renames and deletes branches from the keyboard and the menu, with each step building on
// the current branch the last one left.
TEST(BranchDialog, NewAndEditModesAndTheKeysOfTheOutline)
{
    test::TempDir dir;
    const QString path = makeDatabase(dir);
    test::OpenWindow win(path);
    gui::MainWindow& w = win.w;
    shell::Session& s = w.session();
    auto* model = qobject_cast<gui::OutlineModel*>(w.tree()->model());
    w.tree()->setCurrentIndex(model->indexOf(s.outline.item(QStringLiteral("K20000000")))); // Alpha
    w.tree()->setFocus();

    QStringList captions;
    // Only prepares the answer for one coming dialog, so it is called before each key or menu
    // command. The title is captured by value because the handler runs after this call has
    // returned; an empty title means cancelling with Esc.
    auto type = [&](const QString& title) {
        test::whenModal<gui::BranchTitleDialog>(&w, [&, title](gui::BranchTitleDialog* dialog) {
            captions << dialog->windowTitle();
            auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("txtSiteTitle"));
            if (title.isEmpty()) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            box->setText(title);
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cmdOK")),
                              Qt::LeftButton);
        });
    };
    // ">" adds inside the current branch.
    type(QStringLiteral("Inside Alpha"));
    QTest::keyClick(w.tree(), Qt::Key_Greater, Qt::ShiftModifier);
    // The new branch becomes the current one, so its full path shows where it was put.
    EXPECT_EQ(s.currentNode->fullPath(), QStringLiteral("Home ~ Alpha ~ Inside Alpha"));
    // "=" adds just below.
    type(QStringLiteral("Below"));
    QTest::keyClick(w.tree(), Qt::Key_Equal);
    // A sibling of "Inside Alpha": both now lie under Alpha, one level deep.
    EXPECT_EQ(s.currentNode->fullPath(), QStringLiteral("Home ~ Alpha ~ Below"));
    // F2 renames the branch pressed in the outline; Esc cancels.
    s.PressedNodeKey = s.currentNode->key();
    type(QString());
    w.menuAction(QStringLiteral("mTreeEditRename"))->trigger();
    EXPECT_EQ(s.currentNode->text(), QStringLiteral("Below"));
    type(QStringLiteral("Renamed"));
    w.menuAction(QStringLiteral("mTreeEditRename"))->trigger();
    EXPECT_EQ(s.currentNode->text(), QStringLiteral("Renamed"));
    // Four dialogs for two new branches and two renames. The cancelled one is included, because
    // its caption is noted before the title is looked at.
    EXPECT_EQ(captions, (QStringList{"Creating A New Branch", "Creating A New Branch",
                                     "Editing A Selection's Properties",
                                     "Editing A Selection's Properties"}));
    // Delete asks, then removes the branch.
    test::whenModal<gui::MessageBox>(
        &w, [](gui::MessageBox* box) { QTest::mouseClick(box->button(0), Qt::LeftButton); });
    QTest::keyClick(w.tree(), Qt::Key_Delete);
    // With the branch gone its parent becomes current. Alpha had two children and keeps one,
    // "Inside Alpha".
    EXPECT_EQ(s.currentNode->text(), QStringLiteral("Alpha"));
    EXPECT_EQ(s.currentNode->children(), 1);
}

TEST(MainWindow, OpeningShowsItsBarUnderTheMessageAndTheWindowWaitsForIt)
{
    // The bar comes up under "Opening Database ..." while the outline loads; the window keeps
    // painting, and what the user does meanwhile (here: closing it) waits out the load.
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("many.xrd"));
    // The large outline makes the load last long enough for the bar to appear, and 3000 is the
    // count expected once it is done.
    ASSERT_EQ(test::cli({"generate", path, "--branches", "3000", "--seed", "4"}).code, 0);
    test::OpenWindow win;
    gui::MainWindow& w = win.w;
    bool barSeen = false;
    // Starts as true so that the check below fails if the watcher never got to call close().
    bool closed = true;
    QString message;
    QTimer watcher;
    // openDatabase() blocks the test, so a timer with no delay is its view from inside the load:
    // it fires whenever events are handled.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* bar = w.findChild<QWidget*>(QStringLiteral("barProgress"));
        // The flag lets this run on the first sighting only, so the window is asked to close just
        // once.
        if (!barSeen && bar && bar->isVisible()) {
            barSeen = true;
            message = w.findChild<QLabel*>(QStringLiteral("lblSearching"))->text();
            // close() returns false when the window declines, which is the expected answer during
            // a load.
            closed = w.close();
        }
    });
    watcher.start(0);
    w.openDatabase(path);
    watcher.stop();
    EXPECT_TRUE(barSeen);
    EXPECT_EQ(message, QStringLiteral("Opening Database ..."));
    EXPECT_FALSE(closed);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.session().outline.count(), 3000);
    // The bar must be gone by the time openDatabase() returns.
    EXPECT_FALSE(w.findChild<QWidget*>(QStringLiteral("barProgress"))->isVisible());
    // Without Cancel: an opening is not stopped half-way.
    EXPECT_FALSE(w.findChild<QWidget*>(QStringLiteral("cmdCancelWork"))->isVisible());
}

// Help › Introduction and the tutorial name the window's commands as its menus show them: a
// command renamed or gone shows up here, not in front of a new user.
TEST(MainWindow, TheHelpAndTheTutorialNameCommandsTheMenusHold)
{
    test::OpenWindow window;
    QStringList captions;
    for (const QAction* action : window.w.findChildren<QAction*>())
        captions << action->text().remove(QLatin1Char('&'));
    const QString resources = QStringLiteral(QUILLMAR_TEST_DATA "/../../resources/");
    // Matches a menu name, a separator and then a run of capitalised words; a word in lower case
    // ends it. From "Tree ~ Create A New Branch to" it captures "Create A New Branch". A "~"
    // inside the run leads into a submenu.
    const QRegularExpression named(QStringLiteral(
        "\\b(?:File|Tree|Editor|Help) (?:›|~) ([A-Z][\\w']*(?: (?:~ )?[A-Z][\\w']*)*)"));
    for (const char* document : {"help/Help Intro.html", "tutorial/Quillmar Tutorial.md"}) {
        const QString text =
            QString::fromUtf8(test::fileBytes(resources + QLatin1String(document)));
        // An empty text would have no commands to check, so the test stops here with the
        // document's name.
        ASSERT_FALSE(text.isEmpty()) << document;
        int commands = 0;
        for (auto m = named.globalMatch(text); m.hasNext();) {
            // Keeps what follows the last "~ ", the entry itself without its submenus. A command
            // without that separator stays whole.
            const QString command = m.next().captured(1).section(QStringLiteral("~ "), -1);
            ++commands;
            // A caption has only to begin with the words named, so the text may say "Create A New
            // Branch" for "Create A New Branch On The Tree".
            EXPECT_TRUE(std::any_of(captions.cbegin(), captions.cend(),
                                    [&](const QString& c) { return c.startsWith(command); }))
                << document << " names \"" << command.toStdString() << "\"";
        }
        // Guards against a pattern that matches nothing, with which the loop above would pass
        // without checking a single command.
        EXPECT_GE(commands, 5) << document;
        // Tags are cut out so that a phrase interrupted by markup, such as "Ctrl+<b>Shift</b>+U",
        // is still found.
        const QString shown = QString(text).remove(QRegularExpression(QStringLiteral("<[^>]+>")));
        for (const char* topic : {"Protect", "Ctrl+Shift+U", "Restore A Deleted Branch",
                                  "Import Notes From Another Program", "OPML"})
            EXPECT_TRUE(shown.contains(QLatin1String(topic))) << document << ": " << topic;
        EXPECT_FALSE(shown.contains(QLatin1String("simply do your command again"))) << document;
    }
}
