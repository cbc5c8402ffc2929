#pragma once
// Bringing notes over from other programs (a CherryTree document, a folder of Markdown files):
// one road for the window and quillmar-cli. The document comes in as one branch at the
// current branch, under new keys, in one change of the outline; its bookmarks join the
// favorites; a short report tells what came and what could not.

#include "session/Outcome.h"
#include "transfer/formats/OtherPrograms.h"

#include <QString>
#include <optional>

namespace quillmar::shell {
class Session;
}

namespace quillmar::imports {

// Imports path (its format told by its content) inside the current branch, or just below or
// above it by addOption. expected: refuse anything of another kind (the command line names
// the kind it reads).
shell::Result ImportNotes(shell::Session& session, const QString& path, int addOption,
                          std::optional<transfer::OtherFormat> expected = std::nullopt);

// The window's command: asks for the document or folder, then the above.
void ImportNotesCommand(shell::Session& session, int addOption);

} // namespace quillmar::imports
