/*
 * Shows the outline in a tree view, mirrors expansion both ways between view and nodes, and turns
 * keys and mouse actions into signals. setOutlineModel() wires the two directions, and comparisons
 * on both sides stop a change from echoing back and forth. Key events are first offered to an open
 * modal dialog; the signals for branch keys and presses go out before the base class acts, or
 * instead of it.
 */
#include "OutlineView.h"

#include "OutlineModel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace quillmar::gui {

OutlineView::OutlineView(QWidget* parent) : QTreeView(parent)
{
    setObjectName(QStringLiteral("Tree"));
    setHeaderHidden(true);
    setUniformRowHeights(true); // large outlines scroll smoothly
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void OutlineView::setOutlineModel(OutlineModel* model)
{
    outlineModel = model;
    setModel(model);
    connect(model, &OutlineModel::expansionChanged, this,
            [this](const QModelIndex& index, bool expanded) {
                // A change that began in the view finds its state already equal here, which ends
                // the round trip.
                if (isExpanded(index) != expanded)
                    setExpanded(index, expanded);
            });
    // Connected after setModel(), so the view's own reset handling, which forgets all expansion,
    // runs first and applyExpansion() then restores it.
    connect(model, &QAbstractItemModel::modelReset, this, &OutlineView::applyExpansion);
    auto follow = [this](const QModelIndex& index, bool expanded) {
        outline::Node* node = outlineModel->nodeAt(index);
        // Writes the flag only when it differs, so expansion applied from the nodes causes no
        // second write. During a reset nodeAt() gives null and nothing is written.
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
    // Rows are pushed last to first so that they pop in display order: with three top-level rows,
    // 2, 1, 0 go in and 0 comes out first.
    for (int r = outlineModel->rowCount() - 1; r >= 0; --r)
        stack.push_back(outlineModel->index(r, 0));
    while (!stack.empty()) {
        const QModelIndex i = stack.back();
        stack.pop_back();
        const outline::Node* node = outlineModel->nodeAt(i);
        if (!node || !node->expanded())
            continue;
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
    // If the outline itself sits in the modal window, its keys stay with it.
    if (!modal || modal == window())
        return false;
    QWidget* target = modal->focusWidget() ? modal->focusWidget() : modal;
    QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                   ushort(key->count()));
    // The caller counts the key as handled even if the target ignores it, so it never acts on the
    // outline too.
    QApplication::sendEvent(target, &copy);
    return true;
}

void OutlineView::keyPressEvent(QKeyEvent* key)
{
    if (passToDialog(key))
        return;
    const Qt::KeyboardModifiers m = key->modifiers();
    // Stored before any signal goes out, so a handler of newBranchKey() can already read it; Shift
    // with Alt gives 1 + 4 = 5.
    lastAddOption = (m & Qt::ShiftModifier ? 1 : 0) + (m & Qt::ControlModifier ? 2 : 0) +
                    (m & Qt::AltModifier ? 4 : 0);
    const bool plain = !(m & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    // With a modifier held, "=" is swallowed without a signal. ">" is accepted with modifiers,
    // since many keyboard layouts need Shift to type it.
    if (key->text() == QLatin1String("=")) {
        if (plain)
            Q_EMIT newBranchKey(false);
        return;
    }
    if (key->text() == QLatin1String(">")) {
        Q_EMIT newBranchKey(true);
        return;
    }
    if (key->key() == Qt::Key_Delete) {
        Q_EMIT deleteKey();
        return;
    }
    // Swallowed here, so the base view does not treat Enter as activating the current branch.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        return;
    QTreeView::keyPressEvent(key);
}

void OutlineView::keyReleaseEvent(QKeyEvent* key)
{
    if (passToDialog(key))
        return;
    lastAddOption = 0;
    QTreeView::keyReleaseEvent(key);
}

void OutlineView::mousePressEvent(QMouseEvent* mouse)
{
    // Where a right-click does not select, the current branch stays: the view would select
    // the branch under the pointer on the press.
    if (mouse->button() == Qt::RightButton && rightClickSelects && !rightClickSelects())
        return;
    Q_EMIT nodePressed(outlineModel ? outlineModel->nodeAt(indexAt(mouse->position().toPoint()))
                                    : nullptr);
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

} // namespace quillmar::gui
