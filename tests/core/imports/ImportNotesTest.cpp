// Notes brought over from other programs: CherryTree documents made by CherryTree itself, a
// folder of Markdown files, and damaged or hostile documents.

#include "imports/ImportNotes.h"
#include "core/transfer/TransferFixture.h"
#include "favorites/Favorites.h"
#include "session/Documents.h"
#include "store/RecordDate.h"

#include <QDir>
#include <QFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

using namespace quillmar;
using test::TransferFixture;

namespace {

// Joined by the compiler from two adjacent literals, so the build has to define QUILLMAR_TEST_DATA
// as a quoted string.
const QString kData = QStringLiteral(QUILLMAR_TEST_DATA "/cherrytree/");

// Makes missing parent folders, so a test can name a file several folders down at once. An
// existing file is overwritten. A failed open ends this helper but not the test that called it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened gives empty bytes and no failure of its own.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the tree parents first with two blanks per level, so one string comparison covers titles,
// order and nesting. A grandchild of the starting node, for instance, gets four blanks.
QString treeLines(const outline::Node* node, int depth = 0)
{
    QString t = QString(depth * 2, QLatin1Char(' ')) + node->text() + QLatin1Char('\n');
    for (const auto* child : node->childList())
        t += treeLines(child, depth + 1);
    return t;
}

// CherryTree's own text export, one entry per node title: the lines under its heading.
QHash<QString, QString> exportedNotes()
{
    QHash<QString, QString> notes;
    QString title;
    for (const QString& line :
         QString::fromUtf8(readAll(kData + QStringLiteral("ct-made.txt"))).split('\n')) {
        if (line.startsWith(QLatin1Char('#'))) {
            // Takes everything after the first blank, whatever the number of # signs, so a title
            // that holds blanks stays whole.
            title = line.section(QLatin1Char(' '), 1);
            continue;
        }
        notes[title] += line + QLatin1Char('\n');
    }
    // Blank lines next to the headings end up in the notes; they are trimmed here, as the imported
    // notes are before the comparison.
    for (QString& note : notes)
        note = note.trimmed();
    return notes;
}

// The character format of the first fragment holding text in the note's rich text.
struct Rich
{
    QTextDocument doc;
    // Qt parses the markup, so the tests check the formats that result and not the way the tags
    // are spelled.
    explicit Rich(const QString& html) { doc.setHtml(html); }
    // A fragment is a run of text in one format, and its text must match in full: "bold" is found
    // when exactly that word is set apart from its surroundings. A miss is recorded with
    // ADD_FAILURE, since ASSERT cannot be used in a function that returns a value, and the default
    // format lets the remaining checks run.
    QTextCharFormat at(const QString& text) const
    {
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().text() == text)
                    return it.fragment().charFormat();
        ADD_FAILURE() << "no fragment " << text.toStdString();
        return {};
    }
    // Alignment belongs to the paragraph, so a part of its text is enough to find it. A text that
    // is missing gives a default format, neither centred nor right.
    Qt::Alignment alignmentOf(const QString& text) const
    {
        return doc.find(text).block().blockFormat().alignment();
    }
};

// The families come as a list, so the name is searched for in it and may have others beside it.
bool monospace(const QTextCharFormat& format)
{
    return format.fontFamilies().toStringList().contains(QStringLiteral("monospace"));
}

struct ImportNotesFixture : TransferFixture
{
    // The last message of the latest import, be it the report or the refusal; empty when none was
    // shown.
    QString imported;
    // The base has to build the outline before a branch in it can be selected.
    void SetUp() override
    {
        TransferFixture::SetUp();
        select(QStringLiteral("Home ~ Plans"));
    }
    // Clears the dialogs first, so a message of an earlier import cannot pass for this one's.
    // Without a kind, ImportNotes has to tell the format by itself.
    shell::Result import(const QString& from,
                         std::optional<transfer::OtherFormat> kind = std::nullopt)
    {
        parts.dialogs.clear();
        const shell::Result r = imports::ImportNotes(s, from, 0, kind);
        imported = parts.dialogs.messages.isEmpty() ? QString()
                                                    : parts.dialogs.messages.back().request.message;
        return r;
    }
    // The parameter hides the inherited method of the same name, hence this->.
    QString note(const QString& at, const QString& field) { return this->field(key(at), field); }
};

} // namespace

// The same CherryTree document is imported from both of its storage forms, the .ctb database and
// the .ctd XML, and has to give the same branches, notes and favorites from each.
TEST_F(ImportNotesFixture, CherryTreeDocumentsComeInWithTreeNotesFormattingAndFavorites)
{
    const QHash<QString, QString> exported = exportedNotes();
    // Different parents keep the two imported trees apart, as both top branches are called ct-made
    // after their files.
    for (const auto& [name, where] :
         {std::pair{QStringLiteral("ct-made.ctb"), QStringLiteral("Home ~ Plans")},
          std::pair{QStringLiteral("ct-made.ctd"), QStringLiteral("Home ~ Ideas")}}) {
        SCOPED_TRACE(name.toStdString());
        // The import hangs its tree under the selected branch.
        select(where);
        const int before = records();
        ASSERT_TRUE(import(kData + name).done()) << imported.toStdString();
        const QString top = where + QStringLiteral(" ~ ct-made");
        EXPECT_EQ(treeLines(at(top)), QStringLiteral("ct-made\n  Projects\n    Garden\n    Code "
                                                     "snippet\n  Journal\n    Its a odd title\n"
                                                     "      Deep\n"));
        EXPECT_EQ(s.currentNode, at(top));
        // The seven are the document's own branch and six nodes, which is why the report says 7
        // branches but 6 notes. The favorites count because they are records too.
        EXPECT_EQ(records(), before + 7 + 2); // seven branches, two favorites
        // Checks the opening sentence alone, because the remarks checked below follow in the same
        // message.
        EXPECT_TRUE(imported.startsWith(
            QStringLiteral("7 branches were imported from ") + name +
            QStringLiteral(": 6 notes, 1 picture, 1 link to another note, 2 favorites.")))
            << imported.toStdString();
        EXPECT_TRUE(imported.contains(QStringLiteral("1 read-only node came in editable")));
        EXPECT_TRUE(imported.contains(QStringLiteral("1 anchor was left out")));
        // The apostrophe and the bar are dropped from the title, and the report names the change.
        // Later lookups need the new spelling for the branch and the old one for the export.
        EXPECT_TRUE(
            imported.contains(QStringLiteral("\"It's a | odd title\" became \"Its a odd title\"")));

        // The notes read as CherryTree's own text export shows them (the tags go first).
        const auto plain = [&](const QString& path) {
            // The plain text of a note is kept in NodeDocumentAttributes and its rich text in
            // NodeDocumentKeywords, which the field names do not tell.
            return note(top + QStringLiteral(" ~ ") + path, store::Field::NodeDocumentAttributes)
                .trimmed();
        };
        EXPECT_EQ(plain(QStringLiteral("Projects")),
                  QStringLiteral("Tags: work plans\n") +
                      exported.value(QStringLiteral("Projects")));
        // The last part of the path is the node's title, the key into the export: "Journal ~ Its a
        // odd title ~ Deep" looks up "Deep".
        for (const QString& path :
             {QStringLiteral("Projects ~ Code snippet"), QStringLiteral("Journal"),
              QStringLiteral("Journal ~ Its a odd title ~ Deep")})
            EXPECT_EQ(plain(path), exported.value(path.section(QStringLiteral(" ~ "), -1)))
                << path.toStdString();
        // Stands apart from the loop because this branch's title no longer equals its heading in
        // the export.
        EXPECT_EQ(plain(QStringLiteral("Journal ~ Its a odd title")),
                  exported.value(QStringLiteral("It's a | odd title")));
        // Written out in full: the table gives one line per cell, row by row, the picture leaves
        // an empty line, and the anchor leaves no text.
        EXPECT_EQ(plain(QStringLiteral("Projects ~ Garden")),
                  QStringLiteral("Before the code:\ndef f(x):\n    return x < 2\nA table:\nFruit\n"
                                 "Count\nApple\n3\nPear & fig\n5\nA picture:\n\nAn anchor "
                                 "here: end."));

        // Formatting, links and pictures in the rich text.
        const Rich projects(
            note(top + QStringLiteral(" ~ Projects"), store::Field::NodeDocumentKeywords));
        EXPECT_EQ(projects.at(QStringLiteral("bold")).fontWeight(), QFont::Bold);
        EXPECT_TRUE(projects.at(QStringLiteral("italic")).fontItalic());
        EXPECT_TRUE(projects.at(QStringLiteral("underlined")).fontUnderline());
        EXPECT_TRUE(projects.at(QStringLiteral("struck")).fontStrikeOut());
        EXPECT_TRUE(monospace(projects.at(QStringLiteral("mono"))));
        EXPECT_EQ(projects.at(QStringLiteral("2")).verticalAlignment(),
                  QTextCharFormat::AlignSuperScript);
        // Sizes are steps from the normal font and not points: 3 up for the heading, 1 down for
        // the fine print.
        EXPECT_EQ(
            projects.at(QStringLiteral("Big heading")).intProperty(QTextFormat::FontSizeAdjustment),
            3);
        EXPECT_EQ(
            projects.at(QStringLiteral("fine print")).intProperty(QTextFormat::FontSizeAdjustment),
            -1);
        EXPECT_EQ(projects.at(QStringLiteral("red text")).foreground().color(), QColor(Qt::red));
        EXPECT_EQ(projects.at(QStringLiteral("blue ground")).background().color(),
                  QColor(Qt::blue));
        // Alignment is a set of flags that may hold a vertical part too, so the wanted flag is
        // tested instead of the whole value.
        EXPECT_TRUE(projects.alignmentOf(QStringLiteral("Centred line")) & Qt::AlignHCenter);
        EXPECT_TRUE(projects.alignmentOf(QStringLiteral("Right line")) & Qt::AlignRight);
        // The ampersand has to come back single after passing through HTML, where it is escaped.
        EXPECT_EQ(projects.at(QStringLiteral("A web link")).anchorHref(),
                  QStringLiteral("https://example.org/a?b=1&c=2"));
        EXPECT_EQ(projects.at(QStringLiteral("a file link")).anchorHref(),
                  QStringLiteral("file:///tmp/some file.txt"));
        // CherryTree links by its own node number; the import has to turn that into the key the
        // target branch received. The address is kept to be followed further down.
        const QString nodeLink = projects.at(QStringLiteral("a node link")).anchorHref();
        EXPECT_EQ(nodeLink, content::BranchLinkScheme() +
                                key(top + QStringLiteral(" ~ Projects ~ Code snippet")));

        const Rich garden(
            note(top + QStringLiteral(" ~ Projects ~ Garden"), store::Field::NodeDocumentKeywords));
        QTextTable* table = nullptr;
        QString picture;
        // Keeps the first table among the top frames and passes over other frames.
        for (QTextFrame* frame : garden.doc.rootFrame()->childFrames())
            table = table ? table : qobject_cast<QTextTable*>(frame);
        // Stops the test here, since the lines below use the pointer.
        ASSERT_NE(table, nullptr);
        // Three rows are the heading row with Fruit and Count, then Apple and Pear & fig.
        EXPECT_EQ(table->rows(), 3);
        EXPECT_EQ(table->columns(), 2);
        EXPECT_EQ(table->cellAt(0, 0).firstCursorPosition().block().text(),
                  QStringLiteral("Fruit"));
        EXPECT_EQ(table->format().headerRowCount(), 1);
        // In a text document a picture is a fragment whose format carries the source as its name.
        for (QTextBlock b = garden.doc.begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isImageFormat())
                    picture = it.fragment().charFormat().toImageFormat().name();
        // The picture lies inside the note as a data address, so no file has to stay beside the
        // database.
        EXPECT_TRUE(picture.startsWith(QStringLiteral("data:image/png;base64,iVBOR")));
        EXPECT_TRUE(monospace(garden.at(QStringLiteral("def f(x):"))));

        // Creation and change times as CherryTree kept them, bookmarks as favorites.
        const auto day = store::RecordDate::parse(
            note(top + QStringLiteral(" ~ Projects"), store::Field::NodeCreateDateTime));
        ASSERT_TRUE(day.has_value());
        // The record holds a day number with a fraction, and turning seconds into days and back
        // can round, hence the tolerance of one second.
        EXPECT_NEAR(double(store::RecordDate::fromDayNumber(*day).toSecsSinceEpoch()), 1700000000.0,
                    1.0);
        // The variable shares its name with the namespace. This compiles because a name in front
        // of :: is looked up without regard to variables.
        QStringList favorites;
        for (const favorites::Favorite& f : favorites::FavoritesList(s))
            favorites << f.title + QLatin1Char('=') + f.branchKey;
        // Comparing title and key together proves that the favorites point into the tree of this
        // pass and not into an earlier one.
        EXPECT_EQ(favorites,
                  (QStringList{QStringLiteral("Garden=") +
                                   key(top + QStringLiteral(" ~ Projects ~ Garden")),
                               QStringLiteral("Its a odd title=") +
                                   key(top + QStringLiteral(" ~ Journal ~ Its a odd title"))}));

        // The link to another note selects its branch.
        EXPECT_TRUE(content::FollowLink(s, nodeLink));
        EXPECT_EQ(s.currentNode, at(top + QStringLiteral(" ~ Projects ~ Code snippet")));
        // The next document brings the same bookmarks.
        ASSERT_TRUE(favorites::RemoveFavorite(s, QStringLiteral("Garden")).done());
        // A title may stand in the favorites list once, so entries left from this pass would
        // collide with those of the next.
        ASSERT_TRUE(favorites::RemoveFavorite(s, QStringLiteral("Its a odd title")).done());
    }
}

// For each document the import must fail, name the reason, and leave the number of records and the
// outline as they were.
TEST_F(ImportNotesFixture, DamagedHostileOrWrongDocumentsChangeNothing)
{
    const QByteArray ctd = readAll(kData + QStringLiteral("ct-made.ctd"));
    const QByteArray ctb = readAll(kData + QStringLiteral("ct-made.ctb"));
    struct Case
    {
        const char* name;
        QByteArray bytes;
        // A part of the expected message, as the full text may say more around it.
        const char* told;
    };
    // In laughs.ctd the entities multiply: a is 10 characters, b is 100 and c is 1,000. It is
    // refused for declaring a document type at all. The length 8 in locked.ctz is spelled out
    // because one of the bytes is zero and would end the array early. In other.ctd the word
    // cherrytree stands in a comment, so finding it in the text is not enough; the root element is
    // what counts.
    const std::vector<Case> cases{
        {"cut.ctd", ctd.left(ctd.size() / 2), "damaged or cut short"},
        {"laughs.ctd",
         "<?xml version=\"1.0\"?><!DOCTYPE cherrytree [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
         "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
         "<cherrytree><node name=\"&c;\" unique_id=\"1\"/></cherrytree>",
         "declares a document type"},
        {"cut.ctb", ctb.left(ctb.size() / 3), "cannot be read"},
        {"notes.ctb", readAll(path), "not a CherryTree document"},
        {"locked.ctz", QByteArray("7z\xBC\xAF\x27\x1C\x00\x04", 8) + QByteArray(64, 'x'),
         "password protected"},
        {"story.txt", "Once upon a time", "neither a CherryTree document nor a folder"},
        {"other.ctd", "<?xml version=\"1.0\"?><opml version=\"2.0\"><!-- <cherrytree> --></opml>",
         "not a CherryTree document"},
    };
    // Taken once before the loop, so a record left behind by one document shows up at that
    // document and after it.
    const int before = records();
    // Item 1 is the root, so the text covers the tree from the top.
    const QString tree = treeLines(s.outline.item(1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.file(QString::fromLatin1(c.name));
        writeFile(file, c.bytes);
        EXPECT_FALSE(import(file).done());
        EXPECT_TRUE(imported.contains(QString::fromLatin1(c.told))) << imported.toStdString();
        EXPECT_TRUE(imported.endsWith(QStringLiteral("Nothing was changed.")));
        EXPECT_EQ(records(), before);
        EXPECT_EQ(treeLines(s.outline.item(1)), tree);
    }
    // A folder where a CherryTree document is asked for, and the other way round.
    EXPECT_FALSE(import(dir.path(), transfer::OtherFormat::CherryTreeSqlite).done());
    EXPECT_TRUE(imported.contains(QStringLiteral("not a CherryTree document")));
    // The document is sound and is accepted in the test above; the format asked for wins over what
    // the file really is.
    EXPECT_FALSE(
        import(kData + QStringLiteral("ct-made.ctb"), transfer::OtherFormat::MarkdownFolder)
            .done());
    EXPECT_TRUE(imported.contains(QStringLiteral("not a folder of Markdown files")));
    // Cancel while the document is read: nothing added, and the user is told.
    parts.status.cancelWork = true;
    // The flag was raised before the start, so a sound document runs into the cancel, and the
    // failure cannot come from its content.
    EXPECT_FALSE(import(kData + QStringLiteral("ct-made.ctd")).done());
    // Lowered again so that later work through the same status recorder is not cancelled.
    parts.status.cancelWork = false;
    EXPECT_EQ(imported, QStringLiteral("The import was cancelled; nothing was changed."));
    EXPECT_EQ(records(), before);
    EXPECT_EQ(treeLines(s.outline.item(1)), tree);
}

// The import counts as done although parts of the database make no sense; what cannot be kept is
// repaired, cut or marked, and the report or the note says so.
TEST_F(ImportNotesFixture, ATreeWithLoopsMissingParentsAndOddContentComesInAsFarAsSound)
{
    // Node 2 and 3 are each other's parent, 4 hangs from a node that is not there, 5 has a
    // note that is not the XML it claims, a code box far past its text and a table as wide as
    // no table is; a place for node 50 has no node.
    const QString file = dir.file(QStringLiteral("odd.ctb"));
    {
        // The inner block closes the database before the import opens the same file; the
        // statement, declared later, is destroyed before it.
        store::Database db;
        ASSERT_TRUE(db.open(file, store::Database::Mode::Create));
        ASSERT_TRUE(db.exec(QStringLiteral(
            "CREATE TABLE node (node_id INTEGER UNIQUE, name TEXT, txt TEXT, syntax TEXT, tags "
            "TEXT, is_ro INTEGER, is_richtxt INTEGER, has_codebox INTEGER, has_table INTEGER, "
            "has_image INTEGER, level INTEGER, ts_creation INTEGER, ts_lastsave INTEGER);"
            "CREATE TABLE children (node_id INTEGER UNIQUE, father_id INTEGER, sequence "
            "INTEGER);"
            "CREATE TABLE codebox (node_id INTEGER, offset INTEGER, justification TEXT, txt "
            "TEXT, syntax TEXT, width INTEGER, height INTEGER, is_width_pix INTEGER, "
            "do_highl_bra INTEGER, do_show_linenum INTEGER);"
            "CREATE TABLE grid (node_id INTEGER, offset INTEGER, justification TEXT, txt TEXT, "
            "col_min INTEGER, col_max INTEGER);"
            "INSERT INTO node VALUES (1, 'One', 'plain one', 'plain-text', '', 0, 0, 0, 0, 0, "
            "0, -5, 99999999999999);"
            "INSERT INTO node VALUES (2, 'Two', '', 'plain-text', '', 0, 0, 0, 0, 0, 0, 0, 0);"
            "INSERT INTO node VALUES (3, 'Three', '', 'plain-text', '', 0, 0, 0, 0, 0, 0, 0, 0);"
            "INSERT INTO node VALUES (4, 'Four', '', 'plain-text', '', 0, 0, 0, 0, 0, 0, 0, 0);"
            "INSERT INTO node VALUES (5, 'Five', '<node><rich_text>half', 'custom-colors', '', "
            "0, 1, 1, 1, 0, 0, 0, 0);"
            "INSERT INTO children VALUES (1, 0, 1), (2, 3, 1), (3, 2, 1), (4, 99, 1), "
            "(5, 1, 1), (50, 1, 2);"
            "INSERT INTO codebox VALUES (5, 1000000000000, 'left', 'late code', 'sh', 0, 0, 0, "
            "0, 0);")));
        // One row of 100 cells, c0 to c99, which shows by its texts where the table was cut.
        QString wide = QStringLiteral("<table><row>");
        for (int i = 0; i < 100; ++i)
            wide += QStringLiteral("<cell>c%1</cell>").arg(i);
        wide += QStringLiteral("</row></table>");
        // The markup is bound as a value, so it needs no quoting in the SQL. The offset -7 lies
        // before the start of the text.
        store::Statement grid(db, QStringLiteral("INSERT INTO grid VALUES (5, -7, '', ?, 0, 0)"));
        grid.bind(1, wide);
        ASSERT_TRUE(grid.run());
    }
    ASSERT_TRUE(import(file).done()) << imported.toStdString();
    // Four goes to the top for want of its parent. The loop is broken at Two, and Three can then
    // stay under it, so two nodes are reported and not three. The place for node 50 makes no
    // branch.
    EXPECT_EQ(treeLines(at(QStringLiteral("Home ~ Plans ~ odd"))),
              QStringLiteral("odd\n  One\n    Five\n  Two\n    Three\n  Four\n"));
    EXPECT_TRUE(imported.contains(QStringLiteral("2 nodes with a missing or looping parent")))
        << imported.toStdString();
    EXPECT_TRUE(imported.contains(QStringLiteral("1 table was cut")));
    const QString five = note(QStringLiteral("Home ~ Plans ~ odd ~ One ~ Five"),
                              store::Field::NodeDocumentAttributes);
    // Counting starts at c0, so the last of the 64 columns kept is c63.
    EXPECT_TRUE(five.contains(QStringLiteral("c63")));
    EXPECT_FALSE(five.contains(QStringLiteral("c64")));
    // The box was placed far beyond the end of the text, yet its content is still in the note.
    EXPECT_TRUE(five.contains(QStringLiteral("late code")));
    // The broken XML ends in a visible mark, so a reader of the note can tell that something is
    // missing.
    EXPECT_TRUE(five.contains(QStringLiteral("[the rest of this note could not be read]")));
    // Times that are no times take the present one.
    const auto created = store::RecordDate::parse(
        note(QStringLiteral("Home ~ Plans ~ odd ~ One"), store::Field::NodeCreateDateTime));
    ASSERT_TRUE(created.has_value());
    // Node 1 gave -5 as its creation time. The bound is loose because the present, which takes its
    // place, moves on.
    EXPECT_GT(*created, 40000.0);
}

// Builds a single chain of nodes, each inside the one before, that is ten longer than the depth
// the outline accepts.
TEST_F(ImportNotesFixture, NodesNestedBeyondTheDeepestLevelHangAtIt)
{
    QByteArray xml = "<?xml version=\"1.0\"?><cherrytree>";
    const int levels = 5010;
    // The elements are opened here and closed in the next loop, so node L3 lies within L2 and L2
    // within L1.
    for (int i = 1; i <= levels; ++i)
        xml += "<node name=\"L" + QByteArray::number(i) + "\" unique_id=\"" +
               QByteArray::number(i) + "\" prog_lang=\"plain-text\">";
    for (int i = 1; i <= levels; ++i)
        xml += "</node>";
    xml += "</cherrytree>";
    const QString file = dir.file(QStringLiteral("deep.ctd"));
    writeFile(file, xml);
    ASSERT_TRUE(import(file).done()) << imported.toStdString();
    // The document's branch, then 5,000 levels; the ten deeper nodes hang beside the deepest.
    const outline::Node* node = at(QStringLiteral("Home ~ Plans ~ deep"));
    int depth = 0;
    // Walks down while there is exactly one child, so it halts at the first fork. A path that was
    // not found ends it at once and is caught by the assertion below.
    while (node && node->childList().size() == 1) {
        node = node->childList().front();
        ++depth;
    }
    ASSERT_NE(node, nullptr);
    // The branch deep is depth 0 and L4999 is depth 4999. Its children are L5000 and the ten nodes
    // from L5001 to L5010, 11 in all.
    EXPECT_EQ(depth, 4999);
    EXPECT_EQ(node->childList().size(), 11u);
    // Nodes moved up because of their depth are counted together with those whose parent is
    // missing or loops.
    EXPECT_TRUE(imported.contains(QStringLiteral("10 nodes with a missing or looping parent")))
        << imported.toStdString();
}

// A folder becomes a branch and a Markdown file a branch below it, except for a file that serves
// as the note of its folder.
TEST_F(ImportNotesFixture, AFolderOfMarkdownFilesComesInWithItsFoldersLinksAndPictures)
{
    const QString folder = dir.file(QStringLiteral("notes"));
    const QByteArray png = QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAQAAAADCAIAAAA7ljmRAAAA"
                                                  "EElEQVR4nGP4z8AARww4OQD1MQv1NXv7ggAAAABJRU5E"
                                                  "rkJggg==");
    // index.md gives the folder's branch its note. Its own title is passed over, and the branch
    // keeps the folder's name, notes.
    writeFile(folder + QStringLiteral("/index.md"), "---\ntitle: Not the folder\n---\nThe top.\n");
    // The title in the header replaces the file name b-second. The text holds one of each kind: a
    // link to a note, one to a folder's note, a picture that exists, one that does not, and a web
    // link.
    writeFile(folder + QStringLiteral("/b-second.md"),
              "---\ntitle: \"Alpha | one\"\ntags: x\n---\n# Hi\n\nSee [the sub note](sub/c.md), "
              "[its folder](sub/sub.md), ![red](red.png), ![gone](missing.png) and "
              "[the web](https://example.org).\n");
    writeFile(folder + QStringLiteral("/a-first.md"), "First *note*.\n");
    // Named like its folder, so it becomes the note of the branch sub and not a child of it.
    writeFile(folder + QStringLiteral("/sub/sub.md"), "The sub folder's own note.\n");
    writeFile(folder + QStringLiteral("/sub/c.md"), "Deep **c**.\n");
    writeFile(folder + QStringLiteral("/sub/empty/readme.txt"), "not Markdown");
    // A name with a leading dot is passed over; otherwise the tree below would show one more
    // branch.
    writeFile(folder + QStringLiteral("/.hidden.md"), "hidden\n");
    writeFile(folder + QStringLiteral("/red.png"), png);
    ASSERT_TRUE(import(folder, transfer::OtherFormat::MarkdownFolder).done())
        << imported.toStdString();
    const QString top = QStringLiteral("Home ~ Plans ~ notes");
    // "empty" holds no Markdown file: it makes no branch, and the report says so.
    EXPECT_EQ(treeLines(at(top)), QStringLiteral("notes\n  a-first\n  Alpha one\n  sub\n    c\n"));
    // The five are notes, a-first, Alpha one, sub and c, and each has a note. The web link is not
    // among the 2 links, nor the missing file among the pictures.
    EXPECT_TRUE(imported.startsWith(QStringLiteral(
        "5 branches were imported from notes: 5 notes, 1 picture, 2 links to other notes, 0 "
        "favorites.")))
        << imported.toStdString();
    EXPECT_TRUE(imported.contains(QStringLiteral("1 folder without Markdown files")))
        << imported.toStdString();
    EXPECT_TRUE(imported.contains(QStringLiteral("1 picture could not be carried over")));
    // The header lines are gone from the note; just the text below them is left.
    EXPECT_EQ(note(top, store::Field::NodeDocumentAttributes).trimmed(),
              QStringLiteral("The top."));
    EXPECT_EQ(note(top + QStringLiteral(" ~ sub"), store::Field::NodeDocumentAttributes).trimmed(),
              QStringLiteral("The sub folder's own note."));
    const Rich alpha(
        note(top + QStringLiteral(" ~ Alpha one"), store::Field::NodeDocumentKeywords));
    EXPECT_EQ(alpha.at(QStringLiteral("the sub note")).anchorHref(),
              content::BranchLinkScheme() + key(top + QStringLiteral(" ~ sub ~ c")));
    // sub.md has no branch of its own, so a link to the file leads to the branch of its folder.
    EXPECT_EQ(alpha.at(QStringLiteral("its folder")).anchorHref(),
              content::BranchLinkScheme() + key(top + QStringLiteral(" ~ sub")));
    EXPECT_EQ(alpha.at(QStringLiteral("the web")).anchorHref(),
              QStringLiteral("https://example.org"));
    EXPECT_TRUE(alpha.doc.toHtml().contains(QStringLiteral("data:image/png;base64,iVBOR")));
    // The missing picture leaves a mark in the text at its place, besides the line in the report.
    EXPECT_TRUE(alpha.doc.toPlainText().contains(QStringLiteral("[picture not carried over]")));
    EXPECT_TRUE(imported.contains(QStringLiteral("\"Alpha | one\" became \"Alpha one\"")));
}
