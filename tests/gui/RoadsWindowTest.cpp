// One rule on every road: a command refused in a state is refused the same way from its menu
// entry, its shortcut, its toolbar image, the outline's right-click menu and the outline's
// keys; and the access levels hold in the window as they do in quillmar-cli.

#include "MainWindow.h"
#include "branches/BranchTitleDialog.h"
#include "database/PasswordPrompt.h"
#include "database/PasswordsDialog.h"
#include "noteeditor/NoteEditorWidget.h"
#include "outline/OutlineView.h"
#include "passwords/Passwords.h"
#include "platform/MessageBox.h"
#include "search/SearchCriteriaDialog.h"
#include "session/Access.h"
#include "session/Session.h"
#include "store/Schema.h"
#include "support/SessionFixture.h"
#include "support/WindowTestKit.h"
#include "window/CommandTable.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace quillmar;

namespace {

// Compared in full with the message shown, so a change of its wording in the program has to be
// made here too.
const QString kPaneRefusal = QStringLiteral(
    "This facility is not available while the search results panel is enabled/visible.");

// Searches for criteria through Ctrl+F and the criteria dialog.
void searchFor(gui::MainWindow& w, const QString& criteria)
{
    // The handler is set up before the shortcut is sent, because the dialog is modal and the key
    // sequence does not return until it is closed.
    test::whenModal<gui::SearchCriteriaDialog>(&w, [criteria](gui::SearchCriteriaDialog* dialog) {
        QLineEdit* box = dialog->findChild<QComboBox*>(QStringLiteral("SearchValue"))->lineEdit();
        box->setText(criteria);
        QTest::keyClick(box, Qt::Key_Return);
    });
    QTest::keySequence(&w, QKeySequence(QStringLiteral("Ctrl+F")));
}

// Answers the open's password prompt with password, and message boxes with OK.
void answerPrompt(QObject* owner, const QString& password)
{
    // The result says whether the modal is still to be answered: false once the prompt has been
    // filled in here, true for the others, which then get their OK.
    test::answerModals(owner, [password](QWidget* modal) {
        if (auto* prompt = qobject_cast<gui::PasswordPrompt*>(modal)) {
            auto* box = prompt->findChild<QLineEdit*>(QStringLiteral("PWValue"));
            box->setText(password);
            QTest::keyClick(box, Qt::Key_Return);
            return false;
        }
        return true;
    });
}

// A database with four passwords.
struct Protected
{
    // Declared before path, which is built inside this folder: members are initialised in the
    // order of their declaration.
    test::TempDir dir;
    QString path = test::HomeDatabase(dir);
    Protected()
    {
        // This session lives only in the constructor, so it is gone before a test opens a window
        // on the file.
        test::SessionParts parts;
        // EXPECT and not ASSERT, since the fatal checks of GoogleTest cannot be used in a
        // constructor.
        EXPECT_TRUE(test::openAndLoad(*parts.session, path));
        access::PasswordsForm form;
        // The four passwords differ, so the one a test gives decides the access level: "reader
        // pass" opens as Reader and "owner pass" as Owner.
        form.owner = QStringLiteral("owner pass");
        form.author = QStringLiteral("author pass");
        form.contributor = QStringLiteral("contributor pass");
        form.reader = QStringLiteral("reader pass");
        EXPECT_TRUE(passwords::ProtectDatabase(*parts.session, form).done());
    }
};

// A shown window of its own on a database with four passwords, opened with password.
struct ProtectedWindow
{
    // The order of these members matters. The window is made last and destroyed first, so it has
    // let go of the database and its settings before their folders go.
    Protected db;
    test::TempDir config;
    gui::MainWindow w{config.path()};

    explicit ProtectedWindow(const QString& password)
    {
        w.show();
        // Focus and shortcuts work only in the active window.
        QApplication::setActiveWindow(&w);
        // Has to be ready before the open, which waits in the modal password prompt.
        answerPrompt(&w, password);
        w.openDatabase(db.path);
    }
};

// One way to a command; go answers false when its entry is greyed (refused too, by the
// courtesy of the menus; nothing is shown then).
struct Road
{
    // Printed with a failed check, to tell which of the many roads in a loop went wrong.
    QString what;
    std::function<bool()> go;
};

// The roads to the commands named: their menu entries (the right-click menu is the Tree menu),
// toolbar images, shortcuts (with the entry whose greying decides), the outline's own keys and
// an entry chosen from the right-click menu.
QList<Road> roadsTo(gui::MainWindow& w, std::initializer_list<const char*> menus,
                    std::initializer_list<int> images,
                    std::initializer_list<std::pair<const char*, const char*>> shortcuts)
{
    // The roads run after this function has returned. They therefore copy its local values and
    // helpers, and refer only to the window, which must outlive the list.
    QList<Road> roads;
    // A name that no menu entry has is recorded as a failure and then counts as greyed, so the
    // test goes on with the other roads instead of using a null action.
    const auto enabled = [&w](const QString& name) {
        QAction* a = w.menuAction(name);
        EXPECT_TRUE(a) << name.toStdString();
        return a && a->isEnabled();
    };
    for (const char* name : menus) {
        const QString n = QString::fromLatin1(name);
        roads.push_back({QStringLiteral("menu ") + n, [&w, n, enabled] {
                             // Asked when the road is taken and not when the list is built,
                             // because the state of the window decides what is greyed.
                             if (!enabled(n))
                                 return false;
                             w.menuAction(n)->trigger();
                             return true;
                         }});
    }
    // The numbers are values of gui::Image, and each one passed in must have an action in the
    // window.
    for (int image : images)
        roads.push_back({QStringLiteral("image %1").arg(image), [&w, image] {
                             QAction* a = w.image(gui::Image(image));
                             if (!a->isEnabled())
                                 return false;
                             a->trigger();
                             return true;
                         }});
    // Activates the window and focuses the outline anew for each key, since a message shown on an
    // earlier road may have taken both away.
    const auto typeOnOutline = [&w](const QKeySequence& key) {
        QApplication::setActiveWindow(&w);
        w.tree()->setFocus();
        QTest::keySequence(w.tree(), key);
    };
    // The pair is turned into key and n first: they are plain local values that the lambda can
    // copy, which structured bindings are not before C++20.
    for (const auto& [keys, entry] : shortcuts) {
        const QKeySequence key(QString::fromLatin1(keys));
        const QString n = QString::fromLatin1(entry);
        roads.push_back({QStringLiteral("key ") + key.toString(), [typeOnOutline, key, n, enabled] {
                             // Qt does not fire the shortcut of a disabled action, so with the
                             // entry greyed the key would show nothing. For F2, for instance,
                             // mTreeEditRename decides.
                             if (!enabled(n))
                                 return false;
                             typeOnOutline(key);
                             return true;
                         }});
    }
    // These keys have no entry that could be greyed, so their roads always answer true, and a test
    // that expects a refusal expects it from each of them.
    for (const char* keys :
         {"Ctrl+Shift+Up", "Ctrl+Shift+Down", "Ctrl+Shift+Left", "Ctrl+Shift+Right", "Del"}) {
        const QKeySequence key(QString::fromLatin1(keys));
        roads.push_back({QStringLiteral("outline key ") + key.toString(), [typeOnOutline, key] {
                             typeOnOutline(key);
                             return true;
                         }});
    }
    for (const char* text : {"=", ">"})
        roads.push_back({QStringLiteral("outline key ") + QString::fromLatin1(text), [&w, text] {
                             // Sent as typed characters instead of a key sequence. The road always
                             // answers true, as there is no greying to ask about.
                             w.tree()->setFocus();
                             QTest::keyClicks(w.tree(), QString::fromLatin1(text));
                             return true;
                         }});
    roads.push_back({QStringLiteral("right-click New Branch"), [&w, enabled] {
                         // The signal is emitted by hand at the middle of the current branch's
                         // row, in place of a real right click. With no current branch, as after
                         // closing the database, the rectangle is empty.
                         const QRect at = w.tree()->visualRect(w.tree()->currentIndex());
                         Q_EMIT w.tree()->customContextMenuRequested(at.center());
                         auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                         // Over a branch the Tree menu pops up (an empty outline has none).
                         EXPECT_EQ(menu != nullptr, w.tree()->currentIndex().isValid());
                         // The menu is opened only to see that it comes up. Left open, it would
                         // take the keys meant for the roads that follow.
                         if (menu)
                             menu->hide();
                         if (!enabled(QStringLiteral("mTreeNewBranch")))
                             return false;
                         // Triggered through the window's action, which the right-click menu
                         // shares with the Tree menu.
                         w.menuAction(QStringLiteral("mTreeNewBranch"))->trigger();
                         return true;
                     }});
    return roads;
}

} // namespace

TEST(RoadsWindow, EveryRoadRefusesTheSameWhileSearchResultsShow)
{
    test::TempDir dir;
    const QString path = test::HomeDatabase(dir);
    test::OpenWindow win(path);
    gui::MainWindow& w = win.w;
    shell::Session& s = w.session();
    test::MessageAnswers answers{&w, {}, {}};
    answers.arm();
    searchFor(w, QStringLiteral("garden;shed"));
    auto* pane = w.findChild<QFrame*>(QStringLiteral("fmeTaskPane"));
    // A precondition and not the point of the test: with no results panel shown there would be
    // nothing to refuse.
    ASSERT_TRUE(pane && pane->isVisible());
    ASSERT_TRUE(s.ContentsHoldHits);
    test::selectBranch(w, QStringLiteral("K20000000")); // Garden: it has branches below it
    // The stored structure, the number of branches and the current branch are noted before the
    // first road. The count also catches a change made in memory that has not been stored yet.
    const QString tree = test::storedTree(s);
    const int count = s.outline.count();
    const QString current = s.currentNode->key();

    // The list also holds commands that leave or replace the database, such as File / Close
    // (mFileOptions1), so the loop checks that it is still open as well.
    const QList<Road> roads = roadsTo(
        w, {"mFileOptions0",   "mFileOptions1",         "mFileOptions2",       "mFileOptions3",
            "mFileOptions9",   "mTreeSearchBranch",     "mTreeNewBranch",      "mTreeEditRename",
            "mTreeDelete",     "mTreeSorted",           "mTreeExpand",         "mTreeCollapse",
            "mTreeUpOneLevel", "mTreeMoveUp",           "mTreeMoveDown",       "mTreeMoveOut",
            "mTreeMoveIn",     "mTreeImportBranch",     "mTreeImportOutline",  "mFileImportNotes",
            "mTreeProtect",    "mTreeRemoveProtection", "mTreeRestoreDeleted", "mEditorSpellcheck"},
        {0, 1, 5, 25, 26, 27, 28, 30, 31, 37, 44},
        {{"Ctrl+O", "mFileOptions0"},
         {"Ctrl+N", "mFileOptions3"},
         {"F2", "mTreeEditRename"},
         {"F7", "mEditorSpellcheck"}});
    for (const Road& road : roads) {
        // Emptied for each road, so that a message is counted for the road that caused it.
        answers.seen.clear();
        const bool offered = road.go();
        // The lists are compared whole: a road on offer must show this one message once, and a
        // greyed one must show none. A second message would fail just like a wrong one.
        EXPECT_EQ(answers.seen, offered ? QStringList{kPaneRefusal} : QStringList())
            << road.what.toStdString();
        EXPECT_TRUE(s.store.DBIsOpen) << road.what.toStdString();
        EXPECT_EQ(s.outline.count(), count) << road.what.toStdString();
        EXPECT_EQ(test::storedTree(s), tree) << road.what.toStdString();
        EXPECT_TRUE(pane->isVisible()) << road.what.toStdString();
        // Fatal, because the next line uses the pointer.
        ASSERT_TRUE(s.currentNode);
        EXPECT_EQ(s.currentNode->key(), current) << road.what.toStdString();
    }
    // Clearing the results gives the commands back.
    w.image(gui::Image::ClearResults)->trigger();
    EXPECT_FALSE(pane->isVisible());
    EXPECT_FALSE(s.ResultsPaneShown);
}

TEST(RoadsWindow, AReaderReadsNotesButTheEditorWritesNothing)
{
    ProtectedWindow win(QStringLiteral("reader pass"));
    gui::MainWindow& w = win.w;
    const Protected& db = win.db;
    ASSERT_EQ(w.session().AccessLevel, access::Reader);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Quillmar v1.20 - Reader Access"));
    test::selectBranch(w, QStringLiteral("K21000000"));
    QTextEdit* editor = w.noteEditor()->editor();
    EXPECT_TRUE(editor->isReadOnly());
    // Taken from the file before any key is sent, to be compared after the branch has been left.
    const QString before =
        test::recordField(db.path, QStringLiteral("K21000000"), store::Field::NodeDocumentKeywords);
    editor->setFocus();
    QTest::keyClicks(editor, QStringLiteral("typed by a reader"));
    // No road formats the note: the keys do nothing and the Format menu's entries are off.
    QTest::keySequence(editor, QKeySequence(QStringLiteral("Ctrl+1")));
    QTest::keySequence(editor, QKeySequence(QStringLiteral("Ctrl+Shift+9")));
    QTest::keySequence(editor, QKeySequence(QStringLiteral("Ctrl+Shift+Q")));
    QTest::keySequence(editor, QKeySequence(QStringLiteral("Ctrl+Shift+E")));
    // An untouched paragraph has heading level 0, no left margin and breakable lines, so a format
    // that got through would show in one of these three.
    EXPECT_EQ(editor->textCursor().blockFormat().headingLevel(), 0);
    EXPECT_EQ(editor->textCursor().blockFormat().leftMargin(), 0);
    EXPECT_FALSE(editor->textCursor().blockFormat().nonBreakableLines());
    auto* format = w.findChild<QMenu*>(QStringLiteral("mFormat"));
    ASSERT_NE(format, nullptr);
    // Separators and entries that open a submenu are passed over; the other entries of this menu
    // must be disabled.
    for (QAction* a : format->actions())
        EXPECT_FALSE(!a->isSeparator() && !a->menu() && a->isEnabled())
            << a->objectName().toStdString();
    test::selectBranch(w, QStringLiteral("K30000000")); // leaving saves what was typed
    EXPECT_FALSE(editor->toPlainText().contains(QStringLiteral("typed by a reader")));
    EXPECT_EQ(
        test::recordField(db.path, QStringLiteral("K21000000"), store::Field::NodeDocumentKeywords),
        before);
    // The editor is writable again for an Owner of the next database opened.
    const QString other = test::HomeDatabase(db.dir, QStringLiteral("other.xrd"));
    // The same editor widget goes on to serve this database, so its read-only state has to be set
    // anew with each open and must not stick from the Reader's.
    w.openDatabase(other);
    EXPECT_FALSE(editor->isReadOnly());
}

TEST(RoadsWindow, ReapplyingProtectionKeepsTheOtherPasswordsUnlessOneIsRemoved)
{
    ProtectedWindow win(QStringLiteral("owner pass"));
    gui::MainWindow& w = win.w;
    const Protected& db = win.db;
    ASSERT_EQ(w.session().AccessLevel, access::Owner);

    // Apply with a new Owner password and the other boxes left empty; then again, removing
    // the Reader's.
    for (const bool removeReader : {false, true}) {
        test::MessageAnswers answers{&w, {QStringLiteral("Yes")}, {}};
        // The second round finds "new owner" already in force and sets it again, so what differs
        // between the rounds is the Reader's box.
        test::whenModal<gui::PasswordsDialog>(&w, [removeReader](gui::PasswordsDialog* dialog) {
            auto* owner = dialog->findChild<QLineEdit*>(QStringLiteral("PassWord0"));
            // The box does not show that a password exists. The boxes left empty here must keep
            // theirs, which the checks on the file confirm.
            EXPECT_TRUE(owner->text().isEmpty());
            owner->setText(QStringLiteral("new owner"));
            if (removeReader)
                dialog->findChild<QCheckBox*>(QStringLiteral("RemoveReader"))->setChecked(true);
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("ApplyButton")),
                              Qt::LeftButton);
        });
        answers.arm();
        w.menuAction(QStringLiteral("mFilePasswords"))->trigger();
        // Opened afresh in each round and read-only, so the checks see what was stored and not
        // what the window remembers.
        store::Database file;
        file.open(db.path, store::Database::Mode::ReadOnly);
        store::RecordSet rs;
        // The four passwords are fields of the DocsTree record: exclusive for the Owner, modify
        // for the Author, update for the Contributor and read for the Reader. They are checked
        // with PasswordMatches and not compared as plain text.
        rs.open(file, store::NotesTable(),
                {{store::Field::NodeKeyValue, store::SpecialKey::DocsTree}});
        EXPECT_TRUE(access::PasswordMatches(rs.text(store::Field::NodeExclusivePassword),
                                            QStringLiteral("new owner")));
        EXPECT_TRUE(access::PasswordMatches(rs.text(store::Field::NodeModifyPassword),
                                            QStringLiteral("author pass")))
            << removeReader;
        EXPECT_TRUE(access::PasswordMatches(rs.text(store::Field::NodeUpdatePassword),
                                            QStringLiteral("contributor pass")));
        // Only the part before the first "|" is the password here: "a|b" gives "a", and a value
        // without the sign is taken whole. It must match in the first round and no longer in the
        // second.
        EXPECT_EQ(
            access::PasswordMatches(rs.text(store::Field::NodeReadPassword).section('|', 0, 0),
                                    QStringLiteral("reader pass")),
            !removeReader);
    }
}

TEST(RoadsWindow, AnImportChosenFromTheKeyboardGoesInsideTheBranch)
{
    test::TempDir dir;
    test::OpenWindow win(test::HomeDatabase(dir));
    gui::MainWindow& w = win.w;
    shell::Session& s = win.s;
    test::MessageAnswers answers{&w, {}, {}};
    answers.arm();
    const QString opml = dir.file(QStringLiteral("plums.opml"));
    {
        // The file has a scope of its own: its destructor closes it, so the whole text is on disk
        // before the import reads it.
        QFile f(opml);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\"?><opml version=\"2.0\"><head/><body>"
                "<outline text=\"Plums\"/></body></opml>");
    }
    // Set up ahead of the keys, since the file dialog appears only once the import has been chosen
    // and then waits for an answer.
    test::whenModal<QFileDialog>(&w,
                                 [opml](QFileDialog* dialog) { test::chooseFile(dialog, opml); });
    test::selectBranch(w, QStringLiteral("K30000000"));
    w.tree()->setFocus();
    // Alt+T opens the Tree menu (the Alt press reaching the outline first), K imports.
    QTest::keyPress(w.tree(), Qt::Key_Alt, Qt::AltModifier);
    QTest::keyClick(w.tree(), Qt::Key_T, Qt::AltModifier);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    // Sent to the popup and not to the outline, because an open menu receives the keys. Alt is
    // released only afterwards, as when it is held down throughout.
    QTest::keyClick(menu, Qt::Key_K);
    QTest::keyRelease(menu, Qt::Key_Alt);
    // Waits up to 100 times 50 ms, five seconds in all, and stops as soon as the imported branch
    // is the current one. There may be no current branch in between, hence the null check.
    for (int i = 0; i < 100 && (!s.currentNode || s.currentNode->text() != "Plums"); ++i)
        QTest::qWait(50);
    ASSERT_TRUE(s.currentNode);
    EXPECT_EQ(s.currentNode->text(), QStringLiteral("Plums"));
    ASSERT_TRUE(s.currentNode->parent());
    // Inside means a child of the branch that was selected; an import placed beside it would have
    // another parent.
    EXPECT_EQ(s.currentNode->parent()->key(), QStringLiteral("K30000000"));
}

TEST(RoadsWindow, F2RenamesABranchChosenWithTheKeysAndNotAfterADoubleClick)
{
    test::TempDir dir;
    test::OpenWindow win(test::HomeDatabase(dir));
    gui::MainWindow& w = win.w;
    shell::Session& s = win.s;
    // Only prepares the answer and returns at once, so it has to be called before the key that
    // opens the dialog.
    const auto rename = [&w](const QString& title) {
        test::whenModal<gui::BranchTitleDialog>(&w, [title](gui::BranchTitleDialog* dialog) {
            dialog->findChild<QLineEdit*>(QStringLiteral("txtSiteTitle"))->setText(title);
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cmdOK")),
                              Qt::LeftButton);
        });
    };
    // No mouse at all: the outline has the focus, Down chooses Garden, F2 renames it.
    w.tree()->setFocus();
    QTest::keyClick(w.tree(), Qt::Key_Down);
    // Makes sure that the single Down reached Garden, or the rename would be tried on another
    // branch.
    ASSERT_EQ(s.currentNode->key(), QStringLiteral("K20000000"));
    rename(QStringLiteral("Orchard"));
    QTest::keyClick(w.tree(), Qt::Key_F2);
    EXPECT_EQ(s.currentNode->text(), QStringLiteral("Orchard"));
    // A double-click still leaves F2 without a branch to rename.
    const QRect at = w.tree()->visualRect(w.tree()->currentIndex());
    // A real double-click begins with a plain click, so one is sent first.
    QTest::mouseClick(w.tree()->viewport(), Qt::LeftButton, {}, at.center());
    QTest::mouseDClick(w.tree()->viewport(), Qt::LeftButton, {}, at.center());
    // The session's pressed key is checked in place of sending F2: empty means that there is no
    // branch to rename.
    EXPECT_TRUE(s.PressedNodeKey.isEmpty());
}

TEST(RoadsWindow, AClickedTabOpensItsDatabaseAndStaysTheHighlightedOne)
{
    test::TempDir dir;
    const QString first = test::HomeDatabase(dir, QStringLiteral("first.xrd"));
    const QString second = test::HomeDatabase(dir, QStringLiteral("second.xrd"));
    const QString third = test::HomeDatabase(dir, QStringLiteral("third.xrd"));
    test::OpenWindow win;
    gui::MainWindow& w = win.w;
    // Opened in turn, so the third database is the open one when the clicking begins.
    for (const QString& path : {first, second, third})
        w.openDatabase(path);
    auto* tabs = w.findChild<QTabBar*>(QStringLiteral("DBTabs"));
    ASSERT_EQ(tabs->count(), 3);
    const auto openPath = [&w] { return w.session().store.OpenDBPath; };
    // A right click opens nothing.
    QTest::mouseClick(tabs, Qt::RightButton, {}, tabs->tabRect(2).center());
    // A click may open its database only after it has returned, so the event loop gets time to run
    // before the test concludes that nothing was opened.
    QTest::qWait(50);
    EXPECT_TRUE(openPath().endsWith(QStringLiteral("third.xrd")));
    // A left click opens the tab's database, whose tab is then the highlighted one: Enter
    // opens nothing else.
    const QString clicked = tabs->tabToolTip(2);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    // Polls for up to 100 times 20 ms, two seconds in all.
    for (int i = 0; i < 100 && openPath() != clicked; ++i)
        QTest::qWait(20);
    EXPECT_EQ(openPath(), clicked);
    // Lets events still queued after the open run, so a highlight that moved away late would be
    // noticed.
    QTest::qWait(50);
    EXPECT_EQ(tabs->tabToolTip(tabs->currentIndex()), clicked);
    tabs->setFocus();
    QTest::keyClick(tabs, Qt::Key_Return);
    EXPECT_EQ(openPath(), clicked);
}

TEST(RoadsWindow, EveryRoadRefusesTheSameToAReader)
{
    ProtectedWindow win(QStringLiteral("reader pass"));
    gui::MainWindow& w = win.w;
    shell::Session& s = w.session();
    ASSERT_EQ(s.AccessLevel, access::Reader);
    test::selectBranch(w, QStringLiteral("K21000000")); // Apples, with Seeds below it
    test::MessageAnswers answers{&w, {}, {}};
    answers.arm();
    const QString tree = test::storedTree(s);
    const int count = s.outline.count();
    // The entries named here change the branches, the notes or the access to them. Commands that
    // only move about or fold the outline, such as mTreeExpand, are left out. The outline's own
    // keys come with roadsTo and must be refused alike.
    const QList<Road> roads =
        roadsTo(w,
                {"mTreeNewBranch", "mTreeEditRename", "mTreeDelete", "mTreeSorted", "mTreeMoveUp",
                 "mTreeMoveDown", "mTreeMoveOut", "mTreeMoveIn", "mTreeImportBranch",
                 "mTreeImportOutline", "mFileImportNotes", "mTreeProtect", "mTreeRemoveProtection",
                 "mTreeRestoreDeleted", "mTreeAddToAccessList", "mFilePasswords"},
                {0, 25, 31, 37}, {{"F2", "mTreeEditRename"}});
    const QString refusal = QStringLiteral("Your Access Level Prohibits The Use Of This Function!");
    for (const Road& road : roads) {
        answers.seen.clear();
        const bool offered = road.go();
        // Exactly one refusal for a road on offer and silence for a greyed one, as in the test
        // with the search results.
        EXPECT_EQ(answers.seen, offered ? QStringList{refusal} : QStringList())
            << road.what.toStdString();
        EXPECT_EQ(s.outline.count(), count) << road.what.toStdString();
        EXPECT_EQ(test::storedTree(s), tree) << road.what.toStdString();
    }
}

TEST(RoadsWindow, EveryRoadDoesNothingWithTheDatabaseClosed)
{
    test::TempDir dir;
    const QString path = test::HomeDatabase(dir);
    test::OpenWindow win(path);
    gui::MainWindow& w = win.w;
    shell::Session& s = w.session();
    w.menuAction(QStringLiteral("mFileOptions1"))->trigger();
    ASSERT_FALSE(s.store.DBIsOpen);
    test::MessageAnswers answers{&w, {}, {}};
    answers.arm();
    // Read after the close and before the first road. Should the file not open, the bytes are
    // empty and the comparison at the end fails.
    const QByteArray before = [&path] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const QList<Road> roads =
        roadsTo(w, {"mTreeNewBranch",        "mTreeEditRename",     "mTreeDelete",
                    "mTreeSorted",           "mTreeExpand",         "mTreeCollapse",
                    "mTreeUpOneLevel",       "mTreeMoveUp",         "mTreeMoveDown",
                    "mTreeMoveOut",          "mTreeMoveIn",         "mTreeImportBranch",
                    "mTreeImportOutline",    "mFileImportNotes",    "mTreeProtect",
                    "mTreeRemoveProtection", "mTreeRestoreDeleted", "mTreeAddToAccessList",
                    "mFileOptions1",         "mFileOptions2",       "mFileOptions9"},
                {0, 1, 5, 25, 27, 31, 37, 44}, {{"F2", "mTreeEditRename"}});
    for (const Road& road : roads) {
        answers.seen.clear();
        // The answer is not used: here it does not matter whether a road was greyed or showed a
        // message, only that it opened and changed nothing.
        road.go();
        EXPECT_FALSE(s.store.DBIsOpen) << road.what.toStdString();
        // Zero means that not even the Home branch is left, so a branch created on a closed
        // database would show.
        EXPECT_EQ(s.outline.count(), 0) << road.what.toStdString();
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before); // the closed file was not touched
}

TEST(RoadsWindow, EveryRoadRefusesTheSameOnAReadOnlyFile)
{
    test::TempDir dir;
    const QString path = test::HomeDatabase(dir);
    // Permission bits do not stop root from writing, so for root the file is made immutable
    // instead. Where that fails, as on a file system without the attribute, the test is skipped
    // with nothing to undo.
    const bool root = geteuid() == 0;
    if (root && QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) != 0)
        GTEST_SKIP() << "cannot make a file immutable here";
    // An ordinary user is kept from writing by the permission bits alone.
    if (!root)
        QFile::setPermissions(path, QFileDevice::ReadOwner);
    // The file is made writable again however the test ends, so that its folder goes.
    struct Writable
    {
        QString path;
        bool root;
        // Even root cannot delete an immutable file, so the attribute has to go before the folder
        // does. The guard is declared after dir and therefore destroyed before it. Deleting a file
        // that is merely read-only depends on its folder, so nothing is undone for other users.
        ~Writable()
        {
            if (root)
                QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
        }
    } writable{path, root};
    {
        // The window lives in an inner block, so it closes while the file is still protected and
        // the guard acts only afterwards.
        test::OpenWindow win(path);
        gui::MainWindow& w = win.w;
        shell::Session& s = w.session();
        // The open itself must succeed: a file that cannot be written is opened for reading and
        // not turned away.
        ASSERT_TRUE(s.store.DBIsOpen);
        ASSERT_TRUE(s.store.ReadOnly);
        EXPECT_TRUE(w.noteEditor()->editor()->isReadOnly());
        test::selectBranch(w, QStringLiteral("K21000000"));
        test::MessageAnswers answers{&w, {}, {}};
        answers.arm();
        const QList<Road> roads =
            roadsTo(w,
                    {"mTreeNewBranch", "mTreeEditRename", "mTreeDelete", "mTreeSorted",
                     "mTreeMoveUp", "mTreeMoveDown", "mTreeMoveOut", "mTreeMoveIn",
                     "mTreeImportBranch", "mTreeImportOutline", "mFileImportNotes", "mTreeProtect",
                     "mTreeRemoveProtection", "mTreeRestoreDeleted", "mTreeAddToAccessList"},
                    {0, 25, 31, 37}, {{"F2", "mTreeEditRename"}});
        const QString refusal = QStringLiteral(
            "This database is read-only ... it can be read, searched and exported, but nothing "
            "in it can be changed.");
        for (const Road& road : roads) {
            answers.seen.clear();
            const bool offered = road.go();
            EXPECT_EQ(answers.seen, offered ? QStringList{refusal} : QStringList())
                << road.what.toStdString();
        }
        // As the refusal says, the file is exported: Tree › Export writes the transfer file.
        const QString out = dir.file(QStringLiteral("apples.xrt"));
        answers.seen.clear();
        // Export may ask something, and "Yes" lets it go on. The same answers object stays armed
        // from the loop above.
        answers.captions = {QStringLiteral("Yes")};
        test::whenModal<QFileDialog>(&w,
                                     [out](QFileDialog* files) { test::chooseFile(files, out); });
        w.menuAction(QStringLiteral("mTreeExportBranch"))->trigger();
        // A missing file has size 0 too, so this covers both no export and an empty one. On
        // failure the messages that were shown are printed.
        EXPECT_TRUE(QFileInfo(out).size() > 0) << answers.seen.join('|').toStdString();
        EXPECT_FALSE(answers.seen.contains(refusal));
    }
}
