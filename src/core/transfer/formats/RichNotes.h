#pragma once
// Notes built in the editor's rich text from what other programs keep: the builder, code,
// tables, pictures, placeholders, and Markdown read into a document.

#include "OtherPrograms.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace quillmar::transfer {

// Code in a note: fonts of fixed width by name, with the generic name last. Stored notes keep
// only the names (not "fixed width"), and a generic name alone is drawn in the text's font.
const QStringList& CodeFontFamilies();
// A run in a code font: fixed width, or a code font by name.
bool IsCodeFormat(const QTextCharFormat& format);
// Gives every run of text Markdown marked as code (inline or a block) the code fonts.
void MarkCodeFonts(QTextDocument& document);
// Code boxes and quotes. Qt writes a code box's lines as <pre> on the code box's grey ground,
// and a quote as a paragraph indented as far on the right as on the left (40 px a level), but
// its reader of its own rich text brings back neither as such: MarkNoteBlocks, after a stored
// note is read, gives them back what makes them one (fixed lines and a fence for Qt's Markdown
// writer; the quote's level).
bool IsCodeBox(const QTextBlockFormat& format);
void SetCodeBox(QTextBlockFormat& format, bool on);
int QuoteLevel(const QTextBlockFormat& format);
void SetQuoteLevel(QTextBlockFormat& format, int level);
void MarkNoteBlocks(QTextDocument& document);
// Reads Markdown into document in time in step with its length (QTextDocument::setMarkdown
// alone takes the square of a paragraph's length), keeping no undo steps.
void SetMarkdown(QTextDocument& document, const QString& markdown);

// Builds one note with a cursor that always stands at the end of the document. The whole note
// is one edit: inside it Qt does not lay out the block after each insertion (which made a
// paragraph of many runs cost the square of its length), and it keeps no undo steps.
class NoteBuilder
{
public:
    NoteBuilder() : cursor(&document)
    {
        document.setUndoRedoEnabled(false);
        cursor.beginEditBlock();
    }
    // The note, once built.
    QTextDocument& finished()
    {
        if (editing)
            cursor.endEditBlock();
        editing = false;
        return document;
    }

    void text(const QString& text, const QTextCharFormat& format, Qt::Alignment alignment)
    {
        qsizetype start = 0;
        while (start <= text.size()) {
            const qsizetype end = text.indexOf(QLatin1Char('\n'), start);
            const QString piece = text.mid(start, end < 0 ? -1 : end - start);
            if (!piece.isEmpty()) {
                align(alignment);
                cursor.insertText(piece, format);
                blockHasText = true;
            }
            if (end < 0)
                break;
            align(alignment);
            newBlock();
            start = end + 1;
        }
    }

    // A block of its own (a code box, a table): the empty line its anchor stood on is not
    // kept twice.
    // table: Qt keeps the line a table is put on before it, so the table takes its place.
    QTextCursor& blockStart(bool table = false)
    {
        if (blockHasText && !table)
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        else if (table && !blockHasText && cursor.block().previous().isValid())
            cursor.deletePreviousChar();
        blockHasText = false;
        skipNextBreak = false;
        return cursor;
    }
    // After the block: what follows starts a line of its own (a table always has an empty
    // block after it; a code box gets one).
    void blockEnd(bool addLine)
    {
        cursor.movePosition(QTextCursor::End);
        if (addLine)
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        blockHasText = false;
        skipNextBreak = true;
    }
    QTextCursor& inlineAt() { return cursor; }
    void markText() { blockHasText = true; }

    QTextDocument document;

private:
    void align(Qt::Alignment alignment)
    {
        if (alignment == 0)
            return;
        QTextBlockFormat format = cursor.blockFormat();
        if (format.alignment() != alignment) {
            format.setAlignment(alignment);
            cursor.setBlockFormat(format);
        }
    }
    void newBlock()
    {
        if (skipNextBreak && !blockHasText) {
            skipNextBreak = false;
            return;
        }
        skipNextBreak = false;
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        blockHasText = false;
    }

    QTextCursor cursor;
    bool editing = true;
    bool blockHasText = false;
    bool skipNextBreak = false;
};

// Runs of code in the code fonts; a code box; a table (cut at 5,000 rows and 64 columns,
// counted in read); a picture (a data address); a placeholder in grey italics.
QTextCharFormat CodeFormat();
void InsertCode(NoteBuilder& note, const QString& code);
void InsertTable(NoteBuilder& note, std::vector<QStringList> rows, OtherRead& read);
// A picture's data as an address a note may hold; empty when it is not a picture.
QString PictureSource(const QByteArray& data);
void InsertPicture(NoteBuilder& note, const QString& source);
void InsertPlaceholder(NoteBuilder& note, const QString& text);
// The built note into the row: its rich and plain text, cut to the import's limit (counted).
void FinishNote(TransferRow& row, QTextDocument& document, OtherRead& read);

} // namespace quillmar::transfer
