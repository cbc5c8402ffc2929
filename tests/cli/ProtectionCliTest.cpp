// Protected branches through quillmar-cli: the passphrase only from a file, notes readable only
// with it, and the file (and the journal a crash leaves) never holding a protected note's words.

#include "support/CliRunner.h"
#include "support/TempDir.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace quillmar::test;

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString writeFile(const TempDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile f(dir.file(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return dir.file(name);
}

} // namespace

TEST(ProtectionCli, AProtectedBranchReadsOnlyWithItsPassphraseFile)
{
    TempDir dir;
    const QString db = dir.file("notes.xrd");
    ASSERT_EQ(cli({"create", db, "--title", "Home", "--unsorted"}).code, 0);
    ASSERT_EQ(cli({"add", db, "--at", "Home", "--title", "Vault"}).code, 0);
    ASSERT_EQ(cli({"add", db, "--at", "Home ~ Vault", "--title", "Bank"}).code, 0);
    ASSERT_EQ(
        cli({"note", db, "--at", "Home ~ Vault ~ Bank", "--set-text", "pin quetzal 4711"}).code, 0);
    const QString right = writeFile(dir, "right.txt", "correct horse battery\n");
    const QString wrong = writeFile(dir, "wrong.txt", "wrong horse battery\n");

    EXPECT_EQ(cli({"protect-branch", db, "--at", "Home ~ Vault"}).code, 1); // no passphrase
    const CliRun protect =
        cli({"protect-branch", db, "--at", "Home ~ Vault", "--passphrase-file", right});
    ASSERT_EQ(protect.code, 0) << protect.err.toStdString();
    EXPECT_FALSE(bytesOf(db).contains("quetzal"));

    // Without the passphrase (or with a wrong one) the note is not shown nor written over.
    const QString bank = QStringLiteral("Home ~ Vault ~ Bank");
    for (const QStringList& locked :
         {QStringList{"note", db, "--at", bank},
          QStringList{"note", db, "--at", bank, "--passphrase-file", wrong},
          QStringList{"note", db, "--at", bank, "--set-text", "overwritten"}}) {
        const CliRun run = cli(locked);
        EXPECT_EQ(run.code, 1) << locked.join(' ').toStdString();
        EXPECT_FALSE(run.out.contains("quetzal"));
    }
    EXPECT_EQ(cli({"note", db, "--at", bank, "--passphrase-file", right}).out,
              "pin quetzal 4711\n");
    EXPECT_EQ(cli({"search", db, "--for", "quetzal"}).code, 1);
    EXPECT_EQ(cli({"search", db, "--for", "quetzal", "--passphrase-file", right}).out,
              "001 ... Home ~ Vault ~ Bank\n");
    const QString locked = dir.file("locked.txt");
    ASSERT_EQ(cli({"export-text", db, "--at", "Home", "--to", locked}).code, 0);
    EXPECT_TRUE(bytesOf(locked).contains("[protected]"));
    EXPECT_FALSE(bytesOf(locked).contains("quetzal"));
    const QString open = dir.file("open.txt");
    ASSERT_EQ(
        cli({"export-text", db, "--at", "Home", "--to", open, "--passphrase-file", right}).code, 0);
    EXPECT_TRUE(bytesOf(open).contains("quetzal"));
    // A note saved with the passphrase is sealed again.
    ASSERT_EQ(
        cli({"note", db, "--at", bank, "--set-text", "pin quokka 1147", "--passphrase-file", right})
            .code,
        0);
    EXPECT_FALSE(bytesOf(db).contains("quokka"));

    // A copy killed in the middle of a write leaves a journal of the pages it changed: the
    // protected notes in it are sealed too, and the next open repairs the file.
    QProcess crash;
    start(crash, "lock_helper", {db, "crash-mid-write"});
    finish(crash);
    ASSERT_TRUE(QFile::exists(db + QStringLiteral("-journal")));
    EXPECT_FALSE(bytesOf(db + QStringLiteral("-journal")).contains("quokka"));
    EXPECT_EQ(cli({"note", db, "--at", bank, "--passphrase-file", right}).out, "pin quokka 1147\n");

    // Removing the protection takes the passphrase; the note is plain again.
    EXPECT_EQ(
        cli({"unprotect-branch", db, "--at", "Home ~ Vault", "--passphrase-file", wrong}).code, 1);
    ASSERT_EQ(
        cli({"unprotect-branch", db, "--at", "Home ~ Vault", "--passphrase-file", right}).code, 0);
    EXPECT_EQ(cli({"note", db, "--at", bank}).out, "pin quokka 1147\n");
    EXPECT_EQ(cli({"check", db}).code, 0);
}
