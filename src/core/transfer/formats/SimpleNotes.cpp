/*
 * Reads a note's HTML in one forward pass and accepts it only when each part has a form known
 * here. ReadSimpleNote steps over the head, then takes paragraph after paragraph, with ReadStyle
 * judging the style attributes and ReadParagraph collecting the runs. They share one Reader, whose
 * position is the only state of the parse. Anything unknown ends the whole read with nullopt
 * instead of being skipped, because the body is handed on exactly as written and must hold nothing
 * the runs leave out unnoticed.
 */
#include "SimpleNotes.h"

#include <QRegularExpression>
#include <QStringView>

namespace quillmar::transfer {

namespace {

bool isSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\n') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\t');
}

// A position that moves only forward over text it does not own, so the string must outlive the
// reader. peek and next do not check the end; callers test atEnd first. take moves only on a
// match, which lets callers try one word after another.
class Reader
{
public:
    explicit Reader(QStringView text) : text_(text) {}

    bool atEnd() const { return at_ >= text_.size(); }
    qsizetype at() const { return at_; }
    QChar peek() const { return text_[at_]; }
    void next() { ++at_; }
    void skipSpace()
    {
        while (!atEnd() && isSpace(text_[at_]))
            ++at_;
    }
    bool startsWith(QLatin1StringView word) const { return text_.sliced(at_).startsWith(word); }
    bool take(QLatin1StringView word)
    {
        if (!startsWith(word))
            return false;
        at_ += word.size();
        return true;
    }
    // The text up to the next word, the reader after it; nullopt when there is none.
    std::optional<QStringView> takeUntil(QLatin1StringView word)
    {
        const qsizetype found = text_.indexOf(word, at_);
        if (found < 0)
            return std::nullopt;
        const QStringView before = text_.sliced(at_, found - at_);
        at_ = found + word.size();
        return before;
    }
    // A start tag opened by open ("<p"): either bare or with one style attribute, in *style.
    bool takeStartTag(QLatin1StringView open, QStringView* style)
    {
        // The character after the name must be ">" or a space, so that "p" does not match the
        // start of "pre". A second attribute, such as align, fails at the closing ">". The reader
        // may already have moved when this returns false, so callers give up and do not try
        // another tag.
        if (!take(open) || atEnd() || (peek() != QLatin1Char('>') && peek() != QLatin1Char(' ')))
            return false;
        *style = {};
        skipSpace();
        if (take(QLatin1StringView("style=\""))) {
            const std::optional<QStringView> value = takeUntil(QLatin1StringView("\""));
            if (!value)
                return false;
            *style = *value;
            skipSpace();
        }
        return take(QLatin1StringView(">"));
    }

private:
    QStringView text_;
    qsizetype at_ = 0;
};

enum class Element { Body, Paragraph, Span };

struct Style
{
    bool bold = false;
    bool italic = false;
    bool font = false; // a font is set (allowed on an empty paragraph only)
};

// The declarations of a style attribute, when every one is of those this reader knows for
// the element and none can load or run anything.
std::optional<Style> ReadStyle(QStringView style, Element element)
{
    // Whole pixels only: "12px" passes, "1.5px" and "-5px" do not. Sizes may have decimals:
    // "8.25pt" passes, "1.5em" does not.
    static const QRegularExpression pixels(QStringLiteral("^\\d{1,4}px$"));
    static const QRegularExpression size(QStringLiteral("^\\d{1,3}(\\.\\d{1,3})?(pt|px)$"));
    // Values are compared as written, with no decoding, so a character that could begin a CSS
    // escape, a function or an HTML entity turns the whole style down.
    for (const QChar c : style)
        if (c == QLatin1Char('\\') || c == QLatin1Char('(') || c == QLatin1Char('<') ||
            c == QLatin1Char('>') || c == QLatin1Char('&') || c.unicode() < 0x20)
            return std::nullopt;
    Style read;
    for (const QStringView declaration : style.split(QLatin1Char(';'))) {
        // A closing semicolon leaves an empty last piece: "font-weight:700;" splits into the
        // declaration and nothing.
        if (declaration.trimmed().isEmpty())
            continue;
        const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
        if (colon < 0)
            return std::nullopt;
        const QString name = declaration.first(colon).trimmed().toString();
        const QString value = declaration.sliced(colon + 1).trimmed().toString();
        const auto is = [&value](const char* text) { return value == QLatin1StringView(text); };
        bool known = false;
        if (name == QLatin1String("font-weight")) {
            // Bold and italic are accepted on a span only, because only a span's style is copied
            // to a run. A paragraph with weight 700 is refused; otherwise its text would come out
            // as plain.
            known = is("400") || is("normal") ||
                    (element == Element::Span && (is("700") || is("bold")));
            read.bold = is("700") || is("bold");
            read.font = true;
        } else if (name == QLatin1String("font-style")) {
            known = is("normal") || (element == Element::Span && is("italic"));
            read.italic = is("italic");
            read.font = true;
        } else if (element == Element::Body && name == QLatin1String("font-family")) {
            known = !value.contains(QLatin1Char('"'));
        } else if (element != Element::Span && name == QLatin1String("font-size")) {
            known = size.match(value).hasMatch();
            read.font = true;
        } else if (element == Element::Paragraph) {
            // Vertical and right margins may have any pixel value, but a left margin, text indent
            // or block indent must be zero, so indented paragraphs are refused.
            if (name == QLatin1String("margin-top") || name == QLatin1String("margin-bottom") ||
                name == QLatin1String("margin-right"))
                known = pixels.match(value).hasMatch();
            else if (name == QLatin1String("margin-left") || name == QLatin1String("text-indent"))
                known = is("0px");
            else if (name == QLatin1String("-qt-block-indent"))
                known = is("0");
            else if (name == QLatin1String("-qt-paragraph-type"))
                known = is("empty");
        }
        if (!known)
            return std::nullopt;
    }
    return read;
}

// The style sheet Qt writes into the head of every document it saves, and nothing else.
bool IsQtStyleSheet(QStringView css)
{
    // The rules stand here without white space because the sheet is stripped of it before
    // comparing. Each rule is then removed wherever it occurs, so order and absent rules do not
    // matter, while one extra rule leaves a remainder and fails.
    static const QStringList rules = {
        QStringLiteral("p,li{white-space:pre-wrap;}"),
        QStringLiteral("hr{height:1px;border-width:0;}"),
        QStringLiteral("li.unchecked::marker{content:\"\\2610\";}"),
        QStringLiteral("li.checked::marker{content:\"\\2612\";}"),
    };
    QString rest;
    for (const QChar c : css)
        if (!c.isSpace())
            rest += c;
    for (const QString& rule : rules)
        rest.remove(rule);
    return rest.isEmpty();
}

// The character an entity at the reader stands for, the reader after it.
std::optional<char32_t> TakeEntity(Reader& reader)
{
    static const struct
    {
        const char* name;
        char32_t value;
    } named[] = {{"&amp;", U'&'},  {"&lt;", U'<'},    {"&gt;", U'>'},
                 {"&quot;", U'"'}, {"&apos;", U'\''}, {"&nbsp;", U'\u00a0'}};
    for (const auto& entity : named)
        if (reader.take(QLatin1StringView(entity.name)))
            return entity.value;
    if (!reader.take(QLatin1StringView("&#")))
        return std::nullopt;
    const bool hex = reader.take(QLatin1StringView("x"));
    char32_t value = 0;
    int digits = 0;
    // Eight digits at most keep the value within 32 bits even in hexadecimal; a ninth makes the
    // check for ";" fail. "&#65;" gives 6 * 10 + 5 = 65, and "&#x41;" gives 4 * 16 + 1, the same
    // letter.
    for (; !reader.atEnd() && reader.peek() != QLatin1Char(';') && digits < 8; ++digits) {
        const char16_t d = reader.peek().unicode();
        int digit = -1;
        if (d >= u'0' && d <= u'9')
            digit = d - u'0';
        else if (hex && d >= u'a' && d <= u'f')
            digit = d - u'a' + 10;
        else if (hex && d >= u'A' && d <= u'F')
            digit = d - u'A' + 10;
        if (digit < 0)
            return std::nullopt;
        value = value * (hex ? 16 : 10) + char32_t(digit);
        reader.next();
    }
    // Control characters, lone surrogate halves and values past the end of Unicode are refused.
    if (digits == 0 || !reader.take(QLatin1StringView(";")) || value < 0x20 ||
        (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
        return std::nullopt;
    return value;
}

// One paragraph's runs, the reader after its start tag; the reader after "</p>".
std::optional<std::vector<SimpleRun>> ReadParagraph(Reader& reader)
{
    std::vector<SimpleRun> runs;
    SimpleRun run;
    bool inSpan = false;
    // Stores the current run unless it is empty, then resets it to plain, so an empty paragraph
    // gives no runs at all.
    const auto endRun = [&runs, &run] {
        if (!run.text.isEmpty())
            runs.push_back(run);
        run = SimpleRun{};
    };
    for (;;) {
        if (reader.atEnd())
            return std::nullopt;
        const QChar c = reader.peek();
        if (c == QLatin1Char('<')) {
            if (reader.take(QLatin1StringView("</p>")))
                break;
            if (reader.take(QLatin1StringView("<br />")) ||
                reader.take(QLatin1StringView("<br/>")) || reader.take(QLatin1StringView("<br>"))) {
                run.text += QLatin1Char('\n');
            } else if (!inSpan && reader.startsWith(QLatin1StringView("<span"))) {
                QStringView style;
                if (!reader.takeStartTag(QLatin1StringView("<span"), &style))
                    return std::nullopt;
                const std::optional<Style> read = ReadStyle(style, Element::Span);
                if (!read)
                    return std::nullopt;
                // The text before the span must be stored first, since endRun also clears bold and
                // italic. "a", a bold span "b" and then "c" give three runs: plain, bold, plain.
                endRun();
                run.bold = read->bold;
                run.italic = read->italic;
                inSpan = true;
            } else if (inSpan && reader.take(QLatin1StringView("</span>"))) {
                endRun();
                inSpan = false;
            } else {
                return std::nullopt;
            }
        } else if (c == QLatin1Char('&')) {
            const std::optional<char32_t> character = TakeEntity(reader);
            if (!character)
                return std::nullopt;
            run.text += QString::fromUcs4(&*character, 1);
        } else if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            return std::nullopt; // white space other than spaces means what a style says
        } else {
            run.text += c;
            reader.next();
        }
    }
    // The paragraph's end tag is also taken inside an open span, so that case is caught here.
    if (inSpan)
        return std::nullopt;
    endRun();
    // A line that starts with spaces is laid out by the style of the text: not read here.
    QString text;
    // The runs are joined before the check because a line can begin in one run and go on in the
    // next: "a\n" followed by " b" has a line that starts with a space.
    for (const SimpleRun& r : runs)
        text += r.text;
    for (const QStringView line : QStringView(text).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1Char(' ')))
            return std::nullopt;
    return runs;
}

} // namespace

// The doctype and head are optional, and a bare row of paragraphs without html and body tags is
// read too. An empty string gives a note with no paragraphs, not nullopt.
std::optional<SimpleNote> ReadSimpleNote(const QString& html)
{
    Reader reader(html);
    reader.skipSpace();
    if (reader.startsWith(QLatin1StringView("<!DOCTYPE")) &&
        !reader.takeUntil(QLatin1StringView(">")))
        return std::nullopt;
    reader.skipSpace();
    const bool inHtml = reader.take(QLatin1StringView("<html>"));
    reader.skipSpace();
    if (reader.take(QLatin1StringView("<head>"))) {
        for (;;) {
            reader.skipSpace();
            if (reader.take(QLatin1StringView("</head>")))
                break;
            if (reader.take(QLatin1StringView("<meta "))) {
                if (!reader.takeUntil(QLatin1StringView(">")))
                    return std::nullopt;
            } else if (reader.take(QLatin1StringView("<style type=\"text/css\">"))) {
                const std::optional<QStringView> css =
                    reader.takeUntil(QLatin1StringView("</style>"));
                if (!css || !IsQtStyleSheet(*css))
                    return std::nullopt;
            } else {
                return std::nullopt;
            }
        }
        reader.skipSpace();
    }
    const bool inBody = reader.startsWith(QLatin1StringView("<body"));
    if (inBody) {
        QStringView style;
        if (!reader.takeStartTag(QLatin1StringView("<body"), &style) ||
            !ReadStyle(style, Element::Body))
            return std::nullopt;
    }
    // The html and body tags must come together or not at all; the loop below relies on this when
    // it expects both end tags or neither.
    if (inHtml != inBody)
        return std::nullopt;
    SimpleNote note;
    // The body starts after its own tag, so a font family or size set there is accepted but does
    // not reach note.body.
    const qsizetype bodyStart = reader.at();
    qsizetype bodyEnd = html.size();
    for (;;) {
        reader.skipSpace();
        if (inBody && reader.startsWith(QLatin1StringView("</body>"))) {
            bodyEnd = reader.at();
            reader.take(QLatin1StringView("</body>"));
            reader.skipSpace();
            if (!reader.take(QLatin1StringView("</html>")))
                return std::nullopt;
            // Only white space may follow the html end tag.
            reader.skipSpace();
            if (!reader.atEnd())
                return std::nullopt;
            break;
        }
        if (!inBody && reader.atEnd())
            break;
        QStringView styleText;
        if (!reader.takeStartTag(QLatin1StringView("<p"), &styleText))
            return std::nullopt;
        const std::optional<Style> style = ReadStyle(styleText, Element::Paragraph);
        if (!style)
            return std::nullopt;
        std::optional<std::vector<SimpleRun>> runs = ReadParagraph(reader);
        if (!runs)
            return std::nullopt;
        // A font on a paragraph is the font of its text: read here on an empty one only.
        if (style->font)
            for (const SimpleRun& run : *runs)
                if (!run.text.trimmed().isEmpty())
                    return std::nullopt;
        // Paragraphs without text are kept as well, so blank lines survive. One that holds just a
        // line break arrives as a single "\n" run, which counts as empty in the font check above.
        note.paragraphs.push_back(std::move(*runs));
    }
    note.body = html.sliced(bodyStart, bodyEnd - bodyStart).trimmed();
    return note;
}

} // namespace quillmar::transfer
