#pragma once
// The record date format: a date-time kept as its day number (days since 30 December 1899
// at midnight, the time as the fraction of a day) written "00000.0000000000000000000".

#include <QDateTime>
#include <QString>
#include <optional>

namespace quillmar::store {

namespace RecordDate {

// The text of day number 0: "no time".
QString zeroText();

// Day number of a local date-time.
double dayNumber(const QDateTime& moment);
QDateTime fromDayNumber(double day);

// Formats a day number with five integer digits and nineteen decimals.
QString format(double day);

// Parses a stored date text; nullopt when it is not a decimal number. Empty text reads as 0.
std::optional<double> parse(const QString& text);

// Day number of a moment cut to the whole second, as stamps are taken.
double wholeSecond(const QDateTime& moment);

} // namespace RecordDate

} // namespace quillmar::store
