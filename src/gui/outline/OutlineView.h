#pragma once
// The outline's tree view: keeps the view's expansion and the outline's Expanded flags in step,
// and tells what the keyboard and the pointer do on it.

#include <QPersistentModelIndex>
#include <QTreeView>
#include <functional>

class QMimeData;

namespace quillmar::outline {
class Node;
}

namespace quillmar::gui {

class OutlineModel;

class OutlineView : public QTreeView
{
    Q_OBJECT
public:
    explicit OutlineView(QWidget* parent = nullptr);
    void setOutlineModel(OutlineModel* model);

    // The modifiers held at the last key on the outline, as where a new branch goes: 1 Shift,
    // 2 Ctrl, 4 Alt, added; 0 once the key is released.
    int addOption() const { return lastAddOption; }
    // Asked at a right-click: whether it selects the branch under the pointer (unset: yes).
    std::function<bool()> rightClickSelects;

    // A dragged branch travels as its key under this type.
    static QString branchMimeType();
    static QMimeData* branchMimeData(const QString& key);
    // The branch marked as the drop target while a branch is dragged over the outline.
    QModelIndex dropTarget() const { return dropHighlight; }

Q_SIGNALS:
    // "=" (a branch just below; plain only) or ">" (a branch inside).
    void newBranchKey(bool inside);
    void deleteKey();
    // A press on the outline, before the view selects: the node under the pointer or null.
    void nodePressed(quillmar::outline::Node* node);
    void nodeDoubleClicked();
    void released(Qt::MouseButton button);
    // A branch dragged over the outline: its key and the branch under the pointer (empty over
    // none).
    void branchDragged(const QString& draggedKey, const QString& targetKey);
    // A dragged branch dropped (told once the drag has ended): the target is empty over no
    // branch; addOption from the modifiers held at the drop, as addOption() counts them.
    void branchDropped(const QString& draggedKey, const QString& targetKey, int addOption);
    // Ctrl+Shift with an arrow key: move the current branch up, down, out or in (0 to 3).
    void moveKey(int direction);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;

private:
    void applyExpansion();
    // Keys typed while a command opens its dialog belong to the dialog; true when passed on.
    bool passToDialog(QKeyEvent* event);
    OutlineModel* outlineModel = nullptr;
    void setDropHighlight(const QModelIndex& index);
    QString keyAt(const QPoint& position) const;
    int lastAddOption = 0;
    QString pressedKey;
    QPersistentModelIndex pressedIndex;
    QPersistentModelIndex dropHighlight;
};

} // namespace quillmar::gui
