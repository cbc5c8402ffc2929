// Typed text is never lost: pastes from an empty clipboard, pastes past the limit, the idle
// save, two copies editing one branch, keys typed before a dialog shows, a SIGTERM.

#include "MainWindow.h"
#include "branches/BranchTitleDialog.h"
#include "noteeditor/NoteEditorWidget.h"
#include "outline/OutlineModel.h"
#include "outline/OutlineView.h"
#include "platform/MessageBox.h"
#include "session/Session.h"
#include "store/Database.h"
#include "store/NoteHistory.h"
#include "store/RecordSet.h"
#include "store/Schema.h"
#include "store/SettingsStore.h"
#include "support/SessionFixture.h"
#include "support/WindowTestKit.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>

using namespace quillmar;

using test::MessageAnswers;
using test::selectBranch;

namespace {

// Alpha is the branch the tests type into. Beta is there so that selecting it leaves Alpha, which
// makes the window save the note.
QString makeDatabase(const test::TempDir& dir)
{
    return test::makeDatabase(dir, QStringLiteral("notes.xrd"), QStringLiteral("Home"),
                              {{{}, QStringLiteral("K20000000"), QStringLiteral("Alpha")},
                               {{}, QStringLiteral("K30000000"), QStringLiteral("Beta")}},
                              true);
}

// Reads from the file at path and not from a window, so a test compares what is stored with what
// an editor shows. A note never saved comes back empty.
QString note(const QString& path, const QString& key)
{
    return test::recordField(path, key, store::Field::NodeDocumentAttributes);
}

} // namespace

TEST(NoteSafety, PastesFromNothingOrPastTheLimitChangeNothingAndPastTheLimitIsTold)
{
    test::TempDir dir;
    const QString path = makeDatabase(dir);
    test::OpenWindow window(path);
    gui::MainWindow& w = window.w;
    selectBranch(w, QStringLiteral("K20000000"));
    gui::NoteTextEdit* editor = qobject_cast<gui::NoteTextEdit*>(w.noteEditor()->editor());
    ASSERT_NE(editor, nullptr);
    // Four characters are now in the note; the room left in the message further down is counted
    // from them.
    QTest::keyClicks(editor, QStringLiteral("kept"));

    // Nothing owns the clipboard, or it offers no format: the paste does nothing.
    QMimeData empty;
    EXPECT_FALSE(editor->canInsertFromMimeData(&empty));
    editor->insertFromMimeData(&empty);
    editor->insertFromMimeData(nullptr);
    // The clipboard takes ownership of this object, so it is allocated and not deleted here,
    // unlike the one on the stack above.
    QApplication::clipboard()->setMimeData(new QMimeData);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("kept"));

    // Past the limit: refused whole, and the user told how much.
    MessageAnswers answers{&w, {}, {}};
    // Must come before the paste: the message is modal and would hold up the key press until
    // something answers it.
    answers.arm();
    // The pasted text is exactly as long as the limit and would fit an empty note. With "kept"
    // already there the note would reach 200,004 characters; the room is 200,000 - 4 = 199,996.
    QApplication::clipboard()->setText(
        QString(gui::NoteEditorWidget::kMaxLength, QLatin1Char('y')));
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    // Nothing of the paste is inserted, not even the part that would fit.
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("kept"));
    ASSERT_EQ(answers.seen.size(), 1);
    EXPECT_TRUE(answers.seen[0].contains(QStringLiteral("200,000")))
        << answers.seen[0].toStdString();
    EXPECT_TRUE(answers.seen[0].contains(QStringLiteral("room for 199,996")))
        << answers.seen[0].toStdString();
    // The clipboard belongs to the whole application, so the long text would otherwise still be
    // there for the next test.
    QApplication::clipboard()->clear();
}

TEST(NoteSafety, TypingIsSavedAfterAFewIdleSeconds)
{
    test::TempDir dir;
    test::TempDir config;
    const QString path = makeDatabase(dir);
    // Written before the window is made from the same folder, so the interval of one second is in
    // place whenever the window reads its settings.
    shell::SettingsStore(config.path())
        .setMain(QStringLiteral("AutoSaveSeconds"), QStringLiteral("1"));
    gui::MainWindow w(config.path());
    w.show();
    w.openDatabase(path);
    selectBranch(w, QStringLiteral("K20000000"));
    QTest::keyClicks(w.noteEditor()->editor(), QStringLiteral("typed just now"));
    // Still empty right after the typing, so the text found later can only have been written
    // during the wait.
    EXPECT_EQ(note(path, QStringLiteral("K20000000")), QString());
    // One second of idling plus 600 ms of margin. qWait runs the event loop, without which no
    // timer would fire.
    QTest::qWait(1600);
    // Saved without leaving the branch: a kill now loses nothing.
    EXPECT_EQ(note(path, QStringLiteral("K20000000")), QStringLiteral("typed just now"));
    EXPECT_FALSE(w.session().EditsPending);
    EXPECT_EQ(w.session().currentNode->key(), QStringLiteral("K20000000"));
}

// Switching the spelling between while-typing and on-demand redraws the underlines; that is
// no edit of the note: nothing is pending and nothing is written when the branch is left.
TEST(NoteSafety, SwitchingTheSpellingModeIsNoEditOfTheNote)
{
    test::TempDir dir;
    const QString path = makeDatabase(dir);
    test::OpenWindow window(path);
    gui::MainWindow& w = window.w;
    selectBranch(w, QStringLiteral("K20000000"));
    QTest::keyClicks(w.noteEditor()->editor(), QStringLiteral("words of a note"));
    // Leaving and coming back stores the typed words, so no real edit is pending when the mode is
    // switched and the time stamp read next belongs to a finished save.
    selectBranch(w, QStringLiteral("K30000000"));
    selectBranch(w, QStringLiteral("K20000000"));
    const QString stamp =
        test::recordField(path, QStringLiteral("K20000000"), store::Field::NodeLastModDateTime);
    MessageAnswers answers{&w, {QStringLiteral("Yes"), QStringLiteral("Yes")}, {}};
    answers.arm();
    // Two rounds switch the mode and switch it back, so both directions are covered whichever mode
    // was set at the start. Each round uses up one "Yes".
    for (int i = 0; i < 2; ++i) {
        w.image(gui::Image::SpellcheckMode)->trigger(); // asks, then shows the note again
        EXPECT_FALSE(w.session().EditsPending) << i;
    }
    // Shows that both switches did ask; without this the test would also pass if the image did
    // nothing.
    EXPECT_EQ(answers.seen.size(), 2);
    // Leaving is when a note wrongly taken as edited would be written, and its stamp would then
    // differ.
    selectBranch(w, QStringLiteral("K30000000"));
    EXPECT_EQ(
        test::recordField(path, QStringLiteral("K20000000"), store::Field::NodeLastModDateTime),
        stamp);
}

TEST(NoteSafety, TwoCopiesEditingOneBranchLoseNoText)
{
    test::TempDir dir;
    const QString path = makeDatabase(dir);
    test::OpenWindow first(path);
    test::OpenWindow second(path);
    gui::MainWindow& one = first.w;
    gui::MainWindow& two = second.w;
    selectBranch(one, QStringLiteral("K20000000"));
    // Both windows load the note before either types. The second therefore still holds the old
    // text when the first saves, which makes its own save a conflict.
    selectBranch(two, QStringLiteral("K20000000"));
    QTest::keyClicks(one.noteEditor()->editor(), QStringLiteral("first copy's text"));
    selectBranch(one, QStringLiteral("K30000000")); // saved
    QTest::keyClicks(two.noteEditor()->editor(), QStringLiteral("second copy's text"));

    // The second copy is asked; "keep both" puts its text into a branch just below.
    MessageAnswers answers{&two, {QStringLiteral("Cancel")}, {}};
    // The captions are those of the buttons: "Cancel" stands for "keep both" here, and "No" for
    // "keep theirs" further down.
    answers.arm();
    selectBranch(two, QStringLiteral("K30000000"));
    ASSERT_EQ(answers.seen.size(), 1);
    EXPECT_TRUE(answers.seen[0].startsWith(
        QStringLiteral("Another copy of Quillmar saved the note of 'Alpha'")));
    EXPECT_EQ(note(path, QStringLiteral("K20000000")), QStringLiteral("first copy's text"));
    // The new branch has a key the test cannot know, so it is found by its path. " ~ " separates
    // the levels, and the title is the old one with " (my copy)" added.
    const outline::Node* copy =
        two.session().outline.itemByFullPath(QStringLiteral("Home ~ Alpha (my copy)"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(note(path, copy->key()), QStringLiteral("second copy's text"));
    // Once the question is answered, the move to Beta that raised it is carried through.
    EXPECT_EQ(two.session().currentNode->key(), QStringLiteral("K30000000"));

    // "Keep theirs" shows their note and writes nothing over it; this copy's text is kept in
    // the note's history.
    selectBranch(one, QStringLiteral("K20000000"));
    selectBranch(two, QStringLiteral("K20000000"));
    // The cursor of a note just shown is at its start. It is moved to the end in this window but
    // not in the other, so " again" follows the text while " lost?" goes in front of it.
    one.noteEditor()->editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(one.noteEditor()->editor(), QStringLiteral(" again"));
    selectBranch(one, QStringLiteral("K30000000"));
    QTest::keyClicks(two.noteEditor()->editor(), QStringLiteral(" lost?"));
    answers.captions = {QStringLiteral("No")};
    selectBranch(two, QStringLiteral("K30000000"));
    EXPECT_EQ(note(path, QStringLiteral("K20000000")), QStringLiteral("first copy's text again"));
    store::Database raw;
    ASSERT_TRUE(raw.open(path, store::Database::Mode::ReadOnly));
    std::vector<store::Revision> kept;
    ASSERT_TRUE(store::ReadRevisions(raw, QStringLiteral("K20000000"), &kept));
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.front().reason, QStringLiteral("yours"));
    EXPECT_EQ(kept.front().plain, QStringLiteral(" lost?first copy's text")); // as typed there
}

TEST(NoteSafety, KeysTypedBeforeTheDialogShowsReachTheDialog)
{
    test::TempDir dir;
    const QString path = makeDatabase(dir);
    test::OpenWindow window(path);
    gui::MainWindow& w = window.w;
    selectBranch(w, QStringLiteral("K20000000"));
    w.tree()->setFocus();
    // ">" and the title arrive together, all addressed to the outline.
    auto post = [&](int key, const QString& text, Qt::KeyboardModifiers m = Qt::NoModifier) {
        // postEvent only queues the event and takes ownership of it. All keys are thus waiting
        // before the first is handled; QTest::keyClick would deliver them one by one.
        QCoreApplication::postEvent(w.tree(), new QKeyEvent(QEvent::KeyPress, key, m, text));
        QCoreApplication::postEvent(w.tree(), new QKeyEvent(QEvent::KeyRelease, key, m, text));
    };
    post(Qt::Key_Greater, QStringLiteral(">"), Qt::ShiftModifier);
    // Qt's codes for letter keys are those of the capitals, so "u" is sent as Key_U while its text
    // stays lower case.
    for (const QChar c : QStringLiteral("Quick"))
        post(c.toUpper().unicode(), QString(c));
    post(Qt::Key_Return, QStringLiteral("\r"));
    QTest::qWait(300);
    // The whole title has to be there: a first letter lost to the outline would leave "uick".
    EXPECT_EQ(w.session().currentNode->fullPath(), QStringLiteral("Home ~ Alpha ~ Quick"));
}

TEST(NoteSafety, SigtermClosesTheWindowCleanly)
{
    test::TempDir dir;
    test::TempDir config;
    test::TempDir data;
    const QString path = makeDatabase(dir);
    {
        shell::SettingsStore st(config.path());
        st.setMain(QStringLiteral("Show Quick Guide"), QStringLiteral("No"));
    }
    QProcess program;
    // The program gets the caller's environment, but with temporary folders for its settings and
    // data, and with Qt's offscreen platform, which needs no display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILLMAR_CONFIG_DIR"), config.path());
    env.insert(QStringLiteral("QUILLMAR_DATA_DIR"), data.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/quillmar"), {path});
    ASSERT_TRUE(program.waitForStarted());
    // waitForStarted only tells that the process exists. The wait gives it time to open the
    // database and to be ready for the signal.
    QTest::qWait(4000);
    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(20000));
    // On Unix a process killed by a signal it does not handle is reported as CrashExit. NormalExit
    // with code 0 means that the program left by itself.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    // The shutdown ran: the database it had open is remembered.
    EXPECT_EQ(shell::SettingsStore(config.path()).main(QStringLiteral("Last Database")), path);
}
