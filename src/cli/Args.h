#pragma once
// A small parser for "COMMAND FILE [--option VALUE] [--flag]" command lines.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace quillmar::cli {

class Args
{
public:
    // valued: options that take a value; flags: options that do not.
    Args(const QStringList& args, const QSet<QString>& valued, const QSet<QString>& flags);
    bool ok() const { return error.isEmpty(); }
    QString errorText() const { return error; }
    QStringList positional;
    bool has(const QString& option) const { return values.contains(option); }
    QString value(const QString& option) const { return values.value(option); }
    // The value as a whole number within [min, max]; false (with errorText) otherwise.
    bool number(const QString& option, long long min, long long max, long long* out);

private:
    QHash<QString, QString> values;
    QString error;
};

} // namespace quillmar::cli
