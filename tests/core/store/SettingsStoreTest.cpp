/*
 * Checks the settings store against real files in a temporary folder. The first test writes pairs,
 * lets the store go and opens a second one on the same folder, so what it then reads has come
 * through the file. The second hands the store a settings.db made by other means, then makes
 * inserts fail through another connection. The last works one level up, through the Setting keys,
 * which bring their own section, default and on/off spelling, and looks at the raw text these
 * leave in the store.
 */
#include "store/SettingsStore.h"
#include "store/Database.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using quillmar::shell::SettingsStore;

TEST(SettingsStore, SectionsKeepTheOrderNamesWereFirstWritten)
{
    quillmar::test::TempDir dir;
    {
        SettingsStore s(dir.path());
        ASSERT_TRUE(s.isOpen());
        // Reading a missing name with a fallback returns the fallback but stores nothing: the
        // count of 1 for Main at the end holds just "Position On Root", not "Root Sorted".
        EXPECT_EQ(s.main(QStringLiteral("Root Sorted"), QStringLiteral("Yes")),
                  QStringLiteral("Yes"));
        s.setValue(QStringLiteral("Databases"), QStringLiteral("~Maximum Databases"),
                   QStringLiteral("8"));
        s.setValue(QStringLiteral("Databases"), QStringLiteral("a"), QStringLiteral("A"));
        s.setValue(QStringLiteral("Databases"), QStringLiteral("b"), QStringLiteral("B"));
        // Overwriting must not act as remove plus insert, or "a" would come after "b" in the list
        // read back below.
        s.setValue(QStringLiteral("Databases"), QStringLiteral("a"),
                   QStringLiteral("A2")); // keeps its place
        s.setMain(QStringLiteral("Position On Root"), QStringLiteral("No"));
    }
    SettingsStore s(dir.path()); // read back from the file
    using Pairs = QList<std::pair<QString, QString>>;
    EXPECT_EQ(s.entries(QStringLiteral("Databases")),
              (Pairs{{"~Maximum Databases", "8"}, {"a", "A2"}, {"b", "B"}}));
    // Removal gives up the place: ~Maximum Databases, a, b becomes ~Maximum Databases, b, and the
    // new write then puts a last.
    s.remove(QStringLiteral("Databases"), QStringLiteral("a"));
    s.setValue(QStringLiteral("Databases"), QStringLiteral("a"),
               QStringLiteral("A3")); // to the end
    EXPECT_EQ(s.entries(QStringLiteral("Databases")),
              (Pairs{{"~Maximum Databases", "8"}, {"b", "B"}, {"a", "A3"}}));
    EXPECT_EQ(s.main(QStringLiteral("Position On Root")), QStringLiteral("No"));
    EXPECT_TRUE(s.contains(QStringLiteral("Main"), QStringLiteral("Position On Root")));
    EXPECT_TRUE(s.entries(QStringLiteral("Main")).size() == 1);
}

TEST(SettingsStore, ATableWithoutItsKeyIsRebuiltAndAFailedWriteIsToldOnce)
{
    quillmar::test::TempDir dir;
    {
        quillmar::store::Database db;
        ASSERT_TRUE(db.open(dir.file(QStringLiteral("settings.db")),
                            quillmar::store::Database::Mode::Create));
        // With no key on Section and Name, the table can hold "Last Database" twice, at positions
        // 1 and 3.
        ASSERT_TRUE(db.exec(QStringLiteral(
            "CREATE TABLE Settings (Section TEXT, Name TEXT, Value TEXT, Position INTEGER);"
            "INSERT INTO Settings VALUES ('Main', 'Last Database', '/old.xrd', 1);"
            "INSERT INTO Settings VALUES ('Main', 'TreeWidth', '200', 2);"
            "INSERT INTO Settings VALUES ('Main', 'Last Database', '/newer.xrd', 3);")));
    }
    {
        quillmar::shell::SettingsStore st(dir.path());
        // Of two rows with the same name, the value of the later one counts.
        EXPECT_EQ(st.main(QStringLiteral("Last Database")), QStringLiteral("/newer.xrd"));
        st.setMain(QStringLiteral("TreeWidth"), QStringLiteral("250"));
        st.setMain(QStringLiteral("Fresh"), QStringLiteral("yes"));
    }
    quillmar::shell::SettingsStore st(dir.path());
    EXPECT_EQ(st.main(QStringLiteral("TreeWidth")), QStringLiteral("250"));
    EXPECT_EQ(st.main(QStringLiteral("Fresh")), QStringLiteral("yes"));
    // The merged entry still comes first, so it keeps the place of its earliest row (1) although
    // its value came from position 3, behind TreeWidth at 2.
    EXPECT_EQ(st.entries(QStringLiteral("Main")).value(0).first, QStringLiteral("Last Database"));

    // A store whose file cannot take writes says so once.
    QStringList told;
    st.onWriteFailure = [&](const QString& why) { told << why; };
    quillmar::store::Database other;
    ASSERT_TRUE(other.open(st.path(), quillmar::store::Database::Mode::ReadWrite));
    // The trigger aborts each insert into Settings while reads go on working, which imitates a
    // full disk without needing one.
    ASSERT_TRUE(
        other.exec(QStringLiteral("CREATE TRIGGER full BEFORE INSERT ON Settings "
                                  "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;")));
    st.setMain(QStringLiteral("A"), QStringLiteral("1"));
    st.setMain(QStringLiteral("B"), QStringLiteral("2"));
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QStringLiteral("full")));
}

TEST(SettingsCatalogue, DefaultsAndFlagConventions)
{
    quillmar::test::TempDir dir;
    quillmar::shell::SettingsStore st(dir.path());
    namespace S = quillmar::shell::Setting;
    // Missing keys read as their defaults.
    EXPECT_EQ(st.get(S::FontName), QStringLiteral("Arial"));
    EXPECT_TRUE(st.isOn(S::ShowQuickGuide));        // "Yes"
    // Two spellings of on exist side by side, "Yes"/"No" and "-1"/"0", and isOn has to understand
    // both.
    EXPECT_TRUE(st.isOn(S::SpellCheckWhileTyping)); // "-1"
    EXPECT_FALSE(st.isOn(S::SpellCheckOnCommand));  // "0"
    EXPECT_FALSE(st.isOn(S::MultipleSessions));     // "No"
    // The fallback given in the call is what a key missing from the store returns here.
    EXPECT_EQ(st.get(S::ScreenWidth, QStringLiteral("800")), QStringLiteral("800"));
    // Each flag is written in its key's convention, in its key's section.
    st.setOn(S::PositionOnRoot, true);
    st.setOn(S::FontBold, true);
    st.setOn(S::SpellCheckWhileTyping, false);
    st.set(S::MaximumDatabases, QStringLiteral("6"));
    EXPECT_EQ(st.main(QStringLiteral("Position On Root")), QStringLiteral("Yes"));
    EXPECT_EQ(st.main(QStringLiteral("FontBold")), QStringLiteral("-1"));
    EXPECT_EQ(st.main(QStringLiteral("optSpellCheck0")), QStringLiteral("0"));
    EXPECT_EQ(st.value(QStringLiteral("Databases"), QStringLiteral("~Maximum Databases")),
              QStringLiteral("6"));
    EXPECT_TRUE(st.isOn(S::PositionOnRoot));
    EXPECT_FALSE(st.isOn(S::SpellCheckWhileTyping));
}
