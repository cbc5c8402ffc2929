// Structure text and store figures on a generated 100,000-branch database. Each figure is
// printed beside the cost of the floor it stands on (reading the same text from SQLite,
// writing the same bytes), so the ratio shows.
//
// Usage: store_bench [--benchmark_...]   (generates bench-100k.xrd in the current folder once
// and works on a fresh copy of it in every run)

#include "BenchWorld.h"
#include "branches/Branches.h"
#include "session/Selection.h"
#include "session/Session.h"
#include "session/TreeLoader.h"
#include "session/TreeWriter.h"
#include "store/RecordDate.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <benchmark/benchmark.h>

using namespace quillmar;

namespace {

struct World : bench::BenchSession
{
    QString text;

    World()
    {
        // The commands measured change the file: every run starts from a fresh copy.
        const QString path =
            bench::FreshCopyOfGeneratedDatabase(QStringLiteral("bench-100k-run.xrd"));
        session->store.OpenOrCreateDatabase(path);
        outline::ReadStoredTree(*session, &text);
        outline::LoadDatabaseBlob(*session, text);
    }
};

World& world()
{
    static World w;
    return w;
}

void BM_ReadTreeTextFromSQLite(benchmark::State& state)
{
    World& w = world();
    for (auto _ : state) {
        w.session->store.FindNodeRecord(store::SpecialKey::DocsTree);
        benchmark::DoNotOptimize(
            w.session->store.NodeRS.text(store::Field::NodeDocumentDescription).size());
    }
    state.counters["chars"] = double(w.text.size());
}
BENCHMARK(BM_ReadTreeTextFromSQLite)->Unit(benchmark::kMillisecond);

void BM_LoadDatabaseBlob(benchmark::State& state)
{
    World& w = world();
    for (auto _ : state)
        outline::LoadDatabaseBlob(*w.session, w.text);
    state.counters["branches"] = double(w.session->outline.count());
}
BENCHMARK(BM_LoadDatabaseBlob)->Unit(benchmark::kMillisecond);

void BM_CopyTextFloor(benchmark::State& state)
{
    World& w = world();
    for (auto _ : state) {
        QString copy;
        copy.reserve(w.text.size());
        copy += w.text;
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_CopyTextFloor)->Unit(benchmark::kMillisecond);

void BM_SaveDatabaseBlob(benchmark::State& state)
{
    World& w = world();
    const outline::BranchList list = outline::WalkBranch(w.session->outline.item(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(outline::SaveDatabaseBlob(*w.session, list).size());
}
BENCHMARK(BM_SaveDatabaseBlob)->Unit(benchmark::kMillisecond);

// Floor: committing the same bytes twice (two texts) plus one stamp in three transactions.
void BM_WriteSameBytesFloor(benchmark::State& state)
{
    World& w = world();
    store::Database& db = w.session->store.NotesDB;
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS BenchFloor (k TEXT PRIMARY KEY, v TEXT)"));
    for (auto _ : state) {
        for (const char* k : {"a", "b", "c"}) {
            store::Statement s(db,
                               QStringLiteral("INSERT OR REPLACE INTO BenchFloor VALUES (?, ?)"));
            s.bind(1, QString::fromLatin1(k));
            s.bind(2, *k == 'c' ? QStringLiteral("1") : w.text);
            s.run();
        }
    }
    db.exec(QStringLiteral("DROP TABLE BenchFloor"));
}
BENCHMARK(BM_WriteSameBytesFloor)->Unit(benchmark::kMillisecond);

void BM_StoreTreeInDB(benchmark::State& state)
{
    World& w = world();
    for (auto _ : state)
        outline::StoreTreeInDB(*w.session);
}
BENCHMARK(BM_StoreTreeInDB)->Unit(benchmark::kMillisecond);

void BM_FindNodeRecord(benchmark::State& state)
{
    World& w = world();
    QStringList keys;
    for (int i = 1; i <= w.session->outline.count(); i += 97)
        keys << w.session->outline.item(i)->key();
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(w.session->store.FindNodeRecord(keys[i]));
        i = (i + 1) % keys.size();
    }
}
BENCHMARK(BM_FindNodeRecord)->Unit(benchmark::kMicrosecond);

// Floor: the same lookup as one raw prepared statement reading every column as UTF-8.
void BM_RawKeyLookupFloor(benchmark::State& state)
{
    World& w = world();
    QStringList keys;
    for (int i = 1; i <= w.session->outline.count(); i += 97)
        keys << w.session->outline.item(i)->key();
    qsizetype i = 0;
    store::Statement s(
        w.session->store.NotesDB,
        QStringLiteral("SELECT rowid, * FROM DocumentsTreeNodes WHERE NodeKeyValue = ?"));
    for (auto _ : state) {
        s.bind(1, keys[i]);
        while (s.step() == store::Statement::Step::Row)
            for (int c = 0; c < s.columnCount(); ++c)
                benchmark::DoNotOptimize(s.text(c));
        s.reset();
        i = (i + 1) % keys.size();
    }
}
BENCHMARK(BM_RawKeyLookupFloor)->Unit(benchmark::kMicrosecond);

// The whole New Branch command: lock, stale check, record, StoreTreeInDB, contents list,
// click handling.
void BM_AddBranchCommand(benchmark::State& state)
{
    World& w = world();
    shell::Session& s = *w.session;
    outline::Node* parent = s.outline.item(50);
    static int n = 0; // titles stay new across repetitions (a duplicate would be refused)
    for (auto _ : state) {
        editing::NodeClick(s, parent);
        branches::AddBranch(s, {QStringLiteral("bench branch %1").arg(n++)});
    }
}
BENCHMARK(BM_AddBranchCommand)->Unit(benchmark::kMillisecond)->Iterations(15);

// Deleting a branch of 1,111 branches (a node three levels above the leaves).
void BM_DeleteBranch1111(benchmark::State& state)
{
    World& w = world();
    shell::Session& s = *w.session;
    // The root's grandchildren hold about 1,111 branches each in a generated outline.
    QStringList keys;
    for (const outline::Node* child : s.outline.item(1)->childList())
        if (child->children() > 0 && keys.size() < 5)
            keys << child->childList().front()->key();
    qsizetype i = 0;
    for (auto _ : state) {
        outline::Node* node = s.outline.item(keys[i++]);
        editing::NodeClick(s, node);
        state.counters["branches"] = double(outline::WalkBranch(node, 0, false).nodes.size());
        branches::DeleteBranch(s, false);
    }
}
BENCHMARK(BM_DeleteBranch1111)->Unit(benchmark::kMillisecond)->Iterations(5);

// The whole "quillmar-cli delete" of a child of the root (a tenth of the outline, about 10,000
// branches): process start, open, load, lock, store and the records' deletion.
void BM_CliDeleteTenthOfOutline(benchmark::State& state)
{
    World& w = world();
    const QString path = w.session->outline.item(1)->childList().front()->fullPath();
    const QString cli = QCoreApplication::applicationDirPath() + QStringLiteral("/quillmar-cli");
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(QStringLiteral("bench-delete.xrd"));
        QFile::copy(QStringLiteral("bench-100k.xrd"), QStringLiteral("bench-delete.xrd"));
        state.ResumeTiming();
        if (QProcess::execute(cli, {QStringLiteral("delete"), QStringLiteral("bench-delete.xrd"),
                                    QStringLiteral("--at"), path}) != 0)
            state.SkipWithError("delete failed");
    }
    QFile::remove(QStringLiteral("bench-delete.xrd"));
}
BENCHMARK(BM_CliDeleteTenthOfOutline)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Selecting a leaf: the click handling with its note loaded.
void BM_SelectLeaf(benchmark::State& state)
{
    World& w = world();
    shell::Session& s = *w.session;
    QList<outline::Node*> leaves;
    for (int i = s.outline.count(); i > 0 && leaves.size() < 200; i -= 37)
        if (s.outline.item(i)->children() == 0)
            leaves << s.outline.item(i);
    qsizetype i = 0;
    for (auto _ : state) {
        editing::NodeClick(s, leaves[i]);
        i = (i + 1) % leaves.size();
    }
}
BENCHMARK(BM_SelectLeaf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return quillmar::bench::RunBenchmarks(argc, argv);
}
