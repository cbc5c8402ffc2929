// A second (third, …) copy of the program for multi-process tests:
//   lock_helper FILE add KEY TITLE        — takes the lock, refreshes when stale, adds a branch
//                                           under the root and stores it, releases the lock.
//   lock_helper FILE hold MS KEY TITLE    — the same, after working MS milliseconds under the
//                                           lock as a live copy does (keeping the lock fresh).
//   lock_helper FILE stall MS KEY TITLE   — the same, but stalls MS milliseconds under the lock
//                                           without a sign of life (a paused process).
//   lock_helper FILE crash-mid-write      — dies (SIGKILL) in the middle of a large write.
//   lock_helper FILE spill-write          — the same large write, committed; exit 1 (the
//                                           engine's message on stderr) when it fails.
//   lock_helper FILE exclusive MS         — holds SQLite's exclusive lock on the file for MS
//                                           milliseconds (another program's long write).
// "locked" is printed once the lock is held; "refused" when a store was refused. Exit 0 when
// the branch was stored.

#include "SessionFixture.h"
#include "session/DatabaseLock.h"
#include "store/Database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <csignal>
#include <cstdio>

using namespace quillmar;

namespace {

class RealClock : public test::ManualClock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    void sleep(int ms) override { shell::SystemClock().sleep(ms); }
};

int crashMidWrite(const QString& path)
{
    store::Database db;
    if (!db.open(path, store::Database::Mode::ReadWrite))
        return 1;
    // A tiny page cache spills changed pages into the file before the commit: the journal
    // left behind is then needed to repair it.
    if (!db.exec(QStringLiteral(
            "PRAGMA journal_mode=DELETE; PRAGMA cache_size=2; BEGIN IMMEDIATE; "
            "UPDATE DocumentsTreeNodes SET NodeUserFields = hex(randomblob(3000));")))
        return 1;
    std::raise(SIGKILL);
    return 1;
}

// Every record's NodeUserFields becomes 6,000 characters in one transaction whose pages spill
// into the file (a tiny page cache) before the commit.
int spillWrite(const QString& path)
{
    store::Database db;
    const bool done =
        db.open(path, store::Database::Mode::ReadWrite) &&
        db.exec(QStringLiteral("PRAGMA cache_size=2; BEGIN IMMEDIATE; UPDATE DocumentsTreeNodes "
                               "SET NodeUserFields = hex(randomblob(3000)); COMMIT;"));
    if (!done)
        std::fprintf(stderr, "%s\n", qPrintable(db.errorText()));
    return done ? 0 : 1;
}

int holdExclusive(const QString& path, int ms)
{
    store::Database db;
    if (!db.open(path, store::Database::Mode::ReadWrite) ||
        !db.exec(QStringLiteral("BEGIN EXCLUSIVE")))
        return 1;
    std::printf("locked\n");
    std::fflush(stdout);
    shell::SystemClock().sleep(ms);
    return db.exec(QStringLiteral("COMMIT")) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const QString mode = args.value(2);
    if (args.size() == 3 && mode == QLatin1String("crash-mid-write"))
        return crashMidWrite(args[1]);
    if (args.size() == 3 && mode == QLatin1String("spill-write"))
        return spillWrite(args[1]);
    if (args.size() == 4 && mode == QLatin1String("exclusive"))
        return holdExclusive(args[1], args[3].toInt());
    const bool timed = mode == QLatin1String("hold") || mode == QLatin1String("stall");
    if (!(args.size() == 5 && mode == QLatin1String("add")) && !(args.size() == 6 && timed)) {
        std::fprintf(stderr,
                     "usage: lock_helper FILE add KEY TITLE | FILE hold|stall MS KEY TITLE | "
                     "FILE crash-mid-write | FILE spill-write | FILE exclusive MS\n");
        return 2;
    }
    const int workMs = timed ? args[3].toInt() : 0;
    const QString key = args[args.size() - 2];
    const QString title = args.last();
    RealClock clock;
    test::SessionParts parts(&clock);
    shell::Session& s = *parts.session;
    if (!test::openAndLoad(s, args[1]))
        return 1;
    // As a user would: when told the view was stale, repeat the command on the fresh outline.
    // With several copies storing at once a fresh outline can be overtaken again, so the
    // helper keeps repeating (a bounded number of times).
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (!content::BidForDBLock(s))
            return 1;
        if (content::Rejected(s))
            continue;
        std::printf("locked\n");
        std::fflush(stdout);
        if (workMs > 0 && attempt == 0) {
            QElapsedTimer working;
            working.start();
            while (working.elapsed() < workMs) {
                clock.sleep(100);
                if (mode == QLatin1String("hold"))
                    content::KeepDBLock(s);
            }
        }
        const int refreshes = s.StaleRefreshes;
        const bool added = test::addBranch(s, s.outline.item(1)->key(), key, title) != nullptr;
        content::UnlockDBNow(s);
        if (added && s.TreeChangeCount == 0)
            return 0;
        if (s.StaleRefreshes == refreshes)
            return 1;
        std::printf("refused\n");
        std::fflush(stdout);
    }
    return 1;
}
