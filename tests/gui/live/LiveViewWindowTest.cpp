// A window left open shows what another copy (quillmar-cli, a process of its own) changes in
// the same database, by itself, keeping the user's place and never losing typing.

#include "MainWindow.h"
#include "branches/BranchTitleDialog.h"
#include "noteeditor/NoteEditorWidget.h"
#include "outline/OutlineView.h"
#include "session/Session.h"
#include "store/Database.h"
#include "store/SettingsStore.h"
#include "support/CliRunner.h"
#include "support/TestServer.h"
#include "support/WindowTestKit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>

using namespace quillmar;
using test::Engine;

namespace {

// Shared with Garden (Apples, Pears) and Shed; Apples' note is "crisp".
QString sharedDatabase(const test::TempDir& dir, Engine engine)
{
    const QString db =
        engine == Engine::File ? dir.file(QStringLiteral("shared.xrd")) : test::NewServerLocation();
    for (const QStringList& args :
         {QStringList{"create", db, "--title", "Shared"},
          QStringList{"add", db, "--at", "Shared", "--title", "Garden"},
          QStringList{"add", db, "--at", "Shared ~ Garden", "--title", "Apples"},
          QStringList{"add", db, "--at", "Shared ~ Garden", "--title", "Pears"},
          QStringList{"add", db, "--at", "Shared", "--title", "Shed"},
          QStringList{"note", db, "--at", "Shared ~ Garden ~ Apples", "--set-text", "crisp"}})
        EXPECT_EQ(test::cli(args).code, 0) << args.join(QLatin1Char(' ')).toStdString();
    return db;
}

QString statusLine(gui::MainWindow& w)
{
    return w.findChild<QLabel*>(QStringLiteral("lblTellum"))->text();
}

// Another copy's command, run to its end.
void otherCopy(const QStringList& args)
{
    const test::CliRun run = test::cli(args);
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
}

// Waits (events running) until shown() holds; reports how long the window took.
bool waitsFor(const char* what, const std::function<bool()>& shown)
{
    QElapsedTimer took;
    took.start();
    while (!shown() && took.elapsed() < 15000)
        QTest::qWait(20);
    std::cout << "[ shown in ] " << what << ": " << took.elapsed() << " ms\n";
    return shown();
}

outline::Node* at(shell::Session& s, const char* path)
{
    return s.outline.itemByFullPath(QString::fromUtf8(path));
}

} // namespace

// The shared database on the engine, open in a window.
struct LiveView : ::testing::TestWithParam<Engine>
{
    void SetUp() override
    {
        if (GetParam() == Engine::Server)
            QUILLMAR_NEED_SERVER();
        db = sharedDatabase(dir, GetParam());
        open = std::make_unique<test::OpenWindow>(db);
    }
    test::TempDir dir;
    QString db;
    std::unique_ptr<test::OpenWindow> open;
};

INSTANTIATE_TEST_SUITE_P(Engines, LiveView, ::testing::Values(Engine::File, Engine::Server),
                         [](const auto& info) { return test::EngineName(info.param); });

// Added, renamed, changed note, deleted: each shows by itself, the current branch and the
// expanded branches kept, and the status line says what came in.
TEST_P(LiveView, AnotherCopysChangesShowByThemselvesWithThePlaceKept)
{
    gui::MainWindow& w = open->w;
    shell::Session& s = open->s;
    ASSERT_TRUE(s.store.DBIsOpen);
    const QString apples = at(s, "Shared ~ Garden ~ Apples")->key();
    test::selectBranch(w, apples);
    s.outline.setExpanded(at(s, "Shared ~ Garden"), true);
    s.outline.setExpanded(at(s, "Shared ~ Shed"), false);
    ASSERT_EQ(w.noteEditor()->editor()->toPlainText(), QStringLiteral("crisp"));

    otherCopy({"add", db, "--at", "Shared ~ Garden", "--title", "Plums"});
    ASSERT_TRUE(waitsFor("added", [&] { return at(s, "Shared ~ Garden ~ Plums") != nullptr; }));
    EXPECT_EQ(s.currentNode->key(), apples);
    EXPECT_TRUE(at(s, "Shared ~ Garden")->expanded());
    EXPECT_TRUE(statusLine(w).contains(QStringLiteral("Updated from another copy at ")))
        << statusLine(w).toStdString();
    EXPECT_TRUE(statusLine(w).endsWith(QStringLiteral(": 1 branch added")))
        << statusLine(w).toStdString();

    otherCopy({"rename", db, "--at", "Shared ~ Garden ~ Pears", "--title", "Quinces"});
    ASSERT_TRUE(waitsFor("renamed", [&] { return at(s, "Shared ~ Garden ~ Quinces") != nullptr; }));
    EXPECT_EQ(s.currentNode->key(), apples);
    EXPECT_TRUE(statusLine(w).endsWith(QStringLiteral(": 1 branch renamed")))
        << statusLine(w).toStdString();

    otherCopy({"note", db, "--at", "Shared ~ Garden ~ Apples", "--set-text", "juicy"});
    QTextEdit* editor = w.noteEditor()->editor();
    ASSERT_TRUE(waitsFor("note", [&] { return editor->toPlainText() == QStringLiteral("juicy"); }));
    EXPECT_TRUE(statusLine(w).endsWith(QStringLiteral(": 1 note changed")))
        << statusLine(w).toStdString();

    // The branch shown goes: its parent is shown, and the user is told.
    otherCopy({"delete", db, "--at", "Shared ~ Garden ~ Apples"});
    ASSERT_TRUE(waitsFor("deleted", [&] { return s.outline.item(apples) == nullptr; }));
    ASSERT_NE(s.currentNode, nullptr);
    EXPECT_EQ(s.currentNode, at(s, "Shared ~ Garden"));
    EXPECT_TRUE(statusLine(w).contains(
        QStringLiteral(": 1 branch deleted. 'Apples' was deleted there; the nearest branch left "
                       "is shown")))
        << statusLine(w).toStdString();
    EXPECT_FALSE(at(s, "Shared ~ Shed")->expanded());
}

// Typing is never lost: nothing reloads while keys come, the typing is saved before the outline
// is reloaded, and a note another copy saved meanwhile leaves the user's text in the editor
// until the save asks whose to keep.
TEST_P(LiveView, TypingIsNeverLostToAReload)
{
    gui::MainWindow& w = open->w;
    shell::Session& s = open->s;
    const QString apples = at(s, "Shared ~ Garden ~ Apples")->key();
    test::selectBranch(w, apples);
    QTextEdit* editor = w.noteEditor()->editor();
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral(" and sweet"));
    ASSERT_TRUE(s.EditsPending);

    // Their note of the same branch: the user's text stays.
    otherCopy({"note", db, "--at", "Shared ~ Garden ~ Apples", "--set-text", "theirs"});
    ASSERT_TRUE(
        waitsFor("kept", [&] { return statusLine(w).contains(QStringLiteral("note changed")); }));
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("crisp and sweet"));
    EXPECT_TRUE(statusLine(w).contains(QStringLiteral("Your unsaved text stays")));

    // The next save asks; keeping mine writes it.
    test::MessageAnswers answers{&w, {QStringLiteral("Yes")}, {}};
    answers.arm();
    test::selectBranch(w, at(s, "Shared ~ Shed")->key());
    ASSERT_EQ(answers.seen.size(), 1);
    EXPECT_EQ(test::cli({"note", db, "--at", "Shared ~ Garden ~ Apples"}).out.trimmed(),
              QStringLiteral("crisp and sweet"));

    // Typing, then another copy's new branch: the typing is saved first, then shown again.
    test::selectBranch(w, apples);
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral("!"));
    otherCopy({"add", db, "--at", "Shared", "--title", "Orchard"});
    ASSERT_TRUE(
        waitsFor("saved and reloaded", [&] { return at(s, "Shared ~ Orchard") != nullptr; }));
    EXPECT_EQ(s.currentNode->key(), apples);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("crisp and sweet!"));
    EXPECT_EQ(test::cli({"note", db, "--at", "Shared ~ Garden ~ Apples"}).out.trimmed(),
              QStringLiteral("crisp and sweet!"));
}

// A reload keeps the keyboard where it was: keys typed after it go on into the note, none
// into the outline (where letters select branches and Delete deletes one).
TEST_P(LiveView, AReloadKeepsTheKeyboardInTheNote)
{
    gui::MainWindow& w = open->w;
    shell::Session& s = open->s;
    test::selectBranch(w, at(s, "Shared ~ Garden ~ Apples")->key());
    QTextEdit* editor = w.noteEditor()->editor();
    QApplication::setActiveWindow(&w);
    editor->setFocus();
    ASSERT_TRUE(waitsFor("focus", [&] { return QApplication::focusWidget() == editor; }));
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral(" and sweet"));

    otherCopy({"add", db, "--at", "Shared", "--title", "Orchard"});
    ASSERT_TRUE(waitsFor("reloaded", [&] { return at(s, "Shared ~ Orchard") != nullptr; }));
    const int branches = s.outline.count();
    QWidget* keys = QApplication::focusWidget();
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys, editor);
    QTest::keyClicks(keys, QStringLiteral("ly"));
    QTest::keyClick(keys, Qt::Key_Delete);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("crisp and sweetly"));
    EXPECT_EQ(s.outline.count(), branches);
    EXPECT_EQ(s.currentNode, at(s, "Shared ~ Garden ~ Apples"));
}

// The window's own changes (a new branch from the Tree menu, a note saved) are never shown as
// another copy's; with the preference off nothing reloads by itself, and F12 still does.
TEST_P(LiveView, OwnStoresAreNotNewsAndThePreferenceTurnsItOff)
{
    gui::MainWindow& w = open->w;
    shell::Session& s = open->s;
    test::selectBranch(w, at(s, "Shared ~ Shed")->key());
    test::whenModal<gui::BranchTitleDialog>(&w, [](gui::BranchTitleDialog* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("txtSiteTitle"))
            ->setText(QStringLiteral("Tools"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    });
    w.menuAction(QStringLiteral("mTreeNewBranch"))->trigger();
    ASSERT_NE(at(s, "Shared ~ Shed ~ Tools"), nullptr);
    QTest::keyClicks(w.noteEditor()->editor(), QStringLiteral("hammer"));
    QTest::qWait(5000); // the idle save, and several looks
    EXPECT_FALSE(s.EditsPending);
    EXPECT_EQ(s.OtherCopiesShown, 0);
    EXPECT_FALSE(statusLine(w).contains(QStringLiteral("another copy")));

    // Off, in the Preferences dialog (on by default): another copy's branch is not shown by
    // itself; F12 brings it.
    bool wasOn = false;
    test::whenModal<QDialog>(&w, [&wasOn](QDialog* d) {
        auto* box = d->findChild<QCheckBox*>(QStringLiteral("chkShowOtherCopies"));
        wasOn = box->isChecked();
        box->setChecked(false);
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("ApplyButton")),
                          Qt::LeftButton);
    });
    w.menuAction(QStringLiteral("mFilePrefs"))->trigger();
    EXPECT_TRUE(wasOn);
    EXPECT_EQ(
        shell::SettingsStore(open->config.path()).main(QStringLiteral("ShowOtherCopiesChanges")),
        QStringLiteral("No"));
    otherCopy({"add", db, "--at", "Shared", "--title", "Barn"});
    QTest::qWait(3000);
    EXPECT_EQ(at(s, "Shared ~ Barn"), nullptr);
    test::MessageAnswers answers{&w, {}, {}};
    answers.arm();
    w.menuAction(QStringLiteral("mGetLatestViewOfTree"))->trigger();
    EXPECT_NE(at(s, "Shared ~ Barn"), nullptr);
}

// Search results showing when another copy changes the outline: the search runs again on the
// new outline, and the branch shown stays current.
TEST(LiveViewSearch, ResultsAreFoundAgainInTheNewOutline)
{
    test::TempDir dir;
    const QString db = sharedDatabase(dir, Engine::File);
    test::OpenWindow open(db);
    gui::MainWindow& w = open.w;
    shell::Session& s = open.s;
    test::searchFor(w, QStringLiteral("apple"));
    ASSERT_TRUE(s.ContentsHoldHits);
    ASSERT_EQ(s.HitCount, 1);
    const QString apples = at(s, "Shared ~ Garden ~ Apples")->key();
    EXPECT_EQ(s.currentNode->key(), apples);

    otherCopy({"add", db, "--at", "Shared ~ Shed", "--title", "Apple crates"});
    ASSERT_TRUE(waitsFor("search again", [&] { return s.HitCount == 2; }))
        << statusLine(w).toStdString() << " shown " << s.OtherCopiesShown << " hits " << s.HitCount
        << " crates " << (at(s, "Shared ~ Shed ~ Apple crates") != nullptr);
    EXPECT_TRUE(s.ContentsHoldHits);
    EXPECT_EQ(s.currentNode->key(), apples);
    EXPECT_TRUE(at(s, "Shared ~ Shed")->expanded()); // a hit's parent opens, as a search does
}

// Another program holds the file's exclusive lock for a long write: a branch clicked meanwhile
// waits for it, and the window keeps painting and says that it waits; after the busy timeout it
// says the database is busy (once), and with the lock gone the note shows.
TEST(LiveViewWindow, AnotherProgramsLongWriteKeepsTheWindowPaintingAndIsTold)
{
    test::TempDir dir;
    const QString path = test::HomeDatabase(dir);
    test::OpenWindow window(path);
    gui::MainWindow& w = window.w;
    test::selectBranch(w, QStringLiteral("K20000000"));

    struct PaintWatch : QObject
    {
        QLabel* statusLine = nullptr;
        int paintsWhileWaiting = 0;
        QString waitingLine;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && store::InBusyWait()) {
                ++paintsWhileWaiting;
                waitingLine = statusLine->text();
            }
            return false;
        }
    } watch;
    watch.statusLine = w.findChild<QLabel*>(QStringLiteral("lblTellum"));
    qApp->installEventFilter(&watch);
    QProcess holder;
    test::start(holder, "lock_helper", {path, QStringLiteral("exclusive"), QStringLiteral("2500")});
    ASSERT_TRUE(holder.waitForReadyRead(20000));
    ASSERT_EQ(holder.readAllStandardOutput(), QByteArray("locked\n"));

    test::MessageAnswers answers{&w, {}, {}};
    answers.arm();
    test::selectBranch(w, QStringLiteral("K30000000"));
    QTRY_COMPARE_WITH_TIMEOUT(answers.seen.size(), 1, 5000);
    qApp->removeEventFilter(&watch);
    EXPECT_TRUE(answers.seen[0].startsWith(QStringLiteral("The database is busy")))
        << answers.seen.join('|').toStdString();
    EXPECT_GT(watch.paintsWhileWaiting, 0);
    EXPECT_TRUE(watch.waitingLine.contains(QStringLiteral("Waiting for another copy")))
        << watch.waitingLine.toStdString();

    EXPECT_EQ(test::finish(holder, 20000).code, 0);
    test::selectBranch(w, QStringLiteral("K20000000"));
    test::selectBranch(w, QStringLiteral("K30000000"));
    EXPECT_EQ(answers.seen.size(), 1) << answers.seen.join('|').toStdString();
    EXPECT_FALSE(w.session().NoteSealed);
}

// Another copy adds and deletes branches above what the user looks at: the view keeps the
// same branch at its top instead of moving by the rows that came and went.
TEST(LiveViewWindow, BranchesAddedAboveTheViewDoNotMoveIt)
{
    test::TempDir dir;
    const QString db = dir.file(QStringLiteral("long.xrd"));
    ASSERT_EQ(test::cli({"create", db, "--title", "Long", "--unsorted"}).code, 0);
    for (int i = 1; i <= 80; ++i)
        ASSERT_EQ(test::cli({"add", db, "--at", "Long", "--title",
                             QStringLiteral("Row %1").arg(i, 2, 10, QLatin1Char('0'))})
                      .code,
                  0);
    test::OpenWindow window(db);
    gui::MainWindow& w = window.w;
    shell::Session& s = window.s;
    w.resize(800, 400);
    QTest::qWait(50);
    auto* model = qobject_cast<gui::OutlineModel*>(w.tree()->model());
    const auto topTitle = [&] {
        const outline::Node* top = model->nodeAt(w.tree()->indexAt(QPoint(1, 1)));
        return top ? top->text() : QString();
    };
    w.tree()->scrollTo(model->indexOf(at(s, "Long ~ Row 20")), QAbstractItemView::PositionAtTop);
    ASSERT_EQ(topTitle(), QStringLiteral("Row 20"));

    otherCopy({"add", db, "--at", "Long ~ Row 03", "--title", "Early", "--above"});
    ASSERT_TRUE(waitsFor("added above", [&] { return at(s, "Long ~ Early") != nullptr; }));
    EXPECT_EQ(topTitle(), QStringLiteral("Row 20"));
    otherCopy({"delete", db, "--at", "Long ~ Row 05"});
    ASSERT_TRUE(waitsFor("deleted above", [&] { return at(s, "Long ~ Row 05") == nullptr; }));
    EXPECT_EQ(topTitle(), QStringLiteral("Row 20"));
}
