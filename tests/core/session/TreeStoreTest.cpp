/*
 * Exercises the round trip between the outline in memory and its stored text: storing, loading,
 * the change counter that can delay a store, and recovery from damaged text. Cases start from a
 * seeded one-branch database and compare the tree record, its backup and the lock record's stamp
 * with the session. Loading has two steps, ReadStoredTree fetching the text and LoadDatabaseBlob
 * building the outline from it, so a case can plant damaged text with writeRecord or hand its own
 * entries straight to the second step. TreeChangeCount ties both directions together: stores reset
 * it to 0, and a load that had to move or rebuild branches leaves it at 1 so that the next store
 * keeps the result.
 */
#include "model/TreeText.h"
#include "session/TreeLoader.h"
#include "session/TreeWriter.h"
#include "store/RecordDate.h"
#include "store/Schema.h"
#include "support/SessionFixture.h"

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::store;
using outline::Node;

namespace {

struct TreeStoreFixture : test::SeededFixture
{
    // The root's key differs from the short K keys used below: it is read from the outline, whose
    // items count from 1 with the root first.
    QString rootKey() { return s.outline.item(1)->key(); }
    // Writes a structure text (and optionally a backup) directly, as a damaged file would hold.
    void writeRecord(const QString& key, const QString& text)
    {
        // A successful find also leaves NodeRS on that record, so it can be edited in place; a
        // missing one needs addNew and its key.
        if (!s.store.FindNodeRecord(key)) {
            s.store.NodeRS.addNew();
            s.store.NodeRS.setValue(Field::NodeKeyValue, key);
        } else {
            s.store.NodeRS.edit();
        }
        s.store.NodeRS.setValue(Field::NodeDocumentDescription, text);
        // On failure ASSERT_TRUE returns from this helper only; the calling test records the
        // failure but runs on.
        ASSERT_TRUE(s.store.NodeRS.update());
    }
    // Lists the titles in pre-order, each parent before its children, so one list comparison
    // checks both nesting and the order of siblings.
    QStringList titlesInOrder()
    {
        QStringList titles;
        for (const outline::Node* node : outline::WalkBranch(s.outline.item(1)).nodes)
            titles << node->text();
        return titles;
    }
    // Builds one entry with TreeText::append, so handmade texts have the same format as a real
    // store. The defaults describe a closed, unsorted branch with picture 5.
    QString entry(const QString& parent, const QString& key, const QString& title, int picture = 5,
                  bool sorted = false, const QString& tag = QStringLiteral("C"))
    {
        QString text;
        outline::TreeText::append(text, {parent, key, title, tag, picture, sorted});
        return text;
    }
};

} // namespace

TEST_F(TreeStoreFixture, SeedingWritesAOneBranchDatabase)
{
    const QString root = rootKey();
    EXPECT_TRUE(root.startsWith(QLatin1Char('R')));
    EXPECT_EQ(s.outline.count(), 1);
    EXPECT_TRUE(s.outline.item(1)->sorted());
    // The whole text is compared, so the seeded tree must hold this one entry and nothing after
    // it. The root has no parent node; its parent field holds the word Root.
    EXPECT_EQ(test::storedTree(s),
              entry(QStringLiteral("Root"), root, QStringLiteral("Projects"), 1, true));
    for (const QString& key :
         {SpecialKey::DocsTree, SpecialKey::DocsTreeSTI, SpecialKey::DocsTreeLocking, root})
        EXPECT_TRUE(s.store.FindNodeRecord(key)) << key.toStdString();
    ASSERT_TRUE(s.store.FindNodeRecord(root));
    EXPECT_EQ(s.store.NodeRS.text(Field::NodeType), QStringLiteral("Root"));
    EXPECT_EQ(s.store.NodeRS.text(Field::NodeDocumentDescription), QStringLiteral("Projects"));
    ASSERT_TRUE(s.store.FindNodeRecord(SpecialKey::DocsTreeLocking));
    EXPECT_EQ(s.store.NodeRS.text(Field::NodeLockedDateTime), RecordDate::zeroText());
    // The stamp has been through text and back, so it is compared with a tolerance and not bit for
    // bit.
    EXPECT_NEAR(RecordDate::parse(s.store.NodeRS.text(Field::NodeLastModDateTime)).value(),
                s.TreeStamp, 1e-10);
    EXPECT_EQ(s.currentNode, s.outline.item(1));
}

TEST_F(TreeStoreFixture, StoreWritesBothTextsAndTheStampAndReloads)
{
    // Added before "Alpha" on purpose: the second session below can show Alpha first only if the
    // sorted root puts it there.
    Node* a = test::addBranch(s, rootKey(), QStringLiteral("K20000000"), QStringLiteral("beta"));
    test::addBranch(s, rootKey(), QStringLiteral("K30000000"), QStringLiteral("Alpha"));
    test::addBranch(s, QStringLiteral("K20000000"), QStringLiteral("K40000000"),
                    QStringLiteral("child"));
    EXPECT_EQ(s.TreeChangeCount, 0); // interval 1: every change stored
    s.outline.setExpanded(a, true);
    s.currentNode = a;
    // Expanding a branch and making it current are done directly on the session here, not through
    // addBranch, so they need a store of their own to reach the database.
    ASSERT_TRUE(outline::StoreTreeInDB(s));
    EXPECT_EQ(a->tag(), QStringLiteral("E"));
    EXPECT_EQ(s.outline.item(QStringLiteral("K40000000"))->tag(), QStringLiteral("C"));

    const QString text = test::storedTree(s);
    EXPECT_EQ(test::storedTree(s, SpecialKey::DocsTreeBAK), text);
    s.store.FindNodeRecord(SpecialKey::DocsTree);
    const QString stamp = s.store.NodeRS.text(Field::NodeLastModDateTime);
    // The tree record's title field holds the key of the current branch, not a title. The second
    // session below gets it back as StoredPositionKey.
    EXPECT_EQ(s.store.NodeRS.text(Field::NodeTitle), QStringLiteral("K20000000"));
    s.store.FindNodeRecord(SpecialKey::DocsTreeBAK);
    EXPECT_EQ(s.store.NodeRS.text(Field::NodeLastModDateTime), stamp);
    EXPECT_EQ(s.store.NodeRS.text(Field::NodeTitle), QStringLiteral("K20000000"));
    // The lock record must carry the same stamp as the tree and its backup, since other sessions
    // judge by stamps whether their view is old.
    s.store.FindNodeRecord(SpecialKey::DocsTreeLocking);
    EXPECT_EQ(s.store.NodeRS.text(Field::NodeLastModDateTime), stamp);

    // A second session loads the same outline, sorted root first.
    test::SessionParts other;
    ASSERT_TRUE(test::openAndLoad(*other.session, path));
    EXPECT_EQ(other.session->outline.count(), 4);
    EXPECT_EQ(outline::WalkBranch(other.session->outline.item(1)).keys,
              (QStringList{rootKey(), "K30000000", "K20000000", "K40000000"}));
    EXPECT_TRUE(other.session->outline.item(QStringLiteral("K20000000"))->expanded());
    EXPECT_EQ(other.session->StoredPositionKey, QStringLiteral("K20000000"));
    EXPECT_NEAR(other.session->TreeStamp, s.TreeStamp, 1e-10);
}

TEST_F(TreeStoreFixture, SaveIntervalAndCloseRule)
{
    // With an interval of 3 the first two additions only raise the counter to 2 and leave the
    // stored text alone; the third one stores all three branches and resets it to 0.
    s.SaveTreeEveryN = 3;
    const QString before = test::storedTree(s);
    test::addBranch(s, rootKey(), QStringLiteral("K20000000"), QStringLiteral("one"));
    test::addBranch(s, rootKey(), QStringLiteral("K30000000"), QStringLiteral("two"));
    EXPECT_EQ(s.TreeChangeCount, 2);
    EXPECT_EQ(test::storedTree(s), before);
    test::addBranch(s, rootKey(), QStringLiteral("K40000000"), QStringLiteral("three"));
    EXPECT_EQ(s.TreeChangeCount, 0);
    EXPECT_TRUE(test::storedTree(s).contains(QStringLiteral("three")));
    // This fourth branch is again below the interval, so only the store before closing can write
    // it.
    test::addBranch(s, rootKey(), QStringLiteral("K50000000"), QStringLiteral("four"));
    outline::StoreTreeBeforeClose(s);
    EXPECT_TRUE(test::storedTree(s).contains(QStringLiteral("four")));
    EXPECT_EQ(s.TreeChangeCount, 0);
}

TEST_F(TreeStoreFixture, LoaderHandlesOddEntries)
{
    const QString r = rootKey();
    QString text = entry(QStringLiteral("Root"), r, QStringLiteral("Projects"), 1, true);
    text += entry(r, QStringLiteral("K2"), QStringLiteral("zeta"));
    // K404 is the key of no entry, so K3 has no place in the tree. K4 names K3 as its parent and
    // has to move along with it.
    text += entry(QStringLiteral("K404"), QStringLiteral("K3"), QStringLiteral("orphan"));
    text += entry(QStringLiteral("K3"), QStringLiteral("K4"), QStringLiteral("orphan's child"));
    text += entry(r, QStringLiteral("K2"), QStringLiteral("duplicate key"));
    text += entry(r, QStringLiteral("K5"), QStringLiteral("Alpha"), 99);
    s.UserSelectableImages = true;
    // The text is passed in directly, without ReadStoredTree, so the stamp that the load takes
    // over as TreeStamp is set by hand.
    s.StoredTreeStamp = 123.5;
    outline::LoadDatabaseBlob(s, text);
    // The branch whose parent is missing goes under "Recovered Branches" with its child, the
    // user is told, and the next store keeps them; the second K2 is the same record.
    EXPECT_EQ(titlesInOrder(), (QStringList{"Projects", "Alpha", "Recovered Branches", "orphan",
                                            "orphan's child", "zeta"})); // sorted root
    EXPECT_EQ(s.outline.item(QStringLiteral("K5"))->image(), 1);         // 99 is not in the list
    EXPECT_EQ(s.outline.item(QStringLiteral("K2"))->image(), 5);
    EXPECT_EQ(s.TreeStamp, 123.5);
    // Two branches were moved, and the message counts both, but the recovery adds just one pending
    // change.
    EXPECT_EQ(s.TreeChangeCount, 1);
    ASSERT_EQ(parts.dialogs.messages.size(), 1);
    EXPECT_TRUE(
        parts.dialogs.messages[0].request.message.startsWith(QStringLiteral("2 branch(es)")));
    parts.dialogs.clear();

    // Automatic pictures: folder for a parent, note for a leaf, selected picture 4.
    s.UserSelectableImages = false;
    // The same text gives other pictures now, because the stored numbers are ignored: the root's 1
    // becomes 3, and K5's 99 becomes 5.
    outline::LoadDatabaseBlob(s, text);
    EXPECT_EQ(s.outline.item(1)->image(), 3);
    EXPECT_EQ(s.outline.item(QStringLiteral("K5"))->image(), 5);
    EXPECT_EQ(s.outline.item(QStringLiteral("K5"))->selectedImage(), 4);

    // A single entry: the root alone.
    outline::LoadDatabaseBlob(s, entry(QStringLiteral("Root"), r, QStringLiteral("Projects"), 1));
    EXPECT_EQ(s.outline.count(), 1);
}

TEST_F(TreeStoreFixture, ProgressIsShownOnlyWhenThePercentageChanges)
{
    const QString r = rootKey();
    QString text = entry(QStringLiteral("Root"), r, QStringLiteral("Projects"), 1);
    for (int i = 0; i < 2000; ++i)
        text += entry(r, QStringLiteral("K%1").arg(10000000 + i), QStringLiteral("t%1").arg(i));
    // Drops whatever seeding reported, so that only this load is counted.
    parts.status.statuses.clear();
    outline::LoadDatabaseBlob(s, text);
    EXPECT_EQ(s.outline.count(), 2001);
    // Percentages from 0 to 100 give 101 different values, so 102 leaves room for one more
    // message. A report for each entry would give about 2000; the lower bound shows that progress
    // is reported along the way at all.
    EXPECT_LE(parts.status.statuses.size(), 102);
    EXPECT_GE(parts.status.statuses.size(), 50);
    EXPECT_EQ(parts.status.statuses.last(),
              QStringLiteral("  ** ... Loading Selected Database .... 100% Completed."));
    EXPECT_EQ(parts.status.notices.last(), parts.status.statuses.last());
}

TEST_F(TreeStoreFixture, RecoveryFromTheBackup)
{
    // With the interval at 1 this addition is stored at once, which gives the backup the same good
    // text.
    test::addBranch(s, rootKey(), QStringLiteral("K20000000"), QStringLiteral("kept"));
    const QString good = test::storedTree(s);
    struct Case
    {
        const char* name;
        QString damaged;
    } cases[] = {{"empty", QString()},
                 {"zero title length", good.left(good.size() - 20) + QStringLiteral("000")},
                 {"cut short", good.left(good.size() - 3)}};
    for (const Case& c : cases) {
        // Only the main record is damaged. Each pass ends with the good text written back, so the
        // cases do not build on one another.
        writeRecord(SpecialKey::DocsTree, c.damaged);
        QString text;
        ASSERT_TRUE(outline::ReadStoredTree(s, &text));
        outline::LoadDatabaseBlob(s, text);
        EXPECT_EQ(s.outline.count(), 2) << c.name;
        EXPECT_EQ(test::storedTree(s), good) << c.name; // the backup was written back
        // The repaired text is already in the database, so no change is left waiting for a store.
        EXPECT_EQ(s.TreeChangeCount, 0) << c.name;
    }
    // The backup held everything, so nothing was lost and the user is not bothered.
    EXPECT_TRUE(parts.dialogs.allTexts().isEmpty());
}

TEST_F(TreeStoreFixture, BothCopiesDamagedAreRebuiltAroundTheRootRecordAndStored)
{
    // Adding a branch also makes its own record. Those records are what the rebuild works from
    // once both tree texts are unreadable.
    test::addBranch(s, rootKey(), QStringLiteral("K20000000"), QStringLiteral("first"));
    test::addBranch(s, rootKey(), QStringLiteral("K30000000"), QStringLiteral("second"));
    const QString good = test::storedTree(s);
    const QString root = rootKey();
    struct Case
    {
        // The titles are expected in pre-order. In the first case the lost characters belong to
        // the last entry, so "first" keeps its place while "second" comes back under the holder.
        // In the second case no entry can be read, so both branches end up there.
        const char* name;
        QString text;
        QStringList titles;
    } cases[] = {
        {"cut short",
         good.left(good.size() - 4),
         {"Projects", "first", "Recovered Branches", "second"}},
        {"unreadable from the start",
         QStringLiteral("99zz"),
         {"Projects", "Recovered Branches", "first", "second"}},
        // The first entry's key names no record; an entry naming none is left out.
        {"first key damaged",
         entry(QStringLiteral("Root"), QStringLiteral("R99999999"), QStringLiteral("Phantom")) +
             entry(root, QStringLiteral("K20000000"), QStringLiteral("first")) +
             entry(root, QStringLiteral("K77777777"), QStringLiteral("garbage")) +
             QStringLiteral("0"),
         {"Projects", "first", "Recovered Branches", "second"}},
    };
    for (const Case& c : cases) {
        // Each case starts from the same records (the last case's holder made one).
        ASSERT_TRUE(s.store.NotesDB.exec(QStringLiteral(
            "DELETE FROM DocumentsTreeNodes WHERE NodeTitle = 'Recovered Branches'")));
        writeRecord(SpecialKey::DocsTree, c.text);
        // The backup has to be unusable as well, otherwise the load would simply restore it as in
        // the test before.
        writeRecord(SpecialKey::DocsTreeBAK, QStringLiteral("04Root"));
        parts.dialogs.clear();
        QString text;
        ASSERT_TRUE(outline::ReadStoredTree(s, &text));
        outline::LoadDatabaseBlob(s, text);
        // Matters most for the third case, where the text's first entry names R99999999 and the
        // key of the real root record must win.
        EXPECT_EQ(s.outline.item(1)->key(), root) << c.name;
        EXPECT_EQ(titlesInOrder(), c.titles) << c.name;
        EXPECT_EQ(s.TreeChangeCount, 1) << c.name; // stored with the next store
        ASSERT_EQ(parts.dialogs.messages.size(), 1) << c.name;
        EXPECT_TRUE(parts.dialogs.messages[0].request.message.contains(QStringLiteral("damaged")))
            << c.name;
        ASSERT_TRUE(outline::StoreTreeInDB(s)) << c.name;
        // The rebuilt outline must store as a text that reads without repair, and the backup must
        // match it, or the next load would have to recover again.
        EXPECT_TRUE(outline::ReadsCleanly(test::storedTree(s))) << c.name;
        EXPECT_EQ(test::storedTree(s, SpecialKey::DocsTreeBAK), test::storedTree(s)) << c.name;
    }
}

TEST_F(TreeStoreFixture, StoreFailuresAreReported)
{
    // A missing "~DocsTreeLocking" is made by the store; a missing "~DocsTree" is told.
    ASSERT_TRUE(s.store.FindNodeRecord(SpecialKey::DocsTreeLocking));
    // Deletes the record that the find above has just made current.
    ASSERT_TRUE(s.store.NodeRS.deleteCurrent());
    s.TreeChangeCount = 1;
    EXPECT_TRUE(outline::StoreTreeInDB(s));
    EXPECT_TRUE(s.store.FindNodeRecord(SpecialKey::DocsTreeLocking));
    ASSERT_TRUE(s.store.FindNodeRecord(SpecialKey::DocsTree));
    ASSERT_TRUE(s.store.NodeRS.deleteCurrent());
    // Set by hand because no branch was changed; a nonzero count lets the last check tell a kept
    // counter from a reset one.
    s.TreeChangeCount = 1;
    EXPECT_FALSE(outline::StoreTreeInDB(s));
    // value(0) gives an empty string when no message came, so the check fails cleanly without
    // reading past the end of the list.
    EXPECT_EQ(parts.dialogs.plainMessages.value(0),
              QStringLiteral("Critical Failure ... Record for key: ~DocsTree ... not found!"));
    EXPECT_EQ(s.TreeChangeCount, 1); // kept for the next try

    // A title the format cannot hold is never written as a broken entry.
    s.outline.setText(s.outline.item(1), QString(1200, QLatin1Char('x')));
    // Removes the earlier message, so that value(0) below is the one about the title.
    parts.dialogs.clear();
    const QString before = test::storedTree(s);
    EXPECT_FALSE(outline::StoreTreeInDB(s));
    EXPECT_EQ(parts.dialogs.plainMessages.value(0),
              QStringLiteral("Failure occurred while storing Tree in Database !!"));
    EXPECT_EQ(test::storedTree(s), before);
}

TEST_F(TreeStoreFixture, BranchListIsPreOrder)
{
    const QString r = rootKey();
    // The root is seeded as sorted. Unsorted, its children keep the order in which they were
    // added.
    s.outline.setSorted(s.outline.item(1), false);
    test::addBranch(s, r, QStringLiteral("K2"), QStringLiteral("a"));
    test::addBranch(s, QStringLiteral("K2"), QStringLiteral("K3"), QStringLiteral("a1"));
    test::addBranch(s, r, QStringLiteral("K4"), QStringLiteral("b"));
    test::addBranch(s, QStringLiteral("K3"), QStringLiteral("K5"), QStringLiteral("a1x"));
    const outline::BranchList all = outline::BuildBranchList(s, s.outline.item(1));
    // K5 was added last but comes before K4, because the whole of K2's branch (K3, then K5) is
    // listed before K2's next sibling.
    EXPECT_EQ(all.keys, (QStringList{r, "K2", "K3", "K5", "K4"}));
    EXPECT_TRUE(all.hasSubBranches);
    // The call also leaves its nodes in the session. They are checked here, before the next call
    // builds the list of another branch.
    EXPECT_EQ(s.BranchNodes, all.nodes);
    const outline::BranchList leaf =
        outline::BuildBranchList(s, s.outline.item(QStringLiteral("K4")));
    EXPECT_EQ(leaf.keys, QStringList{"K4"});
    EXPECT_FALSE(leaf.hasSubBranches);
}

TEST_F(TreeStoreFixture, AStoreThatCannotFinishWritesNothing)
{
    test::addBranch(s, rootKey(), QStringLiteral("K20000000"), QStringLiteral("kept"));
    const QString backup = test::storedTree(s, SpecialKey::DocsTreeBAK);
    s.store.FindNodeRecord(SpecialKey::DocsTreeLocking);
    const QString stamp = s.store.NodeRS.text(Field::NodeLastModDateTime);
    ASSERT_TRUE(s.store.FindNodeRecord(SpecialKey::DocsTree));
    ASSERT_TRUE(s.store.NodeRS.deleteCurrent());
    // At interval 1 this addition triggers a store, which fails because the tree record has just
    // been deleted. The branch stays in memory only.
    test::addBranch(s, rootKey(), QStringLiteral("K30000000"), QStringLiteral("not stored"));
    EXPECT_EQ(parts.dialogs.plainMessages.value(0),
              QStringLiteral("Critical Failure ... Record for key: ~DocsTree ... not found!"));
    EXPECT_EQ(test::storedTree(s, SpecialKey::DocsTreeBAK), backup); // the backup was not touched
    s.store.FindNodeRecord(SpecialKey::DocsTreeLocking);
    // A newer stamp would make other sessions reload for an outline that was never stored.
    EXPECT_EQ(s.store.NodeRS.text(Field::NodeLastModDateTime), stamp);
    // The failed addition stays counted, so a later store still has it to write.
    EXPECT_EQ(s.TreeChangeCount, 1);
}

TEST_F(TreeStoreFixture, TitlesBeyondAsciiComeBackAsStored)
{
    // The stored text is read in place as UTF-8: accents, characters beyond the BMP and a
    // title that starts with U+FEFF (a character here, not a byte order mark) come back whole.
    const QStringList titles{QString::fromUtf8("Caf\xC3\xA9 \xE2\x82\xAC"),
                             QString::fromUtf8("\xF0\x9F\x93\x9D notes"),
                             QString::fromUtf8("\xEF\xBB\xBF"
                                               "marked")};
    test::addBranch(s, rootKey(), QStringLiteral("K20000000"), titles[0]);
    test::addBranch(s, QStringLiteral("K20000000"), QStringLiteral("K30000000"), titles[1]);
    test::addBranch(s, rootKey(), QStringLiteral("K40000000"), titles[2]);
    ASSERT_TRUE(outline::StoreTreeInDB(s));
    // Reloading replaces the outline, so the checks below see what was stored and not the titles
    // still in memory. Entries follow one another in a single text, so a title read with the wrong
    // length would also upset the entries after it.
    ASSERT_TRUE(outline::LoadStoredOutline(s));
    EXPECT_EQ(s.outline.item(QStringLiteral("K20000000"))->text(), titles[0]);
    EXPECT_EQ(s.outline.item(QStringLiteral("K30000000"))->text(), titles[1]);
    EXPECT_EQ(s.outline.item(QStringLiteral("K40000000"))->text(), titles[2]);
    // The parent key is a separate field of the entry, so this shows that the fields around the
    // non-ASCII titles were split correctly too.
    EXPECT_EQ(s.outline.item(QStringLiteral("K30000000"))->parent()->key(),
              QStringLiteral("K20000000"));
    EXPECT_EQ(s.TreeChangeCount, 0); // nothing needed recovering
}
