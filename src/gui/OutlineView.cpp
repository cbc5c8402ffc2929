#include "OutlineView.h"

#include "OutlineModel.h"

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

} // namespace quillmar::gui
