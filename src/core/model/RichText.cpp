#include "RichText.h"

#include <vector>

namespace quillmar::content {

namespace {

bool isVoid(QStringView name)
{
    static const char* const names[] = {"area",  "base", "br",   "col",   "embed",  "hr",    "img",
                                        "input", "link", "meta", "param", "source", "track", "wbr"};
    for (const char* n : names)
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The end of the tag that starts at from ('<'): the index after its '>', quotes respected;
// -1 when it never ends.
qsizetype tagEnd(const QString& html, qsizetype from)
{
    QChar quote;
    for (qsizetype i = from + 1; i < html.size(); ++i) {
        const QChar c = html[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('>')) {
            return i + 1;
        }
    }
    return -1;
}

} // namespace

QString FlattenDeepNesting(const QString& html, int maxDepth, int* dropped)
{
    if (dropped)
        *dropped = 0;
    // Fewer tags than levels cannot nest too deep: the usual note is returned as it is, without
    // a copy (this runs each time a branch is selected).
    if (html.count(QLatin1Char('<')) <= maxDepth)
        return html;
    struct Open
    {
        QString name;
        bool kept;
    };
    std::vector<Open> open;
    int keptDepth = 0;
    QString out;
    out.reserve(html.size());
    qsizetype i = 0;
    while (i < html.size()) {
        const qsizetype lt = html.indexOf(QLatin1Char('<'), i);
        if (lt < 0) {
            out += QStringView(html).sliced(i);
            break;
        }
        out += QStringView(html).sliced(i, lt - i);
        if (html.mid(lt, 4) == QLatin1String("<!--")) {
            const qsizetype close = html.indexOf(QLatin1String("-->"), lt + 4);
            const qsizetype end = close < 0 ? html.size() : close + 3;
            out += QStringView(html).sliced(lt, end - lt);
            i = end;
            continue;
        }
        const qsizetype end = tagEnd(html, lt);
        if (end < 0) {
            out += QStringView(html).sliced(lt);
            break;
        }
        const QStringView tag = QStringView(html).sliced(lt, end - lt);
        i = end;
        const bool closing = tag.size() > 1 && tag[1] == QLatin1Char('/');
        qsizetype n = closing ? 2 : 1;
        const qsizetype nameStart = n;
        while (n < tag.size() && (tag[n].isLetterOrNumber() || tag[n] == QLatin1Char('-')))
            ++n;
        const QStringView name = tag.sliced(nameStart, n - nameStart);
        if (name.isEmpty() || isVoid(name) || tag.endsWith(QLatin1String("/>"))) {
            out += tag; // "<!DOCTYPE", "<?xml", "<br>", "<x/>": no level of their own
            continue;
        }
        if (!closing) {
            const bool kept = keptDepth < maxDepth;
            open.push_back({name.toString().toLower(), kept});
            if (kept) {
                ++keptDepth;
                out += tag;
            } else if (dropped) {
                ++*dropped;
            }
            continue;
        }
        // An end tag closes the innermost open element of its name, and those inside it.
        qsizetype match = qsizetype(open.size()) - 1;
        while (match >= 0 && open[size_t(match)].name.compare(name, Qt::CaseInsensitive) != 0)
            --match;
        if (match < 0) {
            out += tag; // closes nothing: left for the reader to judge
            continue;
        }
        bool kept = false;
        while (qsizetype(open.size()) > match) {
            kept = open.back().kept;
            keptDepth -= kept ? 1 : 0;
            open.pop_back();
        }
        if (kept)
            out += tag;
        else if (dropped)
            ++*dropped;
    }
    return out;
}

} // namespace quillmar::content
