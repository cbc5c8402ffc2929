#pragma once
// Rich text (HTML) as it comes from a file or another program, made safe to show: a pure
// function, no store and no widgets.

#include <QString>

namespace quillmar::content {

// Deeper than any editor nests (lists in lists, quotes in quotes).
constexpr int kMaxRichTextNesting = 64;

// The html with elements nested deeper than maxDepth flattened: their tags are left out, their
// text stays. Qt's document matches styles per nesting level, so a note of thousands of nested
// elements would take time in the square of its depth to show. Linear in the text; *dropped
// (when given) counts the tags left out.
QString FlattenDeepNesting(const QString& html, int maxDepth = kMaxRichTextNesting,
                           int* dropped = nullptr);

} // namespace quillmar::content
