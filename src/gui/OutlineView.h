#pragma once
// The outline's tree view: keeps the view's expansion and the outline's Expanded flags in step.

#include <QTreeView>

namespace quillmar::gui {

class OutlineModel;

class OutlineView : public QTreeView
{
    Q_OBJECT
public:
    explicit OutlineView(QWidget* parent = nullptr);
    void setOutlineModel(OutlineModel* model);

private:
    void applyExpansion();
    OutlineModel* outlineModel = nullptr;
};

} // namespace quillmar::gui
