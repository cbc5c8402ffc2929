// quillmar-cli on a notes database kept on a PostgreSQL server: the commands, copies between
// file and server, several processes at once, and failures told with nothing half-done.

#include "support/CliRunner.h"
#include "support/TempDir.h"
#include "support/TestServer.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace quillmar::test;

namespace {

// The fixture for the tests that need a server. Each test gets a fresh TempDir for its files and
// takes its own locations from NewServerLocation, so no test relies on what another stored.
struct ServerCli : ::testing::Test
{
    void SetUp() override { QUILLMAR_NEED_SERVER(); }
    TempDir dir;
};

} // namespace

TEST_F(ServerCli, EveryKindOfCommandWorksOnTheServerAndCopiesGoBothWays)
{
    const QString server = NewServerLocation();
    ASSERT_EQ(cli({"create", server, "--title", "Team"}).code, 0);
    EXPECT_EQ(cli({"create", server, "--title", "again"}).code, 1); // never over a database
    for (const char* title : {"Plans", "Minutes", "Ideas"})
        ASSERT_EQ(cli({"add", server, "--at", "Team", "--title", title}).code, 0);
    ASSERT_EQ(cli({"rename", server, "--at", "Team ~ Ideas", "--title", "Drafts"}).code, 0);
    // The order of these commands matters: the note's path "Team ~ Plans ~ Minutes" exists only
    // after this move, and the delete finds "Drafts" only if the rename was stored.
    ASSERT_EQ(cli({"move", server, "--at", "Team ~ Minutes", "--to", "Team ~ Plans"}).code, 0);
    ASSERT_EQ(
        cli({"note", server, "--at", "Team ~ Plans ~ Minutes", "--set-text", "Q3: ship"}).code, 0);
    ASSERT_EQ(cli({"delete", server, "--at", "Team ~ Drafts"}).code, 0);
    ASSERT_EQ(cli({"favorites", server, "--add", "Team ~ Plans"}).code, 0);
    // Two spaces of indent for each level: Minutes now sits below Plans, and Drafts is gone.
    const QString tree = QStringLiteral("Team\n  Plans\n    Minutes\n");
    EXPECT_EQ(cli({"tree", server}).out, tree);
    const CliRun found = cli({"search", server, "--for", "ship"});
    EXPECT_EQ(found.code, 0) << found.err.toStdString();
    EXPECT_TRUE(found.out.contains(QStringLiteral("Minutes")));
    const CliRun check = cli({"check", server});
    EXPECT_EQ(check.code, 0) << check.out.toStdString() << check.err.toStdString();

    // Server to file and back: the outline, the note and the favorite travel; the copy's root
    // takes the new database's name.
    const QString file = dir.file(QStringLiteral("carried.xrd"));
    const CliRun down = cli({"copy-database", server, "--to", file});
    ASSERT_EQ(down.code, 0) << down.err.toStdString();
    EXPECT_EQ(cli({"tree", file}).out, QStringLiteral("carried\n  Plans\n    Minutes\n"));
    EXPECT_EQ(cli({"check", file}).code, 0);
    const QString again = NewServerLocation();
    const CliRun up = cli({"copy-database", file, "--to", again});
    ASSERT_EQ(up.code, 0) << up.err.toStdString();
    // Everything after "schema=" is taken as the new root's title, so a location ending in
    // "schema=abc" gives the root "abc". This holds only while the schema is the last part of the
    // location.
    const QString schema = again.section(QStringLiteral("schema="), 1);
    EXPECT_EQ(cli({"tree", again}).out, schema + QStringLiteral("\n  Plans\n    Minutes\n"));
    EXPECT_EQ(cli({"note", again, "--at", schema + " ~ Plans ~ Minutes"}).out,
              QStringLiteral("Q3: ship\n"));
    // Only the title is looked for, because the root above it is now named after the schema and no
    // longer "Team".
    EXPECT_TRUE(cli({"favorites", again}).out.contains(QStringLiteral("Plans")));
    EXPECT_EQ(cli({"check", again}).code, 0);
    // A copy never lands on a server database that is there.
    const CliRun onto = cli({"copy-database", file, "--to", server});
    // The exit code alone would not show a half-done copy, so the outline is also compared with
    // the one stored before.
    EXPECT_EQ(onto.code, 1);
    EXPECT_EQ(cli({"tree", server}).out, tree);
}

TEST_F(ServerCli, SeveralProcessesAddingAtOnceAllStore)
{
    const QString server = NewServerLocation();
    ASSERT_EQ(cli({"create", server, "--title", "Team"}).code, 0);
    // A QProcess can be neither copied nor moved, so the vector holds pointers and may grow while
    // the processes run.
    std::vector<std::unique_ptr<QProcess>> adders;
    for (int i = 0; i < 6; ++i) {
        adders.push_back(std::make_unique<QProcess>());
        start(*adders.back(), "quillmar-cli",
              {"add", server, "--at", "Team", "--title", QStringLiteral("branch %1").arg(i)});
    }
    // Waiting begins only after all six have been started; finishing each one inside the loop
    // above would run them one after another and test no contention.
    for (auto& p : adders) {
        const CliRun r = finish(*p);
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
    }
    const QString tree = cli({"tree", server}).out;
    // The outline is checked as well as the exit codes: an add that reported success but was
    // overwritten by another process would show up only as a missing title.
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(tree.contains(QStringLiteral("  branch %1\n").arg(i))) << tree.toStdString();
    EXPECT_EQ(cli({"check", server}).code, 0);
}

TEST_F(ServerCli, AnAddressThatCannotBeUsedIsToldClearly)
{
    struct Case
    {
        QString address;
        QString says;
    };
    // A host that is a directory path makes the PostgreSQL client look for a Unix socket there,
    // and none listens in the temporary directory. The second address names the same directory yet
    // expects the password message, so it must be refused for its text and not for a failed
    // connection.
    const Case cases[] = {
        {QStringLiteral("postgresql://nobody@/none?host=") + dir.path(), "cannot be reached"},
        {QStringLiteral("postgresql://ann:secret@/none?host=") + dir.path(), "holds a password"},
    };
    for (const Case& c : cases) {
        const CliRun r = cli({"tree", c.address});
        EXPECT_NE(r.code, 0);
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        // The message must not repeat the password given in the address, as it could end up in a
        // terminal or a log.
        EXPECT_FALSE(r.err.contains(QStringLiteral("secret")));
    }
    // A schema without a notes database is not one.
    const CliRun empty = cli({"tree", NewServerLocation()});
    EXPECT_NE(empty.code, 0);
    EXPECT_TRUE(empty.err.contains(QStringLiteral("No such notes database")))
        << empty.err.toStdString();
}
