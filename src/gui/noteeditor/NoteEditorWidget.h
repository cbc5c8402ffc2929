#pragma once
// The note side of the main window: a rich-text editor with its formatting toolbar, spell
// checking while typing and on demand, and printing. It is the NoteEditor port of the core:
// edits are reported through onEdited, nothing is saved here.

#include "ports/NoteEditor.h"

#include <QTextCharFormat>
#include <QTextEdit>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QMenu;
class QFontComboBox;
class QComboBox;
class QToolBar;

namespace quillmar::gui {

class NoteFindBar;
class SpellChecker;
class SpellHighlighter;

// A QTextEdit whose copying to the clipboard can be switched off (Reader without "Copy").
class NoteTextEdit : public QTextEdit
{
    Q_OBJECT
public:
    using QTextEdit::QTextEdit;
    void setCopyAllowed(bool allowed) { copyAllowed = allowed; }
    // Markdown's marks turn into formats as they are typed (see ApplyTypedMark).
    void setTypingShortcuts(bool on) { typingShortcuts = on; }
    // The most characters a note may hold.
    void setMaxLength(int length) { maxLength = length; }
    // Told when a paste is refused because the note would pass maxLength: the characters
    // offered and the room there was.
    std::function<void(qsizetype offered, qsizetype room)> pasteRefused;

    // A clipboard that is empty or owned by nobody offers nothing: it is not pasted.
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    // Pictures a note keeps in itself (data addresses) are shown; nothing is fetched.
    QVariant loadResource(int type, const QUrl& name) override;

    // A branch dragged from the outline (data of this type: its key) drops in as a link to it,
    // showing the title linkedTitle gives.
    QString branchMimeType;
    std::function<QString(const QString& key)> linkedTitle;

    // Told when pictures put in the note were scaled down to fit (how many).
    std::function<void(int count)> picturesScaled;

    // Told when the user follows a link: Ctrl+click on it, or Ctrl+Return with the caret in it.
    std::function<void(const QString& href)> linkActivated;
    // Whether a link leads nowhere (a branch that was deleted); unset, none does.
    std::function<bool(const QString& href)> linkBroken;
    // The note's history, from its context menu; unset, the menu has no entry for it.
    std::function<void()> showHistory;
    // A paste is about to replace the whole note.
    std::function<void()> wholeNoteReplaced;
    // The link at the caret, or empty.
    QString linkAtCaret() const;

protected:
    QMimeData* createMimeDataFromSelection() const override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    static QStringList picturesIn(const QMimeData* source);
    void insertPictures(const QList<QImage>& images);

    bool copyAllowed = true;
    bool typingShortcuts = true;
    int maxLength = 200000;
};

class NoteEditorWidget : public QWidget, public content::NoteEditor
{
    Q_OBJECT
public:
    static constexpr int kMaxLength = 200000;

    NoteEditorWidget(const QString& customDictionary, QWidget* parent = nullptr);
    ~NoteEditorWidget() override;

    // NoteEditor
    QString plainText() const override;
    QString richText() const override;
    void setRichText(const QString& html) override;
    void setPlainText(const QString& text) override;
    void setDocumentTitle(const QString& title) override;
    void refresh() override;
    void setDefaults() override;

    NoteTextEdit* editor() const { return Editor; }
    SpellChecker& spellChecker() { return *spell; }
    QString documentTitle() const { return title; }

    // The default font and colour SetEditorDefaults applies.
    void setDefaultFormat(const QFont& font, const QColor& colour);
    void setCheckWhileTyping(bool on);
    bool checkWhileTyping() const;
    void setCopyAllowed(bool allowed) { Editor->setCopyAllowed(allowed); }
    // The note cannot be edited while either holds: the database's access (a Reader, a
    // read-only file) or a protected note that is locked. The editor and its toolbar follow.
    void setAccessReadOnly(bool on);
    void setSealed(bool on);

    // Check spelling now (F7, toolbar image 28): runs the dialog when a word is misspelt.
    void checkSpellingNow();
    // Prints the note: through the preview when preview is true.
    void print(bool preview);
    // Find and replace within the note: the bar under it, opened and focused.
    void openFindBar();
    // Asks for rows and columns, then puts a table at the caret.
    void insertTable();
    // Asks for a picture file and puts it in the note.
    void insertPictureFile();
    // Ctrl+K: the link at the caret (or the selection) made or changed through chooseLink.
    void editLink();
    struct Link
    {
        QString href;
        QString text;
    };
    // Asked for the link to make, given the one there is; nullopt: none (cancelled).
    std::function<std::optional<Link>(const Link& current)> chooseLink;
    NoteFindBar* noteFindBar() const { return findBar; }
    // The formatting commands in the toolbar's order, for the window's Format menu; nullptr
    // stands for a separator.
    const std::vector<QAction*>& formatActions() const { return menuActions; }

    // Called on every change the user makes (not on loading).
    std::function<void()> onEdited;
    // Asked before printing; false refuses (the caller has told the user).
    std::function<bool()> mayPrint;
    // Asked for the print-preview preference.
    std::function<bool()> printPreviewWanted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load(const std::function<void()>& setText);
    void buildToolbar();
    void textChanged();
    void mergeFormat(const QTextCharFormat& format);
    void syncToolbar();
    void syncBlockActions();
    void applyReadOnly();

    NoteTextEdit* Editor = nullptr;
    QToolBar* formatBar = nullptr;
    NoteFindBar* findBar = nullptr;
    QFontComboBox* fontBox = nullptr;
    QComboBox* sizeBox = nullptr;
    QAction* boldAction = nullptr;
    QAction* italicAction = nullptr;
    QAction* underlineAction = nullptr;
    QAction* strikeAction = nullptr;
    QAction* codeAction = nullptr;
    QAction* superAction = nullptr;
    QAction* subAction = nullptr;
    QAction* highlightAction = nullptr;
    std::array<QAction*, 4> headingActions{}; // normal text, headings 1 to 3
    QAction* bulletsAction = nullptr;
    QAction* numbersAction = nullptr;
    QAction* checklistAction = nullptr;
    QAction* quoteAction = nullptr;
    QAction* codeBoxAction = nullptr;
    std::vector<QAction*> menuActions; // in toolbar order; nullptr: a separator
    std::unique_ptr<SpellChecker> spell;
    SpellHighlighter* highlighter = nullptr;
    QFont defaultFont;
    QColor defaultColour = Qt::black;
    QString title;
    bool loading = false;
    bool accessReadOnly = false;
    bool sealed = false;
    // The note's length after the last change that was kept.
    int acceptedLength = 0;
};

} // namespace quillmar::gui
