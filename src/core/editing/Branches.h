#pragma once
// Creating, renaming and deleting branches: the structure commands of the outline, each
// under the database lock, with the stale-view check and the save rule.

#include <QString>

namespace quillmar::outline {
class Node;
}
namespace quillmar::shell {
class Session;
}

namespace quillmar::editing {

// The text a title is shown with: a title ending in a three-letter extension (".txt") is
// shown without it; an empty result shows the key.
QString DisplayText(const QString& title, const QString& key);

// Create A New Branch On The Tree (menu, toolbar 31, keys): the dialog, then the add.
void NewBranchCommand(shell::Session& session);
// The "=" and ">" keys in the outline (the Shift state is in session.AddOption).
void NewBranchKey(shell::Session& session, bool childKey);
// Adds one branch next to or inside the current node, as addOption says (0 inside, 1 below,
// 2 above). True when the branch was added and stored by the save rule.
bool AddNewNodeToTree(shell::Session& session, const QString& title, int addOption);

// Rename (F2): the dialog in Edit mode, then the change.
void RenameCommand(shell::Session& session);
// Renames the current node to title (the dialog's answer); image below 1 keeps the picture.
bool RenameCurrentNode(shell::Session& session, const QString& title, int image);
// Writes the node's text into its record's title.
bool SaveNodeTitleValue(shell::Session& session, outline::Node* node);

// Delete (menu, toolbar 37) and the Delete key.
void DeleteCommand(shell::Session& session);
void DeleteKey(shell::Session& session);
// Deletes the current node and its branch; ask: the one or two questions first.
bool DeleteNode(shell::Session& session, bool ask);

} // namespace quillmar::editing
