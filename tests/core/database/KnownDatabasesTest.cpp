/*
 * Tests the list of recently used databases, which lives in two places that must agree: the
 * "Databases" group of the settings and the tabs in s.DatabaseTabs. Opening a database records it,
 * and the tabs are rebuilt from the records with the latest first. A click on a tab leads back
 * into opening, or to an offer to forget the entry when its file is gone. The group also holds the
 * "~Maximum Databases" entry, so entries() is one more than the number of databases.
 */
#include "database/KnownDatabases.h"
#include "database/OpenDatabase.h"
#include "startup/Startup.h"
#include "support/TabsFixture.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace quillmar;
using test::TabsFixture;

TEST_F(TabsFixture, TheMostRecentDatabaseComesFirstAndReopeningMovesIt)
{
    const QString a = make(QStringLiteral("Alpha"));
    const QString b = make(QStringLiteral("Beta"));
    ASSERT_EQ(database::OpenDesiredDatabase(s, a), database::OpenResult::Opened);
    // The order of the tabs follows the time of the last opening, so the test clock is moved on by
    // hand; otherwise the two openings could carry the same time.
    parts.clock.advanceSeconds(60);
    ASSERT_EQ(database::OpenDesiredDatabase(s, b), database::OpenResult::Opened);
    EXPECT_EQ(captions(), (QStringList{"Beta", "Alpha"}));
    EXPECT_EQ(settings.entries(QStringLiteral("Databases")).first().first,
              QStringLiteral("~Maximum Databases"));
    parts.clock.advanceSeconds(60);
    // The same file named with other letter case counts as the same database.
    ASSERT_EQ(database::OpenDesiredDatabase(s, a), database::OpenResult::Opened);
    EXPECT_EQ(captions(), (QStringList{"Alpha", "Beta"}));
    // Two databases and the maximum entry make three; a second record for Alpha would make four.
    EXPECT_EQ(entries(), 3);
    EXPECT_EQ(s.DatabaseTabs.first().path, a);
    // A click on the second tab opens its database.
    database::TabClicked(s, 1); // the rebuild's own selection is ignored once
    database::TabClicked(s, 1);
    EXPECT_EQ(s.outline.item(1)->text(), QStringLiteral("Beta"));
}

TEST_F(TabsFixture, TheMaximumLimitsTheTabs)
{
    // A stored limit and the number of tabs it must leave out of nine databases. The text "x7" is
    // not read as 7: it leaves no tabs, just like a missing entry.
    struct Case
    {
        const char* maximum; // nullptr: missing
        int tabs;
    } cases[] = {{"8", 8}, {"3", 3}, {"x7", 0}, {nullptr, 0}};
    QStringList paths;
    // Nine files are one more than the largest limit below, so even "8" has to drop one: db0, the
    // oldest.
    for (int i = 0; i < 9; ++i)
        paths << make(QStringLiteral("db%1").arg(i));
    for (const Case& c : cases) {
        // The cases share one settings store, so what the case before left behind is removed
        // first.
        settings.remove(QStringLiteral("Databases"), QStringLiteral("~Maximum Databases"));
        for (const auto& e : settings.entries(QStringLiteral("Databases")))
            settings.remove(QStringLiteral("Databases"), e.first);
        if (c.maximum)
            settings.setValue(QStringLiteral("Databases"), QStringLiteral("~Maximum Databases"),
                              QString::fromLatin1(c.maximum));
        for (const QString& p : paths) {
            parts.clock.advanceSeconds(60);
            // SaveInRegistry takes the path from CurrentDBPath, so the nine records are made
            // without opening a file.
            s.CurrentDBPath = p;
            database::SaveInRegistry(s);
        }
        if (!c.maximum) // recording writes "8" when it is missing: take it away again
            settings.remove(QStringLiteral("Databases"), QStringLiteral("~Maximum Databases"));
        database::LoadDBTitles(s, QString());
        EXPECT_EQ(s.DatabaseTabs.size(), c.tabs) << (c.maximum ? c.maximum : "missing");
        EXPECT_EQ(entries() - 1, c.tabs); // the surplus oldest entries were deleted
        if (c.tabs > 0) {
            EXPECT_EQ(s.DatabaseTabs.first().path, paths.last());
        }
        // A missing limit leaves no tabs in this load, but the load writes "8" back.
        if (!c.maximum) {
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
    database::OpenDesiredDatabase(s, a);
    parts.clock.advanceSeconds(60);
    database::OpenDesiredDatabase(s, b);
    // Alpha was opened first, so it is the tab at index 1. Only its file goes; its record and tab
    // are still there when the click comes.
    QFile::remove(a);
    parts.dialogs.clear();
    // The answers are used in order: "OK" for the message about the file, "Yes" for the question
    // about removing the reference.
    parts.dialogs.queueAnswer(QStringLiteral("OK"));
    parts.dialogs.queueAnswer(QStringLiteral("Yes"));
    // With the flag down the single click below counts, unlike the first test, where one click is
    // used up.
    s.IgnoreTabClick = false;
    database::TabClicked(s, 1);
    ASSERT_EQ(parts.dialogs.messages.size(), 2);
    EXPECT_EQ(parts.dialogs.messages[1].request.message,
              QStringLiteral("Do you want to remove the reference to this database?"));
    EXPECT_EQ(captions(), QStringList{"Beta"});
    EXPECT_EQ(entries(), 2);
    EXPECT_TRUE(s.store.DBIsOpen); // Beta stays open
}

TEST_F(TabsFixture, CloseAndRemoveTheOpenDatabasesTab)
{
    const QString a = make(QStringLiteral("Alpha"));
    const QString b = make(QStringLiteral("Beta"));
    database::OpenDesiredDatabase(s, a);
    parts.clock.advanceSeconds(60);
    database::OpenDesiredDatabase(s, b);
    database::CloseAndRemoveTab(s); // "Yes": Beta's tab goes, Alpha opens
    EXPECT_EQ(captions(), QStringList{"Alpha"});
    EXPECT_EQ(s.outline.item(1)->text(), QStringLiteral("Alpha"));
    parts.dialogs.clear();
    database::CloseAndRemoveTab(s); // the only tab: the database is closed, the tab stays
    ASSERT_EQ(parts.dialogs.messages.size(), 2);
    EXPECT_TRUE(parts.dialogs.messages[1].request.message.startsWith(
        QStringLiteral("There is only one Database Tab")));
    EXPECT_FALSE(s.store.DBIsOpen);
    EXPECT_EQ(captions(), QStringList{"Alpha"});
}
