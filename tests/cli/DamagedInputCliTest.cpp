// quillmar-cli on damaged files and hostile input: one way of handling a damaged outline on
// every command, and no failure reported as success.

#include "store/Database.h"
#include "support/CliRunner.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>

using quillmar::test::cli;
using quillmar::test::CliRun;
using quillmar::test::fileBytes;
using quillmar::test::TempDir;
using quillmar::test::writeFileBytes;

namespace {

// Runs SQL on the file through a connection of its own, as a damaged copy would be made.
void damage(const QString& path, const QString& sql)
{
    // A connection of its own in a local variable, so it is gone when the helper returns and the
    // next quillmar-cli process finds the file released. ASSERT_ leaves only this helper: on
    // failure the test is marked failed but goes on with its next line.
    quillmar::store::Database db;
    ASSERT_TRUE(db.open(path, quillmar::store::Database::Mode::ReadWrite));
    ASSERT_TRUE(db.exec(sql)) << sql.toStdString();
}

// Counts the records of type Root straight from the table, without going through quillmar-cli, and
// gives -1 when the query yields no row, so that a failed read can't pass for a file with no root.
int rootRecords(const QString& path)
{
    quillmar::store::Database db;
    db.open(path, quillmar::store::Database::Mode::ReadOnly);
    quillmar::store::Statement count(
        db, QStringLiteral("SELECT COUNT(*) FROM DocumentsTreeNodes WHERE NodeType = 'Root'"));
    return count.step() == quillmar::store::Statement::Step::Row ? int(count.integer(0)) : -1;
}

// Top with A, B (holding B1) and C; the root's key in *rootKey.
QString outlineFile(const TempDir& dir, const QString& name, QString* rootKey)
{
    const QString db = dir.file(name);
    // EXPECT_ rather than ASSERT_ here: ASSERT_ returns without a value, which a function
    // returning a QString can't do.
    EXPECT_EQ(cli({"create", db, "--title", "Top"}).code, 0);
    for (const char* title : {"A", "B", "C"})
        EXPECT_EQ(cli({"add", db, "--at", "Top", "--title", title}).code, 0);
    // B1 sits one level deeper than the rest, so the callers have a branch whose parent can get
    // lost as well as one directly under the root.
    EXPECT_EQ(cli({"add", db, "--at", "Top ~ B", "--title", "B1"}).code, 0);
    EXPECT_EQ(cli({"note", db, "--at", "Top ~ B ~ B1", "--set-text", "deep note"}).code, 0);
    *rootKey = cli({"tree", db, "--keys"}).out.section(QLatin1Char('\t'), 1, 1).section('\n', 0, 0);
    // With --keys the root's line is its title, a tab and its key. The field after the first tab
    // therefore holds the key, a newline and the start of the next line; cutting at that newline
    // leaves the key alone.
    return db;
}

} // namespace

// Each case damages its own copy of one sound outline, then goes through the same three stages:
// reading it, changing it, and checking that the change has left a whole file behind. The order
// matters, since the first change ends the damaged state that the reading stage needs.
TEST(DamagedInput, ADamagedOutlineIsRebuiltAroundItsRootAndStoredByTheNextChange)
{
    TempDir dir;
    QString root;
    // Built once and copied for each case. The copies keep the root's key, so the one value in
    // root holds for all of them.
    const QString base = outlineFile(dir, QStringLiteral("base.xrd"), &root);
    // Appended to an UPDATE so that it hits the outline and its backup alike; with only one of
    // them damaged, the other could still serve. The first case does without it, as it deletes the
    // backup instead.
    const QString both = QStringLiteral(" WHERE NodeKeyValue IN ('~DocsTree', '~DocsTreeBAK')");
    struct Case
    {
        const char* name;
        // The statement that damages the case's copy. The third one searches for the root's entry
        // as the key's length in two digits, the key, then "003Top", and puts in a nine-character
        // key with 09 before it: the entry still has its form, but the key it names belongs to no
        // record.
        QString sql;
    } cases[] = {
        {"an entry damaged, no backup",
         QStringLiteral("UPDATE DocumentsTreeNodes SET NodeDocumentDescription = "
                        "replace(NodeDocumentDescription, '001B000', '000B000') WHERE "
                        "NodeKeyValue = '~DocsTree'; DELETE FROM DocumentsTreeNodes WHERE "
                        "NodeKeyValue = '~DocsTreeBAK'")},
        {"both copies cut short",
         QStringLiteral("UPDATE DocumentsTreeNodes SET NodeDocumentDescription = "
                        "substr(NodeDocumentDescription, 1, 90)") +
             both},
        {"the first entry names no record",
         QStringLiteral("UPDATE DocumentsTreeNodes SET NodeDocumentDescription = "
                        "replace(NodeDocumentDescription, '") +
             QStringLiteral("%1").arg(root.size(), 2, 10, QLatin1Char('0')) + root +
             QStringLiteral("003Top', '09R00000000003Top')") + both},
        {"both copies unreadable",
         QStringLiteral("UPDATE DocumentsTreeNodes SET NodeDocumentDescription = '99zz'") + both},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new name for each case (damaged1.xrd, damaged2.xrd and so on), because QFile::copy
        // refuses to overwrite an existing file.
        const QString db = dir.file(QStringLiteral("damaged%1.xrd").arg(++n));
        ASSERT_TRUE(QFile::copy(base, db));
        damage(db, c.sql);

        // Reading shows every branch, the real root as the root, and says what happened.
        const CliRun tree = cli({"tree", db, "--keys"});
        EXPECT_EQ(tree.code, 0);
        // Comparing the key as well as the title matters: a root newly made under the same title
        // would show "Top" too, but with another key.
        EXPECT_TRUE(tree.out.startsWith(QStringLiteral("Top\t") + root + QLatin1Char('\n')))
            << tree.out.toStdString();
        // Only the titles are certain, not the places: depending on the damage a branch may come
        // back under its parent or under a recovery branch, so B1 and C are looked for without
        // their indentation.
        for (const char* title : {"  A\t", "  B\t", "B1\t", "C\t"})
            EXPECT_TRUE(tree.out.contains(QLatin1String(title))) << title;
        // This also shows that the SQL did its work. A replace() that finds nothing leaves the
        // outline as it was, and then there would be no warning.
        EXPECT_TRUE(tree.err.contains(QStringLiteral("damaged"))) << tree.err.toStdString();
        // The path to B1 depends on what could be saved. A line with exactly two spaces before B
        // means that B hangs directly from the root and still holds B1; otherwise B1 is expected
        // directly under "Recovered Branches". The note must be readable either way.
        EXPECT_EQ(
            cli({"note", db, "--at",
                 tree.out.contains(QStringLiteral("\n  B\t")) ? "Top ~ B ~ B1"
                                                              : "Top ~ Recovered Branches ~ B1"})
                .out,
            QStringLiteral("deep note\n"));

        // Every change works and stores the rebuilt outline with it.
        const CliRun add = cli({"add", db, "--at", "Top", "--title", "New"});
        EXPECT_EQ(add.code, 0) << add.err.toStdString();
        const CliRun renamed = cli({"rename", db, "--at", "Top ~ New", "--title", "Renamed"});
        EXPECT_EQ(renamed.code, 0) << renamed.err.toStdString();
        // Deleting and restoring follow the rename so that the branch comes back under its new
        // title, which is looked for below. The copy has had no deletion before this one, so the
        // restore asks for id 1.
        EXPECT_EQ(cli({"delete", db, "--at", "Top ~ Renamed"}).code, 0);
        EXPECT_EQ(cli({"restore", db, "--id", "1"}).code, 0);
        const CliRun after = cli({"tree", db});
        EXPECT_EQ(after.code, 0);
        // The warning has to be gone by now. If the rebuilt outline were not stored, each later
        // read would rebuild it and warn again.
        EXPECT_EQ(after.err, QString());
        EXPECT_TRUE(after.out.startsWith(QStringLiteral("Top\n")));
        EXPECT_TRUE(after.out.contains(QStringLiteral("\n  Renamed\n")));
        // Rebuilding has to reuse the root record that is there; adding another would give 2 here.
        EXPECT_EQ(rootRecords(db), 1);
        const CliRun check = cli({"check", db});
        EXPECT_EQ(check.code, 0) << check.out.toStdString();
    }
}

namespace {

// quillmar-cli with files limited to limitBytes, as on a disk that is full.
CliRun cliOnFullDisk(const QStringList& args, rlim_t limitBytes)
{
    QProcess p;
    // The modifier runs in the child between fork and exec, so the limit binds quillmar-cli alone
    // and the test can still write its own files. It has to be set before the process starts.
    p.setChildProcessModifier([limitBytes] {
        // An ignored signal stays ignored across exec, which a handler would not, so the setting
        // reaches quillmar-cli itself.
        signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead of killing
        // Soft and hard limit are the same, so the child can't raise its own limit again without
        // privileges.
        const rlimit limit{limitBytes, limitBytes};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    quillmar::test::start(p, "quillmar-cli", args);
    return quillmar::test::finish(p);
}

} // namespace

// Each export runs twice with the same arguments: first freely, to show that it works and is big
// enough to hit the limit, then under the limit, where it must fail, say so and leave nothing at
// the target.
TEST(DamagedInput, AnExportThatCannotBeWrittenWholeFailsAndLeavesNoCutFile)
{
    TempDir dir;
    const QString db = dir.file(QStringLiteral("big.xrd"));
    // 150 notes of 2,000 bytes make about 300,000 bytes, several times the 65,536 allowed to a
    // single-file export below.
    ASSERT_EQ(
        cli({"generate", db, "--branches", "150", "--note-bytes", "2000", "--seed", "5"}).code, 0);
    const QString top = QStringLiteral("Generated outline");
    struct Case
    {
        const char* verb;
        const char* name;
        bool folder;
    } cases[] = {{"export-html", "out.html", false},
                 {"export-markdown", "out.md", false},
                 {"export-markdown", "notes", true},
                 {"export-text", "out.txt", false},
                 {"export-opml", "out.opml", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.verb) + (c.folder ? " --folder" : ""));
        const QString target = dir.file(QString::fromLatin1(c.name));
        QStringList args{QString::fromLatin1(c.verb), db, "--at", top, "--to", target};
        if (c.folder)
            args << QStringLiteral("--folder");
        // Written whole without the limit.
        const CliRun whole = cli(args);
        ASSERT_EQ(whole.code, 0) << whole.err.toStdString();
        // A single file must be larger than the limit used below, or the limited run would succeed
        // and prove nothing. For a folder only its existence is checked, as its limit is measured
        // against the single files in it.
        ASSERT_TRUE(QFileInfo(target).isDir() || QFileInfo(target).size() > 64 * 1024);
        // The result of the free run has to go first: the last check asks whether the target
        // exists, and a leftover would look like a cut export.
        if (c.folder)
            QDir(target).removeRecursively();
        else
            QFile::remove(target);

        // The limit holds for each file, not for their sum. A folder export spreads the notes over
        // several files that would each fit into 64 KB, so it gets 1,024 bytes, less than one note
        // of 2,000.
        const CliRun full = cliOnFullDisk(args, c.folder ? 1024 : 64 * 1024);
        EXPECT_EQ(full.code, 1) << full.err.toStdString();
        EXPECT_FALSE(full.err.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(target)) << "a cut export was left behind";
    }
}

// Exports titles and notes full of HTML and Markdown signs, looks at the raw file for anything a
// reader would take as markup, then imports it into a new outline to show that the escaping loses
// nothing.
TEST(DamagedInput, TheMarkdownExportWritesTitlesAndNotesAsText)
{
    TempDir dir;
    const QString db = dir.file(QStringLiteral("hostile.xrd"));
    ASSERT_EQ(cli({"create", db, "--title", "Top"}).code, 0);
    const QString title = QStringLiteral("<script>alert(1)</script> &amp; *bold* [x](y)");
    ASSERT_EQ(cli({"add", db, "--at", "Top", "--title", title}).code, 0);
    ASSERT_EQ(cli({"add", db, "--at", "Top", "--title", "Plain"}).code, 0);
    // Each line begins with something Markdown gives a meaning to: a tag, a bullet, a number with
    // a dot and an entity. Unescaped, they would come back as something other than these four
    // lines.
    ASSERT_EQ(cli({"note", db, "--at", "Top ~ Plain", "--set-text",
                   "<img src=x onerror=alert(1)>\n- not a list\n1. not numbered\n&amp; stays"})
                  .code,
              0);
    ASSERT_EQ(cli({"add", db, "--at", "Top", "--title", "Rich"}).code, 0);
    // A rich note as another program could have stored it.
    damage(db, QStringLiteral(
                   "UPDATE DocumentsTreeNodes SET NodeDocumentKeywords = '<p>see <a "
                   "href=\"javascript:alert(1)\">this</a> <img src=\"http://example.com/t.png\">"
                   "<script>alert(2)</script></p>', NodeDocumentAttributes = 'see this' "
                   "WHERE NodeTitle = 'Rich'"));
    const QString md = dir.file(QStringLiteral("out.md"));
    ASSERT_EQ(cli({"export-markdown", db, "--at", "Top", "--to", md}).code, 0);
    QFile file(md);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The lookbehind in two of the patterns accepts a sign only with a backslash directly before
    // it: "\<script" passes, "<script" fails. The patterns for the two addresses of the rich note
    // have none, so these must not appear in the file at all, escaped or not.
    const QString text = QString::fromUtf8(file.readAll());
    // Nothing reads as HTML or as a link: every "<" of the text is escaped.
    for (const char* raw : {"(?<!\\\\)<(script|img)", "javascript:", "http://example\\.com",
                            "(?<!\\\\)\\[x\\]\\(y\\)"})
        EXPECT_FALSE(text.contains(QRegularExpression(QLatin1String(raw)))) << raw << "\n"
                                                                            << text.toStdString();
    // The title holds the five characters "&amp;" as text. Without the backslash a Markdown reader
    // would turn them into a single "&", and the import below would give another title.
    EXPECT_TRUE(text.contains(QStringLiteral("\\&amp;"))) << text.toStdString();

    // Read back, the titles and the note are what was written.
    const QString back = dir.file(QStringLiteral("back.xrd"));
    ASSERT_EQ(cli({"create", back, "--title", "Back"}).code, 0);
    ASSERT_EQ(cli({"import-markdown", back, "--at", "Back", "--from", md}).code, 0);
    const CliRun tree = cli({"tree", back});
    // Two spaces a level: Back is the root, Top came in below it, and the title stands below Top,
    // hence four. The newline after it shows that nothing was added to the title's end.
    EXPECT_TRUE(tree.out.contains(QStringLiteral("    ") + title + QLatin1Char('\n')))
        << tree.out.toStdString();
    EXPECT_EQ(cli({"note", back, "--at", "Back ~ Top ~ Plain"}).out,
              QStringLiteral("<img src=x onerror=alert(1)>\n- not a list\n1. not numbered\n&amp; "
                             "stays\n"));
}

// What a transfer file or an outline can forge comes in as ordinary branches, and is told.
TEST(DamagedInput, ImportedRowsBecomeOrdinaryBranches)
{
    TempDir dir;
    QString root;
    const QString db = outlineFile(dir, QStringLiteral("home.xrd"), &root);
    const QString xrt = dir.file(QStringLiteral("b.xrt"));
    ASSERT_EQ(cli({"export", db, "--at", "Top ~ B", "--to", xrt}).code, 0);
    // Three forgeries in a sound transfer file: B claims to be a root, B1 becomes a Control row
    // with a title of 1,200 characters, and Stray hangs from a key that the file doesn't hold.
    damage(xrt, QStringLiteral("UPDATE DocumentsTreeNodes SET NodeType = 'Root' WHERE NodeTitle = "
                               "'B'; UPDATE DocumentsTreeNodes SET NodeType = 'Control', "
                               "NodeDocumentKeywords = '~~ZephiAccessAccessList~~', NodeTitle = "
                               "'") +
                    QString(1200, QLatin1Char('t')) +
                    QStringLiteral("' WHERE NodeTitle = 'B1'; INSERT INTO DocumentsTreeNodes "
                                   "(NodeKeyValue, NodeType, NodeTitle, ParentKeyValue, "
                                   "NodeImageValue, NodeSortValue) VALUES ('K55555555', 'Branch', "
                                   "'Stray', 'K99999999', 5, 0)"));
    const CliRun in = cli({"import", db, "--at", "Top ~ C", "--from", xrt});
    EXPECT_EQ(in.code, 0) << in.err.toStdString();
    // The counts follow from the rows changed above: B1's title is the one over 999 characters, B
    // and B1 are the two rows that are not branches, and Stray is the one with a parent outside
    // the file.
    for (const char* told : {"1 title(s) longer than 999 characters were cut",
                             "2 row(s) of the file were not branches",
                             "1 row(s) of the file hung from a branch outside it"})
        EXPECT_TRUE(in.err.contains(QLatin1String(told))) << told << in.err.toStdString();

    const QString opml = dir.file(QStringLiteral("in.opml"));
    QFile file(opml);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\"?><opml version=\"2.0\"><body><outline text=\"From OPML\">"
               "<outline text=\"Inner\"/></outline></body></opml>");
    // Closing writes out what QFile still buffers; the command is another process and would
    // otherwise read an empty or partial file.
    file.close();
    ASSERT_EQ(cli({"import-opml", db, "--at", "Top", "--from", opml}).code, 0);
    const QString md = dir.file(QStringLiteral("in.md"));
    QFile mdFile(md);
    ASSERT_TRUE(mdFile.open(QIODevice::WriteOnly));
    mdFile.write("# From Markdown\n\ntext\n\n## Below\n");
    mdFile.close();
    ASSERT_EQ(cli({"import-markdown", db, "--at", "Top", "--from", md}).code, 0);

    // Every branch record is a branch's (one root), no favorite was forged, and the file is
    // sound.
    quillmar::store::Database raw;
    ASSERT_TRUE(raw.open(db, quillmar::store::Database::Mode::ReadOnly));
    // Keys starting with "~" are left out because they belong to the file's own records, such as
    // the stored outline '~DocsTree', and not to branches.
    quillmar::store::Statement types(
        raw, QStringLiteral("SELECT NodeType, COUNT(*) FROM DocumentsTreeNodes WHERE NodeKeyValue "
                            "NOT LIKE '~%' GROUP BY NodeType ORDER BY NodeType"));
    QStringList seen;
    while (types.step() == quillmar::store::Statement::Step::Row)
        seen << types.text(0) + QLatin1Char('=') + QString::number(types.integer(1));
    const CliRun tree = cli({"tree", db});
    // The tree prints one line for each branch and one for the root, hence the 1 taken off.
    const qsizetype branches = tree.out.count(QLatin1Char('\n')) - 1; // below the root
    // Comparing the whole list catches two faults at once: a record kept as Control would add a
    // third element, and a record that the outline doesn't reach would make the Branch count
    // larger than the tree's. ORDER BY puts Branch before Root.
    EXPECT_EQ(seen,
              (QStringList{QStringLiteral("Branch=%1").arg(branches), QStringLiteral("Root=1")}))
        << tree.out.toStdString();
    EXPECT_EQ(cli({"favorites", db}).out, QString());
    const CliRun check = cli({"check", db});
    EXPECT_EQ(check.code, 0) << check.out.toStdString();
}

// Two inputs that can't be used at all: an outline whose pages are overwritten, and a text file
// offered as a transfer file. Both must be refused with exit code 1 and the right reason, and the
// outline concerned must stay as it was.
TEST(DamagedInput, AFileWithDamagedPagesOrATransferFileThatIsNoneIsToldSoAndLeftAlone)
{
    TempDir dir;
    const QString db = dir.file(QStringLiteral("pages.xrd"));
    ASSERT_EQ(
        cli({"generate", db, "--branches", "300", "--note-bytes", "2000", "--seed", "3"}).code, 0);
    {
        QFile file(db);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Overwrites 200 bytes in every third block of 4,096, starting with the third: bytes 8,292
        // to 8,491, then 20,580 to 20,779 and so on. The first two blocks stay whole, so the file
        // still begins as a SQLite database. The margin of 400 keeps each write inside the file,
        // which must not grow.
        for (qint64 at = 2 * 4096; at + 400 < file.size(); at += 3 * 4096) {
            file.seek(at + 100);
            file.write(QByteArray(200, '\xff'));
        }
    }
    QFile file(db);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Taken after the damage and before the first command, as the state that the commands must
    // leave behind.
    const QByteArray before = file.readAll();
    file.close();
    // Reading and writing commands are mixed on purpose: add and compact are the ones that could
    // alter the file before they notice the damage.
    const QStringList commands[] = {{"tree", db},
                                    {"add", db, "--at", "Generated outline", "--title", "x"},
                                    {"info", db},
                                    {"compact", db}};
    for (const QStringList& args : commands) {
        const CliRun run = cli(args);
        EXPECT_EQ(run.code, 1) << args.first().toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("damaged"))) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(QStringLiteral("creation failed"))) << run.err.toStdString();
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Byte for byte, so even a refused add or compact may not have touched the file.
    EXPECT_EQ(file.readAll(), before);

    QString root;
    const QString home = outlineFile(dir, QStringLiteral("home.xrd"), &root);
    const QString junk = dir.file(QStringLiteral("junk.xrt"));
    QFile junkFile(junk);
    ASSERT_TRUE(junkFile.open(QIODevice::WriteOnly));
    junkFile.write("not a transfer file\n");
    junkFile.close();
    const QString tree = cli({"tree", home}).out;
    const CliRun in = cli({"import", home, "--at", "Top", "--from", junk});
    EXPECT_EQ(in.code, 1);
    EXPECT_TRUE(in.err.contains(QStringLiteral("is not a transfer file"))) << in.err.toStdString();
    // The failure has to name the file as its cause and not the branch given with --at, which does
    // exist.
    EXPECT_FALSE(in.err.contains(QStringLiteral("Node not selected"))) << in.err.toStdString();
    EXPECT_EQ(cli({"tree", home}).out, tree);
}

// Long and deep input costs in step with its size: a Markdown note of 20,000 lines, a note of
// 20,000 nested elements, an outline 5,000 levels deep.
TEST(DamagedInput, LongAndDeepInputIsReadShownAndWrittenWhole)
{
    TempDir dir;
    const QString db = dir.file(QStringLiteral("big.xrd"));
    ASSERT_EQ(cli({"create", db, "--title", "Top"}).code, 0);
    const QString md = dir.file(QStringLiteral("long.md"));
    QString lines;
    QString joined;
    for (int i = 0; i < 20000; ++i) {
        lines += QStringLiteral("line %1\n").arg(i);
        joined += (i ? QStringLiteral(" ") : QString()) + QStringLiteral("line %1").arg(i);
    }
    {
        QFile file(md);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# Long\n\n" + lines.toUtf8() + "\n- an item\n- another\n");
    }
    ASSERT_EQ(cli({"import-markdown", db, "--at", "Top", "--from", md}).code, 0);
    // The paragraph and the two list items each end up on a line of their own, the items without
    // their dashes.
    EXPECT_EQ(cli({"note", db, "--at", "Top ~ Long"}).out,
              joined + QStringLiteral("\nan item\nanother\n"));

    ASSERT_EQ(cli({"add", db, "--at", "Top", "--title", "Deep"}).code, 0);
    // None of the div elements is closed, so each one lies inside the one before it. The "zq" in
    // each makes the levels countable in the exported page.
    QString deep;
    for (int i = 0; i < 20000; ++i)
        deep += QStringLiteral("<div>zq");
    damage(db, QStringLiteral("UPDATE DocumentsTreeNodes SET NodeDocumentKeywords = '") + deep +
                   QStringLiteral("' WHERE NodeTitle = 'Deep'"));
    const QString html = dir.file(QStringLiteral("deep.html"));
    ASSERT_EQ(cli({"export-html", db, "--at", "Top ~ Deep", "--to", html}).code, 0);
    QFile page(html);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    // Exactly 20,000: fewer would mean that the deep end was cut off, more that text was written
    // twice.
    EXPECT_EQ(QString::fromUtf8(page.readAll()).count(QStringLiteral("zq")), 20000);

    // An outline 5,000 levels deep goes out as OPML with its indentation capped, and a path
    // to its deepest branch is found.
    const QString opml = dir.file(QStringLiteral("deep.opml"));
    {
        QFile file(opml);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\"?><opml version=\"2.0\"><body>");
        for (int i = 0; i < 5000; ++i)
            file.write("<outline text=\"a\">");
        for (int i = 0; i < 5000; ++i)
            file.write("</outline>");
        file.write("</body></opml>");
    }
    ASSERT_EQ(cli({"import-opml", db, "--at", "Top", "--from", opml}).code, 0);
    // Grows to 20,003 characters, 3 for "Top" and 4 for each of the 5,000 steps. Adding a branch
    // there succeeds only if the path is followed to its end.
    QString path = QStringLiteral("Top");
    for (int i = 0; i < 5000; ++i)
        path += QStringLiteral(" ~ a");
    EXPECT_EQ(cli({"add", db, "--at", path, "--title", "bottom"}).code, 0);
    const QString out = dir.file(QStringLiteral("out.opml"));
    ASSERT_EQ(cli({"export-opml", db, "--at", "Top ~ a", "--to", out}).code, 0);
    // The depths from 1 to 5,000 add up to about 12.5 million, so even one space a level before
    // each opening and closing tag would make 25 million characters.
    EXPECT_LT(QFileInfo(out).size(), 2 * 1024 * 1024); // unindented by depth: 25 MB
    EXPECT_EQ(cli({"check", db}).code, 0);
}

// A Markdown folder's notes name pictures anywhere: only regular files inside the folder, within
// the picture limit, are read. A device (which never ends), a pipe (which never answers) and a
// picture outside the folder are reported and marked; a link to a missing file stays text.
TEST(DamagedInput, AMarkdownFolderReadsOnlyPicturesInsideIt)
{
    TempDir dir;
    const QString db = dir.file(QStringLiteral("notes.xrd"));
    ASSERT_EQ(cli({"create", db, "--title", "Desk"}).code, 0);
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(dir.file(QStringLiteral("outside.png"))));
    QDir().mkpath(dir.file(QStringLiteral("vault/pics")));
    ASSERT_TRUE(red.save(dir.file(QStringLiteral("vault/pics/inside.png"))));
    // Opening a pipe for reading waits until somebody opens it for writing, which nobody does
    // here; an import that tried it would hang instead of failing.
    ASSERT_EQ(
        QProcess::execute(QStringLiteral("mkfifo"), {dir.file(QStringLiteral("vault/pipe.png"))}),
        0);
    // Climbs from the vault folder to the file system's root. The number of slashes in the
    // temporary folder's path is its depth, and the vault lies one deeper: for /tmp/x that is two
    // slashes and "../../..", three steps up from /tmp/x/vault.
    QString zero = QStringLiteral("..");
    for (int up = 0; up < QDir(dir.path()).absolutePath().count(QLatin1Char('/')); ++up)
        zero += QStringLiteral("/..");
    ASSERT_TRUE(writeFileBytes(dir.file(QStringLiteral("vault/Page.md")),
                               "Inside ![a](pics/inside.png)\n\nOutside ![b](../outside.png)\n\n"
                               "Endless ![c](" +
                                   zero.toUtf8() +
                                   "/dev/zero)\n\n"
                                   "Pipe ![d](pipe.png)\n\n[gone](Missing.md)\n"));
    // A name that is not UTF-8 cannot be opened by its decoded name: told, not dropped.
    const QByteArray badName = QFile::encodeName(dir.file(QStringLiteral("vault/"))) + "Bad\xff.md";
    // fopen takes the name as plain bytes. A QString can't carry the stray byte 0xFF through
    // unchanged, so QFile would not create this name.
    FILE* bad = std::fopen(badName.constData(), "w");
    ASSERT_NE(bad, nullptr);
    std::fputs("# bad\n", bad);
    std::fclose(bad);
    const CliRun in = cli({"import-markdown-folder", db, "--at", "Desk", "--from",
                           dir.file(QStringLiteral("vault"))});
    // Pictures and names left out are reported, but they don't make the import fail.
    ASSERT_EQ(in.code, 0) << in.err.toStdString();
    EXPECT_TRUE(in.err.contains(QStringLiteral("1 picture,"))) << in.err.toStdString();
    // The three are the one outside the folder, the device and the pipe; the link to the missing
    // page is not a picture and isn't counted.
    EXPECT_TRUE(in.err.contains(QStringLiteral("3 pictures could not be carried over")))
        << in.err.toStdString();
    EXPECT_TRUE(in.err.contains(QStringLiteral("1 name was not UTF-8 text and left out")))
        << in.err.toStdString();
    const QString html = dir.file(QStringLiteral("page.html"));
    ASSERT_EQ(cli({"export-html", db, "--at", "Desk ~ vault ~ Page", "--to", html}).code, 0);
    const QByteArray page = fileBytes(html);
    // The exported page embeds its pictures as data, so one occurrence means that only inside.png
    // was stored.
    EXPECT_EQ(page.count("data:image/png"), 1);
    EXPECT_FALSE(page.contains("Missing.md")) << page.constData();
    EXPECT_TRUE(page.contains("gone"));
    EXPECT_EQ(cli({"check", db}).code, 0);
}

// A few bytes that make a huge note (a generated column in a CherryTree file, a long document)
// come in cut to the note limit, told in the report; a value past what any real document holds
// is refused and changes nothing.
TEST(DamagedInput, ImportedNotesAreCutToTheLimitAndHugeValuesRefused)
{
    TempDir dir;
    const QString db = dir.file(QStringLiteral("notes.xrd"));
    ASSERT_EQ(cli({"create", db, "--title", "Desk"}).code, 0);
    // Makes a small CherryTree database with a huge note. The txt column is virtual, so SQLite
    // computes it when it is read and the file doesn't hold it. hex() gives two zeros for each
    // byte, and each pair becomes "ab": 2,000,000 zero bytes read as 4,000,000 characters.
    const auto cherryTree = [&dir](const QString& name, int zeroBytes) {
        const QString file = dir.file(name);
        quillmar::store::Database doc;
        EXPECT_TRUE(doc.open(file, quillmar::store::Database::Mode::Create));
        EXPECT_TRUE(doc.exec(
            QStringLiteral("CREATE TABLE node (node_id INTEGER UNIQUE, name TEXT, txt TEXT "
                           "GENERATED ALWAYS AS (replace(hex(zeroblob(%1)), '00', 'ab')) "
                           "VIRTUAL, syntax TEXT, tags TEXT, is_ro INTEGER, is_richtxt "
                           "INTEGER, ts_creation INTEGER, ts_lastsave INTEGER);"
                           "CREATE TABLE children (node_id INTEGER UNIQUE, father_id INTEGER, "
                           "sequence INTEGER);"
                           "INSERT INTO node (node_id, name, syntax, tags, is_ro, is_richtxt, "
                           "ts_creation, ts_lastsave) VALUES (1, 'Bomb', 'plain-text', '', 0, "
                           "0, 0, 0);"
                           "INSERT INTO children VALUES (1, 0, 1);")
                .arg(zeroBytes)));
        // The connection ends with the lambda, so the file is complete and closed before an import
        // opens it.
        return file;
    };
    const QString xml = dir.file(QStringLiteral("long.ctd"));
    // Each half alone is within the limit of 1,000,000 characters, but the two make 1,200,000. The
    // limit therefore has to hold for the note as a whole and not for each piece of it.
    const QByteArray half(600000, 'x');
    ASSERT_TRUE(writeFileBytes(xml, "<?xml version=\"1.0\"?><cherrytree><node name=\"Long\" "
                                    "unique_id=\"1\" prog_lang=\"custom-colors\"><rich_text>" +
                                        half + "</rich_text><rich_text weight=\"heavy\">" + half +
                                        "</rich_text></node></cherrytree>"));
    QDir().mkpath(dir.file(QStringLiteral("vault")));
    ASSERT_TRUE(
        writeFileBytes(dir.file(QStringLiteral("vault/Long.md")), QByteArray(1500000, 'y') + "\n"));
    const struct
    {
        const char* verb;
        QString from;
        QString path; // of the branch holding the cut note
    } cases[] = {
        {"import-cherrytree", cherryTree(QStringLiteral("bomb.ctb"), 2000000),
         QStringLiteral("Desk ~ bomb ~ Bomb")},
        {"import-cherrytree", xml, QStringLiteral("Desk ~ long ~ Long")},
        {"import-markdown-folder", dir.file(QStringLiteral("vault")),
         QStringLiteral("Desk ~ vault ~ Long")},
    };
    // The cases share one outline. Each import puts its branch under Desk by a name of its own
    // (bomb, long, vault), so the paths don't clash.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from.toStdString());
        const CliRun in = cli({c.verb, db, "--at", "Desk", "--from", c.from});
        ASSERT_EQ(in.code, 0) << in.err.toStdString();
        EXPECT_TRUE(in.err.contains(
            QStringLiteral("1 note was longer than 1,000,000 characters; each was cut")))
            << in.err.toStdString();
        const CliRun note = cli({"note", db, "--at", c.path});
        ASSERT_EQ(note.code, 0) << note.err.toStdString();
        // The note command ends its output with a newline, which trimmed() takes off. The notes
        // hold no white space themselves, so what is left is the stored length, exactly the limit.
        EXPECT_EQ(note.out.trimmed().size(), 1000000);
    }
    // 80 million characters from 40 MB of zeros: refused whole.
    const QString before = cli({"tree", db}).out;
    const CliRun huge = cli({"import-cherrytree", db, "--at", "Desk", "--from",
                             cherryTree(QStringLiteral("huge.ctb"), 40000000)});
    EXPECT_EQ(huge.code, 1);
    EXPECT_TRUE(huge.err.contains(QStringLiteral("too big"))) << huge.err.toStdString();
    // Compared with the tree as it stood after the three imports above: the refused file must not
    // leave even an empty branch.
    EXPECT_EQ(cli({"tree", db}).out, before);
    EXPECT_EQ(cli({"check", db}).code, 0);
}
