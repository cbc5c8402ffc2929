/*
 * Carries the database commands, keeps the tab bar in step with the session's list of databases,
 * and applies the access level to the window's controls. Menu entries, tab clicks and keys on the
 * tab bar end in functions of database, which do the work on the session; this class then
 * refreshes or closes the window as their result asks. Tabs are addressed by their index in
 * session().DatabaseTabs, so tabsChanged has to rebuild them in that same order. controlSetChanged
 * turns a level into a set of disabled actions and hands it to the command table.
 */
#include "DatabaseUnit.h"

#include "database/KnownDatabases.h"
#include "database/OpenDatabase.h"
#include "database/SelectableImages.h"
#include "noteeditor/NoteEditorWidget.h"
#include "outline/OutlineView.h"
#include "passwords/Passwords.h"
#include "ports/Product.h"
#include "session/DatabaseLock.h"
#include "store/Locations.h"
#include "window/CommandTable.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTextEdit>

namespace quillmar::gui {

namespace {
const QString P = QStringLiteral("Quillmar");
}

DatabaseUnit::DatabaseUnit(const WindowParts& parts) : FeatureUnit(parts)
{
    // Only the user's left clicks: selecting a tab from the program raises nothing here. The
    // open runs once the tab bar has finished with the press, which would otherwise select the
    // clicked place again after the open rebuilt the tabs.
    connect(parts.tabs, &QTabBar::tabBarClicked, this, [this](int index) {
        // A click on the empty part of the bar comes with index -1. The signal does not say which
        // button was pressed, so eventFilter notes it beforehand; a filter sees the press before
        // the tab bar handles it and emits this signal.
        if (index < 0 || tabPressButton != Qt::LeftButton)
            return;
        QMetaObject::invokeMethod(
            this, [this, index] { tabChosen(index); }, Qt::QueuedConnection);
    });
    // The filter serves two needs: it records the button for the handler above, and it gives the
    // tab bar its Enter and Space keys.
    parts.tabs->installEventFilter(this);
}

void DatabaseUnit::addCommands(CommandTable& table)
{
    // Copied into the entries below and evaluated on each call, so they follow the database as it
    // opens and closes.
    const auto open = [this] { return session().store.DBIsOpen; };
    table.add(
        {.menu = QStringLiteral("mFile"),
         .order = 10,
         .name = QStringLiteral("mFileOptions0"),
         .caption = QStringLiteral("&Open An Existing ") + P + QStringLiteral(" Database"),
         .keys = QKeySequence::Open,
         .image = ToolbarImage{Image::OpenDatabase, 1, 0, QStringLiteral("Database"),
                               QStringLiteral("Select And Open An Existing Quillmar Database")},
         .withoutOutline = true,
         .refusedWhileResults = true,
         .run = [this] { openDatabase(QString()); }});
    table.add(
        {.menu = QStringLiteral("mFile"),
         .order = 20,
         .name = QStringLiteral("mFileOptions1"),
         .caption = QStringLiteral("&Close Currently Open ") + P + QStringLiteral(" Database"),
         .image = ToolbarImage{Image::CloseDatabase, 1, 1, QStringLiteral("Cabinet"),
                               QStringLiteral("Close Currently Open Database")},
         .refusedWhileResults = true,
         .enabled = open,
         .run = [this] { database::CloseDatabaseCommand(session()); }});
    table.add({.menu = QStringLiteral("mFile"),
               .order = 30,
               .name = QStringLiteral("mFileOptions2"),
               .caption = QStringLiteral("Close Currently Open ") + P +
                          QStringLiteral(" Database &And Remove It's Reference Tab"),
               .enabled = open,
               .run = [this] { closeAndRemoveTab(); }});
    table.add({.menu = QStringLiteral("mFile"),
               .order = 40,
               .name = QStringLiteral("mFileOptions3"),
               .caption = QStringLiteral("Create A &New ") + P + QStringLiteral(" Database"),
               .keys = QKeySequence::New,
               .image = ToolbarImage{Image::CreateDatabase, 1, 2, QStringLiteral("SaveNow"),
                                     QStringLiteral("Create A New Quillmar Database")},
               .withoutOutline = true,
               .refusedWhileResults = true,
               .run = [this] { create(); }});
    table.add({.menu = QStringLiteral("mFileSpecialDB"),
               .order = 20,
               .name = QStringLiteral("mFilePasswords"),
               .caption = QStringLiteral("Apply &Password Protection To Current ") + P +
                          QStringLiteral(" Database"),
               .enabled = open,
               .text =
                   [this] {
                       // The caption changes with the protection, while the command behind it
                       // stays the same: MaintainPasswords serves both the first setting of
                       // passwords and later changes.
                       return (session().Passwords.isProtected()
                                   ? QStringLiteral("Maintain &Password Protection On Current ")
                                   : QStringLiteral("Apply &Password Protection To Current ")) +
                              P + QStringLiteral(" Database");
                   },
               .run = [this] { passwords::MaintainPasswords(session()); }});
    table.add({.menu = QStringLiteral("mFileSpecialDB"),
               .order = 40,
               .name = QStringLiteral("mFileSelectableImages"),
               .caption = QStringLiteral("User Selecta&ble Tree Images Enabled For Current ") + P +
                          QStringLiteral(" Database"),
               .checkable = true,
               .checked = [this] { return session().UserSelectableImages; },
               .run = [this] { database::SwitchSelectableImages(session()); }});
    table.add({.menu = QStringLiteral("mFile"),
               .order = 140,
               .name = QStringLiteral("mFileExit"),
               .caption = QStringLiteral("E&xit ") + P,
               .keys = QKeySequence::Quit,
               .run = [this] { parts.window->close(); }});
    // menuVisible takes its value here, when the entry is added, whereas enabled is a lambda that
    // can be asked again later.
    table.add({.menu = QStringLiteral("mTree"),
               .order = 140,
               .name = QStringLiteral("mGetLatestViewOfTree"),
               .caption = QStringLiteral("&Get Latest View Of Tree"),
               .keys = QKeySequence(Qt::Key_F12),
               .menuVisible = session().LatestViewMenuShown,
               .enabled = open,
               .run = [this] { content::GetLatestViewOfTree(session()); }});
}

void DatabaseUnit::openDatabase(const QString& path, const QString& branchPath,
                                bool fromCommandLine)
{
    database::OpenRequest request{path, branchPath};
    request.fromCommandLine = fromCommandLine;
    // Opening can end with the wish to end the program, for which closing the main window is the
    // way out, as in the Exit entry. The other results need no distinction here; the refresh lets
    // the commands follow whatever state the session is now in.
    if (database::OpenDesiredDatabase(session(), request) == database::OpenResult::EndProgram)
        parts.window->close();
    parts.commands.refresh();
}

void DatabaseUnit::create()
{
    // EndProgram is handled as in openDatabase.
    if (database::CreateNewDatabase(session()) == database::OpenResult::EndProgram)
        parts.window->close();
}

void DatabaseUnit::closeAndRemoveTab()
{
    database::CloseAndRemoveTab(session());
    // The focus goes to the outline, so that the keys do not stay with a tab bar whose tabs have
    // just changed.
    parts.tree->setFocus();
}

void DatabaseUnit::tabChosen(int index)
{
    // The index is used as a position in the session's list, which holds as long as the bar shows
    // the tabs that tabsChanged built from it.
    database::TabClicked(session(), index);
    parts.commands.refresh();
}

bool DatabaseUnit::eventFilter(QObject* watched, QEvent* event)
{
    // Which button pressed a tab: only the left one opens its database.
    if (watched == parts.tabs && event->type() == QEvent::MouseButtonPress)
        tabPressButton = static_cast<QMouseEvent*>(event)->button();
    // The database tabs from the keyboard: the arrows choose a tab, Enter or Space opens it.
    if (watched == parts.tabs && event->type() == QEvent::KeyPress) {
        // Return is the main key and Enter the one on the keypad; Qt reports them separately. The
        // arrows are not handled here and go on to the tab bar, which moves the highlight without
        // opening anything.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
            parts.tabs->currentIndex() >= 0) {
            tabChosen(parts.tabs->currentIndex());
            // True ends the handling of the key, so the tab bar does not see it as well.
            return true;
        }
    }
    return FeatureUnit::eventFilter(watched, event);
}

void DatabaseUnit::tabsChanged()
{
    QTabBar* tabs = parts.tabs;
    // Removing and adding tabs makes the bar select tabs by itself. Blocking its signals until the
    // end of this method keeps those passing selections from reaching listeners.
    const QSignalBlocker quiet(tabs);
    while (tabs->count() > 0)
        tabs->removeTab(0);
    for (const auto& tab : std::as_const(session().DatabaseTabs)) {
        // A tab without a caption of its own shows the base name of its location. The full path is
        // in the tooltip, which tells apart databases with the same name.
        const int i =
            tabs->addTab(tab.caption.isEmpty() ? store::LocationBaseName(tab.path) : tab.caption);
        tabs->setTabToolTip(i, QDir::toNativeSeparators(tab.path));
    }
    // The open database's tab is the highlighted one (Enter opens the highlighted tab).
    int open = 0;
    // Without a match the index stays 0, so the first tab is highlighted even when no listed
    // database is open. If two tabs had the open path, the later one would win. An empty bar is
    // left alone below.
    for (qsizetype i = 0; i < session().DatabaseTabs.size(); ++i)
        if (session().DatabaseTabs[i].path == session().store.OpenDBPath)
            open = int(i);
    if (tabs->count() > 0)
        tabs->setCurrentIndex(open);
    // This tab bar raises no click for the program's own selection: nothing to ignore.
    session().IgnoreTabClick = false;
}

void DatabaseUnit::controlSetChanged(int level)
{
    CommandTable& table = parts.commands;
    QSet<QAction*> disabled;
    // A read-only file: nothing in it can change, whatever the access level.
    const bool readOnlyFile = session().store.DBIsOpen && session().store.ReadOnly;
    // The level is lowered before anything is derived from it. An Author on a read-only file
    // therefore takes the Reader branch below, not the Author one.
    if (readOnlyFile)
        level = access::Reader;
    // A Reader reads notes only, as on a read-only file.
    const bool notesReadOnly = session().store.DBIsOpen && level == access::Reader;
    // A Contributor can still write notes, though the branch below takes away much of the rest.
    // With no database open the editor is not locked on account of the level.
    parts.editor->setAccessReadOnly(notesReadOnly);
    if (level == access::Author) {
        // An Author loses the protection and special database commands; the branch commands stay.
        // A level matched by neither branch, such as Owner, leaves the set empty.
        for (const char* name : {"mFilePasswords", "mFileCompact", "mFileSpecialDB"})
            disabled.insert(table.action(QString::fromLatin1(name)));
    } else if (level == access::Contributor || level == access::Reader) {
        for (const char* name : {"mFileSpecialDB", "mTreeSorted", "mTreeEditRename", "mTreeDelete"})
            disabled.insert(table.action(QString::fromLatin1(name)));
        // Reading and searching stay.
        static const QSet<Image> stillAllowed = {
            Image::ExpandBranch,   Image::SearchDatabase, Image::ResultsPanel,
            Image::CreateDatabase, Image::CollapseBranch, Image::Spellcheck,
            Image::OpenDatabase,   Image::ClearResults,   Image::CloseDatabase};
        // The list names what is allowed, so a newly added picture is disabled for these levels
        // until it is entered above. This is also how creating a branch is blocked: mTreeNewBranch
        // is not among the names, but Image::NewBranch is missing from the allowed pictures.
        for (const auto& [image, action] : table.images())
            if (!stillAllowed.contains(image))
                disabled.insert(action);
    }
    table.setLevelDisabled(disabled);
    // A protected database's title names the level every user works at, not the Owner's only.
    static const QString levelWords[] = {QString(), QStringLiteral("Reader"),
                                         QStringLiteral("Contributor"), QStringLiteral("Author"),
                                         QStringLiteral("Owner")};
    // The title uses the session's own level, not the parameter that a read-only file may have
    // lowered. An Owner of a protected read-only database thus reads "Owner Access" in the title
    // while the controls are a Reader's. The range test comes before the lookup, so a level
    // outside Reader to Owner gives the plain title instead of indexing past the words.
    const int access = session().AccessLevel;
    parts.window->setWindowTitle(session().Passwords.isProtected() && access >= access::Reader &&
                                         access <= access::Owner
                                     ? shell::ProgramTitle() + QStringLiteral(" - ") +
                                           levelWords[access] + QStringLiteral(" Access")
                                     : shell::ProgramTitle());
    // Comes last, so that the entries are brought up to date with the disabled set just handed
    // over.
    table.refresh();
}

} // namespace quillmar::gui
