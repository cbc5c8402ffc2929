// Outline exchange figures on the generated 100,000-branch database: OPML and Markdown export
// of the whole outline, and the import of an OPML file of 10,000 outlines. Peak memory is the
// process's peak resident size (run one benchmark per process to read it).
//
// Usage: exchange_bench [--benchmark_filter=...]   (generates bench-100k.xrd in the current
// folder once and works on a copy of it)

#include "BenchWorld.h"
#include "session/Selection.h"
#include "session/Session.h"
#include "session/TreeStore.h"
#include "transfer/Exchange.h"
#include "transfer/OutlineExchange.h"

#include <QFile>
#include <benchmark/benchmark.h>

using namespace quillmar;
using transfer::OutlineFormat;

namespace {

struct World : bench::BenchSession
{
    World()
    {
        const QString path =
            bench::FreshCopyOfGeneratedDatabase(QStringLiteral("bench-100k-exchange.xrd"));
        session->store.OpenOrCreateDatabase(path);
        outline::LoadStoredOutline(*session);
    }
    void selectRoot() { editing::NodeClick(*session, session->outline.item(1)); }
};

World& world()
{
    static World w;
    return w;
}

void ExportWhole(benchmark::State& state, OutlineFormat format, const QString& file)
{
    World& w = world();
    for (auto _ : state) {
        w.selectRoot();
        if (!transfer::ExportBranchAs(*w.session, format, file).done())
            state.SkipWithError("export failed");
    }
    state.counters["branches"] = w.session->outline.count();
    state.counters["file_MB"] = double(QFile(file).size()) / (1024.0 * 1024.0);
    bench::ReportPeakMemory(state);
}

void OpmlExportOfTheWholeOutline(benchmark::State& state)
{
    ExportWhole(state, OutlineFormat::Opml, QStringLiteral("bench-whole.opml"));
}
BENCHMARK(OpmlExportOfTheWholeOutline)->Unit(benchmark::kMillisecond)->Iterations(3);

void MarkdownExportOfTheWholeOutline(benchmark::State& state)
{
    ExportWhole(state, OutlineFormat::Markdown, QStringLiteral("bench-whole.md"));
}
BENCHMARK(MarkdownExportOfTheWholeOutline)->Unit(benchmark::kMillisecond)->Iterations(3);

// 10,000 outlines, ten below each, each with a note of a few lines.
QString TenThousandOutlines()
{
    const QString file = QStringLiteral("bench-10k.opml");
    std::vector<transfer::TransferRow> rows;
    rows.reserve(10000);
    for (int i = 0; i < 10000; ++i) {
        transfer::TransferRow row;
        row.key = QStringLiteral("N%1").arg(i);
        row.parentKey =
            i == 0 ? QStringLiteral("Outside") : QStringLiteral("N%1").arg((i - 1) / 10);
        row.title = QStringLiteral("Outline %1 of the imported notes").arg(i);
        row.attributes = QStringLiteral("A note of outline %1.\nIt has a second line, and a third "
                                        "one that is a little longer than the others.")
                             .arg(i);
        rows.push_back(row);
    }
    transfer::WriteOpml(rows, QStringLiteral("Bench"), QDateTime::currentDateTimeUtc(), file);
    return file;
}

void OpmlImportOfTenThousandOutlines(benchmark::State& state)
{
    World& w = world();
    const QString file = TenThousandOutlines();
    for (auto _ : state) {
        w.selectRoot();
        if (!transfer::ImportOutline(*w.session, OutlineFormat::Opml, file, 0).done())
            state.SkipWithError("import failed");
    }
    bench::ReportPeakMemory(state);
}
BENCHMARK(OpmlImportOfTenThousandOutlines)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv);
}
