#pragma once
// Find and replace within the note: a bar under it (Ctrl+H), with match case and whole words,
// next and previous, replace and replace all. Every hit is highlighted while the bar is open;
// Escape closes it and gives the note back its focus. The database search (Ctrl+F) is another
// command.

#include <QTextDocument>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

namespace quillmar::gui {

class NoteFindBar : public QWidget
{
    Q_OBJECT
public:
    NoteFindBar(QTextEdit* editor, QWidget* parent);

    // Shown with the note's selection (a single line of it) as the text to find, focused.
    void open();
    void closeBar();
    // The next or previous hit from the caret, wrapping at the note's end; false when none.
    bool findNext(bool backward = false);
    // The hit selected is replaced, then the next one is found.
    void replaceCurrent();
    // Every hit replaced, as one undo step; returns how many.
    int replaceAll();
    // The hits are looked for again (the note or the options changed).
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTextDocument::FindFlags flags(bool backward = false) const;
    bool selectionIsHit() const;

    QTextEdit* editor;
    QLineEdit* findText = nullptr;
    QLineEdit* replaceText = nullptr;
    QCheckBox* matchCase = nullptr;
    QCheckBox* wholeWords = nullptr;
    QPushButton* replaceButton = nullptr;
    QPushButton* replaceAllButton = nullptr;
    QLabel* count = nullptr;
};

} // namespace quillmar::gui
