// Growth: whole commands on generated outlines of 10,000, 100,000 and 1,000,000 branches,
// beside a plain Python scan of the same file (every record's title and note, looking for a
// word). Each database is generated once (growth-N.xrd in the current folder, seed 5) and
// reused. Process figures are wall-clock times of real quillmar-cli runs with their peak
// resident size (peak_MB); the window figures run the real main window (offscreen) in this
// process. Run from a Release build:
//   growth_bench --benchmark_filter=/1000000 --benchmark_repetitions=3

#include "MainWindow.h"
#include "branches/Branches.h"
#include "ports/HugePages.h"
#include "session/AddBranch.h"
#include "session/Selection.h"
#include "session/Session.h"
#include "transfer/OutlineExchange.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace quillmar;

constexpr const char* kMissingWord = "zzqqxx";

struct Run
{
    double seconds = 0;
    double peakMB = 0;
    int exitCode = -1;
};

// Runs program with args, its output to /dev/null; the wall time and the child's peak
// resident size.
Run runChild(const QString& program, const QStringList& args)
{
    std::vector<QByteArray> owned{program.toLocal8Bit()};
    for (const QString& a : args)
        owned.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : owned)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        run.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        run.peakMB = double(usage.ru_maxrss) / 1024.0;
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

QString cli()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/quillmar-cli");
}

// growth-N.xrd, generated on first use.
QString generated(long long branches)
{
    const QString path = QStringLiteral("growth-%1.xrd").arg(branches);
    if (!QFileInfo::exists(path))
        runChild(cli(), {QStringLiteral("generate"), path, QStringLiteral("--branches"),
                         QString::number(branches), QStringLiteral("--seed"), QStringLiteral("5")});
    return path;
}

QString freshCopy(long long branches)
{
    const QString copy = QStringLiteral("growth-copy.xrd");
    QFile::remove(copy);
    QFile::copy(generated(branches), copy);
    return copy;
}

const QString kRoot = QStringLiteral("Generated outline");

void report(benchmark::State& state, const Run& run)
{
    state.SetIterationTime(run.seconds);
    state.counters["peak_MB"] = run.peakMB;
    if (run.exitCode < 0)
        state.SkipWithError("the command did not run");
}

void BM_CliTree(benchmark::State& state)
{
    const QString path = generated(state.range(0));
    for (auto _ : state)
        report(state, runChild(cli(), {QStringLiteral("tree"), path}));
}

void BM_CliSearch(benchmark::State& state)
{
    const QString path = generated(state.range(0));
    for (auto _ : state)
        report(state, runChild(cli(), {QStringLiteral("search"), path, QStringLiteral("--for"),
                                       QString::fromLatin1(kMissingWord)}));
}

// The simplest possible search: every record's title and note, read by Python's sqlite3.
void BM_PlainPythonScan(benchmark::State& state)
{
    const QString path = generated(state.range(0));
    const QString script =
        QStringLiteral("import sqlite3, sys\n"
                       "w = sys.argv[2].lower(); n = 0\n"
                       "for t, d in sqlite3.connect(sys.argv[1]).execute("
                       "'SELECT NodeTitle, NodeDocumentAttributes FROM DocumentsTreeNodes'):\n"
                       "    if (t and w in t.lower()) or (d and w in d.lower()): n += 1\n"
                       "print(n)\n");
    for (auto _ : state)
        report(state, runChild(QStringLiteral("python3"), {QStringLiteral("-c"), script, path,
                                                           QString::fromLatin1(kMissingWord)}));
}

void BM_CliAdd(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QString copy = freshCopy(state.range(0));
        state.ResumeTiming();
        report(state, runChild(cli(), {QStringLiteral("add"), copy, QStringLiteral("--at"), kRoot,
                                       QStringLiteral("--title"), QStringLiteral("Added")}));
    }
}

void BM_CliExportText(benchmark::State& state)
{
    const QString path = generated(state.range(0));
    QTemporaryDir out;
    for (auto _ : state)
        report(state, runChild(cli(), {QStringLiteral("export-text"), path, QStringLiteral("--at"),
                                       kRoot, QStringLiteral("--to"),
                                       out.filePath(QStringLiteral("whole.txt"))}));
}

// The other exports of the whole outline, each against the text export's time and peak.
void cliExport(benchmark::State& state, const char* command, const char* file)
{
    const QString path = generated(state.range(0));
    QTemporaryDir out;
    for (auto _ : state)
        report(state, runChild(cli(), {QLatin1String(command), path, QStringLiteral("--at"), kRoot,
                                       QStringLiteral("--to"), out.filePath(QLatin1String(file))}));
}

void BM_CliExportOpml(benchmark::State& state)
{
    cliExport(state, "export-opml", "whole.opml");
}

void BM_CliExportMarkdown(benchmark::State& state)
{
    cliExport(state, "export-markdown", "whole.md");
}

void BM_CliExportHtml(benchmark::State& state)
{
    cliExport(state, "export-html", "whole.html");
}

double peakMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The real main window opening the database until its outline is usable (the open returned
// and the queued work is done).
void BM_WindowOpen(benchmark::State& state)
{
    const QString path = generated(state.range(0));
    QTemporaryDir config;
    for (auto _ : state) {
        auto window = std::make_unique<gui::MainWindow>(config.path());
        window->show();
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        window->openDatabase(path);
        QApplication::processEvents();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (window->session().outline.count() != state.range(0))
            state.SkipWithError("the outline did not load");
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peakMB();
}

// The real window, shown, with a fresh copy of the generated database open.
struct WindowOnCopy
{
    explicit WindowOnCopy(long long branches) : copy(freshCopy(branches)), window(config.path())
    {
        window.show();
        window.openDatabase(copy);
    }
    QTemporaryDir config;
    QString copy;
    gui::MainWindow window;
};

// A leaf's add, rename and delete in the open window, each with its store.
void BM_WindowLeafCommands(benchmark::State& state)
{
    WindowOnCopy open(state.range(0));
    QApplication::processEvents();
    shell::Session& s = open.window.session();
    std::vector<double> add, rename, remove;
    for (auto _ : state) {
        editing::NodeClick(s, s.outline.item(1));
        QElapsedTimer timer;
        timer.start();
        branches::AddBranch(s, {QStringLiteral("Leaf"), editing::kAddInside});
        QApplication::processEvents();
        const double a = double(timer.nsecsElapsed()) / 1e9;
        timer.restart();
        branches::RenameBranch(s, QStringLiteral("Leaf renamed"));
        QApplication::processEvents();
        const double r = double(timer.nsecsElapsed()) / 1e9;
        timer.restart();
        branches::DeleteBranch(s, false);
        QApplication::processEvents();
        const double d = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(a + r + d);
        add.push_back(a);
        rename.push_back(r);
        remove.push_back(d);
    }
    // Medians, and the slowest (the first store after opening fills the page cache anew).
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["add_s"] = median(add);
    state.counters["rename_s"] = median(rename);
    state.counters["delete_s"] = median(remove);
    state.counters["slowest_s"] = std::max({*std::max_element(add.begin(), add.end()),
                                            *std::max_element(rename.begin(), rename.end()),
                                            *std::max_element(remove.begin(), remove.end())});
    state.counters["peak_MB"] = peakMB();
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Lets the window's events run for ms milliseconds.
void runEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// An open window left alone: the processor time it takes (its looks at the file for other
// copies' changes included) over ten seconds, as a percentage of one core.
void BM_WindowIdle(benchmark::State& state)
{
    const WindowOnCopy open(state.range(0));
    runEvents(3000); // the first look (and the index it makes on a file that lacks it)
    double percent = 0;
    for (auto _ : state) {
        const double before = cpuSeconds();
        QElapsedTimer timer;
        timer.start();
        runEvents(10000);
        const double wall = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(wall);
        percent = (cpuSeconds() - before) / wall * 100.0;
    }
    state.counters["cpu_percent"] = percent;
}

// Another copy (quillmar-cli, a process) adds a branch: the time from its end until the open
// window shows the branch by itself, and the reload's share of it.
void BM_WindowShowsAnotherCopysBranch(benchmark::State& state)
{
    WindowOnCopy open(state.range(0));
    runEvents(3000);
    shell::Session& s = open.window.session();
    int round = 0;
    for (auto _ : state) {
        const QString title = QStringLiteral("From another copy %1").arg(++round);
        runChild(cli(), {QStringLiteral("add"), open.copy, QStringLiteral("--at"), kRoot,
                         QStringLiteral("--title"), title});
        QElapsedTimer timer;
        timer.start();
        const QString path = kRoot + QStringLiteral(" ~ ") + title;
        while (!s.outline.itemByFullPath(path) && timer.elapsed() < 60000)
            runEvents(5);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (!s.outline.itemByFullPath(path))
            state.SkipWithError("the branch was not shown");
    }
    state.counters["peak_MB"] = peakMB();
}

// The resident size now, in MB.
double residentMB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / 1048576.0 : 0;
}

// What the heap holds in use (not what it keeps from the system), in MB.
double heapInUseMB()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / 1048576.0;
}

// Memory given back: the window opens a small database (a fresh start's figure), then the
// large one and exports it whole as Markdown, then opens the small one again;
// resident_after_MB against resident_fresh_MB is what the large outline and the export left.
void BM_WindowMemoryAfterClosing(benchmark::State& state)
{
    const QString small = generated(100);
    const QString large = generated(state.range(0));
    QTemporaryDir config;
    for (auto _ : state) {
        gui::MainWindow window(config.path());
        window.show();
        window.openDatabase(small);
        QApplication::processEvents();
        const double fresh = residentMB();
        const double freshHeap = heapInUseMB();
        QElapsedTimer timer;
        timer.start();
        window.openDatabase(large);
        QApplication::processEvents();
        // A Markdown export of the whole outline: the longest work a window does on it.
        editing::NodeClick(window.session(), window.session().outline.item(1));
        if (!transfer::ExportBranchAs(window.session(), transfer::OutlineFormat::Markdown,
                                      QStringLiteral("growth-whole.md"))
                 .done())
            state.SkipWithError("the export failed");
        const double opened = residentMB();
        window.openDatabase(small);
        QApplication::processEvents();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.counters["resident_fresh_MB"] = fresh;
        state.counters["resident_large_MB"] = opened;
        state.counters["resident_after_MB"] = residentMB();
        state.counters["heap_fresh_MB"] = freshHeap;
        state.counters["heap_after_MB"] = heapInUseMB();
    }
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_CliTree)->Apply(sizes)->Iterations(3);
BENCHMARK(BM_CliSearch)->Apply(sizes)->Iterations(3);
BENCHMARK(BM_PlainPythonScan)->Apply(sizes)->Iterations(3);
BENCHMARK(BM_CliAdd)->Apply(sizes)->Iterations(3);
BENCHMARK(BM_CliExportText)->Apply(sizes)->Iterations(3);
BENCHMARK(BM_CliExportOpml)->Apply(sizes)->Iterations(3);
BENCHMARK(BM_CliExportMarkdown)->Apply(sizes)->Iterations(3);
BENCHMARK(BM_CliExportHtml)->Apply(sizes)->Iterations(3);
BENCHMARK(BM_WindowOpen)->Apply(sizes)->Iterations(3);
BENCHMARK(BM_WindowLeafCommands)->Apply(sizes)->Iterations(3);
BENCHMARK(BM_WindowIdle)->Apply(sizes)->Iterations(1);
BENCHMARK(BM_WindowShowsAnotherCopysBranch)->Apply(sizes)->Iterations(3);
BENCHMARK(BM_WindowMemoryAfterClosing)->Apply(sizes)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // As the programs run themselves.
    quillmar::shell::RestartWithHugePageHeap(argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
