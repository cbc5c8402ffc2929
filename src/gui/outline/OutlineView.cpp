/*
 * Shows the outline as a tree and turns keys, mouse and drags into signals; apart from expansion,
 * it changes nothing in the outline itself. Expansion is kept equal on both sides: the model's
 * signal moves the view, and the view's own signals are written back to the node. A drag carries
 * only a branch key, which is read again on each move and on the drop. lastAddOption holds the
 * modifier keys of the last key press until a release or a loss of focus resets it.
 */
#include "OutlineView.h"

#include "outline/OutlineModel.h"

#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace quillmar::gui {

OutlineView::OutlineView(QWidget* parent) : QTreeView(parent)
{
    setObjectName(QStringLiteral("Tree"));
    setHeaderHidden(true);
    setUniformRowHeights(true); // large outlines scroll smoothly
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Branches are dragged with the left button and dropped on another branch.
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(false); // the target branch itself is marked
}

void OutlineView::setOutlineModel(OutlineModel* model)
{
    outlineModel = model;
    // Set before the connections below, so that on a reset the view's own handler runs first and
    // applyExpansion() then opens branches in the new tree.
    setModel(model);
    connect(model, &OutlineModel::expansionChanged, this,
            [this](const QModelIndex& index, bool expanded) {
                // This test and the one in follow stop the echo: once both sides agree, neither
                // sets the other again.
                if (isExpanded(index) != expanded)
                    setExpanded(index, expanded);
            });
    connect(model, &QAbstractItemModel::modelReset, this, &OutlineView::applyExpansion);
    auto follow = [this](const QModelIndex& index, bool expanded) {
        outline::Node* node = outlineModel->nodeAt(index);
        if (node && node->expanded() != expanded && node->owner())
            node->owner()->setExpanded(node, expanded);
    };
    connect(this, &QTreeView::expanded, this, [follow](const QModelIndex& i) { follow(i, true); });
    connect(this, &QTreeView::collapsed, this,
            [follow](const QModelIndex& i) { follow(i, false); });
    applyExpansion();
}

void OutlineView::applyExpansion()
{
    if (!outlineModel)
        return;
    // Walk the expanded nodes only; collapsed branches need no work.
    std::vector<QModelIndex> stack;
    // Pushed last to first, so that the stack gives them back from the top: rows 2, 1, 0 go in and
    // row 0 comes out first.
    for (int r = outlineModel->rowCount() - 1; r >= 0; --r)
        stack.push_back(outlineModel->index(r, 0));
    while (!stack.empty()) {
        const QModelIndex i = stack.back();
        stack.pop_back();
        const outline::Node* node = outlineModel->nodeAt(i);
        if (!node || !node->expanded())
            continue;
        // Parents are opened before their children are pushed, and a collapsed branch is dropped
        // above without looking beneath it.
        setExpanded(i, true);
        for (int r = node->children() - 1; r >= 0; --r)
            stack.push_back(outlineModel->index(r, 0, i));
    }
}

bool OutlineView::passToDialog(QKeyEvent* key)
{
    // Keys typed while a command opens its dialog (">" then the title, quickly) arrive before
    // the dialog has the focus: they belong to the dialog, not to the outline.
    QWidget* modal = QApplication::activeModalWidget();
    // When the outline's own window is the modal one, the key is meant for the outline and is
    // handled here.
    if (!modal || modal == window())
        return false;
    // The dialog's focus widget gets a copy of the event, or the dialog itself if it has none. The
    // type is copied too, so presses and releases both pass through here.
    QWidget* target = modal->focusWidget() ? modal->focusWidget() : modal;
    QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                   ushort(key->count()));
    QApplication::sendEvent(target, &copy);
    return true;
}

void OutlineView::keyPressEvent(QKeyEvent* key)
{
    if (passToDialog(key))
        return;
    const Qt::KeyboardModifiers m = key->modifiers();
    // A bit mask of 1 for Shift, 2 for Ctrl and 4 for Alt: Shift+Ctrl gives 3, Ctrl+Alt gives 6.
    lastAddOption = (m & Qt::ShiftModifier ? 1 : 0) + (m & Qt::ControlModifier ? 2 : 0) +
                    (m & Qt::AltModifier ? 4 : 0);
    const bool plain = !(m & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    if (key->text() == QLatin1String("=")) {
        if (plain)
            Q_EMIT newBranchKey(false);
        return;
    }
    // Taken whatever the modifiers, since many keyboard layouts need Shift to type this character.
    if (key->text() == QLatin1String(">")) {
        Q_EMIT newBranchKey(true);
        return;
    }
    if (key->key() == Qt::Key_Delete) {
        Q_EMIT deleteKey();
        return;
    }
    // Swallowed, so the tree view does not treat Enter as activating the branch.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        return;
    // Exactly Shift and Ctrl, without Alt. Other modifiers, such as the keypad's, are masked out
    // and make no difference.
    if ((m & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) ==
        (Qt::ShiftModifier | Qt::ControlModifier)) {
        static const int arrows[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right};
        // The position in the array is the number sent: 0 up, 1 down, 2 left, 3 right.
        for (int direction = 0; direction < 4; ++direction) {
            if (key->key() == arrows[direction]) {
                Q_EMIT moveKey(direction);
                return;
            }
        }
    }
    QTreeView::keyPressEvent(key);
}

void OutlineView::keyReleaseEvent(QKeyEvent* key)
{
    if (passToDialog(key))
        return;
    lastAddOption = 0;
    QTreeView::keyReleaseEvent(key);
}

void OutlineView::focusOutEvent(QFocusEvent* event)
{
    // The key-up that would reset the placement goes elsewhere now. A menu opened from the
    // outline keeps Shift and Ctrl (a placement chosen with the mouse) but never Alt, which
    // only opened the menu (Alt+T, I).
    lastAddOption = event->reason() == Qt::PopupFocusReason ? lastAddOption & 3 : 0;
    QTreeView::focusOutEvent(event);
}

void OutlineView::mousePressEvent(QMouseEvent* mouse)
{
    // Where a right-click does not select, the current branch stays: the view would select
    // the branch under the pointer on the press.
    if (mouse->button() == Qt::RightButton && rightClickSelects && !rightClickSelects())
        return;
    outline::Node* node =
        outlineModel ? outlineModel->nodeAt(indexAt(mouse->position().toPoint())) : nullptr;
    // Remembered for startDrag(). A press on empty space leaves the key empty, and no drag starts
    // from there.
    pressedKey = node ? node->key() : QString();
    pressedIndex = indexAt(mouse->position().toPoint());
    // Sent before the base class handles the press, so listeners hear of it while the former
    // branch is still selected.
    Q_EMIT nodePressed(node);
    QTreeView::mousePressEvent(mouse);
}

void OutlineView::mouseDoubleClickEvent(QMouseEvent* mouse)
{
    Q_EMIT nodeDoubleClicked();
    QTreeView::mouseDoubleClickEvent(mouse);
}

void OutlineView::mouseReleaseEvent(QMouseEvent* mouse)
{
    Q_EMIT released(mouse->button());
    QTreeView::mouseReleaseEvent(mouse);
}

QString OutlineView::branchMimeType()
{
    return QStringLiteral("application/x-quillmar-branch-key");
}

QMimeData* OutlineView::branchMimeData(const QString& key)
{
    auto* data = new QMimeData;
    // The key travels as UTF-8, and the move and drop handlers decode it the same way.
    data->setData(branchMimeType(), key.toUtf8());
    return data;
}

QString OutlineView::keyAt(const QPoint& position) const
{
    const outline::Node* node = outlineModel ? outlineModel->nodeAt(indexAt(position)) : nullptr;
    return node ? node->key() : QString();
}

void OutlineView::startDrag(Qt::DropActions)
{
    // Only the left button drags, and only a branch.
    if (pressedKey.isEmpty() || !(QApplication::mouseButtons() & Qt::LeftButton))
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(branchMimeData(pressedKey));
    const QIcon icon = pressedIndex.data(Qt::DecorationRole).value<QIcon>();
    if (!icon.isNull())
        drag->setPixmap(icon.pixmap(QSize(16, 16)));
    // Waits here until the drag has ended. The line after it then clears a mark still left on a
    // branch.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    setDropHighlight(QModelIndex());
}

void OutlineView::setDropHighlight(const QModelIndex& index)
{
    // Move events come in quick succession, mostly over the same branch, so the view repaints only
    // when the target changes.
    if (dropHighlight == index)
        return;
    dropHighlight = index;
    viewport()->update();
}

void OutlineView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData()->hasFormat(branchMimeType())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void OutlineView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!event->mimeData()->hasFormat(branchMimeType())) {
        event->ignore();
        return;
    }
    // Called first because the base class makes its own decision about the event, which the lines
    // at the end replace.
    QTreeView::dragMoveEvent(event); // scrolls near the edges
    const QPoint position = event->position().toPoint();
    setDropHighlight(indexAt(position));
    Q_EMIT branchDragged(QString::fromUtf8(event->mimeData()->data(branchMimeType())),
                         keyAt(position));
    // Whether it moves or copies is the program's switch, not the platform's modifiers.
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void OutlineView::dragLeaveEvent(QDragLeaveEvent* event)
{
    setDropHighlight(QModelIndex());
    QTreeView::dragLeaveEvent(event);
}

void OutlineView::dropEvent(QDropEvent* event)
{
    // Done ahead of the format test, so that the mark goes even when the drop is refused.
    setDropHighlight(QModelIndex());
    if (!event->mimeData()->hasFormat(branchMimeType())) {
        event->ignore();
        return;
    }
    const QString dragged = QString::fromUtf8(event->mimeData()->data(branchMimeType()));
    const QString target = keyAt(event->position().toPoint());
    const Qt::KeyboardModifiers m = event->modifiers();
    // The same bits as lastAddOption without Alt, read from the drop itself: Shift+Ctrl gives 3,
    // no modifier 0.
    const int addOption = (m & Qt::ShiftModifier ? 1 : 0) + (m & Qt::ControlModifier ? 2 : 0);
    event->setDropAction(Qt::MoveAction);
    // The timer's function holds copies of the keys and the option, as the event no longer exists
    // when it runs. With the view as its context, it is not called if the view is destroyed first.
    event->accept();
    // The drop asks the user: told once the platform's drag has ended.
    QTimer::singleShot(0, this, [this, dragged, target, addOption] {
        Q_EMIT branchDropped(dragged, target, addOption);
    });
}

void OutlineView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const
{
    // Filled before the row is drawn, so the text lies over the mark. An alpha of 90 out of 255
    // lets the background show through.
    if (dropHighlight.isValid() && index == dropHighlight) {
        QColor marked = palette().color(QPalette::Highlight);
        marked.setAlpha(90);
        painter->fillRect(option.rect, marked);
    }
    QTreeView::drawRow(painter, option, index);
}

} // namespace quillmar::gui
