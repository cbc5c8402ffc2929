/*
 * Builds the rich text of imported notes and marks code and quotes in documents already read. The
 * Insert functions get their place from a NoteBuilder and report back through blockEnd or
 * markText, because its handling of line breaks depends on those flags. FinishNote then copies the
 * document's text and HTML into a transfer row. Code and quotes are recognised by their formats,
 * so the functions that set them and those that test them must agree on ground colour, margins and
 * properties.
 */
#include "RichNotes.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextTable>
#include <algorithm>
#include <cmath>

namespace quillmar::transfer {

namespace {

// Tables beyond these sizes are cut.
constexpr int kMaxTableRows = 5000;
constexpr int kMaxTableColumns = 64;

} // namespace

QTextCharFormat CodeFormat()
{
    QTextCharFormat format;
    format.setFontFamilies(CodeFontFamilies());
    format.setFontFixedPitch(true);
    return format;
}

namespace {

const QColor& CodeBoxGround()
{
    static const QColor ground(0xf2, 0xf2, 0xf2);
    return ground;
}

constexpr double kQuoteIndent = 40; // as Qt's readers indent a quote, on both sides

} // namespace

bool IsCodeBox(const QTextBlockFormat& format)
{
    return format.hasProperty(QTextFormat::BlockCodeFence) ||
           (format.background().style() == Qt::SolidPattern &&
            format.background().color() == CodeBoxGround());
}

// Switching off clears the same four settings that switching on makes, so a new setting belongs in
// both branches.
void SetCodeBox(QTextBlockFormat& format, bool on)
{
    if (on) {
        format.setBackground(CodeBoxGround());
        format.setNonBreakableLines(true);
        // What Qt's Markdown writer takes for one fenced block of many lines.
        format.setProperty(QTextFormat::BlockCodeFence, QChar(QLatin1Char('`')));
        format.setProperty(QTextFormat::BlockCodeLanguage, QString());
    } else {
        format.clearBackground();
        format.setNonBreakableLines(false);
        format.clearProperty(QTextFormat::BlockCodeFence);
        format.clearProperty(QTextFormat::BlockCodeLanguage);
    }
}

int QuoteLevel(const QTextBlockFormat& format)
{
    // A stored level wins over the margins. Otherwise both margins must be equal and a whole
    // number of 40-pixel steps: 80 on both sides gives level 2, 60 on both sides gives 1.5 and so
    // 0, and 40 on the left alone gives 0.
    if (const int level = format.intProperty(QTextFormat::BlockQuoteLevel); level > 0)
        return level;
    const double left = format.leftMargin();
    if (left < kQuoteIndent || format.rightMargin() != left)
        return 0;
    const double levels = left / kQuoteIndent;
    return levels == std::floor(levels) ? int(levels) : 0;
}

void SetQuoteLevel(QTextBlockFormat& format, int level)
{
    if (level > 0)
        format.setProperty(QTextFormat::BlockQuoteLevel, level);
    else
        format.clearProperty(QTextFormat::BlockQuoteLevel);
    // The margins must stay whole multiples of kQuoteIndent, or QuoteLevel cannot work the level
    // out again once the property is gone.
    format.setLeftMargin(kQuoteIndent * level);
    format.setRightMargin(kQuoteIndent * level);
    format.setTopMargin(level > 0 ? 6 : 0);
    format.setBottomMargin(level > 0 ? 6 : 0);
}

void MarkNoteBlocks(QTextDocument& document)
{
    QTextCursor cursor(&document);
    bool editing = false;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        // Only blocks without the fence are picked here, and below only those without a quote
        // level, so a second pass over the same document changes nothing.
        const bool code = (IsCodeBox(format) || format.nonBreakableLines()) &&
                          !format.hasProperty(QTextFormat::BlockCodeFence);
        const bool quote = !block.textList() && !format.hasProperty(QTextFormat::BlockQuoteLevel) &&
                           QuoteLevel(format) > 0;
        if (!code && !quote)
            continue;
        // The edit opens at the first block that needs a change; a document with none is left
        // untouched, and there is no edit to close.
        if (!editing)
            cursor.beginEditBlock(); // one edit: no layout after each change
        editing = true;
        if (code)
            SetCodeBox(format, true);
        if (quote)
            format.setProperty(QTextFormat::BlockQuoteLevel, QuoteLevel(format));
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
    if (editing)
        cursor.endEditBlock();
}

void InsertCode(NoteBuilder& note, const QString& code)
{
    QTextCursor& cursor = note.blockStart();
    QTextBlockFormat block;
    SetCodeBox(block, true);
    // Carriage returns and trailing line breaks go first, so "a\nb\n\n" gives two lines and not
    // four. Empty code still splits into one empty string and makes a box of one empty line.
    QString text = QString(code).remove(QLatin1Char('\r'));
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The block the builder stands on becomes the first line; inserting another for it would
        // leave an empty line above the box.
        if (i > 0)
            cursor.insertBlock(block, CodeFormat());
        else
            cursor.setBlockFormat(block);
        cursor.insertText(lines[i], CodeFormat());
    }
    note.blockEnd(true);
}

void InsertTable(NoteBuilder& note, std::vector<QStringList> rows, OtherRead& read)
{
    if (rows.empty())
        return;
    if (rows.size() > size_t(kMaxTableRows)) {
        rows.resize(size_t(kMaxTableRows));
        ++read.tablesCut;
    }
    // The widest row sets the column count, held between 1 and 64: rows of 2, 5 and 70 cells give
    // 64 columns. Shorter rows leave their last cells empty.
    int columns = 1;
    for (const QStringList& row : rows)
        columns = std::max(columns, int(std::min<qsizetype>(row.size(), kMaxTableColumns)));
    for (const QStringList& row : rows)
        if (row.size() > kMaxTableColumns) {
            ++read.tablesCut;
            break;
        }
    QTextCursor& cursor = note.blockStart(true);
    QTextTableFormat format;
    format.setBorder(1);
    format.setCellPadding(3);
    format.setCellSpacing(0);
    format.setHeaderRowCount(1);
    QTextTable* table = cursor.insertTable(int(rows.size()), columns, format);
    QTextCharFormat header;
    header.setFontWeight(QFont::Bold);
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < columns && c < rows[size_t(r)].size(); ++c)
            table->cellAt(r, c).firstCursorPosition().insertText(
                rows[size_t(r)][c], r == 0 ? header : QTextCharFormat());
    note.blockEnd(false);
}

// A picture as a data address the note keeps in itself; empty when it is not one or too big.
QString PictureSource(const QByteArray& data)
{
    if (data.isEmpty() || data.size() > kMaxImportedPicture)
        return QString();
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    if (format.isEmpty() || !reader.canRead())
        return QString();
    const QSize size = reader.size();
    // The product is taken in 64 bits so that long sides cannot overflow it. 8192 by 8192 is
    // exactly the limit and passes, as does a picture whose size the reader cannot tell.
    if (size.isValid() && qint64(size.width()) * size.height() > 64LL * 1024 * 1024)
        return QString(); // a picture that would take gigabytes to show
    return QStringLiteral("data:image/") + QString::fromLatin1(format) +
           QStringLiteral(";base64,") + QString::fromLatin1(data.toBase64());
}

void InsertPicture(NoteBuilder& note, const QString& source)
{
    QTextImageFormat format;
    format.setName(source);
    note.inlineAt().insertImage(format);
    // The picture did not go through NoteBuilder::text, so the builder must be told that the line
    // is in use. Otherwise a code box that follows would take over the picture's line.
    note.markText();
}

void InsertPlaceholder(NoteBuilder& note, const QString& text)
{
    QTextCharFormat format;
    format.setFontItalic(true);
    format.setForeground(QColor(0x80, 0x80, 0x80));
    note.inlineAt().insertText(text, format);
    note.markText();
}

// The note's plain and rich text on the row; a note with nothing in it stays empty.
void FinishNote(TransferRow& row, QTextDocument& document, OtherRead& read)
{
    QString plain = document.toPlainText();
    // A picture shows up as a replacement character in the plain text and a table as a child
    // frame; either one keeps a note that has no words.
    const bool objects = plain.contains(QChar(QChar::ObjectReplacementCharacter)) ||
                         document.rootFrame()->childFrames().size() > 0;
    plain.remove(QChar(QChar::ObjectReplacementCharacter));
    if (plain.trimmed().isEmpty() && !objects)
        return;
    row.attributes = plain;
    row.keywords = document.toHtml();
    ++read.notes;
}

const QStringList& CodeFontFamilies()
{
    static const QStringList families{QStringLiteral("DejaVu Sans Mono"),
                                      QStringLiteral("Liberation Mono"),
                                      QStringLiteral("Courier New"), QStringLiteral("monospace")};
    return families;
}

bool IsCodeFormat(const QTextCharFormat& format)
{
    // The generic name counts anywhere in the list, but a named code font only in first place:
    // Courier New before Arial is code, Arial before Courier New is not.
    const QStringList families = format.fontFamilies().toStringList();
    return format.fontFixedPitch() ||
           families.contains(QStringLiteral("monospace"), Qt::CaseInsensitive) ||
           (!families.isEmpty() && CodeFontFamilies().contains(families.front()));
}

void MarkCodeFonts(QTextDocument& document)
{
    // The runs first, then the changes: changing formats merges and splits fragments.
    std::vector<std::pair<int, int>> runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        const bool codeBlock = format.nonBreakableLines();
        if (codeBlock) {
            SetCodeBox(format, true); // on the code box's ground, as the editor shows code
            if (format != block.blockFormat())
                QTextCursor(block).setBlockFormat(format);
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (codeBlock || IsCodeFormat(fragment.charFormat()))
                runs.emplace_back(fragment.position(), fragment.length());
        }
    }
    const QTextCharFormat code = CodeFormat();
    QTextCursor cursor(&document);
    cursor.beginEditBlock(); // one edit: no layout after each change
    for (const auto& [position, length] : runs) {
        cursor.setPosition(position);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        // Merging sets only the font families and the fixed pitch, so bold, italics and links in
        // the run stay.
        cursor.mergeCharFormat(code);
    }
    cursor.endEditBlock();
}

// Undo stays switched off afterwards. MarkCodeFonts has to come later, since it works on the
// blocks and runs read here.
void SetMarkdown(QTextDocument& document, const QString& markdown)
{
    // Qt's reader inserts each run and soft break with a cursor that lays out the growing
    // block each time; inside one edit it does not.
    document.setUndoRedoEnabled(false);
    QTextCursor edit(&document);
    edit.beginEditBlock();
    document.setMarkdown(markdown);
    edit.endEditBlock();
}

} // namespace quillmar::transfer
