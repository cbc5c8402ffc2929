#include "Exchange.h"
#include "OtherPrograms.h"
#include "SimpleNotes.h"
#include "model/RichText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <unistd.h>
#endif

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

// XML 1.0 cannot carry most control characters, even escaped: they are left out.
QString XmlSafe(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x20 || u == u'\t' || u == u'\n' || u == u'\r')
            if (u != 0xFFFE && u != 0xFFFF)
                out.append(c);
    }
    return out;
}

// A file written as it is made: every write is checked, a short one as much as a failed one,
// and a failure (a full disk, a size limit) or a stop leaves nothing at its path.
class StreamedFile
{
public:
    explicit StreamedFile(const QString& path) : file_(path)
    {
        written_ = file_.open(QIODevice::WriteOnly);
    }
    void put(QByteArrayView bytes)
    {
        written_ = written_ && file_.write(bytes.data(), bytes.size()) == bytes.size();
    }
    void put(const QString& text) { put(QByteArrayView(text.toUtf8())); }
    // Empty when the file is whole at its path; else why not.
    QString finish()
    {
        if (!file_.isOpen())
            return file_.errorString();
        if (!written_ || !file_.flush()) {
            const QString why = file_.errorString();
            discard();
            return why.isEmpty() ? QStringLiteral("the file could not be written whole") : why;
        }
        return file_.commit() ? QString() : file_.errorString();
    }
    void discard()
    {
        file_.cancelWriting();
        file_.commit(); // discards the temporary file
    }
    QSaveFile& device() { return file_; }

private:
    QSaveFile file_;
    bool written_ = false;
};

// Writes bytes to path in one piece (see StreamedFile).
QString WriteWhole(const QString& path, const QByteArray& bytes)
{
    StreamedFile file(path);
    file.put(QByteArrayView(bytes));
    return file.finish();
}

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

QString SafeNoteHtml(const TransferRow& row);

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
    const auto isCode = [](const QTextCharFormat& f) {
        const QStringList families = f.fontFamilies().toStringList();
        return f.fontFixedPitch() ||
               families.contains(QStringLiteral("monospace"), Qt::CaseInsensitive) ||
               (!families.isEmpty() && CodeFontFamilies().contains(families.front()));
    };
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
                if (!isCode(after.charFormat()))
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
        if (document.toPlainText().trimmed().isEmpty())
            return {};
        PlainSpacesAtEmphasisEnds(document);
        EscapeDocumentText(document);
        // Qt's writer leaves a paragraph starting with "#" as it is: escaped, it stays text;
        // so do list marks at a line's start, in a note that has no lists.
        bool lists = false;
        for (QTextBlock block = document.begin(); block.isValid() && !lists; block = block.next())
            lists = block.textList() != nullptr;
        static const QRegularExpression listMark(
            QStringLiteral("^( {0,3})([-+*]|\\d+[.)])(\\s|$)"));
        QStringList lines = document.toMarkdown().trimmed().split(QLatin1Char('\n'));
        bool inFence = false;
        for (QString& line : lines) {
            if (FenceLine().match(line).hasMatch()) {
                inFence = !inFence;
                continue;
            }
            if (inFence)
                continue;
            if (HeadingLine().match(line).hasMatch())
                line.insert(line.indexOf(QLatin1Char('#')), QLatin1Char('\\'));
            if (const QRegularExpressionMatch mark = listMark.match(line);
                !lists && mark.hasMatch())
                line.insert(mark.capturedEnd(2) - 1, QLatin1Char('\\'));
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

// The rich text of an imported note.
QString RichFromPlain(const QString& plain)
{
    return plain.isEmpty() ? QString() : Qt::convertFromPlainText(plain, Qt::WhiteSpacePre);
}

} // namespace

QString ImportedTopParent()
{
    return QStringLiteral("Imported");
}

RowList::RowList(const std::vector<TransferRow>& rows) : rows_(rows), depths_(Depths(rows)) {}

QString WritingStopped()
{
    return QStringLiteral("stopped");
}

QString WriteOpml(const RowSource& rows, const QString& title, const QDateTime& created,
                  const QString& path, const WriteStep& step)
{
    // Written straight to the file: a whole outline is never held twice.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    QXmlStreamWriter xml(&file);
    // Indented by hand, two spaces a level up to a cap: a very deep outline must not make
    // the file grow with the square of its depth.
    constexpr int kMaxIndentLevel = 40;
    auto newLine = [&xml](qsizetype level) {
        xml.writeCharacters(
            QLatin1Char('\n') +
            QString(std::min<qsizetype>(level, kMaxIndentLevel) * 2, QLatin1Char(' ')));
    };
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("opml"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("2.0"));
    newLine(1);
    xml.writeStartElement(QStringLiteral("head"));
    newLine(2);
    xml.writeTextElement(QStringLiteral("title"), XmlSafe(title));
    newLine(2);
    // RFC 822, as OPML asks.
    xml.writeTextElement(
        QStringLiteral("dateCreated"),
        QLocale::c().toString(created.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")) +
            QStringLiteral(" GMT"));
    newLine(1);
    xml.writeEndElement();
    newLine(1);
    xml.writeStartElement(QStringLiteral("body"));
    // The outline elements still open.
    int open = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (step && !step(qint64(i), qint64(rows.size()))) {
            file.cancelWriting();
            file.commit(); // discards the temporary file
            return WritingStopped();
        }
        const TransferRow row = rows.row(i);
        for (; open > rows.depth(i); --open)
            xml.writeEndElement();
        newLine(open + 2);
        xml.writeStartElement(QStringLiteral("outline"));
        xml.writeAttribute(QStringLiteral("text"), XmlSafe(row.title));
        if (!row.attributes.isEmpty())
            xml.writeAttribute(QStringLiteral("_note"), XmlSafe(row.attributes));
        if (row.sorted)
            xml.writeAttribute(QStringLiteral("quillmarSorted"), QStringLiteral("1"));
        ++open;
    }
    for (; open > 0; --open)
        xml.writeEndElement();
    newLine(1);
    xml.writeEndElement(); // body
    newLine(0);
    xml.writeEndElement(); // opml
    xml.writeCharacters(QStringLiteral("\n"));
    xml.writeEndDocument();
    if (xml.hasError() || !file.flush()) {
        const QString why = file.errorString();
        file.cancelWriting();
        file.commit(); // discards the temporary file
        return why.isEmpty() ? QStringLiteral("the file could not be written") : why;
    }
    return file.commit() ? QString() : file.errorString();
}

OutlineRead ReadOpml(const QString& path)
{
    OutlineRead read;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        read.error = file.errorString();
        return read;
    }
    QXmlStreamReader xml(&file);
    bool seenRoot = false;
    bool inBody = false;
    QStringList open; // keys of the outline elements open, innermost last
    int number = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::DTD) {
            // OPML needs none; a document type is where entity tricks live.
            read.error = QStringLiteral("The file declares a document type, which an OPML file "
                                        "does not; it was not read.");
            read.rows.clear();
            return read;
        }
        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = xml.name();
            if (!seenRoot) {
                seenRoot = true;
                if (name != QLatin1String("opml")) {
                    read.error = QStringLiteral("The file is not an OPML outline (it starts with "
                                                "<%1>).")
                                     .arg(name.toString());
                    return read;
                }
                continue;
            }
            if (name == QLatin1String("body") && open.isEmpty()) {
                inBody = true;
                continue;
            }
            if (!inBody || name != QLatin1String("outline"))
                continue;
            const QXmlStreamAttributes attributes = xml.attributes();
            TransferRow row;
            row.key = QStringLiteral("O%1").arg(++number);
            row.parentKey = open.isEmpty() ? ImportedTopParent() : open.last();
            row.title = attributes.hasAttribute(QLatin1String("text"))
                            ? attributes.value(QLatin1String("text")).toString()
                            : attributes.value(QLatin1String("title")).toString();
            row.title.replace(QLatin1Char('\n'), QLatin1Char(' '));
            row.attributes = attributes.value(QLatin1String("_note")).toString();
            row.keywords = RichFromPlain(row.attributes);
            row.sorted = attributes.value(QLatin1String("quillmarSorted")) == QLatin1String("1");
            read.rows.push_back(std::move(row));
            open << read.rows.back().key;
        } else if (token == QXmlStreamReader::EndElement) {
            if (xml.name() == QLatin1String("outline") && inBody && !open.isEmpty())
                open.removeLast();
            else if (xml.name() == QLatin1String("body"))
                inBody = false;
        }
    }
    if (xml.hasError()) {
        read.rows.clear();
        read.error = seenRoot ? QStringLiteral("The OPML file is damaged (line %1: %2).")
                                    .arg(xml.lineNumber())
                                    .arg(xml.errorString())
                              : QStringLiteral("The file is not an OPML outline (it is not XML).");
        return read;
    }
    if (read.rows.empty())
        read.error = QStringLiteral("The OPML file holds no outline.");
    return read;
}

namespace {

// The rows as Markdown, given to put a row at a time; false when step stopped it.
bool PutMarkdown(const RowSource& rows, const std::function<void(const QString&)>& put,
                 const WriteStep& step)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        if (step && !step(qint64(i), qint64(rows.size())))
            return false;
        const TransferRow row = rows.row(i);
        QString text = Heading(rows.depth(i), row.title) + QStringLiteral("\n\n");
        const QString note = NoteMarkdown(row);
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

namespace {

// What a folder export made, removed again when it fails: no cut or missing part of a branch
// is left under the asked name.
struct MadeEntries
{
    QStringList files;
    QStringList folders; // in the order made
    bool kept = false;
    ~MadeEntries()
    {
        if (kept)
            return;
        for (const QString& file : std::as_const(files))
            QFile::remove(file);
        for (auto it = folders.crbegin(); it != folders.crend(); ++it)
            QDir().rmdir(*it);
    }
    bool mkpath(const QString& path)
    {
        if (QFileInfo(path).isDir())
            return true;
        // The folders made here, outermost first.
        QStringList made;
        for (QString at = QDir::cleanPath(QDir(path).absolutePath());
             !at.isEmpty() && !QFileInfo::exists(at); at = QFileInfo(at).path())
            made.prepend(at);
        if (!QDir().mkpath(path))
            return false;
        folders += made;
        return true;
    }
};

} // namespace

namespace {

// A file that is not there yet is written in place (a failed export removes it again); one
// that is there already goes through WriteWhole, so that a failure leaves its old text. Not
// synced one by one: a folder export syncs its files together at the end (SyncFolder), where
// a sync per file cost more than the rest of the export.
QString WriteNewFile(const QString& path, const QByteArray& bytes, bool* existed)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *existed = QFileInfo::exists(path);
        return *existed ? WriteWhole(path, bytes) : file.errorString();
    }
    *existed = false;
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString why = file.errorString();
        return why.isEmpty() ? QStringLiteral("the file could not be written whole") : why;
    }
    file.close();
    return file.error() == QFileDevice::NoError ? QString() : file.errorString();
}

// What was written under folder is on the disk, or false.
bool SyncFolder(const QString& folder)
{
#ifdef Q_OS_LINUX
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    const bool synced = ::syncfs(fd) == 0;
    ::close(fd);
    return synced;
#else
    Q_UNUSED(folder);
    return true;
#endif
}

} // namespace

QString WriteMarkdownFolder(const RowSource& rows, const QString& folder, const WriteStep& step)
{
    MadeEntries made;
    if (!made.mkpath(folder))
        return QStringLiteral("the folder %1 cannot be made").arg(folder);
    // The folder the rows below the last branch of each depth go into.
    std::vector<QString> folderAt;
    QHash<QString, QSet<QString>> taken; // a folder → names used there, in lower case
    for (size_t i = 0; i < rows.size(); ++i) {
        if (step && !step(qint64(i), qint64(rows.size())))
            return WritingStopped(); // what was made goes again
        const TransferRow row = rows.row(i);
        const int depth = rows.depth(i);
        const QString where =
            depth == 0 || size_t(depth) > folderAt.size() ? folder : folderAt[size_t(depth) - 1];
        const bool branch = i + 1 < rows.size() && rows.depth(i + 1) > depth;
        const QString base = SafeFileName(row.title);
        QSet<QString>& used = taken[where];
        QString name = branch ? base : base + QStringLiteral(".md");
        for (int n = 2; used.contains(name.toLower()); ++n)
            name = branch ? QStringLiteral("%1 (%2)").arg(base).arg(n)
                          : QStringLiteral("%1 (%2).md").arg(base).arg(n);
        used.insert(name.toLower());
        const QString target = QDir(where).filePath(name);
        QString file = target;
        if (branch) {
            if (!made.mkpath(target))
                return QStringLiteral("the folder %1 cannot be made").arg(target);
            folderAt.resize(size_t(depth) + 1);
            folderAt[size_t(depth)] = target;
            taken[target].insert(QStringLiteral("index.md"));
            file = QDir(target).filePath(QStringLiteral("index.md"));
        }
        QString text = Heading(0, row.title) + QStringLiteral("\n");
        const QString note = NoteMarkdown(row);
        if (!note.isEmpty())
            text += QLatin1Char('\n') + note + QLatin1Char('\n');
        bool existed = false;
        const QString error = WriteNewFile(file, text.toUtf8(), &existed);
        if (!existed)
            made.files << file;
        if (!error.isEmpty())
            return file + QStringLiteral(": ") + error;
    }
    if (!SyncFolder(folder))
        return QStringLiteral("the files could not be written to the disk");
    made.kept = true;
    return {};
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

namespace {

// A note's rich text for a page of ours: what Qt's document keeps of it (no scripts, frames,
// objects or event attributes), without pictures or styles loaded from elsewhere and without
// script links.
QString SafeNoteHtml(const TransferRow& row)
{
    if (row.keywords.trimmed().isEmpty())
        return RichFromPlain(row.attributes);
    // Paragraphs of plain text go as they stand: they hold nothing to take out.
    if (const std::optional<SimpleNote> simple = ReadSimpleNote(row.keywords))
        return simple->body;
    QTextDocument document;
    document.setHtml(content::FlattenDeepNesting(row.keywords));
    QString html = document.toHtml();
    const qsizetype bodyTag = html.indexOf(QLatin1String("<body"));
    const qsizetype bodyStart = bodyTag < 0 ? -1 : html.indexOf(QLatin1Char('>'), bodyTag);
    const qsizetype bodyEnd = html.lastIndexOf(QLatin1String("</body>"));
    if (bodyStart >= 0 && bodyEnd > bodyStart)
        html = html.mid(bodyStart + 1, bodyEnd - bodyStart - 1);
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

} // namespace

QString WriteHtml(const RowSource& rows, const QString& title, const QString& path,
                  const WriteStep& step)
{
    StreamedFile page(path);
    page.put(QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>") +
             title.toHtmlEscaped() +
             QStringLiteral(
                 "</title>\n<style>\nbody { font-family: sans-serif; max-width: 50em; margin: 2em "
                 "auto; padding: 0 1em; }\nnav ul { list-style: none; padding-left: 1.2em; }\n"
                 "section { margin-top: 1.5em; }\n@media print { nav { page-break-after: always; "
                 "} }\n</style>\n</head>\n<body>\n<h1>") +
             title.toHtmlEscaped() + QStringLiteral("</h1>\n<nav>\n"));
    // The table of contents: nested lists by depth.
    int level = -1;
    for (size_t i = 0; i < rows.size(); ++i) {
        const int depth = rows.depth(i);
        QString entry;
        if (depth > level) {
            for (; level < depth; ++level)
                entry += QStringLiteral("<ul>\n");
        } else {
            entry += QStringLiteral("</li>\n");
            for (; level > depth; --level)
                entry += QStringLiteral("</ul>\n</li>\n");
        }
        entry += QStringLiteral("<li><a href=\"#b%1\">%2</a>")
                     .arg(i + 1)
                     .arg(rows.title(i).toHtmlEscaped());
        page.put(entry);
    }
    QString end;
    for (; level >= 0; --level)
        end += QStringLiteral("</li>\n</ul>\n");
    page.put(end + QStringLiteral("</nav>\n"));
    for (size_t i = 0; i < rows.size(); ++i) {
        if (step && !step(qint64(i), qint64(rows.size()))) {
            page.discard();
            return WritingStopped();
        }
        const TransferRow row = rows.row(i);
        const int h = std::min(rows.depth(i) + 2, 6);
        QString section = QStringLiteral("<section id=\"b%1\">\n<h%2>%3</h%2>\n")
                              .arg(i + 1)
                              .arg(h)
                              .arg(row.title.toHtmlEscaped());
        const QString note = SafeNoteHtml(row);
        if (!note.isEmpty())
            section +=
                QStringLiteral("<div class=\"note\">\n") + note + QStringLiteral("\n</div>\n");
        section += QStringLiteral("</section>\n");
        page.put(section);
    }
    page.put(QStringLiteral("</body>\n</html>\n"));
    return page.finish();
}

} // namespace quillmar::transfer
