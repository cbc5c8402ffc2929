// What the imports cost against the size of their input: one CherryTree note of many runs, a
// Markdown folder holding one file of one long paragraph, and a Markdown folder nested deep.
// Each grows in step with its input; Google Benchmark prints its fit of the growth (BigO) after
// each family. The inputs are made once in the current folder.
//
// Usage: import_cost_bench [--benchmark_filter=...]

#include "BenchWorld.h"
#include "transfer/formats/CherryTree.h"
#include "transfer/formats/MarkdownFolder.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <benchmark/benchmark.h>

using namespace quillmar;

namespace {

transfer::KeyFor Keys()
{
    auto keys = std::make_shared<QHash<QString, QString>>();
    return [keys](const QString& id) {
        auto at = keys->find(id);
        if (at == keys->end())
            at = keys->insert(id,
                              QStringLiteral("K%1").arg(keys->size() + 1, 8, 10, QLatin1Char('0')));
        return *at;
    };
}

void Read(benchmark::State& state, const QString& path, transfer::OtherFormat format)
{
    for (auto _ : state) {
        const transfer::OtherRead read =
            format == transfer::OtherFormat::MarkdownFolder
                ? transfer::ReadMarkdownFolder(path, Keys(), nullptr)
                : transfer::ReadCherryTree(path, format, Keys(), nullptr);
        if (!read.error.isEmpty() || read.notes == 0)
            state.SkipWithError(read.error.isEmpty() ? "no note read" : qPrintable(read.error));
        benchmark::DoNotOptimize(read.rows.size());
    }
    state.SetComplexityN(state.range(0));
}

// One node whose note is runs alternating bold and plain, all in one paragraph.
void CherryTreeNoteOfManyRuns(benchmark::State& state)
{
    const int runs = int(state.range(0));
    const QString path = QStringLiteral("bench-runs-%1.ctd").arg(runs);
    if (!QFile::exists(path)) {
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write("<?xml version=\"1.0\"?><cherrytree><node name=\"Many\" unique_id=\"1\" "
                  "prog_lang=\"custom-colors\">");
        for (int i = 0; i < runs; ++i)
            out.write(i % 2 ? QByteArray("<rich_text>plain words </rich_text>")
                            : QByteArray("<rich_text weight=\"heavy\">bold ") +
                                  QByteArray::number(i) + " </rich_text>");
        out.write("</node></cherrytree>");
    }
    Read(state, path, transfer::OtherFormat::CherryTreeXml);
}
BENCHMARK(CherryTreeNoteOfManyRuns)
    ->RangeMultiplier(2)
    ->Range(10000, 80000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// A folder with one Markdown file: lines of plain words, one paragraph.
void MarkdownFolderOneParagraph(benchmark::State& state)
{
    const int lines = int(state.range(0));
    const QString folder = QStringLiteral("bench-paragraph-%1").arg(lines);
    if (!QFile::exists(folder + QStringLiteral("/Long.md"))) {
        QDir().mkpath(folder);
        QFile out(folder + QStringLiteral("/Long.md"));
        out.open(QIODevice::WriteOnly);
        for (int i = 0; i < lines; ++i)
            out.write("plain words on a line of the paragraph, number " + QByteArray::number(i) +
                      "\n");
    }
    Read(state, folder, transfer::OtherFormat::MarkdownFolder);
}
// Up to 16,000 lines (about 800,000 characters): longer notes are cut at 1,000,000.
BENCHMARK(MarkdownFolderOneParagraph)
    ->RangeMultiplier(2)
    ->Range(2000, 16000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// Folders inside folders, a note at the bottom (the path stays within the system's 4,096).
void MarkdownFolderNestedDeep(benchmark::State& state)
{
    const int levels = int(state.range(0));
    QString folder = QStringLiteral("bench-deep-%1").arg(levels);
    const QString top = folder;
    for (int i = 0; i < levels; ++i)
        folder += QStringLiteral("/d");
    if (!QFile::exists(folder + QStringLiteral("/Leaf.md"))) {
        QDir().mkpath(folder);
        QFile out(folder + QStringLiteral("/Leaf.md"));
        out.open(QIODevice::WriteOnly);
        out.write("the bottom\n");
    }
    Read(state, top, transfer::OtherFormat::MarkdownFolder);
}
BENCHMARK(MarkdownFolderNestedDeep)
    ->RangeMultiplier(2)
    ->Range(200, 1600)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

} // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv);
}
