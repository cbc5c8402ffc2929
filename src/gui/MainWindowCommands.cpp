// frmMain: menus, toolbars and the commands they run.

#include "MainWindow.h"

#include "MessageBox.h"
#include "OutlineModel.h"
#include "OutlineView.h"
#include "PictureList.h"
#include "QtDialogs.h"
#include "QtStatusDisplay.h"
#include "access/Access.h"
#include "content/DatabaseLock.h"
#include "content/NoteText.h"
#include "editing/Branches.h"
#include "editing/Selection.h"
#include "editing/TreeImages.h"
#include "editor/NoteEditorWidget.h"
#include "frmQuickGuide.h"
#include "outline/TreeStore.h"
#include "shell/Paths.h"
#include "shell/Product.h"
#include "shell/Session.h"
#include "shell/SettingsStore.h"
#include "shell/Startup.h"
#include "store/KnownDatabases.h"
#include "store/OpenDatabase.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>

namespace quillmar::gui {

namespace {
// Fills the main window's menus, hangs the window on the session's hooks and carries out what
// menus, toolbar images, tabs, mouse and keys ask for. The commands are thin: they hand the
// session to the editing, store, access or content functions, and many then call refreshEnabled,
// which sets the enabled state of menus and images again from the session. A branch chosen in the
// outline goes through treeSelectionChanged to NodeClick, and afterNodeClick brings the view back
// in line with the session. Notes are saved through content::CheckEdits, started by an idle timer,
// by a press on a branch or by commands about to open something. The start, the shutdown and the
// placement of the window are here too, and closeEvent depends on a strict order: note first, then
// outline, then database.
const QString P = QStringLiteral("Quillmar");
}

// The object names given here are the keys by which applyControlSet, refreshEnabled and
// DelayedProgramPreparation find the entries again. A renamed entry is no longer found there, and
// as those lookups accept null, it would quietly keep its old state.
void MainWindow::buildMenus()
{
    mFile = menuBar()->addMenu(QStringLiteral("&File"));
    mFile->setObjectName(QStringLiteral("mFile"));
    addCommand(mFile, QStringLiteral("mFileOptions0"),
               QStringLiteral("&Open An Existing ") + P + QStringLiteral(" Database"),
               QKeySequence::Open, &MainWindow::fileOpen);
    addCommand(mFile, QStringLiteral("mFileOptions1"),
               QStringLiteral("&Close Currently Open ") + P + QStringLiteral(" Database"),
               QKeySequence(), &MainWindow::fileClose);
    addCommand(mFile, QStringLiteral("mFileOptions2"),
               QStringLiteral("Close Currently Open ") + P +
                   QStringLiteral(" Database And Remove It's Reference Ta&b"),
               QKeySequence(), &MainWindow::fileCloseAndRemoveTab);
    addCommand(mFile, QStringLiteral("mFileOptions3"),
               QStringLiteral("Create A &New ") + P + QStringLiteral(" Database"),
               QKeySequence::New, &MainWindow::fileCreate);
    mFile->addSeparator();
    addCommand(mFile, QStringLiteral("mFileOptions8"),
               QStringLiteral("&Search Entire ") + P + QStringLiteral(" Database"),
               QKeySequence(QStringLiteral("Ctrl+F")));
    addCommand(mFile, QStringLiteral("mFileOptions9"),
               QStringLiteral("Search Selected &Branch Only"));
    QMenu* results = mFile->addMenu(QStringLiteral("Search Results"));
    // The name goes on the submenu's own action, not on the menu, and hiding that action takes the
    // whole submenu out of the File menu.
    results->menuAction()->setObjectName(QStringLiteral("mFilePrintSR"));
    results->menuAction()->setVisible(false);
    mFile->addSeparator();
    addCommand(mFile, QStringLiteral("mFilePrefs"), QStringLiteral("&Preferences"));
    addCommand(mFile, QStringLiteral("mFileProperties"),
               QStringLiteral("P&roperties Of Current ") + P + QStringLiteral(" Database"));
    mFileSpecialDBMenu =
        mFile->addMenu(QStringLiteral("Special ") + P + QStringLiteral(" Database Facilities"));
    // applyControlSet and refreshEnabled ask for this action by name. Disabling it shuts the
    // entire submenu, so the entries inside need no level check of their own to be out of reach.
    mFileSpecialDBMenu->menuAction()->setObjectName(QStringLiteral("mFileSpecialDB"));
    addCommand(mFileSpecialDBMenu, QStringLiteral("mFileMakeCopy"),
               QStringLiteral("Make A Copy Of The Current ") + P + QStringLiteral(" Database"));
    // The text is only the first one: applyControlSet changes "Apply" to "Maintain" once the
    // database has passwords, and back again for one without.
    addCommand(mFileSpecialDBMenu, QStringLiteral("mFilePasswords"),
               QStringLiteral("Apply Password Protection To Current ") + P +
                   QStringLiteral(" Database"),
               QKeySequence(), &MainWindow::filePasswords);
    addCommand(mFileSpecialDBMenu, QStringLiteral("mFileCompact"),
               QStringLiteral("Compact Current ") + P + QStringLiteral(" Database"));
    // Qt flips the tick of a checkable entry as soon as it is chosen, before the command has run.
    // fileSelectableImages therefore ends in refreshEnabled, which sets the tick from
    // UserSelectableImages, whatever the command decided.
    addCommand(mFileSpecialDBMenu, QStringLiteral("mFileSelectableImages"),
               QStringLiteral("User Selecta&ble Tree Images Enabled For Current ") + P +
                   QStringLiteral(" Database"),
               QKeySequence(), &MainWindow::fileSelectableImages)
        ->setCheckable(true);
    mFile->addSeparator();
    addCommand(mFile, QStringLiteral("mFileExit"), QStringLiteral("E&xit ") + P, QKeySequence::Quit,
               &MainWindow::fileExit);

    mTree = menuBar()->addMenu(QStringLiteral("&Tree"));
    mTree->setObjectName(QStringLiteral("mTree"));
    addCommand(mTree, QStringLiteral("mTreeNewBranch"),
               QStringLiteral("Create A New Branch On The Tree"), QKeySequence(),
               &MainWindow::treeNewBranch);
    addCommand(mTree, QStringLiteral("mTreeSearchBranch"),
               QStringLiteral("Search Selected Branch Only"));
    // refreshEnabled replaces this text, and leaves out the image part when the database does not
    // let the user choose images.
    addCommand(mTree, QStringLiteral("mTreeEditRename"),
               QStringLiteral("Edit Selected Branch Title and/or Select Image For This Branch"),
               QKeySequence(Qt::Key_F2), &MainWindow::treeRename);
    addCommand(mTree, QStringLiteral("mTreeDelete"), QStringLiteral("Delete The Selected Branch"),
               QKeySequence(), &MainWindow::treeDelete);
    mTree->addSeparator();
    addCommand(mTree, QStringLiteral("mTreeImportBranch"),
               QStringLiteral("Import A Branch From A 'Quillmar' Transfer File"));
    addCommand(mTree, QStringLiteral("mTreeExportBranch"),
               QStringLiteral("Export The Selected Branch To A 'Quillmar' Transfer File"));
    addCommand(mTree, QStringLiteral("mTreeExportBranchCedrilla"),
               QStringLiteral("Export The Selected Branch To An 'Cedrilla' Transfer File"));
    addCommand(mTree, QStringLiteral("mTreeExportBranchText"),
               QStringLiteral("Export The Selected Branch To A Text File"));
    mTree->addSeparator();
    addCommand(mTree, QStringLiteral("mTreeAddToAccessList"),
               QStringLiteral("Add This Branch To The Favorites List"));
    addCommand(mTree, QStringLiteral("mTreeRemoveFromAccessList"),
               QStringLiteral("Remove This Branch From The Favorites List"))
        ->setVisible(false);
    // The separator has a name because it must come and go together with the F12 entry below it.
    // DelayedProgramPreparation finds it with findChild and shows or hides both after reading the
    // setting; left alone it would stand as a stray line.
    QAction* hold = mTree->addSeparator();
    hold->setObjectName(QStringLiteral("LatestTreeViewHold"));
    QAction* latest = addCommand(mTree, QStringLiteral("mGetLatestViewOfTree"),
                                 QStringLiteral("&Get Latest View Of Tree"),
                                 QKeySequence(Qt::Key_F12), &MainWindow::treeLatestView);
    hold->setVisible(sessionPtr->LatestViewMenuShown);
    latest->setVisible(sessionPtr->LatestViewMenuShown);
    // The branch commands of the toolbar, kept in a submenu of their own.
    QMenu* view = mTree->addMenu(QStringLiteral("Branch View"));
    view->menuAction()->setObjectName(QStringLiteral("mTreeView"));
    QAction* sorted =
        addCommand(view, QStringLiteral("mTreeSorted"), QStringLiteral("&Change Sort Status"),
                   QKeySequence(), &MainWindow::treeSorted);
    // The tick shows SortCheckMark of the session. As with the selectable images, Qt flips it on
    // the click and refreshEnabled puts the true state back.
    sorted->setCheckable(true);
    addCommand(view, QStringLiteral("mTreeExpand"), QStringLiteral("&Expand Selected Branch"),
               QKeySequence(), &MainWindow::treeExpand);
    addCommand(view, QStringLiteral("mTreeCollapse"), QStringLiteral("C&ollapse Selected Branch"),
               QKeySequence(), &MainWindow::treeCollapse);
    addCommand(view, QStringLiteral("mTreeUpOneLevel"), QStringLiteral("Move &Up One Level"),
               QKeySequence(), &MainWindow::moveUpOneLevel);

    mEditor = menuBar()->addMenu(QStringLiteral("&Editor"));
    mEditor->setObjectName(QStringLiteral("mEditor"));
    addCommand(mEditor, QStringLiteral("mEditorSpellcheck"),
               QStringLiteral("Spellcheck Current Text Editor Contents"), QKeySequence(Qt::Key_F7),
               &MainWindow::spellcheckNow);
    addCommand(mEditor, QStringLiteral("mEditorReturnToDefault"),
               QStringLiteral("Return Editor To Its Default Font"),
               QKeySequence(QStringLiteral("Ctrl+D")), &MainWindow::returnEditorToDefault);
    addCommand(mEditor, QStringLiteral("mEditorSetDefault"),
               QStringLiteral("Set Properties Of Editor's Default Font"), QKeySequence(),
               &MainWindow::setEditorDefaultFont);

    mHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    mHelp->setObjectName(QStringLiteral("mHelp"));
    addCommand(mHelp, QStringLiteral("mHelpDetails6"), QStringLiteral("&About"), QKeySequence(),
               &MainWindow::showAbout);
    addCommand(mHelp, QStringLiteral("mHelpIntro"),
               QStringLiteral("&Introduction To Using Quillmar"));
    addCommand(mHelp, QStringLiteral("mHelpCaseStudy"), QStringLiteral("&Show Quick Guide"),
               QKeySequence(), &MainWindow::showQuickGuide);
    addCommand(mHelp, QStringLiteral("mHelpZephiAccessList"),
               QStringLiteral("Learn More About Building A &Quillmar Favorites List"));

    QMenu* favorites = menuBar()->addMenu(QStringLiteral("&Quillmar Favorites"));
    favorites->menuAction()->setObjectName(QStringLiteral("mZephiAccessList"));
    // No entries are added to this menu here, so it is greyed out rather than opening empty.
    favorites->setEnabled(false);
}

// Ties the window to the session, the editor and the application. The outline, its model, the
// editor, the dialogs and the status display must exist before this runs, and the model must
// already be set on the outline, because setting a model gives a Qt view a new selection model and
// the connection at the end would stay on the old one.
void MainWindow::connectSession()
{
    shell::Session& s = *sessionPtr;
    s.afterNodeClick = [this](outline::Node* node) { afterNodeClick(node); };
    s.applyControlSet = [this](int level) { applyControlSet(level); };
    s.tabsChanged = [this] { rebuildTabs(); };
    s.picturesChanged = [this] {
        // The custom pictures when the database lets the user choose and the folder has some.
        std::vector<QIcon> icons = PictureList::picturesFromFiles(sessionPtr->CustomTreeImageFiles);
        if (icons.empty())
            icons = PictureList::standardPictures();
        // The outline and the dialogs get the same list, so that a picture chosen in a dialog is
        // the one the outline draws.
        model->setPictures(icons);
        dialogs->setPictures(icons);
    };
    idleSave = new QTimer(this);
    idleSave->setSingleShot(true);
    connect(idleSave, &QTimer::timeout, this, &MainWindow::saveNoteNow);
    // Each edit starts the single-shot timer afresh, so the save comes after a pause and not in
    // the middle of typing. With 3000 ms, edits at 0, 1 and 2 seconds lead to one save at about 5
    // seconds. An interval of 0 starts no timer, but EditsPending is set all the same, so the
    // other ways of saving still find the note.
    editorWidget->onEdited = [this] {
        sessionPtr->EditsPending = true;
        if (idleSaveMs > 0)
            idleSave->start(idleSaveMs);
    };
    // The editor reports how many characters were offered and how many still fit. The user is told
    // twice: the status line keeps the text after the message has been closed.
    editorWidget->editor()->pasteRefused = [this](qsizetype offered, qsizetype room) {
        const QString text =
            QStringLiteral("The paste was not made: a note holds at most %1 characters, and the %2 "
                           "characters pasted do not fit (there is room for %3 more).")
                .arg(QLocale(QLocale::English).toString(NoteEditorWidget::kMaxLength),
                     QLocale(QLocale::English).toString(offered),
                     QLocale(QLocale::English).toString(room));
        statusDisplay->setStatus(QStringLiteral("  ** ") + text);
        sessionPtr->messages.inform(QStringLiteral("Properties"),
                                    QStringLiteral("Pasting Into A Note"), text);
    };
    // The desktop session ends, or the program is asked to quit: the note is saved first.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { saveNoteNow(); });
    // Both quit signals lead to saveNoteNow, which does nothing when no edits are pending, so it
    // does no harm when both arrive. The window is the context object of the two connections,
    // which ends them when it is destroyed.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { saveNoteNow(); });
    // Asked at the time of printing, not when connecting, so the answer follows the access level
    // of the database open at that moment.
    editorWidget->mayPrint = [this] {
        if (access::ReaderMayPrint(*sessionPtr))
            return true;
        sessionPtr->messages.inform(
            QStringLiteral("Password"), QStringLiteral("Access Level Checking"),
            QStringLiteral("Your Access Level Prohibits The Use Of This Function!"));
        return false;
    };
    editorWidget->printPreviewWanted = [this] {
        return settings->main(QStringLiteral("ShowPrintPreview"), QStringLiteral("Yes")) ==
               QLatin1String("Yes");
    };
    connect(Tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { treeSelectionChanged(); });
}

// The tooltip of image 3 tells the mode in force, so this must follow each change of
// spellOnDemand. Without that image nothing happens.
void MainWindow::showSpellMode()
{
    if (QAction* a = images.value(3))
        a->setToolTip(
            spellOnDemand
                ? QStringLiteral(
                      "Change The Editor's Spellcheck option ... Currently Spellchecks On Demand")
                : QStringLiteral("Change The Editor's Spellcheck option ... Currently Spellchecks "
                                 "Automatically"));
}

void MainWindow::saveNoteNow()
{
    // Quietly, through the same road as leaving the branch; never inside another command's
    // dialog.
    shell::Session& s = *sessionPtr;
    // On an early return EditsPending stays as it is, so the text is not forgotten: the next run
    // of the timer or the signals at quitting try again. OutlineBusy holds the save back while the
    // session marks the outline as being worked on.
    if (!s.EditsPending || s.OutlineBusy || QApplication::activeModalWidget())
        return;
    (void)content::CheckEdits(s); // a failure is told and the text kept
}

// Turns a move of the current row, by mouse or keys, into a NodeClick. Two cases are left out:
// moves made by afterNodeClick itself, and a move to the branch that is already current. An index
// without a node is ignored as well.
void MainWindow::treeSelectionChanged()
{
    if (syncingSelection)
        return;
    outline::Node* node = model->nodeAt(Tree->currentIndex());
    if (node && node != sessionPtr->currentNode)
        editing::NodeClick(*sessionPtr, node);
}

void MainWindow::afterNodeClick(outline::Node* node)
{
    const QModelIndex index = model->indexOf(node);
    // setCurrentIndex emits currentChanged before it returns, which calls treeSelectionChanged.
    // The flag makes that call return at once; otherwise showing the result of a click could start
    // another click.
    syncingSelection = true;
    Tree->setCurrentIndex(index);
    Tree->scrollTo(index);
    syncingSelection = false;
    // The right to copy is asked again for each branch shown, so the editor does not keep the
    // answer given for an earlier one.
    editorWidget->setCopyAllowed(access::ReaderMayCopy(*sessionPtr));
    refreshEnabled();
}

// Works out which actions the access level forbids and keeps them in levelDisabled;
// refreshEnabled, called last, turns that into greyed entries. The set is emptied first, so
// nothing forbidden in the previous database stays forbidden in the next. Owner adds nothing to
// it.
void MainWindow::applyControlSet(int level)
{
    levelDisabled.clear();
    // A read-only file: nothing in it can change, whatever the access level.
    const bool readOnlyFile = sessionPtr->store.DBIsOpen && sessionPtr->store.ReadOnly;
    // From here on even an owner counts as a reader, so the branch for readers below applies and
    // the title does not say "Owner Access".
    if (readOnlyFile)
        level = access::Reader;
    // Set in both directions: a writable database opened after a read-only one makes the editor
    // and its toolbar usable again.
    editorWidget->editor()->setReadOnly(readOnlyFile);
    if (QToolBar* bar = editorWidget->findChild<QToolBar*>())
        bar->setEnabled(!readOnlyFile);
    const bool protectedDb = sessionPtr->Passwords.isProtected();
    if (QAction* a = menuAction(QStringLiteral("mFilePasswords")))
        a->setText((protectedDb ? QStringLiteral("Maintain Password Protection On Current ")
                                : QStringLiteral("Apply Password Protection To Current ")) +
                   P + QStringLiteral(" Database"));
    if (level == access::Author) {
        for (const char* name : {"mFilePasswords", "mFileCompact", "mFileSpecialDB"})
            levelDisabled.insert(menuAction(QString::fromLatin1(name)));
    } else if (level == access::Contributor || level == access::Reader) {
        for (const char* name : {"mFileSpecialDB", "mTreeSorted", "mTreeEditRename", "mTreeDelete"})
            levelDisabled.insert(menuAction(QString::fromLatin1(name)));
        // These image numbers stay usable for contributors and readers; the loop forbids the rest.
        // For example, 30 (open) and 26 (create) remain, while 25 (sort) and 37 (delete) are put
        // in the set, in step with the menu entries named above. A new image is forbidden at these
        // levels until its number is added here.
        static const QSet<int> stillAllowed = {1, 2, 4, 26, 27, 28, 30, 38, 44};
        for (auto it = images.cbegin(); it != images.cend(); ++it) {
            if (!stillAllowed.contains(it.key()))
                levelDisabled.insert(it.value());
        }
    }
    // An entry that is not found comes back as null and may have been inserted above. Taking it
    // out once here saves a check at each insertion.
    levelDisabled.remove(nullptr);
    setWindowTitle(level == access::Owner && protectedDb
                       ? shell::ProgramTitle() + QStringLiteral(" - Owner Access")
                       : shell::ProgramTitle());
    refreshEnabled();
}

// Sets the enabled state, ticks and changing texts from the session alone, so it can be called at
// any time and as often as wanted. Commands that may change the outline, the open database or the
// flags call it when they are done.
void MainWindow::refreshEnabled()
{
    const shell::Session& s = *sessionPtr;
    const bool hasOutline = s.outline.count() > 0;
    // The one gate for enabling: an action listed in unbuilt or levelDisabled stays grey even when
    // the state of the session would allow it. Null is accepted, for images or entries that do not
    // exist.
    const auto allow = [this](QAction* a, bool on) {
        if (a)
            a->setEnabled(on && !unbuilt.contains(a) && !levelDisabled.contains(a));
    };
    for (auto it = images.cbegin(); it != images.cend(); ++it) {
        // Without branches only opening and creating a database work.
        const bool needsOutline = it.key() != 26 && it.key() != 30;
        allow(it.value(), !needsOutline || hasOutline);
    }
    // These must come after the loop, which has just enabled 1, 25 and 27 for any outline with
    // branches. Here the flags for expanding and sorting are added as a further condition, and the
    // last call wins. The menu entries for the same commands get the same conditions.
    allow(images.value(1), hasOutline && s.ExpandCommandsEnabled);
    allow(images.value(27), hasOutline && s.ExpandCommandsEnabled);
    allow(images.value(25), hasOutline && s.SortCommandEnabled);
    allow(menuAction(QStringLiteral("mTreeExpand")), hasOutline && s.ExpandCommandsEnabled);
    allow(menuAction(QStringLiteral("mTreeCollapse")), hasOutline && s.ExpandCommandsEnabled);
    allow(menuAction(QStringLiteral("mTreeSorted")), hasOutline && s.SortCommandEnabled);
    allow(menuAction(QStringLiteral("mTreeUpOneLevel")), hasOutline);
    // These commands change what is stored, so branches on the screen are not enough: a database
    // must be open too.
    for (const char* name : {"mTreeNewBranch", "mTreeEditRename", "mTreeDelete"})
        allow(menuAction(QString::fromLatin1(name)), hasOutline && s.store.DBIsOpen);
    allow(menuAction(QStringLiteral("mFileOptions1")), s.store.DBIsOpen);
    allow(menuAction(QStringLiteral("mFileOptions2")), s.store.DBIsOpen);
    allow(menuAction(QStringLiteral("mFilePasswords")), s.store.DBIsOpen);
    allow(menuAction(QStringLiteral("mGetLatestViewOfTree")), s.store.DBIsOpen);
    if (QAction* sorted = menuAction(QStringLiteral("mTreeSorted")))
        sorted->setChecked(s.SortCheckMark);
    if (QAction* selectable = menuAction(QStringLiteral("mFileSelectableImages")))
        selectable->setChecked(s.UserSelectableImages);
    if (QAction* rename = menuAction(QStringLiteral("mTreeEditRename")))
        rename->setText(s.UserSelectableImages
                            ? QStringLiteral("Edit Selected Branch Title and/or Select Image")
                            : QStringLiteral("Edit Title"));
    // Depends on the access level alone and therefore goes round allow. The submenu can be opened
    // without a database; its password entry then has its own check above.
    if (QAction* special = menuAction(QStringLiteral("mFileSpecialDB")))
        special->setEnabled(!levelDisabled.contains(special));
}

// Reads the editor's settings and passes them on, at loading and again after the default font was
// changed. setDefaults comes last because it uses the format handed over by setDefaultFormat.
void MainWindow::applyEditorSettings()
{
    shell::SettingsStore& st = *settings;
    QFont font(st.main(QStringLiteral("FontName"), QStringLiteral("Arial")));
    // A size that is no number reads as 0. Qt takes only sizes above 0, so the least size is 1
    // point.
    font.setPointSizeF(
        std::max(1.0, st.main(QStringLiteral("FontSize"), QStringLiteral("10")).toDouble()));
    // The settings keep yes and no as "-1" and "0". Any text other than "-1" counts as off;
    // setEditorDefaultFont writes the same two values.
    font.setBold(st.main(QStringLiteral("FontBold"), QStringLiteral("0")) == QLatin1String("-1"));
    font.setItalic(st.main(QStringLiteral("FontItalic"), QStringLiteral("0")) ==
                   QLatin1String("-1"));
    font.setStrikeOut(st.main(QStringLiteral("FontStrikeThru"), QStringLiteral("0")) ==
                      QLatin1String("-1"));
    font.setUnderline(st.main(QStringLiteral("FontUnderline"), QStringLiteral("0")) ==
                      QLatin1String("-1"));
    // The colour is kept as the number of a Windows-style BGR value.
    const uint bgr = st.main(QStringLiteral("FontColor"), QStringLiteral("0")).toUInt();
    // Red is in the lowest byte. 255 (0x0000FF) gives pure red and 16711680 (0xFF0000) pure blue;
    // read as RGB the two would be swapped. Text that is no number gives 0, which is black.
    const QColor colour(int(bgr & 0xff), int((bgr >> 8) & 0xff), int((bgr >> 16) & 0xff));
    editorWidget->setDefaultFormat(font, colour);
    spellOnDemand =
        st.main(QStringLiteral("optSpellCheck0"), QStringLiteral("-1")) != QLatin1String("-1");
    editorWidget->setCheckWhileTyping(!spellOnDemand);
    // Kept in seconds, used in milliseconds: "3" becomes 3000. "0", a negative number or text that
    // is no number gives 0, which switches the idle save off.
    idleSaveMs =
        std::max(0, st.main(QStringLiteral("AutoSaveSeconds"), QStringLiteral("3")).toInt()) * 1000;
    showSpellMode();
    editorWidget->setDefaults();
}

void MainWindow::openDatabase(const QString& path, const QString& branchPath)
{
    const store::OpenResult r = store::OpenDesiredDatabase(*sessionPtr, path, branchPath);
    if (r == store::OpenResult::EndProgram) {
        // close() is only a request: closeEvent refuses it when the note cannot be settled, and
        // the window then stays open.
        close();
        return;
    }
    refreshEnabled();
}

void MainWindow::fileOpen()
{
    // The empty path leaves it to OpenDesiredDatabase to settle which database is meant.
    openDatabase(QString());
}

void MainWindow::fileClose()
{
    store::CloseCurrentDatabase(*sessionPtr);
    refreshEnabled();
}

void MainWindow::fileCreate()
{
    if (store::CreateNewDatabase(*sessionPtr) == store::OpenResult::EndProgram)
        close();
    refreshEnabled();
}

void MainWindow::fileExit()
{
    close();
}

void MainWindow::filePasswords()
{
    access::MaintainPasswords(*sessionPtr);
}

void MainWindow::fileSelectableImages()
{
    editing::SwitchSelectableImages(*sessionPtr);
    refreshEnabled();
}

// The pattern of the commands that change the outline: the work is done in editing, which gets the
// session, and refreshEnabled follows whether or not anything was changed. Deleting the last
// branch, for example, must grey out the commands that need an outline.
void MainWindow::treeNewBranch()
{
    editing::NewBranchCommand(*sessionPtr);
    refreshEnabled();
}

void MainWindow::treeRename()
{
    editing::RenameCommand(*sessionPtr);
    refreshEnabled();
}

void MainWindow::treeDelete()
{
    editing::DeleteCommand(*sessionPtr);
    refreshEnabled();
}

void MainWindow::treeSorted()
{
    editing::ChangeSortStatus(*sessionPtr);
    refreshEnabled();
}

void MainWindow::treeExpand()
{
    editing::ExpandBranch(*sessionPtr);
}

void MainWindow::treeCollapse()
{
    editing::CollapseBranch(*sessionPtr);
}

void MainWindow::treeLatestView()
{
    content::GetLatestViewOfTree(*sessionPtr);
}

void MainWindow::moveUpOneLevel()
{
    editing::MoveUpOneLevel(*sessionPtr);
}

void MainWindow::spellcheckNow()
{
    editorWidget->checkSpellingNow();
    sessionPtr->messages.inform(QStringLiteral("TextSearch"), QStringLiteral("Spelling Check"),
                                QStringLiteral("The spelling check has been Completed."));
}

// Asks before changing between checking while typing and checking on demand. A "no" leaves
// everything as it was.
void MainWindow::toggleSpellMode()
{
    const QString question =
        spellOnDemand ? QStringLiteral("The Editor Currently Spellchecks On Demand") +
                            QStringLiteral(" ... Change to 'Automatic' Spellchecking ?")
                      : QStringLiteral("The Editor Currently Spellchecks Automatically") +
                            QStringLiteral(" ... Change to 'On Demand' Spellchecking ?");
    if (!sessionPtr->messages.ask(QStringLiteral("TextSearch"), QStringLiteral("Spellchecking"),
                                  question))
        return;
    // For this run only: the setting keeps its value.
    spellOnDemand = !spellOnDemand;
    // The flag, the editor and the tooltip must change together. As the setting is not written,
    // the stored mode comes back when applyEditorSettings runs again, for example after a new
    // default font.
    editorWidget->setCheckWhileTyping(!spellOnDemand);
    showSpellMode();
    // The current branch is clicked again on purpose. This calls NodeClick directly, because
    // treeSelectionChanged passes over a branch that is already current.
    if (sessionPtr->currentNode)
        editing::NodeClick(*sessionPtr, sessionPtr->currentNode);
}

void MainWindow::returnEditorToDefault()
{
    editorWidget->setDefaults();
}

void MainWindow::setEditorDefaultFont()
{
    // The note is settled before the dialog opens, since applyEditorSettings resets the editor to
    // its defaults at the end. If that fails, the font stays unchanged.
    if (!content::CheckEdits(*sessionPtr))
        return;
    bool ok = false;
    shell::SettingsStore& st = *settings;
    QFont current(st.main(QStringLiteral("FontName"), QStringLiteral("Arial")),
                  st.main(QStringLiteral("FontSize"), QStringLiteral("10")).toInt());
    const QFont font =
        QFontDialog::getFont(&ok, current, this, QStringLiteral("Editor's Default Font"));
    if (!ok)
        return;
    const auto flag = [](bool on) { return on ? QStringLiteral("-1") : QStringLiteral("0"); };
    st.setMain(QStringLiteral("FontName"), font.family());
    // Stored as a whole number, because the dialog's starting size is read back with toInt. 10.5
    // points is kept as 11. The colour is not part of this dialog, so FontColor keeps its value.
    st.setMain(QStringLiteral("FontSize"), QString::number(qRound(font.pointSizeF())));
    st.setMain(QStringLiteral("FontBold"), flag(font.bold()));
    st.setMain(QStringLiteral("FontItalic"), flag(font.italic()));
    st.setMain(QStringLiteral("FontStrikeThru"), flag(font.strikeOut()));
    st.setMain(QStringLiteral("FontUnderline"), flag(font.underline()));
    applyEditorSettings();
}

void MainWindow::showAbout()
{
    QMessageBox::about(
        this,
        QStringLiteral("About ") + shell::ProgramTitle().section(QLatin1Char('v'), 0, 0).trimmed(),
        shell::ProgramTitle() + QStringLiteral("\n\nAn outliner for notes that save themselves."));
}

// Goes from the row in the contents box to the entry's outline index and from there to the branch.
// A box without a choice reports row -1, and an index that no longer leads to a branch is ignored.
void MainWindow::contentsChosen(int row)
{
    const shell::Session& s = *sessionPtr;
    if (row < 0 || row >= s.Contents.size())
        return;
    if (outline::Node* node = s.outline.item(s.Contents[row].index))
        editing::NodeClick(*sessionPtr, node);
}

// Receives the clicks of the toolbar images by number and passes them to the same methods the
// menus use. Two checks come first, in this order: the search results panel, which is explained to
// the user, then an empty outline, which is passed over in silence.
void MainWindow::imageClicked(int index)
{
    // Numbers 3 (spelling mode) and 21 (default font) are missing here on purpose of the check:
    // they touch only the editor and stay usable beside the search results.
    static const QSet<int> refusedWhileResults = {0, 1, 5, 25, 26, 27, 28, 30, 31, 37, 44};
    if (searchPaneShown() && refusedWhileResults.contains(index)) {
        sessionPtr->messages.inform(
            QStringLiteral("HandShake"), QStringLiteral("Searching The Database"),
            QStringLiteral("This facility is not available while the search results "
                           "panel is enabled/visible."));
        return;
    }
    // The same two exceptions as in refreshEnabled, creating and opening, since these are the ways
    // out of an empty outline. The two places must be kept in step.
    if (sessionPtr->outline.count() == 0 && index != 26 && index != 30)
        return;
    switch (index) {
    case 1:
        treeExpand();
        break;
    case 3:
        toggleSpellMode();
        break;
    case 5:
        moveUpOneLevel();
        break;
    case 21:
        returnEditorToDefault();
        break;
    case 25:
        treeSorted();
        break;
    case 26:
        fileCreate();
        break;
    case 27:
        treeCollapse();
        break;
    case 28:
        spellcheckNow();
        break;
    case 30:
        fileOpen();
        break;
    case 31:
        treeNewBranch();
        break;
    case 37:
        treeDelete();
        break;
    case 44:
        fileClose();
        break;
    default:
        break;
    }
}

// Sees events before the widgets they are meant for: keys of the tab bar, mouse events of the
// outline's viewport and keys of the outline itself. True means the widget never gets the event;
// false or the base class lets it through. A scroll area receives its mouse events in the
// viewport, hence the two different objects for one view.
bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The database tabs from the keyboard: the arrows choose a tab, Enter or Space opens it.
    if (watched == DBTabs && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The arrows are not taken here and reach the tab bar, which moves its selection without
        // opening anything. The check on the index covers a bar without tabs, where it is -1.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
            DBTabs->currentIndex() >= 0) {
            store::TabClicked(*sessionPtr, DBTabs->currentIndex());
            refreshEnabled();
            return true;
        }
    }
    if (watched == Tree->viewport() && sessionPtr) {
        shell::Session& s = *sessionPtr;
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // In a protected database a right-click keeps the current branch: the view would
            // select the branch under the pointer on the press.
            if (mouse->button() == Qt::RightButton && s.Passwords.isProtected())
                return true;
            const outline::Node* node = model->nodeAt(Tree->indexAt(mouse->position().toPoint()));
            // The branch is remembered by key, not by pointer, so the note of it stays harmless if
            // the branch is gone by the time it is read. A press beside the branches stores an
            // empty key.
            s.PressedNodeKey = node ? node->key() : QString();
            // The press comes before the view moves its current row, so the text is saved while
            // its own branch is still the current one.
            if (node)
                (void)content::CheckEdits(s); // a failure is told; NodeClick keeps the branch
            break;
        }
        case QEvent::MouseButtonDblClick:
            s.TreeDblClicked = true;
            // A double-click or the release of a button other than the left one ends the press, so
            // that no branch counts as held any longer.
            s.PressedNodeKey.clear();
            break;
        case QEvent::MouseMove:
            s.TreeDblClicked = false;
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
                s.PressedNodeKey.clear();
            break;
        default:
            break;
        }
    }
    if (watched == Tree &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Keys typed while a command opens its dialog (">" then the title, quickly) arrive
        // before the dialog has the focus: they belong to the dialog, not to the outline.
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this) {
            QWidget* target = modal->focusWidget() ? modal->focusWidget() : modal;
            // The copy carries the same key, modifiers and text, so the dialog sees what was
            // typed. Returning true keeps the original from the outline, where the same key could
            // start another command. Releases are passed on too, and AddOption is left alone.
            QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(),
                           key->isAutoRepeat(), ushort(key->count()));
            QApplication::sendEvent(target, &copy);
            return true;
        }
        if (event->type() == QEvent::KeyRelease) {
            // The release of any key clears the state; the next press works it out again from the
            // modifiers it carries.
            sessionPtr->AddOption = 0;
            return false;
        }
        // The Shift state chooses where a new branch goes: 1 Shift, 2 Ctrl, 4 Alt.
        const Qt::KeyboardModifiers m = key->modifiers();
        // The values add up: Shift with Ctrl gives 1 + 2 = 3, all three give 7. It must be set
        // before the branch keys below run, as they work on the same session.
        sessionPtr->AddOption = (m & Qt::ShiftModifier ? 1 : 0) +
                                (m & Qt::ControlModifier ? 2 : 0) + (m & Qt::AltModifier ? 4 : 0);
        const bool plain = !(m & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
        // After a branch made from the keyboard the outline keeps the focus, on the new
        // branch: ">" again, F2 or the arrows go on from there.
        if (key->text() == QLatin1String("=")) {
            // With Shift, Ctrl or Alt the key makes no branch but is still swallowed. ">" has no
            // such test, because on many keyboards it can only be typed with Shift.
            if (plain)
                editing::NewBranchKey(*sessionPtr, false); // a new branch just below
            refreshEnabled();
            Tree->setFocus();
            return true;
        }
        if (key->text() == QLatin1String(">")) {
            editing::NewBranchKey(*sessionPtr, true); // a new branch inside
            refreshEnabled();
            Tree->setFocus();
            return true;
        }
        // Swallowed after the command, so the view does not act on the same key a second time.
        if (key->key() == Qt::Key_Delete) {
            editing::DeleteKey(*sessionPtr);
            refreshEnabled();
            return true;
        }
        // Enter is kept from the view, which would otherwise treat it as activating the current
        // branch.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The shutdown: the note, the placement, the position, pending structure, the database,
    // "Last Database", the program's own temporary files.
    shell::Session& s = *sessionPtr;
    // The only point where closing can be refused, and therefore the first: nothing has been
    // written or closed yet, so the window can simply go on.
    if (!content::CheckEditsBeforeExit(s)) {
        event->ignore();
        return;
    }
    savePlacement();
    if (s.store.DBIsOpen) {
        // With the "latest view" command switched on, the position in the outline is not stored.
        // This and the structure must come before CloseDatabase, while there is still an open
        // database to write to.
        if (!s.LatestViewMenuShown)
            editing::StoreTreePosition(s);
        if (s.store.DBKindTag == QLatin1String("QX32"))
            outline::StoreTreeBeforeClose(s);
        s.store.CloseDatabase();
    }
    // The database really open in this run (a start-up database that was missing is not).
    if (!s.store.OpenDBPath.isEmpty())
        settings->setMain(QStringLiteral("Last Database"), s.CurrentDBPath);
    // The same width goes into two settings; restorePlacement reads SplitterLeft.
    settings->setMain(QStringLiteral("TreeWidth"), QString::number(Tree->width()));
    settings->setMain(QStringLiteral("SplitterLeft"), QString::number(Tree->width()));
    settings->setMain(QStringLiteral("TreeDragDropEnabled"), QStringLiteral("-1"));
    shell::Paths::CleanUpTempFiles();
    event->accept();
    // Every other window of the program closes with this one.
    QTimer::singleShot(0, qApp, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !qobject_cast<QMainWindow*>(w))
                w->close();
    });
}

void MainWindow::startUp(const QString& commandLine, shell::StartupLog* log)
{
    auto step = [log](int n) {
        if (log)
            log->step(QStringLiteral("Activate Event "), n);
    };
    step(1);
    step(2);
    statusDisplay->showBigPanel(QStringLiteral("Preparing Program For Use ..."),
                                QStringLiteral("DocsTree"));
    // Opening the database blocks the event loop. Without this call the panel just shown might not
    // be painted until the work it announces is over.
    QApplication::processEvents();
    step(3);
    step(4);
    step(5);
    step(6);
    step(7);
    const shell::StartupOutcome outcome = shell::OpenStartupDatabase(*sessionPtr, commandLine, log);
    // Taken down before the outcome is looked at, so the panel is gone in all cases, also when the
    // program ends.
    statusDisplay->hideBigPanel();
    if (outcome == shell::StartupOutcome::EndProgram) {
        close();
        return;
    }
    if (outcome != shell::StartupOutcome::Opened && outcome != shell::StartupOutcome::Tutorial)
        store::LoadDBTitles(*sessionPtr, QString()); // the tabs of the known databases all the same
    refreshEnabled();
    // Started before the guide, because the guide runs its own event loop: the half second goes on
    // counting, and the preparation can run while the guide is still open.
    QTimer::singleShot(500, this, &MainWindow::DelayedProgramPreparation);
    if (settings->main(QStringLiteral("Show Quick Guide"), QStringLiteral("Yes")) ==
        QLatin1String("Yes"))
        showQuickGuide();
}

void MainWindow::DelayedProgramPreparation()
{
    shell::Session& s = *sessionPtr;
    // Kept between 1 and 20: "0" or text that is no number gives 1, "50" gives 20.
    s.SaveTreeEveryN = std::clamp(
        settings->main(QStringLiteral("SaveTreeStructureEveryNTimes"), QStringLiteral("1")).toInt(),
        1, 20);
    // The value also decides in closeEvent whether the position in the outline is stored, so it
    // matters beyond the menu entry.
    s.LatestViewMenuShown = settings->main(QStringLiteral("Refresh Tree View"),
                                           QStringLiteral("No")) == QLatin1String("Yes");
    if (QAction* hold = findChild<QAction*>(QStringLiteral("LatestTreeViewHold")))
        hold->setVisible(s.LatestViewMenuShown);
    if (QAction* latest = menuAction(QStringLiteral("mGetLatestViewOfTree")))
        latest->setVisible(s.LatestViewMenuShown);
    autoAccessAfterSearch = settings->main(QStringLiteral("AutoAccessAfterSearch"),
                                           QStringLiteral("No")) == QLatin1String("Yes");
    // Read for their defaults; printing takes its settings from the print dialog.
    settings->main(QStringLiteral("PrinterOrientation"), QStringLiteral("1"));
    settings->main(QStringLiteral("PrinterCopies"), QStringLiteral("1"));
}

void MainWindow::showQuickGuide()
{
    (void)content::CheckEdits(*sessionPtr); // the guide replaces no note
    frmQuickGuide guide(*settings, this);
    // exec returns only when the guide is closed. Meanwhile saveNoteNow declines to save, as a
    // dialog is up, which is one more reason to settle the note beforehand.
    guide.exec();
}

void MainWindow::fileCloseAndRemoveTab()
{
    store::CloseAndRemoveTab(*sessionPtr);
    Tree->setFocus();
    refreshEnabled();
}

// Builds the tabs anew from DatabaseTabs. The order must stay that of the list, because
// eventFilter hands the bare tab index to TabClicked.
void MainWindow::rebuildTabs()
{
    // Adding, removing and selecting tabs would each emit currentChanged. The blocker keeps the
    // bar silent until the method ends, so filling it cannot pass for a choice by the user.
    const QSignalBlocker quiet(DBTabs);
    while (DBTabs->count() > 0)
        DBTabs->removeTab(0);
    for (const auto& tab : std::as_const(sessionPtr->DatabaseTabs)) {
        // A database without a caption shows its file name without the last extension:
        // "home.old.db" becomes "home.old". The tooltip gives the whole path, which tells files of
        // the same name apart.
        const int i = DBTabs->addTab(tab.caption.isEmpty() ? QFileInfo(tab.path).completeBaseName()
                                                           : tab.caption);
        DBTabs->setTabToolTip(i, QDir::toNativeSeparators(tab.path));
    }
    if (DBTabs->count() > 0)
        DBTabs->setCurrentIndex(0);
    // This tab bar raises no click for the program's own selection: nothing to ignore.
    sessionPtr->IgnoreTabClick = false;
}

// Applies the placement stored by savePlacement. The state is compared as text: "0" normal, "1"
// minimised, "2" maximised; for any other value the window stays as built. Size and position are
// used only in the normal state.
void MainWindow::restorePlacement()
{
    shell::SettingsStore& st = *settings;
    const QString state = st.main(QStringLiteral("ScreenState"), QStringLiteral("0"));
    const QString left = st.main(QStringLiteral("ScreenLeft"), QStringLiteral("0"));
    const QString top = st.main(QStringLiteral("ScreenTop"), QStringLiteral("0"));
    const QString width = st.main(QStringLiteral("ScreenWidth"), QString::number(this->width()));
    const QString height = st.main(QStringLiteral("ScreenHeight"), QString::number(this->height()));
    if (state == QLatin1String("0")) {
        // The sizes have a lower limit: a stored 500 by 700 becomes 640 by 700. "0" in either
        // value means nothing usable is stored, and the present size stays.
        if (width != QLatin1String("0") && height != QLatin1String("0"))
            resize(std::max(640, width.toInt()), std::max(400, height.toInt()));
        // "0" stands for no stored position: the window is centred on the primary screen and the
        // stored top is not used. This comes after resize, because centring needs the final size.
        if (left == QLatin1String("0")) {
            if (const QScreen* screen = QGuiApplication::primaryScreen())
                move(screen->availableGeometry().center() -
                     QPoint(this->width() / 2, this->height() / 2));
        } else {
            move(left.toInt(), top == QLatin1String("0") ? y() : top.toInt());
        }
    } else if (state == QLatin1String("1")) {
        setWindowState(Qt::WindowMinimized);
    } else if (state == QLatin1String("2")) {
        setWindowState(Qt::WindowMaximized);
    }
    // The outline's width as the user left it.
    const int treeWidth = st.main(QStringLiteral("SplitterLeft"), QString()).toInt();
    if (treeWidth > 0) {
        // Before the first layout the splitter may still report a small width, so the larger of
        // the two widths counts. With 1000 in all and 300 for the outline the split is 300 and
        // 700; with 950 the right side still gets 100, and Qt fits the sum to the real width.
        const int total = std::max(Splitter->width(), this->width());
        Splitter->setSizes({treeWidth, std::max(100, total - treeWidth)});
    }
}

void MainWindow::savePlacement()
{
    if (isMinimized())
        return; // a minimised window keeps the placement saved before
    shell::SettingsStore& st = *settings;
    // A maximised window reports the size of the screen as its geometry. The normal geometry is
    // stored instead, so the size from before maximising is not lost.
    const QRect normal = isMaximized() ? normalGeometry() : geometry();
    st.setMain(QStringLiteral("ScreenLeft"), QString::number(normal.x()));
    st.setMain(QStringLiteral("ScreenTop"), QString::number(normal.y()));
    st.setMain(QStringLiteral("ScreenWidth"), QString::number(normal.width()));
    st.setMain(QStringLiteral("ScreenHeight"), QString::number(normal.height()));
    // Only "0" and "2" are written here, as a minimised window has already returned above.
    st.setMain(QStringLiteral("ScreenState"),
               isMaximized() ? QStringLiteral("2") : QStringLiteral("0"));
}

} // namespace quillmar::gui
