/*
 * Turns a QTextEdit into the editor of one note, with a toolbar, a find bar and spelling
 * underlines around it. Pasted content and picked picture files go through
 * NoteTextEdit::insertFromMimeData, which chooses between picture, branch link, rich text and
 * plain text. buildToolbar makes the commands as QActions; after one has run, syncToolbar reads
 * the buttons' state back from the caret. The loading flag separates the program's own changes
 * from the user's: textChanged ignores the first and reports the second through onEdited. Links,
 * history, notices and leave to print are asked of the owner through callbacks, which are tested
 * before use because they may be unset.
 */
#include "NoteEditorWidget.h"

#include "noteeditor/NoteFindBar.h"
#include "noteeditor/NoteFormatting.h"
#include "noteeditor/SpellCheckDialog.h"
#include "noteeditor/SpellChecker.h"
#include "noteeditor/SpellHighlighter.h"
#include "session/Documents.h"
#include "transfer/formats/RichNotes.h"
#include "widgets/ToolPictures.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFocusEvent>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSpinBox>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextList>
#include <QToolBar>
#include <QToolTip>
#include <QVBoxLayout>

namespace quillmar::gui {

// Qt asks here for the data of a copy and of a drag alike, so one test covers both. The caller
// takes ownership of the object returned, including the empty one.
QMimeData* NoteTextEdit::createMimeDataFromSelection() const
{
    if (!copyAllowed)
        return new QMimeData; // nothing leaves the note
    return QTextEdit::createMimeDataFromSelection();
}

// Answers whether a paste or drop would be taken, testing the same kinds of content that
// insertFromMimeData handles. Keep the two in step: a kind accepted here needs a branch there.
bool NoteTextEdit::canInsertFromMimeData(const QMimeData* source) const
{
    // A branch can only become a link if linkedTitle is there to supply the text shown, so without
    // it the branch is refused here.
    if (source && !branchMimeType.isEmpty() && source->hasFormat(branchMimeType))
        return !isReadOnly() && linkedTitle;
    if (source && (source->hasImage() || !picturesIn(source).isEmpty()))
        return !isReadOnly();
    // Data without formats is turned away before Qt's own test, as insertFromMimeData also does
    // before Qt's own paste.
    return source && !source->formats().isEmpty() && QTextEdit::canInsertFromMimeData(source);
}

// Picture files among the dropped or pasted addresses.
QStringList NoteTextEdit::picturesIn(const QMimeData* source)
{
    QStringList files;
    if (!source || !source->hasUrls())
        return files;
    // imageFormat looks into the file itself, and an address that is not a local file is passed
    // over. With a.png and b.txt dropped together the list holds a.png alone, and
    // insertFromMimeData then inserts that picture and leaves the text file out.
    for (const QUrl& url : source->urls())
        if (url.isLocalFile() && !QImageReader::imageFormat(url.toLocalFile()).isEmpty())
            files << url.toLocalFile();
    return files;
}

// Inserts the pictures as one undo step and tells the owner once about those made smaller: three
// pictures of which two were scaled give a single picturesScaled(2).
void NoteTextEdit::insertPictures(const QList<QImage>& images)
{
    int scaled = 0;
    QTextCursor step = textCursor();
    // The edit block belongs to the document, not to this cursor, so what InsertPicture changes
    // through the widget falls inside it. It must be closed again on every path, or the document
    // stays in the middle of an edit.
    step.beginEditBlock();
    for (const QImage& image : images) {
        bool made = false;
        if (formatting::InsertPicture(this, image, &made) && made)
            ++scaled;
    }
    step.endEditBlock();
    if (scaled > 0 && picturesScaled)
        picturesScaled(scaled);
}

// Handles paste, drop, the picture command and Ctrl+Shift+V. The tests run in order and the first
// that fits ends the method: image data, picture files, a branch, then text. Clipboard data that
// offers both an image and HTML is therefore inserted as a picture. The length test stands after
// the picture and branch cases, so it applies to text alone.
void NoteTextEdit::insertFromMimeData(const QMimeData* source)
{
    // A paste over the whole of a note: what it replaces is kept in the history whatever.
    const QTextCursor caret = textCursor();
    // characterCount() includes the closing paragraph mark, so the last caret position is one
    // less: "abc" counts 4 and selecting it all runs from 0 to 3. The hasSelection test keeps an
    // empty note out, where 0 >= 0 would pass. The call must come before the first insertion,
    // while the old text is still in place.
    if (wholeNoteReplaced && caret.selectionStart() == 0 &&
        caret.selectionEnd() >= document()->characterCount() - 1 && caret.hasSelection())
        wholeNoteReplaced();
    // Pictures, from the clipboard or as files, are kept inside the note.
    if (source && source->hasImage()) {
        insertPictures({qvariant_cast<QImage>(source->imageData())});
        return;
    }
    if (const QStringList files = picturesIn(source); !files.isEmpty()) {
        QList<QImage> images;
        for (const QString& file : files) {
            // Read at most at the size it will be kept at: a picture of a billion pixels must
            // not take gigabytes first.
            QImageReader reader(file);
            // size() takes the dimensions without decoding the picture, and is invalid where the
            // format cannot tell them.
            const QSize size = reader.size();
            // Scaled to one pixel above the limit, so the picture still measures as too large when
            // it reaches InsertPicture. One three times as wide as high is read kMaxPictureSide +
            // 1 wide and about a third of that high; the aspect ratio stays.
            if (size.isValid() && (size.width() > formatting::kMaxPictureSide ||
                                   size.height() > formatting::kMaxPictureSide))
                reader.setScaledSize(size.scaled(formatting::kMaxPictureSide + 1,
                                                 formatting::kMaxPictureSide + 1,
                                                 Qt::KeepAspectRatio));
            images << reader.read();
        }
        insertPictures(images);
        return;
    }
    if (source && !branchMimeType.isEmpty() && source->hasFormat(branchMimeType) && linkedTitle) {
        // A branch from the outline: a link to it, showing its title.
        const QString key = QString::fromUtf8(source->data(branchMimeType));
        // Starting from the format at the caret keeps the font and size around it; the link's own
        // properties are merged on top and win where both set one.
        QTextCharFormat link = textCursor().charFormat();
        link.merge(formatting::LinkFormat(content::BranchLinkScheme() + key));
        // textCursor() returns a copy, so the widget's caret has to be set from it after the
        // insertion. insertText also replaces a selection, if there is one.
        QTextCursor at = textCursor();
        at.insertText(linkedTitle(key), link);
        setTextCursor(at);
        return;
    }
    // Qt's own paste crashes on clipboard data without formats (nothing owns the clipboard).
    if (!source || source->formats().isEmpty())
        return;
    // A paste that would pass the note's limit is refused whole, and the user told.
    const qsizetype offered =
        source->hasHtml() ? QTextDocumentFragment::fromHtml(source->html()).toPlainText().size()
                          : source->text().size();
    // The selected text will be replaced, so its length is added back to the room. With a limit of
    // 1000, 990 characters in the note and 30 of them selected, room is 1000 - 990 + 30 = 40: 40
    // characters go in, 41 are refused. HTML is measured by its visible text, not by its markup.
    const qsizetype room = qsizetype(maxLength) - (document()->characterCount() - 1) +
                           textCursor().selectedText().size();
    // room is negative when the note is already longer than the limit by more than the selection
    // gives back; the owner is then told 0.
    if (offered > room) {
        if (pasteRefused)
            pasteRefused(offered, std::max<qsizetype>(0, room));
        return;
    }
    if (source->hasHtml()) {
        // Pasted rich text takes the note's own look, keeping its structure.
        const QTextDocumentFragment pasted =
            formatting::CleanPastedHtml(source->html(), textCursor().charFormat());
        QTextCursor at = textCursor();
        // Both facts are taken before the insertion, which fills the line and moves the cursor to
        // the end of what was pasted. The position of the block stays valid as the landing place
        // because nothing before it changes.
        const bool ownLine = !at.hasSelection() && at.block().text().isEmpty();
        const int landing = at.block().position();
        at.beginEditBlock();
        at.insertFragment(pasted);
        if (ownLine) {
            // Qt gives a fragment's first paragraph the format of the line it lands on; on a
            // line of its own it keeps its own (a heading, a list item).
            QTextDocument alone;
            // A fragment gives no access to its paragraphs, so it is put into a scratch document
            // from which the first one's format can be read.
            QTextCursor(&alone).insertFragment(pasted);
            const QTextBlock first = alone.begin();
            QTextCursor line(document()->findBlock(landing));
            // Done inside the same edit block as the insertion, so one undo takes back both the
            // text and the format of its first line.
            line.setBlockFormat(first.blockFormat());
            // A QTextList belongs to its document, so the scratch document's list cannot be
            // joined; a new one is made here from its format.
            if (first.textList())
                line.createList(first.textList()->format());
        }
        at.endEditBlock();
        setTextCursor(at);
        ensureCursorVisible();
        return;
    }
    // What is left is plain text within the limit, which Qt inserts itself.
    QTextEdit::insertFromMimeData(source);
}

// Supplies the pictures that the note's HTML names. Those kept inside the note are decoded from
// their data address, so they need no file beside it.
QVariant NoteTextEdit::loadResource(int type, const QUrl& name)
{
    if (name.scheme() == QLatin1String("data")) {
        if (type != QTextDocument::ImageResource)
            return QVariant();
        // For a PNG the path reads "image/png;base64,AAAA": the comma is at 16, the 16 characters
        // before it end in ";base64", and the data starts at 17. A path without a comma, or not in
        // base64, gives no picture.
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

// Returns the address of the link the caret touches, or an empty string. QTextCursor::charFormat
// describes the character before the caret, so a caret just behind a link finds it at once, while
// one just in front needs the second look.
QString NoteTextEdit::linkAtCaret() const
{
    const QTextCursor caret = textCursor();
    QString href = caret.charFormat().anchorHref();
    // In "see docs" with "docs" a link, a caret at 4 reads the space before it; moved to 5 it
    // reads the "d" and finds the link. At the end of a block the step would cross into the next
    // paragraph and could find a link there, hence the test.
    if (href.isEmpty() && !caret.atBlockEnd()) {
        // The caret before a link's first character stands in the text before it.
        QTextCursor next = caret;
        next.movePosition(QTextCursor::NextCharacter);
        href = next.charFormat().anchorHref();
    }
    return href;
}

// The pointer is set after Qt's handler, so this choice is the one that stands. Ctrl is looked at
// when the mouse moves, so pressing it over a link shows the hand with the next movement.
void NoteTextEdit::mouseMoveEvent(QMouseEvent* event)
{
    QTextEdit::mouseMoveEvent(event);
    const bool overLink = (event->modifiers() & Qt::ControlModifier) &&
                          !anchorAt(event->position().toPoint()).isEmpty();
    viewport()->setCursor(overLink ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

void NoteTextEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // The link is looked up before Qt handles the release, while selection and text are as the
    // user left them. A selection means that the release ends a drag across the text, which does
    // not follow a link.
    const QString href = event->button() == Qt::LeftButton &&
                                 (event->modifiers() & Qt::ControlModifier) &&
                                 !textCursor().hasSelection()
                             ? anchorAt(event->position().toPoint())
                             : QString();
    QTextEdit::mouseReleaseEvent(event);
    // Called last, when Qt is done with the event: following a link may put another note into this
    // editor.
    if (!href.isEmpty() && linkActivated)
        linkActivated(href);
}

// Gives the note's own keys their meaning before Qt sees them; a key whose formatting function
// returns false falls through and is typed as usual. The editing keys stand inside the read-only
// test, following a link stands outside it.
void NoteTextEdit::keyPressEvent(QKeyEvent* event)
{
    if (!isReadOnly()) {
        // Without the keypad flag, the keypad's Enter compares equal to a plain key below.
        const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
        // Tab and Shift+Tab go from cell to cell in a table and move a list item in and out;
        // elsewhere Tab is typed.
        if ((event->key() == Qt::Key_Tab && mods == Qt::NoModifier) ||
            event->key() == Qt::Key_Backtab) {
            // Shift+Tab arrives as Key_Backtab with Shift still set, so it is recognised by the
            // key and not by its modifiers. The table is tried first, so that within a cell Tab
            // moves on even if the cell holds a list. Ctrl+Tab does not get this far:
            // NoteEditorWidget::eventFilter has already taken it.
            const bool back = event->key() == Qt::Key_Backtab;
            if (formatting::MoveToCell(this, back) ||
                formatting::IndentListItem(this, back ? -1 : 1))
                return;
        }
        // Ctrl+Shift+V pastes the clipboard's text alone.
        if (event->key() == Qt::Key_V && mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
            // The text is wrapped as new data and sent through insertFromMimeData, so the length
            // limit and the history of a replaced note hold here too. A clipboard without text
            // changes nothing, but the key is still used up.
            QMimeData plain;
            plain.setText(QGuiApplication::clipboard()->text());
            if (!plain.text().isEmpty())
                insertFromMimeData(&plain);
            return;
        }
        // Space on a checklist item's start ticks or clears its box.
        QTextCursor caret = textCursor();
        // ToggleChecked returns false where the line is no checklist item, and the space is then
        // typed. A caret further into the item types it as well.
        if (event->key() == Qt::Key_Space && mods == Qt::NoModifier && !caret.hasSelection() &&
            caret.atBlockStart() && formatting::ToggleChecked(caret))
            return;
        // Enter on an empty last line of a quote or code box ends it there.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            mods == Qt::NoModifier &&
            formatting::LeaveBlockOnEmptyLine(this, document()->defaultFont()))
            return;
    }
    // Outside the read-only test, so that links can be followed in a note that cannot be edited.
    // With no link at the caret the key goes on to Qt.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::ControlModifier) {
        const QString href = linkAtCaret();
        if (!href.isEmpty() && linkActivated) {
            linkActivated(href);
            return;
        }
    }
    QTextEdit::keyPressEvent(event);
    // Runs after Qt has put the character in, so ApplyTypedMark finds the finished text. Only a
    // space, an asterisk or a backquote starts it. The size test is needed because contains() is
    // true for an empty string, which is what arrow keys bring, and front() must have a character
    // to return.
    if (typingShortcuts && !isReadOnly() && event->text().size() == 1 &&
        QStringLiteral(" *`").contains(event->text()))
        formatting::ApplyTypedMark(this, event->text().front());
}

void NoteTextEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // The standard menu is handed over to the caller, so the pointer deletes it on leaving,
    // together with the submenus and actions made as its children.
    std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
    const QTextCursor at = cursorForPosition(event->pos());
    QTextCursor picture;
    // The cursor on the picture is captured by value below, so a chosen size applies to the
    // picture clicked and the caret need not move.
    if (!isReadOnly() && formatting::PictureAt(at, &picture)) {
        QMenu* size = menu->addMenu(QStringLiteral("&Picture Size"));
        size->setObjectName(QStringLiteral("mnuNotePictureSize"));
        for (const int percent : {25, 50, 75, 100}) {
            QAction* a = size->addAction(QStringLiteral("&%1%").arg(percent));
            a->setObjectName(QStringLiteral("actPicture%1").arg(percent));
            connect(a, &QAction::triggered, this,
                    [picture, percent] { formatting::SetPictureWidth(picture, percent); });
        }
    }
    if (!isReadOnly() && at.currentTable()) {
        // The table's rows and columns, at the cell clicked.
        setTextCursor(at);
        QMenu* table = menu->addMenu(QStringLiteral("&Table"));
        table->setObjectName(QStringLiteral("mnuNoteTable"));
        const struct
        {
            const char* name;
            const char* caption;
            formatting::TableEdit edit;
        } edits[] = {
            {"actRowAbove", "Insert Row &Above", formatting::TableEdit::RowAbove},
            {"actRowBelow", "Insert Row &Below", formatting::TableEdit::RowBelow},
            {"actColumnLeft", "Insert Column &Left", formatting::TableEdit::ColumnLeft},
            {"actColumnRight", "Insert Column &Right", formatting::TableEdit::ColumnRight},
            {"actDeleteRow", "Delete R&ow", formatting::TableEdit::DeleteRow},
            {"actDeleteColumn", "Delete Col&umn", formatting::TableEdit::DeleteColumn},
        };
        for (const auto& e : edits) {
            QAction* a = table->addAction(QString::fromLatin1(e.caption));
            a->setObjectName(QString::fromLatin1(e.name));
            // Copied for the lambda: the table of edits ends with this block, before exec() below
            // lets the user choose.
            const formatting::TableEdit edit = e.edit;
            connect(a, &QAction::triggered, this,
                    [this, edit] { formatting::EditTable(this, edit); });
        }
    }
    // Not tied to the read-only state: the history can be opened from a note that cannot be
    // edited.
    if (showHistory) {
        menu->addSeparator();
        QAction* history = menu->addAction(QStringLiteral("Note &History..."));
        history->setObjectName(QStringLiteral("actNoteHistory"));
        connect(history, &QAction::triggered, this, [this] { showHistory(); });
    }
    // exec() returns once the menu is closed, so the menu lives as long as its actions can be
    // chosen.
    menu->exec(event->globalPos());
}

// Tooltips of a scrolling widget arrive at its viewport, and their position is in the viewport's
// coordinates, as anchorAt expects. Over a link the event ends here; elsewhere an earlier tip is
// hidden and Qt goes on as usual. Without a linkBroken callback, links count as whole.
bool NoteTextEdit::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString href = anchorAt(help->pos());
        if (!href.isEmpty()) {
            QToolTip::showText(
                help->globalPos(),
                linkBroken && linkBroken(href)
                    ? QStringLiteral("The branch this link leads to was deleted: restoring it "
                                     "from the trash mends the link")
                    : QStringLiteral("Ctrl+Click or Ctrl+Enter follows the link"),
                this);
            return true;
        }
        QToolTip::hideText();
    }
    return QTextEdit::viewportEvent(event);
}

// Stacks toolbar, text and find bar from top to bottom. The order matters: the checker is made
// first because the highlighter keeps a reference to it, and the signals are connected after
// buildToolbar because syncToolbar uses the action pointers without testing them.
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
    // The filter sees the editor's events first; eventFilter needs that to catch Ctrl+Tab and the
    // moment focus enters an empty note.
    Editor->installEventFilter(this);
    layout->addWidget(Editor, 1);
    findBar = new NoteFindBar(Editor, this);
    layout->addWidget(findBar);
    // Focus given to this widget goes straight to the text.
    setFocusProxy(Editor);
    highlighter = new SpellHighlighter(Editor->document(), *spell);
    // The lambda reads Editor->linkBroken at each call, so the owner may set that callback after
    // construction, or leave it unset.
    highlighter->setBrokenLinkTest(
        [this](const QString& href) { return Editor->linkBroken && Editor->linkBroken(href); });
    defaultFont = QFont(QStringLiteral("Arial"), 10);
    buildToolbar();
    connect(Editor, &QTextEdit::textChanged, this, &NoteEditorWidget::textChanged);
    connect(Editor, &QTextEdit::currentCharFormatChanged, this, [this] { syncToolbar(); });
    // A line's kind (heading, list, quote, code box) changes as the caret moves or as Enter
    // ends a quote, without the character format changing.
    connect(Editor, &QTextEdit::cursorPositionChanged, this, [this] { syncBlockActions(); });
    connect(Editor->document(), &QTextDocument::contentsChanged, this,
            [this] { syncBlockActions(); });
}

// Members are destroyed after this body, and child objects later still, in QWidget's destructor.
// Left to that, the highlighter would outlive the checker held in spell.
NoteEditorWidget::~NoteEditorWidget()
{
    delete highlighter; // before the checker it refers to
    highlighter = nullptr;
}

// Creates the commands in the order in which the toolbar shows them. menuActions records the same
// order, with a null pointer for each separator, so every loop over it has to test for null.
void NoteEditorWidget::buildToolbar()
{
    fontBox = new QFontComboBox(formatBar);
    fontBox->setObjectName(QStringLiteral("cboFont"));
    fontBox->setFocusPolicy(Qt::ClickFocus);
    fontBox->setAccessibleName(QStringLiteral("Font"));
    fontBox->setToolTip(QStringLiteral("Font"));
    formatBar->addWidget(fontBox);
    // textActivated is sent for the user's choice and not when syncToolbar sets the box, so
    // showing the caret's font does not format any text.
    connect(fontBox, &QFontComboBox::textActivated, this, [this](const QString& family) {
        QTextCharFormat f;
        f.setFontFamilies({family});
        mergeFormat(f);
    });
    sizeBox = new QComboBox(formatBar);
    sizeBox->setObjectName(QStringLiteral("cboFontSize"));
    sizeBox->setEditable(true);
    sizeBox->setFocusPolicy(Qt::ClickFocus);
    sizeBox->setAccessibleName(QStringLiteral("Font Size"));
    sizeBox->setToolTip(QStringLiteral("Font Size"));
    for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48, 72})
        sizeBox->addItem(QString::number(s));
    formatBar->addWidget(sizeBox);
    connect(sizeBox, &QComboBox::textActivated, this, [this](const QString& text) {
        // The box can be typed into: "10.5" is taken as it is, while text that is no number gives
        // 0 and is ignored.
        const double size = text.toDouble();
        if (size > 0) {
            QTextCharFormat f;
            f.setFontPointSize(size);
            mergeFormat(f);
        }
    });

    // A command of the note: on the toolbar (its theme icon, else the program's own), in the
    // Format menu (formatActions), and on its key while the note has the focus.
    auto add = [this](const char* name, const QString& text, const QString& label, const char* icon,
                      const QKeySequence& keys, bool checkable, std::function<void(bool)> act) {
        auto* a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setIconText(label);
        // An empty or unknown icon name gives a null icon; the loop at the end of buildToolbar
        // fills those in.
        const QIcon themed = QIcon::fromTheme(QString::fromLatin1(icon));
        if (!themed.isNull())
            a->setIcon(themed);
        QString tip = QString(text).remove(QLatin1Char('&'));
        if (!keys.isEmpty())
            tip +=
                QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) + QLatin1Char(')');
        a->setToolTip(tip);
        a->setCheckable(checkable);
        formatBar->addAction(a);
        // The toolbar makes the button when the action is added, so it can be looked up only from
        // here on.
        if (QWidget* button = formatBar->widgetForAction(a))
            button->setAccessibleName(QString(text).remove(QLatin1Char('&')));
        if (!keys.isEmpty()) {
            a->setShortcut(keys);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            // The context is the widgets the action is on: on this one too, so that the key
            // works while the note (not only the toolbar) has the focus.
            addAction(a);
        }
        // triggered comes from the user, not from setChecked, so the sync at the end cannot start
        // the command again. That sync is needed because Qt has already flipped the check mark: if
        // the command changed nothing, the mark goes back to what the caret's format says.
        connect(a, &QAction::triggered, this, [this, act = std::move(act)](bool on) {
            act(on);
            Editor->setFocus();
            syncToolbar();
        });
        menuActions.push_back(a);
        return a;
    };
    const auto separator = [this] {
        formatBar->addSeparator();
        menuActions.push_back(nullptr);
    };
    // The font set here also reaches ToolPicture below, which is handed a->font().
    const auto styled = [](QAction* a, auto style) {
        QFont f = a->font();
        style(f);
        a->setFont(f);
    };
    boldAction = add("actBold", QStringLiteral("&Bold"), QStringLiteral("B"), "format-text-bold",
                     QKeySequence::Bold, true, [this](bool on) {
                         QTextCharFormat f;
                         f.setFontWeight(on ? QFont::Bold : QFont::Normal);
                         mergeFormat(f);
                     });
    italicAction = add("actItalic", QStringLiteral("&Italic"), QStringLiteral("I"),
                       "format-text-italic", QKeySequence::Italic, true, [this](bool on) {
                           QTextCharFormat f;
                           f.setFontItalic(on);
                           mergeFormat(f);
                       });
    underlineAction = add("actUnderline", QStringLiteral("&Underline"), QStringLiteral("U"),
                          "format-text-underline", QKeySequence::Underline, true, [this](bool on) {
                              QTextCharFormat f;
                              f.setFontUnderline(on);
                              mergeFormat(f);
                          });
    strikeAction = add("actStrikeOut", QStringLiteral("&Strike Through"), QStringLiteral("S"),
                       "format-text-strikethrough", QKeySequence(QStringLiteral("Ctrl+Shift+X")),
                       true, [this](bool on) {
                           QTextCharFormat f;
                           f.setFontStrikeOut(on);
                           mergeFormat(f);
                       });
    // defaultFont is read when the command runs, so a later setDefaultFormat takes effect here
    // without rebuilding the toolbar.
    codeAction = add("actCode", QStringLiteral("Inline &Code"), QStringLiteral("</>"), "",
                     QKeySequence(QStringLiteral("Ctrl+E")), true,
                     [this](bool on) { formatting::SetCode(Editor, on, defaultFont); });
    // Superscript and subscript are two values of one property, so switching on one replaces the
    // other, and syncToolbar then clears the other button.
    superAction = add(
        "actSuperscript", QStringLiteral("Su&perscript"), QStringLiteral("x²"),
        "format-text-superscript", QKeySequence(QStringLiteral("Ctrl+.")), true, [this](bool on) {
            formatting::SetVerticalAlignment(Editor, on ? QTextCharFormat::AlignSuperScript
                                                        : QTextCharFormat::AlignNormal);
        });
    subAction =
        add("actSubscript", QStringLiteral("Subscrip&t"), QStringLiteral("x₂"),
            "format-text-subscript", QKeySequence(QStringLiteral("Ctrl+,")), true, [this](bool on) {
                formatting::SetVerticalAlignment(Editor, on ? QTextCharFormat::AlignSubScript
                                                            : QTextCharFormat::AlignNormal);
            });
    styled(boldAction, [](QFont& f) { f.setBold(true); });
    styled(italicAction, [](QFont& f) { f.setItalic(true); });
    styled(underlineAction, [](QFont& f) { f.setUnderline(true); });
    styled(strikeAction, [](QFont& f) { f.setStrikeOut(true); });
    styled(codeAction, [](QFont& f) { f.setFamily(QStringLiteral("monospace")); });
    add("actColour", QStringLiteral("Text C&olour..."), QStringLiteral("Colour..."),
        "format-text-color", QKeySequence(), false, [this](bool) {
            const QColor c =
                QColorDialog::getColor(Editor->textColor(), this, QStringLiteral("Text Colour"));
            // A cancelled dialog returns an invalid colour, which leaves the text as it was.
            if (c.isValid()) {
                QTextCharFormat f;
                f.setForeground(c);
                mergeFormat(f);
            }
        });
    highlightAction = add("actHighlight", QStringLiteral("&Highlight"), QStringLiteral("Mark"),
                          "format-fill-color", QKeySequence(QStringLiteral("Ctrl+Shift+H")), true,
                          [this](bool on) { formatting::SetHighlight(Editor, on); });
    add("actClearFormat", QStringLiteral("C&lear Formatting"), QStringLiteral("Clear"),
        "edit-clear", QKeySequence(QStringLiteral("Ctrl+Space")), false,
        [this](bool) { formatting::ClearFormatting(Editor, defaultFont, defaultColour); });
    separator();
    // The level is also the index into headingActions, where 0 is normal text; syncBlockActions
    // relies on that when it compares index and level.
    const struct
    {
        const char* name;
        const char* text;
        const char* label;
        const char* keys;
        int level;
    } headings[] = {{"actNormalText", "Normal Te&xt", "¶", "Ctrl+0", 0},
                    {"actHeading1", "Heading &1", "H1", "Ctrl+1", 1},
                    {"actHeading2", "Heading &2", "H2", "Ctrl+2", 2},
                    {"actHeading3", "Heading &3", "H3", "Ctrl+3", 3}};
    for (const auto& h : headings) {
        // Copied because the lambda below outlives this local table.
        const int level = h.level;
        headingActions[size_t(level)] =
            add(h.name, QString::fromUtf8(h.text), QString::fromUtf8(h.label), "",
                QKeySequence(QString::fromLatin1(h.keys)), true, [this, level](bool) {
                    // A heading's own command again makes it normal text.
                    const bool again =
                        level > 0 && formatting::HeadingLevel(Editor->textCursor()) == level;
                    formatting::SetHeading(Editor, again ? 0 : level);
                });
    }
    separator();
    const auto list = [this](formatting::ListKind kind) {
        return [this, kind](bool) { formatting::ToggleList(Editor, kind); };
    };
    bulletsAction = add("actBullets", QStringLiteral("Bullet&ed List"), QStringLiteral("Bullets"),
                        "format-list-unordered", QKeySequence(QStringLiteral("Ctrl+Shift+8")), true,
                        list(formatting::ListKind::Bullets));
    numbersAction = add("actNumbers", QStringLiteral("&Numbered List"), QStringLiteral("1. 2."),
                        "format-list-ordered", QKeySequence(QStringLiteral("Ctrl+Shift+7")), true,
                        list(formatting::ListKind::Numbers));
    checklistAction = add("actChecklist", QStringLiteral("Chec&klist"), QStringLiteral("☐"), "",
                          QKeySequence(QStringLiteral("Ctrl+Shift+9")), true,
                          list(formatting::ListKind::Checklist));
    quoteAction = add("actQuote", QStringLiteral("&Quote"), QStringLiteral("❝"), "format-quote",
                      QKeySequence(QStringLiteral("Ctrl+Shift+Q")), true,
                      [this](bool) { formatting::ToggleQuote(Editor); });
    codeBoxAction = add("actCodeBlock", QStringLiteral("Code Block (&Fixed Width)"),
                        QStringLiteral("{ }"), "", QKeySequence(QStringLiteral("Ctrl+Shift+E")),
                        true, [this](bool) { formatting::ToggleCodeBox(Editor, defaultFont); });
    add("actLink", QStringLiteral("Insert &Link (Web Address, File Or Branch)..."),
        QStringLiteral("Link"), "insert-link", QKeySequence(QStringLiteral("Ctrl+K")), false,
        [this](bool) { editLink(); });
    add("actInsertPicture", QStringLiteral("Insert &Picture..."), QStringLiteral("Picture"),
        "insert-image", QKeySequence(), false, [this](bool) { insertPictureFile(); });
    add("actInsertTable", QStringLiteral("Insert &Table..."), QStringLiteral("Table"),
        "insert-table", QKeySequence(), false, [this](bool) { insertTable(); });
    add("actIndent", QStringLiteral("In&dent List Item (Tab)"), QStringLiteral("→"),
        "format-indent-more", QKeySequence(), false,
        [this](bool) { formatting::IndentListItem(Editor, 1); });
    add("actOutdent", QStringLiteral("Outdent List Ite&m (Shift+Tab)"), QStringLiteral("←"),
        "format-indent-less", QKeySequence(), false,
        [this](bool) { formatting::IndentListItem(Editor, -1); });
    separator();
    const struct
    {
        const char* name;
        const char* text;
        const char* label;
        const char* icon;
        // AlignAbsolute keeps left and right as named; without it Qt swaps them in paragraphs that
        // run from right to left.
        Qt::Alignment align;
    } aligns[] = {
        {"actAlignLeft", "Align &Left", "Left", "format-justify-left",
         Qt::AlignLeft | Qt::AlignAbsolute},
        {"actAlignCenter", "Align &Centre", "Centre", "format-justify-center", Qt::AlignHCenter},
        {"actAlignRight", "Align &Right", "Right", "format-justify-right",
         Qt::AlignRight | Qt::AlignAbsolute},
        {"actAlignJustify", "&Justify", "Justify", "format-justify-fill", Qt::AlignJustify}};
    for (const auto& al : aligns) {
        const Qt::Alignment alignment = al.align;
        add(al.name, QString::fromLatin1(al.text), QString::fromLatin1(al.label), al.icon,
            QKeySequence(), false, [this, alignment](bool) { Editor->setAlignment(alignment); });
    }
    separator();
    // No keys are given for undo and redo, since QTextEdit answers those itself.
    add("actUndo", QStringLiteral("Undo"), QStringLiteral("Undo"), "edit-undo", QKeySequence(),
        false, [this](bool) { Editor->undo(); });
    add("actRedo", QStringLiteral("Redo"), QStringLiteral("Redo"), "edit-redo", QKeySequence(),
        false, [this](bool) { Editor->redo(); });
    // The choice between preview and dialog is asked for at each use; without the callback the
    // print dialog opens.
    add("actPrint", QStringLiteral("Print..."), QStringLiteral("Print..."), "document-print",
        QKeySequence(), false, [this](bool) { print(printPreviewWanted && printPreviewWanted()); });
    // Where the icon theme has none, the program's own picture.
    for (QAction* a : menuActions)
        if (a && a->icon().isNull())
            a->setIcon(ToolPicture(a->objectName(), a->iconText(), a->font(),
                                   palette().color(QPalette::WindowText)));
}

// Inserts a link at the caret or changes the one found there. The selection decides what is
// replaced, so an existing link is selected first; the owner's chooseLink then gets the present
// address and text and returns the new ones.
void NoteEditorWidget::editLink()
{
    if (!chooseLink || Editor->isReadOnly())
        return;
    QTextCursor cursor = Editor->textCursor();
    const QString href = cursor.charFormat().anchorHref();
    if (!cursor.hasSelection() && !href.isEmpty()) {
        // The whole link the caret stands in.
        const QTextBlock block = cursor.block();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            // Both ends count as inside: for a link at 4 that is 4 characters long, a caret at 8,
            // just behind it, still selects it. The address is compared as well, because a
            // neighbouring fragment can share that edge.
            if (f.charFormat().anchorHref() == href && f.position() <= cursor.position() &&
                cursor.position() <= f.position() + f.length()) {
                cursor.setPosition(f.position());
                cursor.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
                break;
            }
        }
    }
    const std::optional<Link> chosen = chooseLink({href, cursor.selectedText()});
    // A cancelled choice and an empty address both leave the note unchanged.
    if (!chosen || chosen->href.isEmpty())
        return;
    const QTextCharFormat link = formatting::LinkFormat(chosen->href);
    const QString text = chosen->text.isEmpty() ? chosen->href : chosen->text;
    cursor.beginEditBlock();
    // Text that stays the same only has the link merged into it, which keeps formatting such as
    // bold. Other text is inserted anew in the link's format and replaces the selection.
    if (cursor.selectedText() != text || !cursor.hasSelection()) {
        cursor.insertText(text, link);
    } else {
        cursor.mergeCharFormat(link);
        cursor.clearSelection();
    }
    cursor.endEditBlock();
    // What is typed after the link is no part of it.
    QTextCharFormat after = cursor.charFormat();
    after.setAnchor(false);
    after.setAnchorHref(QString());
    after.setFontUnderline(false);
    after.setForeground(defaultColour);
    // The caret comes first: setting it takes over the format of the text there, which would undo
    // the format set on the next line.
    Editor->setTextCursor(cursor);
    Editor->setCurrentCharFormat(after);
    Editor->setFocus();
}

// Passes the chosen file on as if it had been dropped, so it is read at a limited size, and
// reported if scaled, like any other picture.
void NoteEditorWidget::insertPictureFile()
{
    const QString file = QFileDialog::getOpenFileName(
        this, QStringLiteral("Insert A Picture"), QString(),
        QStringLiteral("Pictures (*.png *.jpg *.jpeg *.gif *.bmp *.webp *.svg)"));
    if (file.isEmpty())
        return;
    QMimeData picked;
    picked.setUrls({QUrl::fromLocalFile(file)});
    Editor->insertFromMimeData(&picked);
}

void NoteEditorWidget::insertTable()
{
    QDialog ask(this);
    ask.setObjectName(QStringLiteral("dlgInsertTable"));
    ask.setWindowTitle(QStringLiteral("Insert A Table"));
    auto* form = new QFormLayout(&ask);
    auto* rows = new QSpinBox(&ask);
    rows->setObjectName(QStringLiteral("spnTableRows"));
    // The two ranges bound the table to 500 x 64 = 32,000 cells.
    rows->setRange(1, 500);
    rows->setValue(3);
    auto* columns = new QSpinBox(&ask);
    columns->setObjectName(QStringLiteral("spnTableColumns"));
    columns->setRange(1, 64);
    columns->setValue(3);
    form->addRow(QStringLiteral("&Rows:"), rows);
    form->addRow(QStringLiteral("&Columns:"), columns);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &ask);
    connect(buttons, &QDialogButtonBox::accepted, &ask, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &ask, &QDialog::reject);
    form->addRow(buttons);
    if (ask.exec() == QDialog::Accepted)
        formatting::InsertTable(Editor, rows->value(), columns->value());
}

void NoteEditorWidget::openFindBar()
{
    findBar->open();
}

// Focus returns to the text, since a click into the font or size box has taken it away; typing
// then goes on in the new format.
void NoteEditorWidget::mergeFormat(const QTextCharFormat& format)
{
    formatting::MergeCharFormat(Editor, format);
    Editor->setFocus();
}

// Shows the format at the caret on the toolbar. setChecked does not send triggered, so none of the
// commands run from here.
void NoteEditorWidget::syncToolbar()
{
    const QTextCharFormat f = Editor->currentCharFormat();
    // Weights above bold also count as bold.
    boldAction->setChecked(f.fontWeight() >= QFont::Bold);
    italicAction->setChecked(f.fontItalic());
    underlineAction->setChecked(f.fontUnderline());
    strikeAction->setChecked(f.fontStrikeOut());
    codeAction->setChecked(transfer::IsCodeFormat(f));
    superAction->setChecked(f.verticalAlignment() == QTextCharFormat::AlignSuperScript);
    subAction->setChecked(f.verticalAlignment() == QTextCharFormat::AlignSubScript);
    highlightAction->setChecked(f.background().style() != Qt::NoBrush);
    syncBlockActions();
    const QFont font = f.font();
    fontBox->setCurrentFont(font);
    // A font sized in pixels reports a point size of -1; the box then keeps what it showed before.
    if (font.pointSizeF() > 0)
        sizeBox->setEditText(QString::number(font.pointSizeF()));
}

void NoteEditorWidget::syncBlockActions()
{
    // codeBoxAction is the last made of the actions used below, so once it is set the others exist
    // too.
    if (!codeBoxAction)
        return; // the toolbar is not built yet
    const QTextCursor caret = Editor->textCursor();
    const int level = formatting::HeadingLevel(caret);
    for (size_t n = 0; n < headingActions.size(); ++n)
        headingActions[n]->setChecked(int(n) == level);
    // Outside a list the result is empty and equals none of the kinds, which clears all three
    // buttons.
    const std::optional<formatting::ListKind> list = formatting::ListKindAt(caret);
    bulletsAction->setChecked(list == formatting::ListKind::Bullets);
    numbersAction->setChecked(list == formatting::ListKind::Numbers);
    checklistAction->setChecked(list == formatting::ListKind::Checklist);
    quoteAction->setChecked(formatting::InQuote(caret));
    codeBoxAction->setChecked(formatting::InCodeBox(caret));
}

// Judges each change after it has been made, which also covers ways into the text that
// insertFromMimeData does not see, such as typing.
void NoteEditorWidget::textChanged()
{
    if (loading)
        return;
    // A note holds at most kMaxLength characters: an edit that makes it longer past that is
    // taken back; one that shortens a note already over the limit is kept.
    const int length = Editor->document()->characterCount() - 1;
    // With a limit of 1000, going from 1000 to 1001 is taken back. A note loaded at 1200 may
    // shrink to 1150, and 1150 is then the length it may not pass. undo() changes the text and so
    // leads back into this method, where the restored length is accepted.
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

// Both setters go through here, so that whatever setText does to the document falls under the
// loading flag and textChanged ignores it.
void NoteEditorWidget::load(const std::function<void()>& setText)
{
    // A loaded note is no edit: no undo step, nothing pending.
    loading = true;
    setText();
    // The undo history is cleared after setText, so that undo cannot lead back into the note shown
    // before. acceptedLength has to be set here because textChanged, which normally keeps it, has
    // been skipped; a note over the limit thus starts from its own length.
    Editor->document()->clearUndoRedoStacks();
    acceptedLength = Editor->document()->characterCount() - 1;
    // The caret at the note's start, typing in the format found there: not in the one the
    // caret had in the note before (a followed link's underline), nor shown on the toolbar.
    Editor->setTextCursor(QTextCursor(Editor->document()));
    syncToolbar();
    loading = false;
}

// The marking is done inside the load as well, so it leaves no undo step and is not reported as an
// edit.
void NoteEditorWidget::setRichText(const QString& html)
{
    load([&] {
        Editor->setHtml(html);
        transfer::MarkNoteBlocks(*Editor->document());
    });
}

void NoteEditorWidget::setPlainText(const QString& text)
{
    load([&] { Editor->setPlainText(text); });
}

// The title is kept here too because print() names the print job by it.
void NoteEditorWidget::setDocumentTitle(const QString& t)
{
    title = t;
    Editor->setDocumentTitle(t);
}

// In an empty note, drops the format the caret still carries from text that is gone.
void NoteEditorWidget::refresh()
{
    if (Editor->toPlainText().isEmpty())
        Editor->setCurrentCharFormat(QTextCharFormat());
}

// Stores the values without touching the note; setDefaults applies them, and the toolbar commands
// read them when they run.
void NoteEditorWidget::setDefaultFormat(const QFont& font, const QColor& colour)
{
    defaultFont = font;
    defaultColour = colour;
}

// The document's font and the palette's colour show in text that sets none of its own. The caret's
// format is changed only in an empty note, since in one with text the typing should follow what
// stands there. The loading flag keeps this from counting as an edit.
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
    // Underlines come and go with it; that is no edit of the note (Qt reports a rehighlight
    // as a change of the text).
    const bool wasLoading = loading;
    loading = true;
    highlighter->setActive(on);
    // Put back to its earlier value, not simply cleared, so that a call made during a load does
    // not end the load's protection early.
    loading = wasLoading;
}

bool NoteEditorWidget::checkWhileTyping() const
{
    return highlighter->isActive();
}

void NoteEditorWidget::checkSpellingNow()
{
    SpellCheckDialog dialog(Editor, *spell, window());
    dialog.run();
    // The underlines again; the dialog's own replacements were edits, this is none.
    const bool wasLoading = loading;
    loading = true;
    highlighter->rehighlight();
    loading = wasLoading;
}

// Permission is asked before either dialog opens; without a mayPrint callback printing is allowed.
void NoteEditorWidget::print(bool preview)
{
    if (mayPrint && !mayPrint())
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    if (preview) {
        QPrintPreviewDialog dialog(&printer, window());
        dialog.setObjectName(QStringLiteral("PrintPreview"));
        // The preview asks for the pages again whenever its settings change, so the document is
        // drawn anew for the printer it passes.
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
            // Forward needs Tab without Shift. The reverse key can arrive as Key_Backtab or as Tab
            // with Shift, and both go back.
            focusNextPrevChild(key->key() == Qt::Key_Tab &&
                               !(key->modifiers() & Qt::ShiftModifier));
            // Used up here, so NoteTextEdit::keyPressEvent does not also take the key as an indent
            // or a step to another cell.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Kept apart from sealed, because either alone makes the note read-only and lifting one must not
// lift the other.
void NoteEditorWidget::setAccessReadOnly(bool on)
{
    accessReadOnly = on;
    applyReadOnly();
}

// Suspends the underlines without changing whether checking while typing is switched on, so that
// choice is still there when the seal is lifted.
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

// Works out the state from both flags each time: with both set, setSealed(false) still leaves the
// note read-only.
void NoteEditorWidget::applyReadOnly()
{
    const bool readOnly = accessReadOnly || sealed;
    Editor->setReadOnly(readOnly);
    formatBar->setEnabled(!readOnly);
    // The Format menu holds the same actions: no road formats a note that cannot be edited.
    for (QAction* a : menuActions)
        if (a && a->objectName() != QLatin1String("actPrint"))
            a->setEnabled(!readOnly);
}

} // namespace quillmar::gui
