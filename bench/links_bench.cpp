// Links between branches on a generated 100,000-branch database where one note in ten links
// to other branches (one in a hundred of those to the same branch): the link index's first
// build, and the backlinks of a branch (what the Links Here panel shows) for a much-linked
// branch, a branch with one or two links, and right after another note was saved.
//
// Usage: links_bench [--benchmark_...]   (generates bench-100k.xrd in the current folder once
// and works on copies of it)

#include "BenchWorld.h"
#include "model/Outline.h"
#include "session/BranchLinks.h"
#include "session/TreeLoader.h"
#include "store/Database.h"
#include "store/LinkIndex.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace quillmar;

namespace {

QString LinkedCopy(const QString& name, QString* popular, QString* typical)
{
    const QString path = bench::FreshCopyOfGeneratedDatabase(name);
    store::Database raw;
    raw.open(path, store::Database::Mode::ReadWrite);
    store::Statement pick(raw, QStringLiteral("SELECT NodeKeyValue FROM DocumentsTreeNodes WHERE "
                                              "NodeType = 'Branch' ORDER BY rowid LIMIT 2 "
                                              "OFFSET 5000"));
    pick.step();
    *popular = pick.text(0);
    pick.step();
    *typical = pick.text(0);
    pick.reset();
    // One note in ten links to another branch (and the thousandth ones to the popular one),
    // in a sentence of the note.
    raw.exec(
        QStringLiteral(
            "UPDATE DocumentsTreeNodes SET NodeDocumentKeywords = '<p>Some words first. See <a "
            "href=\"quillmar-branch:' || COALESCE((SELECT t.NodeKeyValue FROM DocumentsTreeNodes t "
            "WHERE t.rowid = (DocumentsTreeNodes.rowid * 7919) % 100000 + 1), 'K11111111') || "
            "'\">this one</a> for more. And <a href=\"quillmar-branch:' || CASE WHEN rowid % 1000 "
            "= "
            "0 THEN '") +
        *popular +
        QStringLiteral("' ELSE 'K11111112' END || '\">that</a>.</p>' WHERE NodeType = "
                       "'Branch' AND rowid % 10 = 0"));
    // The typical branch: linked from two notes.
    raw.exec(QStringLiteral("UPDATE DocumentsTreeNodes SET NodeDocumentKeywords = '<p>Near <a "
                            "href=\"quillmar-branch:") +
             *typical +
             QStringLiteral("\">it</a>.</p>' WHERE NodeType = 'Branch' AND rowid IN (7, 8)"));
    return path;
}

struct World : bench::BenchSession
{
    QString popular, typical;
    World()
    {
        const QString path = LinkedCopy(QStringLiteral("bench-100k-links.xrd"), &popular, &typical);
        session->store.OpenOrCreateDatabase(path);
        outline::LoadStoredOutline(*session);
        links::RefreshIndex(*session); // the index built once
    }
};

World& world()
{
    static World w;
    return w;
}

void BM_LinkIndexFirstBuild(benchmark::State& state)
{
    QString popular, typical;
    const QString path =
        LinkedCopy(QStringLiteral("bench-100k-links-build.xrd"), &popular, &typical);
    for (auto _ : state) {
        store::Database db;
        db.open(path, store::Database::Mode::ReadWrite);
        benchmark::DoNotOptimize(store::PrepareLinkIndex(db));
        benchmark::DoNotOptimize(store::RefreshLinkIndex(db));
    }
    store::Database db;
    db.open(path, store::Database::Mode::ReadOnly);
    store::Statement count(db, QStringLiteral("SELECT count(*) FROM BranchLinks"));
    count.step();
    state.counters["links"] = double(count.integer(0));
    bench::ReportPeakMemory(state);
}
BENCHMARK(BM_LinkIndexFirstBuild)->Unit(benchmark::kMillisecond)->Iterations(1);

void Backlinks(benchmark::State& state, const QString& key)
{
    shell::Session& s = *world().session;
    const outline::Node* node = s.outline.item(key);
    std::vector<links::Link> found;
    QString error;
    for (auto _ : state)
        benchmark::DoNotOptimize(links::LinksHere(s, node, &found, &error));
    state.counters["backlinks"] = double(found.size());
}

void BM_LinksHereOfAMuchLinkedBranch(benchmark::State& state)
{
    Backlinks(state, world().popular);
}
BENCHMARK(BM_LinksHereOfAMuchLinkedBranch)->Unit(benchmark::kMillisecond);

void BM_LinksHereOfATypicalBranch(benchmark::State& state)
{
    Backlinks(state, world().typical);
}
BENCHMARK(BM_LinksHereOfATypicalBranch)->Unit(benchmark::kMillisecond);

// Another copy saved a note that links here: the panel reads it again first.
void BM_LinksHereAfterANoteWasSaved(benchmark::State& state)
{
    shell::Session& s = *world().session;
    const outline::Node* node = s.outline.item(world().popular);
    std::vector<links::Link> found;
    QString error;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        store::Statement save(s.store.NotesDB,
                              QStringLiteral("UPDATE DocumentsTreeNodes SET NodeDocumentKeywords "
                                             "= ? WHERE rowid = 20"));
        save.bind(1, QStringLiteral("<p>Saved %1 times: <a href=\"quillmar-branch:%2\">here</a>."
                                    "</p>")
                         .arg(++n)
                         .arg(world().popular));
        save.step();
        state.ResumeTiming();
        benchmark::DoNotOptimize(links::LinksHere(s, node, &found, &error));
    }
    state.counters["backlinks"] = double(found.size());
}
BENCHMARK(BM_LinksHereAfterANoteWasSaved)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv);
}
