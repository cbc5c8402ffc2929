// info, compact and copy-database through quillmar-cli, with another process writing meanwhile.

#include "support/CliRunner.h"
#include "support/TempDir.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace quillmar::test;

// A generated file of 300 branches is copied three times, each time against a concurrent add, and
// the same file is then thinned by a delete and compacted. The rounds must come first, since the
// delete needs the "Added 0" branch they leave.
TEST(MaintenanceCli, InfoCompactAndCopyWhileAnotherProcessWrites)
{
    TempDir dir;
    const QString db = dir.file("home.xrd");
    ASSERT_EQ(cli({"generate", db, "--branches", "300", "--seed", "3"}).code, 0);
    const QString info = cli({"info", db}).out;
    EXPECT_TRUE(info.contains("branches: 300\n")) << info.toStdString();
    EXPECT_TRUE(info.contains("protected: no\n"));
    // The first line of the outline is the root's title, which serves below as the start of each
    // path.
    const QString root = cli({"tree", db}).out.section('\n', 0, 0);

    // A copy taken while another process adds branches is a sound database of its own.
    for (int round = 0; round < 3; ++round) {
        QProcess writer;
        // Started but not awaited, so the add and the copy overlap. Either may win, hence nothing
        // below asserts whether the copy holds this round's branch.
        start(writer, "quillmar-cli",
              {"add", db, "--at", root, "--title", QStringLiteral("Added %1").arg(round)});
        const CliRun copied =
            cli({"copy-database", db, "--to", dir.file(QStringLiteral("Copy %1.xrd").arg(round))});
        EXPECT_EQ(copied.code, 0) << copied.err.toStdString();
        EXPECT_EQ(finish(writer).code, 0);
        const QString copy = dir.file(QStringLiteral("Copy %1.xrd").arg(round));
        EXPECT_EQ(cli({"check", copy}).code, 0);
        // A copy's root takes the file's base name: "Copy 1.xrd" gives "Copy 1".
        EXPECT_EQ(cli({"tree", copy}).out.section('\n', 0, 0),
                  QStringLiteral("Copy %1").arg(round));
    }
    EXPECT_EQ(cli({"copy-database", db, "--to", db}).code, 1);

    ASSERT_EQ(cli({"delete", db, "--at", root + " ~ Added 0"}).code, 0);
    const CliRun compacted = cli({"compact", db});
    EXPECT_EQ(compacted.code, 0) << compacted.err.toStdString();
    EXPECT_TRUE(compacted.err.contains("The ending database size is: "));
    EXPECT_EQ(cli({"check", db}).code, 0);
    EXPECT_TRUE(cli({"tree", db}).out.contains("  Added 2\n"));
}
