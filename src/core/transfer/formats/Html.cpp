/*
 * Turns a row source into one self-contained HTML page, streamed to its path as it is made. A
 * first pass over the rows writes a nested table of contents from depths and titles; a second
 * loads one full row at a time, reduces its note to body markup and writes it as a section. Both
 * passes number rows by their place, so the contents, the section ids and the links between notes
 * agree only while the source keeps its order.
 */
#include "Html.h"

#include "RichNotes.h"
#include "SimpleNotes.h"
#include "model/RichText.h"

#include <QRegularExpression>
#include <QTextDocument>
#include <algorithm>
#include <optional>

namespace quillmar::transfer {

// A note's rich text for a page of ours: what Qt's document keeps of it (no scripts, frames,
// objects or event attributes), without pictures or styles loaded from elsewhere and without
// script links.
QString SafeNoteHtml(const TransferRow& row)
{
    // Rich text that is blank falls back to the plain text; with both empty the result is empty,
    // and WriteHtml leaves out the note's div.
    if (row.keywords.trimmed().isEmpty())
        return RichFromPlain(row.attributes);
    // Paragraphs of plain text go as they stand: they hold nothing to take out.
    if (const std::optional<SimpleNote> simple = ReadSimpleNote(row.keywords))
        return simple->body;
    QTextDocument document;
    document.setHtml(content::FlattenDeepNesting(row.keywords));
    MarkNoteBlocks(document); // a code box goes out as <pre>
    QString html = document.toHtml();
    const qsizetype bodyTag = html.indexOf(QLatin1String("<body"));
    const qsizetype bodyStart = bodyTag < 0 ? -1 : html.indexOf(QLatin1Char('>'), bodyTag);
    const qsizetype bodyEnd = html.lastIndexOf(QLatin1String("</body>"));
    // toHtml() gives a whole document, but the note goes inside a section of the page, so only
    // what stands between the body tags is kept.
    if (bodyStart >= 0 && bodyEnd > bodyStart)
        html = html.mid(bodyStart + 1, bodyEnd - bodyStart - 1);
    // The lookahead spares a picture whose src begins with data:, as its bytes are in the page
    // already.
    static const QRegularExpression outsidePicture(
        QStringLiteral("<img\\b(?![^>]*\\bsrc=\"data:)[^>]*>"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression scriptLink(
        QStringLiteral("href=\"\\s*(javascript|vbscript|data):[^\"]*\""),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression outsideStyle(QStringLiteral("url\\([^)]*\\)"),
                                                 QRegularExpression::CaseInsensitiveOption);
    html.remove(outsidePicture);
    html.replace(scriptLink, QStringLiteral("href=\"#\""));
    html.replace(outsideStyle, QStringLiteral("none"));
    return html.trimmed();
}

QString WriteHtml(const RowSource& rows, const QString& title, const QString& path,
                  const WriteStep& step)
{
    StreamedFile page(path);
    page.put(QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>") +
             title.toHtmlEscaped() +
             QStringLiteral(
                 "</title>\n<style>\nbody { font-family: sans-serif; max-width: 50em; margin: 2em "
                 "auto; padding: 0 1em; }\nnav ul { list-style: none; padding-left: 1.2em; }\n"
                 "section { margin-top: 1.5em; }\nli.unchecked::marker { content: \"\\2610  \"; }\n"
                 "li.checked::marker { content: \"\\2612  \"; }\n@media print { nav { "
                 "page-break-after: always; "
                 "} }\n</style>\n</head>\n<body>\n<h1>") +
             title.toHtmlEscaped() + QStringLiteral("</h1>\n<nav>\n"));
    // The table of contents: nested lists by depth.
    int level = -1;
    for (size_t i = 0; i < rows.size(); ++i) {
        const int depth = rows.depth(i);
        QString entry;
        // Level is the depth of the last entry, whose li stays open so that a deeper list can go
        // inside it. Depths 0, 1, 0 give ul li, ul li, then /li /ul /li before the third li.
        if (depth > level) {
            for (; level < depth; ++level)
                entry += QStringLiteral("<ul>\n");
        } else {
            entry += QStringLiteral("</li>\n");
            for (; level > depth; --level)
                entry += QStringLiteral("</ul>\n</li>\n");
        }
        // The title goes in last, so a "%1" within it is not taken for a placeholder.
        entry += QStringLiteral("<li><a href=\"#b%1\">%2</a>")
                     .arg(i + 1)
                     .arg(rows.title(i).toHtmlEscaped());
        page.put(entry);
    }
    QString end;
    for (; level >= 0; --level)
        end += QStringLiteral("</li>\n</ul>\n");
    page.put(end + QStringLiteral("</nav>\n"));
    // Links between the rows lead to the sections; the keys read only when a note links.
    std::optional<QHash<QString, size_t>> byKey;
    // The row at place 4 gives "#b5", the id its section gets below. An empty result makes
    // HtmlBranchLinks keep the link's text alone.
    const LinkTarget target = [&](const QString& key) {
        if (!byKey)
            byKey = RowsByKey(rows);
        const auto at = byKey->constFind(key);
        return at == byKey->cend() ? QString() : QStringLiteral("#b%1").arg(*at + 1);
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        // Asked before row i is read, when i sections are written.
        if (step && !step(qint64(i), qint64(rows.size()))) {
            page.discard();
            return WritingStopped();
        }
        const TransferRow row = rows.row(i);
        // The page title holds h1, so top rows start at h2; from depth 4 down all are h6.
        const int h = std::min(rows.depth(i) + 2, 6);
        QString section = QStringLiteral("<section id=\"b%1\">\n<h%2>%3</h%2>\n")
                              .arg(i + 1)
                              .arg(h)
                              .arg(row.title.toHtmlEscaped());
        const QString note = HtmlBranchLinks(SafeNoteHtml(row), target, rows);
        if (!note.isEmpty())
            section +=
                QStringLiteral("<div class=\"note\">\n") + note + QStringLiteral("\n</div>\n");
        section += QStringLiteral("</section>\n");
        page.put(section);
    }
    page.put(QStringLiteral("</body>\n</html>\n"));
    // A put that failed earlier shows only here, as put() returns nothing.
    return page.finish();
}

} // namespace quillmar::transfer
