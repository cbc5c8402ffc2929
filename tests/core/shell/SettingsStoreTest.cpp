/*
 * Checks that the settings store keeps the names of a section in the order they were first
 * written, also after the file is closed and read again.
 */
#include "shell/SettingsStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using quillmar::shell::SettingsStore;

TEST(SettingsStore, SectionsKeepTheOrderNamesWereFirstWritten)
{
    quillmar::test::TempDir dir;
    {
        // The inner block destroys this store before the second one opens the same folder, so what
        // follows comes from the file and not from memory.
        SettingsStore s(dir.path());
        ASSERT_TRUE(s.isOpen());
        EXPECT_EQ(s.main(QStringLiteral("Root Sorted"), QStringLiteral("Yes")), QStringLiteral("Yes"));
        s.setValue(QStringLiteral("Databases"), QStringLiteral("~Maximum Databases"), QStringLiteral("8"));
        s.setValue(QStringLiteral("Databases"), QStringLiteral("a"), QStringLiteral("A"));
        s.setValue(QStringLiteral("Databases"), QStringLiteral("b"), QStringLiteral("B"));
        s.setValue(QStringLiteral("Databases"), QStringLiteral("a"), QStringLiteral("A2")); // keeps its place
        s.setMain(QStringLiteral("Position On Root"), QStringLiteral("No"));
    }
    SettingsStore s(dir.path()); // read back from the file
    using Pairs = QList<std::pair<QString, QString>>;
    EXPECT_EQ(s.entries(QStringLiteral("Databases")),
              (Pairs{{"~Maximum Databases", "8"}, {"a", "A2"}, {"b", "B"}}));
    s.remove(QStringLiteral("Databases"), QStringLiteral("a"));
    // Removing "a" gave up its place, so writing it again puts it after "b".
    s.setValue(QStringLiteral("Databases"), QStringLiteral("a"), QStringLiteral("A3")); // to the end
    EXPECT_EQ(s.entries(QStringLiteral("Databases")),
              (Pairs{{"~Maximum Databases", "8"}, {"b", "B"}, {"a", "A3"}}));
    EXPECT_EQ(s.main(QStringLiteral("Position On Root")), QStringLiteral("No"));
    EXPECT_TRUE(s.contains(QStringLiteral("Main"), QStringLiteral("Position On Root")));
    // Only "Position On Root" is there. Reading "Root Sorted" with a default returned the default
    // without storing it.
    EXPECT_TRUE(s.entries(QStringLiteral("Main")).size() == 1);
}
