#include "Common.h"

#include "model/NoteLinks.h"

#include <QHash>
#include <QRegularExpression>
#include <QTextDocument>

namespace quillmar::transfer {

namespace {

// Each row's depth below the first row (the top rows of an import are all at 0).
std::vector<int> Depths(const std::vector<TransferRow>& rows)
{
    std::vector<int> depths(rows.size(), 0);
    QHash<QString, int> depthOf;
    depthOf.reserve(qsizetype(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto parent = depthOf.constFind(rows[i].parentKey);
        depths[i] = i == 0 || parent == depthOf.cend() ? 0 : *parent + 1;
        depthOf.insert(rows[i].key, depths[i]);
    }
    return depths;
}

} // namespace

// Writes bytes to path in one piece (see StreamedFile).
QString WriteWhole(const QString& path, const QByteArray& bytes)
{
    StreamedFile file(path);
    file.put(QByteArrayView(bytes));
    return file.finish();
}

// The rich text of an imported note.
QString RichFromPlain(const QString& plain)
{
    return plain.isEmpty() ? QString() : Qt::convertFromPlainText(plain, Qt::WhiteSpacePre);
}

QString ImportedTopParent()
{
    return QStringLiteral("Imported");
}

RowList::RowList(const std::vector<TransferRow>& rows) : rows_(rows), depths_(Depths(rows)) {}

QString WritingStopped()
{
    return QStringLiteral("stopped");
}

QString SafeFileName(const QString& title)
{
    QString name;
    name.reserve(title.size());
    for (const QChar c : title) {
        if (c.unicode() < 0x20 || QStringLiteral("<>:\"/\\|?*").contains(c))
            name.append(QLatin1Char('_'));
        else
            name.append(c);
    }
    name = name.left(120).trimmed();
    while (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    name = name.trimmed();
    if (name.isEmpty())
        return QStringLiteral("Untitled");
    // Names Windows keeps for devices, with or without an extension.
    static const QRegularExpression reserved(
        QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])(\\..*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    if (reserved.match(name).hasMatch())
        name.append(QLatin1Char('_'));
    return name;
}

QHash<QString, size_t> RowsByKey(const RowSource& rows)
{
    QHash<QString, size_t> byKey;
    byKey.reserve(qsizetype(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i)
        byKey.insert(rows.key(i), i);
    return byKey;
}

namespace {

// Each match of link in text (capture keyAt: the branch's key, textAt: the link's text) made
// into what lead makes of the text and the target, or the text alone where there is none.
QString ReplaceBranchLinks(const QString& text, const QRegularExpression& link, int keyAt,
                           int textAt,
                           const std::function<QString(const QString&, const QString&)>& lead,
                           const LinkTarget& target, const RowSource& rows)
{
    if (!content::MayLinkToBranches(text))
        return text;
    QString result;
    qsizetype last = 0;
    for (QRegularExpressionMatchIterator it = link.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString to = target(m.captured(keyAt));
        result += QStringView(text).mid(last, m.capturedStart() - last);
        if (to.isEmpty()) {
            result += m.captured(textAt);
            ++rows.outsideLinks;
        } else {
            result += lead(m.captured(textAt), to);
        }
        last = m.capturedEnd();
    }
    result += QStringView(text).mid(last);
    return result;
}

} // namespace

QString HtmlBranchLinks(const QString& html, const LinkTarget& target, const RowSource& rows)
{
    static const QRegularExpression link(
        QStringLiteral("<a\\s+href=\"quillmar-branch:([^\"]*)\"[^>]*>((?:(?!</a>).)*)</a>"),
        QRegularExpression::DotMatchesEverythingOption);
    return ReplaceBranchLinks(
        html, link, 1, 2,
        [](const QString& text, const QString& to) {
            return QStringLiteral("<a href=\"") + to.toHtmlEscaped() + QStringLiteral("\">") +
                   text + QStringLiteral("</a>");
        },
        target, rows);
}

QString MarkdownBranchLinks(const QString& markdown, const LinkTarget& target,
                            const RowSource& rows)
{
    // [text](quillmar-branch:KEY): the text with its escapes, and brackets one level deep.
    static const QRegularExpression link(
        QStringLiteral("\\[((?:[^\\[\\]\\\\]|\\\\.|\\[[^\\]]*\\])*)\\]"
                       "\\(<?quillmar-branch:([^)\\s>]+)>?\\)"));
    return ReplaceBranchLinks(
        markdown, link, 2, 1,
        [](const QString& text, const QString& to) {
            return QLatin1Char('[') + text + QStringLiteral("](") + to + QLatin1Char(')');
        },
        target, rows);
}

} // namespace quillmar::transfer
