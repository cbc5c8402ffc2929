#pragma once
// What the database benchmarks share: the generated 100,000-branch database (made in the
// current folder on first use) and a window-less session.

#include "ports/DocumentNoteEditor.h"
#include "ports/Paths.h"
#include "ports/StderrDialogs.h"
#include "session/Session.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <memory>
#include <sys/resource.h>

namespace quillmar::bench {

// A fresh copy of bench-100k.xrd (generated once, seed 5) under copyName.
inline QString FreshCopyOfGeneratedDatabase(const QString& copyName)
{
    const QString base = QStringLiteral("bench-100k.xrd");
    if (!QFileInfo::exists(base)) {
        const QString cli =
            QCoreApplication::applicationDirPath() + QStringLiteral("/quillmar-cli");
        QProcess::execute(cli, {QStringLiteral("generate"), base, QStringLiteral("--branches"),
                                QStringLiteral("100000"), QStringLiteral("--seed"),
                                QStringLiteral("5")});
    }
    QFile::remove(copyName);
    QFile::copy(base, copyName);
    return copyName;
}

struct BenchSession
{
    shell::StderrDialogs dialogs;
    shell::SilentStatusDisplay status;
    content::DocumentNoteEditor editor;
    shell::SystemClock clock;
    shell::SeededRandom random{1};
    std::unique_ptr<shell::Session> session = std::make_unique<shell::Session>(
        shell::Ports{dialogs, status, editor, clock, random, shell::Paths::programFolder()});
};

// The process's peak resident size so far, as the counter peak_MB.
inline void ReportPeakMemory(benchmark::State& state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
}

// The benchmarks' main: a Qt application (for the program folder) around Google Benchmark.
inline int RunBenchmarks(int argc, char** argv)
{
    // A GUI application without a display, as quillmar-cli runs (Qt's text document needs it).
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}

} // namespace quillmar::bench
