/*
 * Tests the commands that act on the current node, and the opening and creating of databases
 * around them. The fixture builds one small outline, and a test usually selects a node with
 * NodeClick, calls a command that works on s.currentNode, and then checks the nodes, the command
 * flags in s and the recorded dialogs. Questions are answered from a queue that is filled before
 * the call. The later tests close the database, copy and damage the file, and open the copy to see
 * what is rebuilt.
 */
#include "editing/Selection.h"
#include "editing/TreeImages.h"
#include "outline/TreeStore.h"
#include "outline/TreeText.h"
#include "search/ContentsList.h"
#include "shell/SettingsStore.h"
#include "store/OpenDatabase.h"
#include "store/Schema.h"
#include "store/Sqlite.h"
#include "support/SessionFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace quillmar;

namespace {

// Seeds a database with six nodes: the root "Projects" holds K2 "b" and K3 "a", K2 holds K4 "z"
// and K5 "y", and K4 holds K6 "deep". The siblings are added against the alphabet, so that sorting
// has a visible effect. K3 is a leaf, K4 has children only and K2 has grandchildren, which are the
// cases the commands tell apart.
struct SelectionFixture : test::SeededFixture
{
    // The root's key is not chosen here as K2 to K6 are, so it is read from the outline after
    // seeding.
    QString root;

    void SetUp() override
    {
        seedDatabase(QStringLiteral("Projects"), false);
        root = s.outline.item(1)->key();
        s.UserSelectableImages = false;
        // A parent has to be in the outline before its children, so the order of these calls
        // matters.
        test::addBranch(s, root, QStringLiteral("K2"), QStringLiteral("b"));
        test::addBranch(s, root, QStringLiteral("K3"), QStringLiteral("a"));
        test::addBranch(s, QStringLiteral("K2"), QStringLiteral("K4"), QStringLiteral("z"));
        test::addBranch(s, QStringLiteral("K2"), QStringLiteral("K5"), QStringLiteral("y"));
        test::addBranch(s, QStringLiteral("K4"), QStringLiteral("K6"), QStringLiteral("deep"));
        editing::UpdateImagesOnTree(s);
        // Messages from the seeding are dropped, so that the tests can count from zero.
        parts.dialogs.clear();
    }
    // Finds a node by key. The result must not be kept over a reopening, which builds the outline
    // anew.
    outline::Node* n(const char* key) { return s.outline.item(QString::fromLatin1(key)); }
    // Texts of the direct children in their present order, which shows whether a branch was
    // sorted. The key must exist, since the node is used without a check.
    QStringList children(const char* key)
    {
        QStringList t;
        for (const auto* c : n(key)->childList())
            t << c->text();
        return t;
    }
};

} // namespace

TEST_F(SelectionFixture, ClickSetsTheCommandsForLeavesAndBranches)
{
    editing::NodeClick(s, n("K3")); // a leaf
    EXPECT_EQ(s.currentNode, n("K3"));
    EXPECT_FALSE(s.SortCommandEnabled);
    EXPECT_FALSE(s.ExpandCommandsEnabled);
    // KeyList holds the selected node and all nodes below it, so a leaf gives only itself.
    EXPECT_EQ(s.KeyList, QStringList{"K3"});
    EXPECT_EQ(parts.status.notices.last(), QStringLiteral("Entire Database: 6 Branches"));

    editing::NodeClick(s, n("K2"));
    EXPECT_TRUE(s.SortCommandEnabled);
    EXPECT_TRUE(s.ExpandCommandsEnabled);
    // Depth first: K6 follows its parent K4 before the sibling K5 has its turn.
    EXPECT_EQ(s.KeyList, (QStringList{"K2", "K4", "K6", "K5"}));
    s.AccessLevel = access::Reader;
    // The node is clicked again because the command flags are worked out during the click, with
    // the access level of that moment.
    editing::NodeClick(s, n("K2"));
    EXPECT_FALSE(s.SortCommandEnabled); // a Reader expands and collapses but cannot sort
    EXPECT_TRUE(s.ExpandCommandsEnabled);
}

TEST_F(SelectionFixture, SortStatusAsksOnceOrTwice)
{
    // K4 has children without children of their own: one question.
    editing::NodeClick(s, n("K4"));
    editing::ChangeSortStatus(s);
    EXPECT_EQ(parts.dialogs.messages.size(), 1);
    // The question opens with the text of the node, "z" for K4, not with its key.
    EXPECT_EQ(parts.dialogs.messages[0].request.message,
              QStringLiteral("z ... Currently UnSorted ...  Change the Status?"));
    EXPECT_TRUE(n("K4")->sorted());

    // K2 has grandchildren: two questions; "Yes" sorts every branch below that has children.
    parts.dialogs.clear();
    editing::NodeClick(s, n("K2"));
    // No answer is queued, and the checks show that both questions then count as "Yes".
    editing::ChangeSortStatus(s);
    ASSERT_EQ(parts.dialogs.messages.size(), 2);
    EXPECT_EQ(parts.dialogs.messages[1].request.title, QStringLiteral("Sorting Parts Of The Tree"));
    EXPECT_TRUE(n("K2")->sorted());
    // The children were added as z, y, so this order comes from the sorting.
    EXPECT_EQ(children("K2"), (QStringList{"y", "z"}));
    EXPECT_EQ(s.TreeChangeCount, 0); // counted and stored
    outline::TreeText::Reader reader(test::storedTree(s));
    outline::TreeEntry e;
    bool storedSorted = false;
    // The whole stored structure is read; the flag stays true once the entry for K2 was seen with
    // its sorted mark. && binds tighter than |=, so both conditions belong to one entry.
    while (reader.next(e) == outline::TreeText::Reader::Result::Entry)
        storedSorted |= e.key == QLatin1String("K2") && e.sorted;
    EXPECT_TRUE(storedSorted); // the new status reached the stored structure

    // Unsorting with "No" to the second question changes the node alone.
    parts.dialogs.clear();
    // K2 is still the current node, so no new click is needed. The first answer changes the
    // status, the second keeps the change from going down.
    parts.dialogs.queueAnswer(QStringLiteral("Yes"));
    parts.dialogs.queueAnswer(QStringLiteral("No"));
    editing::ChangeSortStatus(s);
    EXPECT_EQ(parts.dialogs.messages[1].request.message,
              QStringLiteral("After setting this Branch to 'Unsorted', should I set all Branches "
                             "below it to 'Unsorted' also?"));
    EXPECT_FALSE(n("K2")->sorted());
    // K4 was sorted on its own at the start, and the "Yes" for all branches under K2 left it so:
    // the status is set to a value there, not flipped.
    EXPECT_TRUE(n("K4")->sorted());

    // "No" to the first question changes nothing; a Reader is refused.
    parts.dialogs.clear();
    parts.dialogs.queueAnswer(QStringLiteral("No"));
    editing::ChangeSortStatus(s);
    EXPECT_FALSE(n("K2")->sorted());
    // The level used here is Contributor, and the refusal is the only text recorded: no question
    // comes before it.
    s.AccessLevel = access::Contributor;
    parts.dialogs.clear();
    editing::ChangeSortStatus(s);
    EXPECT_EQ(parts.dialogs.allTexts(),
              QStringList{"Your Access Level Prohibits The Use Of This Function!"});
}

TEST_F(SelectionFixture, ExpandCollapseAndUpOneLevel)
{
    editing::NodeClick(s, n("K2"));
    // Opens the node and the branches below it, here K4 as well, and not just one level.
    editing::ExpandBranch(s);
    EXPECT_TRUE(n("K2")->expanded());
    EXPECT_TRUE(n("K4")->expanded());
    editing::NodeClick(s, s.outline.item(1));
    // Collapsing from the root closes K2 and K4 but leaves the root itself open, so the first
    // level stays in view.
    editing::CollapseBranch(s);
    EXPECT_TRUE(s.outline.item(1)->expanded()); // the root stays open
    EXPECT_FALSE(n("K2")->expanded());
    EXPECT_FALSE(n("K4")->expanded());

    editing::NodeClick(s, n("K6"));
    editing::MoveUpOneLevel(s);
    EXPECT_EQ(s.currentNode, n("K4"));
    editing::NodeClick(s, s.outline.item(1));
    // The root has no parent; the command then leaves the selection where it is.
    editing::MoveUpOneLevel(s);
    EXPECT_EQ(s.currentNode, s.outline.item(1));
}

TEST_F(SelectionFixture, OpenRestoresThePositionByTheRules)
{
    const QString path = s.store.OpenDBPath;
    // Selecting K5 sets the position that the reopening below has to restore.
    editing::NodeClick(s, n("K5"));
    ASSERT_EQ(store::OpenDesiredDatabase(s, QStringLiteral("~NONE")), store::OpenResult::Closed);
    EXPECT_EQ(parts.status.notices.last(), store::ClosedStateText());
    // Closing empties the outline, so node pointers taken before this point are no longer usable.
    EXPECT_EQ(s.outline.count(), 0);

    ASSERT_EQ(store::OpenDesiredDatabase(s, path), store::OpenResult::Opened);
    EXPECT_EQ(s.currentNode->key(), QStringLiteral("K5")); // the stored position
    EXPECT_EQ(s.Contents.size(), 6);
    EXPECT_EQ(search::ContentsText(s, 1), QStringLiteral("002 Projects ~ b"));
    // The last of the six lines. K3 comes after everything under K2: Projects, b, z, deep, y, a.
    EXPECT_EQ(search::ContentsText(s, 5), QStringLiteral("006 Projects ~ a"));
    EXPECT_GT(parts.status.contentsChanges, 0);

    // A start-up node path overrides it; a path ending in a separator opens the file.
    ASSERT_EQ(store::OpenDesiredDatabase(s, path + QLatin1Char('/'),
                                         QStringLiteral("Projects ~ b ~ z ~ deep")),
              store::OpenResult::Opened);
    EXPECT_EQ(s.currentNode->key(), QStringLiteral("K6"));

    // "Position On Root" overrides the stored key.
    test::TempDir config;
    shell::SettingsStore settings(config.path());
    settings.setMain(QStringLiteral("Position On Root"), QStringLiteral("Yes"));
    // s outlives this local store, so the pointer is cleared again at the end of the test.
    s.settings = &settings;
    ASSERT_EQ(store::OpenDesiredDatabase(s, path), store::OpenResult::Opened);
    EXPECT_EQ(s.currentNode, s.outline.item(1));
    s.settings = nullptr;
}

TEST_F(SelectionFixture, MissingFilesAndWrongFilesKeepWhatIsOpen)
{
    const QString path = s.store.OpenDBPath;
    const QString missing =
        dir.file(QStringLiteral("a-folder-with-a-rather-long-name/and-a-long-file-name.xrd"));
    EXPECT_EQ(store::OpenDesiredDatabase(s, missing), store::OpenResult::NotOpened);
    // One message, and no question about another file.
    ASSERT_EQ(parts.dialogs.messages.size(), 1);
    EXPECT_TRUE(parts.dialogs.messages[0].request.message.startsWith(
        QStringLiteral("Quillmar could not locate the database '") + store::DisplayPath(missing) +
        QStringLiteral(".")));
    EXPECT_TRUE(store::DisplayPath(missing).contains(QStringLiteral(" ... ")));
    EXPECT_TRUE(s.store.DBIsOpen); // nothing was closed
    EXPECT_EQ(s.outline.count(), 6);
    EXPECT_FALSE(QFile::exists(missing));

    // After File / Close, a missing file brings back the database open last.
    store::CloseCurrentDatabase(s);
    EXPECT_FALSE(s.store.DBIsOpen);
    // Nothing is open at this point, so the missing file leads back to the last database, while
    // the result still reports that the request failed.
    EXPECT_EQ(store::OpenDesiredDatabase(s, missing), store::OpenResult::NotOpened);
    EXPECT_TRUE(s.store.DBIsOpen);
    EXPECT_EQ(s.store.OpenDBPath, QDir::toNativeSeparators(path));

    // A file that is not a notes database: its message, nothing written, the open database
    // stays open.
    const QString junk = dir.file(QStringLiteral("junk.xrd"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("junk");
    f.close();
    parts.dialogs.clear();
    EXPECT_EQ(store::OpenDesiredDatabase(s, junk), store::OpenResult::NotOpened);
    EXPECT_EQ(parts.dialogs.plainMessages,
              QStringList{"DB Open Failure ... file is not a database"});
    EXPECT_EQ(QFileInfo(junk).size(), 4);
    EXPECT_TRUE(s.store.DBIsOpen);
    EXPECT_EQ(s.outline.count(), 6);
}

TEST_F(SelectionFixture, CreatingANewDatabaseTakesTheSeedingRoad)
{
    const QString fresh = dir.file(QStringLiteral("Garden.xrd"));
    // The description "Garden" becomes the proposed file name and the text of the only node, the
    // root.
    parts.dialogs.newDatabaseAnswer = {QStringLiteral("Garden"), false};
    parts.dialogs.queueFile(fresh);
    EXPECT_EQ(store::CreateNewDatabase(s), store::OpenResult::Opened);
    EXPECT_EQ(parts.dialogs.fileChoices.last().fileName, QStringLiteral("Garden"));
    EXPECT_EQ(s.outline.count(), 1);
    EXPECT_EQ(s.outline.item(1)->text(), QStringLiteral("Garden"));
    EXPECT_FALSE(s.outline.item(1)->sorted());
    EXPECT_EQ(s.store.OpenDBPath, QDir::toNativeSeparators(fresh));
    // The flag must be down again after the creation, so that it does not reach into the next
    // opening.
    EXPECT_FALSE(s.CreatingNewDB);

    // Replacing an existing file asks first; cancelling the dialog leaves nothing open.
    parts.dialogs.newDatabaseAnswer = {QStringLiteral("Garden again"), true};
    parts.dialogs.queueFile(fresh);
    // Refusing the replacement ends with nothing open, although Garden.xrd was open before the
    // call.
    parts.dialogs.queueAnswer(QStringLiteral("No"));
    EXPECT_EQ(store::CreateNewDatabase(s), store::OpenResult::Closed);
    EXPECT_EQ(parts.dialogs.messages.last().request.message,
              QStringLiteral("This file already exist ... do you want to replace it?"));
    EXPECT_FALSE(s.store.DBIsOpen) << parts.dialogs.allTexts().join('|').toStdString();

    parts.dialogs.newDatabaseAnswer = {};
    EXPECT_EQ(store::CreateNewDatabase(s), store::OpenResult::Closed);
    EXPECT_EQ(s.messages.MessageAnswer, QStringLiteral("Cancel"));

    // A file name that is blank once trimmed is refused; no file is made.
    parts.dialogs.newDatabaseAnswer = {QStringLiteral("Blank"), true};
    parts.dialogs.queueFile(dir.file(QStringLiteral("  ")));
    EXPECT_EQ(store::CreateNewDatabase(s), store::OpenResult::Closed);
    EXPECT_EQ(parts.dialogs.messages.last().request.message,
              QStringLiteral("A file name must be supplied."));
    // The check includes the extension, in case it was added to the two blanks before the test for
    // an empty name.
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("  .xrd"))));
}

TEST_F(SelectionFixture, ADatabaseWithoutStructureIsSeededButTheTutorialIsNot)
{
    const QString path = s.store.OpenDBPath;
    // Take the structure away from a copy named like the tutorial and from a plain one.
    QStringList keysBefore;
    // Positions in the outline run from 1 to count(), with the root at 1.
    for (int i = 1; i <= s.outline.count(); ++i)
        keysBefore << s.outline.item(i)->key();
    for (const QString& name :
         {QStringLiteral("Quillmar Tutorial Database.xrd"), QStringLiteral("bare.xrd")}) {
        const QString copy = dir.file(name);
        store::OpenDesiredDatabase(s, QStringLiteral("~NONE"));
        ASSERT_TRUE(QFile::copy(path, copy));
        {
            // This connection goes past the program's own opening code, and the block ends its
            // life before the copy is opened through s.
            store::SqliteDatabase raw;
            ASSERT_TRUE(raw.open(copy, store::SqliteDatabase::Mode::ReadWrite));
            // The structure and its backup are gone; the lock and picture records remain.
            ASSERT_TRUE(
                raw.exec(QStringLiteral("DELETE FROM DocumentsTreeNodes WHERE NodeKeyValue IN "
                                        "('~DocsTree', '~DocsTreeBAK')")));
        }
        // Gives the text for the root that seeding creates. It is set for both copies, but only
        // bare.xrd gets as far as using it.
        s.NewDBDescription = QStringLiteral("Fresh start");
        const store::OpenResult r = store::OpenDesiredDatabase(s, copy);
        if (name.startsWith(QLatin1String("Quillmar"))) {
            EXPECT_EQ(r, store::OpenResult::Closed);
            EXPECT_FALSE(s.store.DBIsOpen);
        } else {
            // Seeded with a new root; the branches the file still holds are not hidden but put
            // under "Recovered Branches", and stored so.
            EXPECT_EQ(r, store::OpenResult::Opened);
            EXPECT_EQ(s.outline.item(1)->text(), QStringLiteral("Fresh start"));
            ASSERT_EQ(s.outline.item(1)->childList().size(), 1u);
            const outline::Node* recovered = s.outline.item(1)->childList().front();
            EXPECT_EQ(recovered->text(), QStringLiteral("Recovered Branches"));
            // Two new nodes, the root and "Recovered Branches", and the six old ones make eight;
            // the old root is now an ordinary branch.
            EXPECT_EQ(s.outline.count(), 2 + keysBefore.size());
            for (const QString& key : keysBefore)
                EXPECT_NE(s.outline.item(key), nullptr) << key.toStdString();
            // The recovered outline was stored during the opening, so no change is left waiting.
            EXPECT_EQ(s.TreeChangeCount, 0);
            EXPECT_EQ(s.store.OpenDBPath, QDir::toNativeSeparators(copy));
            store::Statement count(
                s.store.NotesDB,
                QStringLiteral("SELECT COUNT(*) FROM DocumentsTreeNodes WHERE "
                               "NodeKeyValue IN ('~DocsTreeLocking', '~DocsTreeSTI')"));
            ASSERT_EQ(count.step(), store::Statement::Step::Row);
            EXPECT_EQ(count.integer(0), 2); // reused, not made twice
        }
    }
}

TEST_F(SelectionFixture, AnOutlineWhoseTwoCopiesAreUnreadableIsRebuiltAndTheLoadFinishes)
{
    const QString copy = dir.file(QStringLiteral("unreadable.xrd"));
    store::OpenDesiredDatabase(s, QStringLiteral("~NONE"));
    ASSERT_TRUE(QFile::copy(path, copy));
    {
        store::SqliteDatabase raw;
        ASSERT_TRUE(raw.open(copy, store::SqliteDatabase::Mode::ReadWrite));
        // Damages the structure and its backup together, so that falling back on the second copy
        // cannot help.
        ASSERT_TRUE(raw.exec(
            QStringLiteral("UPDATE DocumentsTreeNodes SET NodeDocumentDescription = '99zz' "
                           "WHERE NodeKeyValue IN ('~DocsTree', '~DocsTreeBAK')")));
    }
    parts.status.statuses.clear();
    EXPECT_EQ(store::OpenDesiredDatabase(s, copy), store::OpenResult::Opened);
    // No description was given here, so the new root takes the name of the file without its
    // extension.
    EXPECT_EQ(s.outline.item(1)->text(), QStringLiteral("unreadable"));
    for (const QString key : {"K2", "K3", "K4", "K5"})
        EXPECT_NE(s.outline.item(key), nullptr) << key.toStdString();
    // A later status must have replaced the loading message, which shows that the load ran on past
    // that step.
    EXPECT_NE(parts.status.statuses.last(), QStringLiteral("  ** ... Loading Selected Database."));
}
