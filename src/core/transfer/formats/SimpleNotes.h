#pragma once
// Notes made of plain paragraphs (text, line breaks, bold and italic runs), the shape the
// editor and the generator save most, read without building a text document: an export of a
// whole outline then takes a fraction of the time. A note of any other shape (lists, links,
// pictures, fonts, colours, a style sheet of its own) is not read here, and the caller takes
// Qt's document instead.

#include <QString>
#include <optional>
#include <vector>

namespace quillmar::transfer {

struct SimpleRun
{
    QString text; // '\n' stands for a line break
    bool bold = false;
    bool italic = false;
};

struct SimpleNote
{
    std::vector<std::vector<SimpleRun>> paragraphs;
    // The paragraphs' HTML as it stands in the note: it holds nothing but paragraphs, line
    // breaks and spans of the styles above, so a page may carry it unchanged.
    QString body;
};

// The note's paragraphs, when its rich text is of that shape; nullopt otherwise.
std::optional<SimpleNote> ReadSimpleNote(const QString& html);

} // namespace quillmar::transfer
