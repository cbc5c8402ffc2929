// The note's formatting commands in the real window: each through its key while the note has
// the focus and through the Format menu, stored in the note's rich text while its plain text
// keeps only the words.

#include "MainWindow.h"
#include "noteeditor/NoteEditorWidget.h"
#include "outline/OutlineView.h"
#include "store/Schema.h"
#include "support/TempDir.h"
#include "support/WindowTestKit.h"
#include "transfer/formats/RichNotes.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextList>
#include <QTextTable>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QWidgetAction>

#include <gtest/gtest.h>

using namespace quillmar;

namespace {

// The entry of that name in the Format menu or one of its submenus.
QAction* menuEntry(QMenu* menu, const char* name)
{
    for (QAction* a : menu->actions()) {
        if (a->objectName() == QLatin1String(name))
            return a;
        if (a->menu())
            if (QAction* inside = menuEntry(a->menu(), name))
                return inside;
    }
    return nullptr;
}

QAction* formatMenuAction(gui::MainWindow& w, const char* name)
{
    auto* menu = w.findChild<QMenu*>(QStringLiteral("mFormat"));
    return menu ? menuEntry(menu, name) : nullptr;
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
    // A click on the box clears it again, and once more ticks it.
    const QRect text = e->cursorRect(QTextCursor(e->textCursor().block()));
    QPoint box;
    for (int x = 0; x < text.left() && box.isNull(); ++x)
        if (e->document()
                ->documentLayout()
                ->blockWithMarkerAt(QPointF(x, text.center().y() + e->verticalScrollBar()->value()))
                .isValid())
            box = QPoint(x + 2, text.center().y());
    ASSERT_FALSE(box.isNull()) << "no box drawn before the item";
    QTest::mouseClick(e->viewport(), Qt::LeftButton, {}, box);
    EXPECT_EQ(e->document()->lastBlock().blockFormat().marker(),
              QTextBlockFormat::MarkerType::Unchecked);
    QTest::mouseClick(e->viewport(), Qt::LeftButton, {}, box);
    EXPECT_EQ(e->document()->lastBlock().blockFormat().marker(),
              QTextBlockFormat::MarkerType::Checked);

    const auto [rich, plain] = n.stored();
    for (const char* part : {"<h1", "<h3", "<ol", "<ul", "class=\"checked\""})
        EXPECT_TRUE(rich.contains(QLatin1String(part))) << part << "\n" << rich.toStdString();
    EXPECT_FALSE(rich.contains(QLatin1String("<h2")));
    EXPECT_EQ(plain.split(QRegularExpression(QStringLiteral("\r?\n"))),
              (QStringList{"Title", "Part", "first", "second", "bullet", "todo"}));
}

// A quote and a code box by key and by menu: Enter goes on inside them and leaves them on an
// empty last line (a second one in code, which has empty lines); the stored note shows them as such
// again, with only the words as text.
TEST(NoteFormattingWindow, QuotesAndCodeBoxesByKeyAndMenuAreStoredAndShownAgain)
{
    NoteWindow n;
    QTextEdit* e = n.editor;
    QAction* quote = formatMenuAction(n.w, "actQuote");
    QAction* code = formatMenuAction(n.w, "actCodeBlock");
    ASSERT_TRUE(quote && code) << "not in the Format menu";
    QTest::keyClicks(e, QStringLiteral("intro"));
    QTest::keyClick(e, Qt::Key_Return);
    QTest::keySequence(e, QKeySequence(QStringLiteral("Ctrl+Shift+Q")));
    EXPECT_TRUE(quote->isChecked());
    QTest::keyClicks(e, QStringLiteral("wise"));
    QTest::keyClick(e, Qt::Key_Return);
    QTest::keyClicks(e, QStringLiteral("words"));
    QTest::keyClick(e, Qt::Key_Return);
    QTest::keyClick(e, Qt::Key_Return); // the empty last line leaves the quote
    EXPECT_FALSE(quote->isChecked());
    code->trigger();
    EXPECT_TRUE(code->isChecked());
    QTest::keyClicks(e, QStringLiteral("int x = 1;"));
    QTest::keyClick(e, Qt::Key_Return);
    QTest::keyClick(e, Qt::Key_Return); // one empty line stays code...
    QTest::keyClicks(e, QStringLiteral("  y();"));
    QTest::keyClick(e, Qt::Key_Return);
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_TRUE(code->isChecked());
    QTest::keyClick(e, Qt::Key_Return); // ...a second one leaves it, and goes
    EXPECT_FALSE(code->isChecked());
    QTest::keyClicks(e, QStringLiteral("after"));
    // Ctrl+Shift+E on a line and one undo back.
    QTest::keySequence(e, QKeySequence(QStringLiteral("Ctrl+Shift+E")));
    EXPECT_TRUE(transfer::IsCodeBox(e->textCursor().blockFormat()));
    QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(transfer::IsCodeBox(e->textCursor().blockFormat()));
    EXPECT_FALSE(e->textCursor().charFormat().fontFixedPitch());

    const auto [rich, plain] = n.stored();
    EXPECT_EQ(plain.split(QRegularExpression(QStringLiteral("\r?\n"))),
              (QStringList{"intro", "wise", "words", "int x = 1;", "", "  y();", "after"}));
    EXPECT_TRUE(rich.contains(QLatin1String("<pre"))) << rich.toStdString();
    test::selectBranch(n.w, QStringLiteral("K30000000")); // shown again from the file
    QStringList shape;
    for (QTextBlock b = e->document()->begin(); b.isValid(); b = b.next())
        shape << (transfer::QuoteLevel(b.blockFormat()) > 0 ? QStringLiteral("> ")
                  : transfer::IsCodeBox(b.blockFormat()) && b.blockFormat().nonBreakableLines()
                      ? QStringLiteral("code ")
                      : QString()) +
                     b.text();
    EXPECT_EQ(shape, (QStringList{"intro", "> wise", "> words", "code int x = 1;", "code ",
                                  "code   y();", "after"}));
    QTextCursor inCode(e->document()->findBlockByNumber(3));
    e->setTextCursor(inCode);
    EXPECT_TRUE(code->isChecked());
    EXPECT_TRUE(inCode.charFormat().fontFixedPitch() ||
                QFontInfo(inCode.charFormat().font()).fixedPitch());
}

// Markdown's marks typed in a line become its format; one Ctrl+Z gives the marks back as
// typed; with the preference turned off in the Preferences dialog they stay text.
TEST(NoteFormattingWindow, MarkdownMarksTypedBecomeFormatsAndOneUndoGivesThemBack)
{
    NoteWindow n;
    QTextEdit* e = n.editor;
    using Check = bool (*)(QTextEdit*);
    // The character at offset in the line.
    static const auto at = [](QTextEdit* editor, int offset) {
        QTextCursor c(editor->textCursor().block());
        c.setPosition(c.position() + offset + 1);
        return c.charFormat();
    };
    const struct
    {
        const char* typed;
        const char* text; // the line after the conversion
        Check formatted;
    } marks[] = {
        {"# ", "", [](QTextEdit* x) { return x->textCursor().blockFormat().headingLevel() == 1; }},
        {"### ", "",
         [](QTextEdit* x) { return x->textCursor().blockFormat().headingLevel() == 3; }},
        {"- ", "",
         [](QTextEdit* x) {
             const QTextList* l = x->textCursor().currentList();
             return l && l->format().style() == QTextListFormat::ListDisc &&
                    x->textCursor().blockFormat().marker() ==
                        QTextBlockFormat::MarkerType::NoMarker;
         }},
        {"1. ", "",
         [](QTextEdit* x) {
             const QTextList* l = x->textCursor().currentList();
             return l && l->format().style() == QTextListFormat::ListDecimal;
         }},
        {"[ ] ", "",
         [](QTextEdit* x) {
             return x->textCursor().blockFormat().marker() ==
                    QTextBlockFormat::MarkerType::Unchecked;
         }},
        {"[x] ", "",
         [](QTextEdit* x) {
             return x->textCursor().blockFormat().marker() == QTextBlockFormat::MarkerType::Checked;
         }},
        {"> ", "",
         [](QTextEdit* x) { return transfer::QuoteLevel(x->textCursor().blockFormat()) == 1; }},
        {"```", "",
         [](QTextEdit* x) {
             return transfer::IsCodeBox(x->textCursor().blockFormat()) &&
                    x->currentCharFormat().fontFixedPitch();
         }},
        {"a **bold**", "a bold",
         [](QTextEdit* x) {
             return at(x, 2).fontWeight() >= QFont::Bold && at(x, 5).fontWeight() >= QFont::Bold &&
                    at(x, 0).fontWeight() < QFont::Bold &&
                    x->currentCharFormat().fontWeight() < QFont::Bold;
         }},
        {"an *aside*", "an aside",
         [](QTextEdit* x) {
             return at(x, 3).fontItalic() && !x->currentCharFormat().fontItalic();
         }},
        {"run `ls`", "run ls",
         [](QTextEdit* x) { return at(x, 4).fontFixedPitch() && !at(x, 2).fontFixedPitch(); }},
    };
    for (const auto& m : marks) {
        SCOPED_TRACE(m.typed);
        e->clear();
        QTest::keyClicks(e, QString::fromUtf8(m.typed));
        EXPECT_EQ(e->textCursor().block().text(), QString::fromUtf8(m.text));
        EXPECT_TRUE(m.formatted(e));
        QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(e->textCursor().block().text(), QString::fromUtf8(m.typed));
        EXPECT_FALSE(m.formatted(e));
    }
    // Marks that are text stay text.
    for (const char* plain : {"2 * 3 * 4", "#tag ", "a ** b **", "**", "x `"}) {
        e->clear();
        QTest::keyClicks(e, QString::fromUtf8(plain));
        EXPECT_EQ(e->textCursor().block().text(), QString::fromUtf8(plain)) << plain;
    }

    bool wasOn = false;
    test::whenModal<QDialog>(&n.w, [&wasOn](QDialog* d) {
        auto* box = d->findChild<QCheckBox*>(QStringLiteral("chkMarkdownShortcuts"));
        wasOn = box->isChecked();
        box->setChecked(false);
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("ApplyButton")),
                          Qt::LeftButton);
    });
    n.w.menuAction(QStringLiteral("mFilePrefs"))->trigger();
    EXPECT_TRUE(wasOn);
    e->setFocus();
    e->clear();
    QTest::keyClicks(e, QStringLiteral("# not a heading **nor bold**"));
    EXPECT_EQ(e->toPlainText(), QStringLiteral("# not a heading **nor bold**"));
    EXPECT_EQ(e->textCursor().blockFormat().headingLevel(), 0);
}

// The status line counts the note's words as it is typed and as another note is shown.
TEST(NoteFormattingWindow, TheStatusLineCountsTheNotesWords)
{
    NoteWindow n;
    auto* count = n.w.findChild<QLabel*>(QStringLiteral("lblWordCount"));
    ASSERT_NE(count, nullptr);
    QTest::keyClicks(n.editor, QStringLiteral("one two, three - 4"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return count->text().trimmed() == "4 words"; }, 3000))
        << count->text().toStdString();
    n.editor->selectAll();
    QTest::keyClicks(n.editor, QStringLiteral("single"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return count->text().trimmed() == "1 word"; }, 3000))
        << count->text().toStdString();
}

// Find and replace within the note: Ctrl+H opens the bar with the selection to find, Enter
// steps through the hits (round the end), the options narrow them, Replace All is one undo
// step, and Escape closes the bar and gives the note back its focus.
TEST(NoteFormattingWindow, FindAndReplaceWithinTheNote)
{
    NoteWindow n;
    QTextEdit* e = n.editor;
    QTest::keyClicks(e, QStringLiteral("Cat cat concatenate cat."));
    e->moveCursor(QTextCursor::Start);
    e->moveCursor(QTextCursor::EndOfWord, QTextCursor::KeepAnchor); // "Cat"
    QTest::keySequence(e, QKeySequence(QStringLiteral("Ctrl+H")));
    auto* bar = n.w.findChild<QWidget*>(QStringLiteral("NoteFindBar"));
    auto* find = n.w.findChild<QLineEdit*>(QStringLiteral("txtFindInNote"));
    auto* replace = n.w.findChild<QLineEdit*>(QStringLiteral("txtReplaceInNote"));
    auto* count = n.w.findChild<QLabel*>(QStringLiteral("lblFindCount"));
    ASSERT_TRUE(bar && find && replace && count);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(find->hasFocus());
    EXPECT_EQ(find->text(), QStringLiteral("Cat"));
    EXPECT_EQ(count->text(), QStringLiteral("4 found"));
    EXPECT_EQ(e->extraSelections().size(), 4); // every hit shown
    const auto selectedAt = [e] { return e->textCursor().selectionStart(); };
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_EQ(selectedAt(), 4);
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_EQ(selectedAt(), 11); // inside "concatenate"
    QTest::keyClick(find, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(selectedAt(), 4);

    n.w.findChild<QCheckBox*>(QStringLiteral("chkFindWords"))->setChecked(true);
    EXPECT_EQ(count->text(), QStringLiteral("3 found"));
    n.w.findChild<QCheckBox*>(QStringLiteral("chkFindCase"))->setChecked(true);
    EXPECT_EQ(count->text(), QStringLiteral("1 found"));
    n.w.findChild<QCheckBox*>(QStringLiteral("chkFindCase"))->setChecked(false);

    replace->setText(QStringLiteral("dog"));
    QTest::mouseClick(n.w.findChild<QPushButton*>(QStringLiteral("btnReplaceAll")), Qt::LeftButton);
    EXPECT_EQ(e->toPlainText(), QStringLiteral("dog dog concatenate dog."));
    EXPECT_EQ(count->text(), QStringLiteral("3 replaced"));
    e->setFocus();
    QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier); // the three in one step
    EXPECT_EQ(e->toPlainText(), QStringLiteral("Cat cat concatenate cat."));

    find->setFocus();
    QTest::keyClick(find, Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(e->hasFocus());
    EXPECT_TRUE(e->extraSelections().isEmpty());
    // The Editor menu's entry opens it too.
    n.w.menuAction(QStringLiteral("mEditorFindInNote"))->trigger();
    EXPECT_TRUE(bar->isVisible());
}

// Pasting from a web page or a word processor keeps the structure (headings, lists, links,
// bold, tables) in the note's own look: no fonts, sizes, colours, scripts or outside pictures;
// Ctrl+Shift+V pastes the text alone.
TEST(NoteFormattingWindow, PastedRichTextKeepsItsStructureInTheNotesLook)
{
    const QString webPage = QStringLiteral(
        "<html><head><style>h2{color:red}</style><script>alert(1)</script></head><body>"
        "<h2 style=\"font-family:'Comic Sans MS';color:#c00\">Recipe</h2>"
        "<p style=\"font-size:22pt;background:#ff0\">Mix <b>well</b> and "
        "<a href=\"https://example.org/more\" style=\"color:green\">read more</a>."
        "<img src=\"https://tracker.example/pixel.gif\"></p>"
        "<ul><li><span style=\"font-family:Georgia\">flour</span></li><li>water</li></ul>"
        "<table border=\"1\"><tr><td>a</td><td><i>b</i></td></tr></table>"
        "<blockquote style=\"color:#555\">quoted</blockquote><pre style=\"font-size:8pt\">"
        "int x;\n  y();</pre>"
        "<p onclick=\"alert(2)\">end</p></body></html>");
    const QString wordProcessor = QStringLiteral(
        "<html xmlns:o=\"urn:schemas-microsoft-com:office:office\"><body lang=EN-GB>"
        "<h1 style='mso-style-name:\"Heading 1\";font-family:\"Calibri Light\";font-size:16.0pt;"
        "color:#2F5496'>Minutes</h1>"
        "<p class=MsoNormal style='margin-left:36pt;text-indent:-18pt;mso-list:l0 level1'>"
        "<span style='font-family:Calibri;font-size:11pt'>Agreed: </span>"
        "<b><span style='font-size:11pt;color:#C00000'>go ahead</span></b></p>"
        "<ol><li class=MsoListParagraph><span style='font-family:Calibri'>first</span></li></ol>"
        "</body></html>");
    NoteWindow n;
    QTextEdit* e = n.editor;
    const auto paste = [e](const QString& html, const QString& text) {
        auto* data = new QMimeData;
        data->setHtml(html);
        data->setText(text);
        QGuiApplication::clipboard()->setMimeData(data);
        QTest::keySequence(e, QKeySequence::Paste);
    };
    paste(webPage, QStringLiteral("Recipe"));
    QTest::keyClick(e, Qt::Key_Return); // the next paste on a line of its own
    paste(wordProcessor, QStringLiteral("Minutes"));
    bool heading1 = false, heading2 = false, list = false, table = false, bold = false,
         italic = false, link = false, quote = false, code = false;
    QStringList faults;
    for (QTextBlock b = e->document()->begin(); b.isValid(); b = b.next()) {
        heading1 = heading1 || (b.blockFormat().headingLevel() == 1 && b.text() == "Minutes");
        heading2 = heading2 || (b.blockFormat().headingLevel() == 2 && b.text() == "Recipe");
        list = list || (b.textList() && b.text() == "flour");
        table = table || QTextCursor(b).currentTable();
        quote = quote || (transfer::QuoteLevel(b.blockFormat()) == 1 && b.text() == "quoted");
        code = code || (transfer::IsCodeBox(b.blockFormat()) && b.text() == "  y();");
        if (b.blockFormat().background().style() != Qt::NoBrush &&
            !transfer::IsCodeBox(b.blockFormat()))
            faults << "a paragraph background: " + b.text();
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            const QString t = it.fragment().text();
            bold = bold || (t.contains("well") && f.fontWeight() >= QFont::Bold);
            italic = italic || (t == "b" && f.fontItalic());
            link = link || (f.isAnchor() && f.anchorHref() == "https://example.org/more");
            const QStringList families = f.fontFamilies().toStringList();
            if (!families.isEmpty() && families.front() != e->currentFont().family() &&
                !f.fontFixedPitch())
                faults << "font " + families.front() + " on " + t;
            if (f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() > 14)
                faults << "size on " + t;
            if (!f.isAnchor() && f.foreground().style() != Qt::NoBrush &&
                f.foreground().color() != Qt::black)
                faults << "colour on " + t;
            if (f.background().style() != Qt::NoBrush)
                faults << "background on " + t;
            if (f.isImageFormat())
                faults << "a picture: " + f.toImageFormat().name();
        }
    }
    EXPECT_TRUE(heading1 && heading2 && list && table && bold && italic && link && quote && code)
        << heading1 << heading2 << list << table << bold << italic << link << quote << code;
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
    EXPECT_FALSE(e->toHtml().contains(QLatin1String("tracker.example")));
    EXPECT_FALSE(e->toHtml().contains(QLatin1String("alert")));

    e->clear();
    paste(webPage, QStringLiteral("just the words"));
    e->clear();
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(e->toPlainText(), QStringLiteral("just the words"));
    EXPECT_FALSE(e->toHtml().contains(QLatin1String("font-weight:700")));
}

namespace {

// Opens the note's context menu at the caret and triggers the entry of that name in it.
void contextMenuEntry(QTextEdit* editor, const char* name)
{
    QTimer::singleShot(0, [name] {
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        QAction* entry = popup->findChild<QAction*>(QString::fromLatin1(name));
        popup->close();
        ASSERT_NE(entry, nullptr) << name;
        entry->trigger();
    });
    const QPoint at = editor->cursorRect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, editor->viewport()->mapToGlobal(at));
    QApplication::sendEvent(editor->viewport(), &event);
}

} // namespace

// Tables: Format › Insert Table asks rows and columns; Tab goes from cell to cell and adds a
// row after the last; the context menu adds and removes rows and columns; the note stores it.
TEST(NoteFormattingWindow, TablesAreInsertedFilledWithTabAndReshapedFromTheContextMenu)
{
    NoteWindow n;
    QTextEdit* e = n.editor;
    test::whenModal<QDialog>(&n.w, [](QDialog* d) {
        d->findChild<QSpinBox*>(QStringLiteral("spnTableRows"))->setValue(1);
        d->findChild<QSpinBox*>(QStringLiteral("spnTableColumns"))->setValue(2);
        d->accept();
    });
    formatMenuAction(n.w, "actInsertTable")->trigger();
    QTextTable* table = e->textCursor().currentTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 1);
    EXPECT_EQ(table->columns(), 2);
    for (const char* cell : {"a", "b", "c"}) {
        QTest::keyClicks(e, QString::fromLatin1(cell));
        QTest::keyClick(e, Qt::Key_Tab);
    }
    EXPECT_EQ(table->rows(), 2); // a row added when the last cell was left
    EXPECT_EQ(table->cellAt(1, 0).firstCursorPosition().block().text(), QStringLiteral("c"));
    QTest::keyClick(e, Qt::Key_Backtab); // from the second row's last cell to its first
    EXPECT_EQ(table->cellAt(e->textCursor()).row(), 1);
    EXPECT_EQ(table->cellAt(e->textCursor()).column(), 0);

    contextMenuEntry(e, "actColumnRight");
    EXPECT_EQ(table->columns(), 3);
    contextMenuEntry(e, "actDeleteRow");
    EXPECT_EQ(table->rows(), 1);
    contextMenuEntry(e, "actRowAbove");
    EXPECT_EQ(table->rows(), 2);
    contextMenuEntry(e, "actDeleteColumn");
    EXPECT_EQ(table->columns(), 2);

    const auto [rich, plain] = n.stored();
    EXPECT_TRUE(rich.contains(QLatin1String("<table"))) << rich.toStdString();
    EXPECT_TRUE(plain.contains(QLatin1String("a"))) << plain.toStdString();
}

// Links: Ctrl+K on a selection links it to a branch found by the dialog's filter, or to a web
// address; Ctrl+K in a link edits it; a branch dragged in from the outline drops in as a link
// to it; the stored note keeps the links.
TEST(NoteFormattingWindow, LinksToBranchesAndAddressesByKeyAndByDragging)
{
    NoteWindow n;
    QTextEdit* e = n.editor;
    QTest::keyClicks(e, QStringLiteral("see apples "));
    e->moveCursor(QTextCursor::Start);
    e->moveCursor(QTextCursor::NextWord);
    e->moveCursor(QTextCursor::EndOfWord, QTextCursor::KeepAnchor); // "apples"
    QStringList listed;
    test::whenModal<QDialog>(&n.w, [&listed](QDialog* d) {
        auto* filter = d->findChild<QLineEdit*>(QStringLiteral("txtLinkBranchFilter"));
        QTest::keyClicks(filter, QStringLiteral("appl"));
        auto* list = d->findChild<QListWidget*>(QStringLiteral("lstLinkBranches"));
        for (int i = 0; i < list->count(); ++i)
            listed << list->item(i)->text();
        list->setCurrentRow(0);
        d->accept();
    });
    QTest::keySequence(e, QKeySequence(QStringLiteral("Ctrl+K")));
    EXPECT_EQ(listed, QStringList{QStringLiteral("Home ~ Garden ~ Apples")});
    QTextCursor in(e->document());
    in.setPosition(6);
    EXPECT_EQ(in.charFormat().anchorHref(), QStringLiteral("quillmar-branch:K21000000"));
    EXPECT_EQ(e->toPlainText(), QStringLiteral("see apples "));

    // Edited in place: the caret in the link, another address.
    e->setTextCursor(in);
    QString offered;
    test::whenModal<QDialog>(&n.w, [&offered](QDialog* d) {
        auto* address = d->findChild<QLineEdit*>(QStringLiteral("txtLinkAddress"));
        offered = d->findChild<QLineEdit*>(QStringLiteral("txtLinkText"))->text();
        QTest::keyClicks(address, QStringLiteral("https://example.org/apples"));
        d->accept();
    });
    formatMenuAction(n.w, "actLink")->trigger();
    EXPECT_EQ(offered, QStringLiteral("apples"));
    in = QTextCursor(e->document());
    in.setPosition(6);
    EXPECT_EQ(in.charFormat().anchorHref(), QStringLiteral("https://example.org/apples"));

    // A branch dragged from the outline and dropped at the note's end.
    e->moveCursor(QTextCursor::End);
    const std::unique_ptr<QMimeData> dragged(
        gui::OutlineView::branchMimeData(QStringLiteral("K21100000")));
    const QPoint end = e->cursorRect().center();
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(end, actions, dragged.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(e->viewport(), &enter);
    QDragMoveEvent move(end, actions, dragged.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(e->viewport(), &move);
    QDropEvent drop(QPointF(end), actions, dragged.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(e->viewport(), &drop);
    EXPECT_EQ(e->toPlainText(), QStringLiteral("see apples Seeds"));
    QTextCursor last(e->document());
    last.movePosition(QTextCursor::End);
    EXPECT_EQ(last.charFormat().anchorHref(), QStringLiteral("quillmar-branch:K21100000"));

    const auto [rich, plain] = n.stored();
    EXPECT_TRUE(rich.contains(QLatin1String("href=\"https://example.org/apples\"")));
    EXPECT_TRUE(rich.contains(QLatin1String("href=\"quillmar-branch:K21100000\"")));
    EXPECT_EQ(plain, QStringLiteral("see apples Seeds"));
}

// Pictures: pasted from the clipboard or dropped in as a file, kept inside the note (a data
// address, so the database stays one file); a large one is made smaller, with the user told;
// the context menu resizes one.
TEST(NoteFormattingWindow, PicturesArePastedOrDroppedKeptInTheNoteAndResized)
{
    NoteWindow n;
    QTextEdit* e = n.editor;
    QImage small(40, 30, QImage::Format_RGB32);
    small.fill(Qt::darkGreen);
    QGuiApplication::clipboard()->setImage(small);
    QTest::keySequence(e, QKeySequence::Paste);
    QImage wide(3200, 100, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    const QString file = n.dir.file(QStringLiteral("wide.png"));
    ASSERT_TRUE(wide.save(file));
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(file)});
    const QPoint end = e->cursorRect().center();
    QDropEvent drop(QPointF(end), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QDragEnterEvent enter(end, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(e->viewport(), &enter);
    QApplication::sendEvent(e->viewport(), &drop);

    QList<QTextImageFormat> pictures;
    for (QTextBlock b = e->document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                pictures << it.fragment().charFormat().toImageFormat();
    ASSERT_EQ(pictures.size(), 2);
    EXPECT_TRUE(pictures[0].name().startsWith(QLatin1String("data:image/")));
    EXPECT_EQ(int(pictures[0].width()), 40);
    EXPECT_EQ(int(pictures[1].width()), 1600); // made smaller to fit
    EXPECT_TRUE(n.w.findChild<QLabel*>(QStringLiteral("lblTellum"))
                    ->text()
                    .contains(QLatin1String("made smaller")));

    // Half its size, from the context menu at the first picture.
    QTextCursor at(e->document());
    at.setPosition(1);
    e->setTextCursor(at);
    contextMenuEntry(e, "actPicture50");
    at.setPosition(0);
    at.setPosition(1, QTextCursor::KeepAnchor);
    EXPECT_EQ(int(at.charFormat().toImageFormat().width()), 20);

    const auto [rich, plain] = n.stored();
    EXPECT_EQ(rich.count(QLatin1String("src=\"data:image/")), 2) << rich.left(400).toStdString();
    EXPECT_FALSE(rich.contains(QLatin1String("wide.png")));
}

// Every control of the note's toolbar has a picture (the theme's or the program's own, drawn
// so that it shows something), a tooltip and a name a screen reader reads; every command but
// undo, redo and printing is in the Format menu too.
TEST(NoteFormattingWindow, EveryToolbarCommandHasAPictureANameAndAMenuEntry)
{
    NoteWindow n;
    auto* bar = n.w.findChild<QToolBar*>(QStringLiteral("EditorToolbar"));
    ASSERT_NE(bar, nullptr);
    int commands = 0;
    for (QAction* a : bar->actions()) {
        if (a->isSeparator())
            continue;
        QWidget* control = bar->widgetForAction(a);
        ASSERT_NE(control, nullptr);
        EXPECT_FALSE(control->accessibleName().isEmpty()) << a->objectName().toStdString();
        if (qobject_cast<QWidgetAction*>(a))
            continue; // the font and size boxes
        ++commands;
        SCOPED_TRACE(a->objectName().toStdString());
        EXPECT_FALSE(a->toolTip().isEmpty());
        const QImage picture = a->icon().pixmap(16, 16).toImage();
        ASSERT_FALSE(picture.isNull());
        int inked = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                inked += qAlpha(picture.pixel(x, y)) > 0;
        EXPECT_GT(inked, 8) << "the picture shows nothing";
        const QString name = a->objectName();
        if (name != "actUndo" && name != "actRedo" && name != "actPrint")
            EXPECT_EQ(formatMenuAction(n.w, name.toLatin1().constData()), a);
    }
    EXPECT_GT(commands, 30);
}
