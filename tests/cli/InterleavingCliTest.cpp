// Two real copies at the worst moment: one quillmar-cli process is stopped at a named point
// (QUILLMAR_TEST_PAUSE) while another runs a changing command to its end, then goes on. Each
// pair must keep both copies' work or refuse one of them with a message, and a protected
// branch's notes are never left or written in plain text.

#include "support/CliRunner.h"
#include "support/TempDir.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

using namespace quillmar::test;

namespace {

// Paths join the titles from the root down with " ~ ". SetUp must create branches under exactly
// these titles, since the rows of the table address them by path.
const QString kVault = QStringLiteral("Home ~ Vault");
const QString kDeposit = QStringLiteral("Home ~ Vault ~ Deposit");

struct Pair
{
    // Becomes the last part of the test's name through the lambda at the end of the table, so it
    // must be unique among the rows and made of letters, digits or underscores.
    const char* name;
    // Makes SetUp protect Vault once the notes are in. It also feeds the reckoning of whether
    // Vault is still protected at the end, where a successful unprotect-branch cancels it.
    bool protectedFirst; // the seed's Vault is protected already
    // Goes to the process in its environment and also names the two signal files in the test's
    // directory: for "store" these are store.paused, which the stopped copy leaves, and store.go,
    // which releases it.
    const char* point;   // where the first copy stops
    // The first element must be the command's name, because the test compares it with
    // "protect-branch" and "unprotect-branch" to work out the final state.
    QStringList paused;  // its command; DB and PASS stand for the file and the passphrase file
    QStringList other;   // the command the other copy runs meanwhile
    // While the protection stands, each path here must also open with the passphrase, so a branch
    // that a refused command may fail to create does not belong in the list.
    QStringList sealed;  // branches whose notes must be sealed afterwards (when a protect
                         // succeeded)
    QStringList plain;   // branches whose notes must read without a passphrase afterwards
    // What the paused copy's success leaves: the note of a branch, or a branch that exists.
    QString keptAt;
    // Left empty when it is enough that the branch exists, as for a freshly added one without a
    // note.
    QString keptNote;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Pair.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const Pair& pair, std::ostream* out)
{
    *out << pair.name;
}

// GoogleTest builds a new fixture for each row, so every pair starts from its own directory and
// file, and nothing one row protects or adds reaches the next.
class Interleaving : public ::testing::TestWithParam<Pair>
{
protected:
    // Builds Home with Vault (Deposit below it) and Loose. The order matters: the notes are set
    // before the protection goes on, because a sealed note cannot be set without the passphrase. A
    // failed assertion here keeps the test body from running.
    void SetUp() override
    {
        db = dir.file("notes.xrd");
        pass = dir.file("pass.txt");
        ASSERT_TRUE(writeFileBytes(pass, "correct horse battery\n"));
        ASSERT_EQ(cli({"create", db, "--title", "Home", "--unsorted"}).code, 0);
        // Vault has to come before Deposit, whose parent is looked up by path.
        for (const auto& [at, title] : {std::pair{"Home", "Vault"}, std::pair{"Home", "Loose"},
                                        std::pair{"Home ~ Vault", "Deposit"}})
            ASSERT_EQ(cli({"add", db, "--at", at, "--title", title}).code, 0);
        // "ledger" is one of the two words later searched for in the raw file, so the seed must go
        // on using it for that search to prove anything.
        ASSERT_EQ(cli({"note", db, "--at", kDeposit, "--set-text", "ledger"}).code, 0);
        ASSERT_EQ(cli({"note", db, "--at", "Home ~ Loose", "--set-text", "loose words"}).code, 0);
        if (GetParam().protectedFirst) {
            ASSERT_EQ(cli({"protect-branch", db, "--at", kVault, "--passphrase-file", pass}).code,
                      0);
        }
    }

    // Takes the list by value, so the row's own lists keep their placeholders. The replacement is
    // case-sensitive and works inside an argument too, so no title or note text in the table may
    // contain DB or PASS in capitals; "--passphrase-file" is untouched.
    QStringList filled(QStringList args) const
    {
        for (QString& a : args)
            a.replace(QLatin1String("DB"), db).replace(QLatin1String("PASS"), pass);
        return args;
    }

    TempDir dir;
    QString db, pass;
};

} // namespace

TEST_P(Interleaving, KeepsBothCopiesWorkOrRefusesOneAndNeverUnseals)
{
    const Pair& pair = GetParam();
    const QString flag = dir.file(QString::fromLatin1(pair.point));
    QProcess first;
    // Only this process gets the pause variables. The other copy runs without them and so is not
    // stopped at the same point.
    start(first, "quillmar-cli", filled(pair.paused),
          {QStringLiteral("QUILLMAR_TEST_PAUSE=") + QLatin1String(pair.point),
           QStringLiteral("QUILLMAR_TEST_PAUSE_DIR=") + dir.path()});
    // Polls every 10 ms for up to 30 seconds. The loop can end for several reasons, so the flag is
    // looked at once more below.
    QDeadlineTimer deadline(30000);
    while (!QFile::exists(flag + QStringLiteral(".paused")) && !deadline.hasExpired() &&
           first.state() != QProcess::NotRunning)
        QThread::msleep(10);
    // Without this the two commands might simply have run one after the other, and the row would
    // pass without testing any overlap.
    ASSERT_TRUE(QFile::exists(flag + QStringLiteral(".paused")))
        << "never reached " << pair.point << ": "
        << QString::fromUtf8(first.readAllStandardError()).toStdString();

    // The first copy is still held here and is released only after this call returns. If it holds
    // a lock, as it may at "revision-written", the other copy has to give up by itself and exit
    // with 1, or the test would not get any further.
    const CliRun other = cli(filled(pair.other));
    // Opening for writing creates the empty file, and the temporary closes it at the end of the
    // statement. Its existence is the whole signal.
    QFile(flag + QStringLiteral(".go")).open(QIODevice::WriteOnly);
    const CliRun paused = finish(first);

    // Adds both exit codes and error texts to every failure reported from here to the end of the
    // test, since which copy was refused decides what the checks below expect.
    SCOPED_TRACE("paused: " + std::to_string(paused.code) + " " + paused.err.toStdString() +
                 "\nother: " + std::to_string(other.code) + " " + other.err.toStdString());
    for (const CliRun& run : {paused, other}) {
        // Success and refusal are both accepted outcomes; a crash or another exit code ends the
        // test here.
        ASSERT_TRUE(run.code == 0 || run.code == 1);
        if (run.code == 1) {
            EXPECT_FALSE(run.err.trimmed().isEmpty()); // refused with a message
        }
        EXPECT_EQ(cli({"check", db}).code, 0);
    }

    // Vault counts as protected if either copy's protect-branch succeeded, or if it was protected
    // at the start and no unprotect-branch succeeded. In SealedNoteSaveMeetsUnprotect the start is
    // protected: if the other copy's unprotect-branch exits with 0 this is false, and if it exits
    // with 1 it is true.
    const bool protectedNow =
        (pair.paused.first() == "protect-branch" && paused.code == 0) ||
        (pair.other.first() == "protect-branch" && other.code == 0) ||
        (pair.protectedFirst && !(pair.paused.first() == "unprotect-branch" && paused.code == 0) &&
         !(pair.other.first() == "unprotect-branch" && other.code == 0));
    if (protectedNow) {
        for (const QString& at : pair.sealed) {
            // A refusal alone could have some other cause, so the second read, with the
            // passphrase, shows that the branch is there and its seal opens.
            const CliRun locked = cli({"note", db, "--at", at});
            EXPECT_EQ(locked.code, 1)
                << at.toStdString()
                << " reads without the passphrase: " << locked.out.toStdString();
            EXPECT_EQ(cli({"note", db, "--at", at, "--passphrase-file", pass}).code, 0)
                << at.toStdString();
        }
        // Searches the raw bytes rather than the records, because SQLite can leave old text in
        // freed space where no query shows it. "zebra" stands for the text the paused note saves
        // write.
        for (const char* word : {"ledger", "zebra"})
            EXPECT_FALSE(fileBytes(db).contains(word)) << word;
    }
    // Runs whatever protectedNow says, so a row that lists a path here also demands that its
    // unprotect-branch, if it has one, succeeded.
    for (const QString& at : pair.plain) {
        const CliRun open = cli({"note", db, "--at", at});
        EXPECT_EQ(open.code, 0) << at.toStdString() << " " << open.err.toStdString();
        // Being protected anew shows that the branch is usable as a plain one. This changes the
        // file, so it must come after the search for plain words above.
        EXPECT_EQ(cli({"protect-branch", db, "--at", at, "--passphrase-file", pass}).code, 0)
            << at.toStdString() << " cannot be protected";
    }
    // A refused copy owes nothing, so its work is looked for only after success.
    if (paused.code == 0 && !pair.keptAt.isEmpty()) {
        // The passphrase is given in every case, since the note may be sealed by the pair itself
        // or by the loop just above. In NoteSaveMeetsNoteSave, Deposit was plain until that loop
        // protected it.
        const CliRun kept = cli({"note", db, "--at", pair.keptAt, "--passphrase-file", pass});
        EXPECT_EQ(kept.code, 0) << pair.keptAt.toStdString() << " is missing";
        // The paused save ends last, so its text must win: in NoteSaveMeetsNoteSave a success has
        // to leave "zebra crossing", not "yak shaving".
        if (!pair.keptNote.isEmpty()) {
            EXPECT_EQ(kept.out.trimmed(), pair.keptNote);
        }
    }
}

// Where protect-branch is the paused command, the branch that arrives meanwhile is listed as
// sealed, so protection must cover what entered Vault during the stop. PasteMeetsProtect and
// MoveMeetsProtect leave Loose out of that list: their paused command may be refused, and then
// Vault has no Loose to open. The kept note covers it when they succeed.
INSTANTIATE_TEST_SUITE_P(
    TwoCopies, Interleaving,
    ::testing::Values(Pair{"NoteSaveMeetsProtect",
                           false,
                           "note-write",
                           {"note", "DB", "--at", kDeposit, "--set-text", "zebra crossing"},
                           {"protect-branch", "DB", "--at", kVault, "--passphrase-file", "PASS"},
                           {kVault, kDeposit},
                           {},
                           kDeposit,
                           "zebra crossing"},
                      Pair{"UnlockedNoteSaveMeetsProtect",
                           false,
                           "note-write",
                           {"note", "DB", "--at", kDeposit, "--set-text", "zebra crossing",
                            "--passphrase-file", "PASS"},
                           {"protect-branch", "DB", "--at", kVault, "--passphrase-file", "PASS"},
                           {kVault, kDeposit},
                           {},
                           kDeposit,
                           "zebra crossing"},
                      Pair{"SealedNoteSaveMeetsUnprotect",
                           true,
                           "note-write",
                           {"note", "DB", "--at", kDeposit, "--set-text", "zebra crossing",
                            "--passphrase-file", "PASS"},
                           {"unprotect-branch", "DB", "--at", kVault, "--passphrase-file", "PASS"},
                           {},
                           {kDeposit},
                           kDeposit,
                           "zebra crossing"},
                      // Stopped inside the save's transaction, its revision written: the
                      // other copy waits for it or is refused, and both stay whole.
                      Pair{"NoteSaveWithItsRevisionMeetsProtect",
                           false,
                           "revision-written",
                           {"note", "DB", "--at", kDeposit, "--set-text", "zebra crossing"},
                           {"protect-branch", "DB", "--at", kVault, "--passphrase-file", "PASS"},
                           {kVault, kDeposit},
                           {},
                           kDeposit,
                           "zebra crossing"},
                      Pair{"NoteSaveWithItsRevisionMeetsNoteSave",
                           false,
                           "revision-written",
                           {"note", "DB", "--at", kDeposit, "--set-text", "zebra crossing"},
                           {"note", "DB", "--at", kDeposit, "--set-text", "yak shaving"},
                           {},
                           {kDeposit},
                           kDeposit,
                           "zebra crossing"},
                      Pair{"NoteSaveMeetsNoteSave",
                           false,
                           "note-write",
                           {"note", "DB", "--at", kDeposit, "--set-text", "zebra crossing"},
                           {"note", "DB", "--at", kDeposit, "--set-text", "yak shaving"},
                           {},
                           {kDeposit},
                           kDeposit,
                           "zebra crossing"},
                      Pair{"ProtectMeetsAdd",
                           false,
                           "protect",
                           {"protect-branch", "DB", "--at", kVault, "--passphrase-file", "PASS"},
                           {"add", "DB", "--at", kVault, "--title", "Newcomer"},
                           {kVault, kDeposit, kVault + " ~ Newcomer"},
                           {},
                           {},
                           {}},
                      Pair{"AddMeetsProtect",
                           false,
                           "store",
                           {"add", "DB", "--at", kVault, "--title", "Newcomer"},
                           {"protect-branch", "DB", "--at", kVault, "--passphrase-file", "PASS"},
                           {kVault, kDeposit, kVault + " ~ Newcomer"},
                           {},
                           kVault + " ~ Newcomer",
                           {}},
                      Pair{"AddMeetsUnprotect",
                           true,
                           "store",
                           {"add", "DB", "--at", kVault, "--title", "Newcomer"},
                           {"unprotect-branch", "DB", "--at", kVault, "--passphrase-file", "PASS"},
                           {},
                           {kVault + " ~ Newcomer"},
                           kVault + " ~ Newcomer",
                           {}},
                      Pair{"UnprotectMeetsAdd",
                           true,
                           "protect",
                           {"unprotect-branch", "DB", "--at", kVault, "--passphrase-file", "PASS"},
                           {"add", "DB", "--at", kVault, "--title", "Newcomer"},
                           {},
                           {kVault + " ~ Newcomer"},
                           {},
                           {}},
                      Pair{"ProtectMeetsMove",
                           false,
                           "protect",
                           {"protect-branch", "DB", "--at", kVault, "--passphrase-file", "PASS"},
                           {"move", "DB", "--at", "Home ~ Loose", "--to", kVault},
                           {kVault, kDeposit, kVault + " ~ Loose"},
                           {},
                           {},
                           {}},
                      Pair{"ProtectMeetsPaste",
                           false,
                           "protect",
                           {"protect-branch", "DB", "--at", kVault, "--passphrase-file", "PASS"},
                           {"copy", "DB", "--at", "Home ~ Loose", "--to", kVault},
                           {kVault, kDeposit, kVault + " ~ Loose"},
                           {},
                           {},
                           {}},
                      Pair{"PasteMeetsProtect",
                           false,
                           "store",
                           {"copy", "DB", "--at", "Home ~ Loose", "--to", kVault},
                           {"protect-branch", "DB", "--at", kVault, "--passphrase-file", "PASS"},
                           {kVault, kDeposit},
                           {},
                           kVault + " ~ Loose",
                           "loose words"},
                      Pair{"MoveMeetsProtect",
                           false,
                           "store",
                           {"move", "DB", "--at", "Home ~ Loose", "--to", kVault},
                           {"protect-branch", "DB", "--at", kVault, "--passphrase-file", "PASS"},
                           {kVault, kDeposit},
                           {},
                           kVault + " ~ Loose",
                           "loose words"}),
    [](const ::testing::TestParamInfo<Pair>& info) { return std::string(info.param.name); });

// A note another copy saves while the changes of a look are being shown is printed too, not
// taken as seen with what the reload read.
TEST(WatchInterleaving, ANoteSavedWhileChangesAreShownIsPrintedToo)
{
    TempDir dir;
    const QString db = dir.file("notes.xrd");
    ASSERT_EQ(cli({"create", db, "--title", "Home", "--unsorted"}).code, 0);
    ASSERT_EQ(cli({"add", db, "--at", "Home", "--title", "Apples"}).code, 0);
    QProcess watch;
    // Two is the number of changes this test makes, the added Pears and the note on Apples, so the
    // watch can end by itself once both are printed.
    start(watch, "quillmar-cli", {"watch", db, "--changes", "2"},
          {QStringLiteral("QUILLMAR_TEST_PAUSE=reload"),
           QStringLiteral("QUILLMAR_TEST_PAUSE_DIR=") + dir.path()});
    // "Watching ..." once it has started afresh on the file.
    QDeadlineTimer started(30000);
    // Collected over several reads, because the word waited for may arrive split between two of
    // them.
    QByteArray said;
    // waitForReadyRead watches the current read channel alone, and the starting message comes on
    // standard error.
    watch.setReadChannel(QProcess::StandardError);
    while (!said.contains("Watching") && !started.hasExpired()) {
        // Short waits let the loop look at its 30 second limit even when nothing arrives.
        watch.waitForReadyRead(100);
        said += watch.readAllStandardError();
    }
    watch.setReadChannel(QProcess::StandardOutput);
    ASSERT_TRUE(said.contains("Watching"));
    // Must come after the watch has started: a branch added earlier would belong to its starting
    // state and not count as a change.
    ASSERT_EQ(cli({"add", db, "--at", "Home", "--title", "Pears"}).code, 0);
    QDeadlineTimer deadline(30000);
    while (!QFile::exists(dir.file("reload.paused")) && !deadline.hasExpired())
        QThread::msleep(10);
    // Proves that the watch is stopped in its reload for Pears, so the note below is saved during
    // that look and not before or after it.
    ASSERT_TRUE(QFile::exists(dir.file("reload.paused")));
    ASSERT_EQ(cli({"note", db, "--at", "Home ~ Apples", "--set-text", "crisp"}).code, 0);
    QFile(dir.file("reload.go")).open(QIODevice::WriteOnly);
    // If the note were taken as already seen, the second change would not be printed and the watch
    // would go on waiting, hence the limit of 20 seconds and the kill after it.
    const CliRun seen = finish(watch, 20000);
    watch.kill();
    EXPECT_EQ(seen.code, 0);
    // Each change is printed as its kind, a tab and the path. The checks ask that both are there,
    // not in which order.
    EXPECT_TRUE(seen.out.contains(QStringLiteral("added\tHome ~ Pears"))) << seen.out.toStdString();
    EXPECT_TRUE(seen.out.contains(QStringLiteral("note changed\tHome ~ Apples")))
        << seen.out.toStdString();
}
