/*
 * Assembles a window from a contents box, the outline view and a status line, and wires them to a
 * status display. The window holds the outline itself, and the model is built on it.
 */
#include "PreviewWindow.h"

#include "BigPanel.h"
#include "OutlineModel.h"
#include "OutlineView.h"
#include "PictureList.h"
#include "QtStatusDisplay.h"
#include "shell/Product.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

namespace quillmar::gui {

PreviewWindow::PreviewWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(shell::ProgramTitle());
    setWindowIcon(PictureList::icon(QStringLiteral("DocsTree")));

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    contents = new QComboBox(central);
    contents->setObjectName(QStringLiteral("Contents"));
    contents->setEditable(true);
    layout->addWidget(contents);

    model = new OutlineModel(tree, this);
    // One icon goes in for each key, even if it is null, so a picture's index equals its key's
    // position in keys().
    std::vector<QIcon> icons;
    for (const QString& key : PictureList::keys())
        icons.push_back(PictureList::icon(key));
    tree.setImageCount(int(icons.size()));
    model->setPictures(icons);
    view = new OutlineView(central);
    view->setOutlineModel(model);
    layout->addWidget(view, 1);

    statusLine = new QLabel(central);
    statusLine->setObjectName(QStringLiteral("lblTellum"));
    statusLine->setFrameShape(QFrame::Box);
    layout->addWidget(statusLine);
    setCentralWidget(central);

    // The panel shares the view's parent but is not in the layout. The view's geometry can
    // therefore place it directly, and it is read at each call to follow resizing.
    panel = new BigPanel(central);
    QtStatusDisplay::Widgets widgets;
    widgets.statusLine = statusLine;
    widgets.contents = contents;
    widgets.panel = panel;
    widgets.focusAfterPanel = view;
    widgets.panelArea = [this] { return view->geometry(); };
    statusDisplay = std::make_unique<QtStatusDisplay>(widgets);
    resize(900, 600);
}

// Defined here, where QtStatusDisplay is a complete type, as unique_ptr needs to delete it.
PreviewWindow::~PreviewWindow() = default;

} // namespace quillmar::gui
