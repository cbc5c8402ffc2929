#pragma once
// Folders of Markdown files: an outline written as one (a file per branch, folders for the
// branches with branches below them), and a vault of another program read in.

#include "Common.h"
#include "OtherPrograms.h"

namespace quillmar::shell {
class Progress;
}

namespace quillmar::transfer {

// One file per row under folder (made when missing): a row with rows below it is a folder
// holding its note as "index.md"; names made safe and numbered when they repeat.
QString WriteMarkdownFolder(const RowSource& rows, const QString& folder,
                            const WriteStep& step = {});

OtherRead ReadMarkdownFolder(const QString& folder, const KeyFor& keyFor,
                             shell::Progress* progress);

} // namespace quillmar::transfer
