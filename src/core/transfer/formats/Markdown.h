#pragma once
// Markdown: an outline as one file of headings, and one file of headings read back.

#include "Common.h"

namespace quillmar::transfer {

// The rows as one Markdown text: each a heading by its depth below the first row ("#" to
// "######"), its note below it in Markdown.
QString MarkdownText(const RowSource& rows, const WriteStep& step = {});
QString WriteMarkdownFile(const RowSource& rows, const QString& path, const WriteStep& step = {});

// Reads a Markdown file: headings become rows by level, the text under a heading its note;
// text before the first heading is the note of a first row titled by the file's name.
OutlineRead ReadMarkdown(const QString& path);

// A row's note in Markdown, and a title as a heading at a depth: shared with the folder form.
QString NoteMarkdown(const TransferRow& row);
QString Heading(int depth, const QString& title);

} // namespace quillmar::transfer
