#include "NoteEditorWidget.h"

#include "noteeditor/SpellCheckDialog.h"
#include "noteeditor/SpellChecker.h"
#include "noteeditor/SpellHighlighter.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontComboBox>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocumentFragment>
#include <QTextList>
#include <QToolBar>
#include <QToolTip>
#include <QVBoxLayout>

namespace quillmar::gui {

QMimeData* NoteTextEdit::createMimeDataFromSelection() const
{
    if (!copyAllowed)
        return new QMimeData; // nothing leaves the note
    return QTextEdit::createMimeDataFromSelection();
}

bool NoteTextEdit::canInsertFromMimeData(const QMimeData* source) const
{
    return source && !source->formats().isEmpty() && QTextEdit::canInsertFromMimeData(source);
}

void NoteTextEdit::insertFromMimeData(const QMimeData* source)
{
    // Qt's own paste crashes on clipboard data without formats (nothing owns the clipboard).
    if (!source || source->formats().isEmpty())
        return;
    // A paste that would pass the note's limit is refused whole, and the user told.
    const qsizetype offered =
        source->hasHtml() ? QTextDocumentFragment::fromHtml(source->html()).toPlainText().size()
                          : source->text().size();
    const qsizetype room = qsizetype(maxLength) - (document()->characterCount() - 1) +
                           textCursor().selectedText().size();
    if (offered > room) {
        if (pasteRefused)
            pasteRefused(offered, std::max<qsizetype>(0, room));
        return;
    }
    QTextEdit::insertFromMimeData(source);
}

QVariant NoteTextEdit::loadResource(int type, const QUrl& name)
{
    if (name.scheme() == QLatin1String("data")) {
        if (type != QTextDocument::ImageResource)
            return QVariant();
        const QString path = name.path();
        const qsizetype comma = path.indexOf(QLatin1Char(','));
        if (comma < 0 || !path.left(comma).endsWith(QLatin1String(";base64")))
            return QVariant();
        return QImage::fromData(QByteArray::fromBase64(path.mid(comma + 1).toLatin1()));
    }
    // The program's own pictures, which its notices show (a locked note's padlock).
    if (name.scheme() == QLatin1String("qrc") && type == QTextDocument::ImageResource)
        return QImage(QLatin1Char(':') + name.path());
    return QTextEdit::loadResource(type, name);
}

QString NoteTextEdit::linkAtCaret() const
{
    const QTextCursor caret = textCursor();
    QString href = caret.charFormat().anchorHref();
    if (href.isEmpty() && !caret.atBlockEnd()) {
        // The caret before a link's first character stands in the text before it.
        QTextCursor next = caret;
        next.movePosition(QTextCursor::NextCharacter);
        href = next.charFormat().anchorHref();
    }
    return href;
}

void NoteTextEdit::mouseMoveEvent(QMouseEvent* event)
{
    QTextEdit::mouseMoveEvent(event);
    const bool overLink = (event->modifiers() & Qt::ControlModifier) &&
                          !anchorAt(event->position().toPoint()).isEmpty();
    viewport()->setCursor(overLink ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

void NoteTextEdit::mouseReleaseEvent(QMouseEvent* event)
{
    const QString href = event->button() == Qt::LeftButton &&
                                 (event->modifiers() & Qt::ControlModifier) &&
                                 !textCursor().hasSelection()
                             ? anchorAt(event->position().toPoint())
                             : QString();
    QTextEdit::mouseReleaseEvent(event);
    if (!href.isEmpty() && linkActivated)
        linkActivated(href);
}

void NoteTextEdit::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::ControlModifier) {
        const QString href = linkAtCaret();
        if (!href.isEmpty() && linkActivated) {
            linkActivated(href);
            return;
        }
    }
    QTextEdit::keyPressEvent(event);
}

bool NoteTextEdit::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString href = anchorAt(help->pos());
        if (!href.isEmpty()) {
            QToolTip::showText(help->globalPos(),
                               QStringLiteral("Ctrl+Click or Ctrl+Enter follows the link"), this);
            return true;
        }
        QToolTip::hideText();
    }
    return QTextEdit::viewportEvent(event);
}

NoteEditorWidget::NoteEditorWidget(const QString& customDictionary, QWidget* parent)
    : QWidget(parent), spell(std::make_unique<SpellChecker>(customDictionary))
{
    setObjectName(QStringLiteral("fmeFileInfo"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    formatBar = new QToolBar(this);
    formatBar->setObjectName(QStringLiteral("EditorToolbar"));
    formatBar->setIconSize(QSize(16, 16));
    layout->addWidget(formatBar);
    Editor = new NoteTextEdit(this);
    Editor->setMaxLength(kMaxLength);
    Editor->setObjectName(QStringLiteral("Editor"));
    Editor->setAcceptRichText(true);
    Editor->installEventFilter(this);
    layout->addWidget(Editor, 1);
    setFocusProxy(Editor);
    highlighter = new SpellHighlighter(Editor->document(), *spell);
    defaultFont = QFont(QStringLiteral("Arial"), 10);
    buildToolbar();
    connect(Editor, &QTextEdit::textChanged, this, &NoteEditorWidget::textChanged);
    connect(Editor, &QTextEdit::currentCharFormatChanged, this, [this] { syncToolbar(); });
}

NoteEditorWidget::~NoteEditorWidget()
{
    delete highlighter; // before the checker it refers to
    highlighter = nullptr;
}

void NoteEditorWidget::buildToolbar()
{
    fontBox = new QFontComboBox(formatBar);
    fontBox->setObjectName(QStringLiteral("cboFont"));
    fontBox->setFocusPolicy(Qt::ClickFocus);
    formatBar->addWidget(fontBox);
    connect(fontBox, &QFontComboBox::textActivated, this, [this](const QString& family) {
        QTextCharFormat f;
        f.setFontFamilies({family});
        mergeFormat(f);
    });
    sizeBox = new QComboBox(formatBar);
    sizeBox->setObjectName(QStringLiteral("cboFontSize"));
    sizeBox->setEditable(true);
    sizeBox->setFocusPolicy(Qt::ClickFocus);
    for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48, 72})
        sizeBox->addItem(QString::number(s));
    formatBar->addWidget(sizeBox);
    connect(sizeBox, &QComboBox::textActivated, this, [this](const QString& text) {
        const double size = text.toDouble();
        if (size > 0) {
            QTextCharFormat f;
            f.setFontPointSize(size);
            mergeFormat(f);
        }
    });

    auto add = [this](const char* name, const char* text, const QKeySequence& keys, bool checkable,
                      std::function<void(bool)> act) {
        auto* a = formatBar->addAction(QString::fromLatin1(text));
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(QString::fromLatin1(text).remove(QLatin1Char('&')));
        a->setCheckable(checkable);
        if (!keys.isEmpty()) {
            a->setShortcut(keys);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            // The context is the widgets the action is on: on this one too, so that the key
            // works while the note (not only the toolbar) has the focus.
            addAction(a);
        }
        connect(a, &QAction::triggered, this, std::move(act));
        return a;
    };
    boldAction = add("actBold", "B", QKeySequence::Bold, true, [this](bool on) {
        QTextCharFormat f;
        f.setFontWeight(on ? QFont::Bold : QFont::Normal);
        mergeFormat(f);
    });
    italicAction = add("actItalic", "I", QKeySequence::Italic, true, [this](bool on) {
        QTextCharFormat f;
        f.setFontItalic(on);
        mergeFormat(f);
    });
    underlineAction = add("actUnderline", "U", QKeySequence::Underline, true, [this](bool on) {
        QTextCharFormat f;
        f.setFontUnderline(on);
        mergeFormat(f);
    });
    strikeAction = add("actStrikeOut", "S", QKeySequence(), true, [this](bool on) {
        QTextCharFormat f;
        f.setFontStrikeOut(on);
        mergeFormat(f);
    });
    QFont b = boldAction->font();
    b.setBold(true);
    boldAction->setFont(b);
    QFont i = italicAction->font();
    i.setItalic(true);
    italicAction->setFont(i);
    QFont u = underlineAction->font();
    u.setUnderline(true);
    underlineAction->setFont(u);
    QFont s = strikeAction->font();
    s.setStrikeOut(true);
    strikeAction->setFont(s);
    add("actColour", "Colour...", QKeySequence(), false, [this](bool) {
        const QColor c =
            QColorDialog::getColor(Editor->textColor(), this, QStringLiteral("Text Colour"));
        if (c.isValid()) {
            QTextCharFormat f;
            f.setForeground(c);
            mergeFormat(f);
        }
    });
    formatBar->addSeparator();
    const struct
    {
        const char* name;
        const char* text;
        Qt::Alignment align;
    } aligns[] = {{"actAlignLeft", "Left", Qt::AlignLeft | Qt::AlignAbsolute},
                  {"actAlignCenter", "Centre", Qt::AlignHCenter},
                  {"actAlignRight", "Right", Qt::AlignRight | Qt::AlignAbsolute},
                  {"actAlignJustify", "Justify", Qt::AlignJustify}};
    for (const auto& al : aligns) {
        const Qt::Alignment alignment = al.align;
        add(al.name, al.text, QKeySequence(), false,
            [this, alignment](bool) { Editor->setAlignment(alignment); });
    }
    add("actBullets", "Bullets", QKeySequence(), false, [this](bool) {
        QTextCursor c = Editor->textCursor();
        if (QTextList* list = c.currentList()) {
            QTextBlockFormat plain;
            plain.setObjectIndex(-1);
            list->remove(c.block());
            c.setBlockFormat(plain);
        } else {
            c.createList(QTextListFormat::ListDisc);
        }
    });
    formatBar->addSeparator();
    add("actUndo", "Undo", QKeySequence(), false, [this](bool) { Editor->undo(); });
    add("actRedo", "Redo", QKeySequence(), false, [this](bool) { Editor->redo(); });
    add("actPrint", "Print...", QKeySequence(), false,
        [this](bool) { print(printPreviewWanted && printPreviewWanted()); });
}

void NoteEditorWidget::mergeFormat(const QTextCharFormat& format)
{
    QTextCursor c = Editor->textCursor();
    if (!c.hasSelection())
        c.select(QTextCursor::WordUnderCursor);
    c.mergeCharFormat(format);
    Editor->mergeCurrentCharFormat(format);
    Editor->setFocus();
}

void NoteEditorWidget::syncToolbar()
{
    const QTextCharFormat f = Editor->currentCharFormat();
    boldAction->setChecked(f.fontWeight() >= QFont::Bold);
    italicAction->setChecked(f.fontItalic());
    underlineAction->setChecked(f.fontUnderline());
    strikeAction->setChecked(f.fontStrikeOut());
    const QFont font = f.font();
    fontBox->setCurrentFont(font);
    if (font.pointSizeF() > 0)
        sizeBox->setEditText(QString::number(font.pointSizeF()));
}

void NoteEditorWidget::textChanged()
{
    if (loading)
        return;
    // A note holds at most kMaxLength characters: an edit that makes it longer past that is
    // taken back; one that shortens a note already over the limit is kept.
    const int length = Editor->document()->characterCount() - 1;
    if (length > kMaxLength && length > acceptedLength) {
        Editor->undo();
        QApplication::beep();
        return;
    }
    acceptedLength = length;
    if (onEdited)
        onEdited();
}

QString NoteEditorWidget::plainText() const
{
    return Editor->toPlainText();
}

QString NoteEditorWidget::richText() const
{
    return Editor->toHtml();
}

void NoteEditorWidget::load(const std::function<void()>& setText)
{
    // A loaded note is no edit: no undo step, nothing pending.
    loading = true;
    setText();
    Editor->document()->clearUndoRedoStacks();
    acceptedLength = Editor->document()->characterCount() - 1;
    // The caret at the note's start, typing in the format found there: not in the one the
    // caret had in the note before (a followed link's underline), nor shown on the toolbar.
    Editor->setTextCursor(QTextCursor(Editor->document()));
    syncToolbar();
    loading = false;
}

void NoteEditorWidget::setRichText(const QString& html)
{
    load([&] { Editor->setHtml(html); });
}

void NoteEditorWidget::setPlainText(const QString& text)
{
    load([&] { Editor->setPlainText(text); });
}

void NoteEditorWidget::setDocumentTitle(const QString& t)
{
    title = t;
    Editor->setDocumentTitle(t);
}

void NoteEditorWidget::refresh()
{
    if (Editor->toPlainText().isEmpty())
        Editor->setCurrentCharFormat(QTextCharFormat());
}

void NoteEditorWidget::setDefaultFormat(const QFont& font, const QColor& colour)
{
    defaultFont = font;
    defaultColour = colour;
}

void NoteEditorWidget::setDefaults()
{
    loading = true;
    Editor->document()->setDefaultFont(defaultFont);
    QPalette p = Editor->palette();
    p.setColor(QPalette::Text, defaultColour);
    Editor->setPalette(p);
    QTextCharFormat f;
    f.setFont(defaultFont);
    f.setForeground(defaultColour);
    if (Editor->toPlainText().isEmpty())
        Editor->setCurrentCharFormat(f);
    loading = false;
}

void NoteEditorWidget::setCheckWhileTyping(bool on)
{
    highlighter->setActive(on);
}

bool NoteEditorWidget::checkWhileTyping() const
{
    return highlighter->isActive();
}

void NoteEditorWidget::checkSpellingNow()
{
    SpellCheckDialog dialog(Editor, *spell, window());
    dialog.run();
    highlighter->rehighlight();
}

void NoteEditorWidget::print(bool preview)
{
    if (mayPrint && !mayPrint())
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    if (preview) {
        QPrintPreviewDialog dialog(&printer, window());
        dialog.setObjectName(QStringLiteral("PrintPreview"));
        connect(&dialog, &QPrintPreviewDialog::paintRequested, this,
                [this](QPrinter* p) { Editor->document()->print(p); });
        dialog.exec();
        return;
    }
    QPrintDialog dialog(&printer, window());
    if (dialog.exec() == QDialog::Accepted)
        Editor->document()->print(&printer);
}

bool NoteEditorWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Editor && event->type() == QEvent::FocusIn && Editor->toPlainText().isEmpty())
        setDefaults(); // typing into an empty note starts in the default font
    // Tab is typed into the note; Ctrl+Tab and Ctrl+Shift+Tab leave it.
    if (watched == Editor && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & Qt::ControlModifier) &&
            (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
            focusNextPrevChild(key->key() == Qt::Key_Tab &&
                               !(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NoteEditorWidget::setAccessReadOnly(bool on)
{
    accessReadOnly = on;
    applyReadOnly();
}

void NoteEditorWidget::setSealed(bool on)
{
    sealed = on;
    // Underlines come and go with it; that is no edit of the note.
    const bool wasLoading = loading;
    loading = true;
    highlighter->setSuspended(on);
    loading = wasLoading;
    applyReadOnly();
}

void NoteEditorWidget::applyReadOnly()
{
    const bool readOnly = accessReadOnly || sealed;
    Editor->setReadOnly(readOnly);
    formatBar->setEnabled(!readOnly);
}

} // namespace quillmar::gui
