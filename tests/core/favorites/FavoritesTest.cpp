/*
 * Checks the favorites list, the documents linked to branches and the information values shown for
 * the current node. A favorite is a record of its own that holds the title and key of a branch, so
 * renaming or deleting the branch has to reach that record as well. Choosing a favorite from the
 * drop-down list moves to its branch, while choosing one from the tray opens the linked document.
 * A recording desktop stands in for the real one and keeps what was opened and what went to the
 * clipboard. The session reads the information values when a node is clicked, so tests that write
 * a record directly click again.
 */
#include "favorites/Favorites.h"
#include "branches/Branches.h"
#include "database/OpenDatabase.h"
#include "session/Documents.h"
#include "session/Selection.h"
#include "store/Schema.h"
#include "support/SessionFixture.h"

#include <gtest/gtest.h>

using namespace quillmar;
namespace Field = store::Field;

namespace {

// Counts the notices that the favorites have changed, so a test can tell a real change from a
// refused one.
struct Counting : shell::SessionObserver
{
    int changes = 0;
    void favoritesChanged() override { ++changes; }
};

// Home > Garden > Apples, Shed; a recording desktop.
struct FavoritesFixture : test::SeededFixture
{
    test::RecordingDesktop desktop;
    Counting counting;
    void SetUp() override
    {
        seedDatabase(QStringLiteral("Home"), false);
        s.desktop = &desktop;
        // Registered before the branches are added, so a notice sent by a plain add would show up
        // in the counts of the tests.
        s.addObserver(&counting);
        add(QStringLiteral("Home"), QStringLiteral("Garden"));
        add(QStringLiteral("Home ~ Garden"), QStringLiteral("Apples"));
        add(QStringLiteral("Home"), QStringLiteral("Shed"));
        // Forgets the messages of the setup, so tests can count from zero.
        parts.dialogs.clear();
    }
    // Members of this class are destroyed before the session in the base class, so the session
    // must let go of the observer first.
    void TearDown() override { s.removeObserver(&counting); }
    outline::Node* at(const QString& path) { return s.outline.itemByFullPath(path); }
    void select(const QString& path) { editing::NodeClick(s, at(path)); }
    // Returns nothing because ASSERT_TRUE leaves a function with a plain return, which a function
    // with a result does not allow.
    void add(const QString& parent, const QString& title)
    {
        select(parent);
        ASSERT_TRUE(branches::AddBranch(s, {title, 0}).done());
    }
    // Keeps the order of the favorites list, so comparisons check the sorting as well as the
    // content.
    QStringList titles()
    {
        QStringList t;
        for (const auto& f : favorites::FavoritesList(s))
            t << f.title;
        return t;
    }
};

} // namespace

TEST_F(FavoritesFixture, InformationValuesFollowTheRecordAndTheOneBranchRule)
{
    select(QStringLiteral("Home ~ Shed"));
    ASSERT_TRUE(
        branches::SetLinkedDocument(s, QStringLiteral("/docs"), QStringLiteral("Plan.doc")).done());
    // Writes to the record alone. The values in FileInfo are still those of the earlier click
    // until the node is selected again below.
    ASSERT_TRUE(s.store.WriteNodeFields(at(QStringLiteral("Home ~ Shed"))->key(),
                                        {{Field::NodeDocumentAttributes, "tools"}}));
    select(QStringLiteral("Home ~ Shed"));
    // Slots 0 to 2 hold the document's description, location and attributes. From slot 4 on the
    // values checked are fixed captions, not data of the record.
    EXPECT_EQ(s.FileInfo[0], QStringLiteral("Plan.doc"));
    EXPECT_EQ(s.FileInfo[1], QStringLiteral("/docs"));
    EXPECT_EQ(s.FileInfo[2], QStringLiteral("tools"));
    EXPECT_EQ(s.FileInfo[3], QString());
    EXPECT_EQ(s.FileInfo[4], QStringLiteral("Last Accessed"));
    EXPECT_EQ(s.FileInfo[8], QStringLiteral("Keywords"));

    // An outline of one branch shows its title as the description, or nothing without a
    // location.
    test::SessionParts single;
    shell::Session& o = *single.session;
    ASSERT_TRUE(test::seed(o, dir.file(QStringLiteral("one.xrd")), QStringLiteral("Alone")));
    const QString root = o.outline.item(1)->key();
    ASSERT_TRUE(o.store.WriteNodeFields(root, {{Field::NodeDocumentDescription, "d.txt"}}));
    // Uses SQL to make the location a true NULL. With no location, slot 0 stays empty although the
    // description 'd.txt' is set.
    o.store.NotesDB.exec(QStringLiteral("UPDATE DocumentsTreeNodes SET NodeDocumentURL = NULL "
                                        "WHERE NodeKeyValue = '") +
                         root + QLatin1Char('\''));
    editing::NodeClick(o, o.outline.item(1));
    EXPECT_EQ(o.FileInfo[0], QString());
    // With a location present, slot 0 shows the title 'Alone' and still not 'd.txt'.
    ASSERT_TRUE(o.store.WriteNodeFields(root, {{Field::NodeDocumentURL, "/x"}}));
    editing::NodeClick(o, o.outline.item(1));
    EXPECT_EQ(o.FileInfo[0], QStringLiteral("Alone"));
    // Closing empties values 0 to 3; the spare slots keep their texts.
    database::CloseCurrentDatabase(o);
    EXPECT_EQ(o.FileInfo[1], QString());
    EXPECT_EQ(o.FileInfo[5], QStringLiteral("Size In Bytes"));
}

TEST_F(FavoritesFixture, DocumentReferenceRule)
{
    // The description 'Document Folder' opens the location itself; another description is joined
    // to it as a file name. '/docs' and '/docs/' both give '/docs/Plan.doc' with one separator,
    // and backslashes become slashes. A plain location without a description opens nothing, but a
    // web address needs none.
    struct Case
    {
        const char* location;
        const char* description;
        bool opens;
        const char* opened;  // what the desktop was asked to open; "" for nothing
        const char* status;  // the last status text; "" for none
        const char* message; // the message shown; "" for none
    } cases[] = {
        {"https://example.org/a", "", true, "https://example.org/a", "** Last  Accessed ... Fav",
         ""},
        {"see http://example.org/b", "x", false, "see http://example.org/b",
         "**  Access Failure ... see http://example.org/b",
         "We were not able to access the selected web page."},
        {"/docs", "Document Folder", true, "/docs", "** Last  Accessed ... Fav", ""},
        {"/gone", "Document Folder", false, "/gone", "**  Access Failure ... /e, /gone",
         "We were not able to open the selected ."},
        {"/docs/", "Plan.doc", true, "/docs/Plan.doc", "** Last  Accessed ... Fav", ""},
        {"/docs", "Plan.doc", true, "/docs/Plan.doc", "** Last  Accessed ... Fav", ""},
        {"C:\\Docs\\", "Plan.doc", true, "C:/Docs/Plan.doc", "** Last  Accessed ... Fav", ""},
        {"/docs", "", true, "", "", ""},
    };
    for (const Case& c : cases) {
        // Resets the recorded calls, so a row that opens nothing is not judged by what the row
        // before it opened.
        desktop = {};
        desktop.opens = c.opens;
        parts.dialogs.clear();
        parts.status.statuses.clear();
        content::OpenDocumentReference(s, QString::fromUtf8(c.location),
                                       QString::fromUtf8(c.description), QStringLiteral("K123"),
                                       QStringLiteral("Fav"));
        EXPECT_EQ(desktop.opened.value(0), QString::fromUtf8(c.opened)) << c.location;
        // For an empty list the index is -1, and value() then gives an empty string, which is what
        // the rows without a status expect. The same holds for value(0) above.
        EXPECT_EQ(parts.status.statuses.value(parts.status.statuses.size() - 1),
                  QString::fromUtf8(c.status))
            << c.location;
        // The message is compared just for the rows that name one.
        if (*c.message) {
            EXPECT_EQ(parts.dialogs.allTexts().value(0), QString::fromUtf8(c.message));
        }
        // For a web address the key of the branch goes to the clipboard whether or not the page
        // opens; for other locations the clipboard stays empty.
        const bool web = content::IsWebAddress(QString::fromUtf8(c.location));
        EXPECT_EQ(desktop.clipboard, web ? QStringLiteral("K123") : QString()) << c.location;
    }
    // A document no program opens: the offer of the text editor, and when that fails too.
    desktop = {};
    desktop.opens = false;
    // Both attempts fail, so two texts are expected: the offer of the text editor, which the
    // recorder accepts, and then the failure. The path is empty, which leaves a gap where the
    // texts name the file type.
    desktop.opensAsText = false;
    parts.dialogs.clear();
    content::LaunchDocument(s, QStringLiteral("Help Intro"), QString());
    EXPECT_EQ(desktop.openedAsText, QStringList{QString()});
    EXPECT_EQ(parts.dialogs.allTexts(),
              (QStringList{QStringLiteral("There was no program associated with the  type ... "
                                          "should we try NotePad?"),
                           QStringLiteral("We were not able to open the selected .")}));
}

TEST_F(FavoritesFixture, AddRemoveRenameAndDeleteKeepTheListsRight)
{
    // With no favorites yet, both lists offer the help entry alone. Entries of the drop-down list
    // end in two spaces, those of the tray do not.
    EXPECT_EQ(favorites::TrayEntries(s),
              QStringList{QStringLiteral("Learn About Building Your Quillmar Favorites List")});
    EXPECT_EQ(favorites::DropDownEntries(s),
              QStringList{QStringLiteral("Learn About Building Your Quillmar Favorites List  ")});
    select(QStringLiteral("Home ~ Shed"));
    ASSERT_TRUE(favorites::AddToFavorites(s).done());
    select(QStringLiteral("Home ~ Garden ~ Apples"));
    ASSERT_TRUE(favorites::AddToFavorites(s).done());
    EXPECT_TRUE(s.CurrentIsFavorite);
    EXPECT_EQ(counting.changes, 2);
    // Shed was added first, but the titles come in alphabetical order. The separator and the help
    // entry stay in the drop-down list, whereas the tray drops its help entry once there are
    // favorites.
    EXPECT_EQ(favorites::DropDownEntries(s),
              (QStringList{QStringLiteral("Apples  "), QStringLiteral("Shed  "),
                           QStringLiteral("- - - - - - - -"),
                           QStringLiteral("Learn About Building Your Quillmar Favorites List  ")}));
    EXPECT_EQ(favorites::TrayEntries(s),
              (QStringList{QStringLiteral("Apples"), QStringLiteral("Shed")}));
    // The same title again is refused.
    EXPECT_EQ(favorites::AddToFavorites(s).outcome, shell::Outcome::Refused);
    EXPECT_EQ(parts.dialogs.messages.last().request.message,
              QStringLiteral("This would cause a duplicate entry ... not added."));
    // Renaming the branch renames its favorite; deleting it removes it.
    ASSERT_TRUE(branches::RenameBranch(s, QStringLiteral("Pears")).done());
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("Pears"), QStringLiteral("Shed")}));
    select(QStringLiteral("Home ~ Shed"));
    ASSERT_TRUE(branches::DeleteBranch(s, false).done());
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Pears")});
    // Two adds, one rename and one deletion make four; the refused duplicate sent no notice.
    EXPECT_EQ(counting.changes, 4);
    // Removing asks first; No keeps it.
    select(QStringLiteral("Home ~ Garden ~ Pears"));
    // The queued 'No' serves the first call. The second finds the queue empty and gets the
    // recorder's own answer, which confirms the removal.
    parts.dialogs.queueAnswer(QStringLiteral("No"));
    EXPECT_FALSE(favorites::RemoveFromFavorites(s, true).done());
    ASSERT_TRUE(favorites::RemoveFromFavorites(s, true).done());
    EXPECT_EQ(parts.dialogs.messages.last().request.message,
              QStringLiteral("Are you sure you want to remove this reference from The Quillmar "
                             "Favorites List?"));
    EXPECT_TRUE(titles().isEmpty());
    EXPECT_FALSE(s.CurrentIsFavorite);
}

TEST_F(FavoritesFixture, ChoosingAFavoriteFindsItsBranchOrSaysItIsGone)
{
    select(QStringLiteral("Home ~ Garden ~ Apples"));
    ASSERT_TRUE(favorites::AddToFavorites(s).done());
    select(QStringLiteral("Home ~ Shed"));
    // The text is passed with its two trailing spaces, just as the list shows it, so they have to
    // be removed before the title is looked up.
    favorites::ChooseDropDownEntry(s, QStringLiteral("Apples  "));
    EXPECT_EQ(s.currentNode, at(QStringLiteral("Home ~ Garden ~ Apples")));

    // The branch took a new key (copied back, brought in again): found by its title.
    s.store.NotesDB.exec(QStringLiteral("UPDATE DocumentsTreeNodes SET NodeDocumentAttributes = "
                                        "'K99999999' WHERE NodeTitle = 'Apples' AND "
                                        "NodeDocumentKeywords = '~~ZephiAccessAccessList~~'"));
    select(QStringLiteral("Home ~ Shed"));
    favorites::ChooseDropDownEntry(s, QStringLiteral("Apples  "));
    EXPECT_EQ(s.currentNode, at(QStringLiteral("Home ~ Garden ~ Apples")));

    // Neither key nor title: the user is told and may remove the favorite.
    ASSERT_TRUE(branches::RenameBranch(s, QStringLiteral("Crab Apples")).done());
    // Renaming the branch has renamed the favorite too, so its title is set back to 'Apples' here,
    // which no branch carries any more.
    s.store.NotesDB.exec(QStringLiteral("UPDATE DocumentsTreeNodes SET NodeTitle = 'Apples' "
                                        "WHERE NodeDocumentKeywords = "
                                        "'~~ZephiAccessAccessList~~'"));
    parts.dialogs.clear();
    select(QStringLiteral("Home ~ Shed"));
    favorites::ChooseDropDownEntry(s, QStringLiteral("Apples  "));
    EXPECT_EQ(s.currentNode, at(QStringLiteral("Home ~ Shed")));
    // The one message is the question, and the recorder's own answer accepts it, which is why the
    // list is empty below.
    ASSERT_EQ(parts.dialogs.messages.size(), 1);
    EXPECT_EQ(parts.dialogs.messages[0].request.message,
              QStringLiteral("The branch 'Apples' is no longer in the outline ... Remove it from "
                             "the favorites list?"));
    EXPECT_TRUE(titles().isEmpty());

    // The help entries open the help document.
    favorites::ChooseDropDownEntry(s, QStringLiteral("- - - - - - - -"));
    // The separator is an entry like the others in the list but opens nothing, so the help
    // document below is the first thing opened.
    EXPECT_TRUE(desktop.opened.isEmpty());
    favorites::ChooseTrayEntry(s, favorites::LearnAboutEntry(), true);
    ASSERT_EQ(desktop.opened.size(), 1);
    EXPECT_TRUE(desktop.opened[0].endsWith(QStringLiteral("Quillmar Favorites.html")));
}

TEST_F(FavoritesFixture, TrayFavoriteOpensItsWebPageWithTheKeyOnTheClipboard)
{
    select(QStringLiteral("Home ~ Shed"));
    ASSERT_TRUE(
        branches::SetLinkedDocument(s, QStringLiteral("https://example.org/shed"), QString())
            .done());
    ASSERT_TRUE(favorites::AddToFavorites(s).done());
    favorites::ChooseTrayEntry(s, QStringLiteral("Shed"), true);
    EXPECT_EQ(desktop.opened, QStringList{QStringLiteral("https://example.org/shed")});
    // The key copied is that of the branch Shed, not that of the favorite's own record.
    EXPECT_EQ(desktop.clipboard, at(QStringLiteral("Home ~ Shed"))->key());
    EXPECT_EQ(parts.status.statuses.last(), QStringLiteral("** Last  Accessed ... Shed"));
}

TEST_F(FavoritesFixture, LinkedDocumentIsSetInThePropertiesAndOpened)
{
    select(QStringLiteral("Home ~ Shed"));
    // The rename command works on a pressed node and does not ask for a title without one.
    s.PressedNodeKey = s.currentNode->key();
    // The title is unchanged; just the location and the document name are new. The command must
    // store them even so.
    shell::BranchTitleAnswer answer{QStringLiteral("Shed"), 0, QStringLiteral("/srv/docs/"),
                                    QStringLiteral("tools.txt")};
    parts.dialogs.branchAnswers.push_back(answer);
    branches::RenameCommand(s);
    ASSERT_EQ(parts.dialogs.branchRequests.size(), 1);
    EXPECT_TRUE(parts.dialogs.branchRequests[0].offerDocument);
    ASSERT_TRUE(s.store.FindNodeRecord(s.currentNode->key()));
    EXPECT_EQ(s.store.NodeRS.text(Field::NodeDocumentURL), QStringLiteral("/srv/docs/"));
    EXPECT_EQ(s.store.NodeRS.text(Field::NodeDocumentDescription), QStringLiteral("tools.txt"));
    // The information values follow at once, without another click on the node.
    EXPECT_EQ(s.FileInfo[1], QStringLiteral("/srv/docs/"));
    branches::OpenLinkedDocument(s);
    EXPECT_EQ(desktop.opened, QStringList{QStringLiteral("/srv/docs/tools.txt")});

    // Cleared: nothing to open, and the user is told how to set one.
    ASSERT_TRUE(branches::SetLinkedDocument(s, QString(), QString()).done());
    parts.dialogs.clear();
    branches::OpenLinkedDocument(s);
    // The one document counted here was opened earlier in this test, so the second call added
    // nothing and showed its message instead.
    EXPECT_EQ(desktop.opened.size(), 1);
    EXPECT_EQ(parts.dialogs.messages.size(), 1);
    // A reader may not set it.
    s.AccessLevel = access::Reader;
    // The access level is checked in the operation itself, so a caller that does not go through
    // the menu command is refused as well.
    EXPECT_EQ(branches::SetLinkedDocument(s, QStringLiteral("/x"), QStringLiteral("y")).outcome,
              shell::Outcome::Refused);
}
