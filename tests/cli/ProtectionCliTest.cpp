// Protected branches through quillmar-cli: the passphrase only from a file, notes readable only
// with it, and the file (and the journal a crash leaves) never holding a protected note's words.

#include "support/CliRunner.h"
#include "support/TempDir.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <sqlite3.h>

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

namespace {

void execSql(const QString& db, const char* sql)
{
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(db.toUtf8().constData(), &handle), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(handle, sql, nullptr, nullptr, &error), SQLITE_OK) << error;
    sqlite3_free(error);
    sqlite3_close(handle);
}

// Home with Vault (Bank, Deposit below it) protected, and Loose beside it.
struct Vault
{
    Vault()
    {
        db = dir.file("notes.xrd");
        pass = writeFile(dir, "pass.txt", "correct horse battery\n");
        EXPECT_EQ(cli({"create", db, "--title", "Home", "--unsorted"}).code, 0);
        for (const auto& [at, title] :
             {std::pair{"Home", "Vault"}, std::pair{"Home ~ Vault", "Bank"},
              std::pair{"Home ~ Vault", "Deposit"}, std::pair{"Home", "Loose"}})
            EXPECT_EQ(cli({"add", db, "--at", at, "--title", title}).code, 0);
        EXPECT_EQ(cli({"note", db, "--at", "Home ~ Vault ~ Bank", "--set-text", "pin 4711"}).code,
                  0);
        EXPECT_EQ(
            cli({"protect-branch", db, "--at", "Home ~ Vault", "--passphrase-file", pass}).code, 0);
    }
    TempDir dir;
    QString db, pass;
};

} // namespace

// A record marked sealed whose text does not look sealed (put there by something else) is
// never exported as it stands; the outline and the file's summary show what is protected.
TEST(ProtectionCli, ExportsTrustTheMarkerAndTheOutlineShowsProtection)
{
    Vault v;
    execSql(v.db, "UPDATE DocumentsTreeNodes SET NodeDocumentAttributes = 'planted words' "
                  "WHERE NodeTitle = 'Deposit'");
    for (const bool withPassphrase : {false, true}) {
        const QString out = v.dir.file("out.txt");
        QStringList args{"export-text", v.db, "--at", "Home", "--to", out};
        if (withPassphrase)
            args << "--passphrase-file" << v.pass;
        ASSERT_EQ(cli(args).code, 0);
        EXPECT_FALSE(bytesOf(out).contains("planted")) << withPassphrase;
        EXPECT_TRUE(bytesOf(out).contains("[protected]"));
    }

    EXPECT_EQ(cli({"tree", v.db}).out, "Home\n"
                                       "  Vault [protected]\n"
                                       "    Bank [protected]\n"
                                       "    Deposit [protected]\n"
                                       "  Loose\n");
    EXPECT_TRUE(cli({"info", v.db}).out.contains("protected branches: 3\n"));
}

// A plain branch that goes into a protected one (moved, copied or imported) is asked about,
// and the command line answers yes: with the passphrase its notes are sealed there, without it
// nothing changes. A copy and an import are sealed as they are written: their words never
// reach the file in the clear.
TEST(ProtectionCli, APlainBranchGoingIntoAProtectedOneIsProtectedWithIt)
{
    struct Road
    {
        const char* name;
        QStringList args;    // after the database; "PASS" and "XRT" are filled in
        const char* arrives; // the path of the branch afterwards
    };
    const Road roads[] = {
        {"move", {"move", "--at", "Home ~ Loose", "--to", "Home ~ Vault"}, "Home ~ Vault ~ Loose"},
        {"copy", {"copy", "--at", "Home ~ Loose", "--to", "Home ~ Vault"}, "Home ~ Vault ~ Loose"},
        {"import", {"import", "--at", "Home ~ Vault", "--from", "XRT"}, "Home ~ Vault ~ Loose"},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        Vault v;
        ASSERT_EQ(cli({"note", v.db, "--at", "Home ~ Loose", "--set-text", "ocelot 88"}).code, 0);
        const QString xrt = v.dir.file("loose.xrt");
        ASSERT_EQ(cli({"export", v.db, "--at", "Home ~ Loose", "--to", xrt}).code, 0);
        if (QString(road.name) == "import")
            execSql(v.db, "UPDATE DocumentsTreeNodes SET NodeDocumentAttributes = 'kept', "
                          "NodeDocumentKeywords = '' "
                          "WHERE NodeTitle = 'Loose'");
        QStringList args = road.args;
        args.insert(1, v.db);
        args.replaceInStrings("XRT", xrt);
        const QString before = cli({"tree", v.db}).out;
        const qsizetype inClear = bytesOf(v.db).count("ocelot");

        const CliRun locked = cli(args);
        EXPECT_EQ(locked.code, 1);
        EXPECT_TRUE(locked.err.contains("passphrase")) << locked.err.toStdString();
        EXPECT_EQ(cli({"tree", v.db}).out, before);

        const CliRun done = cli(args + QStringList{"--passphrase-file", v.pass});
        ASSERT_EQ(done.code, 0) << done.err.toStdString();
        EXPECT_TRUE(cli({"tree", v.db}).out.contains("    Loose [protected]\n"));
        EXPECT_EQ(cli({"note", v.db, "--at", road.arrives}).code, 1);
        EXPECT_EQ(cli({"note", v.db, "--at", road.arrives, "--passphrase-file", v.pass}).out,
                  "ocelot 88\n");
        // Only the copy's original is in the clear (a moved note was before it moved).
        if (QString(road.name) == "import")
            EXPECT_FALSE(bytesOf(v.db).contains("ocelot"));
        if (QString(road.name) == "copy")
            EXPECT_EQ(bytesOf(v.db).count("ocelot"), inClear);
        EXPECT_EQ(cli({"check", v.db}).code, 0);
    }
}

// A sealed note is bound to its record: moved onto another record with its marker it does not
// open there. A copy gets new records, so it takes the passphrase to seal the notes again.
TEST(ProtectionCli, ANoteOpensOnlyInItsOwnRecordAndACopyIsSealedAgain)
{
    Vault v;
    execSql(v.db, "UPDATE DocumentsTreeNodes SET (NodeUserFields, NodeDocumentAttributes, "
                  "NodeDocumentKeywords) = (SELECT NodeUserFields, NodeDocumentAttributes, "
                  "NodeDocumentKeywords FROM DocumentsTreeNodes WHERE NodeTitle = 'Bank') "
                  "WHERE NodeTitle = 'Deposit'");
    const CliRun moved =
        cli({"note", v.db, "--at", "Home ~ Vault ~ Deposit", "--passphrase-file", v.pass});
    EXPECT_EQ(moved.code, 1);
    EXPECT_FALSE(moved.out.contains("4711"));

    const QStringList copy{"copy", v.db, "--at", "Home ~ Vault", "--to", "Home ~ Loose"};
    const CliRun locked = cli(copy);
    EXPECT_EQ(locked.code, 1);
    EXPECT_TRUE(locked.err.contains("locked")) << locked.err.toStdString();
    const CliRun copied = cli(copy + QStringList{"--passphrase-file", v.pass});
    ASSERT_EQ(copied.code, 0) << copied.err.toStdString();
    const QString bank = QStringLiteral("Home ~ Loose ~ Vault ~ Bank");
    EXPECT_EQ(cli({"note", v.db, "--at", bank}).code, 1);
    EXPECT_EQ(cli({"note", v.db, "--at", bank, "--passphrase-file", v.pass}).out, "pin 4711\n");
    EXPECT_EQ(cli({"check", v.db}).code, 0);
}

// Remove Protection changes nothing while one record of the branch cannot be opened: the
// other markers (and their salt) stay, and the branch still opens with its passphrase.
TEST(ProtectionCli, RemoveProtectionRefusesWhileAMarkerIsDamaged)
{
    Vault v;
    execSql(v.db, "UPDATE DocumentsTreeNodes SET NodeUserFields = 'quillmar-sealed/1 damaged' "
                  "WHERE NodeTitle = 'Deposit'");
    const CliRun removed =
        cli({"unprotect-branch", v.db, "--at", "Home ~ Vault", "--passphrase-file", v.pass});
    EXPECT_EQ(removed.code, 1);
    EXPECT_TRUE(removed.err.contains("damaged")) << removed.err.toStdString();
    EXPECT_EQ(cli({"note", v.db, "--at", "Home ~ Vault ~ Bank", "--passphrase-file", v.pass}).out,
              "pin 4711\n");
    EXPECT_EQ(cli({"note", v.db, "--at", "Home ~ Vault ~ Bank"}).code, 1);
}

// A passphrase file is its first line's text: bytes that are not UTF-8 (which would all read
// as one replacement character) and a file without end are refused with a message.
TEST(ProtectionCli, PassphraseFilesAreRefusedWhenNotTextOrEndless)
{
    Vault v;
    const QString binary = writeFile(v.dir, "binary.txt", "\xff\xfe\xfd\xfc\xfb\xfa\xf9\xf8\n");
    QStringList files{binary};
    if (QFile::exists(QStringLiteral("/dev/zero")))
        files << QStringLiteral("/dev/zero");
    for (const QString& file : files) {
        const CliRun run =
            cli({"protect-branch", v.db, "--at", "Home ~ Loose", "--passphrase-file", file});
        EXPECT_EQ(run.code, 1) << file.toStdString();
        EXPECT_TRUE(run.err.contains("not taken as a password")) << run.err.toStdString();
    }
    EXPECT_EQ(cli({"note", v.db, "--at", "Home ~ Loose"}).code, 0); // still plain
}

// A file with more protections than a passphrase is tried on: the first ones are tried, the
// user is told, and the command ends at once instead of deriving a key for each.
TEST(ProtectionCli, APassphraseIsTriedOnABoundedNumberOfProtections)
{
    Vault v;
    for (int i = 0; i < 9; ++i) {
        const QString title = QStringLiteral("Box %1").arg(i);
        ASSERT_EQ(cli({"add", v.db, "--at", "Home", "--title", title}).code, 0);
        ASSERT_EQ(cli({"note", v.db, "--at", "Home ~ " + title, "--set-text", "box"}).code, 0);
        const QString other =
            writeFile(v.dir, QStringLiteral("p%1.txt").arg(i),
                      QByteArray("passphrase number ") + QByteArray::number(i) + "\n");
        ASSERT_EQ(
            cli({"protect-branch", v.db, "--at", "Home ~ " + title, "--passphrase-file", other})
                .code,
            0);
    }
    const QString out = v.dir.file("out.txt");
    const CliRun run =
        cli({"export-text", v.db, "--at", "Home", "--to", out, "--passphrase-file", v.pass});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("tried on the first 8 only")) << run.err.toStdString();
    EXPECT_TRUE(bytesOf(out).contains("pin 4711")); // its own protection came first
}
