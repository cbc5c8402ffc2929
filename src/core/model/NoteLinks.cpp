/*
 * Finds the links to branches in a note's rich text, each with the sentence around it, and
 * rewrites their keys. Finding parses the text into a document, while retargeting edits the raw
 * text and leaves all other markup untouched. Both first make a plain search for the scheme, so
 * notes without it cost little.
 */
#include "NoteLinks.h"

#include "RichText.h"

#include <QRegularExpression>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>

namespace quillmar::content {

QString BranchLinkScheme()
{
    return QStringLiteral("quillmar-branch:");
}

// Empty both for another kind of link and for the bare scheme with no key after it.
QString BranchLinkTarget(const QString& href)
{
    return href.startsWith(BranchLinkScheme()) ? href.mid(BranchLinkScheme().size()).trimmed()
                                               : QString();
}

bool MayLinkToBranches(const QString& richText)
{
    return richText.contains(BranchLinkScheme());
}

namespace {

// The sentence of text that holds [from, to): from the end of the sentence before to the end
// of its own, its white space made single, cut around the link when it is longer than the limit.
QString SentenceAround(const QString& text, int from, int to)
{
    // A mark ends a sentence only before white space or the end of the text, so "3.14" does not.
    static const QRegularExpression end(QStringLiteral("[.!?…](?=\\s|$)"));
    int start = 0;
    for (QRegularExpressionMatchIterator it = end.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedEnd() > from)
            break;
        start = int(m.capturedEnd());
    }
    const QRegularExpressionMatch after = end.match(text, to);
    const int stop = after.hasMatch() ? int(after.capturedEnd()) : int(text.size());
    QString sentence = text.mid(start, stop - start).simplified();
    if (sentence.size() > kMaxLinkContext) {
        const int linkAt = int(text.mid(start, from - start).simplified().size());
        // About a third of the limit goes before the link. The other bound stops the window from
        // running past the sentence's end, and the 2 leaves room for the ellipses.
        const int first = std::max(
            0, std::min(linkAt - kMaxLinkContext / 3, int(sentence.size()) - kMaxLinkContext + 2));
        sentence = (first > 0 ? QStringLiteral("…") : QString()) +
                   sentence.mid(first, kMaxLinkContext - 2).trimmed() + QStringLiteral("…");
    }
    return sentence;
}

} // namespace

std::vector<NoteLink> BranchLinksIn(const QString& richText)
{
    std::vector<NoteLink> links;
    if (!MayLinkToBranches(richText))
        return links;
    QTextDocument document;
    document.setUndoRedoEnabled(false);
    document.setHtml(FlattenDeepNesting(richText));
    // Only the first link to a key is listed; this also skips the later fragments of a link split
    // by formatting.
    QSet<QString> seen;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString key = BranchLinkTarget(fragment.charFormat().anchorHref());
            if (key.isEmpty() || seen.contains(key))
                continue;
            seen.insert(key);
            const int from = fragment.position() - block.position();
            // Line separators are replaced one for one, so the fragment's offsets still fit.
            links.push_back(
                {key, SentenceAround(block.text().replace(QChar::LineSeparator, QLatin1Char(' ')),
                                     from, from + fragment.length())});
        }
    return links;
}

QString RetargetBranchLinks(const QString& richText, const QHash<QString, QString>& keys)
{
    if (keys.isEmpty() || !MayLinkToBranches(richText))
        return richText;
    // The scheme is spelled out again here and must match BranchLinkScheme.
    static const QRegularExpression link(QStringLiteral("quillmar-branch:([^\"'\\s<>&]+)"));
    QString result;
    qsizetype last = 0;
    for (QRegularExpressionMatchIterator it = link.globalMatch(richText); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const auto to = keys.constFind(m.captured(1));
        if (to == keys.cend() || *to == m.captured(1))
            continue;
        // Copies up to the key, scheme included. Each key is replaced once, so two keys can be
        // swapped.
        result += QStringView(richText).mid(last, m.capturedStart(1) - last);
        result += *to;
        last = m.capturedEnd(1);
    }
    if (last == 0)
        return richText;
    result += QStringView(richText).mid(last);
    return result;
}

} // namespace quillmar::content
