/*
 * Ties the note editor to the session, the settings and the window's commands. The constructor
 * sets callbacks on the editor widget and starts two timers' wiring: an edit marks the session's
 * edits as pending and restarts the idle save, and a text change restarts the word count. Saving
 * goes through content::CheckEdits, whether the idle timer, the session's end or the program's
 * exit asks for it. applySettings reads the stored font, spelling mode and save interval and puts
 * them on the editor, so code that changes the stored font saves it first and then calls it. The
 * destructor takes the callbacks off again.
 */
#include "EditorUnit.h"

#include "LinkDialog.h"
#include "noteeditor/NoteEditorWidget.h"
#include "noteeditor/NoteFormatting.h"
#include "outline/OutlineView.h"
#include "platform/QtStatusDisplay.h"
#include "preferences/Preferences.h"
#include "session/Access.h"
#include "session/Documents.h"
#include "session/NoteText.h"
#include "session/Selection.h"
#include "store/SettingsStore.h"
#include "window/CommandTable.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QFontDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QTimer>

namespace quillmar::gui {

// The editor's hooks are plain function members that capture this unit, so each hook set here
// needs its matching reset in the destructor. The connect calls name this as their context, and Qt
// drops those by itself.
EditorUnit::EditorUnit(const WindowParts& parts) : FeatureUnit(parts)
{
    NoteEditorWidget* editor = parts.editor;
    idleSave = new QTimer(this);
    // Single shot, and each edit calls start again, which begins the wait anew. With 3000 ms,
    // edits at 0 s and 2 s give one save at 5 s, not one at 3 s.
    idleSave->setSingleShot(true);
    connect(idleSave, &QTimer::timeout, this, [this] { saveNoteNow(); });
    editor->onEdited = [this] {
        // Set before the timer starts, and even when the idle save is off: saveNoteNow does
        // nothing while this flag is false, so the saves at exit depend on it too.
        session().EditsPending = true;
        if (idleSaveMs > 0)
            idleSave->start(idleSaveMs);
    };
    editor->editor()->pasteRefused = [this](qsizetype offered, qsizetype room) {
        // The message is in English, so its numbers are grouped the English way whatever the
        // system's locale: 12000 reads as 12,000.
        const QLocale english(QLocale::English);
        const QString text =
            QStringLiteral("The paste was not made: a note holds at most %1 characters, and the %2 "
                           "characters pasted do not fit (there is room for %3 more).")
                .arg(english.toString(NoteEditorWidget::kMaxLength), english.toString(offered),
                     english.toString(room));
        this->parts.status.setStatus(QStringLiteral("  ** ") + text);
        session().messages.inform(QStringLiteral("Properties"),
                                  QStringLiteral("Pasting Into A Note"), text);
    };
    // The desktop session ends, or the program is asked to quit: the note is saved first.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { saveNoteNow(); });
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { saveNoteNow(); });
    // The refusal is told to the user here, so the editor needs only the false and should not show
    // a message of its own.
    editor->mayPrint = [this] {
        if (access::ReaderMayPrint(session()))
            return true;
        session().messages.inform(
            QStringLiteral("Password"), QStringLiteral("Access Level Checking"),
            QStringLiteral("Your Access Level Prohibits The Use Of This Function!"));
        return false;
    };
    editor->printPreviewWanted = [this] {
        return this->parts.settings.isOn(shell::Setting::ShowPrintPreview);
    };
    editor->editor()->linkActivated = [this](const QString& href) {
        content::FollowLink(session(), href);
    };
    // A link to a branch the outline no longer has shows struck through.
    editor->editor()->linkBroken = [this](const QString& href) {
        // The key is empty when the address is not a branch link, so web and file addresses are
        // never struck through here. With an empty outline nothing counts as broken either, as
        // there is nothing to look the key up in.
        const QString key = content::BranchLinkTarget(href);
        return !key.isEmpty() && session().outline.count() > 0 && !session().outline.item(key);
    };
    // Links: Ctrl+K asks in the link dialog; a branch dragged from the outline drops in as one.
    editor->chooseLink =
        [this](const NoteEditorWidget::Link& current) -> std::optional<NoteEditorWidget::Link> {
        // The dialog does not see the outline: it gets a function that it calls again whenever its
        // filter changes. Cancel returns nullopt, which differs from a Link with empty fields, the
        // result of accepting an empty dialog.
        LinkDialog dialog(
            current.href, current.text,
            [this](const QString& filter, int limit) { return linkableBranches(filter, limit); },
            this->parts.window);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return NoteEditorWidget::Link{dialog.href(), dialog.text()};
    };
    // Must be the same type the outline view puts on its drags, so it is taken from there and not
    // written out a second time.
    editor->editor()->branchMimeType = OutlineView::branchMimeType();
    editor->editor()->picturesScaled = [this](int count) {
        this->parts.status.setStatus(
            QStringLiteral("  ** %1 picture(s) larger than %2 pixels a side were made smaller to "
                           "fit the note.")
                .arg(count)
                .arg(formatting::kMaxPictureSide));
    };
    // Falls back to the key itself when the outline has no such branch, so the link still gets
    // some text.
    editor->editor()->linkedTitle = [this](const QString& key) {
        const outline::Node* node = session().outline.item(key);
        return node ? node->text() : key;
    };
    // The note's word count beside the status line, a moment after the text last changed.
    wordCounting = new QTimer(this);
    wordCounting->setSingleShot(true);
    wordCounting->setInterval(250);
    connect(wordCounting, &QTimer::timeout, this, [this] { showWordCount(); });
    // Counting walks the whole text, so it waits until 250 ms have passed without a change.
    // QTimer::start has an overload with an interval as well; qOverload<> picks the one without
    // arguments, which keeps the interval set above.
    connect(editor->editor(), &QTextEdit::textChanged, wordCounting, qOverload<>(&QTimer::start));
}

// Walks the outline from the top and gathers matching branches until limit is reached. A limit of
// 0 gives an empty list. The nodes are only read, and the result holds keys and paths, not node
// pointers, so it stays valid if the outline changes later.
std::vector<LinkBranch> EditorUnit::linkableBranches(const QString& filter, int limit)
{
    std::vector<LinkBranch> found;
    const QString wanted = filter.trimmed();
    // Pre-order, with a stack of its own: a deep outline must not exhaust the call stack.
    std::vector<const outline::Node*> stack(session().outline.topLevel().rbegin(),
                                            session().outline.topLevel().rend());
    while (!stack.empty() && int(found.size()) < limit) {
        const outline::Node* node = stack.back();
        stack.pop_back();
        // Children go on in reverse because the stack hands back the last one first: for children
        // A and B, B is pushed, then A, and A comes off next with its own children before B. This
        // happens before the filter test, so a branch that does not match still has its children
        // searched.
        for (auto child = node->childList().rbegin(); child != node->childList().rend(); ++child)
            stack.push_back(*child);
        if (!wanted.isEmpty() && !node->text().contains(wanted, Qt::CaseInsensitive))
            continue;
        QStringList titles;
        // Climbs from the branch to the top and puts each title in front: Apples, then Garden,
        // gives "Garden ~ Apples". LinkDialog splits the path at the same " ~ " to get the last
        // title back, so the two must change together.
        for (const outline::Node* at = node; at; at = at->parent())
            titles.prepend(at->text());
        found.push_back({node->key(), titles.join(QStringLiteral(" ~ "))});
    }
    return found;
}

void EditorUnit::showWordCount()
{
    // The label is looked up by its object name on each count, so a window without it simply shows
    // no count.
    auto* label = parts.window->findChild<QLabel*>(QStringLiteral("lblWordCount"));
    if (!label)
        return;
    // A word: a run of characters between white space that holds a letter or a digit.
    const QString text = parts.editor->plainText();
    qsizetype words = 0;
    bool inWord = false;
    bool counted = false;
    // One pass with two flags: inWord is true between white space, counted once the current run
    // has been added. For "don't - 3x" the d counts the first run, the dash has no letter or digit
    // and adds nothing, and the 3 counts the last, so the result is 2. The x adds nothing more
    // because counted is already true.
    for (const QChar c : text) {
        if (c.isSpace()) {
            inWord = false;
            continue;
        }
        if (!inWord) {
            inWord = true;
            counted = false;
        }
        if (!counted && c.isLetterOrNumber()) {
            counted = true;
            ++words;
        }
    }
    label->setText(words == 1 ? QStringLiteral(" 1 word ")
                              : QStringLiteral(" %1 words ").arg(QLocale().toString(words)));
}

// Clears the hooks the constructor set. Left in place, the next edit, paste or print would call a
// lambda whose captured unit is gone.
EditorUnit::~EditorUnit()
{
    // The editor outlives this unit.
    parts.editor->onEdited = nullptr;
    parts.editor->editor()->pasteRefused = nullptr;
    parts.editor->mayPrint = nullptr;
    parts.editor->printPreviewWanted = nullptr;
    parts.editor->editor()->linkActivated = nullptr;
    parts.editor->editor()->linkBroken = nullptr;
    parts.editor->chooseLink = nullptr;
    parts.editor->editor()->picturesScaled = nullptr;
    parts.editor->editor()->linkedTitle = nullptr;
}

void EditorUnit::addCommands(CommandTable& table)
{
    // The note's formatting, beside the Editor menu: the editor's own actions, so that menu,
    // toolbar and keys are one command each and follow the note's read-only state together.
    table.addMenu(QString(), 35, QStringLiteral("mFormat"), QStringLiteral("F&ormat"));
    // The menu is filled when the table reports that it is built, since only then is mFormat
    // looked up as a real menu. If it was not made, the formatting actions are left out of the
    // menus.
    connect(&table, &CommandTable::built, this, [this, &table] {
        QMenu* menu = table.menu(QStringLiteral("mFormat"));
        if (!menu)
            return;
        // What is put into the note and the alignments have submenus of their own.
        QMenu* insert = nullptr;
        QMenu* align = nullptr;
        // Makes a submenu at its first use and reuses it afterwards through the reference to
        // insert or align. It therefore stands where its first action came in the editor's list,
        // and no empty submenu appears if there are no such actions.
        const auto submenu = [menu](QMenu*& made, const char* name, const QString& caption) {
            if (!made) {
                made = menu->addMenu(caption);
                made->setObjectName(QString::fromLatin1(name));
            }
            return made;
        };
        // A null entry in the list stands for a separator, so the name is read only from a real
        // action. Print, undo and redo match none of the branches and stay out of this menu; a new
        // action gets in by itself, and into a submenu if its name starts with actInsert or
        // actAlign.
        for (QAction* a : parts.editor->formatActions()) {
            const QString name = a ? a->objectName() : QString();
            if (!a)
                menu->addSeparator();
            else if (name == QLatin1String("actLink") ||
                     name.startsWith(QLatin1String("actInsert")))
                submenu(insert, "mFormatInsert", QStringLiteral("Inse&rt"))->addAction(a);
            else if (name.startsWith(QLatin1String("actAlign")))
                submenu(align, "mFormatAlign", QStringLiteral("&Align"))->addAction(a);
            else if (name != QLatin1String("actPrint") && name != QLatin1String("actUndo") &&
                     name != QLatin1String("actRedo"))
                menu->addAction(a);
        }
    });
    table.add({.menu = QStringLiteral("mEditor"),
               .order = 10,
               .name = QStringLiteral("mEditorSpellcheck"),
               .caption = QStringLiteral("Spellcheck Current Text Editor Contents"),
               .keys = QKeySequence(Qt::Key_F7),
               .image = ToolbarImage{Image::Spellcheck, 2, 7, QStringLiteral("TextSearch"),
                                     QStringLiteral("Spellcheck Current Text Editor Contents")},
               .refusedWhileResults = true,
               .run = [this] { spellcheckNow(); }});
    table.add({.menu = QStringLiteral("mEditor"),
               .order = 15,
               .name = QStringLiteral("mEditorFindInNote"),
               .caption = QStringLiteral("&Find And Replace In This Note"),
               .keys = QKeySequence(QStringLiteral("Ctrl+H")),
               .run = [this] { parts.editor->openFindBar(); }});
    table.add({.menu = QStringLiteral("mEditor"),
               .order = 20,
               .name = QStringLiteral("mEditorReturnToDefault"),
               .caption = QStringLiteral("Return Editor To Its Default Font"),
               .keys = QKeySequence(QStringLiteral("Ctrl+D")),
               .image = ToolbarImage{Image::EditorDefaultFont, 2, 8, QStringLiteral("Word"),
                                     QStringLiteral("Return Editor To Its Default Font")},
               .run = [this] { parts.editor->setDefaults(); }});
    table.add({.menu = QStringLiteral("mEditor"),
               .order = 30,
               .name = QStringLiteral("mEditorSetDefault"),
               .caption = QStringLiteral("Set &Properties Of Editor's Default Font"),
               .run = [this] { setDefaultFont(); }});
    // A toolbar button without a menu entry. Its tooltip here is only the starting text;
    // showSpellMode replaces it with the current mode.
    table.add({.image = ToolbarImage{Image::SpellcheckMode, 2, 9, QStringLiteral("AlertQuestion"),
                                     QStringLiteral("Change The Editor's Spellcheck option ... "
                                                    "Currently Spellchecks On Demand")},
               .run = [this] { toggleSpellMode(); }});
}

void EditorUnit::applySettings()
{
    shell::SettingsStore& st = parts.settings;
    const preferences::EditorFont stored = preferences::LoadEditorFont(st);
    QFont font(stored.name);
    font.setPointSize(stored.size);
    font.setBold(stored.bold);
    font.setItalic(stored.italic);
    font.setStrikeOut(stored.strikeThrough);
    font.setUnderline(stored.underline);
    // Red is in the lowest byte, the reverse of Qt's usual order, so the parts are taken out one
    // by one. 0x00FF8000 gives red 0, green 128 and blue 255.
    const uint bgr = stored.colour; // 0x00BBGGRR
    const QColor colour(int(bgr & 0xff), int((bgr >> 8) & 0xff), int((bgr >> 16) & 0xff));
    parts.editor->setDefaultFormat(font, colour);
    // The setting says "while typing" and the member says "on demand", so the value is turned
    // round here and again for setCheckWhileTyping.
    spellOnDemand = !st.isOn(shell::Setting::SpellCheckWhileTyping);
    parts.editor->setCheckWhileTyping(!spellOnDemand);
    // Seconds become milliseconds: 3 gives 3000. A negative number is raised to 0 and text that is
    // no number reads as 0, and both turn the idle save off.
    idleSaveMs = std::max(0, st.get(shell::Setting::AutoSaveSeconds).toInt()) * 1000;
    parts.editor->editor()->setTypingShortcuts(st.isOn(shell::Setting::MarkdownTypingShortcuts));
    showSpellMode();
    parts.editor->setDefaults();
}

void EditorUnit::showSpellMode()
{
    if (QAction* a = parts.commands.image(Image::SpellcheckMode))
        a->setToolTip(
            spellOnDemand
                ? QStringLiteral(
                      "Change The Editor's Spellcheck option ... Currently Spellchecks On Demand")
                : QStringLiteral("Change The Editor's Spellcheck option ... Currently Spellchecks "
                                 "Automatically"));
}

void EditorUnit::saveNoteNow()
{
    // Quietly, through the same road as leaving the branch; never inside another command's
    // dialog.
    shell::Session& s = session();
    // The idle timer can fire while a dialog runs its own event loop, hence the tests for a modal
    // widget and for work in progress. A save skipped here leaves the edits pending and does not
    // start the timer again; the next edit does that, and leaving the program tries once more.
    if (!s.EditsPending || s.OutlineBusy || parts.status.working() ||
        QApplication::activeModalWidget())
        return;
    (void)content::CheckEdits(s); // a failure is told and the text kept
}

void EditorUnit::spellcheckNow()
{
    parts.editor->checkSpellingNow();
    session().messages.inform(QStringLiteral("TextSearch"), QStringLiteral("Spelling Check"),
                              QStringLiteral("The spelling check has been Completed."));
}

void EditorUnit::toggleSpellMode()
{
    const QString question =
        spellOnDemand ? QStringLiteral("The Editor Currently Spellchecks On Demand") +
                            QStringLiteral(" ... Change to 'Automatic' Spellchecking ?")
                      : QStringLiteral("The Editor Currently Spellchecks Automatically") +
                            QStringLiteral(" ... Change to 'On Demand' Spellchecking ?");
    if (!session().messages.ask(QStringLiteral("TextSearch"), QStringLiteral("Spellchecking"),
                                question))
        return;
    // For this run only: the setting keeps its value.
    spellOnDemand = !spellOnDemand;
    parts.editor->setCheckWhileTyping(!spellOnDemand);
    showSpellMode();
    // The current branch is clicked again after the mode has changed, so this must come after
    // setCheckWhileTyping. Without a current branch there is nothing to do.
    if (session().currentNode)
        editing::NodeClick(session(), session().currentNode);
}

void EditorUnit::setDefaultFont()
{
    // Pending edits are dealt with before anything else, since applySettings at the end works on
    // the same editor. If they cannot be saved, no dialog opens and the default font stays as it
    // was.
    if (!content::CheckEdits(session()))
        return;
    shell::SettingsStore& st = parts.settings;
    preferences::EditorFont stored = preferences::LoadEditorFont(st);
    QFont current(stored.name, stored.size);
    current.setBold(stored.bold);
    current.setItalic(stored.italic);
    current.setStrikeOut(stored.strikeThrough);
    current.setUnderline(stored.underline);
    bool ok = false;
    const QFont font =
        QFontDialog::getFont(&ok, current, parts.window, QStringLiteral("Editor's Default Font"));
    if (!ok)
        return; // cancel changes nothing
    // Qt's font dialog has no colour: the colour dialog follows; its cancel keeps the colour.
    const QColor was(int(stored.colour & 0xff), int((stored.colour >> 8) & 0xff),
                     int((stored.colour >> 16) & 0xff));
    // A cancelled dialog returns an invalid colour, which is tested before storing. A valid one is
    // packed as applySettings unpacks it: red 255, green 128, blue 0 becomes 0x000080FF.
    const QColor colour =
        QColorDialog::getColor(was, parts.window, QStringLiteral("Editor's Default Font Colour"));
    stored.name = font.family();
    // The stored size is a whole number of points, so 10.5 becomes 11. A font sized in pixels
    // reports -1 here, which is raised to 1.
    stored.size = std::max(1, qRound(font.pointSizeF()));
    stored.bold = font.bold();
    stored.italic = font.italic();
    if (colour.isValid())
        stored.colour =
            quint32(colour.red()) | (quint32(colour.green()) << 8) | (quint32(colour.blue()) << 16);
    stored.strikeThrough = font.strikeOut();
    stored.underline = font.underline();
    preferences::SaveEditorFont(st, stored);
    // Comes after the save because it loads the font from the settings again and does not take it
    // from here.
    applySettings();
}

} // namespace quillmar::gui
