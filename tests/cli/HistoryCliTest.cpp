// Notes' history through quillmar-cli processes: revisions kept by the roads that replace a
// note, shown, restored (exit 1 and nothing changed when it cannot be), sealed with a protected
// branch and never in the file in plain, kept across a deletion, and never kept without the
// save they belong to when the process dies between the two.

#include "store/Database.h"
#include "support/CliRunner.h"
#include "support/TempDir.h"
#include "support/TestServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

using namespace quillmar::test;

namespace {

struct HistoryCli : ::testing::TestWithParam<Engine>
{
    void SetUp() override
    {
        if (GetParam() == Engine::Server)
            QUILLMAR_NEED_SERVER();
        db = GetParam() == Engine::Server ? NewServerLocation() : dir.file("notes.xrd");
        pass = dir.file("pass.txt");
        ASSERT_TRUE(writeFileBytes(pass, "correct horse battery\n"));
        ASSERT_EQ(cli({"create", db, "--title", "Home", "--unsorted"}).code, 0);
        for (const auto& [at, title] : {std::pair{"Home", "Apples"}, std::pair{"Home", "Vault"},
                                        std::pair{"Home ~ Vault", "Safe"}})
            ASSERT_EQ(cli({"add", db, "--at", at, "--title", title}).code, 0);
    }
    QStringList history(const QString& at, const QStringList& more = {}) const
    {
        const CliRun run = cli(QStringList{"history", db, "--at", at} + more);
        EXPECT_EQ(run.code, 0) << run.err.toStdString();
        QStringList rows;
        for (const QString& line : run.out.split('\n', Qt::SkipEmptyParts))
            rows << line.section('\t', 4, 5); // size and why
        return rows;
    }
    void setText(const QString& at, const QString& text, bool withPass = false) const
    {
        QStringList args{"note", db, "--at", at, "--set-text", text};
        if (withPass)
            args << "--passphrase-file" << pass;
        const CliRun run = cli(args);
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
    }
    TempDir dir;
    QString db, pass;
};

INSTANTIATE_TEST_SUITE_P(Engines, HistoryCli, ::testing::Values(Engine::File, Engine::Server),
                         [](const auto& info) { return EngineName(info.param); });

} // namespace

TEST_P(HistoryCli, RevisionsAreKeptShownAndRestored)
{
    const QString apples = QStringLiteral("Home ~ Apples");
    for (const char* text : {"one", "two words", "three"})
        setText(apples, text);
    // Each text set from outside keeps the one it replaces (the first replaced nothing).
    EXPECT_EQ(history(apples), (QStringList{"9\tset-text", "3\tset-text"}));
    const CliRun shown = cli({"history", db, "--at", apples, "--show", "1"});
    EXPECT_EQ(shown.out, QStringLiteral("two words\n"));

    ASSERT_EQ(cli({"history", db, "--at", apples, "--restore", "2"}).code, 0);
    EXPECT_EQ(cli({"note", db, "--at", apples}).out, QStringLiteral("one\n"));
    EXPECT_EQ(history(apples), (QStringList{"5\trestore", "9\tset-text", "3\tset-text"}));
    // What cannot be done changes nothing.
    for (const char* n : {"4", "0", "x"}) {
        const CliRun refused = cli({"history", db, "--at", apples, "--restore", n});
        EXPECT_EQ(refused.code, 1) << n;
        EXPECT_TRUE(refused.err.contains("Nothing was changed")) << refused.err.toStdString();
    }
    EXPECT_EQ(cli({"note", db, "--at", apples}).out, QStringLiteral("one\n"));
    EXPECT_EQ(history(apples).size(), 3);
    EXPECT_TRUE(cli({"info", db}).out.contains("note history: 3 revisions"));

    // A global replace keeps what it replaced.
    const CliRun replaced = cli({"replace", db, "--for", "one", "--find", "one", "--with", "uno"});
    ASSERT_EQ(replaced.code, 0) << replaced.err.toStdString();
    EXPECT_EQ(cli({"note", db, "--at", apples}).out, QStringLiteral("uno\n"));
    EXPECT_EQ(history(apples).value(0), QStringLiteral("3\treplace"));
    EXPECT_EQ(cli({"history", db, "--at", apples, "--show", "1"}).out, QStringLiteral("one\n"));

    // A deleted branch comes back from the trash with its history.
    ASSERT_EQ(cli({"delete", db, "--at", apples}).code, 0);
    const QString newest = cli({"trash", db}).out.section(QLatin1Char('\t'), 0, 0);
    ASSERT_EQ(cli({"restore", db, "--id", newest}).code, 0);
    EXPECT_EQ(history(apples).size(), 4);

    // A copy of the database (from the server, a copy of its rows) has the history too.
    const QString copy = dir.file("copy.xrd");
    ASSERT_EQ(cli({"copy-database", db, "--to", copy}).code, 0);
    const CliRun copied = cli({"history", copy, "--at", "copy ~ Apples"});
    EXPECT_EQ(copied.out.count('\n'), 4) << copied.out.toStdString() << copied.err.toStdString();
}

TEST_P(HistoryCli, AProtectedNotesRevisionsAreSealedAndReadOnlyWithThePassphrase)
{
    const QString safe = QStringLiteral("Home ~ Vault ~ Safe");
    setText(safe, "quetzal first");
    setText(safe, "quetzal second"); // "quetzal first" kept in plain, until the protection
    ASSERT_EQ(cli({"protect-branch", db, "--at", "Home ~ Vault", "--passphrase-file", pass}).code,
              0);
    setText(safe, "third", true);
    EXPECT_EQ(history(safe), (QStringList{"protected\tset-text", "protected\tset-text"}));
    EXPECT_EQ(history(safe, {"--passphrase-file", pass}),
              (QStringList{"14\tset-text", "13\tset-text"}));
    const CliRun locked = cli({"history", db, "--at", safe, "--show", "2"});
    EXPECT_EQ(locked.code, 1);
    EXPECT_TRUE(locked.err.contains("protected")) << locked.err.toStdString();
    EXPECT_EQ(cli({"history", db, "--at", safe, "--show", "2", "--passphrase-file", pass}).out,
              QStringLiteral("quetzal first\n"));
    if (GetParam() == Engine::File) {
        EXPECT_FALSE(fileBytes(db).contains("quetzal"));
    }
    // The protection removed, the history reads without a passphrase again.
    ASSERT_EQ(cli({"unprotect-branch", db, "--at", "Home ~ Vault", "--passphrase-file", pass}).code,
              0);
    EXPECT_EQ(history(safe), (QStringList{"14\tset-text", "13\tset-text"}));
}

// The copy dies after its revision was written and before the note: neither is kept (on a
// file its journal is rolled back at the next open; the server drops the transaction).
TEST_P(HistoryCli, ACopyDyingBetweenTheRevisionAndTheNoteKeepsNeither)
{
    const QString apples = QStringLiteral("Home ~ Apples");
    setText(apples, "before");
    setText(apples, "kept");
    const QStringList was = history(apples);
    QProcess dying;
    start(dying, "quillmar-cli", {"note", db, "--at", apples, "--set-text", "never"},
          {QStringLiteral("QUILLMAR_TEST_PAUSE=revision-written"),
           QStringLiteral("QUILLMAR_TEST_PAUSE_DIR=") + dir.path()});
    QDeadlineTimer deadline(30000);
    while (!QFile::exists(dir.file("revision-written.paused")) && !deadline.hasExpired() &&
           dying.state() != QProcess::NotRunning)
        QThread::msleep(10);
    ASSERT_TRUE(QFile::exists(dir.file("revision-written.paused")));
    dying.kill();
    dying.waitForFinished();
    EXPECT_EQ(cli({"check", db}).code, 0);
    EXPECT_EQ(cli({"note", db, "--at", apples}).out, QStringLiteral("kept\n"));
    EXPECT_EQ(history(apples), was);
}
