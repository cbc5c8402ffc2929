// The shared-file sweep: what several copies, crashes and damaged files do to a notes
// database, counted independently of the program's own view. Run by hand, never as a test.
//
//   shared_file_sweep [--cli PATH] [--helper PATH] [--writers 8] [--changes 50] [--kills 300]
//                     [--short] [--only concurrency|long|kills|files] [--dir DIR]
//
// concurrency: N writer processes (quillmar-cli, one command at a time each) add, rename,
//   delete, note and sort on one file while a reader runs check and tree; afterwards every
//   branch and note a writer was told is stored must be there, and nothing else.
// long:        a long delete while other copies add (a live holder must never be taken over).
// kills:       add, delete of a large branch, note write and generate, each killed (SIGKILL)
//   at a random moment; then the file must open, check must pass and no branch or note
//   stored before may be missing.
// server:      with --server ADDRESS (a PostgreSQL database, e.g. the one scripts/test-server.sh
//   starts): the concurrency run with moves, once on a file of this machine's disk and once on a
//   new schema of the server, with the median and 90th percentile of the commands' times; then
//   clients killed mid-command on the server, after which check must pass and the next copy's
//   command must take the dead copy's lock over.
// files:       a table of damaged and unusual files; each must open (or be refused with a
//   message) without a hang, show every branch its records hold, and take a change.
// --cli may name another build's quillmar-cli (to compare before and after).

#include "store/Database.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

using quillmar::store::Database;
using quillmar::store::Statement;

namespace {

// Both paths are set once in main() before a scenario starts. The worker threads then read them
// without a lock, so nothing may change them while threads run.
QString cliPath;
QString helperPath;
// Only the main thread writes here. Worker threads collect counts and samples, which are printed
// after they are joined. Each scenario flushes at its end, so its figures are out even if a later
// one never finishes.
QTextStream out(stdout);

// What one child process left behind. A code above 0 is the program's own refusal, so callers can
// tell a refusal with a message from a crash or a hang.
struct Run
{
    int code = -1; // -1: crashed; -2: hung (killed after the limit)
    QString out;
    QString err;
};

// Runs a program and blocks until it ends or the limit passes. A program that cannot be started
// also gives -2, because waitForFinished() returns false for it as well.
Run run(const QString& program, const QStringList& args, int limitMs = 120000)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(limitMs)) {
        p.kill();
        // Waits again after the kill so that the child is really gone before its QProcess is
        // destroyed and before the caller touches the same file.
        p.waitForFinished();
        return {-2, {}, {}};
    }
    // exitCode() means something only after a normal exit, so a process ended by a signal is
    // mapped to -1 here.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Each call is a separate process with its own connection to the database. Calling this from
// several threads is therefore what makes several copies work on one file.
Run cli(const QStringList& args, int limitMs = 120000)
{
    return run(cliPath, args, limitMs);
}

// Changes the file through the store directly, without quillmar-cli. A null bound value runs the
// text as it is; any other value, even an empty one, is bound to parameter 1.
bool sql(const QString& path, const QString& statements, const QString& bound = QString())
{
    Database db;
    if (!db.open(path, Database::Mode::ReadWrite))
        return false;
    if (bound.isNull())
        return db.exec(statements);
    Statement s(db, statements);
    s.bind(1, bound);
    return s.run();
}

// Lines of "tree" without indentation.
QStringList titlesOf(const QString& tree)
{
    // Trimming drops the indentation that shows the depth, so "  Garden" and "    Apples" become
    // "Garden" and "Apples". Comparisons built on this list look at titles alone, and a branch
    // that moved still counts as shown.
    QStringList titles;
    for (const QString& line : tree.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        titles << line.trimmed();
    return titles;
}

// The titles the file's node records hold (what must never disappear from view).
QStringList recordTitles(const QString& path)
{
    // Reads the records themselves, so the result does not depend on what the structure text
    // lists. A file that cannot be opened gives an empty list, and then no title is demanded of
    // it.
    QStringList titles;
    Database db;
    if (!db.open(path, Database::Mode::ReadOnly))
        return titles;
    Statement s(
        db, QStringLiteral(
                "SELECT NodeTitle FROM DocumentsTreeNodes WHERE NodeType IN ('Branch', 'Root')"));
    while (s.step() == Statement::Step::Row)
        titles << s.text(0);
    return titles;
}

// One entry of the structure text.
QString entry(const QString& parent, const QString& key, const QString& title)
{
    // Each text is preceded by its length: two digits for the keys, three for the title. Parent
    // "Root", key "K55555555" and title "placed odd" give "04Root09K55555555010placed
    // odd00001C051". The lengths let entries follow each other without a separator. The arguments
    // must hold no "%" with a digit, as the later arg() calls would replace it.
    return QStringLiteral("%1%2%3%4%5%6%7C051")
        .arg(parent.size(), 2, 10, QLatin1Char('0'))
        .arg(parent)
        .arg(key.size(), 2, 10, QLatin1Char('0'))
        .arg(key)
        .arg(title.size(), 3, 10, QLatin1Char('0'))
        .arg(title)
        .arg(1, 5, 10, QLatin1Char('0'));
}

// ---------------------------------------------------------------------------------------------

// Milliseconds of each command of a run, to report their spread.
struct Latencies
{
    // Guards ms, since all writer threads of a run add to the same object.
    std::mutex mutex;
    std::vector<qint64> ms;
    void add(qint64 v)
    {
        std::lock_guard<std::mutex> lock(mutex);
        ms.push_back(v);
    }
    qint64 percentile(int p)
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Must come before the index is worked out: with no values, ms.size() - 1 would wrap
        // around to a huge number.
        if (ms.empty())
            return 0;
        std::sort(ms.begin(), ms.end());
        // With 50 values and p = 90 the index is 50 * 90 / 100 = 45, the 46th smallest. For p =
        // 100 it would be 50, one past the end, which min() brings back to 49.
        return ms[std::min(ms.size() - 1, ms.size() * size_t(p) / 100)];
    }
};

// Declared ahead because concurrency() calls it before its definition. With moves, some commands
// move branches; times may be null, and then no command is timed.
void concurrencyOn(const QString& db, int writers, int changes, bool moves, Latencies* times);

void concurrency(const QString& dir, int writers, int changes)
{
    const QString db = QDir(dir).filePath(QStringLiteral("shared.xrd"));
    // A folder given with --dir can still hold the file of an earlier run, whose branches would
    // mix with those counted here.
    QFile::remove(db);
    concurrencyOn(db, writers, changes, false, nullptr);
}

// Each writer keeps its own record of what the file must hold and updates it only when a command
// reports success. After all threads have ended, the tree is compared with these records in both
// directions. Titles carry the writer's number and the step, as in "w2 n7", so writers never touch
// each other's branches.
void concurrencyOn(const QString& db, int writers, int changes, bool moves, Latencies* times)
{
    cli({"create", db, "--title", "Shared", "--unsorted"});

    struct Expected
    {
        // Changed by one writer thread alone and read by the main thread after the join, so it
        // needs no lock.
        QHash<QString, QString> notes; // title → note text ("" none)
    };
    std::vector<Expected> expected;
    // Sized before the threads start, because each writer holds a reference to its element and a
    // growing vector would move the elements.
    expected.resize(size_t(writers));
    std::atomic<int> ok{0}, refused{0}, hangs{0}, crashes{0};
    std::atomic<bool> writing{true};
    std::atomic<int> checks{0}, checkProblems{0}, treeFailures{0};
    QStringList problemSamples, refusalSamples;
    std::mutex sampleMutex;

    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        // The writer number is captured by value, as the loop goes on changing w. The references
        // to the other locals stay valid because the threads are joined before this function
        // returns.
        threads.emplace_back([&, w] {
            // A fixed seed per writer gives the same sequence of random numbers in every run. The
            // interleaving of the processes still differs from run to run.
            QRandomGenerator rng(quint32(1000 + w));
            Expected& mine = expected[size_t(w)];
            for (int j = 0; j < changes; ++j) {
                // A writer without branches has to add one first. Otherwise 0-39 adds, 40-64
                // writes a note, 65-79 renames and 95-99 sorts. 80-94 deletes, except that with
                // moves 80-87 moves a branch, provided the writer has at least two.
                const int pick = mine.notes.isEmpty() ? 0 : int(rng.bounded(100));
                const QStringList own = mine.notes.keys();
                const QString target =
                    own.isEmpty() ? QString() : own[int(rng.bounded(qsizetype(own.size())))];
                QStringList args;
                // The change to make to the writer's record, held back until the command has
                // exited with 0. It captures titles and texts by value because they go out of
                // scope before it is called.
                std::function<void()> apply;
                if (pick < 40) {
                    const QString title = QStringLiteral("w%1 n%2").arg(w).arg(j);
                    args = {"add", db, "--at", "Shared", "--title", title};
                    apply = [&, title] { mine.notes.insert(title, QString()); };
                } else if (pick < 65) {
                    const QString text = QStringLiteral("note of w%1 at %2").arg(w).arg(j);
                    args = {"note", db, "--at", "Shared ~ " + target, "--set-text", text};
                    apply = [&, target, text] { mine.notes[target] = text; };
                } else if (pick < 80) {
                    const QString title = QStringLiteral("w%1 r%2").arg(w).arg(j);
                    args = {"rename", db, "--at", "Shared ~ " + target, "--title", title};
                    apply = [&, target, title] {
                        // take() removes the old title and hands its note text to the new one, so
                        // the check afterwards expects the note to have followed the rename.
                        mine.notes.insert(title, mine.notes.take(target));
                    };
                } else if (moves && pick < 88 && own.size() > 1) {
                    // Below another of its own branches: its path stays the same.
                    QString other = target;
                    // Draws again until the target differs from the branch itself. The condition
                    // own.size() > 1 above guarantees that this ends.
                    while (other == target)
                        other = own[int(rng.bounded(qsizetype(own.size())))];
                    args = {"move",   db, "--at", "Shared ~ " + target, "--to", "Shared ~ " + other,
                            "--below"};
                    // Neither the title nor the note changes, and the comparison ignores depth, so
                    // there is nothing to record.
                    apply = [] {};
                } else if (pick < 95) {
                    args = {"delete", db, "--at", "Shared ~ " + target};
                    apply = [&, target] { mine.notes.remove(target); };
                } else {
                    // All writers switch the same parent, on at odd steps and off at even ones, so
                    // sorting goes on while the others insert below it.
                    args = {"sort", db, "--at", "Shared", j % 2 ? "--on" : "--off"};
                    apply = [] {};
                }
                QElapsedTimer took;
                took.start();
                // The time is taken whatever the outcome, so refused commands count in the
                // percentiles, and a hung one counts with its full 120 seconds.
                const Run r = cli(args);
                if (times)
                    times->add(took.elapsed());
                if (r.code == 0) {
                    ++ok;
                    // Only here does the record change. If a crashed or hung add did reach the
                    // file, its branch is later counted as unexpected, not as expected.
                    apply();
                } else if (r.code == -2) {
                    ++hangs;
                } else if (r.code == -1) {
                    ++crashes;
                } else {
                    ++refused;
                    std::lock_guard<std::mutex> lock(sampleMutex);
                    // Keeps at most three samples, each the last line of the error text cut to 100
                    // characters.
                    if (refusalSamples.size() < 3)
                        refusalSamples
                            << args.first() + QStringLiteral(": ") +
                                   r.err.trimmed().section(QLatin1Char('\n'), -1).left(100);
                }
            }
        });
    }
    // Reads for as long as the writers write. Each check has to find the file sound in whatever
    // state lies between two commands, not just at the end.
    std::thread reader([&] {
        while (writing) {
            const Run c = cli({"check", db});
            ++checks;
            if (c.code != 0) {
                ++checkProblems;
                std::lock_guard<std::mutex> lock(sampleMutex);
                if (problemSamples.size() < 3)
                    problemSamples << c.out.section(QLatin1Char('\n'), 0, 0);
            }
            if (cli({"tree", db}).code != 0)
                ++treeFailures;
        }
    });
    for (auto& t : threads)
        t.join();
    // Cleared only after every writer is joined, and before the reader is: the reader loops until
    // it sees false, so joining it first would wait forever.
    writing = false;
    reader.join();

    const QStringList shown = titlesOf(cli({"tree", db}).out);
    int expectedBranches = 0, lost = 0, expectedNotes = 0, lostNotes = 0;
    // Gathers the expected titles of all writers, for the opposite question further down: whether
    // something is shown that nobody expects.
    QSet<QString> all;
    for (const Expected& e : expected) {
        for (auto it = e.notes.cbegin(); it != e.notes.cend(); ++it) {
            ++expectedBranches;
            all.insert(it.key());
            // A lost branch is skipped for the note check, so its note is not counted a second
            // time as a lost note.
            if (!shown.contains(it.key())) {
                ++lost;
                continue;
            }
            if (!it.value().isEmpty()) {
                ++expectedNotes;
                const Run n = cli({"note", db, "--at", "Shared ~ " + it.key()});
                // The output is trimmed because the command's text may end in a line break that is
                // not part of the note.
                if (n.out.trimmed() != it.value())
                    ++lostNotes;
            }
        }
    }
    // Counts shown titles that no record holds, such as a branch whose delete was reported done or
    // the old title of a renamed one. The root is the only title exempted.
    int unexpected = 0;
    for (const QString& t : shown)
        if (t != QLatin1String("Shared") && !all.contains(t))
            ++unexpected;
    const Run finalCheck = cli({"check", db});
    out << "concurrency: " << writers << " writers x " << changes << " changes\n"
        << "  commands: " << ok << " done, " << refused << " refused, " << hangs << " hung, "
        << crashes << " crashed\n"
        << "  branches: " << expectedBranches << " expected, " << lost << " lost, " << unexpected
        << " unexpected; notes: " << expectedNotes << " expected, " << lostNotes << " lost\n"
        << "  reader: " << checks << " checks, " << checkProblems << " reported problems, "
        << treeFailures << " tree failures; final check exit " << finalCheck.code << '\n';
    for (const QString& p : std::as_const(refusalSamples))
        out << "    refused, e.g. " << p << '\n';
    for (const QString& p : std::as_const(problemSamples))
        out << "    problem, e.g. " << p << '\n';
    out.flush();
}

// ---------------------------------------------------------------------------------------------

// A long delete (a tenth of a 100,000-branch outline) while other copies add: every add told
// done must be stored, and the deleted branch must be gone whole.
void longHolder(const QString& dir, int rounds)
{
    // The large outline is generated once, and each round works on a fresh copy of it, so every
    // round deletes the same branch from the same state.
    const QString base = QDir(dir).filePath(QStringLiteral("long-base.xrd"));
    const QString db = QDir(dir).filePath(QStringLiteral("long.xrd"));
    QFile::remove(base);
    cli({"generate", base, "--branches", "100000", "--seed", "8"});
    const QStringList lines = cli({"tree", base}).out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString rootTitle = lines.first();
    QString child;
    // Finds the first direct child of the root: exactly two leading spaces. "  Garden" fits, while
    // "    Apples" is a level deeper and is passed over.
    for (const QString& line : lines)
        if (line.startsWith(QLatin1String("  ")) && !line.startsWith(QLatin1String("   ")) &&
            child.isEmpty())
            child = line.trimmed();
    int told = 0, lost = 0, deleteDone = 0, halfDeleted = 0, checksFailed = 0, hung = 0;
    qint64 longest = 0;
    for (int r = 0; r < rounds; ++r) {
        QFile::remove(db);
        QFile::copy(base, db);
        QProcess deleter;
        QElapsedTimer t;
        t.start();
        deleter.start(cliPath, {"delete", db, "--at", rootTitle + QStringLiteral(" ~ ") + child});
        deleter.waitForStarted();
        // Gives the delete a head start, so that the adds begin while it is under way.
        QThread::msleep(300);
        QStringList added;
        std::vector<std::thread> adders;
        std::mutex m;
        for (int a = 0; a < 3; ++a) {
            adders.emplace_back([&, a] {
                for (int i = 0; i < 3; ++i) {
                    // Round, adder and step make each title unique, so a title found in the tree
                    // can only come from this very add.
                    const QString title = QStringLiteral("added %1 %2 %3").arg(r).arg(a).arg(i);
                    const Run run = cli({"add", db, "--at", rootTitle, "--title", title});
                    // Guards both added and hung, which the three adders share. A refused add is
                    // left out of the list: only adds reported as done have to be found
                    // afterwards.
                    std::lock_guard<std::mutex> lock(m);
                    if (run.code == 0)
                        added << title;
                    else if (run.code == -2)
                        ++hung;
                }
            });
        }
        for (auto& a : adders)
            a.join();
        // The limit is ten minutes instead of the two that cli() allows, since the delete competes
        // with nine adds for the file.
        if (!deleter.waitForFinished(600000))
            ++hung;
        // Measured from the start of the delete until both it and the adds have ended.
        longest = std::max(longest, t.elapsed());
        const QStringList shown = titlesOf(cli({"tree", db}).out);
        told += int(added.size());
        for (const QString& title : std::as_const(added))
            if (!shown.contains(title))
                ++lost;
        const bool childShown = shown.contains(child);
        // An exit code of 0 is not enough: the branch must also be gone from the tree.
        deleteDone += deleter.exitCode() == 0 && !childShown ? 1 : 0;
        // Whole or gone: a branch of the deleted one still shown without it, or it without all.
        const int remaining = int(std::count_if(lines.begin(), lines.end(), [&](const QString& l) {
            return shown.contains(l.trimmed());
        }));
        if (childShown ? remaining != lines.size() : false)
            ++halfDeleted;
        if (cli({"check", db}).code != 0)
            ++checksFailed;
    }
    out << "long holder: " << rounds << " rounds of deleting '" << child
        << "' (a tenth of 100,000) while 3 copies add\n"
        << "  adds told done: " << told << ", lost: " << lost << "; deletes done: " << deleteDone
        << ", half done: " << halfDeleted << ", hung: " << hung
        << "; checks failed: " << checksFailed << "; longest round " << longest << " ms\n";
    out.flush();
}

// ---------------------------------------------------------------------------------------------

void kills(const QString& dir, int count)
{
    // Every trial starts from a copy of this file, so the titles and the note read from it below
    // are what a killed command must leave intact.
    const QString base = QDir(dir).filePath(QStringLiteral("kill-base.xrd"));
    QFile::remove(base);
    cli({"generate", base, "--branches", "3000", "--fanout", "10", "--note-bytes", "300", "--seed",
         "3"});
    const QStringList baseTitles = titlesOf(cli({"tree", base}).out);
    const QStringList baseLines =
        cli({"tree", base}).out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A child of the root (about 300 branches) to delete, and a leaf to write a note to.
    QString branchPath, branchTitle;
    // Takes the first direct child of the root, recognised by its two leading spaces. This is why
    // the lines are kept with their indentation beside the bare titles.
    for (const QString& line : baseLines) {
        if (line.startsWith(QLatin1String("  ")) && !line.startsWith(QLatin1String("   "))) {
            branchTitle = line.trimmed();
            branchPath = baseLines.first() + QStringLiteral(" ~ ") + branchTitle;
            break;
        }
    }
    const QString notePath = branchPath; // its note is overwritten
    // Kept so that a killed note write can be judged: afterwards the note has to be this text or
    // the new one, whole.
    const QString oldNote = cli({"note", base, "--at", notePath}).out.trimmed();

    const QStringList kinds = {"add", "delete", "note", "generate"};
    QHash<QString, qint64> durations;
    const QString trial = QDir(dir).filePath(QStringLiteral("kill-trial.xrd"));
    auto argsFor = [&](const QString& kind) -> QStringList {
        if (kind == QLatin1String("add"))
            return {"add", trial, "--at", baseLines.first(), "--title", "added while killed"};
        if (kind == QLatin1String("delete"))
            return {"delete", trial, "--at", branchPath};
        if (kind == QLatin1String("note"))
            return {"note", trial, "--at", notePath, "--set-text", "the new note"};
        // What is left is "generate", which builds a new file where the other kinds change a copy
        // of the base.
        return {"generate", trial, "--branches", "2000", "--seed", "4"};
    };
    auto prepare = [&](const QString& kind) {
        QFile::remove(trial);
        // SQLite would take a journal left by the previous kill as belonging to the new copy and
        // roll its old pages back into it, so it has to go together with the file.
        QFile::remove(trial + QStringLiteral("-journal"));
        if (kind != QLatin1String("generate"))
            QFile::copy(base, trial);
    };
    // Each kind runs once undisturbed to learn how long it takes. The minimum of 20 ms keeps a
    // useful range of delays for very quick commands.
    for (const QString& kind : kinds) {
        prepare(kind);
        QElapsedTimer t;
        t.start();
        cli(argsFor(kind));
        durations[kind] = std::max<qint64>(t.elapsed(), 20);
    }

    int tried = 0, opened = 0, sound = 0, lostBranches = 0, lostNotes = 0, hung = 0;
    QStringList failures;
    QRandomGenerator rng(77);
    for (int k = 0; k < count; ++k) {
        // The kinds take turns, so 300 kills mean 75 of each.
        const QString kind = kinds[k % kinds.size()];
        prepare(kind);
        QProcess p;
        p.start(cliPath, argsFor(kind));
        p.waitForStarted();
        // The delay runs from 0 to 120% of the measured time: 20 ms gives bounded(25), so 0 to 24
        // ms, and 500 ms gives 0 to 600. The extra fifth lets some kills fall at or after the very
        // end of the command.
        QThread::msleep(rng.bounded(quint32(durations[kind] * 12 / 10) + 1));
        p.kill();
        p.waitForFinished();
        ++tried;
        // Only "generate" can get here, as the other kinds start with a copy in place. The kill
        // came before the file was made, which counts as opened and sound.
        if (!QFile::exists(trial)) {
            ++opened; // nothing was made yet: nothing to open or lose
            ++sound;
            continue;
        }
        const Run tree = cli({"tree", trial}, 60000);
        if (tree.code == -2)
            ++hung;
        // Covers refusals, crashes and hangs alike. The trial is then not counted as opened, and
        // its branches are not compared because there is no tree to compare.
        if (tree.code != 0) {
            if (failures.size() < 5)
                failures << kind + QStringLiteral(": ") + tree.err.section(QLatin1Char('\n'), 0, 0);
            continue;
        }
        ++opened;
        const Run check = cli({"check", trial}, 60000);
        if (check.code == 0)
            ++sound;
        else if (failures.size() < 5)
            failures << kind + QStringLiteral(" check: ") +
                            check.out.section(QLatin1Char('\n'), 0, 0);
        // The generated outline has nothing in common with the base, so there are no earlier
        // branches or notes to look for.
        if (kind == QLatin1String("generate"))
            continue;
        const QStringList now = titlesOf(tree.out);
        // Decides how a killed delete is judged. If the branch is gone, missing titles are
        // accepted as its descendants. If it is still shown, every base title has to be there, so
        // a half-done delete counts as lost branches.
        const bool branchGone = !now.contains(branchTitle);
        for (const QString& title : baseTitles) {
            if (!now.contains(title) && !(kind == QLatin1String("delete") && branchGone))
                ++lostBranches;
        }
        if (kind == QLatin1String("note")) {
            const QString note = cli({"note", trial, "--at", notePath}).out.trimmed();
            // Either text is right, depending on whether the kill came before or after the write
            // was stored. A mixture, or an empty note where there was one, is a loss.
            if (note != oldNote && note != QLatin1String("the new note"))
                ++lostNotes;
        }
    }
    out << "kills: " << tried << " kills (add, delete of " << branchTitle << ", note, generate)\n"
        << "  " << opened << " opened afterwards, " << sound << " checked sound, " << hung
        << " hung; " << lostBranches << " branches lost, " << lostNotes << " notes lost\n";
    for (const QString& f : std::as_const(failures))
        out << "    e.g. " << f << '\n';
    out.flush();
}

// ---------------------------------------------------------------------------------------------

struct BadFile
{
    const char* name;
    // Returns false when the damage could not be made; files() then reports that and does not
    // judge the case.
    std::function<bool(const QString& path)> damage;
    // Not (or no longer) a notes database: refusing it with a message is right. Every other
    // file must open.
    bool refusable = false;
};

bool truncateBy(const QString& path, qint64 bytes)
{
    QFile f(path);
    // Cutting more than there is gives an empty file, not a negative size: 3,000 bytes cut by
    // 4,096 leaves 0.
    return f.resize(std::max<qint64>(0, f.size() - bytes));
}

bool overwrite(const QString& path, qint64 from, const QByteArray& bytes)
{
    QFile f(path);
    // ReadWrite keeps the existing content, where WriteOnly alone would empty the file first. Only
    // the given bytes are replaced; the garbage case writes 3,000 of them from offset 9,192,
    // ending at 12,191.
    if (!f.open(QIODevice::ReadWrite))
        return false;
    f.seek(from);
    f.write(bytes);
    return true;
}

// The root's key differs from file to file, so entries placed below the root have to look it up.
// The result is an empty string if the file has no root record.
QString rootKey(const QString& path)
{
    Database db;
    db.open(path, Database::Mode::ReadOnly);
    Statement s(
        db, QStringLiteral("SELECT NodeKeyValue FROM DocumentsTreeNodes WHERE NodeType = 'Root'"));
    return s.step() == Statement::Step::Row ? s.text(0) : QString();
}

bool appendEntries(const QString& path, const QString& entries)
{
    // Adds the entries to the structure text and to its backup alike, so the backup cannot supply
    // an undamaged version. Then it inserts a record for K55555555 and for K66666666, each only if
    // the entries name it. recordTitles() finds these records, so files() demands that they be
    // shown. The first statement that fails ends the chain.
    return sql(path,
               QStringLiteral("UPDATE DocumentsTreeNodes SET NodeDocumentDescription = "
                              "NodeDocumentDescription || ?1 "
                              "WHERE NodeKeyValue IN ('~DocsTree', '~DocsTreeBAK')"),
               entries) &&
           sql(path,
               QStringLiteral(
                   "INSERT INTO DocumentsTreeNodes (NodeKeyValue, NodeType, NodeTitle) "
                   "SELECT 'K55555555', 'Branch', 'placed odd' WHERE ?1 LIKE '%K55555555%'"),
               entries) &&
           sql(path,
               QStringLiteral(
                   "INSERT INTO DocumentsTreeNodes (NodeKeyValue, NodeType, NodeTitle) "
                   "SELECT 'K66666666', 'Branch', 'placed odder' WHERE ?1 LIKE '%K66666666%'"),
               entries);
}

QList<BadFile> badFiles()
{
    // Builds the damage function for one missing record. It captures only the pointer, which is
    // fine for the string literals in the table, as they live as long as the program.
    auto del = [](const char* key) {
        return [key](const QString& p) {
            return sql(p, QStringLiteral("DELETE FROM DocumentsTreeNodes WHERE NodeKeyValue = '%1'")
                              .arg(QString::fromLatin1(key)));
        };
    };
    // The text goes into the SQL as it stands, so one case can set several fields at once, as the
    // one with the Null stamp and the held lock does.
    auto setLock = [](const char* assignments) {
        return [assignments](const QString& p) {
            return sql(
                p, QStringLiteral(
                       "UPDATE DocumentsTreeNodes SET %1 WHERE NodeKeyValue = '~DocsTreeLocking'")
                       .arg(QString::fromLatin1(assignments)));
        };
    };
    return {
        {"not SQLite at all",
         [](const QString& p) {
             QFile f(p);
             return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                    f.write("just some words\n") > 0;
         },
         true},
        {"zero-length file", [](const QString& p) { return QFile(p).resize(0); }, true},
        {"cut to half", [](const QString& p) { return truncateBy(p, QFile(p).size() / 2); }, true},
        {"last page missing", [](const QString& p) { return truncateBy(p, 4096); }, true},
        {"garbage over the records",
         [](const QString& p) { return overwrite(p, 2 * 4096 + 1000, QByteArray(3000, '\x5a')); },
         true},
        {"no notes table",
         [](const QString& p) {
             // The file stays sound SQLite; only the table the program looks for is gone. This
             // separates "not a database" from "not a notes database".
             return sql(p, QStringLiteral("ALTER TABLE DocumentsTreeNodes RENAME TO Other"));
         },
         true},
        {"a field missing",
         [](const QString& p) {
             return sql(p,
                        QStringLiteral("ALTER TABLE DocumentsTreeNodes DROP COLUMN NodeKeysValue"));
         },
         true},
        {"~DocsTree missing", del("~DocsTree")},
        {"~DocsTreeBAK missing", del("~DocsTreeBAK")},
        {"~DocsTreeLocking missing", del("~DocsTreeLocking")},
        {"~DocsTreeDevelopment~ missing", del("~DocsTreeDevelopment~"), true},
        {"~DocsTree and its backup missing",
         [](const QString& p) {
             // With both texts gone only the records are left to tell what the outline holds. The
             // case is not refusable, so the file must open and show them all.
             return sql(p, QStringLiteral("DELETE FROM DocumentsTreeNodes WHERE NodeKeyValue IN "
                                          "('~DocsTree', '~DocsTreeBAK')"));
         }},
        {"structure text damaged",
         [](const QString& p) {
             // Only the main text is spoiled and the backup stays whole, unlike in the next case.
             // By the layout in entry(), "99" announces a key of 99 characters, but just two
             // follow.
             return sql(p,
                        QStringLiteral(
                            "UPDATE DocumentsTreeNodes SET NodeDocumentDescription = "
                            "NodeDocumentDescription || '99xx' WHERE NodeKeyValue = '~DocsTree'"));
         }},
        {"structure text and backup damaged",
         [](const QString& p) {
             return sql(p, QStringLiteral("UPDATE DocumentsTreeNodes SET NodeDocumentDescription = "
                                          "NodeDocumentDescription || '99xx' WHERE NodeKeyValue IN "
                                          "('~DocsTree', '~DocsTreeBAK')"));
         }},
        {"structure text empty",
         [](const QString& p) {
             return sql(p,
                        QStringLiteral("UPDATE DocumentsTreeNodes SET NodeDocumentDescription = '' "
                                       "WHERE NodeKeyValue IN ('~DocsTree', '~DocsTreeBAK')"));
         }},
        {"entry with a missing parent",
         [](const QString& p) {
             // No entry or record defines K40404040. The branch has its own record though, so it
             // must be shown somewhere.
             return appendEntries(p, entry("K40404040", "K55555555", "placed odd"));
         }},
        {"entry before its parent",
         [](const QString& p) {
             // The first entry names a parent that is defined only by the second, so a reader
             // going through the text once meets the child too early.
             return appendEntries(p, entry("K66666666", "K55555555", "placed odd") +
                                         entry(rootKey(p), "K66666666", "placed odder"));
         }},
        {"two entries in a cycle",
         [](const QString& p) {
             // Each of the two is the other's parent, so neither can be reached from the root.
             // Both have records and must still be shown, and following the parents must not go on
             // forever.
             return appendEntries(p, entry("K66666666", "K55555555", "placed odd") +
                                         entry("K55555555", "K66666666", "placed odder"));
         }},
        {"a second root",
         [](const QString& p) {
             return appendEntries(p, entry("Root", "K55555555", "placed odd"));
         }},
        {"a key listed twice",
         [](const QString& p) {
             // The text lists the key twice, but appendEntries() inserts its record once.
             return appendEntries(p, entry(rootKey(p), "K55555555", "placed odd") +
                                         entry(rootKey(p), "K55555555", "placed odd"));
         }},
        {"stamp Null while the lock is held",
         setLock("NodeLastModDateTime = NULL, NodeLockedDateTime = '46000.5'")},
        {"lock Null", setLock("NodeLockedDateTime = NULL")},
        {"lock not a number", setLock("NodeLockedDateTime = 'abc'")},
        {"lock left by a dead copy", setLock("NodeLockedDateTime = '46000.5'")},
        {"journal of a copy killed mid-commit",
         [](const QString& p) {
             // The helper is meant to die in the middle of its write, so the damage counts as made
             // when it does not exit with 0.
             return run(helperPath, {p, "crash-mid-write"}).code != 0;
         }},
        {"read-only file",
         [](const QString& p) {
             // The immutable flag holds even for root, whom permission bits do not stop, but
             // setting it takes privileges. Without them the file is just made read-only. files()
             // undoes both before it reuses the path.
             return QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), p}) == 0 ||
                    QFile::setPermissions(p, QFileDevice::ReadOwner);
         }},
        {"a record no branch lists",
         [](const QString& p) {
             // The record exists but no entry names it. recordTitles() finds it, so the tree has
             // to show it for the case to hold.
             return sql(p, QStringLiteral(
                               "INSERT INTO DocumentsTreeNodes (NodeKeyValue, NodeType, NodeTitle) "
                               "VALUES ('K77777777', 'Branch', 'unlisted')"));
         }},
        {"a branch whose record is gone",
         [](const QString& p) {
             // The opposite case: the entry stays and the record goes. "Pears" is one of the
             // branches files() creates, so the two must keep the same title. It is not demanded
             // afterwards, since only titles with records are.
             return sql(p,
                        QStringLiteral("DELETE FROM DocumentsTreeNodes WHERE NodeTitle = 'Pears'"));
         }},
    };
}

// Makes a fresh copy for each case, damages it, runs tree, add, tree and check on it, and compares
// what is shown with the records read straight from the file.
void files(const QString& dir)
{
    const QString base = QDir(dir).filePath(QStringLiteral("bad-base.xrd"));
    QFile::remove(base);
    cli({"create", base, "--title", "Shared"});
    cli({"add", base, "--at", "Shared", "--title", "Garden"});
    cli({"add", base, "--at", "Shared ~ Garden", "--title", "Apples"});
    cli({"add", base, "--at", "Shared ~ Garden", "--title", "Pears"});
    cli({"note", base, "--at", "Shared ~ Garden ~ Apples", "--set-text", "crisp"});

    int tried = 0, held = 0;
    out << "files:\n";
    for (const BadFile& bad : badFiles()) {
        const QString path = QDir(dir).filePath(QStringLiteral("bad.xrd"));
        // An immutable file can be neither changed nor removed, so the flag goes first, then the
        // permissions, then the file. One may be left here by a run that was broken off.
        if (QFile::exists(path))
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-journal"));
        QFile::copy(base, path);
        ++tried;
        // Such a case stays counted as tried but not as held, so it shows in the total at the end.
        if (!bad.damage(path)) {
            out << "  " << bad.name << ": could not be made\n";
            continue;
        }
        // Read before any command opens the file, so that nothing the commands repair or add can
        // change what is demanded of them.
        const QStringList recordsHeld = recordTitles(path);
        const Run tree = cli({"tree", path}, 30000);
        const Run add = cli({"add", path, "--at", "Shared", "--title", "Plums"}, 30000);
        // The second tree shows whether the add in between dropped a branch that the first one
        // still showed.
        const Run after = cli({"tree", path}, 30000);
        const Run check = cli({"check", path}, 30000);
        QString verdict;
        const bool hang = tree.code == -2 || add.code == -2 || check.code == -2;
        const bool crash = tree.code == -1 || add.code == -1 || check.code == -1;
        // A refusal needs both a code above 0 and an error text; the negative codes of a crash or
        // a hang do not qualify.
        const bool refusedWithWords = tree.code > 0 && !tree.err.trimmed().isEmpty();
        QStringList missing;
        if (tree.code == 0) {
            const QStringList shownNow = titlesOf(tree.out), shownAfter = titlesOf(after.out);
            for (const QString& t : recordsHeld)
                if (!shownNow.contains(t) || (after.code == 0 && !shownAfter.contains(t)))
                    missing << t;
        }
        // A file that opens holds if no record is missing; one that does not open holds only if it
        // is refusable and said why. The exit codes of add and check are printed but decide
        // nothing unless they mean a hang or a crash, so a read-only file can hold although its
        // add is refused.
        const bool ok = !hang && !crash &&
                        (tree.code == 0 ? missing.isEmpty() : bad.refusable && refusedWithWords);
        held += ok ? 1 : 0;
        // The first match wins, so a case that both hangs and loses branches is reported as
        // hanging. "LOST" is left for a file that opened but does not show every record.
        verdict = hang             ? QStringLiteral("HANGS")
                  : crash          ? QStringLiteral("CRASHES")
                  : ok             ? QStringLiteral("held")
                  : tree.code != 0 ? QStringLiteral("DOES NOT OPEN")
                                   : QStringLiteral("LOST");
        out << "  " << bad.name << ": " << verdict << " (tree " << tree.code << ", add " << add.code
            << ", check " << check.code;
        if (!missing.isEmpty())
            out << "; not shown: " << missing.join(QStringLiteral(", "));
        if (tree.code != 0)
            out << "; " << tree.err.section(QLatin1Char('\n'), 0, 0).left(90);
        out << ")\n";
        out.flush();
        // Without this the temporary folder could not be removed at the end while the immutable
        // file is in it.
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
    }
    out << "  " << held << " of " << tried << " held\n";
    out.flush();
}

} // namespace

// A client killed (SIGKILL) at a random moment of a command on the server: afterwards the
// database must check sound, hold every branch told stored, and the next copy's command must
// take the dead copy's lock over.
void serverKills(const QString& location, int count)
{
    cli({"create", location, "--title", "Killed", "--unsorted"});
    QStringList stored;
    int killed = 0, problems = 0, blocked = 0, lost = 0;
    QRandomGenerator rng(7);
    for (int i = 0; i < count; ++i) {
        const QString title = QStringLiteral("k%1").arg(i);
        QProcess p;
        p.start(cliPath, {"add", location, "--at", "Killed", "--title", title});
        p.waitForStarted();
        // Between 5 and 149 ms, as the upper bound is exclusive. Some commands end before the
        // kill, which then does nothing.
        QThread::msleep(rng.bounded(5, 150));
        p.kill(); // SIGKILL, unless it ended already
        p.waitForFinished();
        // Tells a command that was really killed from one that finished first.
        if (p.exitStatus() == QProcess::CrashExit)
            ++killed;
        // Only an add that ended by itself with 0 was told stored. A killed one may or may not
        // have been, so its title is never demanded.
        if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            stored << title;
        if (cli({"check", location}).code != 0)
            ++problems;
        // The next copy's change must go through (the dead copy's lock is taken over).
        const QString after = QStringLiteral("after k%1").arg(i);
        // The wait for the dead copy's lock has to fit in the 120 seconds of cli(); a command
        // still waiting then counts as blocked, just like a refused one.
        if (cli({"add", location, "--at", "Killed", "--title", after}).code == 0)
            stored << after;
        else
            ++blocked;
    }
    const QStringList shown = titlesOf(cli({"tree", location}).out);
    for (const QString& t : std::as_const(stored))
        lost += shown.contains(t) ? 0 : 1;
    out << "server kills: " << count << " adds, " << killed << " killed mid-command; " << problems
        << " checks with problems, " << blocked << " following commands refused, " << lost
        << " stored branches lost; final check exit " << cli({"check", location}).code << '\n';
    out.flush();
}

// Runs the same workload with moves on a local file and on the server, so that the two sets of
// command times can be compared, and then kills clients on a schema of their own.
void serverComparison(const QString& dir, const QString& server, int writers, int changes,
                      int killCount)
{
    const auto schemaOf = [&](const QString& name) {
        // Adds the schema as a further parameter with "&" if the address already has some, or as
        // the first with "?". The seconds at the end give each run a new name, so nothing has to
        // be removed beforehand.
        return server + (server.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) +
               QStringLiteral("schema=") + name +
               QString::number(QDateTime::currentSecsSinceEpoch());
    };
    const QString file = QDir(dir).filePath(QStringLiteral("compare.xrd"));
    QFile::remove(file);
    Latencies onFile, onServer;
    out << "file " << file << ":\n";
    concurrencyOn(file, writers, changes, true, &onFile);
    const QString location = schemaOf(QStringLiteral("sweep"));
    out << "server " << location << ":\n";
    concurrencyOn(location, writers, changes, true, &onServer);
    out << "command time, ms (median / 90th percentile): file " << onFile.percentile(50) << " / "
        << onFile.percentile(90) << ", server " << onServer.percentile(50) << " / "
        << onServer.percentile(90) << '\n';
    out.flush();
    serverKills(schemaOf(QStringLiteral("kills")), killCount);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    // The value is the argument right after the name. If the name is missing, or is the last
    // argument, the fallback is used.
    auto option = [&](const QString& name, const QString& fallback) {
        const qsizetype i = args.indexOf(name);
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
    };
    // Only changes defaults, so an explicit --writers, --changes or --kills still wins. For the
    // concurrency run it means 3 x 5 = 15 commands instead of 8 x 50 = 400.
    const bool quick = args.contains(QStringLiteral("--short"));
    cliPath = option(QStringLiteral("--cli"),
                     QCoreApplication::applicationDirPath() + QStringLiteral("/quillmar-cli"));
    helperPath = option(QStringLiteral("--helper"),
                        QCoreApplication::applicationDirPath() + QStringLiteral("/lock_helper"));
    // toInt() turns text that is not a number into 0, and the concurrency run then has no writers
    // at all.
    const int writers =
        option(QStringLiteral("--writers"), quick ? QStringLiteral("3") : QStringLiteral("8"))
            .toInt();
    const int changes =
        option(QStringLiteral("--changes"), quick ? QStringLiteral("5") : QStringLiteral("50"))
            .toInt();
    const int killCount =
        option(QStringLiteral("--kills"), quick ? QStringLiteral("8") : QStringLiteral("300"))
            .toInt();
    const QString only = option(QStringLiteral("--only"), QString());
    // Lives until main() returns and takes its files with it. A folder given with --dir is kept,
    // with the databases of the last trial in it.
    QTemporaryDir temp;
    const QString dir = option(QStringLiteral("--dir"), temp.path());
    QDir().mkpath(dir);
    out << "quillmar-cli: " << cliPath << '\n';
    // Without --only, all the scenarios on files run one after the other in the same folder, each
    // with file names of its own.
    if (only.isEmpty() || only == QLatin1String("concurrency"))
        concurrency(dir, writers, changes);
    if (only.isEmpty() || only == QLatin1String("long"))
        longHolder(dir, quick ? 1 : 3);
    if (only.isEmpty() || only == QLatin1String("kills"))
        kills(dir, killCount);
    if (only.isEmpty() || only == QLatin1String("files"))
        files(dir);
    const QString server = option(QStringLiteral("--server"), QString());
    // Needs an address even when named with --only, as there is no server to fall back on.
    if (!server.isEmpty() && (only.isEmpty() || only == QLatin1String("server")))
        serverComparison(dir, server, writers, changes, quick ? 3 : 30);
    // Runs only when it is named. A plain --server run reaches serverKills() through
    // serverComparison().
    if (!server.isEmpty() && only == QLatin1String("server-kills"))
        serverKills(server + QStringLiteral("&schema=kills") +
                        QString::number(QDateTime::currentSecsSinceEpoch()),
                    quick ? 3 : 30);
    // Returned whatever the scenarios found: the results are in the printed text, not in the exit
    // code.
    return 0;
}
