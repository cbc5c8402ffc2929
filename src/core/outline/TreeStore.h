#pragma once
// Loading the outline from the stored tree structure text and storing it back, with the
// backup record and the stamp that tells other copies of the program about a new structure.

#include <QString>

namespace quillmar::outline {
class Node;
}
namespace quillmar::shell {
class Session;
}

namespace quillmar::outline {

// Refills KeyList with start's key and its descendants' keys in pre-order; sets
// BranchHasSubBranches when a node below start has children.
void BuildBranchList(shell::Session& session, Node* start);

// The tree structure text of the nodes in KeyList, in that order. Sets each node's tag to
// "E" or "C" from its expansion. Empty when an entry cannot be written (see TreeText).
QString SaveDatabaseBlob(shell::Session& session, bool* ok = nullptr);

// Writes the whole outline to "~DocsTree", then "~DocsTreeBAK", then the stamp in
// "~DocsTreeLocking". False (with the user told) when it could not.
bool StoreTreeInDB(shell::Session& session);

// The save rule, after a structure change: count it, store when the interval is reached.
void CountTreeChange(shell::Session& session);
// The close rule: store when changes are pending.
void StoreTreeBeforeClose(shell::Session& session);

// Rebuilds the outline from a tree structure text, recovering from "~DocsTreeBAK" when the
// text is empty or damaged. TreeStamp becomes session.StoredTreeStamp, which callers read
// before the text (ReadStoredTree does both in that order).
void LoadDatabaseBlob(shell::Session& session, const QString& treeText);

// Reads the stored stamp, then the structure text and the kept position key; false when
// "~DocsTree" is missing (the user is told).
bool ReadStoredTree(shell::Session& session, QString* treeText);

// ReadStoredTree then LoadDatabaseBlob: the outline of the open database; false when there
// is no structure to load or nothing could be loaded.
bool LoadStoredOutline(shell::Session& session);

// Reloads the outline of the open database and makes the root current.
void RefreshTreeNow(shell::Session& session);

} // namespace quillmar::outline
