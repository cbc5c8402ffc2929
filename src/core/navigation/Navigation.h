#pragma once
// Moving around the outline: expanding and collapsing a whole branch, and up one level.

namespace quillmar::shell {
class Session;
}

namespace quillmar::navigation {

// Expand or collapse every node of the current branch.
void ExpandBranch(shell::Session& session);
void CollapseBranch(shell::Session& session);
// Selects the current node's parent (nothing at the root).
void MoveUpOneLevel(shell::Session& session);

} // namespace quillmar::navigation
