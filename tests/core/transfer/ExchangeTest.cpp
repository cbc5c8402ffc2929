// Outlines in and out as OPML, Markdown and HTML.

#include "TransferFixture.h"
#include "transfer/OutlineExchange.h"
#include "transfer/formats/Common.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace quillmar;
using test::TransferFixture;
using transfer::OutlineFormat;

namespace {

// A file that cannot be opened reads as empty, the same as an empty file, so tests for a missing
// file ask QFile::exists instead.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// WriteOnly truncates, so one path can be reused for case after case. The ASSERT leaves just this
// helper: after a failed open the calling test runs on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The outline below a node, two spaces a level.
QString treeLines(const outline::Node* node, int depth = 0)
{
    // The node's own line comes first, then its children one level deeper, so "Sub 1" at depth 3
    // below "Desk" is indented by six spaces.
    QString t = QString(depth * 2, QLatin1Char(' ')) + node->text() + QLatin1Char('\n');
    for (const auto* child : node->childList())
        t += treeLines(child, depth + 1);
    return t;
}

// Gives std::string because gtest prints that as readable text when a comparison fails.
std::string treeText(const outline::Node* node)
{
    return treeLines(node).toStdString();
}

// Adds a second session to the transfer database: s holds the source tree under "Home", while o
// has a file of its own with the single branch "Desk" as the target. Their dialogs and progress
// are separate too, so a test must look at parts for exports and at otherParts for imports.
struct ExchangeFixture : TransferFixture
{
    // Must stay declared before o, which is bound to the session inside it; members are
    // initialised in the order of declaration.
    test::SessionParts otherParts;
    shell::Session& o = *otherParts.session;
    void SetUp() override
    {
        TransferFixture::SetUp();
        // Range 1 keeps the keys drawn by the target apart from those of the source, so an
        // imported branch cannot match by chance.
        useManyKeys(otherParts, 1);
        ASSERT_TRUE(test::seed(o, dir.file(QStringLiteral("other.xrd")), QStringLiteral("Desk")));
        o.outline.setSorted(o.outline.item(1), false); // the order of adding shows
        otherParts.dialogs.clear();
    }
    shell::Result importInto(const QString& file, OutlineFormat format, int option = 0)
    {
        // The import works relative to the current branch, so the root is chosen first. With
        // option 0 the new branches go inside it, with 1 just below the chosen branch.
        editing::NodeClick(o, o.outline.item(1));
        return transfer::ImportOutline(o, format, file, option);
    }
    QString deskNote(const QString& path)
    {
        const auto* node = o.outline.itemByFullPath(path);
        // FindNodeRecord places NodeRS on the record, so it has to succeed before the field is
        // read; otherwise the text could belong to another branch.
        return node && o.store.FindNodeRecord(node->key())
                   ? o.store.NodeRS.text(store::Field::NodeDocumentAttributes)
                   : QStringLiteral("<none>");
    }
};

} // namespace

TEST_F(ExchangeFixture, OpmlRoundTripCarriesTitlesStructureAndNotes)
{
    const QString file = dir.file(QStringLiteral("home.opml"));
    // Marks one branch as sorted so that the flag has something to carry: it must appear as
    // quillmarSorted on Ideas alone and be set again after the import.
    s.outline.setSorted(at(QStringLiteral("Home ~ Ideas")), true);
    select(QStringLiteral("Home"));
    ASSERT_TRUE(transfer::ExportBranchAs(s, OutlineFormat::Opml, file).done());
    const QByteArray xml = readAll(file);
    EXPECT_TRUE(xml.contains("<opml version=\"2.0\">"));
    EXPECT_TRUE(xml.contains("<title>Home</title>"));
    // The line break has to be written as a character reference, because an XML parser turns a
    // plain line break inside an attribute into a space and the note would come back as one line.
    EXPECT_TRUE(xml.contains("<outline text=\"Sub 1\" _note=\"hello&#10;world\"/>"));
    EXPECT_TRUE(xml.contains("<outline text=\"Ideas\" quillmarSorted=\"1\">"));

    ASSERT_TRUE(importInto(file, OutlineFormat::Opml).done());
    EXPECT_EQ(treeText(o.outline.item(1)),
              "Desk\n  Home\n    Ideas\n      Sub 1\n      Sub 2\n    Plans\n");
    EXPECT_EQ(deskNote(QStringLiteral("Desk ~ Home ~ Ideas ~ Sub 1")),
              QStringLiteral("hello\nworld"));
    EXPECT_TRUE(o.outline.itemByFullPath(QStringLiteral("Desk ~ Home ~ Ideas"))->sorted());
    EXPECT_TRUE(test::storedTree(o).contains(QStringLiteral("Sub 2"))); // stored at once
    // The five are Home, Ideas, Sub 1, Sub 2 and Plans; Desk was there before.
    EXPECT_EQ(otherParts.dialogs.messages.last().request.message,
              QStringLiteral("5 branch(es) were imported from home.opml."));

    // Cancel while the records are read: no file, and the user is told.
    const QString cancelled = dir.file(QStringLiteral("cancelled.opml"));
    // The flag stays set until it is cleared, so it is put back right after the export; otherwise
    // the later exports in this test would be cancelled early as well.
    parts.status.cancelWork = true;
    parts.dialogs.clear();
    EXPECT_FALSE(transfer::ExportBranchAs(s, OutlineFormat::Opml, cancelled).done());
    parts.status.cancelWork = false;
    EXPECT_FALSE(QFile::exists(cancelled));
    ASSERT_EQ(parts.dialogs.messages.size(), 1);
    EXPECT_EQ(parts.dialogs.messages[0].request.message,
              QStringLiteral("The export was cancelled; no file was written."));
    // Cancel while the file is written (the second half of the bar): nothing is left either.
    parts.status.cancelFromPercent = 60;
    for (const auto& [format, name] : {std::pair{OutlineFormat::Opml, "late.opml"},
                                       std::pair{OutlineFormat::Markdown, "late.md"},
                                       std::pair{OutlineFormat::MarkdownFolder, "late-folder"},
                                       std::pair{OutlineFormat::Html, "late.html"}}) {
        SCOPED_TRACE(name);
        parts.dialogs.clear();
        const QString late = dir.file(QString::fromLatin1(name));
        EXPECT_FALSE(transfer::ExportBranchAs(s, format, late).done());
        // QFileInfo::exists is true for folders as well, which the "late-folder" case needs.
        EXPECT_FALSE(QFileInfo::exists(late));
        ASSERT_EQ(parts.dialogs.messages.size(), 1);
        EXPECT_EQ(parts.dialogs.messages[0].request.message,
                  QStringLiteral("The export was cancelled; no file was written."));
    }
    parts.status.cancelFromPercent = -1;
}

TEST_F(ExchangeFixture, OpmlAsOtherOutlinersWriteIt)
{
    // Several top outlines, extra attributes, "title" for "text", character references.
    const QString file = dir.file(QStringLiteral("other.opml"));
    // What a different program may write: version 1.0, unknown attributes, an outline with just a
    // title and one with no text at all. The import must take what it knows and pass over the
    // rest.
    writeFile(file, "<?xml version=\"1.0\"?>\n<opml version=\"1.0\"><head><title>T</title>"
                    "<expansionState>1</expansionState></head><body>"
                    "<outline text=\"Caf&#233;\" type=\"link\" url=\"http://x\" created=\"x\">"
                    "<outline title=\"Only a title\"/><outline isComment=\"true\"/>"
                    "</outline><outline text=\"Second &amp; last\" _note=\"a&#10;b\"/>"
                    "</body></opml>");
    ASSERT_TRUE(importInto(file, OutlineFormat::Opml).done());
    const auto* cafe = o.outline.itemByFullPath(QString::fromUtf8("Desk ~ Café"));
    ASSERT_NE(cafe, nullptr);
    // The outline without text or title still counts as a branch, hence two children and not one.
    ASSERT_EQ(cafe->children(), 2);
    EXPECT_EQ(cafe->childList()[0]->text(), QStringLiteral("Only a title"));
    EXPECT_EQ(deskNote(QStringLiteral("Desk ~ Second & last")), QStringLiteral("a\nb"));
    // Just below a branch: the top outlines follow each other there.
    editing::NodeClick(o, const_cast<outline::Node*>(cafe));
    writeFile(file, "<opml version=\"2.0\"><body><outline text=\"X\"/><outline text=\"Y\"/>"
                    "</body></opml>");
    ASSERT_TRUE(transfer::ImportOutline(o, OutlineFormat::Opml, file, 1).done());
    QStringList top;
    for (const auto* c : o.outline.item(1)->childList())
        top << c->text();
    // Y has to go below X and not below Café again. Placing both directly under the chosen branch
    // would give Café, Y, X.
    EXPECT_EQ(top, (QStringList{QString::fromUtf8("Café"), QStringLiteral("X"), QStringLiteral("Y"),
                                QStringLiteral("Second & last")}));
}

// Each bad file must be refused with a message that names its own cause, leaving the outline in
// memory and the stored tree as they were. An overlong title is a different matter: the file is
// good, so it loads with the title shortened.
TEST_F(ExchangeFixture, BrokenAndHostileFilesChangeNothingLongTitlesAreCut)
{
    const struct
    {
        // name labels the case in a failure, bytes is the whole file, and told is a piece of the
        // refusal text. The entities case must fail for having a document type, before its nested
        // entities matter.
        const char* name;
        QByteArray bytes;
        const char* told;
    } cases[] = {
        {"not XML", "just some words", "it is not XML"},
        {"not OPML", "<rss version=\"2.0\"><channel/></rss>", "not an OPML outline"},
        {"damaged", "<opml><body><outline text=\"a\"></body></opml>", "damaged"},
        {"empty body", "<opml version=\"2.0\"><head/><body/></opml>", "holds no outline"},
        {"entities",
         "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
         "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
         "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]>"
         "<opml version=\"2.0\"><body><outline text=\"&lol3;\"/></body></opml>",
         "document type"},
    };
    // Taken once, before the loop, so that damage left by one case also shows in the ones after
    // it.
    const QString before = test::storedTree(o);
    const QString file = dir.file(QStringLiteral("bad.opml"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(file, c.bytes);
        otherParts.dialogs.clear();
        EXPECT_EQ(importInto(file, OutlineFormat::Opml).outcome, shell::Outcome::Refused);
        ASSERT_FALSE(otherParts.dialogs.messages.isEmpty());
        EXPECT_TRUE(
            otherParts.dialogs.messages.last().request.message.contains(QLatin1String(c.told)))
            << otherParts.dialogs.messages.last().request.message.toStdString();
        // Just the root "Desk" is in the target, so a count of 1 means no part of the file was
        // kept, not even the outline read before the damage.
        EXPECT_EQ(o.outline.count(), 1);
        EXPECT_EQ(test::storedTree(o), before);
    }
    // A title longer than the outline can hold is cut and told, never refused.
    writeFile(file, "<opml version=\"2.0\"><body><outline text=\"" + QByteArray(3000, 'x') +
                        "\"/></body></opml>");
    otherParts.dialogs.clear();
    ASSERT_TRUE(importInto(file, OutlineFormat::Opml).done());
    // The 3000 letters are cut to 999, and the closing message counts the titles shortened, here
    // one.
    EXPECT_EQ(o.outline.item(1)->childList()[0]->text().size(), 999);
    EXPECT_TRUE(otherParts.dialogs.messages.last().request.message.contains(
        QStringLiteral("1 title(s) longer than 999 characters were cut to fit.")));
}

TEST_F(ExchangeFixture, MarkdownFileAndFolderExportsAndImportByHeadings)
{
    // With the keywords emptied, the note comes from the plain text, which begins with "#" to look
    // like a heading.
    ASSERT_TRUE(s.store.WriteNodeFields(key(QStringLiteral("Home ~ Plans")),
                                        {{store::Field::NodeDocumentAttributes, "# not a title"},
                                         {store::Field::NodeDocumentKeywords, ""}}));
    // The characters / : and ? cannot stay in a file name and each becomes "_", so "a/b: c?" turns
    // into "a_b_ c_", the very title of the next branch.
    add(QStringLiteral("Home"), QStringLiteral("a/b: c?"));
    add(QStringLiteral("Home"), QStringLiteral("a_b_ c_")); // the same file name
    select(QStringLiteral("Home"));
    const QString file = dir.file(QStringLiteral("home.md"));
    ASSERT_TRUE(transfer::ExportBranchAs(s, OutlineFormat::Markdown, file).done());
    // The heading level follows the depth: Home gets one "#", Ideas two, Sub 1 three. The "#" that
    // opens the note of Plans is escaped, or an import would take it for a branch. Titles stay as
    // typed here, since file names play no part.
    EXPECT_EQ(QString::fromUtf8(readAll(file)),
              QStringLiteral("# Home\n\n## Ideas\n\n### Sub 1\n\nhello\n\n### Sub 2\n\n## "
                             "Plans\n\n\\# not a title\n\n## a/b: c?\n\n## a_b_ c_\n\n"));

    const QString folder = dir.file(QStringLiteral("folder"));
    // In the folder form a branch with children becomes a folder with its own text in index.md,
    // and a branch without children becomes a single file. Two siblings whose safe names are equal
    // must not overwrite each other, so one of them gets " (2)".
    ASSERT_TRUE(transfer::ExportBranchAs(s, OutlineFormat::MarkdownFolder, folder).done());
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    // QDirIterator promises no order, so the list is sorted before comparing. Capitals sort before
    // small letters, which puts Plans.md ahead of the a_b_ files.
    files.sort();
    EXPECT_EQ(
        files,
        (QStringList{QStringLiteral("Home/Ideas/Sub 1.md"), QStringLiteral("Home/Ideas/Sub 2.md"),
                     QStringLiteral("Home/Ideas/index.md"), QStringLiteral("Home/Plans.md"),
                     QStringLiteral("Home/a_b_ c_ (2).md"), QStringLiteral("Home/a_b_ c_.md"),
                     QStringLiteral("Home/index.md")}));
    EXPECT_EQ(readAll(folder + QStringLiteral("/Home/Ideas/Sub 1.md")),
              QByteArray("# Sub 1\n\nhello\n"));
    // "con" is a reserved device name on Windows whatever its case, and a name of just spaces and
    // dots leaves nothing usable.
    EXPECT_EQ(transfer::SafeFileName(QStringLiteral("con")), QStringLiteral("con_"));
    EXPECT_EQ(transfer::SafeFileName(QStringLiteral(" ..")), QStringLiteral("Untitled"));

    // Back in: headings by level, text before them a first branch of its own, code kept.
    const QString notes = dir.file(QStringLiteral("Reading list.md"));
    // Covers the awkward shapes: text before the first heading, a jump from level 1 to level 3, a
    // level 2 after that, and a "#" inside a code block.
    writeFile(notes, "Some words first.\n\n# Books\n\nRead **these**.\n\n### Deep\n\n```\n# code\n"
                     "```\n\n## Shallow\n\n# Films\n");
    ASSERT_TRUE(importInto(notes, OutlineFormat::Markdown).done());
    // Deep (level 3) goes directly below Books, as no level 2 is open. Shallow (level 2) closes
    // Deep and so becomes its sibling, not its child. The opening words have no heading, so their
    // branch takes the file's name.
    EXPECT_EQ(treeText(o.outline.item(1)),
              "Desk\n  Reading list\n  Books\n    Deep\n    Shallow\n  Films\n");
    EXPECT_EQ(deskNote(QStringLiteral("Desk ~ Reading list")), QStringLiteral("Some words first."));
    EXPECT_EQ(deskNote(QStringLiteral("Desk ~ Books")), QStringLiteral("Read these."));
    // The fence marks are dropped but the line inside stays as text; read as a heading it would
    // have become a branch named "code".
    EXPECT_EQ(deskNote(QStringLiteral("Desk ~ Books ~ Deep")), QStringLiteral("# code"));
    // The exported file comes back as it went.
    editing::NodeClick(o, o.outline.item(1));
    // Uses home.md from the start of the test: the escaped "\#" must come back as a plain "#" in
    // the note and not as a new branch.
    ASSERT_TRUE(importInto(file, OutlineFormat::Markdown).done());
    EXPECT_EQ(deskNote(QStringLiteral("Desk ~ Home ~ Plans")), QStringLiteral("# not a title"));
}

TEST_F(ExchangeFixture, HtmlPageLinksEveryBranchAndCarriesNoScript)
{
    // The rich text goes into the page as markup, so it is filled with what must not get through:
    // a script, a picture from another host and a javascript: link, around one harmless word.
    ASSERT_TRUE(s.store.WriteNodeFields(
        key(QStringLiteral("Home ~ Plans")),
        {{store::Field::NodeDocumentKeywords,
          "<p>Go <b>now</b><script>alert(1)</script><img src=\"http://evil/x.png\">"
          "<a href=\"javascript:alert(2)\">link</a></p>"}}));
    select(QStringLiteral("Home"));
    const QString file = dir.file(QStringLiteral("home.html"));
    ASSERT_TRUE(transfer::ExportBranchAs(s, OutlineFormat::Html, file).done());
    const QString page = QString::fromUtf8(readAll(file));
    EXPECT_FALSE(page.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
    EXPECT_FALSE(page.contains(QStringLiteral("http://evil")));
    EXPECT_FALSE(page.contains(QStringLiteral("javascript:")));
    // The word has to survive; a page that simply dropped the note would pass the three checks
    // above.
    EXPECT_TRUE(page.contains(QStringLiteral("now")));
    // Each link of the contents goes to a section, and each branch has one.
    const QRegularExpression link(QStringLiteral("<a href=\"#(b\\d+)\">([^<]*)</a>"));
    QStringList linked;
    for (auto m = link.globalMatch(page); m.hasNext();) {
        const auto match = m.next();
        EXPECT_TRUE(page.contains(QStringLiteral("<section id=\"%1\">").arg(match.captured(1))));
        linked << match.captured(2);
    }
    // Also fixes the order, which is that of the outline: a parent, then its children, then the
    // next sibling.
    EXPECT_EQ(linked,
              (QStringList{QStringLiteral("Home"), QStringLiteral("Ideas"), QStringLiteral("Sub 1"),
                           QStringLiteral("Sub 2"), QStringLiteral("Plans")}));
}
