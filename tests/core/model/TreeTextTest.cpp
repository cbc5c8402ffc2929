#include "model/TreeText.h"

#include <QList>
#include <gtest/gtest.h>

using namespace quillmar::outline;

namespace {
const QString kExample =
    QStringLiteral("04Root09R12345678008Projects00001E01109R1234567809K23456789005Ideas00001C050");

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
    EXPECT_FALSE(TreeText::append(tooBig, {QStringLiteral("Root"), QString(100, QLatin1Char('K')),
                                           QStringLiteral("t"), QStringLiteral("C"), 1, false}));
    EXPECT_TRUE(tooBig.isEmpty());
}

TEST(TreeText, DamagedTextsAreReportedNotGuessed)
{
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
    EXPECT_EQ(TreeText::leadingNumber(u"7x"), 7);
    EXPECT_EQ(TreeText::leadingNumber(u"x7"), 0);
    EXPECT_EQ(TreeText::leadingNumber(u" 5"), 5);
}
