#pragma once
// Undo and redo of the structural changes this copy made in this session (Tree › Undo, Redo;
// Ctrl+Z and Ctrl+Shift+Z in the outline). Each is an ordinary structural command — the lock,
// the stale check, the save rule — so with several computers on one file it is as safe as any
// other; when the outline changed under it so that it cannot be made, it is refused, told, and
// taken off the list, and nothing else changes.

#include "session/Outcome.h"

#include <QString>

namespace quillmar::shell {
class Session;
}

namespace quillmar::history {

// The menu captions: "Undo Move 'Ideas'", "Redo Rename 'Plans'"; empty when there is nothing.
QString UndoText(shell::Session& session);
QString RedoText(shell::Session& session);

shell::Result Undo(shell::Session& session);
shell::Result Redo(shell::Session& session);

} // namespace quillmar::history
