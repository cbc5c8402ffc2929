/*
 * Opens or closes the current node's branch, or selects its parent. Both branch commands share one
 * guarded routine that ends by passing the unchanged current node to NodeClick; moving up has its
 * own shorter check.
 */
#include "Navigation.h"

#include "session/BranchList.h"
#include "session/Guards.h"
#include "session/NoteText.h"
#include "session/Selection.h"
#include "session/Session.h"

namespace quillmar::navigation {

using editing::NodeClick;
using outline::Node;

namespace {

// The common refusals of the outline commands; true when the command may go on.
bool outlineCommandAllowed(shell::Session& session)
{
    // CheckEdits runs first, even when a later test then refuses; once all pass, the caller may
    // use currentNode without a null test.
    return content::CheckEdits(session) && !shell::RefusedWhileResults(session) &&
           session.store.DBIsOpen && session.outline.count() > 0 && session.currentNode;
}

void setBranchExpanded(shell::Session& session, bool expanded)
{
    if (!outlineCommandAllowed(session))
        return;
    Node* node = session.currentNode;
    for (Node* n : outline::WalkBranch(node).nodes)
        session.outline.setExpanded(n, expanded);
    // Has to follow the loop, which would otherwise close the root again.
    if (!expanded && node == session.outline.item(1))
        session.outline.setExpanded(node, true); // the root stays open, its branches closed
    session.EditsPending = false;
    NodeClick(session, node);
}

} // namespace

void ExpandBranch(shell::Session& session)
{
    setBranchExpanded(session, true);
}

void CollapseBranch(shell::Session& session)
{
    setBranchExpanded(session, false);
}

void MoveUpOneLevel(shell::Session& session)
{
    // With no current node, or at the root, the test stops before RefusedWhileResults is called.
    if (session.currentNode && session.currentNode->parent() &&
        !shell::RefusedWhileResults(session))
        NodeClick(session, session.currentNode->parent());
}

} // namespace quillmar::navigation
