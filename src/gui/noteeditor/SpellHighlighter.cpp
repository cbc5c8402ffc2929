#include "SpellHighlighter.h"

#include "noteeditor/SpellChecker.h"

namespace quillmar::gui {

SpellHighlighter::SpellHighlighter(QTextDocument* document, const SpellChecker& checker)
    : QSyntaxHighlighter(document), spell(checker)
{}

const QRegularExpression& SpellHighlighter::wordPattern()
{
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

void SpellHighlighter::highlightBlock(const QString& text)
{
    if (!active || suspended || !spell.isAvailable())
        return;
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

} // namespace quillmar::gui
