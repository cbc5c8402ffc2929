// Outline figures on a 100,000-node outline: building it (10% of parents sorted, so their
// children are placed by binary search), key lookups, and removing 1,000-node branches.

#include "model/Outline.h"

#include <benchmark/benchmark.h>
#include <random>

using namespace quillmar::outline;

namespace {

constexpr int kNodes = 100000;

// Pre-order-ish build: fan-out 10, titles of random words, every tenth parent sorted.
void build(Outline& o, std::mt19937& rng, int nodes = kNodes)
{
    static const char* words[] = {"alpha", "Bravo", "charlie", "Delta",  "echo", "Foxtrot",
                                  "golf",  "Hotel", "india",   "Juliet", "kilo", "Lima"};
    std::uniform_int_distribution<int> pick(0, 11);
    o.add({}, Relationship::Child, QStringLiteral("R1"), QStringLiteral("Root"));
    for (int i = 1; i < nodes; ++i) {
        const int parent = (i - 1) / 10;
        const QString parentKey =
            parent == 0 ? QStringLiteral("R1") : QStringLiteral("K%1").arg(parent);
        const QString title = QString::fromLatin1(words[pick(rng)]) + QLatin1Char(' ') +
                              QString::fromLatin1(words[pick(rng)]) + QString::number(i);
        AddResult r = o.add(parentKey, Relationship::Child, QStringLiteral("K%1").arg(i), title);
        if (i % 10 == 0)
            o.setSorted(r.node, true);
    }
}

void BM_Build100k(benchmark::State& state)
{
    for (auto _ : state) {
        Outline o;
        std::mt19937 rng(7);
        build(o, rng);
        benchmark::DoNotOptimize(o.count());
    }
}
BENCHMARK(BM_Build100k)->Unit(benchmark::kMillisecond);

void BM_ItemByKey(benchmark::State& state)
{
    Outline o;
    std::mt19937 rng(7);
    build(o, rng);
    std::uniform_int_distribution<int> pick(1, kNodes - 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(o.item(QStringLiteral("K%1").arg(pick(rng))));
}
BENCHMARK(BM_ItemByKey);

// Removes one 1,111-node branch (a node three levels up from the leaves) per iteration.
void BM_Remove1000NodeBranch(benchmark::State& state)
{
    Outline o;
    std::mt19937 rng(7);
    build(o, rng);
    int next = 1;
    for (auto _ : state) {
        state.PauseTiming();
        // Nodes 1..9 have 11,111 descendants; 10..99 have 1,111: take those, rebuild when used up.
        if (next > 99 || !o.item(QStringLiteral("K%1").arg(next))) {
            o.clear();
            build(o, rng);
            next = 10;
        }
        Node* n = o.item(QStringLiteral("K%1").arg(next++));
        state.ResumeTiming();
        o.remove(n);
    }
}
BENCHMARK(BM_Remove1000NodeBranch)->Unit(benchmark::kMillisecond)->Iterations(50);

// A sorted parent with 20,000 children added one by one.
void BM_SortedFlatParent20k(benchmark::State& state)
{
    for (auto _ : state) {
        Outline o;
        o.add({}, Relationship::Child, QStringLiteral("R1"), QStringLiteral("Root"));
        o.setSorted(o.item(1), true);
        std::mt19937 rng(3);
        for (int i = 0; i < 20000; ++i)
            o.add(QStringLiteral("R1"), Relationship::Child, QStringLiteral("K%1").arg(i),
                  QString::number(rng()));
        benchmark::DoNotOptimize(o.count());
    }
}
BENCHMARK(BM_SortedFlatParent20k)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
