#pragma once
// The text export of the current branch: one block per branch, for people to read.

#include "session/Outcome.h"

#include <QString>

namespace quillmar::shell {
class Session;
}

namespace quillmar::transfer {

// Writes the current branch to path (UTF-8, CR LF): with branches below it, its note as the
// editor holds it and then every branch below it in outline order with the plain text of its
// record; without, its information fields. A file that cannot be written is told with the
// reason and nothing half-written is left (a file already there is kept).
shell::Result ExportBranchText(shell::Session& session, const QString& path);

// The window's command: its questions and file chooser, then the above and its message.
void ExportBranchTextCommand(shell::Session& session);

} // namespace quillmar::transfer
