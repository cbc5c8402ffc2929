#pragma once
// An outline as one self-contained HTML page.

#include "Common.h"

namespace quillmar::transfer {

// One HTML page: a title, a nested table of contents linking to each row's section, each note
// as its rich text without scripts or outside loads.
QString WriteHtml(const RowSource& rows, const QString& title, const QString& path,
                  const WriteStep& step = {});

// A note's rich text for a page of ours (and for the Markdown writer, which reads it): what
// Qt's document keeps of it, without scripts, outside pictures or styles loaded from elsewhere.
QString SafeNoteHtml(const TransferRow& row);

} // namespace quillmar::transfer
