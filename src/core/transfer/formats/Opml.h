#pragma once
// OPML 2.0 outlines, out and in.

#include "Common.h"

#include <QDateTime>

namespace quillmar::transfer {

// Writes rows as OPML 2.0 (UTF-8): head title and creation date, one outline element per row
// with the plain note as "_note" and quillmarSorted="1" on sorted branches. Empty text when
// written; otherwise why not, and nothing is left at path.
QString WriteOpml(const RowSource& rows, const QString& title, const QDateTime& created,
                  const QString& path, const WriteStep& step = {});

// Reads an OPML file: every outline element of the body a row (text, else title, else empty;
// the note from "_note" as plain and as rich text). A file that is not XML, not OPML, declares
// a document type (entities), or holds no outline gives an error and no rows.
OutlineRead ReadOpml(const QString& path);

} // namespace quillmar::transfer
