#include "transfer/Transfer.h"
#include "TransferFixture.h"
#include "branches/Branches.h"
#include "session/NoteText.h"
#include "session/Selection.h"
#include "store/CedrillaFile.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/SettingsStore.h"
#include "support/SessionFixture.h"
#include "transfer/Cedrilla.h"
#include "transfer/MoveCopy.h"
#include "transfer/TextExport.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace quillmar;
namespace Field = store::Field;

using test::TransferFixture;

TEST_F(TransferFixture, ExportThenImportIntoAnotherDatabaseCarriesTheBranch)
{
    const QString file = dir.file(QStringLiteral("ideas.xrt"));
    select(QStringLiteral("Home ~ Ideas"));
    ASSERT_TRUE(transfer::ExportBranch(s, file).done());
    // One row per node in outline order, the top node's parent outside the branch.
    const transfer::TransferRead read = transfer::ReadTransferFile(file);
    ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
    ASSERT_EQ(read.rows.size(), 3u);
    // The top row names a parent that is not a row of the file, and that is how a reader can tell
    // where the branch begins. The other rows name a key found in an earlier row.
    EXPECT_EQ(read.rows[0].parentKey, key(QStringLiteral("Home")));
    EXPECT_EQ(read.rows[1].parentKey, read.rows[0].key);
    EXPECT_EQ(read.rows[1].title, QStringLiteral("Sub 1"));
    EXPECT_EQ(read.rows[1].attributes, QStringLiteral("hello\nworld"));
    EXPECT_EQ(read.rows[2].title, QStringLiteral("Sub 2"));

    test::SessionParts other;
    // Without a separate range, the target could draw the very keys the file carries, and the
    // checks below for new keys would prove nothing.
    useManyKeys(other, 1);
    shell::Session& o = *other.session;
    ASSERT_TRUE(test::seed(o, dir.file(QStringLiteral("other.xrd")), QStringLiteral("Desk")));
    for (int copy = 0; copy < 2; ++copy) { // importing twice gives two independent copies
        // Needed on each pass: an import leaves the new branch selected, so the second copy would
        // otherwise land inside the first.
        editing::NodeClick(o, o.outline.item(1));
        ASSERT_TRUE(transfer::ImportBranch(o, file, 0).done());
    }
    const outline::Node* desk = o.outline.item(1);
    ASSERT_EQ(desk->children(), 2);
    const outline::Node* first = desk->childList()[0];
    const outline::Node* second = desk->childList()[1];
    // The file's keys serve just to link its rows. Each import gives fresh ones, or the second
    // copy would clash with the first.
    EXPECT_NE(first->key(), second->key());
    EXPECT_NE(first->key(), key(QStringLiteral("Home ~ Ideas")));
    ASSERT_EQ(first->children(), 2);
    const QString sub1 = first->childList()[0]->key();
    EXPECT_EQ(first->childList()[0]->text(), QStringLiteral("Sub 1"));
    // Sets NodeRS to the imported record; the field checks that follow all read from it.
    ASSERT_TRUE(o.store.FindNodeRecord(sub1));
    EXPECT_EQ(o.store.NodeRS.text(Field::NodeTitle), QStringLiteral("Sub 1"));
    EXPECT_EQ(o.store.NodeRS.text(Field::NodeDocumentDescription), QStringLiteral("plan.doc"));
    EXPECT_EQ(o.store.NodeRS.text(Field::NodeDocumentURL), QStringLiteral("/docs/"));
    EXPECT_EQ(o.store.NodeRS.text(Field::NodeDocumentAttributes), QStringLiteral("hello\nworld"));
    EXPECT_EQ(o.store.NodeRS.text(Field::NodeDocumentKeywords), QStringLiteral("<p>hello</p>"));
    // The source record has "secret" here, so an empty value shows that the password was left out
    // and not that it was never set.
    EXPECT_EQ(o.store.NodeRS.text(Field::NodeReadPassword), QString()); // never carried
    EXPECT_EQ(o.currentNode, second); // the imported branch is selected
    EXPECT_TRUE(test::storedTree(o).contains(QStringLiteral("Sub 2")));
    EXPECT_TRUE(QFile::exists(file)); // an imported file stays

    // The root of a database goes inside a branch of another under a branch key.
    const QString whole = dir.file(QStringLiteral("whole.xrt"));
    select(QStringLiteral("Home"));
    ASSERT_TRUE(transfer::ExportBranch(s, whole).done());
    // A database root has no parent branch, so its row carries the word "Root" in place of a key.
    EXPECT_EQ(transfer::ReadTransferFile(whole).rows.front().parentKey, QStringLiteral("Root"));
    editing::NodeClick(o, o.outline.item(1));
    ASSERT_TRUE(transfer::ImportBranch(o, whole, 0).done());
    const outline::Node* home = o.outline.itemByFullPath(QStringLiteral("Desk ~ Home"));
    ASSERT_NE(home, nullptr);
    // Here Home is an ordinary branch below Desk, so it must have a drawn key like any other and
    // not keep its role as a root.
    EXPECT_TRUE(home->key().startsWith(QLatin1Char('K')));
    EXPECT_EQ(home->children(), 2);

    // Cancel on the import's progress: nothing added, nothing stored, and the user is told.
    const int count = o.outline.count();
    const QString stored = test::storedTree(o);
    editing::NodeClick(o, o.outline.item(1));
    other.status.cancelWork = true;
    other.dialogs.clear();
    EXPECT_EQ(transfer::ImportBranch(o, whole, 0).outcome, shell::Outcome::Refused);
    other.status.cancelWork = false;
    // Shows that the cancel came through the import's own progress and that the import did not
    // stop earlier for another reason.
    EXPECT_TRUE(other.status.progressWork.contains(QStringLiteral("Importing ...")));
    EXPECT_EQ(o.outline.count(), count);
    EXPECT_EQ(test::storedTree(o), stored);
    ASSERT_EQ(other.dialogs.messages.size(), 1);
    EXPECT_EQ(other.dialogs.messages[0].request.message,
              QStringLiteral("The import was cancelled; nothing was changed."));

    // And on the export's: no file.
    const QString stopped = dir.file(QStringLiteral("stopped.xrt"));
    parts.status.cancelWork = true;
    parts.dialogs.clear();
    EXPECT_FALSE(transfer::ExportBranch(s, stopped).done());
    parts.status.cancelWork = false;
    // The file must not exist even in part, since a half-written one could later be taken for a
    // whole branch.
    EXPECT_FALSE(QFile::exists(stopped));
    ASSERT_EQ(parts.dialogs.messages.size(), 1);
    EXPECT_EQ(parts.dialogs.messages[0].request.message,
              QStringLiteral("Cancelled; nothing was written or changed."));
}

// A file written by another program: only the transfer columns, rows out of pre-order where
// the format allows it, and more nodes than an old key map held.
TEST_F(TransferFixture, FileOfAnIndependentWriterLoads)
{
    const QString file = dir.file(QStringLiteral("foreign.xrt"));
    {
        store::Database db;
        ASSERT_TRUE(db.open(file, store::Database::Mode::Create));
        // The closing BEGIN puts the thousands of inserts below into one transaction, which the
        // COMMIT ends; one transaction per row would be very slow.
        ASSERT_TRUE(db.exec(QStringLiteral(
            "CREATE TABLE DocumentsTreeNodes (ParentKeyValue TEXT, NodeKeyValue TEXT, "
            "NodeTitle TEXT, NodeTagValue TEXT, NodeDocumentDescription TEXT, NodeType TEXT, "
            "NodeDocumentURL TEXT, NodeDocumentAttributes TEXT, NodeDocumentKeywords TEXT, "
            "NodeImageValue INTEGER, NodeSortValue INTEGER); BEGIN;")));
        // Fills four columns and leaves the others NULL, so the import also has to cope with
        // missing text.
        store::Statement row(db, QStringLiteral("INSERT INTO DocumentsTreeNodes (ParentKeyValue, "
                                                "NodeKeyValue, NodeTitle, NodeSortValue) "
                                                "VALUES (?, ?, ?, ?)"));
        // The statement is prepared once and used for each row; reset makes it ready to be bound
        // again. An ASSERT that fails in here leaves just the lambda.
        const auto insert = [&](const QString& parent, const QString& key, const QString& title,
                                int sorted) {
            row.bind(1, parent);
            row.bind(2, key);
            row.bind(3, title);
            row.bind(4, static_cast<long long>(sorted));
            ASSERT_TRUE(row.run());
            row.reset();
        };
        // X0 is no row of this file, so "T" becomes a top branch. The -1 marks it as sorted.
        insert(QStringLiteral("X0"), QStringLiteral("T"), QStringLiteral("Top"), -1);
        // A row whose parent comes later goes where the row before it went (inside the
        // target).
        insert(QStringLiteral("Late"), QStringLiteral("Orphan"), QStringLiteral("Orphan"), 0);
        // Makes 100 groups of 50: a multiple of 50 hangs below T, the rest below the multiple
        // before it. For i = 137 the parent is G100, since 137 - 37 = 100. Titles are padded to
        // four digits so that alphabetical order is also number order.
        for (int i = 0; i < 5000; ++i)
            insert(i % 50 == 0 ? QStringLiteral("T") : QStringLiteral("G%1").arg(i - i % 50),
                   QStringLiteral("G%1").arg(i), QStringLiteral("n%1").arg(i, 4, 10, QChar('0')),
                   0);
        ASSERT_TRUE(db.exec(QStringLiteral("COMMIT")));
    }
    const int before = s.outline.count();
    const int recordsBefore = records();
    select(QStringLiteral("Home ~ Plans"));
    ASSERT_TRUE(transfer::ImportBranch(s, file, 0).done());
    // 5000 numbered nodes plus Top and Orphan.
    EXPECT_EQ(s.outline.count(), before + 5002);
    const outline::Node* top = at(QStringLiteral("Home ~ Plans ~ Top"));
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top->sorted());
    // 5000 / 50 gives the 100 group heads; the other rows are one level further down.
    EXPECT_EQ(top->children(), 100);
    EXPECT_EQ(top->childList()[0]->text(), QStringLiteral("n0000")); // sorted: alphabetical
    EXPECT_NE(at(QStringLiteral("Home ~ Plans ~ Orphan")), nullptr);
    // This is G50, which holds G51 to G99.
    EXPECT_EQ(at(QStringLiteral("Home ~ Plans ~ Top ~ n0050"))->children(), 49);
    EXPECT_EQ(records(), recordsBefore + 5002);
}

TEST_F(TransferFixture, FileThatCannotBeReadChangesNothing)
{
    const QString notDatabase = dir.file(QStringLiteral("text.xrt"));
    QFile f(notDatabase);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("just some words, certainly not a database file, long enough to be read");
    // Closed before the import, so that the buffered text is in the file when it is read.
    f.close();
    const QString noTable = dir.file(QStringLiteral("empty.xrt"));
    {
        // A proper database that lacks the table of a transfer file. It opens without trouble, so
        // the failure has to be noticed at a later point than for the text file.
        store::Database db;
        ASSERT_TRUE(db.open(noTable, store::Database::Mode::Create));
        ASSERT_TRUE(db.exec(QStringLiteral("CREATE TABLE Other (x TEXT)")));
    }
    // The counts and the stored tree are taken once; both files are measured against the same
    // state.
    const int branches = s.outline.count();
    const int recordsBefore = records();
    const QString treeBefore = test::storedTree(s);
    for (const QString& file : {notDatabase, noTable}) {
        parts.dialogs.clear();
        select(QStringLiteral("Home ~ Plans"));
        // Failed and not Refused: the user did nothing wrong and did not cancel, the work itself
        // could not be done.
        EXPECT_EQ(transfer::ImportBranch(s, file, 0).outcome, shell::Outcome::Failed);
        ASSERT_FALSE(parts.dialogs.plainMessages.isEmpty());
        EXPECT_TRUE(parts.dialogs.plainMessages.front().startsWith(
            QStringLiteral("Error Loading Branch ... ")))
            << parts.dialogs.plainMessages.front().toStdString();
        // The file is to blame, not the branch chosen.
        EXPECT_EQ(parts.dialogs.plainMessages.size(), 1);
        EXPECT_TRUE(parts.dialogs.plainMessages.back().contains(
            QStringLiteral("is damaged or is not a transfer file")));
        EXPECT_EQ(s.outline.count(), branches);
        EXPECT_EQ(records(), recordsBefore);
        EXPECT_EQ(test::storedTree(s), treeBefore);
    }
}

TEST_F(TransferFixture, MoveKeepsKeysAndRecordsCopyMakesNewOnes)
{
    // Keys are noted before the move because the paths change with it, while a moved branch must
    // keep its keys.
    const QString ideas = key(QStringLiteral("Home ~ Ideas"));
    const QString sub1 = key(QStringLiteral("Home ~ Ideas ~ Sub 1"));
    const QString created = field(sub1, Field::NodeCreateDateTime);
    const int recordsBefore = records();
    // The request gives the branch, the target, the placement (0 is inside) and whether to copy.
    ASSERT_TRUE(
        transfer::MoveOrCopyBranch(s, {ideas, key(QStringLiteral("Home ~ Plans")), 0, false})
            .done());
    EXPECT_EQ(key(QStringLiteral("Home ~ Plans ~ Ideas")), ideas);
    EXPECT_EQ(key(QStringLiteral("Home ~ Plans ~ Ideas ~ Sub 1")), sub1);
    // A move keeps the record as it is, password and creation time included. Rebuilding it from
    // the transfer fields would lose both, as the copy further down shows.
    EXPECT_EQ(field(sub1, Field::NodeReadPassword), QStringLiteral("secret"));
    EXPECT_EQ(field(sub1, Field::NodeCreateDateTime), created);
    EXPECT_EQ(records(), recordsBefore);
    // The branch is gone from its old place, and with the unchanged record count that rules out a
    // hidden copy.
    EXPECT_EQ(children(QStringLiteral("Home")), QStringList{QStringLiteral("Plans")});
    EXPECT_EQ(s.currentNode, at(QStringLiteral("Home ~ Plans ~ Ideas")));
    // What is stored loads as moved.
    test::SessionParts again;
    ASSERT_TRUE(test::openAndLoad(*again.session, path));
    EXPECT_NE(again.session->outline.itemByFullPath(QStringLiteral("Home ~ Plans ~ Ideas ~ Sub 2")),
              nullptr);

    // The source now lies inside Plans. Placement 1 puts the copy just below Plans, back at the
    // path Home ~ Ideas, so both paths exist at once.
    ASSERT_TRUE(transfer::MoveOrCopyBranch(s, {ideas, key(QStringLiteral("Home ~ Plans")), 1, true})
                    .done());
    EXPECT_EQ(children(QStringLiteral("Home")),
              (QStringList{QStringLiteral("Plans"), QStringLiteral("Ideas")}));
    const QString copied = key(QStringLiteral("Home ~ Ideas ~ Sub 1"));
    EXPECT_NE(copied, sub1);
    EXPECT_EQ(field(copied, Field::NodeDocumentAttributes), QStringLiteral("hello\nworld"));
    EXPECT_EQ(field(copied, Field::NodeReadPassword), QString()); // a copy carries the note only
    // One new record each for Ideas, Sub 1 and Sub 2.
    EXPECT_EQ(records(), recordsBefore + 3);
    EXPECT_EQ(key(QStringLiteral("Home ~ Plans ~ Ideas ~ Sub 1")), sub1); // the source stays
}

// Tries the drops that cannot be made: moving the root, putting something beside the root, and
// putting a branch inside its own descendant. Each has to be refused with the right text, or with
// none, and leave the stored tree alone.
TEST_F(TransferFixture, DropRefusalsAndTheirTexts)
{
    const QString root = key(QStringLiteral("Home"));
    const QString ideas = key(QStringLiteral("Home ~ Ideas"));
    const QString sub1 = key(QStringLiteral("Home ~ Ideas ~ Sub 1"));
    const QString rootText = QStringLiteral("You cannot perform this operation on the 'Root' of "
                                            "the tree!");
    struct Case
    {
        // Both are node keys, not paths.
        QString dragged, target;
        int addOption;
        QString message; // empty: nothing said
    } cases[] = {
        {root, ideas, 0, rootText},
        {ideas, root, 1, rootText},
        {ideas, root, 2, rootText},
        {ideas, sub1, 0, QStringLiteral("You cannot Move/Copy an Branch within itself!")},
        {ideas, ideas, 0, QString()},
    };
    const QString treeBefore = test::storedTree(s);
    for (const Case& c : cases) {
        parts.dialogs.clear();
        EXPECT_EQ(transfer::DropBranch(s, c.dragged, c.target, c.addOption).outcome,
                  shell::Outcome::Refused);
        if (c.message.isEmpty()) {
            // Dropping a branch on itself is most likely a slip of the mouse and changes nothing,
            // so it is refused without a word.
            EXPECT_TRUE(parts.dialogs.messages.isEmpty());
        } else {
            ASSERT_EQ(parts.dialogs.messages.size(), 1);
            EXPECT_EQ(parts.dialogs.messages[0].request.title,
                      QStringLiteral("Moving Items On The Tree"));
            EXPECT_EQ(parts.dialogs.messages[0].request.message, c.message);
        }
        EXPECT_EQ(test::storedTree(s), treeBefore);
    }
    // Dropped on no branch: the dragged branch is only selected.
    EXPECT_EQ(transfer::DropBranch(s, sub1, QString(), 0).outcome, shell::Outcome::Refused);
    EXPECT_EQ(s.currentNode, at(QStringLiteral("Home ~ Ideas ~ Sub 1")));
    // Inside the root is allowed; answering No changes nothing.
    parts.dialogs.clear();
    // The answer must be queued before the drop, which asks and acts in one call.
    parts.dialogs.queueAnswer(QStringLiteral("No"));
    EXPECT_EQ(transfer::DropBranch(s, sub1, root, 0).outcome, shell::Outcome::Refused);
    ASSERT_EQ(parts.dialogs.messages.size(), 1);
    // The question names both branches and the placement, so a user can see a wrong drop before it
    // happens. Option 0 reads "Inside Of".
    EXPECT_EQ(parts.dialogs.messages[0].request.message,
              QStringLiteral("You are about to Move 'Sub 1' ... Inside Of ... 'Home' ... "
                             "Continue?"));
    EXPECT_EQ(test::storedTree(s), treeBefore);
}

// Drops the same branch beside Plans with each placement and checks the wording and the resulting
// order, then repeats one drop in a sorted parent, where the chosen placement has to give way to
// the alphabet.
TEST_F(TransferFixture, DropPlacesByTheKeysHeldAndBySortedParents)
{
    const QString plans = key(QStringLiteral("Home ~ Plans"));
    struct Case
    {
        // 1 and 2 go just below and just above the target. 3 makes the branch the first child of
        // the target's parent, ahead of Ideas, and has no word of its own, so the question shows
        // nothing between the dots.
        int addOption;
        const char* word;
        QStringList homeChildren;
    } cases[] = {
        {1, "Just Below", {"Ideas", "Plans", "Sub 2"}},
        {2, "Just Above", {"Ideas", "Sub 2", "Plans"}},
        {3, "", {"Sub 2", "Ideas", "Plans"}}, // both keys: first beside the target
    };
    for (const Case& c : cases) {
        // Looked up on each pass, which also proves that the move back at the end of the last pass
        // worked; an empty key would make the drop meaningless.
        const QString sub2 = key(QStringLiteral("Home ~ Ideas ~ Sub 2"));
        ASSERT_FALSE(sub2.isEmpty());
        parts.dialogs.clear();
        ASSERT_TRUE(transfer::DropBranch(s, sub2, plans, c.addOption).done()) << c.word;
        // Nothing was queued, so the scripted dialog goes ahead by itself and the first message is
        // the question.
        EXPECT_EQ(parts.dialogs.messages[0].request.message,
                  QStringLiteral("You are about to Move 'Sub 2' ... ") + QLatin1String(c.word) +
                      QStringLiteral(" ... 'Plans' ... Continue?"));
        EXPECT_EQ(children(QStringLiteral("Home")), c.homeChildren) << c.word;
        // Back for the next case.
        ASSERT_TRUE(
            transfer::MoveOrCopyBranch(s, {sub2, key(QStringLiteral("Home ~ Ideas")), 0, false})
                .done());
    }
    // In a sorted parent the branch takes its alphabetical place, with the notice.
    select(QStringLiteral("Home"));
    // Sorts Home, the branch just selected, which is the parent of the target Plans and so decides
    // the placement.
    ASSERT_TRUE(branches::SetSortStatus(s, true, false).done());
    // Turns the same drop into a copy, which shows in the title of the question and in Sub 1
    // getting a place in Home.
    s.DragCopies = true;
    parts.dialogs.clear();
    ASSERT_TRUE(
        transfer::DropBranch(s, key(QStringLiteral("Home ~ Ideas ~ Sub 1")), plans, 1).done());
    // The question comes first and the sorting notice second, so the indexes below are the order
    // in which the user sees them.
    EXPECT_EQ(parts.dialogs.messages.size(), 2);
    EXPECT_EQ(parts.dialogs.messages[0].request.title, QStringLiteral("Copying Items On The Tree"));
    EXPECT_EQ(parts.dialogs.messages[1].request.message,
              QStringLiteral("*** The Branch containing the target Branch is Sorted ... the "
                             "Branch will have to be placed accordingly."));
    EXPECT_EQ(
        children(QStringLiteral("Home")),
        (QStringList{QStringLiteral("Ideas"), QStringLiteral("Plans"), QStringLiteral("Sub 1")}));
}

// A move takes the branch out and then pastes it. This makes the paste fail in between, the one
// moment when the branch is in neither place and could be lost.
TEST_F(TransferFixture, MoveThatCannotBePastedGoesBackWhereItWas)
{
    const QString plans = key(QStringLiteral("Home ~ Plans"));
    // Plans needs a child to serve as target and has to be sorted, because that is what makes the
    // paste show its notice, the hook for the failure.
    add(QStringLiteral("Home ~ Plans"), QStringLiteral("A"));
    select(QStringLiteral("Home ~ Plans"));
    ASSERT_TRUE(branches::SetSortStatus(s, true, false).done());
    const QString ideas = key(QStringLiteral("Home ~ Ideas"));
    const QString treeBefore = test::storedTree(s);
    // While the paste tells of the sorted parent, the file turns read-only.
    parts.dialogs.onMessage = [this](const shell::MessageRequest& request) {
        if (request.title == QStringLiteral("Pasting Branches To The Tree"))
            s.store.ReadOnly = true;
    };
    // Just "not done" is asked for; which kind of failure it is does not matter here, the restored
    // state does.
    EXPECT_NE(
        transfer::MoveOrCopyBranch(s, {ideas, key(QStringLiteral("Home ~ Plans ~ A")), 1, false})
            .outcome,
        shell::Outcome::Done);
    s.store.ReadOnly = false;
    // Put back with the same key, not as a new branch, so whatever refers to the key still finds
    // it.
    EXPECT_EQ(key(QStringLiteral("Home ~ Ideas")), ideas);
    // The place counts as well: Ideas must be first in Home again and not added at the end.
    EXPECT_EQ(children(QStringLiteral("Home")),
              (QStringList{QStringLiteral("Ideas"), QStringLiteral("Plans")}));
    EXPECT_EQ(children(QStringLiteral("Home ~ Ideas")),
              (QStringList{QStringLiteral("Sub 1"), QStringLiteral("Sub 2")}));
    EXPECT_EQ(test::storedTree(s), treeBefore);
    EXPECT_TRUE(parts.dialogs.allTexts().contains(
        QStringLiteral("'Ideas' could not be moved ... it is back where it was.")));
    EXPECT_EQ(plans, key(QStringLiteral("Home ~ Plans")));
}

// Moves branches with the four key directions. The steps build on each other, so changing one
// alters the start of those after it.
TEST_F(TransferFixture, KeyboardMovesStoreWithoutAQuestion)
{
    using transfer::KeyMove;
    struct Step
    {
        const char* branch;
        KeyMove move;
        const char* after; // the moved branch's path afterwards
    } steps[] = {
        {"Home ~ Plans", KeyMove::Up, "Home ~ Plans"},
        {"Home ~ Plans", KeyMove::In, "Home ~ Plans"}, // no branch above it: nothing happens
        {"Home ~ Ideas ~ Sub 2", KeyMove::Up, "Home ~ Ideas ~ Sub 2"},
        {"Home ~ Ideas ~ Sub 1", KeyMove::In, "Home ~ Ideas ~ Sub 2 ~ Sub 1"},
        {"Home ~ Ideas ~ Sub 2 ~ Sub 1", KeyMove::Out, "Home ~ Ideas ~ Sub 1"},
        {"Home ~ Ideas ~ Sub 2", KeyMove::Down, "Home ~ Ideas ~ Sub 2"},
    };
    // Ideas begins as Sub 1, Sub 2. Up gives Sub 2, Sub 1; In puts Sub 1 below Sub 2; Out brings
    // it back just after Sub 2; Down on Sub 2 ends with Sub 1, Sub 2 again. Home changes once, to
    // Plans, Ideas.
    for (const Step& step : steps) {
        select(QLatin1String(step.branch));
        // The key is taken before the move and looked for at the new path, so a branch recreated
        // with another key would fail. The result of the call itself is not checked, as the second
        // step is meant to do nothing.
        const QString moved = key(QLatin1String(step.branch));
        transfer::MoveBranchByKey(s, step.move);
        EXPECT_EQ(key(QLatin1String(step.after)), moved) << step.branch;
    }
    EXPECT_EQ(children(QStringLiteral("Home")),
              (QStringList{QStringLiteral("Plans"), QStringLiteral("Ideas")}));
    EXPECT_EQ(children(QStringLiteral("Home ~ Ideas")),
              (QStringList{QStringLiteral("Sub 1"), QStringLiteral("Sub 2")}));
    // Unlike a drop, these moves ask nothing.
    EXPECT_TRUE(parts.dialogs.messages.isEmpty());
    EXPECT_EQ(s.TreeChangeCount, 0); // each move was stored
    // Out of a child of the root would put it beside the root.
    select(QStringLiteral("Home ~ Ideas"));
    // Ideas is a child of the root, and a database has one root, so there is no level to move out
    // to.
    EXPECT_FALSE(transfer::MoveBranchByKey(s, KeyMove::Out).done());
    ASSERT_EQ(parts.dialogs.messages.size(), 1);
    EXPECT_EQ(parts.dialogs.messages[0].request.message,
              QStringLiteral("You cannot perform this operation on the 'Root' of the tree!"));
}

TEST_F(TransferFixture, CedrillaRowsCarryTheRichTextOrTheDescription)
{
    const QString file = dir.file(QStringLiteral("home.xtt"));
    // Plans gets a description but no rich text, to see what the export falls back on.
    ASSERT_TRUE(s.store.WriteNodeFields(key(QStringLiteral("Home ~ Plans")),
                                        {{Field::NodeDocumentDescription, "only words"}}));
    // Set to NULL directly in the table so that the export meets a true NULL and not an empty
    // string.
    s.store.NotesDB.exec(QStringLiteral("UPDATE DocumentsTreeNodes SET NodeDocumentKeywords = "
                                        "NULL WHERE NodeTitle = 'Plans'"));
    select(QStringLiteral("Home"));
    ASSERT_TRUE(transfer::ExportBranchCedrilla(s, file).done());
    store::Database db;
    ASSERT_TRUE(db.open(file, store::Database::Mode::ReadOnly));
    // Sorting by rowid gives the order in which the rows were written, and that should be the
    // order of the outline.
    store::Statement rows(db, QStringLiteral("SELECT ParentKeyValue, NodeTitle, NodeTextRTFValue, "
                                             "NodeSortValue FROM Cedrilla32XTPro ORDER BY rowid"));
    QStringList got;
    // Each row becomes one line for comparing. Keys are drawn, so just their first four characters
    // are kept, which also leaves the word "Root" whole.
    while (rows.step() == store::Statement::Step::Row)
        got << rows.text(0).left(4) + QLatin1Char('|') + rows.text(1) + QLatin1Char('|') +
                   rows.text(2) + QLatin1Char('|') + rows.text(3);
    const QString homeKey = key(QStringLiteral("Home")).left(4);
    const QString ideasKey = key(QStringLiteral("Home ~ Ideas")).left(4);
    // Sub 1 has both texts, and its rich text wins over "plan.doc". Plans shows its description,
    // and Sub 2 has neither and stays empty.
    EXPECT_EQ(
        got, (QStringList{QStringLiteral("Root|Home|Home|0"), homeKey + QStringLiteral("|Ideas||0"),
                          ideasKey + QStringLiteral("|Sub 1|<p>hello</p>|0"),
                          ideasKey + QStringLiteral("|Sub 2||0"),
                          homeKey + QStringLiteral("|Plans|only words|0")}));
}

// Compares whole files, since every space and line end of this layout counts. A branch with
// children writes the note of each node in turn, while one without children writes its information
// fields instead.
TEST_F(TransferFixture, TextExportLayoutByteForByte)
{
    const QString file = dir.file(QStringLiteral("ideas.txt"));
    select(QStringLiteral("Home ~ Ideas"));
    // An unsaved edit of the current note is saved first and is the first body.
    s.editor.setPlainText(QStringLiteral("typed\rjust now"));
    // Marks the editor text as unsaved. Without it the export would have no reason to save, and
    // the old note of Ideas would be written.
    s.EditsPending = true;
    ASSERT_TRUE(transfer::ExportBranchText(s, file).done());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The gap after each branch: four lines of two spaces. Blank lines in this layout are not
    // empty, which is easy to miss and would break the comparison.
    const QByteArray blank4 = "  \r\n  \r\n  \r\n  \r\n";
    // Line breaks are made uniform on the way out: the "\r" typed in the editor and the "\n"
    // stored in Sub 1 both become "\r\n". Sub 2 has no note, so its body is one truly empty line.
    EXPECT_EQ(f.readAll(),
              QByteArray("Start of ... Ideas\r\n  \r\n  \r\ntyped\r\njust now\r\n  \r\n"
                         "End of ... Ideas\r\n") +
                  blank4 +
                  "Start of ... Sub 1\r\n  \r\n  \r\nhello\r\nworld\r\n  \r\n"
                  "End of ... Sub 1\r\n" +
                  blank4 +
                  "Start of ... Sub 2\r\n  \r\n  \r\n\r\n  \r\n"
                  "End of ... Sub 2\r\n" +
                  blank4);
    // The save went to the record too, where the line break is stored as "\n".
    EXPECT_EQ(field(key(QStringLiteral("Home ~ Ideas")), Field::NodeDocumentAttributes),
              QStringLiteral("typed\njust now"));

    // A branch without branches below it: its information fields.
    select(QStringLiteral("Home ~ Ideas ~ Sub 1"));
    ASSERT_TRUE(transfer::ExportBranchText(s, file).done());
    // Closed and opened again so that the reading starts at the beginning of the newly written
    // text.
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Description, folder, note and one more empty field follow, each with a two-space line after
    // it. The gap of four lines at the end is missing in this form.
    EXPECT_EQ(f.readAll().toStdString(),
              std::string("Start of ... Sub 1\r\n  \r\n  \r\n"
                          "plan.doc\r\n  \r\n/docs/\r\n  \r\nhello\r\nworld\r\n  \r\n"
                          "\r\n  \r\nEnd of ... Sub 1\r\n") +
                  blank4.toStdString());
    f.close();

    // A file that cannot be written is told, and no success follows.
    parts.dialogs.clear();
    // The folder does not exist, so the file cannot be created. The message names just the file,
    // and its being the single message means that no success was reported after it.
    EXPECT_EQ(
        transfer::ExportBranchText(s, dir.file(QStringLiteral("no/such/folder/x.txt"))).outcome,
        shell::Outcome::Failed);
    ASSERT_EQ(parts.dialogs.messages.size(), 1);
    EXPECT_TRUE(parts.dialogs.messages[0].request.message.startsWith(
        QStringLiteral("The branch could not be written to x.txt")));

    // Cancel on its progress: no file, and the user is told.
    parts.dialogs.clear();
    parts.status.cancelWork = true;
    select(QStringLiteral("Home ~ Ideas"));
    const QString cancelled = dir.file(QStringLiteral("cancelled.txt"));
    EXPECT_FALSE(transfer::ExportBranchText(s, cancelled).done());
    parts.status.cancelWork = false;
    EXPECT_FALSE(QFile::exists(cancelled));
    // Proves that the export had got as far as showing its progress before the cancel stopped it.
    EXPECT_TRUE(parts.status.progressWork.contains(QStringLiteral("Exporting ...")));
    ASSERT_EQ(parts.dialogs.messages.size(), 1);
    EXPECT_EQ(parts.dialogs.messages[0].request.message,
              QStringLiteral("The export was cancelled; no file was written."));
}

// Goes through the commands as a user would, with the question, the file chooser and the closing
// message, and follows the folder that export and import share through the settings.
TEST_F(TransferFixture, ExportAndImportCommandsAskChooseAndKeepTheFolder)
{
    test::TempDir config;
    shell::SettingsStore settings(config.path());
    // The session holds a plain pointer to a local object, so it has to be taken back before this
    // test ends.
    s.settings = &settings;
    const QString file = dir.file(QStringLiteral("out.xrt"));
    select(QStringLiteral("Home ~ Ideas"));
    parts.dialogs.queueFile(file);
    transfer::ExportBranchCommand(s);
    ASSERT_TRUE(QFile::exists(file));
    ASSERT_EQ(parts.dialogs.fileChoices.size(), 1);
    EXPECT_EQ(parts.dialogs.fileChoices[0].title,
              QStringLiteral("Specify The 'Quillmar' Transfer File"));
    EXPECT_EQ(parts.dialogs.fileChoices[0].filter,
              QStringLiteral("Quillmar Transfer File (*.xrt)"));
    QStringList said;
    for (const auto& m : parts.dialogs.messages)
        said << m.request.title + QStringLiteral(": ") + m.request.message;
    // The order matters: the question before anything is written, the success after it.
    EXPECT_EQ(said, (QStringList{QStringLiteral("Exporting Information: Exporting The Information "
                                                "Within This Branch ... Are You Sure?"),
                                 QStringLiteral("Exporting Information: Your Information Has Been "
                                                "Written To The Transfer File.")}));
    // The folder is kept with its closing slash, and the import chooser below must start with the
    // same text.
    EXPECT_EQ(settings.main(QStringLiteral("Export Import Dir")), dir.path() + QLatin1Char('/'));

    // The file exists: the overwrite question, and No leaves it as it is.
    parts.dialogs.clear();
    // Emptying the file makes it a marker: had the export gone on in spite of the No, the size
    // would no longer be 0.
    QFile::resize(file, 0);
    parts.dialogs.queueFile(file);
    // The answers are used in the order of asking: Yes to the export itself, No to the
    // overwriting.
    parts.dialogs.queueAnswer(QStringLiteral("Yes"));
    parts.dialogs.queueAnswer(QStringLiteral("No"));
    transfer::ExportBranchCommand(s);
    EXPECT_EQ(parts.dialogs.messages.last().request.message,
              QStringLiteral("This File Already Exists ... Overwrite?"));
    EXPECT_EQ(QFileInfo(file).size(), 0);

    // Import: the question, the chooser at the kept folder, the branch inside the current one.
    parts.dialogs.clear();
    select(QStringLiteral("Home ~ Plans"));
    // A chooser left without a file must end the command quietly. The file is then written by the
    // direct call on the next line, which asks no overwrite question.
    transfer::ExportBranchCommand(s); // nothing queued for the chooser: cancelled
    ASSERT_TRUE(transfer::ExportBranch(s, file).done());
    // Clears the choices and messages of the exports, so that index 0 below belongs to the import.
    parts.dialogs.clear();
    parts.dialogs.queueFile(file);
    transfer::ImportBranchCommand(s, 0);
    EXPECT_EQ(parts.dialogs.fileChoices[0].title,
              QStringLiteral("Please select an existing  'Quillmar' Transfer File"));
    EXPECT_EQ(parts.dialogs.fileChoices[0].startFolder, dir.path() + QLatin1Char('/'));
    EXPECT_EQ(parts.dialogs.messages[0].request.message,
              QStringLiteral("Importing Information To Within This Branch ... Are You Sure?"));
    // Plans was exported and then imported while still selected, so it now contains a copy of
    // itself.
    EXPECT_EQ(children(QStringLiteral("Home ~ Plans")), QStringList{QStringLiteral("Plans")});
    // The session belongs to the fixture and outlives settings, so the pointer must not be left
    // behind.
    s.settings = nullptr;
}

// A branch whose record is missing: told, and its row and its text carry nothing of another
// branch's record.
TEST_F(TransferFixture, MissingRecordGivesEmptyFieldsNeverAnotherBranchs)
{
    const QString sub2 = key(QStringLiteral("Home ~ Ideas ~ Sub 2"));
    // Deletes the row behind the session's back: the node stays in the outline without a record,
    // the state that this test needs.
    store::Statement remove(
        s.store.NotesDB, QStringLiteral("DELETE FROM DocumentsTreeNodes WHERE NodeKeyValue = ?"));
    remove.bind(1, sub2);
    ASSERT_TRUE(remove.run());
    select(QStringLiteral("Home ~ Ideas"));
    const QString file = dir.file(QStringLiteral("ideas.xrt"));
    parts.dialogs.clear();
    ASSERT_TRUE(transfer::ExportBranch(s, file).done());
    // Counts the messages about this key. The dialogs are not cleared between the two exports, so
    // the number goes from 1 to 2.
    const auto missing = [&] {
        return parts.dialogs.allTexts().filter(QStringLiteral("Record for key: ") + sub2).size();
    };
    EXPECT_EQ(missing(), 1);
    const transfer::TransferRead read = transfer::ReadTransferFile(file);
    ASSERT_EQ(read.rows.size(), 3u);
    // The row itself must stay, as the node is still part of the branch; just its fields are
    // empty.
    EXPECT_EQ(read.rows[2].key, sub2);
    // Sub 1 is read right before Sub 2 and its note is "hello\nworld". If the export went on
    // reading NodeRS after a failed search, that text would turn up here.
    EXPECT_EQ(read.rows[2].attributes, QString());
    EXPECT_EQ(read.rows[2].description, QString());

    const QString txt = dir.file(QStringLiteral("ideas.txt"));
    ASSERT_TRUE(transfer::ExportBranchText(s, txt).done());
    EXPECT_EQ(missing(), 2);
    QFile f(txt);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The same in the text form: Sub 2 keeps its start and end lines around an empty body.
    EXPECT_TRUE(f.readAll().endsWith("Start of ... Sub 2\r\n  \r\n  \r\n\r\n  \r\nEnd of ... "
                                     "Sub 2\r\n  \r\n  \r\n  \r\n  \r\n"));
}

// Another computer stored a newer outline: the move's copy step finds it stale, the outline
// is reloaded and nothing moves; repeated on the fresh outline, the move is made.
TEST_F(TransferFixture, MoveOnAStaleOutlineMovesNothingUntilRepeated)
{
    test::SessionParts other(&parts.clock); // one time for both computers
    // Both sessions write to the same database, so their keys must not meet.
    useManyKeys(other, 1);
    shell::Session& o = *other.session;
    // The second session opens the same file, so both start from the same stored outline.
    ASSERT_TRUE(test::openAndLoad(o, path));
    editing::NodeClick(o, o.outline.itemByFullPath(QStringLiteral("Home")));
    // Makes the change by the second session later than what s has loaded; with the clocks equal,
    // its outline might not count as newer.
    parts.clock.advanceSeconds(2);
    ASSERT_TRUE(branches::AddBranch(o, {QStringLiteral("Shed"), 0}).done())
        << other.dialogs.allTexts().join('\n').toStdString();

    const QString ideas = key(QStringLiteral("Home ~ Ideas"));
    // Kept as a constant so that the repeat is the same request and the reloaded outline is all
    // that differs.
    const transfer::MoveRequest move{ideas, key(QStringLiteral("Home ~ Plans")), 0, false};
    // Going ahead would store the old outline over the new one and lose Shed.
    EXPECT_EQ(transfer::MoveOrCopyBranch(s, move).outcome, shell::Outcome::Stale);
    EXPECT_NE(at(QStringLiteral("Home ~ Shed")), nullptr); // the fresh outline
    // The reload must also leave Ideas at its old path, since the move was not made.
    EXPECT_EQ(key(QStringLiteral("Home ~ Ideas")), ideas);
    ASSERT_TRUE(transfer::MoveOrCopyBranch(s, move).done());
    // The other session loads again to see what was stored: both the move and its own Shed must be
    // there.
    ASSERT_TRUE(test::openAndLoad(o, path));
    EXPECT_NE(o.outline.itemByFullPath(QStringLiteral("Home ~ Plans ~ Ideas ~ Sub 1")), nullptr);
    EXPECT_NE(o.outline.itemByFullPath(QStringLiteral("Home ~ Shed")), nullptr);
}

// A load that fails after some branches were added takes them out again, records and all.
TEST_F(TransferFixture, LoadThatFailsHalfWayLeavesNoHalfBranch)
{
    const QString file = dir.file(QStringLiteral("ideas.xrt"));
    select(QStringLiteral("Home ~ Ideas"));
    ASSERT_TRUE(transfer::ExportBranch(s, file).done());
    select(QStringLiteral("Home ~ Plans"));
    // Three free keys, then the same one over and over: the second copy runs out after one.
    parts.random.values = {0.11, 0.12, 0.13, 0.14};
    ASSERT_TRUE(transfer::ImportBranch(s, file, 0).done());
    // Taken after the first import, so the one good copy belongs to the expected state.
    const int branches = s.outline.count();
    const int recordsBefore = records();
    const QString treeBefore = test::storedTree(s);
    parts.dialogs.clear();
    select(QStringLiteral("Home ~ Plans"));
    EXPECT_EQ(transfer::ImportBranch(s, file, 0).outcome, shell::Outcome::Failed);
    // value(0) gives an empty string if nothing was said, so a missing message fails the check and
    // does not crash the test.
    EXPECT_EQ(parts.dialogs.plainMessages.value(0),
              QStringLiteral("Error Loading Branch ... No free key could be drawn for a new "
                             "branch. Nothing was changed."));
    EXPECT_EQ(s.outline.count(), branches);
    // One Ideas, the good copy; the top branch of the second had already been added and must be
    // taken out again.
    EXPECT_EQ(children(QStringLiteral("Home ~ Plans")), QStringList{QStringLiteral("Ideas")});
    // Branches and records are undone separately, so the count in the table is checked along with
    // the outline.
    EXPECT_EQ(records(), recordsBefore);
    EXPECT_EQ(test::storedTree(s), treeBefore);
}
