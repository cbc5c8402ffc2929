#include "Markdown.h"

#include "Html.h"
#include "RichNotes.h"
#include "SimpleNotes.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>
#include <algorithm>
#include <optional>

namespace quillmar::transfer {

namespace {

const QRegularExpression& HeadingLine()
{
    static const QRegularExpression heading(
        QStringLiteral("^ {0,3}(#{1,6})(?:[ \\t]+(.*?))?(?:[ \\t]+#+)?[ \\t]*$"));
    return heading;
}

const QRegularExpression& FenceLine()
{
    static const QRegularExpression fence(QStringLiteral("^ {0,3}(```|~~~)"));
    return fence;
}

// A note's text that a Markdown reader would take for HTML ("<b>", "</p>", "<!--") keeps
// its "<" as text; autolinks ("<https://...>") and code spans stay as they are.
QString EscapeHtmlStarts(const QString& line)
{
    static const QRegularExpression autolink(
        QStringLiteral("\\G<(?:[A-Za-z][A-Za-z0-9+.-]{1,31}:[^<>\\s]*|[^<>\\s@]+@[^<>\\s]+)>"));
    static const QRegularExpression entity(
        QStringLiteral("\\G&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[A-Za-z][A-Za-z0-9]{1,31});"));
    QString out;
    bool inCode = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == QLatin1Char('`'))
            inCode = !inCode;
        else if (!inCode && c == QLatin1Char('&') && (i == 0 || line[i - 1] != QLatin1Char('\\')) &&
                 entity.match(line, i).hasMatch())
            out += QLatin1Char('\\'); // "&amp;" stays text
        else if (!inCode && c == QLatin1Char('<') && (i == 0 || line[i - 1] != QLatin1Char('\\')) &&
                 i + 1 < line.size() &&
                 (line[i + 1].isLetter() || QStringLiteral("/!?").contains(line[i + 1])) &&
                 !autolink.match(line, i).hasMatch())
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// A heading's text as Markdown shows it: a backslash before punctuation is dropped.
QString UnescapeMarkdown(const QString& text)
{
    static const QString punctuation = QStringLiteral("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~");
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\') && i + 1 < text.size() &&
            punctuation.contains(text[i + 1]))
            ++i;
        out += text[i];
    }
    return out;
}

namespace {

bool isAsciiPunctuation(QChar c)
{
    return c.unicode() < 128 && QStringLiteral("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~").contains(c);
}

// The backslash a line of text needs at its start, so that it is no block mark: a heading,
// quote, list item, numbered item, rule, fence or setext underline. -1: none; else the index of
// the character to escape.
qsizetype lineStartMark(const QString& line, bool afterText)
{
    qsizetype lead = 0;
    while (lead < line.size() && lead < 3 && line[lead] == QLatin1Char(' '))
        ++lead;
    const QString rest = line.mid(lead);
    if (rest.isEmpty())
        return -1;
    static const QRegularExpression atx(QStringLiteral("^#{1,6}([ \t]|$)"));
    static const QRegularExpression bullet(QStringLiteral("^[-+*]([ \t]|$)"));
    static const QRegularExpression rule(QStringLiteral("^([-*_])([ \t]*\\1){2,}[ \t]*$"));
    static const QRegularExpression setext(QStringLiteral("^(=+|-+)[ \t]*$"));
    static const QRegularExpression fence(QStringLiteral("^(```|~~~)"));
    static const QRegularExpression numbered(QStringLiteral("^\\d{1,9}([.)])([ \t]|$)"));
    // An underline of "=" or "-" makes the line above a heading; there is none above the first.
    if (rest.front() == QLatin1Char('>') || atx.match(rest).hasMatch() ||
        bullet.match(rest).hasMatch() || rule.match(rest).hasMatch() ||
        (afterText && setext.match(rest).hasMatch()) || fence.match(rest).hasMatch())
        return lead;
    if (const QRegularExpressionMatch m = numbered.match(rest); m.hasMatch())
        return lead + m.capturedStart(1);
    return -1;
}

} // namespace

enum class EscapeMode { Paragraph, Heading, Inline };

// Where a line of text needs a backslash so that a CommonMark reader shows it as it stands:
// emphasis, code, links and images, HTML and entities, a backslash escape or hard break, and
// at a line's start (Paragraph) the block marks, or a heading's closing run of "#" (Heading).
// Inline: the characters within a paragraph whose blocks another writer lays out.
std::vector<qsizetype> escapePositions(const QString& line, EscapeMode mode, bool backticks,
                                       bool afterText = false, bool lastLine = true)
{
    static const QRegularExpression entity(
        QStringLiteral("\\G&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[A-Za-z][A-Za-z0-9]{1,31});"));
    static const QRegularExpression linkTail(QStringLiteral("\\G[^\\]]*\\][\\(\\[:]"));
    const qsizetype mark = mode == EscapeMode::Paragraph ? lineStartMark(line, afterText) : -1;
    qsizetype closing = -1;
    if (mode == EscapeMode::Heading) {
        qsizetype end = line.size();
        while (end > 0 && line[end - 1].isSpace())
            --end;
        qsizetype run = end;
        while (run > 0 && line[run - 1] == QLatin1Char('#'))
            --run;
        if (run < end && (run == 0 || line[run - 1].isSpace()))
            closing = run;
    }
    std::vector<qsizetype> at;
    for (qsizetype i = 0; i < line.size(); ++i) {
        bool escape = i == mark || i == closing;
        switch (line[i].unicode()) {
        case '\\':
            escape = escape || (i + 1 < line.size() && isAsciiPunctuation(line[i + 1])) ||
                     (mode == EscapeMode::Paragraph && i + 1 == line.size() && !lastLine);
            break;
        case '`':
            escape = escape || backticks;
            break;
        case '*':
        case '_': {
            // A run that can open emphasis is escaped whole; one that can only close has no
            // opener left to close.
            const QChar c = line[i];
            qsizetype run = i;
            while (run < line.size() && line[run] == c)
                ++run;
            const QChar before = i > 0 ? line[i - 1] : QChar(QLatin1Char(' '));
            const QChar after = run < line.size() ? line[run] : QChar(QLatin1Char(' '));
            const auto punct = [](QChar x) { return x.isPunct() || x.isSymbol(); };
            const bool left =
                !after.isSpace() && (!punct(after) || before.isSpace() || punct(before));
            const bool right =
                !before.isSpace() && (!punct(before) || after.isSpace() || punct(after));
            const bool opens = c == QLatin1Char('*') ? left : left && (!right || punct(before));
            for (qsizetype k = i; k < run; ++k)
                if (opens || k == mark || k == closing)
                    at.push_back(k);
            i = run - 1;
            continue;
        }
        case '[':
            escape = escape || linkTail.match(line, i + 1).hasMatch();
            break;
        case '<':
            escape =
                escape || (i + 1 < line.size() &&
                           (line[i + 1].isLetter() || QStringLiteral("/!?").contains(line[i + 1])));
            break;
        case '&':
            escape = escape || entity.match(line, i).hasMatch();
            break;
        default:
            break;
        }
        if (escape)
            at.push_back(i);
    }
    return at;
}

// Text that a CommonMark reader shows as it stands (see escapePositions): "Packing & gear" and
// "50% off!" stay as they are.
QString EscapeMarkdown(const QString& text, bool heading)
{
    const bool backticks = text.count(QLatin1Char('`')) > 1;
    const QStringList lines = text.split(QLatin1Char('\n'));
    QStringList out;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString& line = lines[n];
        QString escaped = line;
        const std::vector<qsizetype> at =
            escapePositions(line, heading ? EscapeMode::Heading : EscapeMode::Paragraph, backticks,
                            n > 0 && !lines[n - 1].trimmed().isEmpty(), n + 1 == lines.size());
        for (auto i = at.crbegin(); i != at.crend(); ++i)
            escaped.insert(*i, QLatin1Char('\\'));
        out << escaped;
    }
    return out.join(QLatin1Char('\n'));
}

// A note of plain paragraphs in Markdown (see ReadSimpleNote): each line escaped as
// EscapeMarkdown does, a line break a hard break, bold and italic runs between "**" and "*".
// nullopt when a run's emphasis could read otherwise (it starts or ends with other than a
// letter or digit, touches another run, or shares its line with a "*" or "_").
std::optional<QString> SimpleNoteMarkdown(const SimpleNote& note)
{
    QStringList blocks; // paragraphs of Markdown
    for (const std::vector<SimpleRun>& runs : note.paragraphs) {
        std::vector<std::vector<SimpleRun>> lines(1);
        qsizetype ticks = 0;
        for (const SimpleRun& run : runs) {
            ticks += run.text.count(QLatin1Char('`'));
            const QStringList parts = run.text.split(QLatin1Char('\n'));
            for (qsizetype k = 0; k < parts.size(); ++k) {
                if (k > 0)
                    lines.emplace_back();
                if (!parts[k].isEmpty())
                    lines.back().push_back({parts[k], run.bold, run.italic});
            }
        }
        QStringList out;
        for (size_t n = 0; n < lines.size(); ++n) {
            QString text;
            for (const SimpleRun& run : lines[n])
                text += run.text;
            const bool breakFollows =
                n + 1 < lines.size() && !text.trimmed().isEmpty() && !lines[n + 1].empty();
            const std::vector<qsizetype> escapes = escapePositions(
                text, EscapeMode::Paragraph, ticks > 1,
                n > 0 && !out.isEmpty() && !out.back().trimmed().isEmpty(), !breakFollows);
            // The marks before each position of text (closing ones first).
            std::vector<QString> marks(size_t(text.size()) + 1);
            qsizetype start = 0;
            qsizetype lastEnd = -1; // where the last emphasis closed
            for (const SimpleRun& run : lines[n]) {
                qsizetype from = start;
                qsizetype to = start + run.text.size();
                start = to;
                while (from < to && text[from].isSpace())
                    ++from;
                while (to > from && text[to - 1].isSpace())
                    --to;
                if ((!run.bold && !run.italic) || from == to)
                    continue;
                if (!text[from].isLetterOrNumber() || !text[to - 1].isLetterOrNumber() ||
                    from == lastEnd || text.contains(QLatin1Char('*')) ||
                    text.contains(QLatin1Char('_')))
                    return std::nullopt;
                const QString mark = run.bold && run.italic ? QStringLiteral("***")
                                     : run.bold             ? QStringLiteral("**")
                                                            : QStringLiteral("*");
                marks[size_t(from)] += mark;
                marks[size_t(to)] += mark;
                lastEnd = to;
            }
            QString line;
            size_t e = 0;
            for (qsizetype i = 0; i <= text.size(); ++i) {
                line += marks[size_t(i)];
                if (i == text.size())
                    break;
                if (e < escapes.size() && escapes[e] == i) {
                    line += QLatin1Char('\\');
                    ++e;
                }
                line += text[i];
            }
            while (line.endsWith(QLatin1Char(' ')))
                line.chop(1);
            if (breakFollows)
                line += QLatin1Char('\\');
            out << line;
        }
        // Empty lines part the paragraph's blocks.
        QString block;
        for (const QString& line : std::as_const(out)) {
            if (line.isEmpty()) {
                if (!block.isEmpty())
                    blocks << block;
                block.clear();
            } else {
                block += block.isEmpty() ? line : QLatin1Char('\n') + line;
            }
        }
        if (!block.isEmpty())
            blocks << block;
    }
    return blocks.join(QStringLiteral("\n\n"));
}

// Before Qt's Markdown writer (which writes text as it stands): the characters of each
// paragraph's text that would read as Markdown get their backslash, code left alone; so do
// the block marks at the start of a plain paragraph's lines (list items and headings start
// with marks of Qt's own).
void EscapeDocumentText(QTextDocument& document)
{
    std::vector<int> positions;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().nonBreakableLines())
            continue; // a code block
        const bool plain = !block.textList() && block.blockFormat().headingLevel() == 0;
        const QString text = block.text();
        const bool backticks = text.count(QLatin1Char('`')) > 1;
        // A paragraph's lines: Qt writes a line break inside it as a new line.
        const QStringList lines = text.split(QChar::LineSeparator);
        int offset = 0;
        for (qsizetype n = 0; n < lines.size(); ++n) {
            const std::vector<qsizetype> at =
                escapePositions(lines[n], plain ? EscapeMode::Paragraph : EscapeMode::Inline,
                                backticks, n > 0 && !lines[n - 1].trimmed().isEmpty(), true);
            for (const qsizetype i : at) {
                const int position = block.position() + offset + int(i);
                QTextCursor after(&document);
                after.setPosition(position + 1);
                if (!IsCodeFormat(after.charFormat()))
                    positions.push_back(position);
            }
            offset += int(lines[n].size()) + 1;
        }
    }
    for (auto p = positions.crbegin(); p != positions.crend(); ++p) {
        QTextCursor cursor(&document);
        cursor.setPosition(*p);
        cursor.insertText(QStringLiteral("\\"));
    }
}

// Qt's writer puts a run's emphasis marks around the spaces at its ends too ("Hello** bold**"),
// which a reader then shows as text: those spaces are made plain first.
void PlainSpacesAtEmphasisEnds(QTextDocument& document)
{
    std::vector<std::pair<int, int>> spaces; // from, to
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.fontWeight() < QFont::Bold && !format.fontItalic() &&
                !format.fontStrikeOut())
                continue;
            const QString text = fragment.text();
            int lead = 0;
            while (lead < text.size() && text[lead].isSpace())
                ++lead;
            int trail = 0;
            while (trail < text.size() - lead && text[text.size() - 1 - trail].isSpace())
                ++trail;
            const int at = fragment.position();
            if (lead > 0)
                spaces.emplace_back(at, at + lead);
            if (trail > 0)
                spaces.emplace_back(at + int(text.size()) - trail, at + int(text.size()));
        }
    QTextCharFormat plain;
    plain.setFontWeight(QFont::Normal);
    plain.setFontItalic(false);
    plain.setFontStrikeOut(false);
    for (const auto& [from, to] : spaces) {
        QTextCursor cursor(&document);
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(plain);
    }
}

} // namespace

// A note in Markdown: its rich text (what the HTML export keeps of it) through Qt's Markdown
// writer, else its plain text escaped so that it shows as written.
QString NoteMarkdown(const TransferRow& row)
{
    if (!row.keywords.trimmed().isEmpty()) {
        if (const std::optional<SimpleNote> simple = ReadSimpleNote(row.keywords))
            if (std::optional<QString> markdown = SimpleNoteMarkdown(*simple))
                return *markdown;
        QTextDocument document;
        document.setHtml(SafeNoteHtml(row));
        MarkNoteBlocks(document);
        if (document.toPlainText().trimmed().isEmpty())
            return {};
        PlainSpacesAtEmphasisEnds(document);
        EscapeDocumentText(document);
        // Qt's writer leaves a paragraph starting with "#" as it is: escaped, it stays text;
        // so do list marks at a line's start, in a note that has no lists.
        bool lists = false;
        // The note's own headings, as Qt's writer writes them: those lines stay headings.
        QStringList headings;
        // Whether each code box is inside a quote: Qt's writer puts a quote's "> " before the
        // lines of a code box right after it too, which would pull the code into the quote.
        std::vector<bool> quotedCode;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            if (IsCodeBox(block.blockFormat()) &&
                !(block.previous().isValid() && IsCodeBox(block.previous().blockFormat())))
                quotedCode.push_back(QuoteLevel(block.blockFormat()) > 0);
            lists = lists || block.textList() != nullptr;
            if (const int level = block.blockFormat().headingLevel(); level > 0)
                headings << QString(level, QLatin1Char('#')) + QLatin1Char(' ') +
                                block.text().trimmed();
        }
        static const QRegularExpression listMark(
            QStringLiteral("^( {0,3})([-+*]|\\d+[.)])(\\s|$)"));
        QStringList lines = document.toMarkdown().trimmed().split(QLatin1Char('\n'));
        bool inFence = false;
        size_t fences = 0;
        QString notQuote; // the "> " Qt's writer put wrongly before the code box's lines
        static const QRegularExpression quotedFence(QStringLiteral("^((?:> ?)+) {0,3}(```|~~~)"));
        for (QString& line : lines) {
            const QRegularExpressionMatch quoted = quotedFence.match(line);
            if (!inFence && quoted.hasMatch() && fences < quotedCode.size() && !quotedCode[fences])
                notQuote = quoted.captured(1);
            if (!notQuote.isEmpty() && line.startsWith(notQuote))
                line.remove(0, notQuote.size());
            if (FenceLine().match(line).hasMatch() || quoted.hasMatch()) {
                if (!inFence)
                    ++fences;
                else
                    notQuote.clear();
                inFence = !inFence;
                continue;
            }
            if (inFence)
                continue;
            if (HeadingLine().match(line).hasMatch() && !headings.removeOne(line.trimmed()))
                line.insert(line.indexOf(QLatin1Char('#')), QLatin1Char('\\'));
            if (const QRegularExpressionMatch mark = listMark.match(line);
                !lists && mark.hasMatch())
                line.insert(mark.capturedEnd(2) - 1, QLatin1Char('\\'));
            // Qt writes a table's delimiter row with one "-" a cell, which Qt's own reader
            // (md4c) does not take for a table: three, as GitHub writes them.
            static const QRegularExpression delimiterRow(
                QStringLiteral("^\\|(?:\\s*:?-+:?\\s*\\|)+\\s*$"));
            if (delimiterRow.match(line).hasMatch()) {
                static const QRegularExpression dashes(QStringLiteral("-+"));
                line.replace(dashes, QStringLiteral("---"));
                continue;
            }
            line = EscapeHtmlStarts(line);
        }
        return lines.join(QLatin1Char('\n'));
    }
    QString plain = row.attributes.trimmed();
    plain.remove(QLatin1Char('\r'));
    // Markdown joins the lines of a paragraph: a line followed by another ends with a hard
    // break instead.
    QStringList lines = EscapeMarkdown(plain, false).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        if (!lines[i].trimmed().isEmpty() && !lines[i + 1].trimmed().isEmpty())
            lines[i] += QLatin1Char('\\');
    return lines.join(QLatin1Char('\n'));
}

QString Heading(int depth, const QString& title)
{
    const QString marks(std::min(depth + 1, 6), QLatin1Char('#'));
    const QString flat =
        EscapeMarkdown(QString(title).replace(QLatin1Char('\n'), QLatin1Char(' ')), true);
    return flat.isEmpty() ? marks : marks + QLatin1Char(' ') + flat;
}

namespace {

// The rows as Markdown, given to put a row at a time; false when step stopped it.
// The anchor of each row's heading as GitHub and most viewers make them: the title in lower
// case, without punctuation, spaces as hyphens, and "-1", "-2" after a repeated one.
std::vector<QString> HeadingAnchors(const RowSource& rows)
{
    static const QRegularExpression dropped(QStringLiteral("[^\\p{L}\\p{N}\\p{M} _-]"));
    std::vector<QString> anchors;
    anchors.reserve(rows.size());
    QHash<QString, int> used;
    for (size_t i = 0; i < rows.size(); ++i) {
        QString anchor = rows.title(i).replace(QLatin1Char('\n'), QLatin1Char(' ')).toLower();
        anchor.remove(dropped).replace(QLatin1Char(' '), QLatin1Char('-'));
        int& times = used[anchor];
        anchors.push_back(times == 0 ? anchor : anchor + QStringLiteral("-%1").arg(times));
        ++times;
    }
    return anchors;
}

bool PutMarkdown(const RowSource& rows, const std::function<void(const QString&)>& put,
                 const WriteStep& step)
{
    // Links between the rows lead to the headings; made only when a note links.
    std::optional<QHash<QString, size_t>> byKey;
    std::vector<QString> anchors;
    const LinkTarget target = [&](const QString& key) {
        if (!byKey) {
            byKey = RowsByKey(rows);
            anchors = HeadingAnchors(rows);
        }
        const auto at = byKey->constFind(key);
        return at == byKey->cend() ? QString() : QLatin1Char('#') + anchors[*at];
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        if (step && !step(qint64(i), qint64(rows.size())))
            return false;
        const TransferRow row = rows.row(i);
        QString text = Heading(rows.depth(i), row.title) + QStringLiteral("\n\n");
        const QString note = MarkdownBranchLinks(NoteMarkdown(row), target, rows);
        if (!note.isEmpty())
            text += note + QStringLiteral("\n\n");
        put(text);
    }
    return true;
}

} // namespace

QString MarkdownText(const RowSource& rows, const WriteStep& step)
{
    QString text;
    if (!PutMarkdown(
            rows, [&text](const QString& part) { text += part; }, step))
        return QString();
    return text;
}

QString WriteMarkdownFile(const RowSource& rows, const QString& path, const WriteStep& step)
{
    StreamedFile file(path);
    if (!PutMarkdown(
            rows, [&file](const QString& part) { file.put(part); }, step)) {
        file.discard();
        return WritingStopped();
    }
    return file.finish();
}

namespace {

// The lines of a paragraph joined into one: Markdown shows a line break inside a paragraph as
// a space, and Qt's reader takes time in the square of a paragraph's lines. Lines that start
// a block of their own (a heading, a list item, a quote, a fence, a table row, HTML, code),
// and lines after a hard break, stay as they are.
QStringList JoinSoftBreaks(const QStringList& lines)
{
    static const QRegularExpression blockStart(
        QStringLiteral("^(\\s*$| {4}|\\t| {0,3}([>#<|]|[-+*](\\s|$)|\\d{1,9}[.)](\\s|$)|[-=_*]{2,}"
                       "|```|~~~))"));
    QStringList out;
    bool joinable = false; // the last line out is a paragraph's
    bool inFence = false;
    for (const QString& line : lines) {
        if (FenceLine().match(line).hasMatch())
            inFence = !inFence;
        const bool starts = inFence || blockStart.match(line).hasMatch();
        const QString& last = out.isEmpty() ? line : out.last();
        if (joinable && !starts && !last.endsWith(QStringLiteral("  ")) &&
            !last.endsWith(QLatin1Char('\\'))) {
            out.last() += QLatin1Char(' ') + line.trimmed();
            continue;
        }
        out << line;
        const QString head = line.trimmed();
        joinable = !inFence && !head.isEmpty() && !head.startsWith(QLatin1Char('#')) &&
                   !head.startsWith(QLatin1Char('<')) && !head.startsWith(QLatin1Char('|')) &&
                   !line.startsWith(QStringLiteral("    ")) &&
                   !line.startsWith(QLatin1Char('\t')) && !FenceLine().match(line).hasMatch();
    }
    return out;
}

} // namespace

OutlineRead ReadMarkdown(const QString& path)
{
    OutlineRead read;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        read.error = file.errorString();
        return read;
    }
    const QString text = QString::fromUtf8(file.readAll());
    const QRegularExpression& heading = HeadingLine();
    const QRegularExpression& fence = FenceLine();
    struct Open
    {
        int level;
        QString key;
    };
    std::vector<Open> open;
    QStringList body;
    int number = 0;
    auto finishNote = [&read, &body] {
        const QString markdown = JoinSoftBreaks(body).join(QLatin1Char('\n')).trimmed();
        body.clear();
        if (read.rows.empty() || markdown.isEmpty())
            return;
        QTextDocument document;
        SetMarkdown(document, markdown);
        MarkCodeFonts(document);
        read.rows.back().attributes = document.toPlainText();
        read.rows.back().keywords = document.toHtml();
    };
    auto addRow = [&](int level, const QString& title) {
        finishNote();
        while (!open.empty() && open.back().level >= level)
            open.pop_back();
        TransferRow row;
        row.key = QStringLiteral("M%1").arg(++number);
        row.parentKey = open.empty() ? ImportedTopParent() : open.back().key;
        row.title = title;
        read.rows.push_back(row);
        open.push_back({level, row.key});
    };
    bool inFence = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (fence.match(line).hasMatch())
            inFence = !inFence;
        const QRegularExpressionMatch match =
            inFence ? QRegularExpressionMatch() : heading.match(line);
        if (!inFence && match.hasMatch()) {
            addRow(int(match.captured(1).size()), UnescapeMarkdown(match.captured(2).trimmed()));
            continue;
        }
        if (read.rows.empty() && !line.trimmed().isEmpty()) {
            // The text before any heading: a first branch of its own, beside the headings.
            addRow(0, QFileInfo(path).completeBaseName());
            open.clear();
        }
        body << line;
    }
    finishNote();
    if (read.rows.empty())
        read.error = QStringLiteral("The Markdown file holds no text.");
    return read;
}

} // namespace quillmar::transfer
