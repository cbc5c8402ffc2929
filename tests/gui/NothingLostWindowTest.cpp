// The window's own commands on a shared file: pending structure survives every way out, and
// a note that cannot be saved stays in the editor.

#include "MainWindow.h"
#include "branches/BranchTitleDialog.h"
#include "noteeditor/NoteEditorWidget.h"
#include "outline/OutlineModel.h"
#include "outline/OutlineView.h"
#include "platform/MessageBox.h"
#include "session/Session.h"
#include "store/RecordSet.h"
#include "store/Schema.h"
#include "support/CliRunner.h"
#include "support/SessionFixture.h"
#include "support/WindowTestKit.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace quillmar;

using test::MessageAnswers;
using test::recordField;
using test::typeTitle;

namespace {

QString makeDatabase(const test::TempDir& dir)
{
    return test::makeDatabase(dir, QStringLiteral("shared.xrd"), QStringLiteral("Home"),
                              {{{}, QStringLiteral("K20000000"), QStringLiteral("Alpha")},
                               {{}, QStringLiteral("K30000000"), QStringLiteral("Beta")}},
                              true);
}

// The stored structure text: what another copy would load.
QString storedTree(const QString& path)
{
    return recordField(path, store::SpecialKey::DocsTree, store::Field::NodeDocumentDescription);
}

} // namespace

TEST(NothingLost, PendingStructureIsStoredOnCloseAndOnQuit)
{
    test::TempDir dir;
    test::TempDir config;
    const QString path = makeDatabase(dir);
    {
        gui::MainWindow w(config.path());
        w.show();
        w.openDatabase(path);
        shell::Session& s = w.session();
        s.SaveTreeEveryN = 3;
        test::selectBranch(w, QStringLiteral("K20000000"));
        typeTitle(&w, QStringLiteral("Before closing"));
        w.menuAction(QStringLiteral("mTreeNewBranch"))->trigger();
        ASSERT_EQ(s.TreeChangeCount, 1);
        EXPECT_FALSE(storedTree(path).contains(QStringLiteral("Before closing")));
        // File / Close: the outline is stored before it is emptied.
        w.menuAction(QStringLiteral("mFileOptions1"))->trigger();
        EXPECT_FALSE(s.store.DBIsOpen);
        EXPECT_TRUE(storedTree(path).contains(QStringLiteral("Before closing")));

        // Quitting with a change pending stores it as well.
        w.openDatabase(path);
        s.SaveTreeEveryN = 3;
        test::selectBranch(w, s.outline.item(1)->key());
        typeTitle(&w, QStringLiteral("Before quitting"));
        w.menuAction(QStringLiteral("mTreeNewBranch"))->trigger();
        ASSERT_EQ(s.TreeChangeCount, 1);
        w.close();
    }
    const QString stored = storedTree(path);
    EXPECT_TRUE(stored.contains(QStringLiteral("Before closing")));
    EXPECT_TRUE(stored.contains(QStringLiteral("Before quitting")));
}

TEST(NothingLost, ABranchWrittenAheadOfItsOutlineIsNotTakenForALostOne)
{
    test::TempDir dir;
    const QString path = makeDatabase(dir);
    test::OpenWindow window(path);
    gui::MainWindow& w = window.w;
    shell::Session& s = window.s;
    MessageAnswers answers{&w, {}, {}};
    answers.arm();
    s.SaveTreeEveryN = 3;
    test::selectBranch(w, QStringLiteral("K20000000"));
    typeTitle(&w, QStringLiteral("Pending"));
    w.menuAction(QStringLiteral("mTreeNewBranch"))->trigger();
    ASSERT_EQ(s.TreeChangeCount, 1);

    // Another copy reads the file meanwhile: the branch is not yet in its outline, and it is
    // not reported as missing; this copy's store later puts it where it was added.
    const test::CliRun read = test::cli({"tree", path});
    EXPECT_EQ(read.code, 0);
    EXPECT_EQ(read.out, QStringLiteral("Home\n  Alpha\n  Beta\n"));
    EXPECT_EQ(read.err, QString());
    w.menuAction(QStringLiteral("mFileOptions1"))->trigger(); // File / Close stores
    EXPECT_EQ(test::cli({"tree", path}).out,
              QStringLiteral("Home\n  Alpha\n    Pending\n  Beta\n"));

    // When another copy stores first, this copy's view is stale: the reload of its next
    // change loses the unstored placement, as the save interval allows, but never the branch.
    w.openDatabase(path);
    s.SaveTreeEveryN = 3;
    test::selectBranch(w, QStringLiteral("K30000000"));
    typeTitle(&w, QStringLiteral("Late"));
    w.menuAction(QStringLiteral("mTreeNewBranch"))->trigger();
    ASSERT_EQ(test::cli({"add", path, "--at", "Home", "--title", "Gamma"}).code, 0);
    typeTitle(&w, QStringLiteral("Another"));
    w.menuAction(QStringLiteral("mTreeNewBranch"))->trigger(); // finds the view stale
    const outline::Node* late = s.outline.itemByTitle(QStringLiteral("Late"));
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->parent()->text(), QStringLiteral("Recovered Branches"));
    EXPECT_NE(s.outline.itemByTitle(QStringLiteral("Gamma")), nullptr);
    w.menuAction(QStringLiteral("mFileOptions1"))->trigger();
    EXPECT_TRUE(
        test::cli({"tree", path}).out.contains(QStringLiteral("Recovered Branches\n    Late")));
}

TEST(NothingLost, ANoteThatCannotBeSavedStaysInTheEditor)
{
    test::TempDir dir;
    const QString path = makeDatabase(dir);
    test::OpenWindow window(path);
    gui::MainWindow& w = window.w;
    shell::Session& s = window.s;
    test::selectBranch(w, QStringLiteral("K20000000"));
    QTextEdit* editor = w.noteEditor()->editor();
    QTest::keyClicks(editor, QStringLiteral("precious words"));
    ASSERT_TRUE(s.EditsPending);

    // Another copy holds the file for a long write.
    store::Database other;
    ASSERT_TRUE(other.open(path, store::Database::Mode::ReadWrite));
    ASSERT_TRUE(other.exec(QStringLiteral("BEGIN EXCLUSIVE")));

    MessageAnswers answers{&w, {QStringLiteral("OK")}, {}};
    answers.arm();
    // Leaving the branch: the save fails, the user is told, the branch and its text stay.
    test::selectBranch(w, QStringLiteral("K30000000"));
    EXPECT_EQ(s.currentNode->key(), QStringLiteral("K20000000"));
    EXPECT_EQ(w.tree()->currentIndex(),
              qobject_cast<gui::OutlineModel*>(w.tree()->model())->indexOf(s.currentNode));
    EXPECT_TRUE(s.EditsPending);
    EXPECT_TRUE(w.noteEditor()->plainText().contains(QStringLiteral("precious words")));
    ASSERT_FALSE(answers.seen.isEmpty());
    EXPECT_TRUE(answers.seen.first().contains(QStringLiteral("Your note could not be saved")));
    EXPECT_TRUE(answers.seen.first().contains(QStringLiteral("busy")));

    // Quitting: the user may stay (Cancel) and nothing is lost.
    answers.captions = {QStringLiteral("OK"), QStringLiteral("Cancel")};
    w.close();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(s.EditsPending);

    // Once the other copy is done, leaving the branch saves the text.
    ASSERT_TRUE(other.exec(QStringLiteral("ROLLBACK")));
    other.close();
    test::selectBranch(w, QStringLiteral("K30000000"));
    EXPECT_EQ(s.currentNode->key(), QStringLiteral("K30000000"));
    EXPECT_TRUE(recordField(path, QStringLiteral("K20000000"), store::Field::NodeDocumentAttributes)
                    .contains(QStringLiteral("precious words")));
}

TEST(NothingLost, TheLockStaysAliveWhileAMessageWaitsForTheUser)
{
    test::TempDir dir;
    const QString path = makeDatabase(dir);
    test::OpenWindow window(path);
    gui::MainWindow& w = window.w;
    test::selectBranch(w, w.session().outline.item(1)->key());
    auto lockValue = [&path] {
        return recordField(path, store::SpecialKey::DocsTreeLocking,
                           store::Field::NodeLockedDateTime);
    };
    // A title that exists is refused with a message shown while the command holds the lock;
    // the user takes three seconds to read it.
    QString before, after;
    typeTitle(&w, QStringLiteral("Alpha"));
    test::whenModal<gui::MessageBox>(&w, [&](gui::MessageBox* box) {
        before = lockValue();
        QTest::qWait(3000);
        after = lockValue();
        QTest::mouseClick(box->button(3), Qt::LeftButton);
    });
    w.menuAction(QStringLiteral("mTreeNewBranch"))->trigger();
    EXPECT_NE(before.toDouble(), 0.0);
    EXPECT_NE(after, before); // refreshed: a waiting copy sees a live holder
    EXPECT_NE(after.toDouble(), 0.0);
    EXPECT_EQ(lockValue().toDouble(), 0.0); // released afterwards
}
