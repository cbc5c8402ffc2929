// The word differences the note history shows: both texts come back whole from the pieces,
// changes are as small as they can be, and texts unlike each other still give a result.

#include "model/WordDiff.h"

#include <QRandomGenerator>
#include <QStringList>
#include <gtest/gtest.h>

using quillmar::content::DiffPiece;
using quillmar::content::WordDiff;

namespace {

// Rebuilds one text by skipping the kind named in `left`: without Added the pieces give the text
// before, without Removed the text after. For "the {-cat}{+dog} sat" that is "the cat sat" and
// "the dog sat".
QString Side(const std::vector<DiffPiece>& pieces, DiffPiece::Kind left)
{
    QString text;
    for (const DiffPiece& p : pieces)
        if (p.kind != left)
            text += p.text;
    return text;
}

// Writes the pieces as one readable string, so a single comparison checks their kinds, order and
// borders.
QString Marked(const std::vector<DiffPiece>& pieces)
{
    QString text;
    for (const DiffPiece& p : pieces)
        text += p.kind == DiffPiece::Kind::Same    ? p.text
                : p.kind == DiffPiece::Kind::Added ? "{+" + p.text + "}"
                                                   : "{-" + p.text + "}";
    return text;
}

} // namespace

TEST(WordDiff, ChangesAreTheSmallestAndBothTextsComeBack)
{
    // Some pairs have two equally small answers: "one{- two} three" would be as short as "one
    // {-two }three". The table fixes which one is given.
    const struct
    {
        const char* before;
        const char* after;
        const char* marked;
    } cases[] = {
        {"the cat sat", "the cat sat", "the cat sat"},
        {"the cat sat", "the dog sat", "the {-cat}{+dog} sat"},
        {"one two three", "one three", "one {-two }three"},
        {"", "new words", "{+new words}"},
        {"old words", "", "{-old words}"},
        {"a b c d e", "a x c y e", "a {-b}{+x} c {-d}{+y} e"},
        {"keep this line\nand this", "keep this line\nadded\nand this",
         "keep this line\n{+added\n}and this"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        const auto pieces = WordDiff(QString::fromUtf8(c.before), QString::fromUtf8(c.after));
        EXPECT_EQ(Marked(pieces), QString::fromUtf8(c.marked));
        EXPECT_EQ(Side(pieces, DiffPiece::Kind::Added), QString::fromUtf8(c.before));
        EXPECT_EQ(Side(pieces, DiffPiece::Kind::Removed), QString::fromUtf8(c.after));
    }
    // Random edits of a long text, and two long texts with nothing in common.
    QRandomGenerator random(7);
    QStringList words;
    // Only 200 different words among 3,000, so each recurs about 15 times and offers many false
    // matches.
    for (int i = 0; i < 3000; ++i)
        words << QStringLiteral("w%1").arg(random.bounded(200));
    QStringList edited = words;
    // At most 40 words change, as a position can be drawn twice.
    for (int i = 0; i < 40; ++i)
        edited[random.bounded(int(edited.size()))] = QStringLiteral("changed");
    // The second pair turns 20,000 x's into 10,000 times "y z ", so no word is shared. Only the
    // round trip is checked here, not the size of the changes.
    for (const auto& [before, after] :
         {std::pair{words.join(' '), edited.join(' ')},
          std::pair{words.join(' '), QString(20000, QLatin1Char('x')).replace("xx", "y z ")}}) {
        const auto pieces = WordDiff(before, after);
        EXPECT_EQ(Side(pieces, DiffPiece::Kind::Added), before);
        EXPECT_EQ(Side(pieces, DiffPiece::Kind::Removed), after);
    }
}
