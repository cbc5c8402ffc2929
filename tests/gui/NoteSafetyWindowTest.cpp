// Typed text is never lost: pastes from an empty clipboard, pastes past the limit, the idle
// save, two copies editing one branch, keys typed before a dialog shows, a SIGTERM.

#include "MainWindow.h"
#include "MessageBox.h"
#include "OutlineModel.h"
#include "OutlineView.h"
#include "editor/NoteEditorWidget.h"
#include "frmBranchTitle.h"
#include "shell/Session.h"
#include "shell/SettingsStore.h"
#include "store/RecordSet.h"
#include "store/Schema.h"
#include "support/SessionFixture.h"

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

namespace {

QString makeDatabase(const test::TempDir& dir)
{
    test::SessionParts parts;
    shell::Session& s = *parts.session;
    const QString path = dir.file(QStringLiteral("notes.xrd"));
    test::seed(s, path, QStringLiteral("Home"));
    const QString root = s.outline.item(1)->key();
    test::addBranch(s, root, QStringLiteral("K20000000"), QStringLiteral("Alpha"));
    test::addBranch(s, root, QStringLiteral("K30000000"), QStringLiteral("Beta"));
    s.store.CloseDatabase();
    return path;
}

QString note(const QString& path, const QString& key)
{
    store::SqliteDatabase db;
    db.open(path, store::SqliteDatabase::Mode::ReadOnly);
    store::RecordSet rs;
    rs.open(db, store::NotesTable(), {{store::Field::NodeKeyValue, key}});
    return rs.text(store::Field::NodeDocumentAttributes);
}

void select(gui::MainWindow& w, const QString& key)
{
    auto* model = qobject_cast<gui::OutlineModel*>(w.tree()->model());
    w.tree()->setCurrentIndex(model->indexOf(w.session().outline.item(key)));
}

// Answers the message boxes in turn with the captions given, recording their texts.
struct Answers
{
    QObject* owner;
    QStringList captions;
    QStringList seen;
    void arm()
    {
        QTimer::singleShot(10, owner, [this] {
            if (auto* box = qobject_cast<gui::MessageBox*>(QApplication::activeModalWidget())) {
                seen << box->findChild<QLabel*>(QStringLiteral("ActualMessage"))->text();
                const QString caption =
                    captions.isEmpty() ? QStringLiteral("OK") : captions.takeFirst();
                for (QPushButton* b : box->findChildren<QPushButton*>())
                    if (b->isVisible() && b->text().remove(QLatin1Char('&')) == caption)
                        QTest::mouseClick(b, Qt::LeftButton);
            }
            arm();
        });
    }
};

} // namespace

TEST(NoteSafety, PastesFromNothingOrPastTheLimitChangeNothingAndPastTheLimitIsTold)
{
    test::TempDir dir;
    test::TempDir config;
    const QString path = makeDatabase(dir);
    gui::MainWindow w(config.path());
    w.show();
    w.openDatabase(path);
    select(w, QStringLiteral("K20000000"));
    gui::NoteTextEdit* editor = qobject_cast<gui::NoteTextEdit*>(w.noteEditor()->editor());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("kept"));

    // Nothing owns the clipboard, or it offers no format: the paste does nothing.
    QMimeData empty;
    EXPECT_FALSE(editor->canInsertFromMimeData(&empty));
    editor->insertFromMimeData(&empty);
    editor->insertFromMimeData(nullptr);
    QApplication::clipboard()->setMimeData(new QMimeData);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("kept"));

    // Past the limit: refused whole, and the user told how much.
    Answers answers{&w, {}, {}};
    answers.arm();
    QApplication::clipboard()->setText(
        QString(gui::NoteEditorWidget::kMaxLength, QLatin1Char('y')));
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("kept"));
    ASSERT_EQ(answers.seen.size(), 1);
    EXPECT_TRUE(answers.seen[0].contains(QStringLiteral("200,000")))
        << answers.seen[0].toStdString();
    EXPECT_TRUE(answers.seen[0].contains(QStringLiteral("room for 199,996")))
        << answers.seen[0].toStdString();
    QApplication::clipboard()->clear();
}

TEST(NoteSafety, TypingIsSavedAfterAFewIdleSeconds)
{
    test::TempDir dir;
    test::TempDir config;
    const QString path = makeDatabase(dir);
    shell::SettingsStore(config.path())
        .setMain(QStringLiteral("AutoSaveSeconds"), QStringLiteral("1"));
    gui::MainWindow w(config.path());
    w.show();
    w.openDatabase(path);
    select(w, QStringLiteral("K20000000"));
    QTest::keyClicks(w.noteEditor()->editor(), QStringLiteral("typed just now"));
    EXPECT_EQ(note(path, QStringLiteral("K20000000")), QString());
    QTest::qWait(1600);
    // Saved without leaving the branch: a kill now loses nothing.
    EXPECT_EQ(note(path, QStringLiteral("K20000000")), QStringLiteral("typed just now"));
    EXPECT_FALSE(w.session().EditsPending);
    EXPECT_EQ(w.session().currentNode->key(), QStringLiteral("K20000000"));
}

TEST(NoteSafety, TwoCopiesEditingOneBranchLoseNoText)
{
    test::TempDir dir;
    test::TempDir config1;
    test::TempDir config2;
    const QString path = makeDatabase(dir);
    gui::MainWindow one(config1.path());
    gui::MainWindow two(config2.path());
    one.show();
    two.show();
    one.openDatabase(path);
    two.openDatabase(path);
    select(one, QStringLiteral("K20000000"));
    select(two, QStringLiteral("K20000000"));
    QTest::keyClicks(one.noteEditor()->editor(), QStringLiteral("first copy's text"));
    select(one, QStringLiteral("K30000000")); // saved
    QTest::keyClicks(two.noteEditor()->editor(), QStringLiteral("second copy's text"));

    // The second copy is asked; "keep both" puts its text into a branch just below.
    Answers answers{&two, {QStringLiteral("Cancel")}, {}};
    answers.arm();
    select(two, QStringLiteral("K30000000"));
    ASSERT_EQ(answers.seen.size(), 1);
    EXPECT_TRUE(answers.seen[0].startsWith(
        QStringLiteral("Another copy of Quillmar saved the note of 'Alpha'")));
    EXPECT_EQ(note(path, QStringLiteral("K20000000")), QStringLiteral("first copy's text"));
    const outline::Node* copy =
        two.session().outline.itemByFullPath(QStringLiteral("Home ~ Alpha (my copy)"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(note(path, copy->key()), QStringLiteral("second copy's text"));
    EXPECT_EQ(two.session().currentNode->key(), QStringLiteral("K30000000"));

    // "Keep theirs" shows their note and writes nothing.
    select(one, QStringLiteral("K20000000"));
    select(two, QStringLiteral("K20000000"));
    one.noteEditor()->editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(one.noteEditor()->editor(), QStringLiteral(" again"));
    select(one, QStringLiteral("K30000000"));
    QTest::keyClicks(two.noteEditor()->editor(), QStringLiteral(" lost?"));
    answers.captions = {QStringLiteral("No")};
    select(two, QStringLiteral("K30000000"));
    EXPECT_EQ(note(path, QStringLiteral("K20000000")), QStringLiteral("first copy's text again"));
}

TEST(NoteSafety, KeysTypedBeforeTheDialogShowsReachTheDialog)
{
    test::TempDir dir;
    test::TempDir config;
    const QString path = makeDatabase(dir);
    gui::MainWindow w(config.path());
    w.show();
    QApplication::setActiveWindow(&w);
    w.openDatabase(path);
    select(w, QStringLiteral("K20000000"));
    w.tree()->setFocus();
    // ">" and the title arrive together, all addressed to the outline.
    auto post = [&](int key, const QString& text, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QCoreApplication::postEvent(w.tree(), new QKeyEvent(QEvent::KeyPress, key, m, text));
        QCoreApplication::postEvent(w.tree(), new QKeyEvent(QEvent::KeyRelease, key, m, text));
    };
    post(Qt::Key_Greater, QStringLiteral(">"), Qt::ShiftModifier);
    for (const QChar c : QStringLiteral("Quick"))
        post(c.toUpper().unicode(), QString(c));
    post(Qt::Key_Return, QStringLiteral("\r"));
    QTest::qWait(300);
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
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILLMAR_CONFIG_DIR"), config.path());
    env.insert(QStringLiteral("QUILLMAR_DATA_DIR"), data.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/quillmar"), {path});
    ASSERT_TRUE(program.waitForStarted());
    QTest::qWait(4000);
    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    // The shutdown ran: the database it had open is remembered.
    EXPECT_EQ(shell::SettingsStore(config.path()).main(QStringLiteral("Last Database")), path);
}
