// The note's formatting commands in the real window: each through its key while the note has
// the focus and through the Format menu, stored in the note's rich text while its plain text
// keeps only the words.

#include "MainWindow.h"
#include "noteeditor/NoteEditorWidget.h"
#include "store/Schema.h"
#include "support/TempDir.h"
#include "support/WindowTestKit.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextList>

#include <gtest/gtest.h>

using namespace quillmar;

namespace {

QAction* formatMenuAction(gui::MainWindow& w, const char* name)
{
    auto* menu = w.findChild<QMenu*>(QStringLiteral("mFormat"));
    if (!menu)
        return nullptr;
    for (QAction* a : menu->actions())
        if (a->objectName() == QLatin1String(name))
            return a;
    return nullptr;
}

struct NoteWindow
{
    test::TempDir dir;
    QString path = test::HomeDatabase(dir);
    test::OpenWindow win{path};
    gui::MainWindow& w = win.w;
    QTextEdit* editor = w.noteEditor()->editor();

    NoteWindow()
    {
        test::selectBranch(w, QStringLiteral("K30000000"));
        QApplication::setActiveWindow(&w);
        editor->setFocus();
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
    }
    // Leaves the branch (which saves its note) and reads what was stored.
    std::pair<QString, QString> stored()
    {
        test::selectBranch(w, QStringLiteral("K20000000"));
        return {test::recordField(path, QStringLiteral("K30000000"),
                                  store::Field::NodeDocumentKeywords),
                test::recordField(path, QStringLiteral("K30000000"),
                                  store::Field::NodeDocumentAttributes)};
    }
};

} // namespace

// Character formats: the key turns it on for what is typed next, the menu entry (the same
// command) too, and the stored note carries it.
TEST(NoteFormattingWindow, CharacterFormatsByKeyAndMenuAreStored)
{
    NoteWindow n;
    const struct
    {
        const char* action;
        QKeySequence keys;
        bool (*on)(const QTextCharFormat&);
        const char* stored; // in the rich text
    } formats[] = {
        {"actStrikeOut", QKeySequence(QStringLiteral("Ctrl+Shift+X")),
         [](const QTextCharFormat& f) { return f.fontStrikeOut(); }, "line-through"},
        {"actCode", QKeySequence(QStringLiteral("Ctrl+E")),
         [](const QTextCharFormat& f) { return f.fontFixedPitch(); }, "monospace"},
        {"actSuperscript", QKeySequence(QStringLiteral("Ctrl+.")),
         [](const QTextCharFormat& f) {
             return f.verticalAlignment() == QTextCharFormat::AlignSuperScript;
         },
         "vertical-align:super"},
        {"actSubscript", QKeySequence(QStringLiteral("Ctrl+,")),
         [](const QTextCharFormat& f) {
             return f.verticalAlignment() == QTextCharFormat::AlignSubScript;
         },
         "vertical-align:sub"},
        {"actHighlight", QKeySequence(QStringLiteral("Ctrl+Shift+H")),
         [](const QTextCharFormat& f) { return f.background().style() != Qt::NoBrush; },
         "background-color"},
    };
    QTest::keyClicks(n.editor, QStringLiteral("plain "));
    for (const auto& f : formats) {
        SCOPED_TRACE(f.action);
        QAction* entry = formatMenuAction(n.w, f.action);
        ASSERT_NE(entry, nullptr) << "not in the Format menu";
        // By its key.
        QTest::keySequence(n.editor, f.keys);
        QTest::keyClicks(n.editor, QStringLiteral("k"));
        EXPECT_TRUE(f.on(n.editor->textCursor().charFormat()));
        EXPECT_TRUE(entry->isChecked());
        QTest::keySequence(n.editor, f.keys); // off: for what comes next, not the word typed
        QTest::keyClicks(n.editor, QStringLiteral(" "));
        EXPECT_FALSE(f.on(n.editor->textCursor().charFormat()));
        QTextCursor typed = n.editor->textCursor();
        typed.movePosition(QTextCursor::Left);
        EXPECT_TRUE(f.on(typed.charFormat())) << "the letter typed lost its format";
        // By the menu.
        entry->trigger();
        QTest::keyClicks(n.editor, QStringLiteral("m"));
        EXPECT_TRUE(f.on(n.editor->textCursor().charFormat()));
        entry->trigger();
        QTest::keyClicks(n.editor, QStringLiteral(" "));
    }
    // Clear Formatting (Ctrl+Space) takes every format off the selection.
    QTest::keyClicks(n.editor, QStringLiteral("x"));
    n.editor->selectAll();
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    n.editor->textCursor().mergeCharFormat(bold);
    QTest::keySequence(n.editor, QKeySequence(QStringLiteral("Ctrl+Space")));
    QTextCursor first(n.editor->document());
    first.setPosition(7); // after the first "k", struck through
    EXPECT_LT(first.charFormat().fontWeight(), QFont::Bold);
    EXPECT_FALSE(first.charFormat().fontStrikeOut());
    QTest::keyClick(n.editor, Qt::Key_Z, Qt::ControlModifier); // one undo brings them back
    first = QTextCursor(n.editor->document());
    first.setPosition(7);
    EXPECT_TRUE(first.charFormat().fontStrikeOut());

    const auto [rich, plain] = n.stored();
    for (const auto& f : formats)
        EXPECT_TRUE(rich.contains(QLatin1String(f.stored))) << f.action << "\n"
                                                            << rich.toStdString();
    EXPECT_EQ(plain, QStringLiteral("plain k m k m k m k m k m x"));
}

// Headings and lists: by key and by menu, one undo step each, stored as HTML's own headings
// and lists; Tab moves a list item in, Space on a checklist item's start ticks it.
TEST(NoteFormattingWindow, HeadingsListsAndChecklistsByKeyAndMenuAreStored)
{
    NoteWindow n;
    QTextEdit* e = n.editor;
    const auto line = [e](const QString& text) {
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
    };
    QTest::keyClicks(e, QStringLiteral("Title"));
    QTest::keySequence(e, QKeySequence(QStringLiteral("Ctrl+1")));
    EXPECT_EQ(e->textCursor().blockFormat().headingLevel(), 1);
    QTest::keySequence(e, QKeySequence(QStringLiteral("Ctrl+2")));
    EXPECT_EQ(e->textCursor().blockFormat().headingLevel(), 2);
    QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(e->textCursor().blockFormat().headingLevel(), 1);
    QTest::keyClick(e, Qt::Key_Return);
    QTest::keySequence(e, QKeySequence(QStringLiteral("Ctrl+0")));
    EXPECT_EQ(e->textCursor().blockFormat().headingLevel(), 0);
    formatMenuAction(n.w, "actHeading3")->trigger();
    line(QStringLiteral("Part"));
    QTest::keySequence(e, QKeySequence(QStringLiteral("Ctrl+0")));

    QTest::keySequence(e, QKeySequence(QStringLiteral("Ctrl+Shift+7")));
    ASSERT_NE(e->textCursor().currentList(), nullptr);
    EXPECT_EQ(e->textCursor().currentList()->format().style(), QTextListFormat::ListDecimal);
    line(QStringLiteral("first"));
    QTest::keyClick(e, Qt::Key_Tab); // the second item one level in
    EXPECT_EQ(e->textCursor().currentList()->format().indent(), 2);
    QTest::keyClicks(e, QStringLiteral("second"));
    QTest::keyClick(e, Qt::Key_Backtab);
    EXPECT_EQ(e->textCursor().currentList()->format().indent(), 1);
    QTest::keyClick(e, Qt::Key_Return);
    QTest::keySequence(e, QKeySequence(QStringLiteral("Ctrl+Shift+7"))); // out of the list
    EXPECT_EQ(e->textCursor().currentList(), nullptr);

    formatMenuAction(n.w, "actBullets")->trigger();
    EXPECT_EQ(e->textCursor().currentList()->format().style(), QTextListFormat::ListDisc);
    line(QStringLiteral("bullet"));
    QTest::keySequence(e, QKeySequence(QStringLiteral("Ctrl+Shift+8")));
    EXPECT_EQ(e->textCursor().currentList(), nullptr);

    QTest::keySequence(e, QKeySequence(QStringLiteral("Ctrl+Shift+9")));
    QTest::keyClicks(e, QStringLiteral("todo"));
    EXPECT_EQ(e->textCursor().blockFormat().marker(), QTextBlockFormat::MarkerType::Unchecked);
    QTest::keyClick(e, Qt::Key_Home);
    QTest::keyClick(e, Qt::Key_Space); // ticks the box, types nothing
    EXPECT_EQ(e->textCursor().blockFormat().marker(), QTextBlockFormat::MarkerType::Checked);
    EXPECT_EQ(e->textCursor().block().text(), QStringLiteral("todo"));

    const auto [rich, plain] = n.stored();
    for (const char* part : {"<h1", "<h3", "<ol", "<ul", "class=\"checked\""})
        EXPECT_TRUE(rich.contains(QLatin1String(part))) << part << "\n" << rich.toStdString();
    EXPECT_FALSE(rich.contains(QLatin1String("<h2")));
    EXPECT_EQ(plain.split(QRegularExpression(QStringLiteral("\r?\n"))),
              (QStringList{"Title", "Part", "first", "second", "bullet", "todo"}));
}
