// Search figures on a generated 100,000-branch database with 200-byte notes, one note in a
// hundred holding a word no title holds: a whole-outline search from the command to the
// filled hit list, and a search within those 1,000 hits. Peak memory is reported as the
// process's peak resident size.
//
// Usage: search_bench [--benchmark_...]   (generates bench-100k.xrd in the current folder once
// and searches a copy of it)

#include "BenchWorld.h"
#include "search/Search.h"
#include "search/SearchResults.h"
#include "session/ContentsList.h"
#include "session/Session.h"
#include "session/TreeLoader.h"
#include "store/Database.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace quillmar;

namespace {

const QString kWord = QStringLiteral("zebrafinch");

struct World : bench::BenchSession
{
    World()
    {
        const QString path =
            bench::FreshCopyOfGeneratedDatabase(QStringLiteral("bench-100k-search.xrd"));
        {
            // Every hundredth branch's note gets the word, at its end.
            store::Database raw;
            raw.open(path, store::Database::Mode::ReadWrite);
            raw.exec(QStringLiteral("UPDATE DocumentsTreeNodes SET NodeDocumentAttributes = "
                                    "NodeDocumentAttributes || ' ") +
                     kWord + QStringLiteral("' WHERE NodeType = 'Branch' AND rowid % 100 = 0"));
            // And about 160 notes another word, for replacing across fewer than 200 hits.
            raw.exec(QStringLiteral("UPDATE DocumentsTreeNodes SET NodeDocumentAttributes = "
                                    "NodeDocumentAttributes || ' kingfisher' WHERE NodeType = "
                                    "'Branch' AND rowid % 620 = 0"));
        }
        session->store.OpenOrCreateDatabase(path);
        outline::LoadStoredOutline(*session);
    }
};

World& world()
{
    static World w;
    return w;
}

void BM_SearchWholeOutline(benchmark::State& state)
{
    shell::Session& s = *world().session;
    for (auto _ : state) {
        state.PauseTiming();
        search::LoadContentsList(s);
        state.ResumeTiming();
        search::SearchDatabase(s, {kWord, false, false});
    }
    state.counters["hits"] = s.HitCount;
    bench::ReportPeakMemory(state);
}
BENCHMARK(BM_SearchWholeOutline)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SearchWithin1000Hits(benchmark::State& state)
{
    shell::Session& s = *world().session;
    search::LoadContentsList(s);
    search::SearchDatabase(s, {kWord, false, false});
    const auto hits = s.Contents;
    for (auto _ : state) {
        state.PauseTiming();
        s.Contents = hits;
        s.ContentsHoldHits = true;
        state.ResumeTiming();
        // In every note of the hits, none of their titles: each record is read.
        search::SearchDatabase(s, {QStringLiteral("zebra"), false, false});
    }
    state.counters["candidates"] = double(hits.size());
    state.counters["hits"] = s.HitCount;
}
BENCHMARK(BM_SearchWithin1000Hits)->Unit(benchmark::kMillisecond)->Iterations(20);

// Global replace over the hits of a search (fewer than 200), every note rewritten.
void BM_GlobalReplaceAcrossHits(benchmark::State& state)
{
    shell::Session& s = *world().session;
    search::LoadContentsList(s);
    search::SearchDatabase(s, {QStringLiteral("kingfisher"), false, false});
    const auto hits = s.Contents;
    int changed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.Contents = hits;
        s.ContentsHoldHits = true;
        state.ResumeTiming();
        search::GlobalReplace(s, QStringLiteral("kingfisher"), QStringLiteral("kingfisher"),
                              &changed);
    }
    state.counters["hits"] = double(hits.size());
    state.counters["changed"] = changed;
}
BENCHMARK(BM_GlobalReplaceAcrossHits)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return quillmar::bench::RunBenchmarks(argc, argv);
}
