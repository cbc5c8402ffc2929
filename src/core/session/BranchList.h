#pragma once
// A branch walked in pre-order: what the commands that act on a whole branch go through.

#include <QStringList>
#include <vector>

namespace quillmar::outline {
class Node;
}
namespace quillmar::shell {
class Session;
class Progress;
} // namespace quillmar::shell

namespace quillmar::outline {

// A branch walked in pre-order: start's key and node, then its descendants'.
struct BranchList
{
    QStringList keys;
    std::vector<Node*> nodes;
    bool hasSubBranches = false; // a node below start has children
};
// withKeys false leaves keys empty (a walk of a million nodes need not copy their keys).
BranchList WalkBranch(Node* start, qsizetype sizeHint = 0, bool withKeys = true);

// The walk of start, returned to the caller; the session keeps its nodes too as BranchNodes.
BranchList BuildBranchList(shell::Session& session, Node* start, bool withKeys = true);

} // namespace quillmar::outline
