/*
 * Changes the document of a QTextEdit through cursors: character formats, paragraph kinds, lists,
 * tables, pictures, pasted HTML and marks turned into formats as they are typed. Character changes
 * take the selection or the word at the caret and are merged in, or go through EditRuns where a
 * property has to be removed, which a merge cannot do. Paragraph changes collect the touched
 * blocks first and then give each a new block format. The functions read the present state from
 * the caret and keep none themselves, so the editor's cursor must be in place before one calls
 * another. Edit blocks nest, so the outermost makes one undo step of all.
 */
#include "NoteFormatting.h"

#include "transfer/formats/Html.h"
#include "transfer/formats/RichNotes.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <functional>

namespace quillmar::gui::formatting {

namespace {

// The cursor's selection, or the word the caret stands inside when nothing is selected. At a
// word's end nothing is selected: a format turned off there is for what is typed next, and
// leaves the word just typed as it is.
QTextCursor SelectionOrWord(QTextEdit* editor)
{
    // This is a copy: selecting the word here does not change what the user sees selected.
    QTextCursor cursor = editor->textCursor();
    if (cursor.hasSelection())
        return cursor;
    const QString text = cursor.block().text();
    const int at = cursor.positionInBlock();
    // With the caret after the second letter of "word", letters stand on both sides and the word
    // is selected. After its last letter the next character is a space, or at is equal to the
    // size, and nothing is selected; the size test also keeps text[at] within the string.
    if (at > 0 && at < text.size() && text[at - 1].isLetterOrNumber() &&
        text[at].isLetterOrNumber())
        cursor.select(QTextCursor::WordUnderCursor);
    return cursor;
}

// Each run of characters of the range changed by edit, as one undo step.
void EditRuns(QTextCursor range, const std::function<void(QTextCharFormat&)>& edit)
{
    const int from = range.selectionStart();
    const int to = range.selectionEnd();
    if (from == to)
        return;
    QTextDocument* document = range.document();
    // The runs first: changing one rebuilds the fragments an iterator would stand on.
    struct Run
    {
        int start;
        int end;
        QTextCharFormat format;
    };
    std::vector<Run> runs;
    for (QTextBlock block = document->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Fragments are cut to the range: for the range 3 to 8 over fragments 0 to 5 and 5 to
            // 10, the runs are 3 to 5 and 5 to 8. A fragment that merely touches the range gives
            // an empty run and is left out.
            const int start = std::max(from, fragment.position());
            const int end = std::min(to, fragment.position() + fragment.length());
            if (start < end)
                runs.push_back({start, end, fragment.charFormat()});
        }
    range.beginEditBlock();
    for (Run& run : runs) {
        edit(run.format);
        QTextCursor at(document);
        at.setPosition(run.start);
        at.setPosition(run.end, QTextCursor::KeepAnchor);
        // setCharFormat replaces the whole format, which is how a property that edit cleared
        // really goes. The stored positions stay right through the loop because changing formats
        // does not move text.
        at.setCharFormat(run.format);
    }
    range.endEditBlock();
}

// The blocks the selection touches, first to last.
std::vector<QTextBlock> SelectedBlocks(const QTextCursor& cursor)
{
    std::vector<QTextBlock> blocks;
    const QTextDocument* document = cursor.document();
    // Without a selection both ends are the caret, giving its one block. A selection that ends at
    // the very start of a paragraph includes that paragraph.
    const QTextBlock last = document->findBlock(cursor.selectionEnd());
    for (QTextBlock block = document->findBlock(cursor.selectionStart()); block.isValid();
         block = block.next()) {
        blocks.push_back(block);
        if (block == last)
            break;
    }
    return blocks;
}

QTextCursor BlockCursor(const QTextBlock& block)
{
    QTextCursor cursor(block);
    // The selection stops before the paragraph separator, so removing it empties the line without
    // joining it to the next. In an empty block nothing is selected, yet a block format set
    // through the cursor still reaches the block.
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    return cursor;
}

} // namespace

void MergeCharFormat(QTextEdit* editor, const QTextCharFormat& format)
{
    QTextCursor cursor = SelectionOrWord(editor);
    // Without a selection or word this sets a format on the local cursor copy and no text changes.
    // The second merge goes to the editor's own cursor, so that the text typed next has the format
    // as well.
    cursor.mergeCharFormat(format);
    editor->mergeCurrentCharFormat(format);
}

void SetCode(QTextEdit* editor, bool on, const QFont& textFont)
{
    QTextCharFormat format = transfer::CodeFormat();
    if (!on) {
        // A merge cannot take a property away, so turning code off overwrites the family and the
        // fixed pitch with values for ordinary text.
        format.setFontFamilies(QStringList{textFont.family()});
        format.setFontFixedPitch(false);
    }
    MergeCharFormat(editor, format);
}

void SetVerticalAlignment(QTextEdit* editor, QTextCharFormat::VerticalAlignment alignment)
{
    QTextCharFormat format;
    format.setVerticalAlignment(alignment);
    MergeCharFormat(editor, format);
}

void SetHighlight(QTextEdit* editor, bool on)
{
    if (on) {
        QTextCharFormat format;
        format.setBackground(QColor(255, 236, 120));
        MergeCharFormat(editor, format);
        return;
    }
    // One undo step: the runs, and the format typing goes on with (which a selection takes too).
    QTextCursor step = editor->textCursor();
    step.beginEditBlock();
    // Clearing the background means removing a property, so this goes run by run instead of
    // through MergeCharFormat. Other properties of each run are left as they were by this step.
    EditRuns(SelectionOrWord(editor), [](QTextCharFormat& format) { format.clearBackground(); });
    QTextCharFormat current = editor->currentCharFormat();
    current.clearBackground();
    editor->setCurrentCharFormat(current);
    step.endEditBlock();
}

void ClearFormatting(QTextEdit* editor, const QFont& font, const QColor& colour)
{
    const auto plain = [&font, &colour](const QTextCharFormat& was) {
        // Built from nothing rather than changed, so a property that is not set here is dropped
        // from the run.
        QTextCharFormat format;
        format.setFont(font);
        format.setForeground(colour);
        if (was.isAnchor()) {
            format.setAnchor(true);
            format.setAnchorHref(was.anchorHref());
            format.setForeground(was.foreground());
            format.setFontUnderline(was.fontUnderline());
        }
        return format;
    };
    QTextCursor step = editor->textCursor(); // one undo step, as in SetHighlight
    step.beginEditBlock();
    EditRuns(SelectionOrWord(editor),
             [&plain](QTextCharFormat& format) { format = plain(format); });
    // An empty format is no anchor, so typing goes on with just the given font and colour.
    editor->setCurrentCharFormat(plain(QTextCharFormat()));
    step.endEditBlock();
}

int HeadingLevel(const QTextCursor& cursor)
{
    return cursor.block().blockFormat().headingLevel();
}

void SetHeading(QTextEdit* editor, int level)
{
    QTextCursor cursor = editor->textCursor();
    cursor.beginEditBlock();
    // The blocks are collected before the first change, and each starts from its own block format,
    // so that its alignment and other paragraph settings stay.
    for (const QTextBlock& block : SelectedBlocks(cursor)) {
        QTextCursor at = BlockCursor(block);
        QTextBlockFormat blockFormat = block.blockFormat();
        blockFormat.setHeadingLevel(level);
        at.setBlockFormat(blockFormat);
        // The size and weight HTML gives its headings, so that the stored note reads the same.
        QTextCharFormat text;
        // The adjustment counts steps above the normal size: level 1 gives 3, level 2 gives 2,
        // level 3 gives 1, and level 0 gives 0. Level 0 also sets the weight to normal over the
        // whole line, including words that were bold by themselves.
        text.setProperty(QTextFormat::FontSizeAdjustment, level > 0 ? 4 - level : 0);
        text.setFontWeight(level > 0 ? QFont::Bold : QFont::Normal);
        at.mergeCharFormat(text);
        // An empty line has no characters to merge into, so the caret's typing format has to carry
        // the heading's look.
        if (block == editor->textCursor().block())
            editor->mergeCurrentCharFormat(text);
    }
    cursor.endEditBlock();
}

namespace {

// A block out of its list (a plain paragraph again), given the block format edit makes; the
// cursor over it.
QTextCursor OutOfList(const QTextBlock& block,
                      const std::function<void(QTextBlockFormat&)>& edit = {})
{
    if (QTextList* list = block.textList())
        list->remove(block);
    // Read after the removal, because a block format also holds the list its block belongs to; one
    // read earlier would still name that list. Leaving the list also hands its indent to the
    // paragraph, which is why the indent is set to 0.
    QTextBlockFormat format = block.blockFormat();
    format.setIndent(0);
    format.setMarker(QTextBlockFormat::MarkerType::NoMarker);
    if (edit)
        edit(format);
    QTextCursor at = BlockCursor(block);
    at.setBlockFormat(format);
    return at;
}

// The blocks of the selection out of lists and headings, each given the block format edit makes.
void SetBlocksPlain(QTextEdit* editor, const std::function<void(QTextBlockFormat&)>& edit,
                    const std::function<void(QTextCursor&)>& text = {})
{
    QTextCursor cursor = editor->textCursor();
    const std::vector<QTextBlock> blocks = SelectedBlocks(cursor);
    cursor.beginEditBlock();
    if (HeadingLevel(cursor) > 0)
        SetHeading(editor, 0);
    for (const QTextBlock& block : blocks) {
        // The text step runs on the cursor OutOfList returns, which spans the block with its new
        // format already in place.
        QTextCursor at = OutOfList(block, edit);
        if (text)
            text(at);
    }
    cursor.endEditBlock();
}

} // namespace

bool InQuote(const QTextCursor& cursor)
{
    // A list item does not count as a quote, whatever level its block format gives;
    // CleanPastedHtml treats list items the same way.
    return !cursor.currentList() && transfer::QuoteLevel(cursor.blockFormat()) > 0;
}

bool InCodeBox(const QTextCursor& cursor)
{
    return transfer::IsCodeBox(cursor.blockFormat());
}

void ToggleQuote(QTextEdit* editor)
{
    // The caret's block decides for the whole selection, so a mixed selection becomes all quote or
    // all plain instead of each paragraph being flipped. It is read before the change, as the
    // function passed on runs once for each block.
    const bool off = InQuote(editor->textCursor());
    SetBlocksPlain(editor, [off](QTextBlockFormat& format) {
        // A paragraph is either a quote or a code box: each toggle clears the other kind before
        // setting its own.
        transfer::SetCodeBox(format, false);
        transfer::SetQuoteLevel(format, off ? 0 : 1);
    });
}

void ToggleCodeBox(QTextEdit* editor, const QFont& textFont)
{
    const bool off = InCodeBox(editor->textCursor());
    QTextCharFormat text = transfer::CodeFormat();
    if (off) {
        text.setFontFamilies(QStringList{textFont.family()});
        text.setFontFixedPitch(false);
    }
    SetBlocksPlain(
        editor,
        [off](QTextBlockFormat& format) {
            transfer::SetQuoteLevel(format, 0);
            transfer::SetCodeBox(format, !off);
        },
        [&text](QTextCursor& at) { at.mergeBlockCharFormat(text), at.mergeCharFormat(text); });
    editor->mergeCurrentCharFormat(text);
}

bool LeaveBlockOnEmptyLine(QTextEdit* editor, const QFont& textFont)
{
    const QTextCursor caret = editor->textCursor();
    const bool code = InCodeBox(caret);
    // A result of false means that the note was not touched.
    if (caret.hasSelection() || !caret.block().text().isEmpty() || (!code && !InQuote(caret)))
        return false;
    // Only the last line; a code box keeps one empty line (code has them), and the second
    // goes with the first.
    QTextCursor next = caret;
    if (next.movePosition(QTextCursor::NextBlock) && (code ? InCodeBox(next) : InQuote(next)))
        return false;
    const QTextBlock previous = caret.block().previous();
    // A code box whose last lines are "a" and an empty one stays, as the line before is not empty.
    // With a second empty line after it, the box is left. A quote is left from its first empty
    // last line.
    if (code && (!previous.isValid() || !previous.text().isEmpty() ||
                 !transfer::IsCodeBox(previous.blockFormat())))
        return false;
    QTextCursor step = caret;
    step.beginEditBlock();
    if (code) {
        // Removes the separator between the two empty lines, making them one. ToggleCodeBox works
        // at the editor's caret, so that is set to the remaining line before the call, which then
        // takes this line out of the box.
        step.deletePreviousChar();
        editor->setTextCursor(step);
        ToggleCodeBox(editor, textFont);
    } else {
        ToggleQuote(editor);
    }
    step.endEditBlock();
    return true;
}

std::optional<ListKind> ListKindAt(const QTextCursor& cursor)
{
    const QTextList* list = cursor.currentList();
    if (!list)
        return std::nullopt;
    // Tested before the style: ToggleList gives a checklist the same disc style as bullets, and
    // just the paragraph's marker tells them apart.
    if (cursor.block().blockFormat().marker() != QTextBlockFormat::MarkerType::NoMarker)
        return ListKind::Checklist;
    const QTextListFormat::Style style = list->format().style();
    return style == QTextListFormat::ListDecimal || style == QTextListFormat::ListLowerAlpha ||
                   style == QTextListFormat::ListUpperAlpha ||
                   style == QTextListFormat::ListLowerRoman ||
                   style == QTextListFormat::ListUpperRoman
               ? ListKind::Numbers
               : ListKind::Bullets;
}

void ToggleList(QTextEdit* editor, ListKind kind)
{
    QTextCursor cursor = editor->textCursor();
    const std::optional<ListKind> now = ListKindAt(cursor);
    const std::vector<QTextBlock> blocks = SelectedBlocks(cursor);
    cursor.beginEditBlock();
    // As with quotes, the caret's paragraph decides for the whole selection. An empty optional is
    // not equal to any kind, so outside a list this goes to the other branch.
    if (now == kind) {
        // Out of the list: plain paragraphs again.
        for (const QTextBlock& block : blocks)
            OutOfList(block);
    } else {
        QTextListFormat format;
        format.setStyle(kind == ListKind::Numbers ? QTextListFormat::ListDecimal
                                                  : QTextListFormat::ListDisc);
        // A list keeps its level when its kind changes: bullets at level 2 become numbers at level
        // 2. A new list starts at level 1.
        format.setIndent(cursor.currentList() ? cursor.currentList()->format().indent() : 1);
        if (QTextList* list = cursor.currentList())
            list->setFormat(format);
        else
            cursor.createList(format);
        for (const QTextBlock& block : blocks) {
            // Read after the list is made, so that the format set back below still holds the
            // block's place in it. A box that is already ticked stays ticked.
            QTextBlockFormat blockFormat = block.blockFormat();
            const bool checked = blockFormat.marker() == QTextBlockFormat::MarkerType::Checked;
            blockFormat.setMarker(kind != ListKind::Checklist
                                      ? QTextBlockFormat::MarkerType::NoMarker
                                  : checked ? QTextBlockFormat::MarkerType::Checked
                                            : QTextBlockFormat::MarkerType::Unchecked);
            BlockCursor(block).setBlockFormat(blockFormat);
        }
    }
    cursor.endEditBlock();
}

bool IndentListItem(QTextEdit* editor, int delta)
{
    QTextCursor cursor = editor->textCursor();
    QTextList* list = cursor.currentList();
    if (!list)
        return false;
    QTextListFormat format = list->format();
    const int indent = format.indent() + delta;
    const QTextBlock block = cursor.block();
    cursor.beginEditBlock();
    // Level 1 is the outermost: moving out from there gives 0, and the item becomes a plain
    // paragraph without its checkbox.
    if (indent < 1) {
        list->remove(block);
        QTextBlockFormat plain = block.blockFormat();
        plain.setIndent(0);
        plain.setMarker(QTextBlockFormat::MarkerType::NoMarker);
        cursor.setBlockFormat(plain);
    } else {
        // Into the list of that level just above, when there is one; else a list of its own.
        QTextList* join = nullptr;
        // The walk goes up through items of other levels and stops at the first paragraph outside
        // a list, so separate lists are not joined. Under items 1 and 2 with a sub-item below,
        // moving the sub-item out makes it number 3 rather than the 1 of a new list.
        for (QTextBlock before = block.previous(); before.isValid() && before.textList();
             before = before.previous())
            if (before.textList()->format().indent() == indent) {
                join = before.textList();
                break;
            }
        const QTextBlockFormat kept = block.blockFormat();
        if (join) {
            list->remove(block);
            join->add(block);
        } else {
            format.setIndent(indent);
            // Bullets change shape with the level, a circle on even levels and a disc on odd ones;
            // numbered styles stay as they are.
            if (format.style() == QTextListFormat::ListDisc ||
                format.style() == QTextListFormat::ListCircle)
                format.setStyle(indent % 2 == 0 ? QTextListFormat::ListCircle
                                                : QTextListFormat::ListDisc);
            cursor.createList(format);
        }
        // Taken from the cursor after the move, so that it names the new list. From the old format
        // only the marker is carried over, which keeps a checklist item's box and its tick.
        QTextBlockFormat marker = cursor.blockFormat();
        marker.setMarker(kept.marker());
        cursor.setBlockFormat(marker);
    }
    cursor.endEditBlock();
    return true;
}

bool ToggleChecked(QTextCursor cursor)
{
    QTextBlockFormat format = cursor.block().blockFormat();
    const auto marker = format.marker();
    // A paragraph without a box is left alone and reported with false, so this cannot turn plain
    // text into a checklist.
    if (marker == QTextBlockFormat::MarkerType::NoMarker)
        return false;
    format.setMarker(marker == QTextBlockFormat::MarkerType::Checked
                         ? QTextBlockFormat::MarkerType::Unchecked
                         : QTextBlockFormat::MarkerType::Checked);
    cursor.setBlockFormat(format);
    return true;
}

void InsertTable(QTextEdit* editor, int rows, int columns)
{
    QTextTableFormat format;
    format.setBorder(1);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderCollapse(true);
    format.setCellPadding(4);
    format.setCellSpacing(0);
    QTextCursor cursor = editor->textCursor();
    cursor.beginEditBlock();
    // Counts below 1 are raised to 1, so cell 0, 0 used for the caret below exists.
    QTextTable* table = cursor.insertTable(std::max(1, rows), std::max(1, columns), format);
    cursor.endEditBlock();
    editor->setTextCursor(table->cellAt(0, 0).firstCursorPosition());
}

bool MoveToCell(QTextEdit* editor, bool backward)
{
    QTextCursor cursor = editor->textCursor();
    QTextTable* table = cursor.currentTable();
    if (!table)
        return false;
    const QTextTableCell cell = table->cellAt(cursor);
    int row = cell.row();
    // Going forward steps over the full width of a merged cell. In a table of three columns,
    // column 2 leads to 3, which wraps to column 0 of the next row; going back from column 0 gives
    // -1, which wraps to column 2 of the row above.
    int column = cell.column() + (backward ? -1 : cell.columnSpan());
    if (column >= table->columns()) {
        column = 0;
        ++row;
    } else if (column < 0) {
        column = table->columns() - 1;
        --row;
    }
    // True means that the caret is in a table, even when it does not move.
    if (row < 0)
        return true; // the first cell: nowhere to go back to
    // Going forward from the last cell adds a row, and the caret lands in its first cell.
    if (row >= table->rows())
        table->appendRows(1);
    editor->setTextCursor(table->cellAt(row, column).firstCursorPosition());
    return true;
}

bool EditTable(QTextEdit* editor, TableEdit edit)
{
    QTextCursor cursor = editor->textCursor();
    QTextTable* table = cursor.currentTable();
    if (!table)
        return false;
    const QTextTableCell cell = table->cellAt(cursor);
    cursor.beginEditBlock();
    switch (edit) {
    case TableEdit::RowAbove:
        table->insertRows(cell.row(), 1);
        break;
    case TableEdit::RowBelow:
        // Rows are inserted before the given index, so the span is added to get below a merged
        // cell: one that starts in row 1 and covers two rows gives index 3. ColumnRight does the
        // same with columns.
        table->insertRows(cell.row() + cell.rowSpan(), 1);
        break;
    case TableEdit::ColumnLeft:
        table->insertColumns(cell.column(), 1);
        break;
    case TableEdit::ColumnRight:
        table->insertColumns(cell.column() + cell.columnSpan(), 1);
        break;
    case TableEdit::DeleteRow:
    case TableEdit::DeleteColumn: {
        const bool row = edit == TableEdit::DeleteRow;
        if ((row ? table->rows() : table->columns()) == 1) {
            // Its last row or column: the table goes.
            cursor.setPosition(table->firstPosition() - 1);
            cursor.setPosition(table->lastPosition() + 1, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        } else if (row) {
            table->removeRows(cell.row(), 1);
        } else {
            table->removeColumns(cell.column(), 1);
        }
        break;
    }
    }
    cursor.endEditBlock();
    return true;
}

// The picture is embedded in the note as a data address, so it needs no file beside it. scaled
// must not be null: it is written before the image is looked at.
bool InsertPicture(QTextEdit* editor, const QImage& image, bool* scaled)
{
    *scaled = false;
    if (image.isNull())
        return false;
    QImage picture = image;
    // The longer side is brought to the limit and the other follows in proportion; a picture
    // within the limit is not enlarged.
    if (picture.width() > kMaxPictureSide || picture.height() > kMaxPictureSide) {
        picture = picture.scaled(kMaxPictureSide, kMaxPictureSide, Qt::KeepAspectRatio,
                                 Qt::SmoothTransformation);
        *scaled = true;
    }
    // A photograph is kept as JPEG, a drawing (or one with transparency) as PNG: whichever is
    // the smaller of the two when there is no transparency.
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    QByteArray data = png;
    QByteArray format = "png";
    // JPEG cannot hold transparency, so a picture with an alpha channel stays PNG without the
    // comparison.
    if (!picture.hasAlphaChannel()) {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPEG", 90);
        // JPEG has to be under half the size of the PNG to be taken: against a PNG of 100 KB, one
        // of 60 KB loses and one of 49 KB wins.
        if (jpeg.size() < png.size() / 2) {
            data = jpeg;
            format = "jpeg";
        }
    }
    QTextImageFormat shown;
    shown.setName(QStringLiteral("data:image/") + QString::fromLatin1(format) +
                  QStringLiteral(";base64,") + QString::fromLatin1(data.toBase64()));
    shown.setWidth(picture.width());
    shown.setHeight(picture.height());
    // Registered under the same address the image format names, so the document finds the decoded
    // picture, and SetPictureWidth can read its natural size.
    editor->document()->addResource(QTextDocument::ImageResource, QUrl(shown.name()), picture);
    editor->textCursor().insertImage(shown);
    return true;
}

std::optional<QTextImageFormat> PictureAt(const QTextCursor& cursor, QTextCursor* selecting)
{
    // A picture is a single character. Offset 0 tries the one before the caret, offset 1 the one
    // after it; at the start of the note only the second is possible. The upper test leaves out
    // the final separator, which the character count includes.
    for (const int offset : {0, 1}) {
        QTextCursor at(cursor.document());
        const int position = cursor.position() + offset;
        if (position < 1 || position >= cursor.document()->characterCount())
            continue;
        at.setPosition(position - 1);
        at.setPosition(position, QTextCursor::KeepAnchor);
        const QTextCharFormat format = at.charFormat();
        if (format.isImageFormat()) {
            if (selecting)
                *selecting = at;
            return format.toImageFormat();
        }
    }
    return std::nullopt;
}

bool SetPictureWidth(QTextCursor cursor, int percent)
{
    QTextCursor picture;
    std::optional<QTextImageFormat> format = PictureAt(cursor, &picture);
    if (!format)
        return false;
    // Percentages refer to the picture's own pixels, not to the size shown: 800 by 600 at 50 gives
    // 400 by 300, and a second call with 50 gives the same. If the document has no image for the
    // name, the size in the format serves instead.
    const QImage image = cursor.document()
                             ->resource(QTextDocument::ImageResource, QUrl(format->name()))
                             .value<QImage>();
    const QSizeF natural =
        image.isNull() ? QSizeF(format->width(), format->height()) : QSizeF(image.size());
    if (natural.width() <= 0)
        return false;
    format->setWidth(natural.width() * percent / 100.0);
    format->setHeight(natural.height() * percent / 100.0);
    picture.setCharFormat(*format);
    return true;
}

QTextCharFormat LinkFormat(const QString& href)
{
    // Sets link properties and nothing else, so that merging it keeps the font and size of the
    // text beneath.
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(href);
    link.setFontUnderline(true);
    link.setForeground(QColor(0, 0, 238));
    return link;
}

QTextDocumentFragment CleanPastedHtml(const QString& html, const QTextCharFormat& landing)
{
    // What the exports keep of a note: no scripts, outside pictures or script links.
    transfer::TransferRow row;
    row.keywords = html;
    QTextDocument document;
    // The HTML is filtered before the document parses it, and the blocks are marked after that,
    // when they exist. The document is a scratch one; the note itself is not touched here.
    document.setHtml(transfer::SafeNoteHtml(row));
    transfer::MarkNoteBlocks(document);
    // Font and colour come from the place the text lands in. Its own bold, links and the like are
    // reset first, so that a paste into bold text does not turn bold; each run then adds back its
    // own.
    QTextCharFormat base = landing;
    base.setFontWeight(QFont::Normal);
    base.setFontItalic(false);
    base.setFontUnderline(false);
    base.setFontStrikeOut(false);
    base.setVerticalAlignment(QTextCharFormat::AlignNormal);
    base.setAnchor(false);
    base.setAnchorHref(QString());
    base.clearBackground();
    QTextCursor all(&document);
    all.select(QTextCursor::Document);
    EditRuns(all, [&base](QTextCharFormat& format) {
        QTextCharFormat kept = base;
        // Weights are reduced to two: 600 and above become bold, a medium 500 becomes normal.
        if (format.fontWeight() >= QFont::DemiBold)
            kept.setFontWeight(QFont::Bold);
        kept.setFontItalic(format.fontItalic());
        // A link's underline is not taken as the text's own; LinkFormat adds it below.
        kept.setFontUnderline(format.fontUnderline() && !format.isAnchor());
        kept.setFontStrikeOut(format.fontStrikeOut());
        kept.setVerticalAlignment(format.verticalAlignment());
        if (transfer::IsCodeFormat(format))
            kept.merge(transfer::CodeFormat());
        if (format.isAnchor())
            kept.merge(LinkFormat(format.anchorHref()));
        if (format.isImageFormat())
            return; // a picture the note keeps in itself stays as it is
        format = kept;
    });
    // Paragraphs keep their headings, lists, quotes, code boxes and alignment, not their margins,
    // indents and grounds.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        // Quote level and code box are read before margins, indent and background are cleared and
        // set again afterwards, so that the clearing cannot lose them.
        const int quote = block.textList() ? 0 : transfer::QuoteLevel(format);
        const bool code = transfer::IsCodeBox(format);
        format.setTopMargin(0);
        format.setBottomMargin(0);
        format.setLeftMargin(0);
        format.setRightMargin(0);
        format.setTextIndent(0);
        format.clearBackground();
        transfer::SetQuoteLevel(format, quote);
        transfer::SetCodeBox(format, code);
        QTextCursor(block).setBlockFormat(format);
    }
    return QTextDocumentFragment(&document);
}

bool ApplyTypedMark(QTextEdit* editor, QChar typed)
{
    QTextCursor caret = editor->textCursor();
    if (caret.hasSelection())
        return false;
    const QTextBlock block = caret.block();
    // The typed character must already be in the note with the caret right behind it, since the
    // patterns below expect it as the last character of this text.
    const QString before = block.text().left(caret.positionInBlock());
    const bool plainLine = !block.textList() && block.blockFormat().headingLevel() == 0 &&
                           !InQuote(caret) && !InCodeBox(caret);
    // The three backquotes must be all there is on the line: text after the caret keeps them as
    // typed.
    if (typed == QLatin1Char('`') && plainLine && before == QLatin1String("```") &&
        block.text() == before) {
        caret.beginEditBlock();
        QTextCursor marks = BlockCursor(block);
        marks.removeSelectedText();
        // ToggleCodeBox starts from the editor's caret, so that is placed on the emptied line
        // first.
        editor->setTextCursor(marks);
        ToggleCodeBox(editor, editor->document()->defaultFont());
        caret.endEditBlock();
        return true;
    }
    if (typed == QLatin1Char(' ')) {
        if (!plainLine)
            return false;
        // The groups are hashes, bullet, number, box content and quote. "## " gives heading 2, "3.
        // " a numbered list, "[x] " a ticked checklist item. Nothing may stand before the mark.
        static const QRegularExpression mark(
            QStringLiteral("^(?:(#{1,3})|([-*])|(\\d{1,9}[.)])|\\[( |x|X)?\\]|(>)) $"));
        const QRegularExpressionMatch m = mark.match(before);
        if (!m.hasMatch())
            return false;
        caret.beginEditBlock();
        QTextCursor marks(block);
        // Just the mark and its space are removed, so a mark typed in front of existing text turns
        // that line into the new kind. The functions called next work at the caret, which is set
        // first.
        marks.setPosition(block.position() + int(before.size()), QTextCursor::KeepAnchor);
        marks.removeSelectedText();
        editor->setTextCursor(marks);
        if (m.capturedLength(1) > 0)
            SetHeading(editor, int(m.capturedLength(1)));
        else if (m.capturedLength(2) > 0)
            ToggleList(editor, ListKind::Bullets);
        else if (m.capturedLength(3) > 0)
            ToggleList(editor, ListKind::Numbers);
        else if (m.capturedLength(5) > 0)
            ToggleQuote(editor);
        else {
            ToggleList(editor, ListKind::Checklist);
            // Group 4 is empty for "[] " and a space for "[ ] ". ToggleList has just made the box
            // unticked, so one toggle ticks it.
            if (m.captured(4).compare(QLatin1String("x"), Qt::CaseInsensitive) == 0)
                ToggleChecked(editor->textCursor());
        }
        caret.endEditBlock();
        return true;
    }
    // Inline: the run just closed, its opening mark not escaped nor part of a longer run.
    static const QRegularExpression bold(
        QStringLiteral("(?<![*\\\\])\\*\\*([^*\\s](?:[^*]*[^*\\s])?)\\*\\*$"));
    static const QRegularExpression italic(
        QStringLiteral("(?<![*\\\\])\\*([^*\\s](?:[^*]*[^*\\s])?)\\*$"));
    static const QRegularExpression code(QStringLiteral("(?<![`\\\\])`([^`]+)`$"));
    QRegularExpressionMatch m;
    QTextCharFormat format;
    // While "**word**" is being typed, "**word*" matches neither pattern: the first star is
    // followed by a star and the second is preceded by one. So italic does not fire early. In "2 *
    // 3*" the space after the opening star prevents a match.
    if (typed == QLatin1Char('*') && (m = bold.match(before)).hasMatch()) {
        format.setFontWeight(QFont::Bold);
    } else if (typed == QLatin1Char('*') && (m = italic.match(before)).hasMatch()) {
        format.setFontItalic(true);
    } else if (typed == QLatin1Char('`') && (m = code.match(before)).hasMatch()) {
        format = transfer::CodeFormat();
    } else {
        return false;
    }
    const int start = block.position() + int(m.capturedStart(0));
    QTextCursor run(editor->document());
    // A cursor reports the format of the character before it. One past the start therefore gives
    // the opening mark's format; at the start itself it would be that of the text before.
    run.setPosition(start + 1);
    const QTextCharFormat around = run.charFormat(); // what the text goes on with after it
    run.setPosition(start);
    run.setPosition(caret.position(), QTextCursor::KeepAnchor);
    caret.beginEditBlock();
    QTextCharFormat marked = around;
    marked.merge(format);
    // Replaces the marks and the text between them in one go: the eight characters of "**word**"
    // become the four of "word".
    run.insertText(m.captured(1), marked);
    caret.endEditBlock();
    editor->setTextCursor(run);
    // Without this, the next character typed would take over the bold, italic or code of the run
    // it follows.
    editor->setCurrentCharFormat(around);
    return true;
}

} // namespace quillmar::gui::formatting
