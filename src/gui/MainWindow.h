#pragma once
// frmMain: the main window, as a frame. It lays out the two toolbar rows, the contents box,
// the outline, the note editor, the tabs and the status line, builds the menus and toolbars
// from the command table its feature units fill, keeps its placement and runs the start and
// the shutdown. Commands live in the units; state lives in the session.

#include "ports/Clock.h"
#include "window/CommandTable.h"

#include <QMainWindow>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QSplitter;
class QTabBar;
class QToolBar;

namespace quillmar::shell {
class Session;
class SettingsStore;
} // namespace quillmar::shell
namespace quillmar::startup {
class StartupLog;
}

namespace quillmar::gui {

class BigPanel;
class ContentsModel;
class DatabaseUnit;
class EditorUnit;
class FeatureUnit;
class HelpUnit;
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
    // log: where the load steps are written as they happen (none in tests).
    explicit MainWindow(const QString& settingsFolder = QString(), QWidget* parent = nullptr,
                        startup::StartupLog* log = nullptr);
    ~MainWindow() override;

    // The size the window is laid out for: its first size and its least one.
    static QSize DesignSize() { return {1000, 680}; }

    shell::Session& session() { return *sessionPtr; }
    OutlineView* tree() const { return Tree; }
    NoteEditorWidget* noteEditor() const { return editorWidget; }
    QComboBox* contentsBox() const { return Contents; }
    CommandTable& commands() { return *table; }
    // A toolbar image, and a menu entry by its name.
    QAction* image(Image image) const { return table->image(image); }
    QAction* menuAction(const QString& name) const { return table->action(name); }

    // Opens a database as the command line or a caller asks ("~NONE": none).
    void openDatabase(const QString& path, const QString& branchPath = QString());
    // A command line handed over by a second copy ("PATH[|BRANCH PATH]"): opened as soon as no
    // dialog is up, and the window comes to the front.
    void openHandedOver(const QString& commandLine);

    // The first activation: the start-up database (command line, settings or the tutorial),
    // the Quick Guide when wanted, and the delayed preparation half a second later. log may
    // be null. False when the program is to end (the window has closed): the caller must not
    // start the event loop then, as nothing would end it.
    bool startUp(const QString& commandLine, startup::StartupLog* log);
    // Reads the settings not needed to show the first window.
    void DelayedProgramPreparation();
    void showQuickGuide();

    // The idle save's interval in milliseconds (0: off).
    int idleSaveInterval() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildCentre();
    void restorePlacement();
    void savePlacement();
    // The outline's font (at loading) and the menus' font and colour (at the first
    // activation; the outline may take the menu font's name and size).
    void applyOutlineFont();
    void applyMenuLook();

    std::unique_ptr<shell::SettingsStore> settings;
    std::unique_ptr<QtDialogs> dialogs;
    std::unique_ptr<QtStatusDisplay> statusDisplay;
    // The status line says the window waits for another copy (once per command).
    bool busyWaitShown = false;
    shell::SystemClock clock;
    shell::SeededRandom random;
    std::unique_ptr<shell::Session> sessionPtr;
    CommandTable* table = nullptr;
    // The feature units; they go before the session they listen to.
    std::vector<std::unique_ptr<FeatureUnit>> units;
    DatabaseUnit* database = nullptr;
    EditorUnit* editor = nullptr;
    HelpUnit* help = nullptr;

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
};

} // namespace quillmar::gui
