#include "store/RecordDate.h"

#include <gtest/gtest.h>

using namespace quillmar::store;

TEST(RecordDate, FormatsDayNumbersWithFixedWidths)
{
    struct Case
    {
        double day;
        const char* text;
    } cases[] = {
        {0.0, "00000.0000000000000000000"},
        {1.0, "00001.0000000000000000000"},
        {0.5, "00000.5000000000000000000"},
        {46000.25, "46000.2500000000000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecordDate::format(c.day), QString::fromLatin1(c.text)) << c.day;
    EXPECT_EQ(RecordDate::zeroText(), QStringLiteral("00000.0000000000000000000"));
}

TEST(RecordDate, WriteThenReadAgreesWithinTolerance)
{
    const QDateTime moments[] = {
        QDateTime(QDate(2026, 12, 12), QTime(23, 59, 59)),
        QDateTime(QDate(1999, 1, 1), QTime(0, 0, 1)),
        QDateTime(QDate(2150, 6, 30), QTime(12, 34, 56, 789)),
    };
    for (const auto& m : moments) {
        const double day = RecordDate::dayNumber(m);
        const auto back = RecordDate::parse(RecordDate::format(day));
        ASSERT_TRUE(back.has_value());
        EXPECT_NEAR(*back, day, 1e-10) << m.toString().toStdString();
        EXPECT_EQ(RecordDate::fromDayNumber(*back), m);
    }
}

TEST(RecordDate, DayNumbersCountFromTheEpoch)
{
    EXPECT_DOUBLE_EQ(RecordDate::dayNumber(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    EXPECT_DOUBLE_EQ(RecordDate::dayNumber(QDateTime(QDate(1900, 1, 1), QTime(18, 0))), 2.75);
    // Stamps are cut to the whole second.
    const QDateTime m(QDate(2026, 1, 1), QTime(10, 0, 5, 900));
    EXPECT_DOUBLE_EQ(RecordDate::wholeSecond(m),
                     RecordDate::dayNumber(QDateTime(QDate(2026, 1, 1), QTime(10, 0, 5))));
}

TEST(RecordDate, ParseRejectsNonNumbers)
{
    EXPECT_EQ(RecordDate::parse(QString()), 0.0);
    EXPECT_FALSE(RecordDate::parse(QStringLiteral("yesterday")).has_value());
    EXPECT_FALSE(RecordDate::parse(QStringLiteral("12.5x")).has_value());
    EXPECT_EQ(RecordDate::parse(QStringLiteral("00012.5000000000000000000")), 12.5);
}
