/*
 * Carries a branch of the outline to another place by writing it to a transfer file and reading
 * that file back at the target. DropBranch and MoveBranchByKey turn a drop or a key into a
 * MoveRequest and hand it to MoveOrCopyBranch, which checks the request again before it acts. The
 * copy and paste steps take no node of their own: they work on session.currentNode, so it is set
 * to the branch before the copy and to the target before the paste. Nodes are found again by key
 * after the copy step, since that step can refresh the outline. A finished move or copy is
 * recorded in the session's history with its old and new place.
 */
#include "MoveCopy.h"

#include "Transfer.h"
#include "session/Access.h"
#include "session/AddBranch.h"
#include "session/Guards.h"
#include "session/NoteText.h"
#include "session/Sealing.h"
#include "session/Selection.h"
#include "session/Session.h"
#include "session/TreeLoader.h"

#include <QFile>

namespace quillmar::transfer {

using outline::Node;

namespace {

const QString kMoving = QStringLiteral("Moving");

QString heading(bool copy)
{
    return copy ? QStringLiteral("Copying Items On The Tree")
                : QStringLiteral("Moving Items On The Tree");
}

// Why branch cannot go at target as addOption says; empty when it can.
QString refusal(shell::Session& session, Node* branch, Node* target, int addOption)
{
    // Inside the root is a lawful place, so a target that is the root is refused only for options
    // above 0, which would put the branch beside it.
    Node* root = session.outline.item(1);
    if (branch == root || (target == root && addOption > 0))
        return editing::RootRefusalText();
    // Climbs from the target to the top. Meeting the branch on the way means the target is the
    // branch or lies below it, and a move would then take its own target out of the outline.
    for (Node* n = target; n; n = n->parent()) {
        if (n == branch)
            return QStringLiteral("You cannot Move/Copy an ") + session.ItemWord +
                   QStringLiteral(" within itself!");
    }
    return QString();
}

// The words for the question DropBranch asks. An option other than 0, 1 or 2 has no words and
// leaves that part of the question empty.
QString positionWord(int addOption)
{
    switch (addOption) {
    case 0:
        return QStringLiteral("Inside Of");
    case 1:
        return QStringLiteral("Just Below");
    case 2:
        return QStringLiteral("Just Above");
    default:
        return QString();
    }
}

// Where a branch stands now, to put it back there.
Placement placeOf(Node* node)
{
    // The place is told by a neighbour's key, not by a pointer or a number. Of A, B, C under P, B
    // is "next after A", A is "previous to B", and an only child is "child of P". The sibling
    // above is tried first, so the last of several siblings also finds its way back.
    if (Node* before = node->previous())
        return {before->key(), outline::Relationship::Next};
    if (Node* after = node->next())
        return {after->key(), outline::Relationship::Previous};
    return {node->parent() ? node->parent()->key() : QString(), outline::Relationship::Child};
}

} // namespace

shell::Result MoveOrCopyBranch(shell::Session& session, const MoveRequest& request)
{
    const shell::CommandScope scope(session);
    if (!content::CheckEdits(session))
        return scope.refused();
    outline::Outline& tree = session.outline;
    Node* branch = tree.item(request.branchKey);
    Node* target = tree.item(request.targetKey);
    if (branch)
        session.currentNode = branch; // the copy acts on the current branch
    if (!TransferAllowed(session) || !branch || !target)
        return scope.refused();
    if (branch == target) {
        session.messages.inform(
            kMoving, heading(request.copy),
            QStringLiteral("'") + branch->text() + QStringLiteral("' cannot be ") +
                (request.copy ? QStringLiteral("copied") : QStringLiteral("moved")) +
                QStringLiteral(" onto itself; choose another branch."));
        return scope.refused();
    }
    const QString why = refusal(session, branch, target, request.addOption);
    if (!why.isEmpty()) {
        session.messages.inform(kMoving, heading(request.copy), why);
        return scope.refused();
    }
    // A plain branch going into a protected one: asked whether it joins that protection.
    Node* newParent = request.addOption == editing::kAddInside ? target : target->parent();
    bool protect = false;
    // A move among the same siblings leaves the surroundings as they were, so the question is put
    // only for a copy or for a new parent. A refusal here ends the command before anything was
    // written or removed.
    if (newParent && (request.copy || newParent != branch->parent()) &&
        !content::AskToJoinProtection(
            session, branch->text(),
            content::IsSealed(content::UserFieldsOf(session, request.branchKey)), newParent->key(),
            &protect))
        return scope.refused();
    // Describes a place as the parent's key and the key of the sibling above. An empty parent key
    // means no parent, and an empty second key means first among its siblings. It is used before
    // and after the transfer, so both ends of the change are told in the same terms.
    const auto parentAndBefore = [&tree](const QString& key, QString* parent, QString* after) {
        const Node* n = tree.item(key);
        *parent = n && n->parent() ? n->parent()->key() : QString();
        *after = n && n->previous() ? n->previous()->key() : QString();
    };
    history::Change change{.kind = request.copy ? history::Kind::Copy : history::Kind::Move,
                           .key = request.branchKey,
                           .title = branch->text()};
    // The old place has to be read now: after a move's removal below, the branch has no parent or
    // siblings to ask.
    parentAndBefore(request.branchKey, &change.fromParent, &change.fromAfter);
    const shell::Result copied = CopyBranchToTransferFile(session);
    if (!copied.done())
        return copied; // a stale outline was refreshed: nothing moves
    // Kept in a local so that putting the branch back and deleting the file at the end both name
    // the file written by this copy step.
    const QString file = session.TransferFileName;
    Placement home;
    if (!request.copy) {
        // Its records stay; the paste brings the nodes back under their keys.
        branch = tree.item(request.branchKey);
        // Both lines must come before the removal: placeOf reads the branch's neighbours, and the
        // current node must not be left pointing at a node that is taken out.
        home = placeOf(branch);
        session.currentNode = tree.item(request.targetKey);
        tree.remove(branch);
    }
    // Looked up by key again because the pointer dates from before the copy and the removal.
    target = tree.item(request.targetKey);
    if (!target) {
        session.messages.plain(
            QStringLiteral("Target ") + session.ItemWord +
            QStringLiteral(" is no longer on the Tree ... Pasting to the Root."));
        target = tree.item(1);
    }
    // The paste is given no target; it works at the current node.
    session.currentNode = target;
    // A copy's new records are sealed as they are written, a move's own records by the store
    // that records the move (in its transaction either way).
    session.ImportJoinsProtection = protect && request.copy;
    if (protect && !request.copy)
        session.PendingJoins << request.branchKey;
    shell::Result pasted = PasteBranchFromTransferFile(session, request.addOption, true);
    if (!pasted.done())
        session.PendingJoins.clear(); // nothing moved; a move done is sealed by its store
    // The last test matters: if the branch's key is in the outline already, loading it from the
    // file again would bring it in twice.
    if (!request.copy && !pasted.done() && !tree.item(request.branchKey)) {
        // The outline matches the stored one again once the branch is back in its place.
        const Loaded back = LoadBranchData(session, file, false, home, false);
        if (back.PastedTopNode) {
            editing::NodeClick(session, back.PastedTopNode);
            session.messages.inform(kMoving, heading(false),
                                    QStringLiteral("'") + back.PastedTopNode->text() +
                                        QStringLiteral("' could not be moved ... it is back where "
                                                       "it was."));
        } else {
            // The stored outline still has it where it was.
            outline::RefreshTreeNow(session);
        }
    }
    // The file is deleted only here because the way back after a failed move still reads it.
    QFile::remove(file);
    if (pasted.done()) {
        // A copy has new keys, so the history must name the new top node. A move keeps its key,
        // and change.key is right already.
        if (request.copy && session.currentNode)
            change.key = session.currentNode->key(); // the copy's top
        parentAndBefore(change.key, &change.toParent, &change.toAfter);
        session.history.record(change);
    }
    return pasted;
}

shell::Result DropBranch(shell::Session& session, const QString& draggedKey,
                         const QString& targetKey, int addOption)
{
    const shell::CommandScope scope(session);
    if (!content::CheckEdits(session) || shell::RefusedWhileResults(session))
        return scope.refused();
    session.ImportingBranch = false;
    if (access::AccessDenied(session, access::Author))
        return scope.refused();
    outline::Outline& tree = session.outline;
    Node* dragged = tree.item(draggedKey);
    if (!dragged)
        return scope.refused();
    Node* target = targetKey.isEmpty() ? nullptr : tree.item(targetKey);
    if (!target) {
        editing::NodeClick(session, dragged); // dropped on no branch: only selects it
        return scope.refused();
    }
    if (target == dragged)
        return scope.refused();
    // Read once, so that the refusal's heading, the question and the request below all speak of
    // the same mode.
    const bool copy = session.DragCopies;
    // Checked before the question, so nobody is asked to confirm a move that would be refused
    // afterwards.
    const QString why = refusal(session, dragged, target, addOption);
    if (!why.isEmpty()) {
        session.messages.inform(kMoving, heading(copy), why);
        return scope.refused();
    }
    session.status.setContentsNotice(dragged->text() + QStringLiteral(" ... ") + target->text(),
                                     shell::NoticeColour::Navy);
    // Dragging "Ideas" just below "Plans" asks: You are about to Move 'Ideas' ... Just Below ...
    // 'Plans' ... Continue?
    if (!session.messages.ask(
            kMoving, heading(copy),
            QStringLiteral("You are about to ") +
                (copy ? QStringLiteral("Copy") : QStringLiteral("Move")) + QStringLiteral(" '") +
                dragged->text() + QStringLiteral("' ... ") + positionWord(addOption) +
                QStringLiteral(" ... '") + target->text() + QStringLiteral("' ... Continue?")))
        return scope.refused();
    // Keys are passed on, not the nodes found above, so the nodes are looked up afresh after the
    // user has answered.
    return MoveOrCopyBranch(session, {draggedKey, targetKey, addOption, copy});
}

QString DragText(const QString& draggedText, const QString& targetText, bool overBranch)
{
    return draggedText + QStringLiteral(" ---> ") +
           (overBranch ? targetText : QStringLiteral("Nowhere"));
}

bool MoveCopySwitchCommand(shell::Session& session)
{
    if (shell::RefusedWhileResults(session) || session.outline.count() == 0)
        return false;
    const QString question =
        session.DragCopies ? QStringLiteral("Drag and Drop Currently Results in 'COPYING' Branches"
                                            " ... Change to 'MOVING' Branches ?")
                           : QStringLiteral("Drag And Drop Currently Results in 'MOVING' Branches"
                                            " ... Change to 'COPYING' Branches ?");
    if (!session.messages.ask(kMoving, QStringLiteral("Drag And Drop Branches On The Tree"),
                              question))
        return false;
    session.DragCopies = !session.DragCopies;
    return true;
}

QString MoveCopyTooltip(bool copies)
{
    return copies ? QStringLiteral(
                        "Change The Effect of Drag/Drop On The Tree - Currently COPIES Branches")
                  : QStringLiteral(
                        "Change The Effect of Drag/Drop On The Tree - Currently MOVES Branches");
}

shell::Result MoveBranchByKey(shell::Session& session, KeyMove move)
{
    const shell::CommandScope scope(session);
    Node* node = session.currentNode;
    if (!node || !session.store.DBIsOpen || shell::RefusedWhileResults(session) ||
        access::AccessDenied(session, access::Author))
        return scope.refused();
    Node* parent = node->parent();
    if (!parent) {
        session.messages.inform(kMoving, heading(false), editing::RootRefusalText());
        return scope.refused();
    }
    // In a sorted parent only Up and Down are pointless; Out and In change the parent and stay
    // allowed.
    if ((move == KeyMove::Up || move == KeyMove::Down) && parent->sorted()) {
        session.messages.inform(kMoving, heading(false),
                                QStringLiteral("*** The ") + session.ItemWord +
                                    QStringLiteral(" containing this ") + session.ItemWord +
                                    QStringLiteral(" is Sorted ... its place follows its title."));
        return scope.refused();
    }
    // The request's copy flag stays false, so a key moves the branch even while the drag and drop
    // switch stands on copying.
    MoveRequest request;
    request.branchKey = node->key();
    // With siblings A, B, C and B current, Up asks for "above A" and gives B, A, C; Down asks for
    // "below C" and gives A, C, B; In puts B inside A. At the edge, where the needed sibling is
    // missing, the move is refused without a message.
    switch (move) {
    case KeyMove::Up:
        if (!node->previous())
            return scope.refused();
        request.targetKey = node->previous()->key();
        request.addOption = editing::kAddAbove;
        break;
    case KeyMove::Down:
        if (!node->next())
            return scope.refused();
        request.targetKey = node->next()->key();
        request.addOption = editing::kAddBelow;
        break;
    case KeyMove::Out:
        request.targetKey = parent->key();
        request.addOption = editing::kAddBelow; // beside the root: refused as a drop would be
        break;
    case KeyMove::In:
        if (!node->previous())
            return scope.refused();
        request.targetKey = node->previous()->key();
        request.addOption = editing::kAddInside;
        break;
    }
    return MoveOrCopyBranch(session, request);
}

} // namespace quillmar::transfer
