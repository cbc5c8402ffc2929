// Outline exchange figures on the generated 100,000-branch database: OPML and Markdown export
// of the whole outline, the import of an OPML file of 10,000 outlines, and the import of a
// CherryTree document of 10,000 nodes (its SQLite and its XML form). Peak memory is the
// process's peak resident size (run one benchmark per process to read it).
//
// Usage: exchange_bench [--benchmark_filter=...]   (generates bench-100k.xrd in the current
// folder once and works on a copy of it)

#include "BenchWorld.h"
#include "imports/ImportNotes.h"
#include "session/Selection.h"
#include "session/Session.h"
#include "session/TreeLoader.h"
#include "store/Database.h"
#include "transfer/OutlineExchange.h"
#include "transfer/formats/Opml.h"

#include <QFile>
#include <QTextStream>
#include <benchmark/benchmark.h>

using namespace quillmar;
using transfer::OutlineFormat;

namespace {

// Opens a fresh copy of the generated database and loads its outline into the session, so a
// benchmark can go straight to exporting or importing. The base class builds the session before
// this constructor body runs, and the store has to be open before the outline can be loaded from
// it. The copy is replaced when a process first needs it, so imports from an earlier process do
// not carry over, while those within one process share the same session.
struct World : bench::BenchSession
{
    World()
    {
        const QString path =
            bench::FreshCopyOfGeneratedDatabase(QStringLiteral("bench-100k-exchange.xrd"));
        session->store.OpenOrCreateDatabase(path);
        outline::LoadStoredOutline(*session);
    }
    // Both the exports and the imports work from the selected branch, so each run calls this first
    // and starts from the same place whatever the run before left selected.
    void selectRoot() { editing::NodeClick(*session, session->outline.item(1)); }
};

World& world()
{
    // Built on the first call and shared by the benchmarks of the process. The callers fetch it
    // before their timed loop, which keeps the copying and loading out of the figures. It must not
    // be built before main has created the Qt application, because generating the database needs
    // the application's folder.
    static World w;
    return w;
}

void ExportWhole(benchmark::State& state, OutlineFormat format, const QString& file)
{
    World& w = world();
    for (auto _ : state) {
        w.selectRoot();
        // Each iteration writes to the same file name, so the size read after the loop is that of
        // one export and not a sum.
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
// The count is fixed because the library would otherwise choose it from the measured time.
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
        // Integer division gives ten children to a parent: rows 21 to 30 all get (i - 1) / 10 = 2
        // and hang below N2. A parent's number is lower than its child's, so parents come first in
        // the list. Row 0 names a key that no row has, which makes it the top.
        row.parentKey =
            i == 0 ? QStringLiteral("Outside") : QStringLiteral("N%1").arg((i - 1) / 10);
        row.title = QStringLiteral("Outline %1 of the imported notes").arg(i);
        row.attributes = QStringLiteral("A note of outline %1.\nIt has a second line, and a third "
                                        "one that is a little longer than the others.")
                             .arg(i);
        rows.push_back(row);
    }
    transfer::WriteOpml(transfer::RowList(rows), QStringLiteral("Bench"),
                        QDateTime::currentDateTimeUtc(), file);
    return file;
}

void OpmlImportOfTenThousandOutlines(benchmark::State& state)
{
    World& w = world();
    // Written anew on each call, but before the loop, so only the import is timed.
    const QString file = TenThousandOutlines();
    for (auto _ : state) {
        w.selectRoot();
        if (!transfer::ImportOutline(*w.session, OutlineFormat::Opml, file, 0).done())
            state.SkipWithError("import failed");
    }
    bench::ReportPeakMemory(state);
}
BENCHMARK(OpmlImportOfTenThousandOutlines)->Unit(benchmark::kMillisecond)->Iterations(3);

// A CherryTree document of 10,000 nodes, ten below each, each note a few formatted lines with
// a link to its parent; every 50th note holds a code box and every 100th a table. Both forms
// hold the same; made once.
QString TenThousandNodeText(int i)
{
    // The first number is the node's own id and the second its parent's, both counted from 1: i =
    // 25 gives node 26 with a link to node 3. The first node has no parent and links to itself.
    // The text is already markup, so both forms insert it without escaping.
    return QStringLiteral("<rich_text>Node %1 begins </rich_text><rich_text weight=\"heavy\">"
                          "in bold</rich_text><rich_text>, goes on in </rich_text><rich_text "
                          "style=\"italic\" foreground=\"#ffff00000000\">red italics</rich_text>"
                          "<rich_text>\nand links to </rich_text><rich_text link=\"node %2\">"
                          "its parent</rich_text><rich_text>.\nA third line of plain words to "
                          "make the note a note.\n</rich_text>")
        .arg(i + 1)
        .arg(i == 0 ? 1 : (i - 1) / 10 + 1);
}

QString TenThousandNodeCtb()
{
    const QString file = QStringLiteral("bench-10k.ctb");
    // An existing file is reused as it is, so a change to the generated content shows only after
    // the old file is deleted.
    if (QFile::exists(file))
        return file;
    store::Database db;
    db.open(file, store::Database::Mode::Create);
    db.exec(QStringLiteral(
        "CREATE TABLE node (node_id INTEGER UNIQUE, name TEXT, txt TEXT, syntax TEXT, tags TEXT, "
        "is_ro INTEGER, is_richtxt INTEGER, has_codebox INTEGER, has_table INTEGER, has_image "
        "INTEGER, level INTEGER, ts_creation INTEGER, ts_lastsave INTEGER);"
        "CREATE TABLE children (node_id INTEGER UNIQUE, father_id INTEGER, sequence INTEGER);"
        "CREATE TABLE codebox (node_id INTEGER, offset INTEGER, justification TEXT, txt TEXT, "
        "syntax TEXT, width INTEGER, height INTEGER, is_width_pix INTEGER, do_highl_bra "
        "INTEGER, do_show_linenum INTEGER);"
        "CREATE TABLE grid (node_id INTEGER, offset INTEGER, justification TEXT, txt TEXT, "
        "col_min INTEGER, col_max INTEGER);"
        "CREATE TABLE image (node_id INTEGER, offset INTEGER, justification TEXT, anchor TEXT, "
        "png BLOB, filename TEXT, link TEXT, time INTEGER);"
        "CREATE TABLE bookmark (node_id INTEGER UNIQUE, sequence INTEGER);"));
    // One transaction holds all the inserts; otherwise SQLite would commit each row by itself,
    // which is far slower.
    db.beginWrite();
    // The five parameters are the id, the name, the text and the two flags for a code box and a
    // table. The statements are declared after the database, so they are destroyed before it.
    store::Statement node(db, QStringLiteral("INSERT INTO node VALUES (?, ?, ?, 'custom-colors', "
                                             "'', 0, 1, ?, ?, 0, 0, 1700000000, 1700003600)"));
    store::Statement child(db, QStringLiteral("INSERT INTO children VALUES (?, ?, ?)"));
    store::Statement code(db, QStringLiteral("INSERT INTO codebox VALUES (?, 10, 'left', "
                                             "'for i in range(10):\n    print(i)', 'python', "
                                             "500, 100, 1, 1, 0)"));
    store::Statement grid(db, QStringLiteral("INSERT INTO grid VALUES (?, 20, 'left', '<table>"
                                             "<row><cell>1</cell><cell>2</cell></row><row><cell>"
                                             "A</cell><cell>B</cell></row></table>', 40, 400)"));
    for (int i = 0; i < 10000; ++i) {
        node.bind(1, i + 1LL);
        node.bind(2, QStringLiteral("Node %1 of the document").arg(i + 1));
        node.bind(3, QStringLiteral("<?xml version=\"1.0\"?><node>") + TenThousandNodeText(i) +
                         QStringLiteral("</node>"));
        // The flags use the same tests as the inserts below and must stay in step with them. Since
        // 100 is a multiple of 50, a node with a table also has a code box: i = 0 and i = 100 have
        // both, i = 50 only the code.
        node.bind(4, i % 50 == 0 ? 1LL : 0LL);
        node.bind(5, i % 100 == 0 ? 1LL : 0LL);
        node.run();
        // SQLite does not accept new bindings on a statement that has been stepped until it is
        // reset.
        node.reset();
        child.bind(1, i + 1LL);
        // Father 0 marks the top node, which is why ids start at 1. For i = 25 the row is node 26
        // below father 3.
        child.bind(2, i == 0 ? 0LL : (i - 1) / 10 + 1LL);
        child.bind(3, i + 1LL);
        child.run();
        child.reset();
        if (i % 50 == 0) {
            code.bind(1, i + 1LL);
            code.run();
            code.reset();
        }
        if (i % 100 == 0) {
            grid.bind(1, i + 1LL);
            grid.run();
            grid.reset();
        }
    }
    db.commit();
    return file;
}

// The XML form: the same nodes nested.
QString TenThousandNodeCtd()
{
    const QString file = QStringLiteral("bench-10k.ctd");
    if (QFile::exists(file))
        return file;
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    QTextStream xml(&out);
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cherrytree>\n";
    // Pre-order of the tree where node i's parent is (i - 1) / 10: children of n are 10n+1..10n+10.
    std::vector<std::pair<int, bool>> stack{{0, false}};
    while (!stack.empty()) {
        // Copied out of the stack, because the next line removes the element.
        auto [i, closing] = stack.back();
        stack.pop_back();
        if (closing) {
            xml << "</node>\n";
            continue;
        }
        xml << "<node name=\"Node " << i + 1 << " of the document\" unique_id=\"" << i + 1
            << "\" prog_lang=\"custom-colors\" tags=\"\" readonly=\"0\" ts_creation=\"1700000000\" "
               "ts_lastsave=\"1700003600\">"
            << TenThousandNodeText(i);
        if (i % 50 == 0)
            xml << "<codebox char_offset=\"10\" justification=\"left\" frame_width=\"500\" "
                   "frame_height=\"100\" width_in_pixels=\"1\" syntax_highlighting=\"python\" "
                   "highlight_brackets=\"1\" show_line_numbers=\"0\">for i in range(10):\n    "
                   "print(i)</codebox>";
        if (i % 100 == 0)
            xml << "<table char_offset=\"20\" justification=\"left\" col_min=\"40\" "
                   "col_max=\"400\"><row><cell>1</cell><cell>2</cell></row><row><cell>A</cell>"
                   "<cell>B</cell></row></table>";
        // The closing entry goes on before the children, so it comes off after their whole
        // subtrees and the end tag encloses them.
        stack.push_back({i, true});
        // Pushed from the highest down, so the lowest child comes off first and siblings appear in
        // the same order as in the SQLite form. The bound trims the last parent: i = 999 would
        // have children 9991 to 10000, and 10000 is left out.
        for (int c = 10 * i + 10; c >= 10 * i + 1; --c)
            if (c < 10000)
                stack.push_back({c, false});
    }
    xml << "</cherrytree>\n";
    // On return the text stream is destroyed before the file it writes to, which flushes its
    // buffer while the file is still open.
    return file;
}

void ImportCherryTree(benchmark::State& state, const QString& file)
{
    World& w = world();
    for (auto _ : state) {
        w.selectRoot();
        // No format is passed, so the same call serves both forms and only the file differs.
        if (!imports::ImportNotes(*w.session, file, 0).done())
            state.SkipWithError("import failed");
    }
    bench::ReportPeakMemory(state);
}

void CherryTreeImportOfTenThousandNodesSqlite(benchmark::State& state)
{
    // The file is made while the argument is evaluated, before the timed loop starts.
    ImportCherryTree(state, TenThousandNodeCtb());
}
BENCHMARK(CherryTreeImportOfTenThousandNodesSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);

void CherryTreeImportOfTenThousandNodesXml(benchmark::State& state)
{
    ImportCherryTree(state, TenThousandNodeCtd());
}
BENCHMARK(CherryTreeImportOfTenThousandNodesXml)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv);
}
