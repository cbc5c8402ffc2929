// The transfer commands of quillmar-cli on real files, and two processes moving and adding in
// one file at once.

#include "store/Database.h"
#include "support/CliRunner.h"
#include "support/TempDir.h"
#include "transfer/formats/RichNotes.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <gtest/gtest.h>

using namespace quillmar::test;

namespace {

// Builds the fixture most tests here start from: the root with Ideas and Plans under it, Sub under
// Ideas, and "deep thought" as Sub's note, so four branches in all. The exit codes are not looked
// at, so a setup command that fails shows up later as a wrong tree or path in the test that called
// it.
QString makeDatabase(const TempDir& dir, const QString& name, const QString& root)
{
    const QString db = dir.file(name);
    // The expected trees below list branches in the order they were put there, for example Plans
    // before Ideas after a move and a copy. Without --unsorted that order would not be the test's
    // to decide.
    cli({"create", db, "--title", root, "--unsorted"});
    cli({"add", db, "--at", root, "--title", "Ideas"});
    cli({"add", db, "--at", root + " ~ Ideas", "--title", "Sub"});
    cli({"add", db, "--at", root, "--title", "Plans"});
    cli({"note", db, "--at", root + " ~ Ideas ~ Sub", "--set-text", "deep thought"});
    return db;
}

} // namespace

// Runs the commands in a chain on two databases, so the order matters: the branch file is written
// while Ideas still stands under Home, and the later paths name where the move and the copy left
// things. The second half tries requests that must be turned down and compares the tree before and
// after.
TEST(TransferCli, CommandsCarryBranchesAndRefuseWithExitOne)
{
    TempDir dir;
    const QString a = makeDatabase(dir, "a.xrd", "Home");
    const QString b = makeDatabase(dir, "b.xrd", "Desk");
    const QString xrt = dir.file("ideas.xrt");
    ASSERT_EQ(cli({"export", a, "--at", "Home ~ Ideas", "--to", xrt}).code, 0);
    // With --above the imported branch becomes a sibling just before Plans. Without a position
    // option it would become a child of the target, as the Markdown import into Plans further down
    // shows.
    ASSERT_EQ(cli({"import", b, "--at", "Desk ~ Plans", "--from", xrt, "--above"}).code, 0);
    ASSERT_EQ(cli({"move", a, "--at", "Home ~ Ideas", "--to", "Home ~ Plans"}).code, 0);
    // The move has emptied Home of Ideas, so the copy can bring back a branch of that name without
    // a clash of paths. It lands last under Home, after Plans, while the moved one stays inside
    // Plans.
    ASSERT_EQ(cli({"copy", a, "--at", "Home ~ Plans ~ Ideas", "--to", "Home"}).code, 0);
    EXPECT_EQ(cli({"tree", a}).out, "Home\n  Plans\n    Ideas\n      Sub\n  Ideas\n    Sub\n");
    EXPECT_EQ(cli({"tree", b}).out, "Desk\n  Ideas\n    Sub\n  Ideas\n    Sub\n  Plans\n");
    // Desk now has two branches called Ideas, its own and the imported one, and this path fits
    // both. Both Subs hold the same note, so the answer is the same whichever of them the command
    // picks.
    EXPECT_EQ(cli({"note", b, "--at", "Desk ~ Ideas ~ Sub"}).out, "deep thought\n");
    EXPECT_EQ(cli({"check", a}).code, 0);
    EXPECT_EQ(cli({"check", b}).code, 0);
    const QString txt = dir.file("sub.txt");
    ASSERT_EQ(cli({"export-text", a, "--at", "Home ~ Ideas", "--to", txt}).code, 0);
    QFile text(txt);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    // The text export ends its lines with CRLF, so the file is opened without QIODevice::Text and
    // the bytes are compared as written. The two lines of two spaces between the title and the
    // note are part of the expected layout.
    EXPECT_TRUE(text.readAll().contains("Start of ... Sub\r\n  \r\n  \r\ndeep thought\r\n"));
    ASSERT_EQ(cli({"export-cedrilla", a, "--at", "Home", "--to", dir.file("a.xtt")}).code, 0);

    // One request that must fail, with a part of the error text that tells it from the others.
    // Moving a branch into its own child and moving it onto itself are separate cases with
    // separate messages, and so are a missing file and a file of the wrong format.
    struct Refusal
    {
        QStringList args;
        const char* says;
    } refusals[] = {
        {{"move", a, "--at", "Home ~ Plans", "--to", "Home ~ Plans ~ Ideas"}, "within itself"},
        {{"move", a, "--at", "Home", "--to", "Home ~ Plans"}, "'Root' of the tree"},
        {{"copy", a, "--at", "Home ~ Plans", "--to", "Home", "--below"}, "'Root' of the tree"},
        {{"import", a, "--at", "Home", "--from", dir.file("none.xrt")}, "does not exist"},
        {{"import", a, "--at", "Home", "--from", txt}, "Error Loading Branch"},
        {{"export", a, "--at", "Home ~ Nowhere", "--to", xrt}, "No branch has the path"},
        {{"move", a, "--at", "Home ~ Plans", "--to", "Home ~ Nowhere"}, "No branch has the path"},
        {{"move", a, "--at", "Home ~ Plans", "--to", "Home ~ Plans"}, "moved onto itself"},
        {{"copy", a, "--at", "Home ~ Plans", "--to", "Home ~ Plans"}, "copied onto itself"},
    };
    // Taken with --keys so that a branch removed and made again under the same title would still
    // show as a difference. One comparison after the loop is enough, because each refused command
    // works on this same database.
    const QString before = cli({"tree", a, "--keys"}).out;
    for (const Refusal& r : refusals) {
        const CliRun run = cli(r.args);
        EXPECT_EQ(run.code, 1) << r.args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String(r.says))) << run.err.toStdString();
    }
    EXPECT_EQ(cli({"tree", a, "--keys"}).out, before);
    // Two positions that contradict each other are a mistake in the command line itself, which
    // exits with 2. Requests that are well formed but cannot be carried out exit with 1, as in the
    // loop above.
    EXPECT_EQ(cli({"import", a, "--at", "Home", "--from", xrt, "--below", "--above"}).code, 2);
}

// Each round starts two processes on one file and waits for both, so their writes can overlap
// within a round but not across rounds. At the end the structure must be sound, with no branch
// lost and none doubled.
TEST(TransferCli, ProcessesMovingAndAddingAtOnceLoseNothing)
{
    TempDir dir;
    const QString db = makeDatabase(dir, "shared.xrd", "Shared");
    for (int round = 0; round < 6; ++round) {
        // One process moves Ideas into Plans and back out while another adds branches.
        QProcess mover, adder;
        // Even rounds move Ideas into Plans and odd rounds move it back out. Each path is right
        // only if the move of the round before was stored. Six rounds end on an odd one, number 5,
        // so Ideas is back under the root when its note is read at the end.
        if (round % 2 == 0)
            start(mover, "quillmar-cli",
                  {"move", db, "--at", "Shared ~ Ideas", "--to", "Shared ~ Plans"});
        else
            start(mover, "quillmar-cli",
                  {"move", db, "--at", "Shared ~ Plans ~ Ideas", "--to", "Shared"});
        start(adder, "quillmar-cli",
              {"add", db, "--at", "Shared", "--title", QStringLiteral("Added %1").arg(round)});
        // Both processes were started before either is waited for, which is what lets them run at
        // the same time. Both must also have ended before the next round, whose move depends on
        // where this one left Ideas.
        const CliRun moved = finish(mover), added = finish(adder);
        EXPECT_EQ(moved.code, 0) << moved.err.toStdString();
        EXPECT_EQ(added.code, 0) << added.err.toStdString();
    }
    const CliRun check = cli({"check", db});
    EXPECT_EQ(check.code, 0) << check.out.toStdString() << check.err.toStdString();
    const QString tree = cli({"tree", db}).out;
    // Counting catches both kinds of damage: 0 means that the branch was overwritten by the other
    // process's tree, and 2 means that a move stored the new place without removing the old one.
    EXPECT_EQ(tree.count("Ideas\n"), 1) << tree.toStdString();
    EXPECT_EQ(tree.count("Sub\n"), 1);
    for (int round = 0; round < 6; ++round)
        EXPECT_EQ(tree.count(QStringLiteral("Added %1\n").arg(round)), 1) << tree.toStdString();
    EXPECT_EQ(cli({"note", db, "--at", "Shared ~ Ideas ~ Sub"}).out, "deep thought\n");
}

// Sends one small outline out in three formats and brings two of them back into a second database,
// then checks titles, nesting and a note there. The web page has no import, so it is checked by
// its contents.
TEST(TransferCli, OutlinesGoOutAsOpmlMarkdownAndHtmlAndComeBackIn)
{
    TempDir dir;
    const QString a = makeDatabase(dir, "a.xrd", "Home");
    const QString b = makeDatabase(dir, "b.xrd", "Desk");
    const QString opml = dir.file("home.opml");
    const QString md = dir.file("home.md");
    ASSERT_EQ(cli({"export-opml", a, "--at", "Home", "--to", opml}).code, 0);
    ASSERT_EQ(cli({"export-markdown", a, "--at", "Home ~ Ideas", "--to", md}).code, 0);
    ASSERT_EQ(
        cli({"export-markdown", a, "--at", "Home", "--to", dir.file("notes"), "--folder"}).code, 0);
    // With --folder the tree becomes directories: a branch with children gives a directory of its
    // name, and Sub, which has none, is the file Sub.md inside Home/Ideas.
    EXPECT_TRUE(QFile::exists(dir.file("notes/Home/Ideas/Sub.md")));
    ASSERT_EQ(cli({"export-html", a, "--at", "Home", "--to", dir.file("home.html")}).code, 0);
    QFile page(dir.file("home.html"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    // The anchors number the branches in tree order from the root: Home is b1, Ideas b2 and Sub
    // b3.
    EXPECT_TRUE(page.readAll().contains("<a href=\"#b3\">Sub</a>"));

    const CliRun in = cli({"import-opml", b, "--at", "Desk ~ Plans", "--from", opml, "--above"});
    ASSERT_EQ(in.code, 0) << in.err.toStdString();
    // The count includes the exported root: Home, Ideas, Sub and Plans make 4.
    EXPECT_TRUE(in.err.contains("4 branch(es) were imported from home.opml."))
        << in.err.toStdString();
    ASSERT_EQ(cli({"import-markdown", b, "--at", "Desk ~ Plans", "--from", md}).code, 0);
    // The OPML outline came in above Plans, so Home stands between Desk's own Ideas and Plans. The
    // Markdown import had no position option, so its Ideas became a child of Plans.
    EXPECT_EQ(cli({"tree", b}).out, "Desk\n  Ideas\n    Sub\n  Home\n    Ideas\n      Sub\n"
                                    "    Plans\n  Plans\n    Ideas\n      Sub\n");
    EXPECT_EQ(cli({"note", b, "--at", "Desk ~ Home ~ Ideas ~ Sub"}).out, "deep thought\n");
    EXPECT_EQ(cli({"note", b, "--at", "Desk ~ Plans ~ Ideas ~ Sub"}).out, "deep thought\n");
    EXPECT_EQ(cli({"check", b}).code, 0);
    // A file that is not an outline changes nothing.
    const QString before = cli({"tree", b, "--keys"}).out;
    // The Markdown file written earlier serves as the bad input: it exists and can be read, so the
    // refusal must come from its contents and not from a missing file.
    const CliRun bad = cli({"import-opml", b, "--at", "Desk", "--from", md});
    EXPECT_EQ(bad.code, 1);
    EXPECT_TRUE(bad.err.contains("Nothing was changed.")) << bad.err.toStdString();
    EXPECT_EQ(cli({"tree", b, "--keys"}).out, before);
}

// Deletes two branches, lists them, and restores them to different places. The order of the
// deletions fixes their numbers: Plans gets 1 and Ideas 2.
TEST(TransferCli, DeletedBranchesAreListedAndRestored)
{
    TempDir dir;
    const QString a = makeDatabase(dir, "a.xrd", "Home");
    const QString keys = cli({"tree", a, "--keys"}).out;
    ASSERT_EQ(cli({"delete", a, "--at", "Home ~ Plans"}).code, 0);
    ASSERT_EQ(cli({"delete", a, "--at", "Home ~ Ideas"}).code, 0);
    const QStringList listed = cli({"trash", a}).out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(listed.size(), 2);
    EXPECT_TRUE(listed[0].startsWith("2\t")); // newest first
    // The last two fields are the number of branches deleted together and the path they had. Ideas
    // went with Sub, which makes 2, while Plans went alone and shows 1.
    EXPECT_TRUE(listed[0].endsWith("\t2\tHome ~ Ideas")) << listed[0].toStdString();
    EXPECT_TRUE(listed[1].endsWith("\t1\tHome ~ Plans"));
    ASSERT_EQ(cli({"restore", a, "--id", "2"}).code, 0);
    // The branch with number 1 was deleted from Home, but --at sends it under Ideas instead. That
    // works only after number 2 is back, since Ideas does not exist until then.
    ASSERT_EQ(cli({"restore", a, "--id", "1", "--at", "Home ~ Ideas"}).code, 0);
    EXPECT_EQ(cli({"tree", a}).out, "Home\n  Ideas\n    Sub\n    Plans\n");
    EXPECT_EQ(cli({"note", a, "--at", "Home ~ Ideas ~ Sub"}).out, "deep thought\n");
    // Sub has its key again.
    EXPECT_TRUE(keys.contains(cli({"tree", a, "--keys"}).out.section('\n', 2, 2)));
    // A restored entry leaves the trash, so after both restores the list is empty, and asking for
    // number 2 once more must fail with exit 1.
    EXPECT_EQ(cli({"trash", a}).out, "");
    EXPECT_EQ(cli({"check", a}).code, 0);
    const CliRun gone = cli({"restore", a, "--id", "2"});
    EXPECT_EQ(gone.code, 1);
    EXPECT_TRUE(gone.err.contains("no deleted branch number 2")) << gone.err.toStdString();
    // An id that is not a number is an error in the command line, hence 2, unlike a number that
    // matches no entry.
    EXPECT_EQ(cli({"restore", a, "--id", "two"}).code, 2);
}

// Takes a note through Markdown and back whose words look like tags and a comment. They must be
// neither read as HTML nor dropped as a comment on the way in.
TEST(TransferCli, MarkdownKeepsNoteTextThatLooksLikeHtmlAsText)
{
    TempDir dir;
    const QString a = makeDatabase(dir, "a.xrd", "Home");
    const QString b = dir.file("b.xrd");
    // Made by hand and not with makeDatabase, whose tree has an Ideas already. Here the path "Desk
    // ~ Ideas" can name nothing but the imported branch.
    ASSERT_EQ(cli({"create", b, "--title", "Desk"}).code, 0);
    const QString text = "say <b>bold</b> and <!-- this --> too";
    ASSERT_EQ(cli({"note", a, "--at", "Home ~ Ideas", "--set-text", text}).code, 0);
    const QString md = dir.file("ideas.md");
    ASSERT_EQ(cli({"export-markdown", a, "--at", "Home ~ Ideas", "--to", md}).code, 0);
    QFile file(md);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(file.readAll());
    // Only the opening "<" needs a backslash, since without it no tag or comment begins; the ">"
    // signs stay as typed. In the file the text reads: say \<b>bold\</b> and \<!-- this --> too.
    EXPECT_TRUE(written.contains("say \\<b>bold\\</b> and \\<!-- this --> too"))
        << written.toStdString();
    // Read back, the note says what it said.
    ASSERT_EQ(cli({"import-markdown", b, "--at", "Desk", "--from", md}).code, 0);
    EXPECT_EQ(cli({"note", b, "--at", "Desk ~ Ideas"}).out, text + "\n");
}

// Imports a CherryTree document and a folder of Markdown files into one database, then gives each
// import command something it cannot read.
TEST(TransferCli, NotesOfOtherProgramsComeInAndAWrongKindChangesNothing)
{
    TempDir dir;
    const QString db = makeDatabase(dir, "notes.xrd", "Desk");
    const QString data = QStringLiteral(QUILLMAR_TEST_DATA "/cherrytree/");
    const CliRun in =
        cli({"import-cherrytree", db, "--at", "Desk", "--from", data + "ct-made.ctd"});
    ASSERT_EQ(in.code, 0) << in.err.toStdString();
    // The document itself becomes a branch and is counted: ct-made, Projects, Garden, Code
    // snippet, Journal, Its a odd title and Deep make 7.
    EXPECT_TRUE(in.err.contains("7 branches were imported from ct-made.ctd"))
        << in.err.toStdString();
    QDir().mkpath(dir.file("wiki/Garden"));
    QFile page(dir.file("wiki/Garden/Roses.md"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("Red, [see the top](../Home.md).\n");
    // Closed before the import starts, because QFile buffers its writes and the command is another
    // process: text still in the buffer would be missing from what it reads. The same holds for
    // Home.md below.
    page.close();
    QFile home(dir.file("wiki/Home.md"));
    ASSERT_TRUE(home.open(QIODevice::WriteOnly));
    home.write("# Welcome\n");
    home.close();
    ASSERT_EQ(cli({"import-markdown-folder", db, "--at", "Desk ~ Plans", "--from", dir.file("wiki"),
                   "--above"})
                  .code,
              0);
    // The wiki folder went in above Plans, with Garden as a branch for its directory and the .md
    // endings gone from the titles. The CherryTree import named no position beside a branch, so
    // ct-made is the last child of Desk.
    EXPECT_EQ(cli({"tree", db}).out,
              "Desk\n  Ideas\n    Sub\n  wiki\n    Garden\n      Roses\n    Home\n  Plans\n"
              "  ct-made\n    Projects\n      Garden\n      Code snippet\n    Journal\n"
              "      Its a odd title\n        Deep\n");
    EXPECT_EQ(cli({"note", db, "--at", "Desk ~ wiki ~ Garden ~ Roses"}).out, "Red, see the top.\n");
    EXPECT_EQ(cli({"favorites", db}).out.count('\n'), 2);
    EXPECT_EQ(cli({"check", db}).code, 0);
    // A document of the other kind, or no document at all: exit 1, nothing changed.
    const QString before = cli({"tree", db, "--keys"}).out;
    // In turn: a file where a folder is expected, a folder where a document is expected, and a
    // path where nothing exists. The tree is compared once after the loop, which covers the three
    // together.
    for (const QStringList& wrong :
         {QStringList{"import-markdown-folder", db, "--at", "Desk", "--from", data + "ct-made.ctb"},
          QStringList{"import-cherrytree", db, "--at", "Desk", "--from", dir.file("wiki")},
          QStringList{"import-cherrytree", db, "--at", "Desk", "--from", dir.file("none.ctb")}}) {
        const CliRun bad = cli(wrong);
        EXPECT_EQ(bad.code, 1) << wrong.join(' ').toStdString();
        EXPECT_TRUE(bad.err.contains("Nothing was changed.")) << bad.err.toStdString();
    }
    EXPECT_EQ(cli({"tree", db, "--keys"}).out, before);
}

// Markdown code, inline and in a block, is drawn in a font of fixed width when the note is
// shown again from the file (a generic "monospace" alone is drawn in the text's font).
TEST(TransferCli, MarkdownCodeKeepsItsFixedWidthFont)
{
    TempDir dir;
    const QString db = makeDatabase(dir, "notes.xrd", "Desk");
    const QString md = dir.file("code.md");
    ASSERT_TRUE(writeFileBytes(md, "# Note\n\nplain `inline code` more\n\n```\nblock code\n```\n"));
    ASSERT_EQ(cli({"import-markdown", db, "--at", "Desk", "--from", md}).code, 0);
    quillmar::store::Database raw;
    // Read straight from the table, because the note command prints plain text and the font shows
    // only in the stored HTML. In these tests that HTML is in the column NodeDocumentKeywords,
    // whatever its name suggests.
    ASSERT_TRUE(raw.open(db, quillmar::store::Database::Mode::ReadOnly));
    quillmar::store::Statement read(
        raw, QStringLiteral(
                 "SELECT NodeDocumentKeywords FROM DocumentsTreeNodes WHERE NodeTitle = 'Note'"));
    ASSERT_EQ(read.step(), quillmar::store::Statement::Step::Row);
    QTextDocument note;
    note.setHtml(read.text(0));
    for (const QString& code : {QStringLiteral("inline code"), QStringLiteral("block code")}) {
        const QTextCursor found = note.find(code);
        ASSERT_FALSE(found.isNull()) << code.toStdString();
        QTextCursor at(&note);
        // A cursor's charFormat describes the character before its position, so it is set one past
        // the start of the match. At the start itself it would report the space before "inline
        // code", which has the ordinary font.
        at.setPosition(found.selectionStart() + 1);
        // QFontInfo tells about the font that is really used on this machine, while QFont would
        // only repeat what was asked for. A family name that resolves to a proportional font fails
        // here.
        EXPECT_TRUE(QFontInfo(at.charFormat().font()).fixedPitch()) << code.toStdString();
    }
    QTextCursor plain = note.find(QStringLiteral("plain"));
    QTextCursor at(&note);
    at.setPosition(plain.selectionStart() + 1);
    // The counter-check: were the whole note in a font of fixed width, the two checks above would
    // pass without proving anything about code.
    EXPECT_FALSE(QFontInfo(at.charFormat().font()).fixedPitch());
}

// A Markdown vault: [[Name]] and [[Name|text]] link to the branch of that file (or stay text,
// told), front matter's tags become a "Tags:" line and its date the branch's creation date,
// and a folder of pictures alone makes no branch (told).
TEST(TransferCli, AMarkdownVaultKeepsWikiLinksTagsAndDates)
{
    TempDir dir;
    const QString db = makeDatabase(dir, "notes.xrd", "Desk");
    QDir().mkpath(dir.file("vault/pics"));
    QDir().mkpath(dir.file("vault/Sub"));
    // The front matter's title names the branch, so the tree shows "Front Page" and not "Home".
    // The links give a bare name, and Roses is found although its file is in the subfolder Sub.
    // Two links reach it and Nowhere has no file, which gives the counts 2 and 1 reported below.
    ASSERT_TRUE(writeFileBytes(dir.file("vault/Home.md"),
                               "---\ntitle: Front Page\ntags: [garden, \"roses\"]\n"
                               "date: 2021-04-05\n---\n"
                               "See [[Roses]], [[Roses|the red ones]] and [[Nowhere]].\n"));
    // The tags are written here as a block list and in Home.md as a bracketed list with one quoted
    // entry. Both forms must end as the same kind of line, "Tags: red, thorny" and "Tags: garden,
    // roses".
    ASSERT_TRUE(writeFileBytes(dir.file("vault/Sub/Roses.md"),
                               "---\ntags:\n  - red\n  - thorny\n---\nRed roses.\n"));
    // A real picture makes pics a folder that has contents but no Markdown. The import must report
    // it as such, and the tree must have no branch for it.
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(dir.file("vault/pics/a.png")));
    const CliRun in =
        cli({"import-markdown-folder", db, "--at", "Desk", "--from", dir.file("vault")});
    ASSERT_EQ(in.code, 0) << in.err.toStdString();
    EXPECT_TRUE(in.err.contains("2 links to other notes")) << in.err.toStdString();
    EXPECT_TRUE(in.err.contains("1 link names a note or file that is not there"));
    EXPECT_TRUE(in.err.contains("1 folder without Markdown files")) << in.err.toStdString();
    EXPECT_TRUE(cli({"tree", db}).out.endsWith("  vault\n    Front Page\n    Sub\n      Roses\n"))
        << cli({"tree", db}).out.toStdString();
    EXPECT_EQ(cli({"note", db, "--at", "Desk ~ vault ~ Front Page"}).out,
              "Tags: garden, roses\nSee Roses, the red ones and Nowhere.\n");
    EXPECT_EQ(cli({"note", db, "--at", "Desk ~ vault ~ Sub ~ Roses"}).out,
              "Tags: red, thorny\nRed roses.\n");
    const QString html = dir.file("home.html");
    ASSERT_EQ(cli({"export-html", db, "--at", "Desk ~ vault", "--to", html}).code, 0);
    EXPECT_FALSE(fileBytes(html).contains("quillmar-wiki")) << fileBytes(html).constData();
    quillmar::store::Database raw;
    ASSERT_TRUE(raw.open(db, quillmar::store::Database::Mode::ReadOnly));
    quillmar::store::Statement created(
        raw, QStringLiteral("SELECT NodeCreateDateTime FROM DocumentsTreeNodes WHERE NodeTitle = "
                            "'Front Page'"));
    ASSERT_EQ(created.step(), quillmar::store::Statement::Step::Row);
    // The date is stored as a count of days from 30 December 1899, with the time of day as a
    // fraction that int() cuts off. 1 January 2021 is day 44197, and 94 days later gives 44291.
    EXPECT_EQ(int(created.text(0).toDouble()), 44291); // 5 April 2021
}

namespace {

// What cmark (the CommonMark reference) makes of Markdown: HTML; empty when it cannot run.
QString cmarkHtml(const QByteArray& markdown)
{
    // Started without arguments, cmark reads Markdown from standard input and writes HTML to
    // standard output.
    QProcess cmark;
    cmark.start(QStringLiteral("cmark"), {});
    if (!cmark.waitForStarted(5000))
        return QString();
    cmark.write(markdown);
    // cmark reads until the end of its input. Without closing the channel it would go on waiting
    // for more, and the wait below would run its full 10 seconds.
    cmark.closeWriteChannel();
    cmark.waitForFinished(10000);
    return QString::fromUtf8(cmark.readAllStandardOutput());
}

} // namespace

// Exported Markdown is for people to read: every title and note renders (in cmark) to its own
// text, and no backslash stands where cmark would read the text the same without it.
TEST(TransferCli, MarkdownExportEscapesOnlyWhatAReaderWouldMisread)
{
    if (QStandardPaths::findExecutable(QStringLiteral("cmark")).isEmpty())
        GTEST_SKIP() << "cmark is not installed (scripts/install-deps.sh installs it)";
    // Each text holds something Markdown could take for markup, inside a line or at its start, or
    // looks like it while being harmless, as in "50% off!". The strings are C++ literals, so the
    // one with "C:\\path" has single backslashes in the note.
    const QStringList texts = {"Packing & gear",
                               "50% off!",
                               "C# and F# #",
                               "a_b_c and _x_",
                               "5 * 3 = 15",
                               "*stars* and **more**",
                               "[brackets] only",
                               "[link](x) and ![img](p)",
                               "<b>bold</b>",
                               "&amp; entity",
                               "back\\slash \\* and C:\\path",
                               "`code` ticks",
                               "- dash start",
                               "1. one",
                               "> quote",
                               "+ plus",
                               "---",
                               "~~~ fence",
                               "trailing \\"};
    TempDir dir;
    const QString db = makeDatabase(dir, "notes.xrd", "Desk");
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // Titles may not hold every character: a number keeps them apart.
        const QString title = texts[i] + QStringLiteral(" %1").arg(i);
        // The same text is used as a title and as a note. The number at the end keeps the two
        // apart in the rendering: a title shows as "--- 16" and its note as "---", so neither can
        // stand in for the other in the whole-line checks below.
        ASSERT_EQ(cli({"add", db, "--at", "Desk ~ Plans", "--title", title}).code, 0)
            << title.toStdString();
        ASSERT_EQ(cli({"note", db, "--at", "Desk ~ Plans ~ " + title, "--set-text", texts[i]}).code,
                  0);
    }
    const QString md = dir.file("plans.md");
    ASSERT_EQ(cli({"export-markdown", db, "--at", "Desk ~ Plans", "--to", md}).code, 0);
    const QByteArray markdown = fileBytes(md);
    const QString html = cmarkHtml(markdown);
    // cmarkHtml gives an empty string when cmark does not start or writes nothing. Stopping here
    // keeps that from appearing as a failure of every text.
    ASSERT_FALSE(html.isEmpty());
    // Qt turns the HTML back into plain text, which resolves entities and drops tags. What is left
    // are the lines a reader would see, and they are compared with the texts as typed.
    QTextDocument shown;
    shown.setHtml(html);
    QStringList shownLines = shown.toPlainText().split(QLatin1Char('\n'));
    for (QString& line : shownLines)
        line = line.trimmed();
    for (qsizetype i = 0; i < texts.size(); ++i) {
        EXPECT_TRUE(shownLines.contains(texts[i] + QStringLiteral(" %1").arg(i)))
            << "title: " << texts[i].toStdString() << "\n"
            << markdown.constData();
        EXPECT_TRUE(shownLines.contains(texts[i])) << "note: " << texts[i].toStdString() << "\n"
                                                   << markdown.constData();
    }
    // The backslashes of each line before one character taken away together (a pair of "*"
    // needs one of them only): the rendering must change.
    const QList<QByteArray> lines = markdown.split('\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QSet<char> escaped;
        // Steps over two characters at a time, so the second half of an escaped backslash is not
        // taken for the start of another escape. For \\\* the first pair gives a backslash and the
        // second a star. A backslash at the end of a line has nothing after it and is left out.
        for (qsizetype at = lines[n].indexOf('\\'); at >= 0 && at + 1 < lines[n].size();
             at = lines[n].indexOf('\\', at + 2))
            escaped.insert(lines[n][at + 1]);
        for (const char c : escaped) {
            // Starts from the untouched lines for each character, so one trial differs from the
            // export in one kind of escape on one line. An equal rendering then points to exactly
            // those backslashes.
            QList<QByteArray> changed = lines;
            changed[n].replace(QByteArray("\\") + c, QByteArray(1, c));
            EXPECT_NE(cmarkHtml(changed.join('\n')), html)
                << "needless backslashes before '" << c << "' in: " << lines[n].constData();
        }
    }
}

namespace {

// What a document shows, for comparing two renderings: each character with "*" after it when
// bold and "/" when italic, white space as one plain space, "|" between paragraphs and "^"
// for a line break.
QString shownShape(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    QString shape;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QString line;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const bool bold = fragment.charFormat().fontWeight() >= QFont::Bold;
            const bool italic = fragment.charFormat().fontItalic();
            for (const QChar c : fragment.text()) {
                // Qt holds a <br> as U+2028, which isSpace() also accepts. It has to be tested
                // first, or line breaks would turn into spaces and go unnoticed.
                if (c == QChar::LineSeparator)
                    line += QLatin1Char('^');
                else if (c.isSpace())
                    line += line.endsWith(QLatin1Char(' ')) ? QString() : QStringLiteral(" ");
                else
                    line += QString(c) + (bold ? "*" : "") + (italic ? "/" : "");
            }
        }
        line = line.trimmed();
        // Blocks without visible text are skipped, so an empty paragraph used as spacing, as in
        // the typed note below, counts the same as none.
        if (!line.isEmpty())
            shape += (shape.isEmpty() ? QString() : QStringLiteral("|")) + line;
    }
    // Two line breaks in a row show as a gap, as a new paragraph does.
    static const QRegularExpression gap(QStringLiteral("\\^{2,}"));
    // Spaces beside a break go first, so that two breaks with a space between them still form a
    // run for the last step. "one^two^^three" becomes "one^two|three": the single break stays and
    // the double one counts as a new paragraph.
    return shape.replace(QStringLiteral(" ^"), QStringLiteral("^"))
        .replace(QStringLiteral("^ "), QStringLiteral("^"))
        .replace(gap, QStringLiteral("|"));
}

} // namespace

// Rich notes go out as their document shows them: the Markdown (read by cmark) and the web page
// give the same text, line breaks and emphasis, whichever way the note was written; and a page
// keeps nothing of a note that runs or loads.
TEST(TransferCli, RichNotesGoOutAsTheirDocumentShowsThem)
{
    if (QStandardPaths::findExecutable(QStringLiteral("cmark")).isEmpty())
        GTEST_SKIP() << "cmark is not installed (scripts/install-deps.sh installs it)";
    // As the editor saves a note: Qt's whole document, bold typed after a space.
    QTextDocument typed;
    QTextCursor cursor(&typed);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    cursor.insertText(QStringLiteral("Hello"));
    cursor.insertText(QStringLiteral(" bold"), bold);
    // The empty format is passed on purpose: without one, insertText would carry on in the bold of
    // the text before the cursor.
    cursor.insertText(QStringLiteral(" and "), QTextCharFormat());
    cursor.insertText(QStringLiteral("slanted"), italic);
    cursor.insertText(QStringLiteral(" 1. text & <tags>"), QTextCharFormat());
    cursor.insertBlock();
    cursor.insertBlock();
    // Both halves begin like Markdown markup, the second one after a line break inside the same
    // paragraph. They must come out as text, so the export has to mind the start of each shown
    // line and not only of each paragraph.
    cursor.insertText(QStringLiteral("# not a heading") + QChar::LineSeparator +
                      QStringLiteral("- nor a list"));
    const QStringList notes = {
        typed.toHtml(),
        QStringLiteral("<p>Plain words &amp; more. 50% off!</p><p>Second one</p>"),
        QStringLiteral("<p>one<br />two<br /><br />three \\</p>"),
        QStringLiteral("<p>a<span style=\" font-weight:700; font-style:italic;\">both</span>b "
                       "<span style=\" font-weight:700;\"> spaced </span>c</p>"),
        QStringLiteral("<p>Say <span style=\" font-weight:700;\">\"hi\"</span> now, a*b</p>"),
        QStringLiteral("<ul><li>a list<b> item</b></li></ul><p>after <i>it </i>now</p>"),
    };
    // These notes carry event handlers, a remote address in a style, a script and a remote
    // picture. They are looked for in the web page only, at the end of the test, and are not
    // compared by shape.
    const QStringList hostile = {
        QStringLiteral("<p onclick=\"alert(1)\">click</p>"),
        QStringLiteral("<p style=\"background:url(http://evil/a.png)\">styled</p>"),
        QStringLiteral(
            "<p>x<span style=\" font-weight:700;\" onmouseover=\"alert(3)\">y</span></p>"),
        QStringLiteral("<p>x</p><script>alert(4)</script>"),
        QStringLiteral("<p>x</p><img src=\"http://evil/b.png\">"),
    };
    TempDir dir;
    const QString db = dir.file("rich.xrd");
    // The section numbers computed below count the branches in the order they were added, so the
    // database must not sort them.
    ASSERT_EQ(cli({"create", db, "--title", "Desk", "--unsorted"}).code, 0);
    const QStringList all = notes + hostile;
    for (qsizetype i = 0; i < all.size(); ++i)
        ASSERT_EQ(cli({"add", db, "--at", "Desk", "--title", QStringLiteral("N%1").arg(i)}).code,
                  0);
    {
        quillmar::store::Database raw;
        // Written into the table directly, because note --set-text stores its argument as plain
        // text and the tags would end up as visible characters. The inner block closes the
        // database before the export commands open it.
        ASSERT_TRUE(raw.open(db, quillmar::store::Database::Mode::ReadWrite));
        for (qsizetype i = 0; i < all.size(); ++i) {
            quillmar::store::Statement set(
                raw, QStringLiteral("UPDATE DocumentsTreeNodes SET NodeDocumentKeywords = ? WHERE "
                                    "NodeTitle = ?"));
            set.bind(1, all[i]);
            set.bind(2, QStringLiteral("N%1").arg(i));
            ASSERT_EQ(set.step(), quillmar::store::Statement::Step::Done);
        }
    }
    const QString md = dir.file("desk.md");
    const QString html = dir.file("desk.html");
    ASSERT_EQ(cli({"export-markdown", db, "--at", "Desk", "--to", md}).code, 0);
    ASSERT_EQ(cli({"export-html", db, "--at", "Desk", "--to", html}).code, 0);
    // Each note's part of the Markdown: from below its heading to the next heading.
    const QString markdown = QString::fromUtf8(fileBytes(md));
    const QString page = QString::fromUtf8(fileBytes(html));
    for (qsizetype i = 0; i < notes.size(); ++i) {
        // The line end belongs to the search text: without it the heading of N1 could also match
        // N10, as there are eleven branches, N0 to N10.
        const QString heading = QStringLiteral("## N%1\n").arg(i);
        const qsizetype from = markdown.indexOf(heading) + heading.size();
        const qsizetype to = markdown.indexOf(QStringLiteral("\n## N"), from);
        const QString part = markdown.mid(from, to < 0 ? -1 : to - from);
        EXPECT_EQ(shownShape(cmarkHtml(part.toUtf8())).toStdString(),
                  shownShape(notes[i]).toStdString())
            << "note " << i << " as Markdown:\n"
            << part.toStdString();
        // The root takes b1, so N0 is b2 and note i is b(i + 2).
        const QString section = QStringLiteral("<section id=\"b%1\">").arg(i + 2);
        const qsizetype start =
            page.indexOf(QStringLiteral("<div class=\"note\">"), page.indexOf(section));
        // The first closing div after the start ends the note, which holds because the compared
        // notes contain no div of their own.
        const qsizetype end = page.indexOf(QStringLiteral("</div>"), start);
        EXPECT_EQ(shownShape(page.mid(start, end - start)).toStdString(),
                  shownShape(notes[i]).toStdString())
            << "note " << i << " in the page";
    }
    for (const char* left : {"onclick", "onmouseover", "http://evil", "<script", "alert("})
        EXPECT_FALSE(page.contains(QLatin1String(left))) << left;
    // Taking out the harmful parts must not take the note's words with them.
    for (const char* kept : {"click", "styled", "x"})
        EXPECT_TRUE(page.contains(QLatin1String(kept))) << kept;
}

// A note with the editor's formats (a heading, inline code, strike-through, a numbered list, a
// checklist, a quote, a code box) keeps them through a Markdown folder and back, and on a web page;
// in one Markdown file its heading stays a heading.
TEST(TransferCli, TheEditorsFormatsGoOutAndComeBack)
{
    QTextDocument note;
    QTextCursor c(&note);
    c.insertText(QStringLiteral("Plan"));
    QTextBlockFormat heading = c.blockFormat();
    heading.setHeadingLevel(2);
    c.setBlockFormat(heading);
    // Explicit empty formats end the heading here. A plain insertBlock() would give the next
    // paragraph the heading level and character format of this one.
    c.insertBlock(QTextBlockFormat(), QTextCharFormat());
    c.insertText(QStringLiteral("Run "));
    QTextCharFormat code;
    code.setFontFamilies({QStringLiteral("monospace")});
    code.setFontFixedPitch(true);
    c.insertText(QStringLiteral("ls -l"), code);
    QTextCharFormat struck;
    struck.setFontStrikeOut(true);
    c.insertText(QStringLiteral(" and "), QTextCharFormat());
    c.insertText(QStringLiteral("gone"), struck);
    c.insertBlock(QTextBlockFormat(), QTextCharFormat());
    QTextListFormat numbered;
    numbered.setStyle(QTextListFormat::ListDecimal);
    // createList makes the current, still empty block the first item. The plain insertBlock()
    // after it continues the list, and the one with an empty block format leaves it.
    c.createList(numbered);
    c.insertText(QStringLiteral("first"));
    c.insertBlock();
    c.insertText(QStringLiteral("second"));
    c.insertBlock(QTextBlockFormat(), QTextCharFormat());
    QTextListFormat bullets;
    bullets.setStyle(QTextListFormat::ListDisc);
    c.createList(bullets);
    c.insertText(QStringLiteral("todo"));
    // Copied after createList, so the format still carries the block's place in the list and
    // setting it back changes the marker alone. The next block inherits Unchecked, which is why
    // "done" gets its own marker afterwards.
    QTextBlockFormat box = c.blockFormat();
    box.setMarker(QTextBlockFormat::MarkerType::Unchecked);
    c.setBlockFormat(box);
    c.insertBlock();
    c.insertText(QStringLiteral("done"));
    box.setMarker(QTextBlockFormat::MarkerType::Checked);
    c.setBlockFormat(box);
    // A quote and a code box of two lines, as the editor makes them.
    QTextBlockFormat quote;
    quillmar::transfer::SetQuoteLevel(quote, 1);
    c.insertBlock(quote, QTextCharFormat());
    c.insertText(QStringLiteral("wise words"));
    QTextBlockFormat codeBox;
    quillmar::transfer::SetCodeBox(codeBox, true);
    c.insertBlock(codeBox, quillmar::transfer::CodeFormat());
    c.insertText(QStringLiteral("int x = 1;"));
    // Each line of the code box is a block of its own, yet the export must join the two into one
    // fenced block. The second line has leading spaces and a star, which must come through without
    // loss or backslashes.
    c.insertBlock(codeBox, quillmar::transfer::CodeFormat());
    c.insertText(QStringLiteral("  y(*p);"));
    // A link, a picture kept in the note and a table.
    c.insertBlock(QTextBlockFormat(), QTextCharFormat());
    c.insertText(QStringLiteral("see "));
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(QStringLiteral("https://example.org/"));
    c.insertText(QStringLiteral("site"), link);
    c.insertBlock(QTextBlockFormat(), QTextCharFormat());
    QImage dot(4, 4, QImage::Format_RGB32);
    dot.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    dot.save(&buffer, "PNG");
    QTextImageFormat picture;
    // The picture's bytes are in its name as a data address, so the note needs no file beside it.
    // After the round trip the name must still begin with "data:image/".
    picture.setName(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()));
    c.insertImage(picture);
    c.insertBlock(QTextBlockFormat(), QTextCharFormat());
    // The loop below fills the cells row by row: cell 2 is row 1, column 0 and gets "c".
    QTextTable* table = c.insertTable(2, 2);
    for (int cell = 0; cell < 4; ++cell)
        table->cellAt(cell / 2, cell % 2)
            .firstCursorPosition()
            .insertText(QString(QChar(u'a' + cell)));

    TempDir dir;
    const QString db = dir.file("formats.xrd");
    ASSERT_EQ(cli({"create", db, "--title", "Desk", "--unsorted"}).code, 0);
    ASSERT_EQ(cli({"add", db, "--at", "Desk", "--title", "Rich"}).code, 0);
    {
        quillmar::store::Database raw;
        ASSERT_TRUE(raw.open(db, quillmar::store::Database::Mode::ReadWrite));
        quillmar::store::Statement set(
            raw, QStringLiteral("UPDATE DocumentsTreeNodes SET NodeDocumentKeywords = ? WHERE "
                                "NodeTitle = 'Rich'"));
        set.bind(1, note.toHtml());
        ASSERT_EQ(set.step(), quillmar::store::Statement::Step::Done);
    }
    const QString folder = dir.file("out");
    ASSERT_EQ(cli({"export-markdown", db, "--at", "Desk ~ Rich", "--to", folder, "--folder"}).code,
              0);
    const QString markdown = QString::fromUtf8(fileBytes(folder + "/Rich.md"));
    for (const char* part :
         {"\n## Plan\n", "`ls -l`", "~~gone~~", "1.  first", "- [ ] todo", "- [x] done",
          "\n> wise words\n", "\n```\nint x = 1;\n  y(*p);\n```\n"})
        EXPECT_TRUE(markdown.contains(QLatin1String(part))) << part << "\n"
                                                            << markdown.toStdString();
    ASSERT_EQ(cli({"import-markdown-folder", db, "--at", "Desk", "--from", folder}).code, 0);
    quillmar::store::Database raw;
    ASSERT_TRUE(raw.open(db, quillmar::store::Database::Mode::ReadOnly));
    // The import has added a second branch titled Rich, so the title alone matches two rows. The
    // highest rowid picks the one inserted last, which is the imported note.
    quillmar::store::Statement back(
        raw, QStringLiteral("SELECT NodeDocumentKeywords FROM DocumentsTreeNodes WHERE NodeTitle "
                            "= 'Rich' ORDER BY rowid DESC LIMIT 1"));
    ASSERT_EQ(back.step(), quillmar::store::Statement::Step::Row);
    QTextDocument imported;
    imported.setHtml(back.text(0));
    quillmar::transfer::MarkNoteBlocks(imported); // as the editor reads a note
    // Describes each block of the imported note in one string, so a single comparison covers text,
    // order and format. Block properties go in front and character formats behind: the second
    // paragraph becomes "Run ls -l and gone code:ls -l struck:gone".
    QStringList shape;
    for (QTextBlock b = imported.begin(); b.isValid(); b = b.next()) {
        QString s = b.text();
        if (quillmar::transfer::QuoteLevel(b.blockFormat()) > 0)
            s.prepend(QStringLiteral("> "));
        if (quillmar::transfer::IsCodeBox(b.blockFormat()))
            s.prepend(QStringLiteral("box "));
        if (b.blockFormat().headingLevel() > 0)
            s.prepend(QStringLiteral("h%1 ").arg(b.blockFormat().headingLevel()));
        if (b.textList())
            s.prepend(b.textList()->format().style() == QTextListFormat::ListDecimal
                          ? QStringLiteral("1. ")
                          : QStringLiteral("- "));
        if (b.blockFormat().marker() != QTextBlockFormat::MarkerType::NoMarker)
            s.append(b.blockFormat().marker() == QTextBlockFormat::MarkerType::Checked
                         ? QStringLiteral(" [x]")
                         : QStringLiteral(" [ ]"));
        if (QTextCursor(b).currentTable())
            s.prepend(QStringLiteral("cell "));
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat()) {
                // A picture's block holds just a placeholder character, so its description
                // replaces the text. The character is also what keeps the block from being dropped
                // as empty below.
                s = f.toImageFormat().name().startsWith(QLatin1String("data:image/"))
                        ? QStringLiteral("picture")
                        : QStringLiteral("picture from elsewhere");
                continue;
            }
            if (QFontInfo(f.font()).fixedPitch())
                s.append(QStringLiteral(" code:") + it.fragment().text());
            if (f.fontStrikeOut())
                s.append(QStringLiteral(" struck:") + it.fragment().text());
            if (f.isAnchor())
                s.append(QStringLiteral(" link:") + f.anchorHref());
        }
        // Qt keeps empty blocks around a table, and they say nothing about the note's formats.
        if (!b.text().isEmpty())
            shape << s;
    }
    EXPECT_EQ(shape,
              (QStringList{"h2 Plan", "Run ls -l and gone code:ls -l struck:gone", "1. first",
                           "1. second", "- todo [ ]", "- done [x]", "> wise words",
                           "box int x = 1; code:int x = 1;", "box   y(*p); code:  y(*p);",
                           "see site link:https://example.org/", "picture", "cell a", "cell b",
                           "cell c", "cell d"}))
        << shape.join('\n').toStdString() << "\n"
        << markdown.toStdString();

    const QString md = dir.file("desk.md");
    // The path still names one branch, the original: the imported copy sits one level deeper,
    // under the branch made for the folder.
    ASSERT_EQ(cli({"export-markdown", db, "--at", "Desk ~ Rich", "--to", md}).code, 0);
    EXPECT_TRUE(QString::fromUtf8(fileBytes(md)).contains(QLatin1String("\n## Plan\n")));
    const QString html = dir.file("desk.html");
    ASSERT_EQ(cli({"export-html", db, "--at", "Desk ~ Rich", "--to", html}).code, 0);
    const QString page = QString::fromUtf8(fileBytes(html));
    for (const char* part :
         {"<h2", "<ol", "class=\"unchecked\"", "class=\"checked\"", "li.checked::marker",
          "line-through", "monospace", "<table", "href=\"https://example.org/\"",
          "src=\"data:image/png", "<pre", "margin-left:40px; margin-right:40px;"})
        EXPECT_TRUE(page.contains(QLatin1String(part))) << part;
}
