// Note History in the real window: the revisions kept as the user edits (one per stretch of
// editing), listed newest first, one shown, its differences from the note highlighted,
// restored as one edit that Ctrl+Z takes back; another copy's save (a quillmar-cli process)
// keeps the text it replaced, and the window lists it.

#include "MainWindow.h"
#include "noteeditor/NoteEditorWidget.h"
#include "notehistory/HistoryDialog.h"
#include "support/CliRunner.h"
#include "support/TempDir.h"
#include "support/WindowTestKit.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace quillmar;

namespace {

struct Seen
{
    QStringList rows; // "why" of each revision, newest first
    QString shown;    // the first revision as shown
    QString differences;
};

// Opens the history (by its key, else from the Editor menu), notes what it shows, runs
// meanwhile (another copy's save, say), and restores revision row (or closes).
Seen openHistory(gui::MainWindow& w, int restoreRow = -1, bool byKey = false,
                 const std::function<void()>& meanwhile = {})
{
    Seen seen;
    test::whenModal<gui::HistoryDialog>(&w, [&seen, restoreRow, meanwhile](gui::HistoryDialog* d) {
        if (meanwhile)
            meanwhile();
        auto* list = d->findChild<QTreeWidget*>(QStringLiteral("lstRevisions"));
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            seen.rows << list->topLevelItem(i)->text(4);
        auto* view = d->findChild<QTextBrowser*>(QStringLiteral("txtRevision"));
        seen.shown = view->toPlainText();
        d->findChild<QCheckBox*>(QStringLiteral("chkDifferences"))->setChecked(true);
        seen.differences = view->toHtml();
        if (restoreRow >= 0) {
            list->setCurrentItem(list->topLevelItem(restoreRow));
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnRestore")),
                              Qt::LeftButton);
        } else {
            d->reject();
        }
    });
    if (byKey) {
        QApplication::setActiveWindow(&w);
        w.noteEditor()->editor()->setFocus();
        QTest::keySequence(w.noteEditor()->editor(), QKeySequence(QStringLiteral("Ctrl+Shift+Y")));
    } else {
        w.menuAction(QStringLiteral("mEditorNoteHistory"))->trigger();
    }
    return seen;
}

void retype(QTextEdit* editor, const QString& text)
{
    editor->setFocus();
    editor->selectAll();
    QTest::keyClicks(editor, text);
}

} // namespace

TEST(HistoryWindow, EditsKeepRevisionsThatAreShownComparedAndRestored)
{
    test::TempDir dir;
    const QString path = test::HomeDatabase(dir);
    test::OpenWindow win(path);
    gui::MainWindow& w = win.w;
    QApplication::setActiveWindow(&w);
    QTextEdit* editor = w.noteEditor()->editor();
    ASSERT_NE(w.menuAction(QStringLiteral("mEditorNoteHistory")), nullptr);

    test::selectBranch(w, QStringLiteral("K30000000")); // Shed
    retype(editor, QStringLiteral("a rake and a spade"));
    test::selectBranch(w, QStringLiteral("K20000000")); // saved: it replaced nothing
    test::selectBranch(w, QStringLiteral("K30000000"));
    retype(editor, QStringLiteral("a rake and a hoe"));
    test::selectBranch(w, QStringLiteral("K20000000")); // saved: the spade's text is kept
    test::selectBranch(w, QStringLiteral("K30000000"));
    retype(editor, QStringLiteral("a rake and a hoe and twine"));
    test::selectBranch(w, QStringLiteral("K20000000")); // the same stretch of editing: no more
    test::selectBranch(w, QStringLiteral("K30000000"));

    const Seen first = openHistory(w, -1, true);
    EXPECT_EQ(first.rows, QStringList{QStringLiteral("edit")});
    EXPECT_EQ(first.shown, QStringLiteral("a rake and a spade"));
    // The differences from the note now: "spade" removed, "hoe and twine" added.
    EXPECT_TRUE(
        first.differences.contains(QRegularExpression(QStringLiteral("line-through[^>]*>spade<"))))
        << first.differences.toStdString();
    EXPECT_TRUE(first.differences.contains(QRegularExpression(QStringLiteral(">hoe and twine<"))))
        << first.differences.toStdString();

    // Restored while another copy saves the note, keeping a revision of its own: the one the
    // list showed comes back. The note is the old text, saved, the text it replaced kept first.
    openHistory(w, 0, false, [&path] {
        const test::CliRun other = test::cli(
            {"note", path, "--at", "Home ~ Shed", "--set-text", "a rake and a hoe and twine"});
        EXPECT_EQ(other.code, 0) << other.err.toStdString();
    });
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("a rake and a spade"));
    EXPECT_EQ(test::recordField(path, QStringLiteral("K30000000"),
                                QStringLiteral("NodeDocumentAttributes")),
              QStringLiteral("a rake and a spade"));
    EXPECT_EQ(openHistory(w).rows, (QStringList{"restore", "set-text", "edit"}));
    // One Ctrl+Z in the note takes the restore back.
    QApplication::setActiveWindow(&w);
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("a rake and a hoe and twine"));

    // Another copy sets the note while this one shows Garden: the text it replaced is kept,
    // and this window lists it.
    test::selectBranch(w, QStringLiteral("K20000000"));
    const test::CliRun other =
        test::cli({"note", path, "--at", "Home ~ Shed", "--set-text", "from elsewhere"});
    ASSERT_EQ(other.code, 0) << other.err.toStdString();
    test::selectBranch(w, QStringLiteral("K30000000"));
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("from elsewhere"));
    const Seen later = openHistory(w);
    ASSERT_FALSE(later.rows.isEmpty());
    EXPECT_EQ(later.rows.front(), QStringLiteral("set-text"));
    EXPECT_EQ(later.shown, QStringLiteral("a rake and a hoe and twine"));

    // A paste over the whole note keeps what it replaced, even within a stretch of editing.
    QApplication::setActiveWindow(&w);
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral(" and more"));
    test::selectBranch(w, QStringLiteral("K20000000")); // an edit: "from elsewhere" kept
    test::selectBranch(w, QStringLiteral("K30000000"));
    editor->setFocus();
    editor->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted over everything"));
    QTest::keySequence(editor, QKeySequence::Paste);
    test::selectBranch(w, QStringLiteral("K20000000"));
    test::selectBranch(w, QStringLiteral("K30000000"));
    const Seen pasted = openHistory(w);
    ASSERT_FALSE(pasted.rows.isEmpty());
    EXPECT_EQ(pasted.rows.mid(0, 2), (QStringList{"paste", "edit"}));
    EXPECT_EQ(pasted.shown, QStringLiteral("from elsewhere and more"));
}
