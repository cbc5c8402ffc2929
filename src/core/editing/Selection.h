#pragma once
// Selecting branches and moving around the outline: the click handling every command ends
// with, sort status, expanding and collapsing a whole branch, up one level, and the
// remembered position.

namespace quillmar::outline {
class Node;
}
namespace quillmar::shell {
class Session;
}

namespace quillmar::editing {

// The NodeClick handling: the branch being left saves its note, node becomes current, its
// note and information are shown, its branch list is built and the commands' state set.
void NodeClick(shell::Session& session, outline::Node* node);

// Change Sort Status of the current branch, with its one or two questions.
void ChangeSortStatus(shell::Session& session);
// Expand or collapse every node of the current branch.
void ExpandBranch(shell::Session& session);
void CollapseBranch(shell::Session& session);
// Selects the current node's parent (nothing at the root).
void MoveUpOneLevel(shell::Session& session);

// Writes the current node's key into "~DocsTree" as the position to return to.
void StoreTreePosition(shell::Session& session);

} // namespace quillmar::editing
