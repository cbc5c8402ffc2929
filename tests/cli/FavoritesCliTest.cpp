// favorites and link through quillmar-cli on a real file.

#include "support/CliRunner.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace quillmar::test;

// Walks the favorites and link subcommands through one ordered story on a single database, so each
// step rests on what the earlier ones left behind. Besides the printed lists it checks the exit
// codes: 1 where the file's content rules the request out, 2 where the options do not fit
// together.
TEST(FavoritesCli, ListAddRemoveAndLink)
{
    TempDir dir;
    const QString db = dir.file("home.xrd");
    cli({"create", db, "--title", "Home"});
    cli({"add", db, "--at", "Home", "--title", "Garden"});
    cli({"add", db, "--at", "Home ~ Garden", "--title", "Apples"});
    EXPECT_EQ(cli({"favorites", db}).out, "");
    EXPECT_EQ(cli({"favorites", db, "--add", "Home ~ Garden ~ Apples"}).code, 0);
    EXPECT_EQ(cli({"favorites", db, "--add", "Home ~ Garden"}).code, 0);
    EXPECT_EQ(cli({"favorites", db}).out,
              "Apples\tHome ~ Garden ~ Apples\nGarden\tHome ~ Garden\n");
    // Garden is already listed, so a second add is refused and leaves no second entry: one remove
    // below is enough to clear it, and the next remove finds nothing.
    const CliRun twice = cli({"favorites", db, "--add", "Home ~ Garden"});
    EXPECT_EQ(twice.code, 1);
    EXPECT_TRUE(twice.err.contains("duplicate entry"));
    EXPECT_EQ(cli({"favorites", db, "--remove", "Home ~ Garden"}).code, 0);
    EXPECT_EQ(cli({"favorites", db, "--remove", "Home ~ Garden"}).code, 1);
    EXPECT_EQ(cli({"favorites", db, "--add", "A", "--remove", "B"}).code, 2);
    EXPECT_EQ(cli({"favorites", db}).out, "Apples\tHome ~ Garden ~ Apples\n");
    // Deleting the branch takes its favorite with it.
    EXPECT_EQ(cli({"delete", db, "--at", "Home ~ Garden"}).code, 0);
    EXPECT_EQ(cli({"favorites", db}).out, "");

    EXPECT_EQ(cli({"link", db, "--at", "Home", "--location", "https://example.org"}).code, 0);
    EXPECT_EQ(cli({"link", db, "--at", "Home", "--clear"}).code, 0);
    // Giving neither --location nor --clear is a usage error, and so is giving both; a branch that
    // does not exist is an ordinary failure.
    EXPECT_EQ(cli({"link", db, "--at", "Home"}).code, 2);
    EXPECT_EQ(cli({"link", db, "--at", "Home", "--clear", "--location", "x"}).code, 2);
    EXPECT_EQ(cli({"link", db, "--at", "Home ~ Nowhere", "--clear"}).code, 1);
    EXPECT_EQ(cli({"check", db}).code, 0);
}
