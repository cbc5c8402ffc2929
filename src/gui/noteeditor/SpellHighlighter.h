#pragma once
// Underlines misspelt words while the user types (when check-while-typing is on), and strikes
// through links to branches that are gone. Neither is stored: they are the view's alone.

#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <functional>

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
    // Whether a link (its address) leads nowhere; unset, no link is.
    void setBrokenLinkTest(std::function<bool(const QString& href)> test);

    // The words of a text as the checker sees them (letters and apostrophes).
    static const QRegularExpression& wordPattern();

protected:
    void highlightBlock(const QString& text) override;

private:
    const SpellChecker& spell;
    bool active = true;
    bool suspended = false;
    std::function<bool(const QString&)> brokenLink;
};

} // namespace quillmar::gui
