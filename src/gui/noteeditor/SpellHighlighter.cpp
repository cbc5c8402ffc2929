/*
 * Marks misspelt words and broken links as display formats laid over the text, leaving the
 * document's own formats alone. The setters change what is marked and rehighlight everything,
 * which runs highlightBlock again for each block.
 */
#include "SpellHighlighter.h"

#include "noteeditor/SpellChecker.h"

#include <QTextBlock>

namespace quillmar::gui {

SpellHighlighter::SpellHighlighter(QTextDocument* document, const SpellChecker& checker)
    : QSyntaxHighlighter(document), spell(checker)
{}

const QRegularExpression& SpellHighlighter::wordPattern()
{
    // Apostrophes count only between letters: "'don't'" gives "don't", and "dogs'" gives "dogs".
    // The second alternative takes single letters.
    static const QRegularExpression pattern(QStringLiteral("[\\p{L}][\\p{L}']*[\\p{L}]|[\\p{L}]"));
    return pattern;
}

void SpellHighlighter::setActive(bool on)
{
    if (active == on)
        return;
    active = on;
    rehighlight();
}

void SpellHighlighter::setSuspended(bool on)
{
    if (suspended == on)
        return;
    suspended = on;
    rehighlight();
}

void SpellHighlighter::setBrokenLinkTest(std::function<bool(const QString& href)> test)
{
    brokenLink = std::move(test);
    rehighlight();
}

void SpellHighlighter::highlightBlock(const QString& text)
{
    // Setting no format leaves the block unmarked, so suspending hides link marks as well as
    // spelling.
    if (suspended)
        return;
    if (active && spell.isAvailable()) {
        QTextCharFormat wrong;
        wrong.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
        wrong.setUnderlineColor(Qt::red);
        auto it = wordPattern().globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            if (!spell.isCorrect(m.captured()))
                setFormat(int(m.capturedStart()), int(m.capturedLength()), wrong);
        }
    }
    if (!brokenLink)
        return;
    const QTextBlock block = currentBlock();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QString href = fragment.charFormat().anchorHref();
        if (href.isEmpty() || !brokenLink(href))
            continue;
        QTextCharFormat broken;
        broken.setFontStrikeOut(true);
        broken.setForeground(QColor(0x99, 0x33, 0x33));
        // Fragment positions count from the document's start, setFormat's from the block's: 46 in
        // a block at 40 becomes 6. This replaces any spelling underline set above.
        setFormat(fragment.position() - block.position(), fragment.length(), broken);
    }
}

} // namespace quillmar::gui
