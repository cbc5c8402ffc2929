#pragma once
// "Check spelling now": steps through the note's misspelt words from the start, offering
// suggestions, Change, Ignore, Ignore All and Add to dictionary.

#include <QDialog>
#include <QSet>
#include <QTextCursor>

class QLabel;
class QLineEdit;
class QListWidget;
class QTextEdit;

namespace quillmar::gui {

class SpellChecker;

class SpellCheckDialog : public QDialog
{
    Q_OBJECT
public:
    SpellCheckDialog(QTextEdit* editor, SpellChecker& checker, QWidget* parent = nullptr);

    // Runs the whole check: shows the dialog only when a misspelt word is found.
    void run();
    QString currentWord() const { return word.selectedText(); }

    // The dialog's actions, also used by tests.
    void changeWord();
    void ignoreWord();
    void ignoreAll();
    void addWord();

private:
    bool findNext();
    QTextEdit* editor;
    SpellChecker& spell;
    QTextCursor word;
    int position = 0;
    QSet<QString> ignored;
    QLabel* lblWord = nullptr;
    QLineEdit* txtChange = nullptr;
    QListWidget* lstSuggestions = nullptr;
};

} // namespace quillmar::gui
