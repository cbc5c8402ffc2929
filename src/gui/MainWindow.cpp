#include "MainWindow.h"

#include "BigPanel.h"
#include "ContentsModel.h"
#include "OutlineModel.h"
#include "OutlineView.h"
#include "PictureList.h"
#include "QtDialogs.h"
#include "QtStatusDisplay.h"
#include "editing/Selection.h"
#include "editing/TreeImages.h"
#include "editor/NoteEditorWidget.h"
#include "shell/Paths.h"
#include "shell/Product.h"
#include "shell/Session.h"
#include "shell/SettingsStore.h"
#include "store/KnownDatabases.h"
#include "store/OpenDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace quillmar::gui {

namespace {

struct ImageSpec
{
    int index;
    bool secondRow;
    const char* tooltip;
    const char* picture;
    bool visible;
};

const ImageSpec kImages[] = {
    {30, false, "Select And Open An Existing Quillmar Database", "Database", true},
    {44, false, "Close Currently Open Database", "Cabinet", true},
    {26, false, "Create A New Quillmar Database", "SaveNow", true},
    {2, false, "Search Entire Database", "Search", true},
    {38, false, "Clear Search Results", "CheckMark", false},
    {4, false, "Toggle Search Results Panel", "TextSearch", false},
    {31, true, "Create A New Branch On The Tree", "Folder", true},
    {1, true, "Expand Selected Branch", "Selected", true},
    {27, true, "Collapse Selected Branch", "Note", true},
    {5, true, "Move Up One Level On The Outline (Tree)", "Moving", true},
    {25, true, "Change Sort Status of Selected Branch", "PieChart", true},
    {0, true, "Change The Effect of Drag/Drop On The Tree - Currently MOVES Branches", "HandShake",
     true},
    {37, true, "Delete Selected Branch", "Trash", true},
    {28, true, "Spellcheck Current Text Editor Contents", "TextSearch", true},
    {21, true, "Return Editor To Its Default Font", "Word", true},
    {3, true, "Change The Editor's Spellcheck option ... Currently Spellchecks On Demand",
     "AlertQuestion", true},
};

} // namespace

MainWindow::MainWindow(const QString& settingsFolder, QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(shell::ProgramTitle());
    setWindowIcon(PictureList::icon(QStringLiteral("DocsTree")));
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

    buildCentre();
    const QString dictionary = QDir(shell::Paths::userDataFolder())
                                   .filePath(QStringLiteral("QuillmarCustomDictionary.CUD"));
    editorWidget = new NoteEditorWidget(dictionary, Splitter);
    Splitter->addWidget(editorWidget);
    Splitter->setStretchFactor(1, 1);
    Splitter->setSizes({300, 600});

    QtStatusDisplay::Widgets w;
    w.statusLine = lblTellum;
    w.contents = Contents;
    w.panel = panel;
    w.focusAfterPanel = Tree;
    w.panelArea = [this] { return Splitter->geometry(); };
    w.setMenusEnabled = [this](bool on) {
        mTree->setEnabled(on);
        if (QAction* a = menuAction(QStringLiteral("mFileProperties")))
            a->setEnabled(on && !unbuilt.contains(a));
        // Entries 1 to 8 of the File options; Open (0) always works.
        for (const char* name :
             {"mFileOptions1", "mFileOptions2", "mFileOptions3", "mFileOptions8"}) {
            if (QAction* a = menuAction(QString::fromLatin1(name)))
                a->setEnabled(on && !unbuilt.contains(a));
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
    // Another copy's long write: the window waits a few busy timeouts before telling the user.
    sessionPtr->store.BusyRetries = 2;
    // Every run starts without a custom tree image folder.
    settings->setMain(QStringLiteral("Tree Images Directory"), QString());

    contentsModel = new ContentsModel(*sessionPtr, this);
    Contents->setModel(contentsModel);
    model = new OutlineModel(sessionPtr->outline, this);
    model->setPictures(PictureList::standardPictures());
    dialogs->setPictures(PictureList::standardPictures());
    Tree->setOutlineModel(model);

    buildMenus();
    buildToolbars();
    connectSession();
    applyEditorSettings();
    statusDisplay->setContentsNotice(store::ClosedStateText(), shell::NoticeColour::Navy);
    refreshEnabled();
    resize(1000, 680);
    restorePlacement();
}

MainWindow::~MainWindow()
{
    // The widgets outlive the session (members go before children): cut them off from it.
    editorWidget->onEdited = nullptr;
    editorWidget->mayPrint = nullptr;
    syncingSelection = true;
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
    Tree->setMinimumWidth(67); // 1000 twips
    Tree->installEventFilter(this);
    Tree->viewport()->installEventFilter(this);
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
    DBTabs->installEventFilter(this);
    bottomLayout->addWidget(DBTabs);
    lblTellum = new QLabel(bottom);
    lblTellum->setObjectName(QStringLiteral("lblTellum"));
    lblTellum->setFrameShape(QFrame::Panel);
    lblTellum->setFrameShadow(QFrame::Sunken);
    bottomLayout->addWidget(lblTellum);
    layout->addWidget(bottom);
    setCentralWidget(central);
    panel = new BigPanel(central);

    connect(Contents, qOverload<int>(&QComboBox::activated), this, &MainWindow::contentsChosen);
    // Only the user's clicks: selecting a tab from the program raises nothing here.
    connect(DBTabs, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index < 0)
            return;
        store::TabClicked(*sessionPtr, index);
        refreshEnabled();
    });
    connect(Tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = Tree->indexAt(at);
        outline::Node* node = model->nodeAt(index);
        if (!node)
            return;
        // A protected database keeps the branch that was current (no selection by right-click).
        if (!sessionPtr->Passwords.isProtected() && node != sessionPtr->currentNode)
            editing::NodeClick(*sessionPtr, node);
        mTree->popup(Tree->viewport()->mapToGlobal(at));
    });
}

QAction* MainWindow::menuAction(const QString& name) const
{
    return findChild<QAction*>(name);
}

QAction* MainWindow::addCommand(QMenu* menu, const QString& name, const QString& caption,
                                const QKeySequence& keys, void (MainWindow::*slot)())
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    if (!keys.isEmpty())
        a->setShortcut(keys);
    if (slot)
        connect(a, &QAction::triggered, this, slot);
    else
        markUnbuilt(a);
    return a;
}

void MainWindow::markUnbuilt(QAction* action)
{
    unbuilt.insert(action);
    action->setEnabled(false);
}

void MainWindow::buildToolbars()
{
    for (const ImageSpec& entry : kImages) {
        QToolBar* bar = entry.secondRow ? ToolBar2 : ToolBar;
        QAction* a = bar->addAction(PictureList::icon(QString::fromLatin1(entry.picture)),
                                    QString::fromLatin1(entry.tooltip));
        a->setObjectName(QStringLiteral("Image1_%1").arg(entry.index));
        a->setToolTip(QString::fromLatin1(entry.tooltip));
        a->setVisible(entry.visible);
        const int index = entry.index;
        connect(a, &QAction::triggered, this, [this, index] { imageClicked(index); });
        images.insert(index, a);
    }
    // Commands that come with later versions stay visible but cannot be used yet.
    for (int index : {0, 2, 4, 38})
        markUnbuilt(images.value(index));
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (panel && panel->isVisible())
        panel->setGeometry(Splitter->geometry());
}

} // namespace quillmar::gui
