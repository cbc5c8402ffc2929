#pragma once
// Selecting a branch: the click handling every command ends with, and the remembered position.

namespace quillmar::outline {
class Node;
}
namespace quillmar::shell {
class Session;
}

namespace quillmar::editing {

// The NodeClick handling: the branch being left saves its note, node becomes current, its
// note and information are shown, its branch list is built and the commands' state set.
// False when the note being left could not be saved (it stays current) or node's record is
// missing (the user was told).
bool NodeClick(shell::Session& session, outline::Node* node);

// Writes the current node's key into "~DocsTree" as the position to return to.
void StoreTreePosition(shell::Session& session);

} // namespace quillmar::editing
