/*
 * Steps back and forth through two lists of changes kept in the session, done and undone. Undo and
 * Redo share step, which copies the last change of one list, has replay carry it out with ordinary
 * branch commands, and moves it to the other list on success. replay either deletes a branch into
 * the trash, restores one from it, or alters one still in the outline. The trash entry's id
 * travels inside the change and links a removal to its restore.
 */
#include "Undo.h"

#include "branches/Branches.h"
#include "session/AddBranch.h"
#include "session/DatabaseLock.h"
#include "session/Guards.h"
#include "session/Selection.h"
#include "session/Session.h"
#include "session/Trash.h"
#include "transfer/MoveCopy.h"
#include "transfer/Transfer.h"

namespace quillmar::history {

namespace {

QString verb(Kind kind)
{
    switch (kind) {
    case Kind::Add:
        return QStringLiteral("Add");
    case Kind::Rename:
        return QStringLiteral("Rename");
    case Kind::Delete:
        return QStringLiteral("Delete");
    case Kind::Move:
        return QStringLiteral("Move");
    case Kind::Copy:
        return QStringLiteral("Copy");
    case Kind::Sort:
        return QStringLiteral("Sort Status Of");
    }
    return {};
}

QString caption(const std::deque<Change>& list, const QString& word)
{
    if (list.empty())
        return {};
    const Change& c = list.back();
    // A rename is captioned with its old title in both directions: 'Draft' renamed to 'Final'
    // gives "Undo Rename 'Draft'" and later "Redo Rename 'Draft'".
    const QString title = c.kind == Kind::Rename ? c.oldTitle : c.title;
    return word + QLatin1Char(' ') + verb(c.kind) + QStringLiteral(" '") + title +
           QLatin1Char('\'');
}

// Sets the replaying mark for one undo or redo.
struct Replaying
{
    explicit Replaying(shell::Session& s) : session(s) { session.history.replaying = true; }
    ~Replaying() { session.history.replaying = false; }
    shell::Session& session;
};

// The refused outcome is what makes step drop the change, as the message promises, so replay
// returns it unaltered.
shell::Result cannot(shell::Session& session, bool undo, const QString& why)
{
    session.messages.inform(QStringLiteral("Moving"),
                            undo ? QStringLiteral("Undoing A Change")
                                 : QStringLiteral("Redoing A Change"),
                            why +
                                (undo ? QStringLiteral(" ... the change cannot be undone")
                                      : QStringLiteral(" ... the change cannot be made again")) +
                                QStringLiteral(", and it is taken off the list."));
    return {shell::Outcome::Refused, {}};
}

QString gone(const QString& title)
{
    return QStringLiteral("The branch '") + title + QStringLiteral("' is no longer in the outline");
}

// Selects the branch with key; false when it is gone.
bool select(shell::Session& session, const QString& key)
{
    outline::Node* node = session.outline.item(key);
    if (!node)
        return false;
    // DeleteBranch and RenameBranch are given no key and work on the current branch, so success
    // means that the click really ended on node.
    editing::NodeClick(session, node);
    return session.currentNode == node;
}

// Deletes the current branch into the trash; trashId: its entry, 0 when no copy was kept (the
// user agreed to delete it for good).
shell::Result deleteKept(shell::Session& session, int* trashId)
{
    // Relies on the front entry being the newest and on ids growing. With 7 in front before the
    // delete and 8 after it, the change keeps 8; with 7 still in front it keeps 0. An empty trash
    // counts as 0.
    const auto newestId = [&session] {
        const QList<trash::Entry> kept = trash::Entries(session.store.OpenDBPath);
        return kept.isEmpty() ? 0 : kept.front().id;
    };
    const int before = newestId();
    const shell::Result result = branches::DeleteBranch(session, false);
    if (result.done()) {
        const int newest = newestId();
        *trashId = newest > before ? newest : 0;
    }
    return result;
}

// Moves the branch with key to follow after under parent (as SpotAfter places it).
shell::Result placeAt(shell::Session& session, const QString& key, const QString& parent,
                      const QString& after)
{
    const transfer::Spot spot = transfer::SpotAfter(session, parent, after, key);
    return transfer::MoveOrCopyBranch(session, {key, spot.targetKey, spot.addOption, false});
}

// Makes change undone (undo) or again (redo); the change is updated for the other list.
shell::Result replay(shell::Session& session, Change& c, bool undo)
{
    outline::Outline& tree = session.outline;
    // Undoing an Add or Copy and redoing a Delete are the same work; restores below is the exact
    // reverse, so no change matches both.
    const bool removes = (undo && (c.kind == Kind::Add || c.kind == Kind::Copy)) ||
                         (!undo && c.kind == Kind::Delete);
    const bool restores = (undo && c.kind == Kind::Delete) ||
                          (!undo && (c.kind == Kind::Add || c.kind == Kind::Copy));
    if (removes) {
        if (!select(session, c.key))
            return cannot(session, undo, gone(c.title));
        // A successful delete overwrites trashId in the change, so the step in the other direction
        // restores that very entry.
        return deleteKept(session, &c.trashId);
    }
    if (restores) {
        if (!trash::Find(session.store.OpenDBPath, c.trashId))
            return cannot(session, undo,
                          QStringLiteral("The deleted branch '") + c.title +
                              QStringLiteral("' is no longer kept"));
        return transfer::RestoreDeletedBranch(session, c.trashId);
    }
    // Before a rename is redone the branch still bears its old title, so the message names that
    // one.
    if (!select(session, c.key))
        return cannot(session, undo, gone(c.kind == Kind::Rename && !undo ? c.oldTitle : c.title));
    switch (c.kind) {
    case Kind::Rename:
        return branches::RenameBranch(session, undo ? c.oldTitle : c.newTitle);
    case Kind::Sort:
        return branches::SetSortStatus(session, undo ? c.sortedBefore : c.sortedAfter, false);
    case Kind::Move: {
        const QString& parent = undo ? c.fromParent : c.toParent;
        if (!tree.item(parent))
            return cannot(session, undo,
                          QStringLiteral("The place '") + c.title +
                              QStringLiteral("' was moved from is no longer in the outline"));
        return placeAt(session, c.key, parent, undo ? c.fromAfter : c.toAfter);
    }
    default:
        return {shell::Outcome::Refused, {}};
    }
}

shell::Result step(shell::Session& session, bool undo)
{
    const shell::CommandScope scope(session);
    std::deque<Change>& from = undo ? session.history.done : session.history.undone;
    std::deque<Change>& to = undo ? session.history.undone : session.history.done;
    // These refusals come before anything is taken off a list, so the change stays and can be
    // tried later.
    if (from.empty() || !session.store.DBIsOpen || shell::RefusedWhileResults(session))
        return scope.refused();
    // A copy, so that a trashId written by replay reaches the lists only with the push below.
    Change change = from.back();
    // Judged on the outline as stored: a stale view is refreshed first (told).
    (void)content::Rejected(session);
    if (session.store.LastFindFailed)
        return scope.failed(); // the lock could not be read (told): nothing was changed
    shell::Result result;
    {
        const Replaying replaying(session);
        // Made on the outline as stored: a stale view is refreshed and the change tried again.
        result = shell::RepeatWhileStale([&] { return replay(session, change, undo); }, 3);
    }
    if (result.done()) {
        // With A and B done, undoing leaves A in done and puts B last in undone, first to be
        // redone. The back must still be the change copied above, so nothing run by replay may
        // alter this list. An outcome other than done or refused leaves the change in place for
        // another try.
        from.pop_back();
        to.push_back(change);
    } else if (result.outcome == shell::Outcome::Refused) {
        from.pop_back(); // impossible now (told): it leaves the list
    }
    return result;
}

} // namespace

QString UndoText(shell::Session& session)
{
    return caption(session.history.done, QStringLiteral("Undo"));
}

QString RedoText(shell::Session& session)
{
    return caption(session.history.undone, QStringLiteral("Redo"));
}

shell::Result Undo(shell::Session& session)
{
    return step(session, true);
}

shell::Result Redo(shell::Session& session)
{
    return step(session, false);
}

} // namespace quillmar::history
