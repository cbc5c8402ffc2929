#pragma once
// The export of the current branch to a Cedrilla transfer file (".xtt"), for the other outliner
// that reads them. There is no import of this format.

#include "session/Outcome.h"

#include <QString>

namespace quillmar::shell {
class Session;
}

namespace quillmar::transfer {

// The current branch into a new temporary Cedrilla file (under the lock); sets
// TransferFileName, which stays empty when refused or failed.
shell::Result CopyBranchToCedrillaFile(shell::Session& session);

// quillmar-cli: the current branch written to path as a Cedrilla file (replaced when it exists).
shell::Result ExportBranchCedrilla(shell::Session& session, const QString& path);

// The window's command: its question and file chooser, then the above.
void ExportBranchCedrillaCommand(shell::Session& session);

} // namespace quillmar::transfer
