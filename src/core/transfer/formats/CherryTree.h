#pragma once
// CherryTree documents, in both forms (SQLite .ctb and XML .ctd), read into rows.

#include "OtherPrograms.h"

namespace quillmar::shell {
class Progress;
}

namespace quillmar::transfer {

OtherRead ReadCherryTree(const QString& path, OtherFormat format, const KeyFor& keyFor,
                         shell::Progress* progress);

} // namespace quillmar::transfer
