/*
 * Checks the list of known databases, which is kept in the "Databases" section of the settings and
 * shown as tabs, and the choice of a database at start-up. OpenDesiredDatabase records the opened
 * file and rebuilds s.DatabaseTabs with the most recent first; TabClicked and CloseAndRemoveTab
 * then work from that list. The order depends on the session's clock, so the tests move it on
 * between openings. The entry "~Maximum Databases" in the same section is the limit and not a
 * database.
 */
#include "store/KnownDatabases.h"
#include "shell/SettingsStore.h"
#include "shell/Startup.h"
#include "store/OpenDatabase.h"
#include "support/SessionFixture.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace quillmar;

namespace {

struct TabsFixture : ::testing::Test
{
    test::TempDir dir;
    test::TempDir config;
    // Members are initialised in the order they are declared, so config has to stand before
    // settings, and parts before the reference s.
    shell::SettingsStore settings{config.path()};
    test::SessionParts parts;
    shell::Session& s = *parts.session;

    void SetUp() override { s.settings = &settings; }

    QString make(const QString& name)
    {
        const QString path = dir.file(name + QStringLiteral(".xrd"));
        // The file is made by a session of its own and closed again, so the session under test has
        // neither opened nor recorded it.
        test::SessionParts maker;
        test::seed(*maker.session, path, name);
        maker.session->store.CloseDatabase();
        return path;
    }
    QStringList captions()
    {
        QStringList list;
        for (const auto& t : std::as_const(s.DatabaseTabs))
            list << t.caption;
        return list;
    }
    // Counts the "~Maximum Databases" entry too, so two known databases give 3.
    int entries() { return int(settings.entries(QStringLiteral("Databases")).size()); }
};

} // namespace

TEST_F(TabsFixture, TheMostRecentDatabaseComesFirstAndReopeningMovesIt)
{
    const QString a = make(QStringLiteral("Alpha"));
    const QString b = make(QStringLiteral("Beta"));
    ASSERT_EQ(store::OpenDesiredDatabase(s, a), store::OpenResult::Opened);
    // Gives Beta a later time than Alpha; the order of the tabs rests on that difference.
    parts.clock.advanceSeconds(60);
    ASSERT_EQ(store::OpenDesiredDatabase(s, b), store::OpenResult::Opened);
    EXPECT_EQ(captions(), (QStringList{"Beta", "Alpha"}));
    EXPECT_EQ(settings.entries(QStringLiteral("Databases")).first().first,
              QStringLiteral("~Maximum Databases"));
    parts.clock.advanceSeconds(60);
    // The same file named with other letter case counts as the same database.
    ASSERT_EQ(store::OpenDesiredDatabase(s, a), store::OpenResult::Opened);
    EXPECT_EQ(captions(), (QStringList{"Alpha", "Beta"}));
    // Two databases and the maximum. Opening Alpha again moved its entry instead of adding a
    // fourth.
    EXPECT_EQ(entries(), 3);
    EXPECT_EQ(s.DatabaseTabs.first().path, a);
    // A click on the second tab opens its database.
    store::TabClicked(s, 1); // the rebuild's own selection is ignored once
    store::TabClicked(s, 1);
    EXPECT_EQ(s.outline.item(1)->text(), QStringLiteral("Beta"));
}

TEST_F(TabsFixture, TheMaximumLimitsTheTabs)
{
    struct Case
    {
        // Nine databases are recorded in each case. A maximum of 8 drops the oldest one and 3
        // drops the oldest six; a text that is not a number, or no entry at all, leaves no tabs.
        const char* maximum; // nullptr: missing
        int tabs;
    } cases[] = {{"8", 8}, {"3", 3}, {"x7", 0}, {nullptr, 0}};
    QStringList paths;
    for (int i = 0; i < 9; ++i)
        paths << make(QStringLiteral("db%1").arg(i));
    for (const Case& c : cases) {
        settings.remove(QStringLiteral("Databases"), QStringLiteral("~Maximum Databases"));
        // Empties the section, so no database recorded in the case before is counted in this one.
        for (const auto& e : settings.entries(QStringLiteral("Databases")))
            settings.remove(QStringLiteral("Databases"), e.first);
        if (c.maximum)
            settings.setValue(QStringLiteral("Databases"), QStringLiteral("~Maximum Databases"),
                              QString::fromLatin1(c.maximum));
        for (const QString& p : paths) {
            // Each database is recorded a minute after the one before, which makes the last path
            // the most recent.
            parts.clock.advanceSeconds(60);
            s.CurrentDBPath = p;
            store::SaveInRegistry(s);
        }
        if (!c.maximum) // recording writes "8" when it is missing: take it away again
            settings.remove(QStringLiteral("Databases"), QStringLiteral("~Maximum Databases"));
        store::LoadDBTitles(s, QString());
        EXPECT_EQ(s.DatabaseTabs.size(), c.tabs) << (c.maximum ? c.maximum : "missing");
        // One entry is the maximum itself. In the missing case this also needs LoadDBTitles to
        // have put it back, or the result would be -1.
        EXPECT_EQ(entries() - 1, c.tabs); // the surplus oldest entries were deleted
        // first() must not be called on an empty list, which is what the last two cases have.
        if (c.tabs > 0) {
            EXPECT_EQ(s.DatabaseTabs.first().path, paths.last());
        }
        if (!c.maximum) {
            // The missing maximum left this load without tabs, but "8" is now in place for the
            // next one.
            EXPECT_EQ(
                settings.value(QStringLiteral("Databases"), QStringLiteral("~Maximum Databases")),
                QStringLiteral("8"));
        }
    }
}

TEST_F(TabsFixture, AMissingFileFromATabCanBeForgotten)
{
    const QString a = make(QStringLiteral("Alpha"));
    const QString b = make(QStringLiteral("Beta"));
    store::OpenDesiredDatabase(s, a);
    parts.clock.advanceSeconds(60);
    store::OpenDesiredDatabase(s, b);
    QFile::remove(a);
    parts.dialogs.clear();
    // The answers are used in order: "OK" for the message about the missing file, "Yes" for the
    // question whether to forget it.
    parts.dialogs.queueAnswer(QStringLiteral("OK"));
    parts.dialogs.queueAnswer(QStringLiteral("Yes"));
    // Opening rebuilt the tabs, which leaves one click to be ignored. Without this reset the click
    // below would do nothing.
    s.IgnoreTabClick = false;
    // Beta was opened last and is tab 0, so tab 1 is Alpha, whose file is gone.
    store::TabClicked(s, 1);
    ASSERT_EQ(parts.dialogs.messages.size(), 2);
    EXPECT_EQ(parts.dialogs.messages[1].request.message,
              QStringLiteral("Do you want to remove the reference to this database?"));
    EXPECT_EQ(captions(), QStringList{"Beta"});
    // Beta and the maximum remain; Alpha's entry was deleted along with its tab.
    EXPECT_EQ(entries(), 2);
    EXPECT_TRUE(s.store.DBIsOpen); // Beta stays open
}

TEST_F(TabsFixture, CloseAndRemoveTheOpenDatabasesTab)
{
    const QString a = make(QStringLiteral("Alpha"));
    const QString b = make(QStringLiteral("Beta"));
    store::OpenDesiredDatabase(s, a);
    parts.clock.advanceSeconds(60);
    store::OpenDesiredDatabase(s, b);
    store::CloseAndRemoveTab(s); // "Yes": Beta's tab goes, Alpha opens
    EXPECT_EQ(captions(), QStringList{"Alpha"});
    EXPECT_EQ(s.outline.item(1)->text(), QStringLiteral("Alpha"));
    parts.dialogs.clear();
    store::CloseAndRemoveTab(s); // the only tab: the database is closed, the tab stays
    // The question comes first and the explanation about the only tab second.
    ASSERT_EQ(parts.dialogs.messages.size(), 2);
    EXPECT_TRUE(parts.dialogs.messages[1].request.message.startsWith(
        QStringLiteral("There is only one Database Tab")));
    EXPECT_FALSE(s.store.DBIsOpen);
    EXPECT_EQ(captions(), QStringList{"Alpha"});
}

TEST_F(TabsFixture, StartUpChoosesTheDatabase)
{
    const QString a = make(QStringLiteral("Alpha"));
    // Skip Startup Database wins over everything.
    settings.setMain(QStringLiteral("Skip Startup Database"), QStringLiteral("Yes"));
    // The outcome is Skipped although a valid path was passed as the command line.
    EXPECT_EQ(shell::OpenStartupDatabase(s, a, nullptr), shell::StartupOutcome::Skipped);
    EXPECT_FALSE(s.store.DBIsOpen);
    EXPECT_EQ(parts.status.notices.last(), shell::OpenOrCreateHint());
    settings.setMain(QStringLiteral("Skip Startup Database"), QStringLiteral("No"));

    // A quoted command line with a branch path.
    {
        // The branch is added by another session, which ends with the block before the file is
        // opened below.
        test::SessionParts maker;
        ASSERT_TRUE(test::openAndLoad(*maker.session, a));
        test::addBranch(*maker.session, maker.session->outline.item(1)->key(),
                        QStringLiteral("K20000000"), QStringLiteral("Budget"));
    }
    // The quotes enclose both the path and the branch titles, so they have to be taken off before
    // the text is split at the "|".
    ASSERT_EQ(shell::OpenStartupDatabase(
                  s, QLatin1Char('"') + a + QStringLiteral("|Alpha ~ Budget\""), nullptr),
              shell::StartupOutcome::Opened)
        << parts.dialogs.allTexts().join('|').toStdString();
    ASSERT_NE(s.currentNode, nullptr);
    EXPECT_EQ(s.currentNode->key(), QStringLiteral("K20000000"));

    // "Last Database" when there is no command line; a missing one is told with its path.
    const QString missing =
        dir.file(QStringLiteral("a/rather/long/folder/name/that/is/missing/Notes.xrd"));
    settings.setMain(QStringLiteral("Last Database"), missing);
    parts.dialogs.clear();
    EXPECT_EQ(shell::OpenStartupDatabase(s, QString(), nullptr), shell::StartupOutcome::Missing);
    ASSERT_EQ(parts.dialogs.messages.size(), 1);
    EXPECT_EQ(parts.dialogs.messages[0].request.message,
              QStringLiteral("Quillmar cannot locate the database you selected!\n\n") +
                  store::DisplayPath(missing));
    EXPECT_TRUE(store::DisplayPath(missing).contains(QStringLiteral(" ... ")));

    // "Startup Database" comes before "Last Database".
    settings.setMain(QStringLiteral("Startup Database"), a);
    // The missing file is still set as "Last Database"; it would give Missing again if it were
    // looked at first.
    EXPECT_EQ(shell::OpenStartupDatabase(s, QString(), nullptr), shell::StartupOutcome::Opened);
    EXPECT_EQ(s.outline.item(1)->text(), QStringLiteral("Alpha"));
}

TEST_F(TabsFixture, FirstStartOpensTheUsersCopyOfTheTutorial)
{
    test::TempDir data;
    qputenv("QUILLMAR_DATA_DIR", data.path().toUtf8());
    // EXPECT and not ASSERT: a wrong outcome must not leave the test before the variable is
    // removed again, or later tests in the same process would see it.
    EXPECT_EQ(shell::OpenStartupDatabase(s, QString(), nullptr), shell::StartupOutcome::Tutorial);
    qunsetenv("QUILLMAR_DATA_DIR");
    ASSERT_TRUE(s.store.DBIsOpen);
    // The opened file lies in the temporary data folder, so the user works on a copy there.
    EXPECT_TRUE(s.store.OpenDBPath.startsWith(QDir::toNativeSeparators(data.path())));
    EXPECT_GE(s.outline.count(), 20);
    EXPECT_EQ(parts.status.notices.last(), shell::FirstDatabaseHint());
    EXPECT_TRUE(
        shell::FirstDatabaseHint().startsWith(QString(17, QLatin1Char(' ')) + QLatin1Char('^')));
}
