/*
 * Opens, closes and creates databases through the session and checks what is open afterwards,
 * which node is current and which messages the user saw. The outcome has three forms: Opened,
 * NotOpened when the requested file could not be used, and Closed when nothing is open at the end.
 * Most tests start from the fixture's outline of six nodes and work on files in its temporary
 * folder. Where a damaged database is needed, a closed file is copied and the copy is changed with
 * SQL before the session opens it.
 */
#include "database/OpenDatabase.h"
#include "model/TreeText.h"
#include "session/ContentsList.h"
#include "session/Selection.h"
#include "session/TreeImages.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/SettingsStore.h"
#include "support/ProjectsFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace quillmar;
using test::ProjectsFixture;

// Three sources compete for the start position: the setting for the root, a node path passed by
// the caller and the key stored in the database. The steps check that either of the first two
// beats the stored key.
TEST_F(ProjectsFixture, OpenRestoresThePositionByTheRules)
{
    const QString path = s.store.OpenDBPath;
    // Makes K5 current before closing, so that this is the position the database remembers.
    editing::NodeClick(s, n("K5"));
    ASSERT_EQ(database::OpenDesiredDatabase(s, QStringLiteral("~NONE")),
              database::OpenResult::Closed);
    EXPECT_EQ(parts.status.notices.last(), database::ClosedStateText());
    EXPECT_EQ(s.outline.count(), 0);

    ASSERT_EQ(database::OpenDesiredDatabase(s, path), database::OpenResult::Opened);
    EXPECT_EQ(s.currentNode->key(), QStringLiteral("K5")); // the stored position
    EXPECT_EQ(s.Contents.size(), 6);
    // The index counts from 0 but the printed number from 1, so entry 1 reads 002 and the last of
    // the six, entry 5, reads 006.
    EXPECT_EQ(search::ContentsText(s, 1), QStringLiteral("002 Projects ~ b"));
    EXPECT_EQ(search::ContentsText(s, 5), QStringLiteral("006 Projects ~ a"));
    EXPECT_GT(parts.status.contentsChanges, 0);

    // A start-up node path overrides it; a path ending in a separator opens the file.
    ASSERT_EQ(database::OpenDesiredDatabase(s, path + QLatin1Char('/'),
                                            QStringLiteral("Projects ~ b ~ z ~ deep")),
              database::OpenResult::Opened);
    // Without the node path the stored position K5 would have been current, so K6 shows that the
    // path was followed.
    EXPECT_EQ(s.currentNode->key(), QStringLiteral("K6"));

    // "Position On Root" overrides the stored key.
    test::TempDir config;
    shell::SettingsStore settings(config.path());
    settings.setMain(QStringLiteral("Position On Root"), QStringLiteral("Yes"));
    // The session only borrows the pointer. It is set back to null at the end because the settings
    // object is local and ends before the fixture's session.
    s.settings = &settings;
    ASSERT_EQ(database::OpenDesiredDatabase(s, path), database::OpenResult::Opened);
    EXPECT_EQ(s.currentNode, s.outline.item(1));
    s.settings = nullptr;
}

TEST_F(ProjectsFixture, MissingFilesAndWrongFilesKeepWhatIsOpen)
{
    const QString path = s.store.OpenDBPath;
    // The name is long on purpose: the message shows a shortened path, and a short one would not
    // put the shortening to the test.
    const QString missing =
        dir.file(QStringLiteral("a-folder-with-a-rather-long-name/and-a-long-file-name.xrd"));
    EXPECT_EQ(database::OpenDesiredDatabase(s, missing), database::OpenResult::NotOpened);
    ASSERT_EQ(parts.dialogs.messages.size(), 1);
    EXPECT_TRUE(parts.dialogs.messages[0].request.message.startsWith(
        QStringLiteral("Quillmar could not locate the database '") +
        database::DisplayPath(missing) + QStringLiteral(".")));
    EXPECT_TRUE(database::DisplayPath(missing).contains(QStringLiteral(" ... ")));
    EXPECT_TRUE(s.store.DBIsOpen); // nothing was closed
    EXPECT_EQ(s.outline.count(), 6);
    // Opening must not create the file, which SQLite can do when asked to open a path that does
    // not exist.
    EXPECT_FALSE(QFile::exists(missing));

    // After File / Close, a missing file brings back the database open last.
    database::CloseCurrentDatabase(s);
    EXPECT_FALSE(s.store.DBIsOpen);
    // The result speaks of the requested file, so it is NotOpened even though a database, the
    // previous one, is open again afterwards.
    EXPECT_EQ(database::OpenDesiredDatabase(s, missing), database::OpenResult::NotOpened);
    EXPECT_TRUE(s.store.DBIsOpen);
    EXPECT_EQ(s.store.OpenDBPath, QDir::toNativeSeparators(path));

    // A file that is not a notes database: its message, nothing written, the open database
    // stays open.
    const QString junk = dir.file(QStringLiteral("junk.xrd"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("junk");
    // Closing writes the buffered bytes to disk, so the session finds the four bytes that the size
    // check below expects to be unchanged.
    f.close();
    parts.dialogs.clear();
    EXPECT_EQ(database::OpenDesiredDatabase(s, junk), database::OpenResult::NotOpened);
    EXPECT_EQ(parts.dialogs.plainMessages,
              QStringList{"DB Open Failure ... file is not a database"});
    EXPECT_EQ(QFileInfo(junk).size(), 4);
    EXPECT_TRUE(s.store.DBIsOpen);
    EXPECT_EQ(s.outline.count(), 6);
}

TEST_F(ProjectsFixture, CreatingANewDatabaseTakesTheSeedingRoad)
{
    const QString fresh = dir.file(QStringLiteral("Garden.xrd"));
    // The first value is the title of the root and the second its sorted state. The title is also
    // offered as the file name in the file dialog.
    parts.dialogs.newDatabaseAnswer = {QStringLiteral("Garden"), false};
    parts.dialogs.queueFile(fresh);
    EXPECT_EQ(database::CreateNewDatabase(s), database::OpenResult::Opened);
    EXPECT_EQ(parts.dialogs.fileChoices.last().fileName, QStringLiteral("Garden"));
    EXPECT_EQ(s.outline.count(), 1);
    EXPECT_EQ(s.outline.item(1)->text(), QStringLiteral("Garden"));
    EXPECT_FALSE(s.outline.item(1)->sorted());
    EXPECT_EQ(s.store.OpenDBPath, QDir::toNativeSeparators(fresh));

    // Replacing an existing file asks first; cancelling the dialog leaves nothing open.
    parts.dialogs.newDatabaseAnswer = {QStringLiteral("Garden again"), true};
    // The file exists from the first part, so the question about replacing it comes up. The open
    // database was closed before that, and with 'No' nothing takes its place.
    parts.dialogs.queueFile(fresh);
    parts.dialogs.queueAnswer(QStringLiteral("No"));
    EXPECT_EQ(database::CreateNewDatabase(s), database::OpenResult::Closed);
    EXPECT_EQ(parts.dialogs.messages.last().request.message,
              QStringLiteral("This file already exist ... do you want to replace it?"));
    EXPECT_FALSE(s.store.DBIsOpen) << parts.dialogs.allTexts().join('|').toStdString();

    // An empty answer stands for a cancelled dialog, which ends the command before a file is asked
    // for.
    parts.dialogs.newDatabaseAnswer = {};
    EXPECT_EQ(database::CreateNewDatabase(s), database::OpenResult::Closed);
    EXPECT_EQ(s.messages.MessageAnswer, QStringLiteral("Cancel"));

    // A file name that is blank once trimmed is refused; no file is made.
    parts.dialogs.newDatabaseAnswer = {QStringLiteral("Blank"), true};
    parts.dialogs.queueFile(dir.file(QStringLiteral("  ")));
    EXPECT_EQ(database::CreateNewDatabase(s), database::OpenResult::Closed);
    EXPECT_EQ(parts.dialogs.messages.last().request.message,
              QStringLiteral("A file name must be supplied."));
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("  .xrd"))));
}

TEST_F(ProjectsFixture, ADatabaseWithoutStructureIsSeededButTheTutorialIsNot)
{
    const QString path = s.store.OpenDBPath;
    // Take the structure away from a copy named like the tutorial and from a plain one.
    QStringList keysBefore;
    // Remembers the six keys, so the recovered outline can be checked by identity and not just by
    // its size.
    for (int i = 1; i <= s.outline.count(); ++i)
        keysBefore << s.outline.item(i)->key();
    for (const QString& name :
         {QStringLiteral("Quillmar Tutorial Database.xrd"), QStringLiteral("bare.xrd")}) {
        const QString copy = dir.file(name);
        // Closes the source before the copy is made, so that the copied file is complete.
        database::OpenDesiredDatabase(s, QStringLiteral("~NONE"));
        ASSERT_TRUE(QFile::copy(path, copy));
        {
            // The inner block ends this connection before the session opens the same file.
            store::Database raw;
            ASSERT_TRUE(raw.open(copy, store::Database::Mode::ReadWrite));
            // The structure and its backup are gone; the lock and picture records remain.
            ASSERT_TRUE(
                raw.exec(QStringLiteral("DELETE FROM DocumentsTreeNodes WHERE NodeKeyValue IN "
                                        "('~DocsTree', '~DocsTreeBAK')")));
        }
        const database::OpenResult r = database::OpenDesiredDatabase(s, copy);
        // Both copies lack the structure in the same way; the file name alone decides. The
        // tutorial is not seeded and nothing stays open.
        if (name.startsWith(QLatin1String("Quillmar"))) {
            EXPECT_EQ(r, database::OpenResult::Closed);
            EXPECT_FALSE(s.store.DBIsOpen);
        } else {
            // Seeded with a new root named after the file; the branches the file still holds
            // are not hidden but put under "Recovered Branches", and stored so.
            EXPECT_EQ(r, database::OpenResult::Opened);
            EXPECT_EQ(s.outline.item(1)->text(), QStringLiteral("bare"));
            ASSERT_EQ(s.outline.item(1)->childList().size(), 1u);
            const outline::Node* recovered = s.outline.item(1)->childList().front();
            EXPECT_EQ(recovered->text(), QStringLiteral("Recovered Branches"));
            // The new root and 'Recovered Branches' make two, and the six old nodes, the former
            // root among them, follow: eight in total.
            EXPECT_EQ(s.outline.count(), 2 + keysBefore.size());
            for (const QString& key : keysBefore)
                EXPECT_NE(s.outline.item(key), nullptr) << key.toStdString();
            EXPECT_EQ(s.TreeChangeCount, 0);
            EXPECT_EQ(s.store.OpenDBPath, QDir::toNativeSeparators(copy));
            // The seeding would normally make these two records. Finding each once shows that it
            // kept those the copy already had.
            store::Statement count(
                s.store.NotesDB,
                QStringLiteral("SELECT COUNT(*) FROM DocumentsTreeNodes WHERE "
                               "NodeKeyValue IN ('~DocsTreeLocking', '~DocsTreeSTI')"));
            ASSERT_EQ(count.step(), store::Statement::Step::Row);
            EXPECT_EQ(count.integer(0), 2); // reused, not made twice
        }
    }
}

// Damages the structure and its backup alike, so the load cannot fall back on the second copy and
// has to rebuild the outline from the node records. The database must still end up open, with the
// original keys.
TEST_F(ProjectsFixture, AnOutlineWhoseTwoCopiesAreUnreadableIsRebuiltAndTheLoadFinishes)
{
    const QString copy = dir.file(QStringLiteral("unreadable.xrd"));
    database::OpenDesiredDatabase(s, QStringLiteral("~NONE"));
    ASSERT_TRUE(QFile::copy(path, copy));
    {
        store::Database raw;
        ASSERT_TRUE(raw.open(copy, store::Database::Mode::ReadWrite));
        ASSERT_TRUE(raw.exec(
            QStringLiteral("UPDATE DocumentsTreeNodes SET NodeDocumentDescription = '99zz' "
                           "WHERE NodeKeyValue IN ('~DocsTree', '~DocsTreeBAK')")));
    }
    // Leaves just the texts of this load, so the last one tells whether it got past its opening
    // status.
    parts.status.statuses.clear();
    EXPECT_EQ(database::OpenDesiredDatabase(s, copy), database::OpenResult::Opened);
    // The root record stays the root; the other records come back below it.
    EXPECT_EQ(s.outline.item(1)->text(), QStringLiteral("Projects"));
    EXPECT_EQ(s.outline.item(1)->key(), root);
    for (const QString key : {"K2", "K3", "K4", "K5"})
        EXPECT_NE(s.outline.item(key), nullptr) << key.toStdString();
    EXPECT_NE(parts.status.statuses.last(), QStringLiteral("  ** ... Loading Selected Database."));
}
