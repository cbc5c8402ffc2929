/*
 * Flattens a branch into a pre-order list, for the caller alone or also remembered in the session
 * with the outline's shape version, by which a later reader can tell whether the stored nodes
 * still fit.
 */
#include "BranchList.h"

#include "Session.h"

namespace quillmar::outline {

BranchList WalkBranch(Node* start, qsizetype sizeHint, bool withKeys)
{
    BranchList list;
    if (!start)
        return list;
    if (withKeys)
        list.keys.reserve(sizeHint);
    list.nodes.reserve(size_t(sizeHint));
    // Pre-order with an explicit stack: deep outlines must not exhaust the call stack.
    std::vector<std::pair<Node*, size_t>> stack;
    if (withKeys)
        list.keys << start->key();
    list.nodes.push_back(start);
    stack.emplace_back(start, 0);
    while (!stack.empty()) {
        auto& [node, next] = stack.back();
        if (next >= node->childList().size()) {
            stack.pop_back();
            continue;
        }
        // next must advance before the push below: emplace_back may move the stack's storage,
        // which leaves node and next dangling.
        Node* child = node->childList()[next++];
        if (withKeys)
            list.keys << child->key();
        list.nodes.push_back(child);
        // Leaves are listed but not stacked: A with children B (child C) and D gives A, B, C, D.
        if (child->children() > 0) {
            list.hasSubBranches = true;
            stack.emplace_back(child, 0);
        }
    }
    return list;
}

BranchList BuildBranchList(shell::Session& session, Node* start, bool withKeys)
{
    BranchList list = WalkBranch(start, session.outline.count(), withKeys);
    session.BranchNodes = list.nodes;
    session.BranchListShape = session.outline.shapeVersion();
    return list;
}

} // namespace quillmar::outline
