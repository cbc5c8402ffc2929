/*
 * Writes outline entries with TreeText::append and reads them back, from UTF-16 text with Reader
 * and from UTF-8 bytes with Utf8Reader. Keys, titles and tags are found by the lengths written in
 * the text and not by separators, so one wrong length ends the reading. The readAll helpers call
 * next until it returns something other than Entry, and hand back both the entries read so far and
 * that last result. The later tests hold the two readers, and the two ways of writing, to the same
 * outcome.
 */
#include "model/TreeText.h"

#include <QList>
#include <gtest/gtest.h>

using namespace quillmar::outline;

namespace {
// Two entries of 37 and 39 characters. In the first, 04Root is the parent key, 09R12345678 the key
// and 008Projects the title; the tail 00001E011 carries tag E, picture 1 and the sorted flag 1.
// Key lengths take two digits, title lengths three.
const QString kExample =
    QStringLiteral("04Root09R12345678008Projects00001E01109R1234567809K23456789005Ideas00001C050");

// The entries read before the end or the damage are returned as well, so a test can tell how far
// the reader came; end is never Entry on return.
QList<TreeEntry> readAll(const QString& text, TreeText::Reader::Result* end)
{
    TreeText::Reader reader(text);
    QList<TreeEntry> entries;
    TreeEntry e;
    for (;;) {
        *end = reader.next(e);
        if (*end != TreeText::Reader::Result::Entry)
            return entries;
        entries << e;
    }
}
} // namespace

TEST(TreeText, WritesTheDocumentedExampleExactly)
{
    QString text;
    ASSERT_TRUE(TreeText::append(text, {QStringLiteral("Root"), QStringLiteral("R12345678"),
                                        QStringLiteral("Projects"), QStringLiteral("E"), 1, true}));
    ASSERT_TRUE(TreeText::append(text, {QStringLiteral("R12345678"), QStringLiteral("K23456789"),
                                        QStringLiteral("Ideas"), QStringLiteral("C"), 5, false}));
    EXPECT_EQ(text, kExample);
    EXPECT_EQ(text.size(), 76);

    TreeText::Reader::Result end;
    const auto entries = readAll(kExample, &end);
    EXPECT_EQ(end, TreeText::Reader::Result::End);
    ASSERT_EQ(entries.size(), 2);
    // The parent key of the second entry is the key of the first: this is how the flat text says
    // which branch lies under which.
    EXPECT_EQ(entries[1].parentKey, QStringLiteral("R12345678"));
    EXPECT_EQ(entries[1].title, QStringLiteral("Ideas"));
    EXPECT_EQ(entries[1].tag, QStringLiteral("C"));
    EXPECT_EQ(entries[1].picture, 5);
    EXPECT_FALSE(entries[1].sorted);
    EXPECT_TRUE(entries[0].sorted);
}

TEST(TreeText, LengthsCountUtf16UnitsAndTitlesMayHoldAnything)
{
    // "~", digits, quotes and a character outside the BMP (two code units).
    const QString title = QStringLiteral("04 ~ \"x\" 'y' ") + QString::fromUtf8("\xF0\x9F\x93\x9D");
    // The title starts with 04 and holds more digits, which would look like a length to a reader
    // that searched for one; only counting characters gets past it.
    QString text;
    ASSERT_TRUE(TreeText::append(text, {QStringLiteral("Root"), QStringLiteral("R1"), title,
                                        QStringLiteral("E"), 1, false}));
    EXPECT_TRUE(text.contains(QStringLiteral("015") + title)); // 13 characters + 2 units
    TreeText::Reader::Result end;
    const auto entries = readAll(text, &end);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].title, title);

    // 999 characters fit; 1000 cannot be written.
    QString big;
    EXPECT_TRUE(
        TreeText::append(big, {QStringLiteral("Root"), QStringLiteral("R1"),
                               QString(999, QLatin1Char('a')), QStringLiteral("C"), 1, false}));
    EXPECT_EQ(readAll(big, &end).value(0).title.size(), 999);
    QString tooBig;
    EXPECT_FALSE(
        TreeText::append(tooBig, {QStringLiteral("Root"), QStringLiteral("R1"),
                                  QString(1000, QLatin1Char('a')), QStringLiteral("C"), 1, false}));
    // A key has two digits for its length, so 99 is the most it can say and 100 characters are
    // refused.
    EXPECT_FALSE(TreeText::append(tooBig, {QStringLiteral("Root"), QString(100, QLatin1Char('K')),
                                           QStringLiteral("t"), QStringLiteral("C"), 1, false}));
    // A refused entry adds nothing, not even the parent key that would have fitted, so the text
    // before it stays readable.
    EXPECT_TRUE(tooBig.isEmpty());
}

TEST(TreeText, DamagedTextsAreReportedNotGuessed)
{
    // The cuts are placed by position in kExample. The first 70 of 76 characters end inside the
    // tail of the second entry, so one entry comes out first. The first 20 end right after the
    // title length 008, with no title behind it. Positions 38 and 39 hold the 9 of the second
    // entry's 09 and the R after it, so its first length reads as 0 and a dot.
    struct Case
    {
        const char* name;
        QString text;
        int entriesBefore;
    } cases[] = {
        {"key length 00", QStringLiteral("04Root00008Projects00001E011"), 0},
        {"title length 000", QStringLiteral("04Root02R1000") + QStringLiteral("00001E011"), 0},
        {"title length not a number", QStringLiteral("04Root02R1x08Projects00001E011"), 0},
        {"lengths past the end", kExample.left(70), 1},
        {"cut inside the first entry", kExample.left(20), 0},
        {"second key length damaged", kExample.left(38) + QStringLiteral("..") + kExample.mid(40),
         1},
    };
    for (const Case& c : cases) {
        TreeText::Reader::Result end;
        const auto entries = readAll(c.text, &end);
        EXPECT_EQ(end, TreeText::Reader::Result::Damaged) << c.name;
        EXPECT_EQ(entries.size(), c.entriesBefore) << c.name;
    }
    // Digits count up to the first other character, leading spaces are skipped, and a text that
    // starts with a letter gives 0.
    EXPECT_EQ(TreeText::leadingNumber(u"7x"), 7);
    EXPECT_EQ(TreeText::leadingNumber(u"x7"), 0);
    EXPECT_EQ(TreeText::leadingNumber(u" 5"), 5);
}

namespace {
// The entries of a text's UTF-8 form, read in place, as text again.
QList<TreeEntry> readAllUtf8(const QByteArray& bytes, TreeText::Utf8Reader::Result* end)
{
    TreeText::Utf8Reader reader(bytes);
    QList<TreeEntry> entries;
    TreeText::Utf8Entry e;
    for (;;) {
        *end = reader.next(e);
        if (*end != TreeText::Utf8Reader::Result::Entry)
            return entries;
        // One Utf8Entry is filled again on each round, so its fields are decoded to strings of
        // their own before the next call.
        entries << TreeEntry{TreeText::DecodeField(e.parentKey),
                             TreeText::DecodeField(e.key),
                             TreeText::DecodeField(e.title),
                             TreeText::DecodeField(e.tag),
                             e.picture,
                             e.sorted};
    }
}

// Compares all six fields in order; the size check comes first, as the loop indexes both lists by
// the length of a.
bool sameEntries(const QList<TreeEntry>& a, const QList<TreeEntry>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].parentKey != b[i].parentKey || a[i].key != b[i].key || a[i].title != b[i].title ||
            a[i].tag != b[i].tag || a[i].picture != b[i].picture || a[i].sorted != b[i].sorted)
            return false;
    return true;
}
} // namespace

TEST(TreeText, TheStoredUtf8ReadsInPlaceExactlyAsItsDecodedText)
{
    const QString note = QString::fromUtf8("\xF0\x9F\x93\x9D"); // two UTF-16 units
    QString accented;
    TreeText::append(accented, {QStringLiteral("Root"), QStringLiteral("R1"),
                                QString::fromUtf8("Caf\xC3\xA9 \xE2\x82\xAC") + note,
                                QStringLiteral("E"), 1, true});
    TreeText::append(accented, {QStringLiteral("R1"), QString::fromUtf8("K\xC3\xA9"),
                                QStringLiteral("x"), QStringLiteral("Other tag"), 7, false});
    // A title length that ends between the two halves of a character beyond the BMP.
    QString split = QStringLiteral("04Root02R1002a") + note + QStringLiteral("00001E011");
    struct Case
    {
        const char* name;
        QByteArray bytes;
        // What IsPlainUtf8 must answer. A byte order mark is refused at the start of the bytes but
        // accepted as a character inside a title.
        bool plain;
        // Set where a length ends within a character: 002 covers the letter a and the first half
        // of a surrogate pair. UTF-16 text can be cut there, but the four UTF-8 bytes have no such
        // middle, so Utf8Reader answers Split.
        bool split;
    } cases[] = {
        {"ASCII", kExample.toUtf8(), true, false},
        {"accents, euro, a character beyond the BMP", accented.toUtf8(), true, false},
        {"damaged lengths", kExample.left(70).toUtf8(), true, false},
        {"a length cutting a character in halves", split.toUtf8(), true, true},
        {"a title that is a byte order mark character",
         QByteArray("04Root02R1001\xEF\xBB\xBF"
                    "00001E011"),
         true, false},
        {"a byte that is no UTF-8",
         QByteArray("04Root02R1005ab\xFF"
                    "cd00001E011"),
         false, false},
        {"a byte order mark", QByteArray("\xEF\xBB\xBF") + kExample.toUtf8(), false, false},
        {"an overlong encoding",
         QByteArray("04Root02R1001\xC0\xAF"
                    "00001E011"),
         false, false},
        {"an encoded surrogate",
         QByteArray("04Root02R1001\xED\xA0\x80"
                    "00001E011"),
         false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TreeText::IsPlainUtf8(c.bytes), c.plain) << c.name;
        // Decoding would change such bytes: QString::fromUtf8 drops a leading byte order mark and
        // puts replacement characters for invalid bytes. The two readers would then not see the
        // same text, so there is nothing to compare.
        if (!c.plain)
            continue;
        TreeText::Reader::Result textEnd;
        const auto fromText = readAll(QString::fromUtf8(c.bytes), &textEnd);
        TreeText::Utf8Reader::Result utf8End;
        const auto fromUtf8 = readAllUtf8(c.bytes, &utf8End);
        if (c.split) {
            EXPECT_EQ(utf8End, TreeText::Utf8Reader::Result::Split) << c.name;
            continue;
        }
        EXPECT_TRUE(sameEntries(fromText, fromUtf8)) << c.name;
        // The two Result types are separate enums compared by number, so the results they share
        // must keep equal values in both.
        EXPECT_EQ(int(utf8End), int(textEnd)) << c.name;
    }
    // What the store writes as UTF-8 is the text's UTF-8.
    QByteArray written;
    TreeText::appendUtf8(written, {QStringLiteral("Root"), QStringLiteral("R1"),
                                   QString::fromUtf8("Caf\xC3\xA9 \xE2\x82\xAC") + note,
                                   QStringLiteral("E"), 1, true});
    TreeText::appendUtf8(written, {QStringLiteral("R1"), QString::fromUtf8("K\xC3\xA9"),
                                   QStringLiteral("x"), QStringLiteral("Other tag"), 7, false});
    // Lengths stay in UTF-16 units even when bytes are written. The first title has 8 units but 13
    // bytes, so appendUtf8 has to write 008; a byte count would differ from the converted text
    // here.
    EXPECT_EQ(written, accented.toUtf8());
}
