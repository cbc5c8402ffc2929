#include "session/DatabaseLock.h"
#include "session/TreeLoader.h"
#include "store/RecordDate.h"
#include "store/Schema.h"
#include "support/SessionFixture.h"

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::store;

namespace {

const QString kObsolete =
    QStringLiteral("Your 'Tree View' of the database is obsolete ... We will refresh it now.");

// Two copies of the program on one file, sharing one clock.
struct TwoCopies : ::testing::Test
{
    test::TempDir dir;
    test::ManualClock clock;
    test::SessionParts one{&clock};
    test::SessionParts two{&clock};
    shell::Session& a = *one.session;
    shell::Session& b = *two.session;
    QString path;
    QString root;

    void SetUp() override
    {
        path = dir.file(QStringLiteral("shared.xrd"));
        ASSERT_TRUE(test::seed(a, path));
        ASSERT_TRUE(test::openAndLoad(b, path));
        root = a.outline.item(1)->key();
    }
    QString lockText(shell::Session& s)
    {
        s.store.FindNodeRecord(SpecialKey::DocsTreeLocking);
        return s.store.NodeRS.text(Field::NodeLockedDateTime);
    }
};

} // namespace

TEST_F(TwoCopies, TheLockExcludesAndIsReleased)
{
    ASSERT_TRUE(content::BidForDBLock(a));
    EXPECT_NE(lockText(a), RecordDate::zeroText());
    // B cannot take a held lock in one step.
    EXPECT_EQ(content::LockDBNow(b), content::LockWrite::Lost);
    content::UnlockDBNow(a);
    EXPECT_EQ(lockText(a), RecordDate::zeroText());
    EXPECT_EQ(content::LockDBNow(b), content::LockWrite::Done);
    EXPECT_EQ(content::LockDBNow(a), content::LockWrite::Lost);
    content::UnlockDBNow(b);
    EXPECT_EQ(clock.slept, 0);
}

TEST_F(TwoCopies, ADeadHoldersLockIsTakenOverAfterTwentyPauses)
{
    ASSERT_TRUE(content::BidForDBLock(a)); // and A never releases it
    const QString held = lockText(a);
    clock.advanceSeconds(5);
    ASSERT_TRUE(content::BidForDBLock(b));
    EXPECT_EQ(clock.slept, 20 * 500);
    EXPECT_NE(lockText(b), held);
}

TEST_F(TwoCopies, AStaleCopyIsToldAndReloadsAndLosesNothing)
{
    test::addBranch(a, root, QStringLiteral("K20000000"), QStringLiteral("from A"));
    ASSERT_TRUE(content::BidForDBLock(b));
    EXPECT_TRUE(content::Rejected(b));
    ASSERT_EQ(two.dialogs.messages.size(), 1);
    EXPECT_EQ(two.dialogs.messages[0].request.message, kObsolete);
    EXPECT_EQ(two.dialogs.messages[0].request.title, QStringLiteral("Database Synchronization"));
    EXPECT_EQ(two.dialogs.messages[0].request.image, QStringLiteral("Database"));
    EXPECT_EQ(lockText(b), RecordDate::zeroText());                  // released by the refusal
    EXPECT_NE(b.outline.item(QStringLiteral("K20000000")), nullptr); // reloaded
    EXPECT_EQ(b.currentNode, b.outline.item(1));

    // The repeated command goes ahead and stores both branches.
    ASSERT_TRUE(content::BidForDBLock(b));
    ASSERT_FALSE(content::Rejected(b));
    test::addBranch(b, root, QStringLiteral("K30000000"), QStringLiteral("from B"));
    content::UnlockDBNow(b);
    const QString stored = test::storedTree(a);
    EXPECT_TRUE(stored.contains(QStringLiteral("from A")));
    EXPECT_TRUE(stored.contains(QStringLiteral("from B")));
    // And now A is the stale one.
    ASSERT_TRUE(content::BidForDBLock(a));
    EXPECT_TRUE(content::Rejected(a));
    EXPECT_NE(a.outline.item(QStringLiteral("K30000000")), nullptr);
}

TEST_F(TwoCopies, StampsDoNotDependOnClocksOrTiming)
{
    // Both stores happen within the same second, and B's own clock runs an hour ahead.
    test::ManualClock ahead(clock.now().addSecs(3600));
    test::SessionParts fast(&ahead);
    ASSERT_TRUE(test::openAndLoad(*fast.session, path));
    shell::Session& f = *fast.session;

    ASSERT_TRUE(content::BidForDBLock(f));
    ASSERT_FALSE(content::Rejected(f));
    test::addBranch(f, root, QStringLiteral("K40000000"), QStringLiteral("fast clock"));
    content::UnlockDBNow(f);

    // A's clock is an hour behind the stored stamp now; it must still see that it is stale.
    ASSERT_TRUE(content::BidForDBLock(a));
    EXPECT_TRUE(content::Rejected(a));
    ASSERT_TRUE(content::BidForDBLock(a));
    ASSERT_FALSE(content::Rejected(a));
    test::addBranch(a, root, QStringLiteral("K50000000"), QStringLiteral("slow clock"));
    content::UnlockDBNow(a);

    // The fast copy, whose stamp is "later" by its clock, is still told its view is old.
    ASSERT_TRUE(content::BidForDBLock(f));
    EXPECT_TRUE(content::Rejected(f));
    EXPECT_NE(f.outline.item(QStringLiteral("K50000000")), nullptr);
    EXPECT_NE(f.outline.item(QStringLiteral("K40000000")), nullptr);
}

TEST_F(TwoCopies, TheSameDifferenceIsHandledOnce)
{
    test::addBranch(a, root, QStringLiteral("K20000000"), QStringLiteral("x"));
    // B's reload cannot catch up when its refresh fails to change TreeStamp: simulate by
    // checking twice against the remembered pair.
    b.RejectedStoredStamp = a.TreeStamp;
    b.RejectedOwnStamp = b.TreeStamp;
    ASSERT_TRUE(content::BidForDBLock(b));
    EXPECT_FALSE(content::Rejected(b));
    content::UnlockDBNow(b);
    EXPECT_TRUE(two.dialogs.messages.isEmpty());
}

TEST_F(TwoCopies, LatestViewWithACurrentOutlineSaysNothing)
{
    content::GetLatestViewOfTree(b);
    EXPECT_TRUE(two.dialogs.allTexts().isEmpty());
    EXPECT_EQ(lockText(b), RecordDate::zeroText());
    test::addBranch(a, root, QStringLiteral("K20000000"), QStringLiteral("new"));
    content::GetLatestViewOfTree(b);
    EXPECT_EQ(two.dialogs.allTexts(), QStringList{kObsolete});
    EXPECT_NE(b.outline.item(QStringLiteral("K20000000")), nullptr);
}

TEST_F(TwoCopies, ATakenOverHolderNeitherReleasesNorStores)
{
    ASSERT_TRUE(content::BidForDBLock(a));
    ASSERT_FALSE(content::Rejected(a));
    // A stops showing signs of life; B takes the lock over after twenty pauses.
    clock.advanceSeconds(30);
    ASSERT_TRUE(content::BidForDBLock(b));
    const QString bsLock = lockText(b);
    // A wakes up: its refresh finds the lock gone, its release leaves B's lock alone, and its
    // store is refused and its view refreshed instead of overwriting.
    EXPECT_FALSE(content::KeepDBLock(a));
    content::UnlockDBNow(a);
    EXPECT_EQ(lockText(a), bsLock);
    a.OwnLockText = QStringLiteral("46000.5"); // as if it still believed it held the lock
    EXPECT_EQ(test::addBranch(a, root, QStringLiteral("K20000000"), QStringLiteral("late")),
              nullptr);
    EXPECT_EQ(one.dialogs.allTexts(), QStringList{kObsolete});
    EXPECT_EQ(test::storedTree(a).contains(QStringLiteral("late")), false);
    EXPECT_EQ(lockText(a), bsLock);
    content::UnlockDBNow(b);
    EXPECT_EQ(lockText(b), RecordDate::zeroText());
}

TEST_F(TwoCopies, AHeldLockWithANullStampIsTakenOverAfterThePauses)
{
    ASSERT_TRUE(a.store.NotesDB.exec(QStringLiteral(
        "UPDATE DocumentsTreeNodes SET NodeLastModDateTime = NULL, NodeLockedDateTime = '46000.25' "
        "WHERE NodeKeyValue = '~DocsTreeLocking'")));
    ASSERT_TRUE(content::BidForDBLock(b));
    EXPECT_EQ(clock.slept, 20 * 500);
    EXPECT_EQ(lockText(b), b.OwnLockText);
}

TEST_F(TwoCopies, ABranchAnotherCopyAddsDuringALoadIsNotTakenForALostOne)
{
    // B reads the stored outline; A's add (record and structure in one commit) lands before B
    // has built its outline from what it read.
    QString text;
    ASSERT_TRUE(outline::ReadStoredTree(b, &text));
    ASSERT_NE(test::addBranch(a, root, QStringLiteral("K20000000"), QStringLiteral("from A")),
              nullptr);
    outline::LoadDatabaseBlob(b, text);
    EXPECT_EQ(b.outline.item(QStringLiteral("K20000000")), nullptr);
    EXPECT_TRUE(two.dialogs.allTexts().isEmpty());
    EXPECT_EQ(b.TreeChangeCount, 0);
    // Its next change finds its view stale and shows A's branch in its place.
    ASSERT_TRUE(content::BidForDBLock(b));
    EXPECT_TRUE(content::Rejected(b));
    EXPECT_EQ(b.outline.item(QStringLiteral("K20000000"))->parent(), b.outline.item(1));
}
