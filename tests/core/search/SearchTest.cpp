#include "search/Search.h"
#include "search/SearchFavorites.h"
#include "search/SearchResults.h"
#include "session/Access.h"
#include "session/ContentsList.h"
#include "session/Selection.h"
#include "session/TreeImages.h"
#include "store/Schema.h"
#include "support/SessionFixture.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace quillmar;

namespace {

// A garden whose words sit in titles, descriptions, addresses, notes, and in a note's
// formatting only.
struct SearchFixture : test::SeededFixture
{
    void SetUp() override
    {
        seedDatabase(QStringLiteral("Garden"), false);
        const QString root = s.outline.item(1)->key();
        struct Branch
        {
            const char *parent, *key, *title, *field, *value, *rich;
        } branches[] = {
            {nullptr, "K2", "Roses", nullptr, nullptr, nullptr},
            {nullptr, "K3", "Tulips", "NodeDocumentDescription", "A red rose in spring", nullptr},
            {nullptr, "K4", "Beds", "NodeDocumentAttributes", "primroses and daisies",
             "<p><span style=\"color:#ff0000\">primroses and daisies</span></p>"},
            {nullptr, "K5", "Paths", "NodeDocumentAttributes", "gravel",
             "<p style=\"font-family:Arial\">gravel</p>"},
            {nullptr, "K6", "Shed", "NodeDocumentURL", "http://example.com/Tulip", nullptr},
            {"K2", "K7", "Climbing", "NodeDocumentAttributes", "a rambler", nullptr},
        };
        for (const Branch& b : branches) {
            const QString key = QString::fromLatin1(b.key);
            outline::Node* node =
                test::addBranch(s, b.parent ? QString::fromLatin1(b.parent) : root, key,
                                QString::fromLatin1(b.title));
            ASSERT_NE(node, nullptr);
            // As a new branch gets them with selectable pictures.
            s.outline.setImage(node, editing::kNotePicture);
            s.outline.setSelectedImage(node, editing::kNotePicture);
            store::NotesStore::FieldValues fields;
            if (b.field)
                fields.append({QString::fromLatin1(b.field), QString::fromLatin1(b.value)});
            if (b.rich)
                fields.append({store::Field::NodeDocumentKeywords, QString::fromLatin1(b.rich)});
            if (!fields.isEmpty()) {
                ASSERT_TRUE(s.store.WriteNodeFields(key, fields));
            }
        }
        search::LoadContentsList(s);
        editing::NodeClick(s, s.outline.item(1));
        parts.dialogs.clear();
    }
    QStringList hitTexts()
    {
        QStringList texts;
        for (int row = 0; row < s.Contents.size(); ++row)
            texts << search::ContentsText(s, row);
        return texts;
    }
    QStringList hitTitles()
    {
        QStringList titles;
        for (const auto& entry : std::as_const(s.Contents))
            titles << s.outline.item(entry.index)->text();
        return titles;
    }
};

} // namespace

TEST(Search, CriteriaSplitIntoTrimmedUpperCaseValues)
{
    EXPECT_EQ(search::SearchStrings(QStringLiteral(" red rose ;tulip; ")),
              (QStringList{"RED ROSE", "TULIP", ""}));
    EXPECT_EQ(search::SearchStrings(QStringLiteral("rose;")), (QStringList{"ROSE", ""}));
}

TEST_F(SearchFixture, CriteriaTable)
{
    struct Case
    {
        const char* criteria;
        bool all;
        QStringList hits;
    } cases[] = {
        {"rose", false, {"Roses", "Tulips", "Beds"}},               // title, description, note
        {"ROSE", false, {"Roses", "Tulips", "Beds"}},               // letter case
        {"rose;tulip", false, {"Roses", "Tulips", "Beds", "Shed"}}, // address
        {"rose;tulip", true, {"Tulips"}}, // one in the title, one in a field
        {"red rose", false, {"Tulips"}},  // a phrase with an inner space
        {" gravel ", false, {"Paths"}},   // trimmed
        {"rose;", false, {"Garden", "Roses", "Climbing", "Tulips", "Beds", "Paths", "Shed"}},
        {"font", false, {}}, // only in a note's formatting: not a hit
        {"span;color", false, {}},
    };
    for (const Case& c : cases) {
        search::LoadContentsList(s);
        const shell::Result r =
            search::SearchDatabase(s, {QString::fromLatin1(c.criteria), c.all, false});
        const QString label = QString::fromLatin1(c.criteria) + (c.all ? " all" : " any");
        if (c.hits.isEmpty()) {
            EXPECT_EQ(r.outcome, shell::Outcome::Refused) << label.toStdString();
            EXPECT_EQ(r.message, QStringLiteral("No Notes Satisfied Your Search Criteria ( ") +
                                     QString::fromLatin1(c.criteria) + QStringLiteral(" ) !"));
            // Everything is back: the full list, nothing marked, the root current.
            EXPECT_EQ(s.Contents.size(), s.outline.count());
            EXPECT_EQ(search::ContentsText(s, 1), QStringLiteral("002 Garden ~ Roses"));
            EXPECT_FALSE(s.SearchActive);
            EXPECT_EQ(s.currentNode, s.outline.item(1));
            continue;
        }
        EXPECT_TRUE(r.done()) << label.toStdString();
        EXPECT_EQ(hitTitles(), c.hits) << label.toStdString();
        EXPECT_EQ(s.HitCount, c.hits.size());
    }
}

TEST_F(SearchFixture, HitsAreMarkedShownAndSearchedAgain)
{
    outline::Node* climbing = s.outline.item(QStringLiteral("K7"));
    s.outline.setExpanded(climbing->parent(), false);
    ASSERT_TRUE(search::SearchDatabase(s, {QStringLiteral("rose;ramb"), false, false}).done());
    EXPECT_EQ(hitTitles(), (QStringList{"Roses", "Climbing", "Tulips", "Beds"}));
    // The first hit is current; a hit below a closed branch is made visible.
    EXPECT_EQ(s.currentNode->text(), QStringLiteral("Roses"));
    EXPECT_EQ(climbing->image(), editing::kSearchHitPicture);
    EXPECT_TRUE(climbing->parent()->expanded());
    // A search while hits show works on the hits, renumbered from 001.
    ASSERT_TRUE(search::SearchDatabase(s, {QStringLiteral("bed;ramb"), false, false}).done());
    EXPECT_EQ(hitTexts(),
              (QStringList{"001 ... Garden ~ Roses ~ Climbing", "002 ... Garden ~ Beds"}));
    // Marks of the earlier search are gone from branches that are no longer hits.
    EXPECT_NE(s.outline.item(QStringLiteral("K3"))->image(), editing::kSearchHitPicture);
}

TEST_F(SearchFixture, BranchOnlyAndTooFew)
{
    // The branch and the branches below it only.
    editing::NodeClick(s, s.outline.item(QStringLiteral("K2")));
    ASSERT_TRUE(search::SearchDatabase(s, {QStringLiteral("a"), false, true}).done());
    EXPECT_EQ(hitTexts(), QStringList{"001 ... Garden ~ Roses ~ Climbing"});
    // One hit left to search within: too few.
    parts.dialogs.clear();
    EXPECT_EQ(search::SearchDatabase(s, {QStringLiteral("a"), false, false}).outcome,
              shell::Outcome::Refused);
    EXPECT_TRUE(parts.dialogs.allTexts().constFirst().startsWith(
        QStringLiteral("Too few Branches in the Current Search Results (or on the Tree)")));
    EXPECT_EQ(s.Contents.size(), 1); // nothing changed
}

TEST(SearchFavorites, TextRoundTripsWithinItsLimits)
{
    using shell::SearchFavorite;
    const QList<SearchFavorite> favorites = {{QStringLiteral("rose;tulip"), true},
                                             {QStringLiteral("gravel"), false}};
    const QString text = search::WriteFavorites(favorites);
    EXPECT_EQ(text, QStringLiteral("111rose;tulip070gravel"));
    EXPECT_EQ(search::ReadFavorites(text), favorites);
    // At most 50 entries of at most 98 characters.
    QList<SearchFavorite> many(60, SearchFavorite{QString(120, QLatin1Char('x')), false});
    const QList<SearchFavorite> back = search::ReadFavorites(search::WriteFavorites(many));
    ASSERT_EQ(back.size(), 50);
    EXPECT_EQ(back.front().criteria.size(), 98);
    // A damaged rest ends the list; what came before it stays.
    EXPECT_EQ(search::ReadFavorites(QStringLiteral("070gravelx9")).size(), 1);
    EXPECT_EQ(search::ReadFavorites(QStringLiteral("990short")).size(), 0);
    EXPECT_TRUE(search::ReadFavorites(QString()).isEmpty());
}

TEST_F(SearchFixture, TheWindowsSearchStepsThroughAndClearsTheHits)
{
    // Criteria searched join the favorites the next dialog offers.
    parts.dialogs.searchCriteria = QStringLiteral("rose");
    search::SearchCommand(s, false);
    EXPECT_EQ(hitTitles(), (QStringList{"Roses", "Tulips", "Beds"}));
    parts.dialogs.searchCriteria.clear(); // Cancel
    search::SearchCommand(s, false);
    EXPECT_EQ(parts.dialogs.searchOffers.last().favorites,
              (QList<shell::SearchFavorite>{{QStringLiteral("rose"), false}}));
    // F9 and F8 follow the outline's order and do not wrap.
    editing::NodeClick(s, s.outline.item(1));
    EXPECT_TRUE(search::NextHit(s, true));
    EXPECT_EQ(s.currentNode->text(), QStringLiteral("Roses"));
    EXPECT_TRUE(search::NextHit(s, true));
    EXPECT_TRUE(search::NextHit(s, true));
    EXPECT_EQ(s.currentNode->text(), QStringLiteral("Beds"));
    EXPECT_FALSE(search::NextHit(s, true));
    EXPECT_TRUE(search::NextHit(s, false));
    EXPECT_EQ(s.currentNode->text(), QStringLiteral("Tulips"));
    // Clearing brings back the full list, unmarks the hits and selects the root.
    search::ClearSearchResults(s);
    EXPECT_EQ(s.Contents.size(), s.outline.count());
    EXPECT_EQ(s.HitCount, 0);
    EXPECT_FALSE(s.SearchActive);
    EXPECT_EQ(s.currentNode, s.outline.item(1));
    for (int i = 1; i <= s.outline.count(); ++i)
        EXPECT_NE(s.outline.item(i)->image(), editing::kSearchHitPicture);
}

TEST(SearchResults, RichTextReplaceChangesTheTextNeverTheMarkup)
{
    struct Case
    {
        const char *html, *find, *with, *plain;
    } cases[] = {
        {"<p>colour Colour</p>", "colour", "color", "color Colour"}, // case-sensitive
        {"<p>ab</p>", "ab", "abab", "abab"},                         // not scanned again
        {"<p><span style=\"color:#ff0000\">red colour</span> plain</p>", "colour", "color",
         "red color plain"},
        {"<p>span style</p>", "color", "x", "span style"}, // the markup is never matched
        {"<p>a col<b>our</b> and col<i>our</i></p>", "colour", "color", "a color and color"},
    };
    for (const Case& c : cases) {
        QString plain;
        const QString html =
            search::ReplaceInRichText(QString::fromLatin1(c.html), QString::fromLatin1(c.find),
                                      QString::fromLatin1(c.with), &plain);
        EXPECT_EQ(plain, QString::fromLatin1(c.plain)) << c.html;
    }
    // The formatting stays with the replaced text.
    QString plain;
    const QString html = search::ReplaceInRichText(
        QStringLiteral("<p><span style=\"color:#ff0000\">red colour</span></p>"),
        QStringLiteral("colour"), QStringLiteral("color"), &plain);
    EXPECT_TRUE(html.contains(QStringLiteral("color:#ff0000;\">red color<")));
}

TEST_F(SearchFixture, GlobalReplaceAcrossTheHitsAndExportThem)
{
    ASSERT_TRUE(search::SearchDatabase(s, {QStringLiteral("rose"), false, false}).done());
    // Cancel in both boxes changes nothing; below Owner the command is refused.
    search::GlobalReplaceCommand(s);
    ASSERT_TRUE(s.store.FindNodeRecord(QStringLiteral("K3")));
    EXPECT_EQ(s.store.NodeRS.text(store::Field::NodeDocumentDescription),
              QStringLiteral("A red rose in spring"));
    s.AccessLevel = access::Author;
    int changed = -1;
    EXPECT_EQ(
        search::GlobalReplace(s, QStringLiteral("rose"), QStringLiteral("rosa"), &changed).outcome,
        shell::Outcome::Refused);
    s.AccessLevel = access::Owner;
    ASSERT_TRUE(
        search::GlobalReplace(s, QStringLiteral("rose"), QStringLiteral("rosa"), &changed).done());
    EXPECT_EQ(changed, 2); // Tulips' description, Beds' note; Roses' title stays
    ASSERT_TRUE(s.store.FindNodeRecord(QStringLiteral("K4")));
    EXPECT_EQ(s.store.NodeRS.text(store::Field::NodeDocumentAttributes),
              QStringLiteral("primrosas and daisies"));
    EXPECT_TRUE(s.store.NodeRS.text(store::Field::NodeDocumentKeywords)
                    .contains(QStringLiteral("color:#ff0000;\">primrosas and daisies<")));
    EXPECT_EQ(s.outline.item(QStringLiteral("K2"))->text(), QStringLiteral("Roses"));
    // With 200 hits or more nothing is replaced, and the user is told.
    const auto hits = s.Contents;
    s.Contents = QList<shell::Session::ContentsEntry>(200, hits.constFirst());
    EXPECT_EQ(search::GlobalReplace(s, QStringLiteral("rosa"), QStringLiteral("x")).message,
              QStringLiteral("Global replace works on fewer than 200 search results ... Please "
                             "narrow your search."));
    s.Contents = hits;

    // The hits, framed, in hit order, CR LF, UTF-8.
    ASSERT_TRUE(s.store.WriteNodeFields(
        QStringLiteral("K2"),
        {{store::Field::NodeDocumentAttributes, QStringLiteral("one\ntwo")}}));
    const QString out = dir.file(QStringLiteral("hits.txt"));
    ASSERT_TRUE(search::ExportSearchResults(s, out).done());
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray blank = "  \r\n";
    const auto block = [&](const QByteArray& title, const QByteArray& body) {
        return "Start of ... " + title + "\r\n" + blank + blank + body + "\r\n" + blank + blank +
               "End of ... " + title + "\r\n" + blank + blank + blank + blank;
    };
    EXPECT_EQ(file.readAll(), block("Roses", "one\r\ntwo") + block("Tulips", "") +
                                  block("Beds", "primrosas and daisies"));
    // A file that cannot be written is told, and nothing is left under its name.
    parts.dialogs.clear();
    const QString nowhere = dir.file(QStringLiteral("missing/hits.txt"));
    EXPECT_EQ(search::ExportSearchResults(s, nowhere).outcome, shell::Outcome::Failed);
    EXPECT_TRUE(parts.dialogs.allTexts().constFirst().startsWith(
        QStringLiteral("The search results could not be written to hits.txt")));
    EXPECT_FALSE(QFile::exists(nowhere));
}
