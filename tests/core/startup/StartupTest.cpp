/*
 * Checks which database is opened at start-up and what the user is told. OpenStartupDatabase
 * considers the skip setting, then the command line, then "Startup Database", then "Last
 * Database", and with none of them it opens a copy of the tutorial. The tests add these sources
 * step by step and compare the outcome, the notices and the messages.
 */
#include "startup/Startup.h"
#include "database/KnownDatabases.h"
#include "database/OpenDatabase.h"
#include "support/TabsFixture.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace quillmar;
using test::TabsFixture;

TEST_F(TabsFixture, StartUpChoosesTheDatabase)
{
    const QString a = make(QStringLiteral("Alpha"));
    // Skip Startup Database wins over everything.
    settings.setMain(QStringLiteral("Skip Startup Database"), QStringLiteral("Yes"));
    // The command line names a good database and is still passed over.
    EXPECT_EQ(startup::OpenStartupDatabase(s, a, nullptr), startup::StartupOutcome::Skipped);
    EXPECT_FALSE(s.store.DBIsOpen);
    EXPECT_EQ(parts.status.notices.last(), startup::OpenOrCreateHint());
    settings.setMain(QStringLiteral("Skip Startup Database"), QStringLiteral("No"));

    // A quoted command line with a branch path.
    {
        // A separate session adds the branch and is gone at the end of the block, before the
        // session under test opens the file.
        test::SessionParts maker;
        ASSERT_TRUE(test::openAndLoad(*maker.session, a));
        test::addBranch(*maker.session, maker.session->outline.item(1)->key(),
                        QStringLiteral("K20000000"), QStringLiteral("Budget"));
    }
    // After the path and a "|" come the titles from the root down, joined by " ~ ". "Alpha ~
    // Budget" therefore leads to K20000000, which becomes the current branch.
    ASSERT_EQ(startup::OpenStartupDatabase(
                  s, QLatin1Char('"') + a + QStringLiteral("|Alpha ~ Budget\""), nullptr),
              startup::StartupOutcome::Opened)
        << parts.dialogs.allTexts().join('|').toStdString();
    ASSERT_NE(s.currentNode, nullptr);
    EXPECT_EQ(s.currentNode->key(), QStringLiteral("K20000000"));

    // "Last Database" when there is no command line; a missing one is told with its path.
    const QString missing =
        dir.file(QStringLiteral("a/rather/long/folder/name/that/is/missing/Notes.xrd"));
    settings.setMain(QStringLiteral("Last Database"), missing);
    parts.dialogs.clear();
    EXPECT_EQ(startup::OpenStartupDatabase(s, QString(), nullptr),
              startup::StartupOutcome::Missing);
    ASSERT_EQ(parts.dialogs.messages.size(), 1);
    EXPECT_EQ(parts.dialogs.messages[0].request.message,
              QStringLiteral("Quillmar cannot locate the database you selected!\n\n") +
                  database::DisplayPath(missing));
    EXPECT_TRUE(database::DisplayPath(missing).contains(QStringLiteral(" ... ")));

    // "Startup Database" comes before "Last Database".
    settings.setMain(QStringLiteral("Startup Database"), a);
    // "Last Database" still names the missing file, so a successful opening shows that it was not
    // the one used.
    EXPECT_EQ(startup::OpenStartupDatabase(s, QString(), nullptr), startup::StartupOutcome::Opened);
    EXPECT_EQ(s.outline.item(1)->text(), QStringLiteral("Alpha"));
}

TEST_F(TabsFixture, FirstStartOpensTheUsersCopyOfTheTutorial)
{
    test::TempDir data;
    {
        // The variable redirects the data folder to a temporary one. The object lives only for
        // this block, around the start-up call.
        const test::ScopedEnv own("QUILLMAR_DATA_DIR", data.path().toUtf8());
        EXPECT_EQ(startup::OpenStartupDatabase(s, QString(), nullptr),
                  startup::StartupOutcome::Tutorial);
    }
    ASSERT_TRUE(s.store.DBIsOpen);
    EXPECT_TRUE(s.store.OpenDBPath.startsWith(QDir::toNativeSeparators(data.path())));
    EXPECT_GE(s.outline.count(), 20);
    EXPECT_EQ(parts.status.notices.last(), startup::FirstDatabaseHint());
    EXPECT_TRUE(
        startup::FirstDatabaseHint().startsWith(QString(17, QLatin1Char(' ')) + QLatin1Char('^')));
}
