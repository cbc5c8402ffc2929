#include "RecordDate.h"

#include <QDate>
#include <QTime>
#include <cmath>

namespace quillmar::store::RecordDate {

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;
} // namespace

QString zeroText()
{
    return QStringLiteral("00000.0000000000000000000");
}

double dayNumber(const QDateTime& moment)
{
    const QDateTime local = moment.toLocalTime();
    const qint64 days = kEpoch.daysTo(local.date());
    return double(days) + double(local.time().msecsSinceStartOfDay()) / kMsPerDay;
}

QDateTime fromDayNumber(double day)
{
    const double whole = std::floor(day);
    qint64 ms = qint64(std::llround((day - whole) * kMsPerDay));
    QDate date = kEpoch.addDays(qint64(whole));
    if (ms >= qint64(kMsPerDay)) {
        date = date.addDays(1);
        ms -= qint64(kMsPerDay);
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

QString format(double day)
{
    // Integer and fraction are written separately so that the integer part keeps its five
    // digits and rounding of the fraction can carry into it.
    const bool negative = day < 0;
    double magnitude = std::fabs(day);
    double whole = std::floor(magnitude);
    // 19 decimals exceed a double's precision; the digits past the 16th are noise that
    // reads back to the same value.
    QString fraction = QString::number(magnitude - whole, 'f', 19);
    if (fraction.startsWith(QLatin1Char('1'))) { // the fraction rounded up to 1.000…
        whole += 1;
        fraction = QString::number(0.0, 'f', 19);
    }
    QString text = QString::number(qint64(whole)).rightJustified(5, QLatin1Char('0'));
    text += fraction.mid(1); // drop the leading "0"
    return negative ? QLatin1Char('-') + text : text;
}

std::optional<double> parse(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0.0;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double wholeSecond(const QDateTime& moment)
{
    QDateTime cut = moment.toLocalTime();
    cut.setTime(QTime(cut.time().hour(), cut.time().minute(), cut.time().second()));
    return dayNumber(cut);
}

} // namespace quillmar::store::RecordDate
