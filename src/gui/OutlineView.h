#pragma once
// The outline's tree view: keeps the view's expansion and the outline's Expanded flags in step,
// and tells what the keyboard and the pointer do on it.

#include <QTreeView>
#include <functional>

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

Q_SIGNALS:
    // "=" (a branch just below; plain only) or ">" (a branch inside).
    void newBranchKey(bool inside);
    void deleteKey();
    // A press on the outline, before the view selects: the node under the pointer or null.
    void nodePressed(quillmar::outline::Node* node);
    void nodeDoubleClicked();
    void released(Qt::MouseButton button);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void applyExpansion();
    // Keys typed while a command opens its dialog belong to the dialog; true when passed on.
    bool passToDialog(QKeyEvent* event);
    OutlineModel* outlineModel = nullptr;
    int lastAddOption = 0;
};

} // namespace quillmar::gui
