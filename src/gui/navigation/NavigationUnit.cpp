#include "NavigationUnit.h"

#include "navigation/Navigation.h"
#include "noteeditor/NoteEditorWidget.h"
#include "outline/OutlineModel.h"
#include "outline/OutlineView.h"
#include "platform/QtStatusDisplay.h"
#include "session/Access.h"
#include "session/ContentsList.h"
#include "session/NoteText.h"
#include "session/Selection.h"
#include "widgets/PictureList.h"
#include "window/CommandTable.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>

namespace quillmar::gui {

NavigationUnit::NavigationUnit(const WindowParts& parts) : FeatureUnit(parts)
{
    OutlineView* tree = parts.tree;
    connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { selectionChanged(); });
    // activated is sent for a choice by the user, not for text set from code, so setEditText in
    // listDroppedDown does not lead to contentsChosen.
    connect(parts.contents, qOverload<int>(&QComboBox::activated), this,
            [this](int row) { contentsChosen(row); });
    // The box shows notices and lists branches: nothing can be typed into it (choosing with
    // the keys still works); its list opens at the current branch.
    parts.contents->lineEdit()->setReadOnly(true);
    // The filter sits on the drop-down list itself, whose Show event tells that the list is
    // opening.
    parts.contents->view()->installEventFilter(this);
    connect(tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        OutlineView* view = this->parts.tree;
        outline::Node* node = this->parts.model->nodeAt(view->indexAt(at));
        // A right-click on the empty area below the branches has no node and opens no menu.
        // Otherwise the clicked branch is made current before the menu appears.
        if (!node)
            return;
        // A protected database keeps the branch that was current (no selection by right-click).
        if (!session().Passwords.isProtected() && node != session().currentNode)
            editing::NodeClick(session(), node);
        if (QMenu* menu = this->parts.commands.menu(QStringLiteral("mTree")))
            menu->popup(view->viewport()->mapToGlobal(at));
    });
    // In a protected database a right-click keeps the current branch.
    tree->rightClickSelects = [this] { return !session().Passwords.isProtected(); };
    // The pointer on the outline: which branch a rename acts on (none after a double click).
    connect(tree, &OutlineView::nodePressed, this, [this](outline::Node* node) {
        // A press outside the branches stores an empty key, so no earlier branch is left behind as
        // the pressed one.
        session().PressedNodeKey = node ? node->key() : QString();
        if (node)
            (void)content::CheckEdits(session()); // a failure is told; NodeClick keeps the branch
    });
    connect(tree, &OutlineView::nodeDoubleClicked, this,
            [this] { session().PressedNodeKey.clear(); });
    // Releasing the left button keeps the key of the pressed branch; releasing another button
    // clears it.
    connect(tree, &OutlineView::released, this, [this](Qt::MouseButton button) {
        if (button != Qt::LeftButton)
            session().PressedNodeKey.clear();
    });
}

// The function stored in the view captures this unit, so it is taken out before the unit is gone.
NavigationUnit::~NavigationUnit()
{
    parts.tree->rightClickSelects = nullptr; // the view outlives this unit
}

void NavigationUnit::addCommands(CommandTable& table)
{
    // Shared by Expand and Collapse: the outline must hold a branch and the session must allow
    // these commands. Up One Level asks for the first condition alone.
    const auto expandable = [this] {
        return session().outline.count() > 0 && session().ExpandCommandsEnabled;
    };
    table.add({.menu = QStringLiteral("mTreeView"),
               .order = 20,
               .name = QStringLiteral("mTreeExpand"),
               .caption = QStringLiteral("&Expand Selected Branch"),
               .image = ToolbarImage{Image::ExpandBranch, 2, 1, QStringLiteral("Selected"),
                                     QStringLiteral("Expand Selected Branch")},
               .refusedWhileResults = true,
               .enabled = expandable,
               .run = [this] { navigation::ExpandBranch(session()); }});
    table.add({.menu = QStringLiteral("mTreeView"),
               .order = 30,
               .name = QStringLiteral("mTreeCollapse"),
               .caption = QStringLiteral("C&ollapse Selected Branch"),
               .image = ToolbarImage{Image::CollapseBranch, 2, 2, QStringLiteral("Note"),
                                     QStringLiteral("Collapse Selected Branch")},
               .refusedWhileResults = true,
               .enabled = expandable,
               .run = [this] { navigation::CollapseBranch(session()); }});
    table.add({.menu = QStringLiteral("mTreeView"),
               .order = 40,
               .name = QStringLiteral("mTreeUpOneLevel"),
               .caption = QStringLiteral("Move &Up One Level"),
               .image = ToolbarImage{Image::UpOneLevel, 2, 3, QStringLiteral("Moving"),
                                     QStringLiteral("Move Up One Level On The Outline (Tree)")},
               .refusedWhileResults = true,
               .enabled = [this] { return session().outline.count() > 0; },
               .run = [this] { navigation::MoveUpOneLevel(session()); }});
}

// Looks at the event and passes it on, so the list still opens in the usual way.
bool NavigationUnit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parts.contents->view() && event->type() == QEvent::Show)
        listDroppedDown();
    return FeatureUnit::eventFilter(watched, event);
}

void NavigationUnit::listDroppedDown()
{
    const outline::Node* current = session().currentNode;
    if (!current)
        return;
    // The first row whose text contains the current branch's text is used; the comparison is
    // case-sensitive. If no row matches, the box and the status line stay as they are.
    for (int row = 0; row < session().Contents.size(); ++row) {
        const QString entry = search::ContentsText(session(), row);
        if (entry.contains(current->text())) {
            parts.status.setStatus(QStringLiteral("** Linear View Used"));
            parts.contents->setEditText(entry);
            return;
        }
    }
}

void NavigationUnit::selectionChanged()
{
    // nodeClicked is moving the selection itself, so this change is not a choice by the user.
    if (syncingSelection)
        return;
    // An empty selection gives no node, and a branch that is already current is not clicked a
    // second time.
    outline::Node* node = parts.model->nodeAt(parts.tree->currentIndex());
    if (node && node != session().currentNode)
        editing::NodeClick(session(), node);
}

// Turns a row of the box into a branch. The row is a position in Contents, and the entry there
// holds the position in the outline: if Contents[3].index is 17, choosing row 3 clicks outline
// item 17. A row outside the list is ignored, and so is an entry for which the outline returns no
// node.
void NavigationUnit::contentsChosen(int row)
{
    const shell::Session& s = session();
    if (row < 0 || row >= s.Contents.size())
        return;
    if (outline::Node* node = s.outline.item(s.Contents[row].index))
        editing::NodeClick(session(), node);
}

void NavigationUnit::nodeClicked(outline::Node* node)
{
    const QModelIndex index = parts.model->indexOf(node);
    // setCurrentIndex sends currentChanged before it returns, so the flag must be up around it.
    // Without it, selectionChanged could call NodeClick from inside this update.
    syncingSelection = true;
    parts.tree->setCurrentIndex(index);
    parts.tree->scrollTo(index);
    syncingSelection = false;
    // The copy permission is asked for again with each branch, and the commands are refreshed
    // last, once the selection and the permission are in place.
    parts.editor->setCopyAllowed(access::ReaderMayCopy(session()));
    parts.commands.refresh();
}

void NavigationUnit::picturesChanged()
{
    // The custom pictures when the database lets the user choose and the folder has some.
    std::vector<QIcon> icons = PictureList::picturesFromFiles(session().CustomTreeImageFiles);
    if (icons.empty())
        icons = PictureList::standardPictures();
    parts.model->setPictures(icons); // the Branch Properties dialog offers the model's
}

} // namespace quillmar::gui
