/*
 * Runs the commands that add, rename and delete branches on a seeded database and compares the
 * results in the outline in memory, the node records and the stored tree text. The commands act on
 * the session's current node, so a test clicks a node first and then calls the command. Questions
 * and notices go to a recorder that answers them and keeps their texts; it is cleared before a
 * step whose messages are counted. Two tests need no session: the one for display texts and the
 * one for the list of picture files.
 */
#include "branches/Branches.h"
#include "database/OpenDatabase.h"
#include "database/SelectableImages.h"
#include "session/Selection.h"
#include "session/TreeImages.h"

#include "session/DatabaseLock.h"
#include "session/TreeWriter.h"
#include "store/Schema.h"
#include "support/SessionFixture.h"
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace quillmar;

namespace {

// Starts from an outline holding just the root 'Home' and finds nodes by full path, such as 'Home
// ~ Garden', because their keys are drawn at random and not known beforehand.
struct BranchFixture : test::SeededFixture
{
    void SetUp() override { seedDatabase(QStringLiteral("Home"), false); }
    outline::Node* at(const QString& fullPath)
    {
        // Outline positions run from 1 to count() inclusive, with the root at 1. The first match
        // wins, so of two nodes with the same path the later one cannot be reached this way.
        for (int i = 1; i <= s.outline.count(); ++i)
            if (s.outline.item(i)->fullPath() == fullPath)
                return s.outline.item(i);
        return nullptr;
    }
    // Clicks the node at parentPath and adds relative to it. With option 0 that node becomes the
    // parent; with 1 or 2 the new branch goes beside it, so parentPath then names a sibling.
    outline::Node* add(const QString& parentPath, const QString& title, int option = 0)
    {
        editing::NodeClick(s, at(parentPath));
        // A successful add leaves the new branch current, which is why currentNode is the added
        // node here.
        return branches::AddBranch(s, {title, option}).done() ? s.currentNode : nullptr;
    }
    // Gives the direct children in outline order. The path must exist, since the result of at() is
    // used without a null check.
    QStringList childTexts(const QString& p)
    {
        QStringList t;
        for (const auto* c : at(p)->childList())
            t << c->text();
        return t;
    }
    // Asks the database and not the outline, through a record set of its own, so the position of
    // s.store.NodeRS is left alone.
    bool recordExists(const QString& key)
    {
        store::RecordSet rs;
        rs.open(s.store.NotesDB, store::NotesTable(), {{store::Field::NodeKeyValue, key}});
        return rs.recordCount() > 0;
    }
};

} // namespace

TEST(Branches, DisplayTexts)
{
    // A dot followed by three characters is cut off with them, so 'x.txt' shows as 'x', while
    // 'a.bc' and 'abc.' stay whole. Cutting '.doc' would leave nothing, so the key is shown
    // instead.
    struct Case
    {
        const char* title;
        const char* shown;
    } cases[] = {{"x.txt", "x"},
                 {"a.bc", "a.bc"},
                 {"abc.", "abc."},
                 {".doc", "K12345678"},
                 {"Plans", "Plans"}};
    for (const Case& c : cases)
        EXPECT_EQ(editing::DisplayText(QString::fromLatin1(c.title), QStringLiteral("K12345678")),
                  QString::fromLatin1(c.shown))
            << c.title;
}

TEST_F(BranchFixture, AddingPlacesAndStoresTheBranch)
{
    outline::Node* garden = add(QStringLiteral("Home"), QStringLiteral("Garden"));
    ASSERT_NE(garden, nullptr);
    EXPECT_EQ(s.currentNode, garden);
    EXPECT_TRUE(garden->key().startsWith(QLatin1Char('K')));
    EXPECT_TRUE(recordExists(garden->key()));
    EXPECT_TRUE(test::storedTree(s).contains(QStringLiteral("Garden")));
    // Zero pending changes means that the add has already written the outline, which the stored
    // tree text above confirms.
    EXPECT_EQ(s.TreeChangeCount, 0);
    // Beans goes inside Garden first; the next two adds click Beans and place their branch on
    // either side of it, so all three end up as children of Garden.
    add(QStringLiteral("Home ~ Garden"), QStringLiteral("Beans"));
    add(QStringLiteral("Home ~ Garden ~ Beans"), QStringLiteral("Apples"), 2);  // just above Beans
    add(QStringLiteral("Home ~ Garden ~ Beans"), QStringLiteral("Carrots"), 1); // just below
    EXPECT_EQ(childTexts(QStringLiteral("Home ~ Garden")),
              (QStringList{"Apples", "Beans", "Carrots"}));
    // The record keeps the full title; the outline shows it without the extension.
    outline::Node* file = add(QStringLiteral("Home"), QStringLiteral("notes.txt"));
    EXPECT_EQ(file->text(), QStringLiteral("notes"));
    // Moves NodeRS to the record of this key; the two reads below depend on that position.
    s.store.FindNodeRecord(file->key());
    EXPECT_EQ(s.store.NodeRS.text(store::Field::NodeTitle), QStringLiteral("notes.txt"));
    EXPECT_EQ(s.store.NodeRS.text(store::Field::NodeLockedDateTime),
              QStringLiteral("00000.0000000000000000000"));
}

TEST_F(BranchFixture, RefusalsAndSortedPlacement)
{
    add(QStringLiteral("Home"), QStringLiteral("Garden"));
    add(QStringLiteral("Home ~ Garden"), QStringLiteral("Beans"));
    // Drops the messages of the setup, so that last() below can only be the refusal.
    parts.dialogs.clear();
    // A duplicate title among the children of the current node is refused.
    EXPECT_EQ(add(QStringLiteral("Home ~ Garden"), QStringLiteral("Beans")), nullptr);
    EXPECT_EQ(
        parts.dialogs.messages.last().request.message,
        QStringLiteral(
            "You already have an entry with the title 'Beans' ... Please try another title."));
    // "Just below" checks the current node's children, not its siblings.
    EXPECT_NE(add(QStringLiteral("Home ~ Garden ~ Beans"), QStringLiteral("Beans"), 1), nullptr);
    // A sibling of the root is refused; the root itself stays current.
    parts.dialogs.clear();
    EXPECT_EQ(add(QStringLiteral("Home"), QStringLiteral("Next to root"), 1), nullptr);
    EXPECT_EQ(parts.dialogs.messages.last().request.message,
              QStringLiteral("You cannot perform this operation on the 'Root' of the tree!"));
    EXPECT_EQ(s.currentNode, s.outline.item(1));

    // Under a sorted parent a placement above or below ends in alphabetical order, after the
    // notice.
    s.outline.setSorted(at(QStringLiteral("Home ~ Garden")), true);
    parts.dialogs.clear();
    // Beans is the first child at this point. Added below it, Aardvark would come second; the
    // sorted parent puts it first instead.
    outline::Node* b = at(QStringLiteral("Home ~ Garden"))->child();
    editing::NodeClick(s, b);
    ASSERT_TRUE(branches::AddBranch(s, {QStringLiteral("Aardvark"), editing::kAddBelow}).done());
    EXPECT_EQ(parts.dialogs.messages.last().request.title, QStringLiteral("New Item Placement"));
    EXPECT_EQ(at(QStringLiteral("Home ~ Garden"))->child()->text(), QStringLiteral("Aardvark"));
    EXPECT_TRUE(
        at(QStringLiteral("Home ~ Garden ~ Aardvark"))->sorted()); // takes its parent's status
    // No notice for a keyboard add.
    parts.dialogs.clear();
    editing::NodeClick(s, at(QStringLiteral("Home ~ Garden ~ Aardvark")));
    // The trailing false suppresses the placement notice. Garden is still sorted and Zebra is
    // placed beside Aardvark, so the notice would otherwise be due as before.
    ASSERT_TRUE(
        branches::AddBranch(s, {QStringLiteral("Zebra"), editing::kAddBelow, 0, false}).done());
    EXPECT_TRUE(parts.dialogs.messages.isEmpty());
}

TEST_F(BranchFixture, AKeyCollisionDrawsAgainAndASecondOneEndsCleanly)
{
    // The random source gives the same draw twice, then a fresh one.
    parts.random.values = {0.5, 0.5, 0.25};
    // One takes the draw 0.5. Two draws 0.5 as well, meets the key of One and draws again, this
    // time 0.25, which gives it a key of its own.
    outline::Node* first = add(QStringLiteral("Home"), QStringLiteral("One"));
    ASSERT_NE(first, nullptr);
    outline::Node* second = add(QStringLiteral("Home"), QStringLiteral("Two"));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->key(), first->key());
    // Two collisions in a row: nothing is added, no record is left behind.
    parts.random.values = {0.5};
    // Despite its name this is the number of outline nodes before the failed add; the records are
    // counted by the SQL query further down.
    const int records = s.outline.count();
    EXPECT_EQ(add(QStringLiteral("Home"), QStringLiteral("Three")), nullptr);
    EXPECT_EQ(s.outline.count(), records);
    EXPECT_EQ(at(QStringLiteral("Home ~ Three")), nullptr);
    // Counts in the database, because a record left behind without an outline node would not show
    // in the checks above. The two expected rows are One and Two.
    store::Statement branches(
        s.store.NotesDB,
        QStringLiteral("SELECT COUNT(*) FROM DocumentsTreeNodes WHERE NodeType = 'Branch'"));
    ASSERT_EQ(branches.step(), store::Statement::Step::Row);
    EXPECT_EQ(branches.integer(0), 2);
}

TEST_F(BranchFixture, RenameFollowsSortingAndFavorites)
{
    add(QStringLiteral("Home"), QStringLiteral("Garden"));
    add(QStringLiteral("Home ~ Garden"), QStringLiteral("Apples"));
    add(QStringLiteral("Home ~ Garden"), QStringLiteral("Beans"));
    s.outline.setSorted(at(QStringLiteral("Home ~ Garden")), true);
    // Makes a favorite for Apples. It is found by the favorites marker together with the title, so
    // a rename has to change this record too.
    s.store.AddAccessListRecord(QStringLiteral("Apples"), QString(), QString(), QString());
    editing::NodeClick(s, at(QStringLiteral("Home ~ Garden ~ Apples")));
    ASSERT_TRUE(branches::RenameBranch(s, QStringLiteral("Zucchini")).done());
    // As Apples the branch stood before Beans; as Zucchini it has to move behind it, because
    // Garden is sorted.
    EXPECT_EQ(childTexts(QStringLiteral("Home ~ Garden")), (QStringList{"Beans", "Zucchini"}));
    EXPECT_TRUE(
        s.store.FindRecordByKeywordsAndTitle(store::FavoritesMarker(), QStringLiteral("Zucchini")));
    s.store.FindNodeRecord(s.currentNode->key());
    EXPECT_EQ(s.store.NodeRS.text(store::Field::NodeTitle), QStringLiteral("Zucchini"));

    // The root needs the Owner; the command needs a pressed node.
    s.AccessLevel = access::Author;
    s.PressedNodeKey = s.outline.item(1)->key();
    editing::NodeClick(s, s.outline.item(1));
    parts.dialogs.clear();
    branches::RenameCommand(s);
    EXPECT_EQ(parts.dialogs.allTexts(),
              QStringList{"Your Access Level Prohibits The Use Of This Function!"});
    // A branch made current counts as pressed; a double-click clears that.
    editing::NodeClick(s, at(QStringLiteral("Home ~ Garden")));
    EXPECT_EQ(s.PressedNodeKey, at(QStringLiteral("Home ~ Garden"))->key());
    // Puts the session in the state a double-click leaves: a current node but no pressed one. The
    // rename command must then not even ask for a title.
    s.PressedNodeKey.clear();
    parts.dialogs.clear();
    branches::RenameCommand(s);
    EXPECT_TRUE(parts.dialogs.branchRequests.isEmpty());
    // A rename whose record is gone leaves the outline as the record was.
    s.AccessLevel = access::Unprotected;
    // Removes the record of Beans directly, leaving its outline node in place. The rename finds no
    // record to write and reports Failed, and the node must keep its old title.
    s.store.FindNodeRecord(at(QStringLiteral("Home ~ Garden ~ Beans"))->key());
    s.store.NodeRS.deleteCurrent();
    editing::NodeClick(s, at(QStringLiteral("Home ~ Garden")));
    editing::NodeClick(s, at(QStringLiteral("Home ~ Garden ~ Beans")));
    EXPECT_EQ(branches::RenameBranch(s, QStringLiteral("Peas")).outcome, shell::Outcome::Failed);
    EXPECT_NE(at(QStringLiteral("Home ~ Garden ~ Beans")), nullptr);
}

TEST_F(BranchFixture, DeletingALeafAndABranchWithTheirFavorites)
{
    add(QStringLiteral("Home"), QStringLiteral("Garden"));
    outline::Node* apples = add(QStringLiteral("Home ~ Garden"), QStringLiteral("Apples"));
    // The keys are copied now because the nodes leave the outline when they are deleted, while
    // their records are looked up by key afterwards.
    const QString applesKey = apples->key();
    add(QStringLiteral("Home ~ Garden ~ Apples"), QStringLiteral("Seeds"));
    outline::Node* shed = add(QStringLiteral("Home"), QStringLiteral("Shed"));
    const QString shedKey = shed->key();
    s.store.AddAccessListRecord(QStringLiteral("Apples"), QString(), QString(), QString());
    parts.random.values = {0.9};
    s.store.AddAccessListRecord(QStringLiteral("Shed"), QString(), QString(), QString());

    // A leaf: one question; its parent becomes current.
    parts.dialogs.clear();
    editing::NodeClick(s, shed);
    // No answer is queued, so the recorder's own answer applies, which lets the deletion go ahead.
    branches::DeleteCommand(s);
    EXPECT_EQ(parts.dialogs.messages.size(), 1);
    EXPECT_EQ(parts.dialogs.messages[0].request.message,
              QStringLiteral("Delete 'Shed' ... Are You Sure?"));
    EXPECT_EQ(s.currentNode, s.outline.item(1));
    EXPECT_FALSE(recordExists(shedKey));
    EXPECT_FALSE(
        s.store.FindRecordByKeywordsAndTitle(store::FavoritesMarker(), QStringLiteral("Shed")));

    // A branch: two questions, one change counted; the records stay until the outline without
    // them is stored (here at the close rule), so the stored outline never lacks them.
    parts.dialogs.clear();
    // With a limit of 5 a single change does not cause the outline to be stored. That keeps the
    // deletion pending, so the time before and after storing can be checked separately.
    s.SaveTreeEveryN = 5;
    editing::NodeClick(s, at(QStringLiteral("Home ~ Garden")));
    branches::DeleteCommand(s);
    EXPECT_EQ(parts.dialogs.messages.size(), 2);
    EXPECT_EQ(s.TreeChangeCount, 1);
    // Garden takes Apples and Seeds with it and Shed went earlier, so of five nodes only the root
    // is left.
    EXPECT_EQ(s.outline.count(), 1);
    EXPECT_TRUE(recordExists(applesKey));
    EXPECT_EQ(parts.status.statuses.last(),
              QStringLiteral("  ** ... Branch Deleted From Outline (Tree)."));
    ASSERT_TRUE(outline::StoreTreeBeforeClose(s));
    EXPECT_FALSE(recordExists(applesKey));
    EXPECT_FALSE(
        s.store.FindRecordByKeywordsAndTitle(store::FavoritesMarker(), QStringLiteral("Apples")));

    // The root is refused, by menu and by key with their titles.
    parts.dialogs.clear();
    // Deleting Garden made its parent current, so both calls act on the root without another
    // click.
    branches::DeleteCommand(s);
    branches::DeleteKey(s);
    ASSERT_EQ(parts.dialogs.messages.size(), 2);
    EXPECT_EQ(parts.dialogs.messages[0].request.title, QStringLiteral("Deleting Part Of The Tree"));
    EXPECT_EQ(parts.dialogs.messages[1].request.title, QStringLiteral("Deleting Branches"));
}

TEST_F(BranchFixture, AStaleSecondCopyIsRefusedThenSucceeds)
{
    test::SessionParts other(&parts.clock);
    shell::Session& b = *other.session;
    // The second session loads the outline before 'From A' is added, so its copy is out of date by
    // the time it tries to add.
    ASSERT_TRUE(test::openAndLoad(b, path));
    add(QStringLiteral("Home"), QStringLiteral("From A"));
    editing::NodeClick(b, b.outline.item(1));
    const shell::Result stale = branches::AddBranch(b, {QStringLiteral("From B")});
    EXPECT_EQ(stale.outcome, shell::Outcome::Stale);
    EXPECT_EQ(other.dialogs.messages.last().request.title,
              QStringLiteral("Database Synchronization"));
    EXPECT_EQ(stale.message, other.dialogs.messages.last().request.message);
    // The same call succeeds the second time, because the refusal has brought this session up to
    // date with the file.
    EXPECT_TRUE(branches::AddBranch(b, {QStringLiteral("From B")}).done());
    // A third session reads the file afresh. Three nodes, Home, 'From A' and 'From B', show that
    // neither add overwrote the other.
    test::SessionParts reader;
    ASSERT_TRUE(test::openAndLoad(*reader.session, path));
    EXPECT_EQ(reader.session->outline.count(), 3);
}

TEST_F(BranchFixture, SelectablePicturesCanBeSwitchedOffAndStayOff)
{
    // A new database lets the user choose pictures.
    EXPECT_TRUE(s.UserSelectableImages);
    editing::NodeClick(s, at(QStringLiteral("Home")));
    // The third value is the chosen picture, here 42, which is kept as long as pictures are
    // selectable.
    ASSERT_TRUE(branches::AddBranch(s, {QStringLiteral("Picked"), editing::kAddInside, 42}).done());
    EXPECT_EQ(at(QStringLiteral("Home ~ Picked"))->image(), 42);

    database::SwitchSelectableImages(s); // "Yes": off, and the database is opened again
    EXPECT_EQ(
        parts.dialogs.messages.last().request.message,
        QStringLiteral("Home ... Tree Images Are Currently Selectable ...  Change the Status?"));
    EXPECT_FALSE(s.UserSelectableImages);
    // With the choice switched off the picture follows from the structure: Home has a child and
    // shows the folder, Picked has none and shows the note instead of 42.
    EXPECT_EQ(at(QStringLiteral("Home"))->image(), editing::kFolderPicture);
    EXPECT_EQ(at(QStringLiteral("Home ~ Picked"))->image(), editing::kNotePicture);
    ASSERT_EQ(database::ReOpenCurrentDatabase(s), database::OpenResult::Opened);
    EXPECT_FALSE(s.UserSelectableImages); // the switched-off state survives the re-opening

    database::SwitchSelectableImages(s);
    EXPECT_TRUE(s.UserSelectableImages);
    s.AccessLevel = access::Author;
    parts.dialogs.clear();
    database::SwitchSelectableImages(s);
    EXPECT_EQ(parts.dialogs.allTexts(),
              QStringList{"Your Access Level Prohibits The Use Of This Function!"});
}

TEST(TreeImages, CustomPicturesTakeTheFirstNinetyFilesInAlphabeticalOrder)
{
    test::TempDir home;
    QDir(home.path()).mkdir(QStringLiteral("TreeIcons (Do Not Remove)"));
    const QDir folder(QDir(home.path()).filePath(QStringLiteral("TreeIcons (Do Not Remove)")));
    // Creates icon119.ico first and icon000.ico last, so the order of creation differs from the
    // alphabetical one. The padding to three digits makes text order equal number order.
    for (int i = 0; i < 120; ++i) {
        QFile f(
            folder.filePath(QStringLiteral("icon%1.ico").arg(119 - i, 3, 10, QLatin1Char('0'))));
        f.open(QIODevice::WriteOnly);
    }
    // A file of another type in the same folder, which must not be taken for a picture.
    QFile(folder.filePath(QStringLiteral("readme.txt"))).open(QIODevice::WriteOnly);
    // The environment belongs to the whole process. Without putting the value back, later tests
    // would look for their home in a temporary folder that is gone.
    const QByteArray saved = qgetenv("QUILLMAR_HOME");
    qputenv("QUILLMAR_HOME", home.path().toUtf8());
    const QStringList files = editing::CustomTreeImageFiles();
    qputenv("QUILLMAR_HOME", saved);
    ASSERT_EQ(files.size(), 90);
    QStringList sorted = files;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(files, sorted);
    EXPECT_TRUE(files.first().endsWith(QLatin1String(".ico")));
}
