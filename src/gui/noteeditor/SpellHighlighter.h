#pragma once
// Underlines misspelt words while the user types (when check-while-typing is on).

#include <QRegularExpression>
#include <QSyntaxHighlighter>

namespace quillmar::gui {

class SpellChecker;

class SpellHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    SpellHighlighter(QTextDocument* document, const SpellChecker& checker);
    void setActive(bool on);
    bool isActive() const { return active; }
    // While suspended nothing is underlined, whatever the setting: the editor shows the
    // program's own notice (a locked protected note), not the user's words.
    void setSuspended(bool on);

    // The words of a text as the checker sees them (letters and apostrophes).
    static const QRegularExpression& wordPattern();

protected:
    void highlightBlock(const QString& text) override;

private:
    const SpellChecker& spell;
    bool active = true;
    bool suspended = false;
};

} // namespace quillmar::gui
