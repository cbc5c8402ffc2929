// Branch transfer figures on the generated 100,000-branch database: export, import, move and
// copy of a branch of about 1,000 branches, and the text export of the whole outline. Peak
// memory is the process's peak resident size (run one benchmark per process to read it).
//
// Usage: transfer_bench [--benchmark_filter=...]   (generates bench-100k.xrd in the current
// folder once and works on a copy of it)

#include "BenchWorld.h"
#include "session/BranchList.h"
#include "session/Selection.h"
#include "session/Session.h"
#include "session/TreeLoader.h"
#include "transfer/MoveCopy.h"
#include "transfer/TextExport.h"
#include "transfer/Transfer.h"

#include <QFile>
#include <benchmark/benchmark.h>

using namespace quillmar;

namespace {

struct World : bench::BenchSession
{
    QString branchKey; // a branch of about 1,000 branches
    QString targetKey; // a branch outside it, where copies and moves go
    QString homeKey;   // the branch's parent, where moves come back to
    int branchSize = 0;
    World()
    {
        const QString path =
            bench::FreshCopyOfGeneratedDatabase(QStringLiteral("bench-100k-transfer.xrd"));
        session->store.OpenOrCreateDatabase(path);
        outline::LoadStoredOutline(*session);
        outline::Outline& tree = session->outline;
        int best = 1 << 30;
        for (int i = 2; i <= tree.count(); ++i) {
            outline::Node* node = tree.item(i);
            if (node->children() == 0)
                continue;
            const int size = int(outline::WalkBranch(node).nodes.size());
            if (std::abs(size - 1000) < best) {
                best = std::abs(size - 1000);
                branchKey = node->key();
                branchSize = size;
            }
        }
        outline::Node* branch = tree.item(branchKey);
        homeKey = branch->parent()->key();
        // The last top branch that is not the branch's ancestor.
        for (outline::Node* n : tree.item(1)->childList()) {
            bool ancestor = false;
            for (outline::Node* up = branch; up; up = up->parent())
                ancestor = ancestor || up == n;
            if (!ancestor)
                targetKey = n->key();
        }
    }
    void select(const QString& key) { editing::NodeClick(*session, session->outline.item(key)); }
};

World& world()
{
    static World w;
    return w;
}

void reportFigures(benchmark::State& state)
{
    bench::ReportPeakMemory(state);
    state.counters["branch_size"] = world().branchSize;
}

const QString kExported = QStringLiteral("bench-branch.xrt");

void ExportBranch(benchmark::State& state)
{
    World& w = world();
    for (auto _ : state) {
        w.select(w.branchKey);
        if (!transfer::ExportBranch(*w.session, kExported).done())
            state.SkipWithError("export failed");
    }
    reportFigures(state);
}
BENCHMARK(ExportBranch)->Unit(benchmark::kMillisecond)->Iterations(5);

void ImportBranch(benchmark::State& state)
{
    World& w = world();
    if (!QFile::exists(kExported)) {
        w.select(w.branchKey);
        transfer::ExportBranch(*w.session, kExported);
    }
    for (auto _ : state) {
        w.select(w.targetKey);
        if (!transfer::ImportBranch(*w.session, kExported, 0).done())
            state.SkipWithError("import failed");
    }
    reportFigures(state);
}
BENCHMARK(ImportBranch)->Unit(benchmark::kMillisecond)->Iterations(3);

void MoveBranch(benchmark::State& state)
{
    World& w = world();
    bool away = false;
    for (auto _ : state) {
        const transfer::MoveRequest request{w.branchKey, away ? w.homeKey : w.targetKey, 0, false};
        if (!transfer::MoveOrCopyBranch(*w.session, request).done())
            state.SkipWithError("move failed");
        away = !away;
    }
    reportFigures(state);
}
BENCHMARK(MoveBranch)->Unit(benchmark::kMillisecond)->Iterations(6);

void CopyBranch(benchmark::State& state)
{
    World& w = world();
    for (auto _ : state) {
        if (!transfer::MoveOrCopyBranch(*w.session, {w.branchKey, w.targetKey, 0, true}).done())
            state.SkipWithError("copy failed");
    }
    reportFigures(state);
}
BENCHMARK(CopyBranch)->Unit(benchmark::kMillisecond)->Iterations(3);

void TextExportOfTheWholeOutline(benchmark::State& state)
{
    World& w = world();
    for (auto _ : state) {
        w.select(w.session->outline.item(1)->key());
        if (!transfer::ExportBranchText(*w.session, QStringLiteral("bench-whole.txt")).done())
            state.SkipWithError("text export failed");
    }
    reportFigures(state);
}
BENCHMARK(TextExportOfTheWholeOutline)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv);
}
