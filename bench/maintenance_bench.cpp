// Maintenance figures on the generated 100,000-branch database: compacting it in place (backup
// copy and VACUUM) and copying it (online backup and the root retitled).
//
// Usage: maintenance_bench [--benchmark_filter=...]   (generates bench-100k.xrd in the current
// folder once and works on a copy of it)

#include "BenchWorld.h"
#include "maintenance/Maintenance.h"
#include "session/Session.h"
#include "session/TreeLoader.h"

#include <benchmark/benchmark.h>

using namespace quillmar;

namespace {

struct World : bench::BenchSession
{
    World()
    {
        const QString path =
            bench::FreshCopyOfGeneratedDatabase(QStringLiteral("bench-100k-maintenance.xrd"));
        session->store.OpenOrCreateDatabase(path);
        outline::LoadStoredOutline(*session);
    }
};

World& world()
{
    static World w;
    return w;
}

void CompactDatabase(benchmark::State& state)
{
    World& w = world();
    for (auto _ : state) {
        if (!maintenance::CompactDatabase(*w.session).done())
            state.SkipWithError("compaction failed");
    }
    bench::ReportPeakMemory(state);
}
BENCHMARK(CompactDatabase)->Unit(benchmark::kMillisecond)->Iterations(3);

void CopyDatabase(benchmark::State& state)
{
    World& w = world();
    for (auto _ : state) {
        if (!maintenance::CopyDatabase(*w.session, QStringLiteral("bench-copy.xrd")).done())
            state.SkipWithError("copy failed");
    }
    bench::ReportPeakMemory(state);
}
BENCHMARK(CopyDatabase)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv);
}
