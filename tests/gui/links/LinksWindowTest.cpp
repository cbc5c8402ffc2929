// Links Here in the real window: the panel lists the notes that link to the current branch and
// goes to one with Enter; it follows this copy's saves and another copy's (a quillmar-cli
// process on the same file, through the live view); a deleted branch's links show struck
// through in the notes that hold them, and come back whole when the deletion is undone.

#include "MainWindow.h"
#include "noteeditor/NoteEditorWidget.h"
#include "store/Database.h"
#include "support/CliRunner.h"
#include "support/TempDir.h"
#include "support/WindowTestKit.h"

#include <QApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

#include <gtest/gtest.h>

using namespace quillmar;

namespace {

// Notes written into the file before the window opens (Garden's and Shed's link to Seeds).
void writeNote(const QString& path, const QString& key, const QString& html)
{
    store::Database db;
    ASSERT_TRUE(db.open(path, store::Database::Mode::ReadWrite));
    store::Statement set(db, QStringLiteral("UPDATE DocumentsTreeNodes SET NodeDocumentKeywords "
                                            "= ? WHERE NodeKeyValue = ?"));
    set.bind(1, html);
    set.bind(2, key);
    ASSERT_EQ(set.step(), store::Statement::Step::Done);
}

QString toSeeds(const QString& before, const QString& after)
{
    return QStringLiteral("<p>%1<a href=\"quillmar-branch:K21100000\">seeds</a>%2</p>")
        .arg(before, after);
}

QStringList listed(QListWidget* list)
{
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    return lines;
}

// Whether the view strikes through the note's text at offset in its first block (the
// highlighter's formats, which the stored note never holds).
bool struckAt(QTextEdit* editor, int offset)
{
    const QTextBlock block = editor->document()->begin();
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        if (range.start <= offset && offset < range.start + range.length &&
            range.format.fontStrikeOut())
            return true;
    return false;
}

} // namespace

TEST(LinksWindow, LinksHereFollowsSavesOfBothCopiesAndDeletionsShowAsBrokenLinks)
{
    test::TempDir dir;
    const QString path = test::HomeDatabase(dir);
    writeNote(path, QStringLiteral("K20000000"), toSeeds("Sow the ", " in May. Water daily."));
    writeNote(path, QStringLiteral("K30000000"), toSeeds("A box of ", "."));
    test::OpenWindow win(path);
    gui::MainWindow& w = win.w;
    shell::Session& s = win.s;
    test::MessageAnswers answers{&w, {QStringLiteral("Yes")}, {}};
    answers.arm();
    QApplication::setActiveWindow(&w);

    test::selectBranch(w, QStringLiteral("K21100000")); // Seeds
    auto* dock = w.findChild<QDockWidget*>(QStringLiteral("dockLinksHere"));
    auto* list = w.findChild<QListWidget*>(QStringLiteral("lstLinksHere"));
    ASSERT_TRUE(dock && list);
    EXPECT_FALSE(dock->isVisible());
    QAction* toggle = w.menuAction(QStringLiteral("mEditorLinksHere"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+B")));
    w.tree()->setFocus();
    QTest::keySequence(w.tree(), toggle->shortcut());
    ASSERT_TRUE(dock->isVisible());
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(listed(list), (QStringList{"Home ~ Garden\n    Sow the seeds in May.",
                                         "Home ~ Shed\n    A box of seeds."}));
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("lblLinksHere"))->text(),
              QStringLiteral("2 notes link to 'Seeds':"));

    // Enter goes to the one chosen.
    list->setFocus();
    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_NE(s.currentNode, nullptr);
    EXPECT_EQ(s.currentNode->key(), QStringLiteral("K30000000"));

    // A link typed in this copy (into Apples' note) is listed once the note is saved.
    test::selectBranch(w, QStringLiteral("K21000000"));
    QTextEdit* editor = w.noteEditor()->editor();
    editor->setFocus();
    editor->textCursor().insertHtml(toSeeds("Keep the ", " dry."));
    test::selectBranch(w, QStringLiteral("K21100000")); // leaving Apples saves it
    EXPECT_EQ(listed(list).size(), 3);
    EXPECT_TRUE(listed(list).contains("Home ~ Garden ~ Apples\n    Keep the seeds dry."));

    // Another copy copies Shed, whose note links to Seeds: the live view brings the copy's
    // note into the panel.
    const test::CliRun copied =
        test::cli({"copy", path, "--at", "Home ~ Shed", "--to", "Home ~ Garden"});
    ASSERT_EQ(copied.code, 0) << copied.err.toStdString();
    QElapsedTimer waited;
    waited.start();
    while (list->count() < 4 && waited.elapsed() < 15000)
        QTest::qWait(50);
    EXPECT_TRUE(listed(list).contains("Home ~ Garden ~ Shed\n    A box of seeds."))
        << listed(list).join('|').toStdString();

    // Deleting Seeds says how many links break; Garden's link then shows struck through.
    w.menuAction(QStringLiteral("mTreeDelete"))->trigger();
    ASSERT_EQ(s.outline.item(QStringLiteral("K21100000")), nullptr);
    ASSERT_FALSE(answers.seen.isEmpty());
    EXPECT_TRUE(
        answers.seen.front().contains(QStringLiteral("4 links from other branches lead into it")))
        << answers.seen.front().toStdString();
    test::selectBranch(w, QStringLiteral("K20000000"));
    EXPECT_TRUE(struckAt(editor, 9)) << "the broken link is not struck through";
    EXPECT_FALSE(struckAt(editor, 2));
    EXPECT_FALSE(
        test::recordField(path, QStringLiteral("K20000000"), QStringLiteral("NodeDocumentKeywords"))
            .contains(QLatin1String("line-through")));
    // Undone, the branch is back and the link whole.
    w.menuAction(QStringLiteral("mTreeUndo"))->trigger();
    ASSERT_NE(s.outline.item(QStringLiteral("K21100000")), nullptr);
    test::selectBranch(w, QStringLiteral("K20000000"));
    EXPECT_FALSE(struckAt(editor, 9));
    // Another copy deletes Seeds while Garden's note shows: the live view strikes its link.
    const test::CliRun deleted =
        test::cli({"delete", path, "--at", "Home ~ Garden ~ Apples ~ Seeds"});
    ASSERT_EQ(deleted.code, 0) << deleted.err.toStdString();
    waited.restart();
    while (!struckAt(editor, 9) && waited.elapsed() < 15000)
        QTest::qWait(50);
    EXPECT_TRUE(struckAt(editor, 9)) << "another copy's deletion is not shown on the link";
    // The panel goes with the same key.
    QApplication::setActiveWindow(&w); // the message box had it
    w.tree()->setFocus();
    QTest::keySequence(w.tree(), toggle->shortcut());
    EXPECT_FALSE(dock->isVisible());
}
