// One notes database shared by real processes: long holders, paused holders, failed writes,
// crashes and damaged files. Nothing is lost, nothing hangs, every failure is reported.

#include "store/Database.h"
#include "support/CliRunner.h"
#include "support/TempDir.h"
#include "support/TestServer.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace quillmar::test;
using quillmar::store::Database;

namespace {

bool sql(const QString& path, const QString& statements)
{
    Database db;
    return db.open(path, Database::Mode::ReadWrite) && db.exec(statements);
}

QString makeDatabase(const TempDir& dir, const QString& name, Engine engine = Engine::File)
{
    const QString db = engine == Engine::File ? dir.file(name) : NewServerLocation();
    cli({"create", db, "--title", "Shared"});
    cli({"add", db, "--at", "Shared", "--title", "Garden"});
    cli({"add", db, "--at", "Shared ~ Garden", "--title", "Apples"});
    cli({"add", db, "--at", "Shared ~ Garden", "--title", "Pears"});
    cli({"note", db, "--at", "Shared ~ Garden ~ Apples", "--set-text", "crisp"});
    return db;
}

QByteArray hashOf(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Waits until the helper says it holds the lock.
bool waitForLock(QProcess& helper)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 30000) {
        if (helper.canReadLine() || helper.waitForReadyRead(200)) {
            if (helper.readLine().startsWith("locked"))
                return true;
        }
        if (helper.state() == QProcess::NotRunning)
            return false;
    }
    return false;
}

} // namespace

struct SharedDatabase : ::testing::TestWithParam<Engine>
{
    void SetUp() override
    {
        if (GetParam() == Engine::Server)
            QUILLMAR_NEED_SERVER();
    }
};

INSTANTIATE_TEST_SUITE_P(Engines, SharedDatabase, ::testing::Values(Engine::File, Engine::Server),
                         [](const auto& info) { return EngineName(info.param); });

// A copy working for 12 s under the lock is alive and waited for; a copy paused for 12 s
// under the lock is taken over, and its late store is refused instead of overwriting.
TEST_P(SharedDatabase, ALiveHolderIsWaitedForAndAPausedOneOverwritesNothing)
{
    TempDir dir;
    const QString live = makeDatabase(dir, QStringLiteral("live.xrd"), GetParam());
    const QString paused = makeDatabase(dir, QStringLiteral("paused.xrd"), GetParam());
    QProcess holder, staller;
    start(holder, "lock_helper", {live, "hold", "12000", "K21000000", "held"});
    start(staller, "lock_helper", {paused, "stall", "12000", "K22000000", "stalled"});
    ASSERT_TRUE(waitForLock(holder));
    ASSERT_TRUE(waitForLock(staller));
    QProcess waiter, overtaker;
    start(waiter, "quillmar-cli", {"add", live, "--at", "Shared", "--title", "waiter"});
    start(overtaker, "quillmar-cli", {"add", paused, "--at", "Shared", "--title", "overtaker"});

    const CliRun held = finish(holder), waited = finish(waiter);
    EXPECT_EQ(held.code, 0) << held.err.toStdString();
    EXPECT_FALSE(held.out.contains(QStringLiteral("refused"))); // never taken over
    EXPECT_EQ(waited.code, 0) << waited.err.toStdString();
    const CliRun liveTree = cli({"tree", live});
    EXPECT_TRUE(liveTree.out.contains(QStringLiteral("  held\n"))) << liveTree.out.toStdString();
    EXPECT_TRUE(liveTree.out.contains(QStringLiteral("  waiter\n"))) << liveTree.out.toStdString();

    const CliRun stalled = finish(staller), overtook = finish(overtaker);
    EXPECT_EQ(overtook.code, 0) << overtook.err.toStdString();
    EXPECT_EQ(stalled.code, 0) << stalled.err.toStdString();
    EXPECT_TRUE(stalled.out.contains(QStringLiteral("refused"))); // its late store wrote nothing
    const CliRun pausedTree = cli({"tree", paused});
    EXPECT_TRUE(pausedTree.out.contains(QStringLiteral("  stalled\n")))
        << pausedTree.out.toStdString();
    EXPECT_TRUE(pausedTree.out.contains(QStringLiteral("  overtaker\n")))
        << pausedTree.out.toStdString();
    for (const QString& db : {live, paused}) {
        const CliRun check = cli({"check", db});
        EXPECT_EQ(check.code, 0) << check.out.toStdString();
    }
}

// When the structure cannot be stored, each command says so, exits 1, and the file keeps what
// it had: no orphan record, no branch without its record, no changed title.
TEST(SharedFile, ACommandWhoseStoreFailsReportsItAndChangesNothing)
{
    TempDir dir;
    const QString db = makeDatabase(dir, QStringLiteral("notes.xrd"));
    const QString before = cli({"tree", db, "--keys"}).out;
    ASSERT_TRUE(
        sql(db, QStringLiteral("CREATE TRIGGER full BEFORE UPDATE ON DocumentsTreeNodes "
                               "WHEN NEW.NodeKeyValue = '~DocsTreeBAK' "
                               "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;")));
    const QList<QStringList> commands = {
        {"add", db, "--at", "Shared ~ Garden", "--title", "Plums"},
        {"rename", db, "--at", "Shared ~ Garden ~ Pears", "--title", "Quinces"},
        {"delete", db, "--at", "Shared ~ Garden"},
        {"sort", db, "--at", "Shared ~ Garden", "--off"},
    };
    for (const QStringList& command : commands) {
        const CliRun run = cli(command);
        EXPECT_EQ(run.code, 1) << command.join(' ').toStdString();
        EXPECT_TRUE(
            run.err.contains(QStringLiteral("Failure occurred while storing Tree in Database !!")))
            << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("database or disk is full")));
    }
    ASSERT_TRUE(sql(db, QStringLiteral("DROP TRIGGER full")));
    EXPECT_EQ(cli({"tree", db, "--keys"}).out, before);
    const CliRun check = cli({"check", db});
    EXPECT_EQ(check.code, 0) << check.out.toStdString();
    EXPECT_EQ(cli({"note", db, "--at", "Shared ~ Garden ~ Apples"}).out, QStringLiteral("crisp\n"));
}

// A lock record that cannot be written ends the command once with the engine's words; a file
// held by another copy's long write is told as busy, not as a missing record.
TEST(SharedFile, AnUnwritableLockOrABusyFileEndsTheCommandWithTheRightMessage)
{
    TempDir dir;
    const QString db = makeDatabase(dir, QStringLiteral("notes.xrd"));
    ASSERT_TRUE(sql(
        db,
        QStringLiteral("CREATE TRIGGER gone BEFORE UPDATE OF NodeLockedDateTime ON "
                       "DocumentsTreeNodes BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END;")));
    QElapsedTimer timer;
    timer.start();
    const CliRun run = cli({"add", db, "--at", "Shared", "--title", "Plums"});
    EXPECT_EQ(run.code, 1);
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(run.err.count(QStringLiteral("disk I/O error")), 1) << run.err.toStdString();
    ASSERT_TRUE(sql(db, QStringLiteral("DROP TRIGGER gone")));

    Database other;
    ASSERT_TRUE(other.open(db, Database::Mode::ReadWrite));
    ASSERT_TRUE(other.exec(QStringLiteral("BEGIN EXCLUSIVE")));
    qputenv("QUILLMAR_BUSY_TIMEOUT_MS", "300");
    const CliRun busy = cli({"add", db, "--at", "Shared", "--title", "Plums"});
    qunsetenv("QUILLMAR_BUSY_TIMEOUT_MS");
    EXPECT_EQ(busy.code, 1);
    EXPECT_TRUE(busy.err.contains(QStringLiteral("The database is busy")))
        << busy.err.toStdString();
    EXPECT_FALSE(busy.err.contains(QStringLiteral("not found"))) << busy.err.toStdString();
    ASSERT_TRUE(other.exec(QStringLiteral("ROLLBACK")));
}

// Deleting stores the outline and deletes the records in one transaction: a record already
// missing is skipped, and an interruption leaves the branch whole.
TEST(SharedFile, DeletingNeverLeavesBranchesWithoutRecords)
{
    TempDir dir;
    const QString db = makeDatabase(dir, QStringLiteral("notes.xrd"));
    const QString keys = cli({"tree", db, "--keys"}).out;
    const QString apples =
        QRegularExpression(QStringLiteral("Apples\\t(K\\d+)")).match(keys).captured(1);
    ASSERT_FALSE(apples.isEmpty()) << keys.toStdString();
    ASSERT_TRUE(sql(
        db,
        QStringLiteral("DELETE FROM DocumentsTreeNodes WHERE NodeKeyValue = '%1'").arg(apples)));
    const CliRun removed = cli({"delete", db, "--at", "Shared ~ Garden"});
    EXPECT_EQ(removed.code, 0) << removed.err.toStdString();
    CliRun check = cli({"check", db});
    EXPECT_EQ(check.code, 0) << check.out.toStdString();

    // Deleting the records fails half-way: the command says so and the branch stays whole.
    ASSERT_EQ(cli({"add", db, "--at", "Shared", "--title", "Shed"}).code, 0);
    ASSERT_EQ(cli({"add", db, "--at", "Shared ~ Shed", "--title", "Rake"}).code, 0);
    ASSERT_EQ(cli({"add", db, "--at", "Shared ~ Shed", "--title", "Spade"}).code, 0);
    ASSERT_TRUE(sql(
        db, QStringLiteral(
                "CREATE TRIGGER cut BEFORE DELETE ON DocumentsTreeNodes "
                "WHEN OLD.NodeTitle = 'Spade' BEGIN SELECT RAISE(ABORT, 'interrupted'); END;")));
    EXPECT_EQ(cli({"delete", db, "--at", "Shared ~ Shed"}).code, 1);
    ASSERT_TRUE(sql(db, QStringLiteral("DROP TRIGGER cut")));
    check = cli({"check", db});
    EXPECT_EQ(check.code, 0) << check.out.toStdString();
    const CliRun tree = cli({"tree", db});
    EXPECT_TRUE(tree.out.contains(QStringLiteral("  Shed\n    Rake\n    Spade\n")))
        << tree.out.toStdString();
}

// Bad files: each opens (or is refused with a clear message), and nothing in it is lost.
TEST(SharedFile, DamagedAndUnusualFilesOpenAndLoseNothing)
{
    TempDir dir;
    // A copy killed in the middle of a commit leaves a journal: the next open repairs it.
    {
        const QString db = makeDatabase(dir, QStringLiteral("crashed.xrd"));
        QProcess crash;
        start(crash, "lock_helper", {db, "crash-mid-write"});
        finish(crash);
        ASSERT_TRUE(QFile::exists(db + QStringLiteral("-journal")));
        const CliRun tree = cli({"tree", db});
        EXPECT_EQ(tree.code, 0) << tree.err.toStdString();
        EXPECT_TRUE(tree.out.contains(QStringLiteral("Apples")));
        const CliRun check = cli({"check", db});
        EXPECT_EQ(check.code, 0) << check.out.toStdString();
        EXPECT_FALSE(QFile::exists(db + QStringLiteral("-journal")));
    }
    // No "~DocsTreeLocking": it opens, and the first change makes the record.
    {
        const QString db = makeDatabase(dir, QStringLiteral("nolock.xrd"));
        ASSERT_TRUE(
            sql(db, QStringLiteral(
                        "DELETE FROM DocumentsTreeNodes WHERE NodeKeyValue = '~DocsTreeLocking'")));
        EXPECT_EQ(cli({"tree", db}).code, 0);
        const CliRun add = cli({"add", db, "--at", "Shared", "--title", "Plums"});
        EXPECT_EQ(add.code, 0) << add.err.toStdString();
        const CliRun check = cli({"check", db});
        EXPECT_EQ(check.code, 0) << check.out.toStdString();
    }
    // "~DocsTree" gone: the structure comes back from its backup; both unreadable: the root
    // record stays the root, with every other branch under "Recovered Branches", stored so.
    {
        const QString db = makeDatabase(dir, QStringLiteral("nostructure.xrd"));
        const QString before = cli({"tree", db}).out;
        ASSERT_TRUE(sql(
            db, QStringLiteral("DELETE FROM DocumentsTreeNodes WHERE NodeKeyValue = '~DocsTree'")));
        EXPECT_EQ(cli({"tree", db}).out, before);
        ASSERT_TRUE(
            sql(db, QStringLiteral("UPDATE DocumentsTreeNodes SET NodeDocumentDescription = '' "
                                   "WHERE NodeKeyValue IN ('~DocsTree', '~DocsTreeBAK')")));
        const CliRun rebuilt = cli({"tree", db});
        EXPECT_EQ(rebuilt.code, 0) << rebuilt.err.toStdString();
        EXPECT_TRUE(rebuilt.out.startsWith(QStringLiteral("Shared\n  Recovered Branches\n")))
            << rebuilt.out.toStdString();
        for (const QString& title : {QStringLiteral("Garden"), QStringLiteral("Apples")})
            EXPECT_TRUE(rebuilt.out.contains(QStringLiteral("    ") + title + QLatin1Char('\n')))
                << title.toStdString();
        const CliRun check = cli({"check", db});
        EXPECT_EQ(check.code, 0) << check.out.toStdString();
    }
    // The position a copy keeps at close (in "~DocsTree"'s title, without a store) is no problem.
    {
        const QString db = makeDatabase(dir, QStringLiteral("position.xrd"));
        ASSERT_TRUE(sql(db, QStringLiteral("UPDATE DocumentsTreeNodes SET NodeTitle = 'K12345678' "
                                           "WHERE NodeKeyValue = '~DocsTree'")));
        const CliRun check = cli({"check", db});
        EXPECT_EQ(check.code, 0) << check.out.toStdString();
    }
    // A record no entry lists: shown under "Recovered Branches" with the user told, and
    // stored so by the next change.
    {
        const QString db = makeDatabase(dir, QStringLiteral("orphans.xrd"));
        ASSERT_TRUE(sql(
            db, QStringLiteral("INSERT INTO DocumentsTreeNodes (NodeKeyValue, NodeType, NodeTitle) "
                               "VALUES ('K77777777', 'Branch', 'Lost note');")));
        const CliRun tree = cli({"tree", db});
        EXPECT_EQ(tree.code, 0);
        EXPECT_TRUE(tree.out.contains(QStringLiteral("  Recovered Branches\n    Lost note\n")))
            << tree.out.toStdString();
        EXPECT_TRUE(tree.err.contains(QStringLiteral("1 branch(es)"))) << tree.err.toStdString();
        ASSERT_EQ(cli({"add", db, "--at", "Shared", "--title", "Plums"}).code, 0);
        const CliRun check = cli({"check", db});
        EXPECT_EQ(check.code, 0) << check.out.toStdString();
    }
    // A read-only file is read, searched and exported, and every change is refused.
    {
        const QString db = makeDatabase(dir, QStringLiteral("readonly.xrd"));
        const bool root = geteuid() == 0;
        if (root && QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), db}) != 0) {
            ADD_FAILURE() << "cannot make a file immutable here";
        } else {
            if (!root)
                QFile::setPermissions(db, QFileDevice::ReadOwner);
            const QByteArray before = hashOf(db);
            EXPECT_EQ(cli({"tree", db}).code, 0);
            EXPECT_EQ(cli({"note", db, "--at", "Shared ~ Garden ~ Apples"}).out,
                      QStringLiteral("crisp\n"));
            for (const QStringList& change :
                 QList<QStringList>{{"add", db, "--at", "Shared", "--title", "x"},
                                    {"note", db, "--at", "Shared", "--set-text", "x"}}) {
                const CliRun run = cli(change);
                EXPECT_EQ(run.code, 1);
                EXPECT_TRUE(run.err.contains(QStringLiteral("This database is read-only")))
                    << run.err.toStdString();
            }
            EXPECT_EQ(hashOf(db), before);
            if (root)
                QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), db});
        }
    }
    // Pages SQLite itself finds damaged: check says so instead of "Sound".
    {
        const QString db = makeDatabase(dir, QStringLiteral("corrupt.xrd"));
        QFile f(db);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const qint64 size = f.size();
        ASSERT_GE(size, 3 * 4096);
        for (qint64 page = 2; page * 4096 < size;
             ++page) { // the cells at the end of every page after the table's
            f.seek(page * 4096 + 4096 - 1500);
            f.write(QByteArray(1500, '\x5a'));
        }
        f.close();
        const CliRun check = cli({"check", db});
        EXPECT_EQ(check.code, 1) << check.out.toStdString();
        EXPECT_TRUE(check.out.startsWith(QStringLiteral("The database is damaged")))
            << check.out.toStdString();
    }
}

// Deletes from several processes at once each keep their own trash copy, taken under the lock
// from what is stored then: a note another copy saved while a delete waited comes back.
TEST(SharedFile, ConcurrentDeletesKeepEveryTrashCopyWithTheStoredNote)
{
    TempDir dir;
    const QString db = makeDatabase(dir, QStringLiteral("deletes.xrd"));
    QStringList titles;
    for (int i = 0; i < 8; ++i) {
        titles << QStringLiteral("Leaf %1").arg(i);
        ASSERT_EQ(cli({"add", db, "--at", "Shared", "--title", titles.last()}).code, 0);
    }
    for (int i = 0; i < titles.size(); i += 2) {
        QProcess a, b;
        start(a, "quillmar-cli", {"delete", db, "--at", "Shared ~ " + titles[i]});
        start(b, "quillmar-cli", {"delete", db, "--at", "Shared ~ " + titles[i + 1]});
        EXPECT_EQ(finish(a).code, 0);
        EXPECT_EQ(finish(b).code, 0);
    }
    const CliRun trash = cli({"trash", db});
    for (const QString& title : std::as_const(titles))
        EXPECT_TRUE(trash.out.contains(QStringLiteral("Shared ~ ") + title + QLatin1Char('\n')))
            << title.toStdString() << "\n"
            << trash.out.toStdString();
    EXPECT_EQ(trash.out.count(QLatin1Char('\n')), titles.size());

    // A delete waits for another copy's lock while a third copy saves the note.
    QProcess holder;
    start(holder, "lock_helper", {db, "hold", "3000", "K23000000", "held"});
    ASSERT_TRUE(waitForLock(holder));
    QProcess deleter;
    start(deleter, "quillmar-cli", {"delete", db, "--at", "Shared ~ Garden"});
    QThread::msleep(500);
    ASSERT_EQ(
        cli({"note", db, "--at", "Shared ~ Garden ~ Apples", "--set-text", "saved late"}).code, 0);
    EXPECT_EQ(finish(holder).code, 0);
    const CliRun deleted = finish(deleter);
    ASSERT_EQ(deleted.code, 0) << deleted.err.toStdString();
    const QString newest = cli({"trash", db}).out.section(QLatin1Char('\t'), 0, 0);
    ASSERT_EQ(cli({"restore", db, "--id", newest}).code, 0);
    EXPECT_EQ(cli({"note", db, "--at", "Shared ~ Garden ~ Apples"}).out,
              QStringLiteral("saved late\n"));
}

// watch prints a line for each change another copy makes: time, what, the path (and the former
// path of a renamed branch).
TEST_P(SharedDatabase, WatchPrintsEachChangeOfAnotherCopy)
{
    TempDir dir;
    const QString db = makeDatabase(dir, QStringLiteral("watched.xrd"), GetParam());
    QProcess watch;
    start(watch, "quillmar-cli", {"watch", db, "--changes", "4"});
    watch.setReadChannel(QProcess::StandardError); // ready once it says so
    ASSERT_TRUE(watch.waitForReadyRead(60000));
    ASSERT_TRUE(watch.readAllStandardError().startsWith("Watching "));
    watch.setReadChannel(QProcess::StandardOutput);
    const auto waitForLine = [&watch](int lines) {
        QElapsedTimer t;
        t.start();
        while (watch.bytesAvailable() < 1 ||
               QString::fromUtf8(watch.peek(1 << 16)).count('\n') < lines) {
            if (t.elapsed() > 30000 || watch.state() == QProcess::NotRunning)
                return false;
            watch.waitForReadyRead(100);
        }
        return true;
    };
    ASSERT_EQ(cli({"add", db, "--at", "Shared ~ Garden", "--title", "Plums"}).code, 0);
    ASSERT_TRUE(waitForLine(1));
    ASSERT_EQ(cli({"rename", db, "--at", "Shared ~ Garden ~ Pears", "--title", "Quinces"}).code, 0);
    ASSERT_TRUE(waitForLine(2));
    ASSERT_EQ(cli({"note", db, "--at", "Shared ~ Garden ~ Apples", "--set-text", "juicy"}).code, 0);
    ASSERT_TRUE(waitForLine(3)) << watch.peek(1 << 16).toStdString();
    ASSERT_EQ(cli({"delete", db, "--at", "Shared ~ Garden ~ Plums"}).code, 0);
    const CliRun run = finish(watch);
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << run.out.toStdString();
    const QStringList expected = {"added\tShared ~ Garden ~ Plums",
                                  "renamed\tShared ~ Garden ~ Quinces\tShared ~ Garden ~ Pears",
                                  "note changed\tShared ~ Garden ~ Apples",
                                  "deleted\tShared ~ Garden ~ Plums"};
    static const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\t"));
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(time.match(lines[i]).hasMatch()) << lines[i].toStdString();
        EXPECT_EQ(lines[i].mid(9), expected[i]);
    }
}
