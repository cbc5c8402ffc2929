#include "MainWindow.h"

#include "FeatureUnits.h"
#include "QtDialogs.h"
#include "database/DatabaseUnit.h"
#include "database/KnownDatabases.h"
#include "database/OpenDatabase.h"
#include "editor/EditorUnit.h"
#include "help/HelpUnit.h"
#include "noteeditor/NoteEditorWidget.h"
#include "outline/ContentsModel.h"
#include "outline/OutlineModel.h"
#include "outline/OutlineView.h"
#include "platform/BigPanel.h"
#include "platform/QtStatusDisplay.h"
#include "ports/Paths.h"
#include "ports/Product.h"
#include "session/NoteText.h"
#include "session/Sealing.h"
#include "session/Selection.h"
#include "session/Session.h"
#include "session/TreeWriter.h"
#include "startup/Startup.h"
#include "store/Database.h"
#include "store/SettingsStore.h"
#include "widgets/PictureList.h"
#include "widgets/WindowHelpers.h"
#include "window/Menus.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabBar>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

namespace quillmar::gui {

namespace {

// The unit of type T among units (there is one of each).
template <typename T> T* unitOf(const std::vector<std::unique_ptr<FeatureUnit>>& units)
{
    for (const auto& unit : units)
        if (auto* found = dynamic_cast<T*>(unit.get()))
            return found;
    return nullptr;
}

} // namespace

MainWindow::MainWindow(const QString& settingsFolder, QWidget* parent, startup::StartupLog* log)
    : QMainWindow(parent)
{
    // Each load step is logged when it happens, so that the log shows where a start hangs.
    const auto logged = [log](std::initializer_list<int> steps) {
        if (log)
            for (int step : steps)
                log->step(QStringLiteral("Load Event "), step);
    };
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(shell::ProgramTitle());
    setWindowIcon(PictureList::icon(QStringLiteral("DocsTree")));
    logged({1});
    settings = std::make_unique<shell::SettingsStore>(settingsFolder);
    settings->onWriteFailure = [this](const QString& why) {
        if (!sessionPtr)
            return;
        sessionPtr->messages.inform(
            QStringLiteral("Properties"), QStringLiteral("Saving Your Settings"),
            QStringLiteral("Your settings cannot be saved (") + why +
                QStringLiteral("): the window's place, the database tabs and the last "
                               "database will not be kept for the next start."));
    };
    dialogs = std::make_unique<QtDialogs>(this);
    logged({2, 3, 4});

    buildCentre();
    const QString dictionary = QDir(shell::Paths::userDataFolder())
                                   .filePath(QStringLiteral("QuillmarCustomDictionary.CUD"));
    editorWidget = new NoteEditorWidget(dictionary, Splitter);
    Splitter->addWidget(editorWidget);
    editorWidget->setMinimumWidth(logicalDpiX() * 4500 / 1440);
    Splitter->setStretchFactor(1, 1);
    // Every move of the splitter keeps the two widths.
    connect(Splitter, &QSplitter::splitterMoved, this, [this] {
        settings->set(shell::Setting::TreeWidth, QString::number(Tree->width()));
        settings->set(shell::Setting::EditorWidth, QString::number(editorWidget->width()));
    });
    Splitter->setSizes({300, 600});
    // Tab walks the outline, the note, the contents box and the database tabs.
    setTabOrder(Tree, editorWidget);
    setTabOrder(editorWidget, Contents);
    setTabOrder(Contents, DBTabs);
    logged({5, 6, 7, 8});

    QtStatusDisplay::Widgets w;
    w.statusLine = lblTellum;
    w.contents = Contents;
    w.panel = panel;
    w.focusAfterPanel = Tree;
    w.panelArea = [this] { return Splitter->geometry(); };
    w.setMenusEnabled = [this](bool on) {
        if (!table)
            return;
        if (QMenu* tree = table->menu(QStringLiteral("mTree")))
            tree->setEnabled(on);
        // Entries 1 to 8 of the File options and the properties; Open (0) always works.
        for (const char* name : {"mFileProperties", "mFileOptions1", "mFileOptions2",
                                 "mFileOptions3", "mFileOptions8"}) {
            if (QAction* a = menuAction(QString::fromLatin1(name)))
                a->setEnabled(on && !table->isLater(a));
        }
    };
    w.contentsChanged = [this] {
        if (!contentsModel)
            return;
        const QString text = Contents->currentText();
        contentsModel->reload();
        Contents->setCurrentIndex(-1);
        Contents->setEditText(text);
    };
    statusDisplay = std::make_unique<QtStatusDisplay>(w);

    sessionPtr = std::make_unique<shell::Session>(shell::Ports{
        *dialogs, *statusDisplay, *editorWidget, clock, random, shell::Paths::programFolder()});
    sessionPtr->settings = settings.get();
    // Another copy's long write: the window keeps painting while a statement waits for it (user
    // input and timers wait too, so nothing else runs meanwhile) and says so; after the busy
    // timeout the user is told, as quillmar-cli tells.
    store::SetBusyWaitHook([this](int waitedMs) {
        if (QThread::currentThread() != qApp->thread())
            return;
        if (waitedMs >= std::min(300, store::BusyTimeoutMs() / 4) && !busyWaitShown) {
            busyWaitShown = true;
            statusDisplay->setStatus(QStringLiteral("Waiting for another copy of ") +
                                     shell::ProductName() +
                                     QStringLiteral(" to finish writing to the database ..."));
        }
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                        QEventLoop::X11ExcludeTimers);
    });
    // Every run starts without a custom tree image folder.
    settings->set(shell::Setting::TreeImagesDirectory, QString());

    contentsModel = new ContentsModel(*sessionPtr, this);
    Contents->setModel(contentsModel);
    model = new OutlineModel(sessionPtr->outline, this);
    model->setPictures(PictureList::standardPictures());
    dialogs->setPictureSource([this] { return model->branchPictures(); });
    Tree->setOutlineModel(model);
    logged({9});

    table = new CommandTable(this);
    // Protection changes by commands (protect, a move into a protected branch) and by other
    // copies (shown by the live view): the padlocks are looked up again after each.
    model->setProtectionLookup([this](const QString& key) -> std::optional<bool> {
        if (store::InBusyWait())
            return std::nullopt; // painting while a statement waits: no second one now
        return content::RecordIsSealed(*sessionPtr, key);
    });
    connect(table, &CommandTable::refreshed, this, [this] {
        busyWaitShown = false;
        model->forgetProtection();
        Tree->viewport()->update();
    });
    table->hasOutline = [this] { return sessionPtr->outline.count() > 0; };
    table->workGuard = [this] { return statusDisplay->working(); };
    const WindowParts parts{this,  *sessionPtr, *settings,    *statusDisplay, *table,
                            model, Tree,        editorWidget, Contents,       DBTabs};
    units = MakeFeatureUnits(parts);
    database = unitOf<DatabaseUnit>(units);
    editor = unitOf<EditorUnit>(units);
    help = unitOf<HelpUnit>(units);
    AddMenus(*table);
    for (const auto& unit : units)
        unit->addCommands(*table);
    table->build(menuBar(), ToolBar, ToolBar2);
    FinishMenus(*table, sessionPtr->LatestViewMenuShown);
    logged({10});
    editor->applySettings();
    statusDisplay->setContentsNotice(database::ClosedStateText(), shell::NoticeColour::Navy);
    table->refresh();
    // The window is laid out for its design size and never offered smaller (a smaller screen
    // bounds it).
    QSize least = DesignSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        least = least.boundedTo(screen->availableGeometry().size());
    setMinimumSize(least);
    resize(DesignSize());
    restorePlacement();
    logged({11, 12});
    applyOutlineFont();
    logged({13, 14});
}

MainWindow::~MainWindow()
{
    // The widgets outlive the session (members go before children): cut them off from it,
    // the units first.
    units.clear();
    store::SetBusyWaitHook({});
    Tree->setModel(nullptr);
    // The model observes the outline the session owns: let it go first.
    delete model;
    model = nullptr;
    Contents->setModel(new QStandardItemModel(Contents));
    delete contentsModel;
    contentsModel = nullptr;
}

void MainWindow::buildCentre()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 2, 4, 2);
    ToolBar = new QToolBar(QStringLiteral("ToolBar"), central);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setIconSize(QSize(24, 24));
    layout->addWidget(ToolBar);
    Contents = new QComboBox(central);
    Contents->setObjectName(QStringLiteral("Contents"));
    Contents->setEditable(true);
    Contents->setInsertPolicy(QComboBox::NoInsert);
    Contents->setMaxVisibleItems(25);
    // Never measure every entry: the list may hold a whole large outline.
    Contents->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Contents->setMinimumContentsLength(20);
    layout->addWidget(Contents);
    ToolBar2 = new QToolBar(QStringLiteral("ToolBar2"), central);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2->setIconSize(QSize(24, 24));
    layout->addWidget(ToolBar2);

    Splitter = new QSplitter(Qt::Horizontal, central);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setChildrenCollapsible(false);
    Tree = new OutlineView(Splitter);
    // The outline keeps at least 1000 twips, the note at least 4500, at this screen's density.
    const auto twips = [this](int value) { return value * logicalDpiX() / 1440; };
    Tree->setMinimumWidth(twips(1000));
    Tree->setContextMenuPolicy(Qt::CustomContextMenu);
    Splitter->addWidget(Tree);
    layout->addWidget(Splitter, 1);

    auto* bottom = new QWidget(central);
    bottom->setObjectName(QStringLiteral("fmeTabsStatusBar"));
    auto* bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    DBTabs = new QTabBar(bottom);
    DBTabs->setObjectName(QStringLiteral("DBTabs"));
    DBTabs->setToolTip(QStringLiteral(
        "Each Tab Represents One Of Your Recently Opened Databases ... Click To Open"));
    DBTabs->setExpanding(false);
    DBTabs->setDrawBase(false);
    DBTabs->setFocusPolicy(Qt::StrongFocus);
    bottomLayout->addWidget(DBTabs);
    lblTellum = new QLabel(bottom);
    lblTellum->setObjectName(QStringLiteral("lblTellum"));
    lblTellum->setFrameShape(QFrame::Panel);
    lblTellum->setFrameShadow(QFrame::Sunken);
    // The status line, and beside it the note's word count (kept by the editor unit).
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(2);
    statusRow->addWidget(lblTellum, 1);
    auto* wordCount = new QLabel(bottom);
    wordCount->setObjectName(QStringLiteral("lblWordCount"));
    wordCount->setFrameShape(QFrame::Panel);
    wordCount->setFrameShadow(QFrame::Sunken);
    wordCount->setAccessibleName(QStringLiteral("Words in the note"));
    statusRow->addWidget(wordCount);
    bottomLayout->addLayout(statusRow);
    layout->addWidget(bottom);
    setCentralWidget(central);
    panel = new BigPanel(central);
}

void MainWindow::openDatabase(const QString& path, const QString& branchPath)
{
    database->openDatabase(path, branchPath);
}

void MainWindow::openHandedOver(const QString& commandLine)
{
    if (QApplication::activeModalWidget() || statusDisplay->working()) {
        // The user is answering something, or long work runs: the file waits for its end.
        QTimer::singleShot(300, this, [this, commandLine] { openHandedOver(commandLine); });
        return;
    }
    const QString line = startup::StripCommandLineQuotes(commandLine);
    const qsizetype bar = line.indexOf(QLatin1Char('|'));
    if (isMinimized() || isHidden())
        showNormal();
    raise();
    activateWindow();
    if (!line.isEmpty())
        database->openDatabase(bar < 0 ? line : line.left(bar),
                               bar < 0 ? QString() : line.mid(bar + 1), true);
}

void MainWindow::showQuickGuide()
{
    help->showQuickGuide();
}

int MainWindow::idleSaveInterval() const
{
    return editor->idleSaveInterval();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The shutdown: the note, the placement, the position, pending structure, the database,
    // "Last Database", the program's own temporary files.
    shell::Session& s = *sessionPtr;
    if (!content::CheckEditsBeforeExit(s)) {
        event->ignore();
        return;
    }
    savePlacement();
    if (s.store.DBIsOpen) {
        if (!s.LatestViewMenuShown)
            editing::StoreTreePosition(s);
        if (s.store.DBKindTag == QLatin1String("QX32"))
            outline::StoreTreeBeforeClose(s);
        s.store.CloseDatabase();
    }
    // The database really open in this run (a start-up database that was missing is not).
    if (!s.store.OpenDBPath.isEmpty())
        settings->set(shell::Setting::LastDatabase, s.CurrentDBPath);
    settings->set(shell::Setting::TreeWidth, QString::number(Tree->width()));
    settings->set(shell::Setting::SplitterLeft, QString::number(Tree->width()));
    settings->setOn(shell::Setting::TreeDragDropEnabled, true);
    shell::Paths::CleanUpTempFiles();
    event->accept();
    // Every other window of the program closes with this one.
    QTimer::singleShot(0, qApp, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !qobject_cast<QMainWindow*>(w))
                w->close();
    });
}

bool MainWindow::startUp(const QString& commandLine, startup::StartupLog* log)
{
    auto step = [log](int n) {
        if (log)
            log->step(QStringLiteral("Activate Event "), n);
    };
    step(1);
    step(2);
    statusDisplay->showBigPanel(QStringLiteral("Preparing Program For Use ..."),
                                QStringLiteral("DocsTree"));
    QApplication::processEvents();
    step(3);
    step(4);
    step(5);
    applyMenuLook();
    step(6);
    step(7);
    const startup::StartupOutcome outcome =
        startup::OpenStartupDatabase(*sessionPtr, commandLine, log);
    statusDisplay->hideBigPanel();
    if (outcome == startup::StartupOutcome::EndProgram) {
        close();
        return false;
    }
    if (outcome != startup::StartupOutcome::Opened && outcome != startup::StartupOutcome::Tutorial)
        database::LoadDBTitles(*sessionPtr,
                               QString()); // the tabs of the known databases all the same
    table->refresh();
    QTimer::singleShot(500, this, &MainWindow::DelayedProgramPreparation);
    if (settings->isOn(shell::Setting::ShowQuickGuide))
        showQuickGuide();
    return true;
}

void MainWindow::DelayedProgramPreparation()
{
    shell::Session& s = *sessionPtr;
    s.SaveTreeEveryN = std::clamp(settings->get(shell::Setting::SaveTreeEveryN).toInt(), 1, 20);
    s.LatestViewMenuShown = settings->isOn(shell::Setting::RefreshTreeView);
    if (QAction* hold = menuAction(QStringLiteral("LatestTreeViewHold")))
        hold->setVisible(s.LatestViewMenuShown);
    if (QAction* latest = menuAction(QStringLiteral("mGetLatestViewOfTree")))
        latest->setVisible(s.LatestViewMenuShown);
    settings->get(shell::Setting::AutoAccessAfterSearch);
    // Read for their defaults (search and printing come with their own settings).
    settings->get(shell::Setting::PrinterOrientation);
    settings->get(shell::Setting::PrinterCopies);
}

void MainWindow::restorePlacement()
{
    shell::SettingsStore& st = *settings;
    const QString state = st.get(shell::Setting::ScreenState);
    const QString left = st.get(shell::Setting::ScreenLeft);
    const QString top = st.get(shell::Setting::ScreenTop);
    const QString width = st.get(shell::Setting::ScreenWidth, QString::number(this->width()));
    const QString height = st.get(shell::Setting::ScreenHeight, QString::number(this->height()));
    if (state == QLatin1String("0")) {
        if (width != QLatin1String("0") && height != QLatin1String("0"))
            resize(width.toInt(), height.toInt()); // the least size holds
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
    const int treeWidth = st.get(shell::Setting::SplitterLeft).toInt();
    if (treeWidth > 0) {
        const int total = std::max(Splitter->width(), this->width());
        Splitter->setSizes({treeWidth, std::max(100, total - treeWidth)});
    }
}

namespace {

// base with a font's name, size, bold and italic as the settings keep them.
QFont StoredFont(QFont base, shell::SettingsStore& st, const shell::SettingKey& name,
                 const shell::SettingKey& size, const shell::SettingKey& bold,
                 const shell::SettingKey& italic)
{
    base.setFamilies({st.get(name)});
    const double points = st.get(size).toDouble();
    if (points > 0)
        base.setPointSizeF(points);
    base.setBold(st.isOn(bold));
    base.setItalic(st.isOn(italic));
    return base;
}

} // namespace

void MainWindow::applyOutlineFont()
{
    Tree->setFont(StoredFont(Tree->font(), *settings, shell::Setting::TreeFontName,
                             shell::Setting::TreeFontSize, shell::Setting::TreeFontBold,
                             shell::Setting::TreeFontItalic));
}

void MainWindow::applyMenuLook()
{
    shell::SettingsStore& st = *settings;
    const QFont font = StoredFont(menuBar()->font(), st, shell::Setting::MenuFontName,
                                  shell::Setting::MenuFontSize, shell::Setting::MenuFontBold,
                                  shell::Setting::MenuFontItalic);
    const QColor background = ColourFromNumber(st.get(shell::Setting::MenuBackgroundColor));
    // Pop-up menus are windows of their own: each takes the look itself.
    QList<QWidget*> menus{menuBar()};
    for (QMenu* menu : findChildren<QMenu*>())
        menus << menu;
    for (QWidget* menu : menus) {
        menu->setFont(font);
        if (background.isValid()) {
            QPalette palette = menu->palette();
            palette.setColor(QPalette::Window, background);
            palette.setColor(QPalette::Base, background);
            menu->setPalette(palette);
        }
    }
    if (st.isOn(shell::Setting::MenuFontForAll)) {
        QFont outline = Tree->font();
        outline.setFamilies(font.families());
        outline.setPointSizeF(font.pointSizeF());
        Tree->setFont(outline);
    }
}

void MainWindow::savePlacement()
{
    if (isMinimized())
        return; // a minimised window keeps the placement saved before
    shell::SettingsStore& st = *settings;
    const QRect normal = isMaximized() ? normalGeometry() : geometry();
    // The position is the frame's, as move() takes it at the next start; the inner one would
    // let the window creep down by its title bar at every start.
    const QPoint frame = normal.topLeft() - (geometry().topLeft() - pos());
    st.set(shell::Setting::ScreenLeft, QString::number(frame.x()));
    st.set(shell::Setting::ScreenTop, QString::number(frame.y()));
    st.set(shell::Setting::ScreenWidth, QString::number(normal.width()));
    st.set(shell::Setting::ScreenHeight, QString::number(normal.height()));
    st.set(shell::Setting::ScreenState, isMaximized() ? QStringLiteral("2") : QStringLiteral("0"));
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (panel && panel->isVisible())
        panel->setGeometry(Splitter->geometry());
}

} // namespace quillmar::gui
