// Links between branches through quillmar-cli processes: what a note links to, what links to a
// branch, kept right whatever writes the note (the program, or SQL from elsewhere), broken by a
// deletion, mended by a restore, carried by a copy, and listed by check.

#include "store/Database.h"
#include "support/CliRunner.h"
#include "support/TempDir.h"
#include "support/TestServer.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace quillmar::test;
using quillmar::store::Database;
using quillmar::store::Statement;

namespace {

QString keyOf(const QString& db, const QString& title)
{
    Database raw;
    EXPECT_TRUE(raw.open(db, Database::Mode::ReadOnly));
    Statement read(raw, QStringLiteral("SELECT NodeKeyValue FROM DocumentsTreeNodes WHERE "
                                       "NodeTitle = ? LIMIT 1"));
    read.bind(1, title);
    return read.step() == Statement::Step::Row ? read.text(0) : QString();
}

// Writes a note as another program would: SQL on the file, nothing of ours in between.
void writeNote(const QString& db, const QString& title, const QString& html)
{
    Database raw;
    ASSERT_TRUE(raw.open(db, Database::Mode::ReadWrite));
    Statement set(raw, QStringLiteral("UPDATE DocumentsTreeNodes SET NodeDocumentKeywords = ? "
                                      "WHERE NodeTitle = ?"));
    set.bind(1, html);
    set.bind(2, title);
    ASSERT_EQ(set.step(), Statement::Step::Done);
}

QString linkTo(const QString& key, const QString& words)
{
    return QStringLiteral("<a href=\"quillmar-branch:%1\">%2</a>").arg(key, words);
}

} // namespace

struct LinksCli : ::testing::TestWithParam<Engine>
{
    void SetUp() override
    {
        if (GetParam() == Engine::Server)
            QUILLMAR_NEED_SERVER();
    }
};

INSTANTIATE_TEST_SUITE_P(Engines, LinksCli, ::testing::Values(Engine::File, Engine::Server),
                         [](const auto& info) { return EngineName(info.param); });

TEST_P(LinksCli, LinksAndBacklinksStayRightThroughEveryRoad)
{
    TempDir dir;
    const QString db = GetParam() == Engine::Server ? NewServerLocation() : dir.file("links.xrd");
    ASSERT_EQ(cli({"create", db, "--title", "Home", "--unsorted"}).code, 0);
    for (const char* title : {"Garden", "Shed", "Tools"})
        ASSERT_EQ(cli({"add", db, "--at", "Home", "--title", title}).code, 0);
    ASSERT_EQ(cli({"add", db, "--at", "Home ~ Shed", "--title", "Rake"}).code, 0);
    const QString tools = keyOf(db, "Tools"), rake = keyOf(db, "Rake"),
                  garden = keyOf(db, "Garden");
    // Written before any index exists: the first question finds them all the same.
    writeNote(db, "Garden",
              "<p>Weeds again. Fetch the " + linkTo(rake, "rake") +
                  " from the shed! Then rest.</p>");
    writeNote(db, "Shed",
              "<p>Holds the " + linkTo(tools, "tools") + " and the " + linkTo(rake, "rake") +
                  ".</p>");
    const auto lines = [](const CliRun& run) {
        EXPECT_EQ(run.code, 0) << run.err.toStdString();
        return run.out.split('\n', Qt::SkipEmptyParts);
    };
    EXPECT_EQ(lines(cli({"backlinks", db, "--at", "Home ~ Shed ~ Rake"})),
              (QStringList{"Home ~ Garden", "Home ~ Shed"}));
    EXPECT_EQ(lines(cli({"links", db, "--at", "Home ~ Shed"})),
              (QStringList{"Home ~ Tools", "Home ~ Shed ~ Rake"}));
    EXPECT_TRUE(lines(cli({"backlinks", db, "--at", "Home ~ Garden"})).isEmpty());
    {
        // The index is in the file, and the sentence around the link with it.
        Database raw;
        ASSERT_TRUE(raw.open(db, Database::Mode::ReadOnly));
        Statement context(raw, QStringLiteral("SELECT Context FROM BranchLinks WHERE FromKey = ? "
                                              "AND ToKey = ?"));
        context.bind(1, garden);
        context.bind(2, rake);
        ASSERT_EQ(context.step(), Statement::Step::Row);
        EXPECT_EQ(context.text(0), QStringLiteral("Fetch the rake from the shed!"));
    }

    // A note changed by SQL from elsewhere, after the index was made: the database's triggers
    // mark it, and the next question reads it again.
    writeNote(db, "Garden", "<p>No links now.</p>");
    EXPECT_EQ(lines(cli({"backlinks", db, "--at", "Home ~ Shed ~ Rake"})),
              (QStringList{"Home ~ Shed"}));
    // Renaming and moving leave links whole: they name keys.
    ASSERT_EQ(cli({"rename", db, "--at", "Home ~ Shed ~ Rake", "--title", "Hoe"}).code, 0);
    ASSERT_EQ(cli({"move", db, "--at", "Home ~ Shed ~ Hoe", "--to", "Home ~ Garden"}).code, 0)
        << cli({"move", "--help"}).out.toStdString();
    EXPECT_EQ(lines(cli({"links", db, "--at", "Home ~ Shed"})),
              (QStringList{"Home ~ Tools", "Home ~ Garden ~ Hoe"}));

    // Deleted, the link is broken (and check lists it); restored, it is whole again.
    ASSERT_EQ(cli({"delete", db, "--at", "Home ~ Tools"}).code, 0);
    EXPECT_EQ(lines(cli({"links", db, "--at", "Home ~ Shed"})),
              (QStringList{"(deleted) " + tools, "Home ~ Garden ~ Hoe"}));
    const CliRun checked = cli({"check", db});
    EXPECT_EQ(checked.code, 0) << checked.out.toStdString();
    EXPECT_TRUE(checked.out.contains("1 broken link(s)")) << checked.out.toStdString();
    EXPECT_TRUE(checked.out.contains(tools + ": \"Holds the tools and the rake.\""))
        << checked.out.toStdString();
    const QString newest = cli({"trash", db}).out.section(QLatin1Char('\t'), 0, 0);
    ASSERT_EQ(cli({"restore", db, "--id", newest}).code, 0);
    EXPECT_EQ(lines(cli({"links", db, "--at", "Home ~ Shed"})),
              (QStringList{"Home ~ Tools", "Home ~ Garden ~ Hoe"}));
    EXPECT_FALSE(cli({"check", db}).out.contains("broken"));

    // A copy of the shed with the hoe in it: the copy's link to the hoe stays the original's
    // (the hoe is outside the copy); the copied garden's link to its own hoe leads to the copy.
    writeNote(db, "Garden", "<p>The " + linkTo(rake, "hoe") + " lives here.</p>");
    ASSERT_EQ(cli({"copy", db, "--at", "Home ~ Garden", "--to", "Home ~ Shed"}).code, 0)
        << cli({"copy", "--help"}).out.toStdString();
    EXPECT_EQ(lines(cli({"links", db, "--at", "Home ~ Shed ~ Garden"})),
              (QStringList{"Home ~ Shed ~ Garden ~ Hoe"}));
    EXPECT_EQ(lines(cli({"links", db, "--at", "Home ~ Garden"})),
              (QStringList{"Home ~ Garden ~ Hoe"}));
    EXPECT_EQ(lines(cli({"backlinks", db, "--at", "Home ~ Garden ~ Hoe"})),
              (QStringList{"Home ~ Garden", "Home ~ Shed"}));

    const CliRun missing = cli({"backlinks", db, "--at", "Home ~ Nowhere"});
    EXPECT_EQ(missing.code, 1);
}

// The exports lead links between exported branches to each other: sections of the page,
// headings of the Markdown file, files of the Markdown folder (which read back as links again);
// a link to a branch outside the export becomes its text, and the report says so.
TEST(LinksExport, LinksLeadWithinTheExportAndOutsideOnesBecomeText)
{
    TempDir dir;
    const QString db = dir.file("links.xrd");
    ASSERT_EQ(cli({"create", db, "--title", "Home", "--unsorted"}).code, 0);
    for (const char* title : {"Apples", "Box", "Crates"})
        ASSERT_EQ(cli({"add", db, "--at", "Home", "--title", title}).code, 0);
    ASSERT_EQ(cli({"add", db, "--at", "Home ~ Box", "--title", "Bolts"}).code, 0);
    writeNote(db, "Apples",
              "<p>Put them in the " + linkTo(keyOf(db, "Box"), "box") + " or the " +
                  linkTo(keyOf(db, "Crates"), "crates") + ".</p>");
    writeNote(db, "Box", "<p>Holds " + linkTo(keyOf(db, "Bolts"), "bolts") + ".</p>");

    const QString page = dir.file("home.html");
    ASSERT_EQ(cli({"export-html", db, "--at", "Home", "--to", page}).code, 0);
    QFile html(page);
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    const QString pageText = QString::fromUtf8(html.readAll());
    // Sections in outline order: Home b1, Apples b2, Box b3, Bolts b4, Crates b5.
    EXPECT_TRUE(pageText.contains(QRegularExpression("<a href=\"#b3\">(<span[^>]*>)?box")))
        << pageText.toStdString();
    EXPECT_TRUE(pageText.contains(QRegularExpression("<a href=\"#b5\">(<span[^>]*>)?crates")));
    EXPECT_FALSE(pageText.contains("quillmar-branch:"));

    const QString alone = dir.file("apples.html");
    const CliRun outside = cli({"export-html", db, "--at", "Home ~ Apples", "--to", alone});
    ASSERT_EQ(outside.code, 0);
    EXPECT_TRUE((outside.out + outside.err)
                    .contains("2 links to branches outside it were written as their text alone"))
        << (outside.out + outside.err).toStdString();
    QFile aloneFile(alone);
    ASSERT_TRUE(aloneFile.open(QIODevice::ReadOnly));
    const QString aloneText = QString::fromUtf8(aloneFile.readAll());
    const QString note = aloneText.mid(aloneText.indexOf("<div class=\"note\">"));
    EXPECT_FALSE(note.contains("<a ")) << note.toStdString();
    EXPECT_TRUE(note.contains("box")) << note.toStdString();

    const QString md = dir.file("home.md");
    ASSERT_EQ(cli({"export-markdown", db, "--at", "Home", "--to", md}).code, 0);
    QFile mdFile(md);
    ASSERT_TRUE(mdFile.open(QIODevice::ReadOnly));
    const QString mdText = QString::fromUtf8(mdFile.readAll());
    EXPECT_TRUE(mdText.contains("[box](#box)")) << mdText.toStdString();
    EXPECT_TRUE(mdText.contains("[crates](#crates)"));

    const QString folder = dir.file("out");
    ASSERT_EQ(cli({"export-markdown", db, "--at", "Home", "--to", folder, "--folder"}).code, 0);
    QFile apples(folder + "/Home/Apples.md");
    ASSERT_TRUE(apples.open(QIODevice::ReadOnly));
    const QString applesText = QString::fromUtf8(apples.readAll());
    EXPECT_TRUE(applesText.contains("[box](Box/index.md)")) << applesText.toStdString();
    EXPECT_TRUE(applesText.contains("[crates](Crates.md)"));
    QFile box(folder + "/Home/Box/index.md");
    ASSERT_TRUE(box.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(box.readAll()).contains("[bolts](Bolts.md)"));
    // Read back, the files' links are links between the new branches.
    ASSERT_EQ(cli({"add", db, "--at", "Home", "--title", "Back"}).code, 0);
    ASSERT_EQ(cli({"import-markdown-folder", db, "--at", "Home ~ Back", "--from", folder}).code, 0);
    const CliRun tree = cli({"tree", db});
    const QString back =
        tree.out.contains("      Apples") ? "Home ~ Back ~ out ~ Home" : "Home ~ Back ~ Home";
    const CliRun links = cli({"links", db, "--at", back + " ~ Apples"});
    EXPECT_EQ(links.out.split('\n', Qt::SkipEmptyParts),
              (QStringList{back + " ~ Box", back + " ~ Crates"}))
        << tree.out.toStdString() << links.err.toStdString();
}
