/*
 * Searches the editor's own document with QTextDocument::find and shows the result in two ways:
 * every hit gets a coloured extra selection and is counted, while stepping moves the editor's
 * selection onto one hit. refresh rebuilds colours and count from nothing when the search text, an
 * option or the note changes, so no list of hits is kept that could go stale. Replacing one hit
 * first tests that the selection really is a hit, then steps on. Both replacing commands leave a
 * read-only note alone.
 */
#include "NoteFindBar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>

namespace quillmar::gui {

NoteFindBar::NoteFindBar(QTextEdit* editor, QWidget* parent) : QWidget(parent), editor(editor)
{
    setObjectName(QStringLiteral("NoteFindBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    const auto labelled = [this, layout](const QString& caption, QWidget* field) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(field);
        layout->addWidget(label);
        layout->addWidget(field, 1);
    };
    findText = new QLineEdit(this);
    findText->setObjectName(QStringLiteral("txtFindInNote"));
    findText->setAccessibleName(QStringLiteral("Find in the note"));
    labelled(QStringLiteral("F&ind:"), findText);
    replaceText = new QLineEdit(this);
    replaceText->setObjectName(QStringLiteral("txtReplaceInNote"));
    replaceText->setAccessibleName(QStringLiteral("Replace with"));
    labelled(QStringLiteral("Re&place:"), replaceText);
    matchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    matchCase->setObjectName(QStringLiteral("chkFindCase"));
    layout->addWidget(matchCase);
    wholeWords = new QCheckBox(QStringLiteral("&Whole words"), this);
    wholeWords->setObjectName(QStringLiteral("chkFindWords"));
    layout->addWidget(wholeWords);
    const auto button = [this, layout](const char* name, const QString& caption,
                                       const QString& tip) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(tip);
        // An auto-default button would take Enter in a dialog; here Enter belongs to the two text
        // fields, see eventFilter.
        b->setAutoDefault(false);
        layout->addWidget(b);
        return b;
    };
    QPushButton* previous =
        button("btnFindPrevious", QStringLiteral("P&revious"), QStringLiteral("Shift+Enter"));
    QPushButton* next = button("btnFindNext", QStringLiteral("&Next"), QStringLiteral("Enter"));
    replaceButton = button("btnReplace", QStringLiteral("Rep&lace"), QString());
    replaceAllButton = button("btnReplaceAll", QStringLiteral("Replace &All"), QString());
    QPushButton* done = button("btnFindClose", QStringLiteral("Close"), QStringLiteral("Escape"));
    count = new QLabel(this);
    count->setObjectName(QStringLiteral("lblFindCount"));
    layout->addWidget(count);

    connect(previous, &QPushButton::clicked, this, [this] { findNext(true); });
    connect(next, &QPushButton::clicked, this, [this] { findNext(); });
    connect(replaceButton, &QPushButton::clicked, this, [this] { replaceCurrent(); });
    connect(replaceAllButton, &QPushButton::clicked, this, [this] { replaceAll(); });
    connect(done, &QPushButton::clicked, this, [this] { closeBar(); });
    connect(findText, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(matchCase, &QCheckBox::toggled, this, [this] { refresh(); });
    connect(wholeWords, &QCheckBox::toggled, this, [this] { refresh(); });
    // Extra selections are not part of the document, so the refresh started here does not change
    // the text and cannot set this off again. While the bar is hidden nothing is coloured; open
    // catches up.
    connect(editor, &QTextEdit::textChanged, this, [this] {
        if (isVisible())
            refresh();
    });
    // Has to come after the last field and button is made, since the filter goes only to children
    // that exist by now. It lets Escape close the bar from whichever of them has the focus.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    hide();
}

void NoteFindBar::open()
{
    // selectedText gives a paragraph break as U+2029. A selection across paragraphs is not taken
    // over, and the text of the last search stays.
    const QString selected = editor->textCursor().selectedText();
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
        findText->setText(selected);
    show();
    findText->setFocus();
    findText->selectAll();
    // Needed even when the search text is the same: the note or its read-only state may have
    // changed while the bar was hidden.
    refresh();
}

void NoteFindBar::closeBar()
{
    hide();
    editor->setExtraSelections({});
    editor->setFocus();
}

QTextDocument::FindFlags NoteFindBar::flags(bool backward) const
{
    QTextDocument::FindFlags f;
    if (matchCase->isChecked())
        f |= QTextDocument::FindCaseSensitively;
    if (wholeWords->isChecked())
        f |= QTextDocument::FindWholeWords;
    if (backward)
        f |= QTextDocument::FindBackward;
    return f;
}

void NoteFindBar::refresh()
{
    const bool editable = !editor->isReadOnly();
    replaceButton->setEnabled(editable);
    replaceAllButton->setEnabled(editable);
    replaceText->setEnabled(editable);
    QList<QTextEdit::ExtraSelection> hits;
    const QString text = findText->text();
    if (!text.isEmpty()) {
        QTextCharFormat marked;
        marked.setBackground(QColor(255, 214, 102));
        QTextDocument* document = editor->document();
        // Each search starts at the end of the hit before it, so hits do not overlap: "aa" is
        // found twice in "aaaa" and once in "aaa".
        for (QTextCursor at = document->find(text, 0, flags()); !at.isNull();
             at = document->find(text, at, flags()))
            hits.append({at, marked});
    }
    editor->setExtraSelections(hits);
    count->setText(text.isEmpty()     ? QString()
                   : hits.isEmpty()   ? QStringLiteral("Not found")
                   : hits.size() == 1 ? QStringLiteral("1 found")
                                      : QStringLiteral("%1 found").arg(hits.size()));
}

bool NoteFindBar::findNext(bool backward)
{
    const QString text = findText->text();
    if (text.isEmpty())
        return false;
    QTextDocument* document = editor->document();
    QTextCursor from = editor->textCursor();
    // With a hit selected, the search goes on after its end, or before its start when backward, so
    // repeated calls step through the hits instead of finding the same one.
    QTextCursor hit = document->find(text, from, flags(backward));
    if (hit.isNull()) {
        // Round the end (or the start) once.
        QTextCursor edge(document);
        // A new cursor stands at position 0, the edge for a forward search. When the note has a
        // single hit, the second search finds that one again and the result is still true.
        if (backward)
            edge.movePosition(QTextCursor::End);
        hit = document->find(text, edge, flags(backward));
    }
    if (hit.isNull())
        return false;
    editor->setTextCursor(hit);
    return true;
}

bool NoteFindBar::selectionIsHit() const
{
    const QTextCursor selected = editor->textCursor();
    if (!selected.hasSelection())
        return false;
    QTextCursor start(editor->document());
    // The search is run again from the selection's start, and the hit must have the same two ends.
    // Comparing the texts alone would miss the options: with whole words on, "art" selected inside
    // "party" is no hit.
    start.setPosition(selected.selectionStart());
    const QTextCursor hit = editor->document()->find(findText->text(), start, flags());
    return !hit.isNull() && hit.selectionStart() == selected.selectionStart() &&
           hit.selectionEnd() == selected.selectionEnd();
}

void NoteFindBar::replaceCurrent()
{
    if (editor->isReadOnly() || findText->text().isEmpty())
        return;
    // When the selection is not a hit, nothing is replaced and the call just moves to the next
    // one: the first press selects, the second replaces.
    if (selectionIsHit()) {
        QTextCursor selected = editor->textCursor();
        selected.insertText(replaceText->text());
        // insertText leaves the cursor after the new text, so findNext does not start inside the
        // replacement.
        editor->setTextCursor(selected);
    }
    findNext();
}

int NoteFindBar::replaceAll()
{
    const QString text = findText->text();
    if (editor->isReadOnly() || text.isEmpty())
        return 0;
    QTextDocument* document = editor->document();
    QTextCursor step(document);
    // The edit block belongs to the document, so the changes made through the other cursor below
    // fall into it too.
    step.beginEditBlock();
    int replaced = 0;
    for (QTextCursor at = document->find(text, 0, flags()); !at.isNull();
         at = document->find(text, at, flags())) {
        // Afterwards the cursor stands behind the inserted text, where the next search starts.
        // Replacing "a" by "aa" therefore ends instead of finding its own result again.
        at.insertText(replaceText->text());
        ++replaced;
    }
    step.endEditBlock();
    // Written after endEditBlock, because the change signal sent there runs refresh, which puts
    // its own count in this label.
    count->setText(QStringLiteral("%1 replaced").arg(replaced));
    return replaced;
}

bool NoteFindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            closeBar();
            return true;
        }
        // Key_Enter is the one on the number pad. Returning true ends the key here, so it does not
        // also reach the field.
        if (watched == findText && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            findNext(key->modifiers() & Qt::ShiftModifier);
            return true;
        }
        if (watched == replaceText &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            replaceCurrent();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quillmar::gui
