// Every writing command of quillmar-cli under injected file faults (QUILLMAR_TEST_FAULTS): a
// failing, short or full write, a failing sync, read, truncate, size or lock, and a power cut,
// at calls spread over all the command makes on a small outline. Each run must end in one of
// two states: the command says it failed (exit 1) and the file opens sound with the old
// content, or it says it succeeded (exit 0) and the file opens sound with the new content. A
// power cut may leave either, never anything else, and a protected note's words never reach
// the file in plain. QUILLMAR_FAULT_SWEEP=all steps through every call (bench/fault_sweep.sh).

#include "support/CliRunner.h"
#include "support/FaultSamples.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace quillmar::test;

namespace {

constexpr int kPowerCut = 86;
const QString kSecret = QStringLiteral("quetzal");

struct Command
{
    const char* name;
    // DB, OUT, INPUTS, DATA and PASS stand for the run's database, its output file, the
    // folders of what it reads and the passphrase file.
    QStringList args;
    enum Output { None, Copy, Transfer } output = None;
};

void PrintTo(const Command& command, std::ostream* out)
{
    *out << command.name << ' ' << command.args.join(' ').toStdString();
}

const Fault kFaults[] = {
    {"write", "once", "write", 5},   {"write", "always", "write", 2},
    {"short", "always", "write", 3}, {"sync", "once", "sync", 3},
    {"read", "once", "read", 3},     {"truncate", "once", "truncate", 1},
    {"size", "once", "size", 2},     {"lock", "once", "lock", 2},
    {"cut", "once", "write", 5},
};

class FaultTable : public ::testing::TestWithParam<Command>
{
protected:
    void SetUp() override
    {
        inputs = dir.file("inputs");
        QDir().mkpath(inputs);
        seed = dir.file("seed.xrd");
        pass = inputs + QStringLiteral("/pass.txt");
        ASSERT_TRUE(writeFileBytes(pass, "correct horse battery\n"));
        ASSERT_EQ(cli({"create", seed, "--title", "Home", "--unsorted"}).code, 0);
        const std::pair<const char*, const char*> branches[] = {{"Home", "Apples"},
                                                                {"Home", "Pears"},
                                                                {"Home ~ Pears", "Conference"},
                                                                {"Home", "Vault"},
                                                                {"Home ~ Vault", "Safe"}};
        for (const auto& [at, title] : branches)
            ASSERT_EQ(cli({"add", seed, "--at", at, "--title", title}).code, 0);
        ASSERT_EQ(cli({"note", seed, "--at", "Home ~ Apples", "--set-text", "crisp and red"}).code,
                  0);
        ASSERT_EQ(
            cli({"note", seed, "--at", "Home ~ Pears ~ Conference", "--set-text", "soft"}).code, 0);
        ASSERT_EQ(cli({"note", seed, "--at", "Home ~ Vault ~ Safe", "--set-text",
                       kSecret + QStringLiteral(" 4711")})
                      .code,
                  0);
        ASSERT_EQ(
            cli({"protect-branch", seed, "--at", "Home ~ Vault", "--passphrase-file", pass}).code,
            0);
        // What the imports read.
        ASSERT_EQ(cli({"export", seed, "--at", "Home ~ Pears", "--to", inputs + "/pears.xrt"}).code,
                  0);
        ASSERT_EQ(
            cli({"export-opml", seed, "--at", "Home ~ Pears", "--to", inputs + "/pears.opml"}).code,
            0);
        work = dir.file("work");
        QDir().mkpath(work);
    }

    QStringList argsFor(const QString& db) const
    {
        QStringList args{QString::fromLatin1(GetParam().name)};
        for (const QString& a : GetParam().args) {
            QString v = a;
            v.replace(QLatin1String("DB"), db);
            v.replace(QLatin1String("OUT"), output());
            v.replace(QLatin1String("INPUTS"), inputs);
            v.replace(QLatin1String("DATA"), QStringLiteral(QUILLMAR_TEST_DATA));
            v.replace(QLatin1String("PASS"), pass);
            args << v;
        }
        return args;
    }

    QString output() const
    {
        return work + (GetParam().output == Command::Copy ? QStringLiteral("/out.xrd")
                                                          : QStringLiteral("/out.xrt"));
    }

    // What a user sees of a database: the outline and every note, protected ones with the
    // passphrase; empty when it does not open sound.
    QString state(const QString& db)
    {
        const CliRun checked = cli({"check", db});
        if (checked.code != 0)
            return QStringLiteral("NOT SOUND: ") + checked.out + checked.err;
        const QString tree = cli({"tree", db}).out;
        const QString text = dir.file("state.txt");
        // From the root, whatever its title (a copy's is the file's name).
        const CliRun exported =
            cli({"export-text", db, "--at", tree.section(QLatin1Char('\n'), 0, 0), "--to", text,
                 "--passphrase-file", pass});
        if (exported.code != 0)
            return QStringLiteral("NOT READABLE: ") + exported.err;
        // And the history of the notes the commands write: each revision's size and why
        // (not its time, which differs from run to run).
        QString history;
        for (const char* at : {"Home ~ Apples", "Home ~ Vault ~ Safe"}) {
            const CliRun kept = cli({"history", db, "--at", at, "--passphrase-file", pass});
            if (kept.code != 0)
                continue; // the branch is not in this outline
            history += QString::fromLatin1(at) + QLatin1Char(':');
            for (const QString& line : kept.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                history += QLatin1Char(' ') + line.section(QLatin1Char('\t'), 4, 5);
            history += QLatin1Char('\n');
        }
        return tree + QString::fromUtf8(fileBytes(text)) + history;
    }

    // A fresh copy of the seed in the watched folder, with nothing the last run left.
    QString freshCopy()
    {
        QDir(work).removeRecursively();
        QDir().mkpath(work);
        const QString db = work + QStringLiteral("/notes.xrd");
        EXPECT_TRUE(QFile::copy(seed, db));
        return db;
    }

    CliRun runWith(const QString& db, const QString& setting, const QString& log)
    {
        return cli(argsFor(db) << QStringLiteral("--quiet"),
                   {QStringLiteral("QUILLMAR_TEST_FAULTS=") + setting + QLatin1Char(':') + work,
                    QStringLiteral("QUILLMAR_TEST_FAULTS_LOG=") + log});
    }

    TempDir dir;
    QString inputs, seed, pass, work;
};

int countOf(const QString& log, const char* kind)
{
    const QRegularExpression re(QStringLiteral("calls .*\\b%1=(\\d+)").arg(QLatin1String(kind)));
    const auto m = re.match(QString::fromUtf8(fileBytes(log)));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

} // namespace

TEST_P(FaultTable, EndsWithTheOldOrTheNewContentAndSaysWhich)
{
    const Command& command = GetParam();
    const QString oldState = state(seed);
    ASSERT_FALSE(oldState.startsWith(QLatin1String("NOT"))) << oldState.toStdString();

    // A run without faults: the new content, and how many calls of each kind it makes.
    const QString countLog = dir.file("count.log");
    QString db = freshCopy();
    const CliRun clean = runWith(db, QStringLiteral("count:1:once"), countLog);
    ASSERT_EQ(clean.code, 0) << clean.err.toStdString();
    const QString out = output();
    const QString newState = state(command.output == Command::Copy ? out : db);
    ASSERT_FALSE(newState.startsWith(QLatin1String("NOT"))) << newState.toStdString();
    // What the command's own database holds after a success.
    const QString sourceState = command.output == Command::None ? newState : oldState;

    int runs = 0, injected = 0, failures = 0, successes = 0, cuts = 0;
    for (const Fault& fault : kFaults) {
        for (int n : CallsToTry(countOf(countLog, fault.counted), fault.samples)) {
            const QString setting = fault.at(n);
            SCOPED_TRACE(setting.toStdString());
            db = freshCopy();
            const QString log = dir.file("fault.log");
            QFile::remove(log);
            const CliRun run = runWith(db, setting, log);
            ++runs;
            injected += fileBytes(log).count("\n") - 1; // less the closing count
            ASSERT_TRUE(run.code == 0 || run.code == 1 ||
                        (run.code == kPowerCut && QLatin1String(fault.kind) == "cut"))
                << run.code << " " << run.err.toStdString();
            const QString now = state(db); // the next open rolls back what a failure left
            // Nothing of a protected note in plain, whatever the file layer did (but after a
            // protection was removed on purpose).
            const bool unsealed = command.name == QLatin1String("unprotect-branch") &&
                                  (run.code == 0 || run.code == kPowerCut);
            for (const QString& file : QDir(work).entryList(QDir::Files))
                EXPECT_TRUE(unsealed ||
                            !fileBytes(work + QLatin1Char('/') + file).contains(kSecret.toUtf8()))
                    << file.toStdString();

            if (run.code == kPowerCut) {
                ++cuts;
                EXPECT_TRUE(now == oldState || now == sourceState) << now.toStdString();
                // A copy is under its name only once it is whole.
                if (command.output == Command::Copy && QFile::exists(out)) {
                    EXPECT_EQ(state(out).toStdString(), newState.toStdString());
                }
                continue;
            }
            if (run.code == 1) {
                ++failures;
                EXPECT_FALSE(run.err.isEmpty());
                // A full disk is told as one, never as a damaged file.
                if (QLatin1String(fault.kind) == "short") {
                    EXPECT_TRUE(run.err.contains(QLatin1String("full"))) << run.err.toStdString();
                    EXPECT_FALSE(run.err.contains(QLatin1String("malformed")));
                }
                EXPECT_EQ(now.toStdString(), oldState.toStdString()) << run.err.toStdString();
                if (command.output != Command::None) {
                    EXPECT_FALSE(QFile::exists(out));
                }
                continue;
            }
            ++successes;
            EXPECT_EQ(now.toStdString(), sourceState.toStdString());
            if (command.output == Command::Copy) {
                EXPECT_EQ(state(out).toStdString(), newState.toStdString());
            }
            if (command.output == Command::Transfer) {
                // The transfer file brings the branch in whole.
                const QString into = dir.file("into.xrd");
                QFile::remove(into);
                ASSERT_TRUE(QFile::copy(seed, into));
                const CliRun in =
                    cli({"import", into, "--at", "Home ~ Apples", "--from", out, "--quiet"});
                EXPECT_EQ(in.code, 0) << in.err.toStdString();
                EXPECT_TRUE(state(into).contains(QLatin1String("Conference")));
            }
        }
    }
    std::printf("%s: %d runs, %d faults injected: %d failed cleanly, %d succeeded, %d power "
                "cuts\n",
                command.name, runs, injected, failures, successes, cuts);
    EXPECT_GT(injected, 0);
}

INSTANTIATE_TEST_SUITE_P(
    WritingCommands, FaultTable,
    ::testing::Values(
        Command{"note", {"DB", "--at", "Home ~ Apples", "--set-text", "quince jelly"}},
        Command{"note",
                {"DB", "--at", "Home ~ Vault ~ Safe", "--set-text", "quetzal 1147",
                 "--passphrase-file", "PASS"}},
        Command{"add", {"DB", "--at", "Home ~ Pears", "--title", "Williams"}},
        Command{"rename", {"DB", "--at", "Home ~ Apples", "--title", "Quinces"}},
        Command{"move", {"DB", "--at", "Home ~ Apples", "--to", "Home ~ Pears"}},
        Command{"delete", {"DB", "--at", "Home ~ Pears"}},
        Command{"protect-branch", {"DB", "--at", "Home ~ Pears", "--passphrase-file", "PASS"}},
        Command{"unprotect-branch", {"DB", "--at", "Home ~ Vault", "--passphrase-file", "PASS"}},
        Command{"import", {"DB", "--at", "Home ~ Apples", "--from", "INPUTS/pears.xrt"}},
        Command{"import-opml", {"DB", "--at", "Home ~ Apples", "--from", "INPUTS/pears.opml"}},
        Command{"import-cherrytree",
                {"DB", "--at", "Home ~ Apples", "--from", "DATA/cherrytree/ct-made.ctd"}},
        Command{"copy-database", {"DB", "--to", "OUT"}, Command::Copy},
        Command{"export", {"DB", "--at", "Home ~ Pears", "--to", "OUT"}, Command::Transfer},
        Command{"compact", {"DB"}}),
    [](const ::testing::TestParamInfo<Command>& info) {
        QString name = QString::fromLatin1(info.param.name).remove(QLatin1Char('-'));
        if (name == QLatin1String("note") && info.param.args.contains(QLatin1String("PASS")))
            name += QStringLiteral("_protected");
        return name.toStdString();
    });

// A transaction larger than the page cache writes pages into the file before its commit (the
// batched layer holds them until a later call): a write failing then must fail the commit or
// be written after all, never leave a commit that said OK over a damaged file.
TEST(FaultTableSpill, ASpillingTransactionFailsWholeOrCommitsWhole)
{
    TempDir dir;
    const QString work = dir.file("work");
    QDir().mkpath(work);
    const QString seed = dir.file("seed.xrd");
    ASSERT_EQ(cli({"generate", seed, "--branches", "300", "--quiet"}).code, 0);
    const auto rowsOf = [](const QString& db, const char* where) {
        sqlite3* handle = nullptr;
        sqlite3_open_v2(db.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* stmt = nullptr;
        const QByteArray sql = QByteArray("SELECT count(*) FROM DocumentsTreeNodes WHERE ") + where;
        sqlite3_prepare_v2(handle, sql.constData(), -1, &stmt, nullptr);
        const int rows =
            stmt && sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
        sqlite3_finalize(stmt);
        sqlite3_close(handle);
        return rows;
    };
    const int all = rowsOf(seed, "1");
    ASSERT_GT(all, 300);

    const QString db = work + QStringLiteral("/notes.xrd");
    const QString log = dir.file("fault.log");
    const auto spill = [&](const QString& setting) {
        QFile::remove(db);
        QFile::remove(db + QStringLiteral("-journal"));
        QFile::remove(log);
        EXPECT_TRUE(QFile::copy(seed, db));
        QProcess helper;
        start(helper, "lock_helper", {db, "spill-write"},
              {QStringLiteral("QUILLMAR_TEST_FAULTS=") + setting + QLatin1Char(':') + work,
               QStringLiteral("QUILLMAR_TEST_FAULTS_LOG=") + log});
        return finish(helper);
    };
    ASSERT_EQ(spill(QStringLiteral("count:1:once")).code, 0);
    int outcomes[2] = {0, 0};
    for (const Fault& fault :
         {Fault{"write", "once", "write", 12}, Fault{"short", "always", "write", 6},
          Fault{"sync", "once", "sync", 3}, Fault{"write", "always", "write", 4}}) {
        for (int n : CallsToTry(countOf(log, fault.counted), fault.samples)) {
            const QString setting = fault.at(n);
            SCOPED_TRACE(setting.toStdString());
            const CliRun run = spill(setting);
            ASSERT_TRUE(run.code == 0 || run.code == 1) << run.err.toStdString();
            ++outcomes[run.code];
            EXPECT_EQ(cli({"check", db}).code, 0);
            const int changed = rowsOf(db, "length(NodeUserFields) = 6000");
            EXPECT_EQ(changed, run.code == 0 ? all : 0) << run.err.toStdString();
        }
    }
    std::printf("spilling write: %d committed, %d failed cleanly\n", outcomes[0], outcomes[1]);
}

// Opening meets a transient error at every read, size and lock call in turn (the sample above
// can miss the one that matters): it never takes the sound outline for a lost one and stores a
// rebuilt one over it.
TEST(FaultTableOpening, ATransientErrorWhileOpeningNeverRebuildsTheOutline)
{
    TempDir dir;
    const QString work = dir.file("work");
    QDir().mkpath(work);
    const QString seed = dir.file("seed.xrd");
    ASSERT_EQ(cli({"create", seed, "--title", "Home", "--unsorted"}).code, 0);
    for (const char* title : {"Apples", "Pears"})
        ASSERT_EQ(cli({"add", seed, "--at", "Home", "--title", title}).code, 0);
    const QString tree = cli({"tree", seed}).out;
    const QString db = work + QStringLiteral("/notes.xrd");
    const QString log = dir.file("fault.log");
    const auto run = [&](const QString& setting) {
        QFile::remove(db);
        QFile::remove(log);
        EXPECT_TRUE(QFile::copy(seed, db));
        return cli({"note", db, "--at", "Home ~ Apples", "--set-text", "quince", "--quiet"},
                   {QStringLiteral("QUILLMAR_TEST_FAULTS=") + setting + QLatin1Char(':') + work,
                    QStringLiteral("QUILLMAR_TEST_FAULTS_LOG=") + log});
    };
    ASSERT_EQ(run(QStringLiteral("count:1:once")).code, 0);
    const QString counted = QString::fromUtf8(fileBytes(log));
    int runs = 0;
    for (const char* kind : {"read", "size", "lock"}) {
        const int calls = countOf(log, kind);
        for (int n = 1; n <= calls; ++n) {
            const QString setting = QStringLiteral("%1:%2:once").arg(QLatin1String(kind)).arg(n);
            SCOPED_TRACE(setting.toStdString());
            const CliRun done = run(setting);
            ++runs;
            EXPECT_TRUE(done.code == 0 || done.code == 1) << done.err.toStdString();
            EXPECT_EQ(cli({"tree", db}).out.toStdString(), tree.toStdString())
                << done.err.toStdString();
        }
        // The counts of the clean run stand for every kind: the log is rewritten by each run.
        QFile::remove(log);
        ASSERT_TRUE(writeFileBytes(log, counted.toUtf8()));
    }
    EXPECT_GT(runs, 10);
}
