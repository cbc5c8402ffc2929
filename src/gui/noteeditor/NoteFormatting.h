#pragma once
// The note's block and character formats beyond bold, italic and underline: inline code,
// superscript and subscript, highlight, clearing, headings, lists and checklists. Each works on the
// cursor's selection (or its word, or its blocks) as one undo step, in the forms Qt's HTML and
// Markdown writers and readers know, so that the stored note and the exports carry them.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextListFormat>
#include <optional>

class QTextEdit;

namespace quillmar::gui::formatting {

// The selection's characters, or the word at the caret (and what is typed next).
void MergeCharFormat(QTextEdit* editor, const QTextCharFormat& format);

void SetCode(QTextEdit* editor, bool on, const QFont& textFont);
void SetVerticalAlignment(QTextEdit* editor, QTextCharFormat::VerticalAlignment alignment);
void SetHighlight(QTextEdit* editor, bool on);
// The selection (or word) back to the default font and colour: no emphasis, code, colour or
// highlight; links stay links.
void ClearFormatting(QTextEdit* editor, const QFont& font, const QColor& colour);

// The blocks of the selection as headings of level 1 to 3, or 0: normal text.
void SetHeading(QTextEdit* editor, int level);
int HeadingLevel(const QTextCursor& cursor);

enum class ListKind { Bullets, Numbers, Checklist };
// The blocks into a list of that kind, or out of it when they are in one already.
void ToggleList(QTextEdit* editor, ListKind kind);
std::optional<ListKind> ListKindAt(const QTextCursor& cursor);
// A list item one level in or out; out of the outermost level leaves the list. False when the
// caret is in no list.
bool IndentListItem(QTextEdit* editor, int delta);
// A checklist item's box ticked or cleared; false when the block is no checklist item.
bool ToggleChecked(QTextCursor cursor);

// The blocks of the selection as a quote, or a code box (lines in the code font on a grey
// ground); either again makes them normal text. Out of a list or heading first.
void ToggleQuote(QTextEdit* editor);
void ToggleCodeBox(QTextEdit* editor, const QFont& textFont);
bool InQuote(const QTextCursor& cursor);
bool InCodeBox(const QTextCursor& cursor);
// Enter on an empty last line of a quote or code box: the line leaves it, as normal text.
// False elsewhere, where Enter goes on as usual.
bool LeaveBlockOnEmptyLine(QTextEdit* editor, const QFont& textFont);

// A table of rows by columns at the caret, with thin borders, the caret in its first cell.
void InsertTable(QTextEdit* editor, int rows, int columns);
// Tab in a table: the next cell (a new row after the last one), or with backward the previous
// cell. False when the caret is in no table.
bool MoveToCell(QTextEdit* editor, bool backward);
enum class TableEdit { RowAbove, RowBelow, ColumnLeft, ColumnRight, DeleteRow, DeleteColumn };
// The table at the caret changed; false when the caret is in no table. Deleting its last row
// or column deletes the table.
bool EditTable(QTextEdit* editor, TableEdit edit);

// Pictures kept in the note itself (data addresses), as the imports keep them: a picture
// wider or taller than this is scaled down to it first.
constexpr int kMaxPictureSide = 1600;
// image put at the caret; false when it is no picture. *scaled tells whether it was made
// smaller to fit.
bool InsertPicture(QTextEdit* editor, const QImage& image, bool* scaled);
// The picture at cursor shown at percent of its own width; false when there is none.
bool SetPictureWidth(QTextCursor cursor, int percent);
// The picture format just before or after cursor, if one is there.
std::optional<QTextImageFormat> PictureAt(const QTextCursor& cursor, QTextCursor* selecting);

// The look of a link to href: underlined, in the links' blue.
QTextCharFormat LinkFormat(const QString& href);

// Rich text pasted from elsewhere (a browser, a word processor) as this note keeps it: its
// structure (headings, lists, tables, links, bold, italic, underline, strike-through, code,
// superscript and subscript) in the font and colour of the text it lands in, without its own
// fonts, sizes, colours or backgrounds, and without scripts or outside pictures.
QTextDocumentFragment CleanPastedHtml(const QString& html, const QTextCharFormat& landing);

// Markdown's marks as the user types them, right after the typed character went in: at a
// plain line's start "# " to "### " make a heading, "- " or "* " a bulleted item, "1. " a
// numbered one, "[ ] " (or "[x] ") a checklist item, "> " a quote, and "```" alone on a line a
// code box; inline, **bold**, *italic* and `code`
// take their format. Each conversion is one undo step after the typing, so that Ctrl+Z gives
// back the marks as typed. False when nothing was converted.
bool ApplyTypedMark(QTextEdit* editor, QChar typed);

} // namespace quillmar::gui::formatting
