// The batched file layer against what SQLite does alone: one store of the 100,000-branch
// outline's structure text (the largest write the program makes, about 8 MB here) in one
// transaction, with the program's settings (rollback journal, synchronous FULL, the default
// cache), through
//   Batched      the program's layer over the platform's (4 KB pages),
//   Platform     the platform's layer alone (4 KB pages),
//   Platform64K  the platform's layer alone on a copy with 64 KB pages (fewer, larger writes:
//                what a new file could be made with instead of the layer).
// Each run rewrites the same record on its own copy, so the file never grows between runs.
//
// Usage: file_layer_bench [--benchmark_...]   (generates bench-100k.xrd once)

#include "BenchWorld.h"
#include "store/BatchedWrites.h"
#include "store/Schema.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace quillmar;

namespace {

bool exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The structure text of the generated outline, read once.
const QByteArray& structureText()
{
    static const QByteArray text = [] {
        const QString path =
            bench::FreshCopyOfGeneratedDatabase(QStringLiteral("bench-100k-layers.xrd"));
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT NodeDocumentDescription FROM DocumentsTreeNodes WHERE "
                           "NodeKeyValue = ?",
                           -1, &st, nullptr);
        const QByteArray key = store::SpecialKey::DocsTree.toUtf8();
        sqlite3_bind_text(st, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        QByteArray out;
        if (sqlite3_step(st) == SQLITE_ROW)
            out = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                             sqlite3_column_bytes(st, 0));
        sqlite3_finalize(st);
        sqlite3_close(db);
        return out;
    }();
    return text;
}

void StoreStructure(benchmark::State& state, const char* vfs, int pageSize)
{
    const QByteArray& text = structureText();
    const QString path = QStringLiteral("bench-layer-%1.xrd").arg(pageSize);
    bench::FreshCopyOfGeneratedDatabase(path);
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, vfs);
    if (pageSize != 4096) {
        exec(db, QStringLiteral("PRAGMA page_size = %1").arg(pageSize).toUtf8().constData());
        exec(db, "VACUUM");
    }
    exec(db, "PRAGMA synchronous = FULL");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "UPDATE DocumentsTreeNodes SET NodeDocumentDescription = ? WHERE "
                       "NodeKeyValue = ?",
                       -1, &st, nullptr);
    const QByteArray key = store::SpecialKey::DocsTree.toUtf8();
    int round = 0;
    for (auto _ : state) {
        // Another text each time, of another length, as a store writes (SQLite rewrites
        // only the pages that differ of a value of the same length).
        const QByteArray changed = QByteArray::number(round++) + text;
        exec(db, "BEGIN IMMEDIATE");
        sqlite3_bind_text(st, 1, changed.constData(), int(changed.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) != SQLITE_DONE || !exec(db, "COMMIT"))
            state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_reset(st);
    }
    state.counters["text_MB"] = double(text.size()) / (1024.0 * 1024.0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    QFile::remove(path);
}

void Batched(benchmark::State& state)
{
    StoreStructure(state, store::engine::BatchedWritesVfs(), 4096);
}
BENCHMARK(Batched)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void Platform(benchmark::State& state)
{
    StoreStructure(state, nullptr, 4096);
}
BENCHMARK(Platform)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void Platform64K(benchmark::State& state)
{
    StoreStructure(state, nullptr, 65536);
}
BENCHMARK(Platform64K)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv);
}
