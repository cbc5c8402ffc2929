#pragma once
// Moving and copying branches: by drag and drop in the outline (with the move/copy switch and a
// confirmation) and from the keyboard. Both go through a temporary transfer file: the branch is
// written out, taken out of the outline when moving, and read back at the target, each step
// under the database lock.

#include "session/Outcome.h"

#include <QString>

namespace quillmar::shell {
class Session;
}

namespace quillmar::transfer {

struct MoveRequest
{
    QString branchKey; // the branch moved or copied
    QString targetKey; // where it goes
    // 0 inside the target (as its last child), 1 just below it, 2 just above it, any other
    // value first among the target's siblings.
    int addOption = 0;
    bool copy = false;
};

// Moves or copies without asking. Refused: the root, a place beside the root, the branch's
// own inside. A move keeps the branch's keys and records; a copy gets new keys and records.
// When a move's paste cannot be done after the branch left the outline, it goes back where it
// was (same keys, same place) and the user is told; when the copy step finds the outline stale,
// nothing moves.
shell::Result MoveOrCopyBranch(shell::Session& session, const MoveRequest& request);

// A drop of the dragged branch on the outline: no target selects the dragged branch; the
// target itself does nothing; otherwise the rules, the confirmation, and MoveOrCopyBranch in
// the switch's mode (DragCopies).
shell::Result DropBranch(shell::Session& session, const QString& draggedKey,
                         const QString& targetKey, int addOption);

// What the Contents box shows while dragging: "Ideas ---> Plans", or "Ideas ---> Nowhere" over
// no branch.
QString DragText(const QString& draggedText, const QString& targetText, bool overBranch);

// The move/copy switch: its question, then the mode flips. True when it flipped.
bool MoveCopySwitchCommand(shell::Session& session);
// The switch's tooltip for a mode.
QString MoveCopyTooltip(bool copies);

// Keyboard moves of the current branch, without a question: up or down among its siblings,
// out (just below its parent) or in (last inside the sibling above it).
enum class KeyMove { Up, Down, Out, In };
shell::Result MoveBranchByKey(shell::Session& session, KeyMove move);

} // namespace quillmar::transfer
