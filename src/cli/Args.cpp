/*
 * Splits a command line in one pass into option values and positional words, and stops at the
 * first option it cannot accept. The error is kept, not thrown, so callers must check ok() first.
 */
#include "Args.h"

namespace quillmar::cli {

Args::Args(const QStringList& args, const QSet<QString>& valued, const QSet<QString>& flags)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a.startsWith(QLatin1String("--"))) {
            if (valued.contains(a)) {
                if (i + 1 >= args.size()) {
                    error = QStringLiteral("option %1 needs a value").arg(a);
                    return;
                }
                // The step over the value means that even one starting with "--" is taken as it
                // stands. A repeated option keeps its last value.
                values.insert(a, args[++i]);
            } else if (flags.contains(a)) {
                values.insert(a, QString());
            } else {
                error = QStringLiteral("unknown option %1").arg(a);
                return;
            }
        } else {
            positional << a;
        }
    }
}

bool Args::number(const QString& option, long long min, long long max, long long* out)
{
    // An absent option fails too, since its empty value is no number; *out is then left alone.
    bool ok = false;
    const long long v = value(option).toLongLong(&ok);
    if (!ok || v < min || v > max) {
        error =
            QStringLiteral("%1 must be a whole number from %2 to %3").arg(option).arg(min).arg(max);
        return false;
    }
    *out = v;
    return true;
}

} // namespace quillmar::cli
