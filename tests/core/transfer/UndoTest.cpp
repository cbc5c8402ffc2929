// Undo and redo of this session's structural changes.

#include "history/Undo.h"
#include "TransferFixture.h"
#include "transfer/MoveCopy.h"

#include <gtest/gtest.h>

using namespace quillmar;
using test::TransferFixture;
namespace Field = store::Field;

namespace {

// Makes structural changes in one session, then undoes and redoes them, comparing text snapshots
// of the outline and its records. The first test walks six changes back and forward again. The
// second lets another session on the same file delete branches that the undo steps depend on, so
// that each undo is refused. Both clear the history first, so the undo list holds only the test's
// own changes and can be checked down to empty.
struct UndoFixture : TransferFixture
{
    // The outline in order with keys, and every record's title and note.
    std::string snapshot()
    {
        // The lines stay in outline order, so a branch in the wrong place makes two snapshots
        // differ, as does a changed key, sort flag, title or note.
        QStringList all;
        for (int i = 1; i <= s.outline.count(); ++i) {
            const outline::Node* n = s.outline.item(i);
            all << n->fullPath() + QLatin1Char('|') + n->key() + QLatin1Char('|') +
                       (n->sorted() ? QStringLiteral("sorted|") : QStringLiteral("|")) +
                       field(n->key(), Field::NodeTitle) + QLatin1Char('|') +
                       field(n->key(), Field::NodeDocumentAttributes);
        }
        return all.join(QLatin1Char('\n')).toStdString();
    }
    // Children in order, for the places moves come back to.
    std::string order()
    {
        return children(QStringLiteral("Home")).join(QLatin1Char(',')).toStdString();
    }
};

} // namespace

TEST_F(UndoFixture, ChangesUndoneAndRedoneGiveTheSameOutlineAndRecords)
{
    // Without this, the undo text would not be empty after the six undos below.
    s.history.clear(); // the fixture's own branches
    const std::string start = snapshot();
    const std::string startOrder = order();
    add(QStringLiteral("Home"), QStringLiteral("Notes"));
    select(QStringLiteral("Home ~ Notes"));
    ASSERT_TRUE(branches::RenameBranch(s, QStringLiteral("Journal")).done());
    // The last value false asks for a move, and the later call with true for a copy. Plans leaves
    // Home here, so its undo must also restore the order of Home's children.
    ASSERT_TRUE(transfer::MoveOrCopyBranch(s, {key(QStringLiteral("Home ~ Plans")),
                                               key(QStringLiteral("Home ~ Ideas")), 0, false})
                    .done());
    select(QStringLiteral("Home ~ Ideas"));
    ASSERT_TRUE(branches::SetSortStatus(s, true, false).done());
    ASSERT_TRUE(transfer::MoveOrCopyBranch(s, {key(QStringLiteral("Home ~ Ideas ~ Sub 1")),
                                               key(QStringLiteral("Home ~ Journal")), 0, true})
                    .done());
    select(QStringLiteral("Home ~ Ideas ~ Sub 2"));
    ASSERT_TRUE(branches::DeleteBranch(s, false).done());
    const std::string end = snapshot();
    EXPECT_EQ(history::UndoText(s), QStringLiteral("Undo Delete 'Sub 2'"));

    // Six matches the changes above: add, rename, move, sort, copy and delete. They are undone
    // from the last to the first, and a failure prints the step's index.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(history::Undo(s).done()) << i;
    EXPECT_EQ(snapshot(), start);
    EXPECT_EQ(order(), startOrder);
    EXPECT_EQ(history::UndoText(s), QString());
    // The add was undone last, so it is the first to be redone. It carries the name Notes, since
    // the rename to Journal came after it.
    EXPECT_EQ(history::RedoText(s), QStringLiteral("Redo Add 'Notes'"));
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(history::Redo(s).done()) << i;
    // The snapshot contains keys, so the redone add and copy must give their branches the same
    // keys as the first time.
    EXPECT_EQ(snapshot(), end);
    // What is stored is what shows.
    test::SessionParts other;
    ASSERT_TRUE(test::openAndLoad(*other.session, path));
    EXPECT_EQ(other.session->outline.count(), s.outline.count());
    // A new change ends the redo list.
    ASSERT_TRUE(history::Undo(s).done());
    // The undo just before leaves one step to redo. Without it the redo list would already be
    // empty after six redos, and this check would prove nothing.
    add(QStringLiteral("Home"), QStringLiteral("Late"));
    EXPECT_EQ(history::RedoText(s), QString());
}

TEST_F(UndoFixture, AnUndoTheOutlineNoLongerAllowsIsRefusedAndChangesNothing)
{
    s.history.clear(); // the fixture's own branches
    select(QStringLiteral("Home ~ Plans"));
    ASSERT_TRUE(branches::RenameBranch(s, QStringLiteral("Goals")).done());
    // The undo list now holds the rename and, above it, this move. Undoing the move needs Ideas as
    // the place to return to.
    ASSERT_TRUE(transfer::MoveOrCopyBranch(s, {key(QStringLiteral("Home ~ Ideas ~ Sub 2")),
                                               key(QStringLiteral("Home ~ Goals")), 0, false})
                    .done());
    // Another computer deletes Ideas, where Sub 2 came from, and then Goals (with Sub 2, the
    // branch this copy shows: its view is brought up to date all the same).
    test::SessionParts other;
    // The other session loads after both changes, so it already has Goals with Sub 2 beneath it.
    ASSERT_TRUE(test::openAndLoad(*other.session, path));
    shell::Session& o = *other.session;
    // select works on s, so the branch to delete in the other session is chosen with NodeClick.
    // Deletions made there add nothing to the undo list of s.
    editing::NodeClick(o, o.outline.itemByFullPath(QStringLiteral("Home ~ Ideas")));
    ASSERT_TRUE(branches::DeleteBranch(o, false).done());
    parts.dialogs.clear();
    // Nothing here reloads s after the other session's deletion, so the undo itself has to find
    // out that Ideas is gone.
    EXPECT_EQ(history::Undo(s).outcome, shell::Outcome::Refused);
    ASSERT_FALSE(parts.dialogs.messages.isEmpty());
    EXPECT_TRUE(parts.dialogs.messages.last().request.message.contains(
        QStringLiteral("was moved from is no longer in the outline")))
        << parts.dialogs.messages.last().request.message.toStdString();
    EXPECT_NE(at(QStringLiteral("Home ~ Goals ~ Sub 2")), nullptr);         // nothing else changed
    // The refused move is dropped rather than kept for another try, which brings the older rename
    // to the top.
    EXPECT_EQ(history::UndoText(s), QStringLiteral("Undo Rename 'Plans'")); // it left the list
    editing::NodeClick(o, o.outline.itemByFullPath(QStringLiteral("Home ~ Goals")));
    ASSERT_TRUE(branches::DeleteBranch(o, false).done());

    // Emptied again so that the last message belongs to the second refusal, not the first.
    parts.dialogs.clear();
    EXPECT_EQ(history::Undo(s).outcome, shell::Outcome::Refused);
    // The message uses the branch's current name, Goals, while the undo text above names it Plans,
    // as it was before the rename.
    EXPECT_TRUE(parts.dialogs.messages.last().request.message.contains(
        QStringLiteral("'Goals' is no longer in the outline")));
    // Both steps were refused and both are gone, so nothing is left to undo.
    EXPECT_EQ(history::UndoText(s), QString());
}
