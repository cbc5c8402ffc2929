#pragma once
// frmMain: the main window. It builds the menus, the two toolbar rows, the contents box, the
// outline, the note editor, the tabs and the status line, and hands every command to the core
// through the session. State lives in the session, not here.

#include "shell/Clock.h"

#include <QHash>
#include <QMainWindow>
#include <QSet>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QSplitter;
class QTabBar;
class QTimer;
class QToolBar;

namespace quillmar::outline {
class Node;
}
namespace quillmar::shell {
class Session;
class SettingsStore;
class StartupLog;
} // namespace quillmar::shell

namespace quillmar::gui {

class BigPanel;
class ContentsModel;
class NoteEditorWidget;
class OutlineModel;
class OutlineView;
class QtDialogs;
class QtStatusDisplay;

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // settingsFolder empty: the user's settings.
    explicit MainWindow(const QString& settingsFolder = QString(), QWidget* parent = nullptr);
    ~MainWindow() override;

    shell::Session& session() { return *sessionPtr; }
    OutlineView* tree() const { return Tree; }
    NoteEditorWidget* noteEditor() const { return editorWidget; }
    QComboBox* contentsBox() const { return Contents; }
    // The toolbar image with a command number, and a menu entry by its name.
    QAction* image(int index) const { return images.value(index); }
    QAction* menuAction(const QString& name) const;

    // Opens a database as the command line or a caller asks ("~NONE": none).
    void openDatabase(const QString& path, const QString& branchPath = QString());

    // The first activation: the start-up database (command line, settings or the tutorial),
    // the Quick Guide when wanted, and the delayed preparation half a second later. log may
    // be null.
    void startUp(const QString& commandLine, shell::StartupLog* log);
    // Reads the settings not needed to show the first window.
    void DelayedProgramPreparation();
    void showQuickGuide();

    // Toolbar dispatch by command number.
    void imageClicked(int index);

    // The idle save's interval in milliseconds (0: off).
    int idleSaveInterval() const { return idleSaveMs; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildMenus();
    void buildToolbars();
    void buildCentre();
    void connectSession();
    QAction* addCommand(QMenu* menu, const QString& name, const QString& caption,
                        const QKeySequence& keys = {}, void (MainWindow::*slot)() = nullptr);
    void markUnbuilt(QAction* action);

    // Commands.
    void fileOpen();
    void fileClose();
    void fileCreate();
    void fileExit();
    void filePasswords();
    void fileSelectableImages();
    void treeNewBranch();
    void treeRename();
    void treeDelete();
    void treeSorted();
    void treeExpand();
    void treeCollapse();
    void treeLatestView();
    void moveUpOneLevel();
    void spellcheckNow();
    void toggleSpellMode();
    void returnEditorToDefault();
    void setEditorDefaultFont();
    void showAbout();
    void contentsChosen(int row);
    void fileCloseAndRemoveTab();
    void rebuildTabs();
    void restorePlacement();
    void savePlacement();

    // Reflecting the session in the window.
    void afterNodeClick(outline::Node* node);
    void applyControlSet(int level);
    void applyEditorSettings();
    void refreshEnabled();
    void treeSelectionChanged();
    bool searchPaneShown() const { return false; }

    std::unique_ptr<shell::SettingsStore> settings;
    std::unique_ptr<QtDialogs> dialogs;
    std::unique_ptr<QtStatusDisplay> statusDisplay;
    shell::SystemClock clock;
    shell::SeededRandom random;
    std::unique_ptr<shell::Session> sessionPtr;

    OutlineModel* model = nullptr;
    ContentsModel* contentsModel = nullptr;
    OutlineView* Tree = nullptr;
    NoteEditorWidget* editorWidget = nullptr;
    QComboBox* Contents = nullptr;
    QSplitter* Splitter = nullptr;
    QTabBar* DBTabs = nullptr;
    QLabel* lblTellum = nullptr;
    BigPanel* panel = nullptr;
    QToolBar* ToolBar = nullptr;
    QToolBar* ToolBar2 = nullptr;
    QMenu* mFile = nullptr;
    QMenu* mTree = nullptr;
    QMenu* mEditor = nullptr;
    QMenu* mHelp = nullptr;
    QMenu* mFileSpecialDBMenu = nullptr;
    QHash<int, QAction*> images;
    QSet<QAction*> unbuilt;       // commands that exist in later versions: shown, disabled
    QSet<QAction*> levelDisabled; // disabled by the access level's control set
    bool spellOnDemand = false;
    bool autoAccessAfterSearch = false;
    bool syncingSelection = false;
    // Saves the note a few seconds after the last keystroke ("AutoSaveSeconds", 0: never), so
    // that a crash or a kill loses at most those seconds of typing.
    QTimer* idleSave = nullptr;
    int idleSaveMs = 3000;
    void saveNoteNow();
    // Image 3's tooltip tells the spell-check mode in use.
    void showSpellMode();
};

} // namespace quillmar::gui
