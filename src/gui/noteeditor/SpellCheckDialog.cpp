/*
 * Walks the document block by block for words the checker rejects and shows each in a dialog,
 * where the user replaces, skips or adds it. The scan rests on position, where the next search
 * starts, and word, a cursor selecting the current find. The action slots do their work and then
 * call findNext, which refills the widgets; when it finds nothing more, they close the dialog with
 * accept.
 */
#include "SpellCheckDialog.h"

#include "noteeditor/SpellChecker.h"
#include "noteeditor/SpellHighlighter.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>

namespace quillmar::gui {

SpellCheckDialog::SpellCheckDialog(QTextEdit* editor, SpellChecker& checker, QWidget* parent)
    : QDialog(parent), editor(editor), spell(checker)
{
    setObjectName(QStringLiteral("SpellCheckDialog"));
    setWindowTitle(QStringLiteral("Spelling Check"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Not in dictionary:"), this), 0, 0);
    lblWord = new QLabel(this);
    lblWord->setObjectName(QStringLiteral("lblWord"));
    QFont bold = lblWord->font();
    bold.setBold(true);
    lblWord->setFont(bold);
    grid->addWidget(lblWord, 0, 1);
    auto* changeLabel = new QLabel(QStringLiteral("Change &to:"), this);
    txtChange = new QLineEdit(this);
    txtChange->setObjectName(QStringLiteral("txtChange"));
    changeLabel->setBuddy(txtChange);
    grid->addWidget(changeLabel, 1, 0);
    grid->addWidget(txtChange, 1, 1);
    auto* suggestLabel = new QLabel(QStringLiteral("&Suggestions:"), this);
    lstSuggestions = new QListWidget(this);
    lstSuggestions->setObjectName(QStringLiteral("lstSuggestions"));
    suggestLabel->setBuddy(lstSuggestions);
    grid->addWidget(suggestLabel, 2, 0, Qt::AlignTop);
    grid->addWidget(lstSuggestions, 2, 1, 4, 1);
    const struct
    {
        const char* text;
        const char* name;
        void (SpellCheckDialog::*slot)();
    } buttons[] = {{"&Change", "cmdChange", &SpellCheckDialog::changeWord},
                   {"&Ignore", "cmdIgnore", &SpellCheckDialog::ignoreWord},
                   {"I&gnore All", "cmdIgnoreAll", &SpellCheckDialog::ignoreAll},
                   {"&Add To Dictionary", "cmdAdd", &SpellCheckDialog::addWord}};
    int row = 0;
    for (const auto& b : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(b.text), this);
        button->setObjectName(QString::fromLatin1(b.name));
        connect(button, &QPushButton::clicked, this, b.slot);
        grid->addWidget(button, row++, 2);
    }
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    grid->addWidget(close, row, 2);
    // Picking a suggestion copies it to the edit field, so changeWord reads only txtChange,
    // whether the text was typed or picked.
    connect(lstSuggestions, &QListWidget::currentTextChanged, txtChange, &QLineEdit::setText);
    connect(lstSuggestions, &QListWidget::itemDoubleClicked, this, &SpellCheckDialog::changeWord);
}

bool SpellCheckDialog::findNext()
{
    QTextDocument* doc = editor->document();
    for (QTextBlock block = doc->findBlock(position); block.isValid(); block = block.next()) {
        const QString text = block.text();
        // Only the first block can start part-way: with position 14 in a block starting at 10, the
        // search begins at offset 4.
        const int offset = std::max(0, position - block.position());
        auto it = SpellHighlighter::wordPattern().globalMatch(text, offset);
        while (it.hasNext()) {
            const auto m = it.next();
            const QString candidate = m.captured();
            if (ignored.contains(candidate) || spell.isCorrect(candidate))
                continue;
            word = QTextCursor(doc);
            word.setPosition(block.position() + int(m.capturedStart()));
            word.setPosition(block.position() + int(m.capturedEnd()), QTextCursor::KeepAnchor);
            // Moves past this word already, so ignoreWord needs only to search on.
            position = word.selectionEnd();
            editor->setTextCursor(word);
            lblWord->setText(candidate);
            lstSuggestions->clear();
            const QStringList suggestions = spell.suggestions(candidate);
            lstSuggestions->addItems(suggestions);
            // Without suggestions the word itself goes in, and Change then puts back the same
            // text. Set after clear(), whose change of current item can empty the field.
            txtChange->setText(suggestions.value(0, candidate));
            if (!suggestions.isEmpty())
                lstSuggestions->setCurrentRow(0);
            return true;
        }
        position = block.position() + block.length();
    }
    return false;
}

void SpellCheckDialog::run()
{
    position = 0;
    // Searching before exec means the widgets are filled when the dialog opens.
    if (findNext())
        exec();
}

void SpellCheckDialog::changeWord()
{
    if (!word.hasSelection())
        return;
    // Replaces the selection and leaves the cursor behind the new text, so the replacement is not
    // checked: "teh" at 5 to 8 changed to "there" gives position 10.
    word.insertText(txtChange->text());
    position = word.position();
    if (!findNext())
        accept();
}

void SpellCheckDialog::ignoreWord()
{
    if (!findNext())
        accept();
}

void SpellCheckDialog::ignoreAll()
{
    // Kept by exact case, so "Teh" is still found after "teh" is ignored. run() does not clear the
    // set.
    ignored.insert(word.selectedText());
    if (!findNext())
        accept();
}

void SpellCheckDialog::addWord()
{
    spell.addToDictionary(word.selectedText());
    if (!findNext())
        accept();
}

} // namespace quillmar::gui
