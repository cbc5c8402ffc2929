// Notes' history: a 10,000-branch database after a simulated year of editing (each note saved
// 50 times, days apart, a word changed and a sentence added each time), its growth against
// the notes' own size; and opening the history of a note with 50 revisions (reading them and
// the differences of the newest from the note).
//
// Usage: history_bench [--benchmark_...]   (generates bench-10k.xrd in the current folder once
// and works on a copy of it)

#include "BenchWorld.h"
#include "model/Outline.h"
#include "model/WordDiff.h"
#include "session/NoteRevisions.h"
#include "session/TreeLoader.h"
#include "store/Database.h"
#include "store/NoteHistory.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <benchmark/benchmark.h>

using namespace quillmar;

namespace {

constexpr int kSaves = 50;

QString Generated10k()
{
    const QString base = QStringLiteral("bench-10k.xrd");
    if (!QFileInfo::exists(base))
        QProcess::execute(QCoreApplication::applicationDirPath() + QStringLiteral("/quillmar-cli"),
                          {QStringLiteral("generate"), base, QStringLiteral("--branches"),
                           QStringLiteral("10000"), QStringLiteral("--seed"), QStringLiteral("5")});
    const QString copy = QStringLiteral("bench-10k-history.xrd");
    QFile::remove(copy);
    QFile::copy(base, copy);
    return copy;
}

QString Rich(const QString& plain)
{
    // The shape of the editor's own rich text, its head and style included.
    return QStringLiteral(
               "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" "
               "\"http://www.w3.org/TR/REC-html40/strict.dtd\">\n<html><head><meta "
               "name=\"qrichtext\" content=\"1\" /><meta charset=\"utf-8\" /><style "
               "type=\"text/css\">\np, li { white-space: pre-wrap; }\n</style></head><body "
               "style=\" font-family:'Arial'; font-size:10pt;\">\n<p style=\" margin-top:0px; "
               "margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; "
               "text-indent:0px;\">") +
           plain.toHtmlEscaped() + QStringLiteral("</p></body></html>");
}

struct Year
{
    QString path;
    double notesMB = 0, before = 0, after = 0, historyMB = 0;
    qint64 revisions = 0;
    QString someKey;
};

// Every note saved kSaves times a day apart, as the note save does it: the former text kept
// as a revision in the transaction that writes the new one.
Year SimulatedYear()
{
    Year year;
    year.path = Generated10k();
    year.before = double(QFileInfo(year.path).size()) / 1e6;
    store::Database db;
    db.open(year.path, store::Database::Mode::ReadWrite);
    store::PrepareNoteHistory(db);
    std::vector<std::pair<QString, QString>> notes; // key, plain
    {
        store::Statement read(db, QStringLiteral("SELECT NodeKeyValue, NodeDocumentAttributes "
                                                 "FROM DocumentsTreeNodes WHERE NodeType = "
                                                 "'Branch'"));
        while (read.step() == store::Statement::Step::Row)
            notes.emplace_back(read.text(0), read.text(1));
    }
    year.someKey = notes[notes.size() / 2].first;
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-365);
    store::HistoryLimits limits;
    for (int save = 0; save < kSaves; ++save) {
        store::Transaction day(db);
        store::Statement write(db,
                               QStringLiteral("UPDATE DocumentsTreeNodes SET "
                                              "NodeDocumentAttributes = ?, "
                                              "NodeDocumentKeywords = ? WHERE NodeKeyValue = ?"));
        for (auto& [key, plain] : notes) {
            store::Revision former;
            former.savedAt = start.addSecs(qint64(save) * 7 * 3600 + 60);
            former.computer = QStringLiteral("desk-%1").arg(save % 3);
            former.user = QStringLiteral("ann");
            former.reason = QStringLiteral("edit");
            former.plain = plain;
            former.rich = save == 0 ? QString() : Rich(plain);
            store::KeepRevision(db, key, former, false, limits);
            // A word changed, and a sentence added.
            const qsizetype at = plain.indexOf(QLatin1Char(' '), plain.size() / 2);
            if (at > 0)
                plain.insert(at, QStringLiteral(" changed%1").arg(save));
            plain += QStringLiteral(" Note of day %1 added here.").arg(save);
            write.bind(1, plain);
            write.bind(2, Rich(plain));
            write.bind(3, key);
            write.run();
            write.reset();
        }
        day.commit();
    }
    qint64 bytes = 0;
    store::HistorySize(db, &year.revisions, &bytes);
    year.historyMB = double(bytes) / 1e6;
    store::Statement size(db, QStringLiteral("SELECT SUM(length(NodeDocumentAttributes) + "
                                             "length(NodeDocumentKeywords)) FROM "
                                             "DocumentsTreeNodes"));
    size.step();
    year.notesMB = double(size.integer(0)) / 1e6;
    db.exec(QStringLiteral("VACUUM"));
    db.close();
    year.after = double(QFileInfo(year.path).size()) / 1e6;
    return year;
}

Year& TheYear()
{
    static Year year = SimulatedYear();
    return year;
}

void BM_AYearOfEditing(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(TheYear());
    const Year& y = TheYear();
    state.counters["notes_MB"] = y.notesMB;
    state.counters["file_before_MB"] = y.before;
    state.counters["file_after_MB"] = y.after;
    state.counters["history_MB"] = y.historyMB;
    state.counters["revisions"] = double(y.revisions);
    state.counters["growth_over_notes"] = (y.after - y.before) / y.notesMB;
}
BENCHMARK(BM_AYearOfEditing)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OpenTheHistoryOfANoteWith50Revisions(benchmark::State& state)
{
    const Year& y = TheYear();
    bench::BenchSession world;
    shell::Session& s = *world.session;
    s.store.OpenOrCreateDatabase(y.path);
    outline::LoadStoredOutline(s);
    std::vector<content::ShownRevision> revisions;
    QString error;
    for (auto _ : state) {
        content::RevisionsOf(s, y.someKey, &revisions, &error);
        // What the window shows first: the newest, against the note as it is.
        benchmark::DoNotOptimize(content::WordDiff(revisions.front().plain,
                                                   revisions.back().plain + QStringLiteral(" x")));
    }
    state.counters["revisions"] = double(revisions.size());
}
BENCHMARK(BM_OpenTheHistoryOfANoteWith50Revisions)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv);
}
