#pragma once
// A branch as the rows of a transfer file: the outline's values and its records' fields, read
// in one pass. Shared by the Cedrilla export, the transfer files and the kept copies of
// deleted branches.

#include "BranchList.h"
#include "store/TransferFile.h"

#include <vector>

namespace quillmar::shell {
class Progress;
}

namespace quillmar::shell {
class Session;
}

namespace quillmar::outline {

// The rows of a branch walked in pre-order: the outline's values and its records' fields. A
// missing record is told, and its row carries empty record fields. ok false: the records could
// not be read (told). Without richText the notes' rich text is not read (rows leave it empty).
// progress (optional) is stepped while the records are read; a cancelled read leaves ok false
// and progress->cancelled() true, told by the caller.
// Protected notes: Carried keeps them sealed with their marker (transfer files, the trash,
// copies); Readable gives their text when this session can read them and "[protected]"
// otherwise, without the marker (exports for other programs).
enum class SealedNotes { Carried, Readable };
std::vector<transfer::TransferRow> BranchRows(shell::Session& session, const BranchList& branch,
                                              bool* ok, SealedNotes sealed, bool richText = true,
                                              shell::Progress* progress = nullptr);

// A sealed note's row as exports for other programs write it: its text when this session can
// read it, "[protected]" otherwise (its rich text too, with richText). userFields: its marker.
void OpenSealedRow(shell::Session& session, const QString& userFields, bool richText,
                   transfer::TransferRow& row);

} // namespace quillmar::outline
