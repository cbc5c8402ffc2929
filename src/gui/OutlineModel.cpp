/*
 * Presents an outline tree to Qt's views as a one-column item model. Each valid index carries its
 * Node pointer, so a lookup goes straight from index to node and the row comes from the node
 * itself. The model registers as an observer of the outline and turns its paired before and after
 * calls into Qt's begin/end and layout signals, so the two halves of a pair must arrive complete
 * and in order. Between aboutToReset() and reset() a shared flag makes the lookups answer nothing.
 */
#include "OutlineModel.h"

namespace quillmar::gui {

using outline::Node;

OutlineModel::OutlineModel(outline::Outline& outline, QObject* parent)
    : QAbstractItemModel(parent), tree(outline)
{
    tree.addObserver(this);
}

OutlineModel::~OutlineModel()
{
    // Unregistering here keeps the outline from calling an observer that is already destroyed.
    tree.removeObserver(this);
}

void OutlineModel::setPictures(const std::vector<QIcon>& icons)
{
    pictures = icons;
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
}

// While the outline is rebuilt (between the reset's two halves) its old nodes are gone: the
// model then answers nothing, so that no index a view or a selection still holds is followed
// to a node that no longer exists, whatever events run meanwhile.

QModelIndex OutlineModel::indexOf(const Node* node) const
{
    return node && !resetting ? createIndex(node->row(), 0, const_cast<Node*>(node))
                              : QModelIndex();
}

Node* OutlineModel::nodeAt(const QModelIndex& index) const
{
    return index.isValid() && !resetting ? static_cast<Node*>(index.internalPointer()) : nullptr;
}

QModelIndex OutlineModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0 || resetting)
        return {};
    // An invalid parent index gives a null node, which stands for the root and selects the
    // top-level list.
    const Node* p = nodeAt(parent);
    const auto& list = p ? p->childList() : tree.topLevel();
    if (size_t(row) >= list.size())
        return {};
    return createIndex(row, 0, list[size_t(row)]);
}

QModelIndex OutlineModel::parent(const QModelIndex& child) const
{
    const Node* node = nodeAt(child);
    // A null parent node becomes an invalid index, which is how Qt names the root.
    return node ? indexOf(node->parent()) : QModelIndex();
}

int OutlineModel::rowCount(const QModelIndex& parent) const
{
    // By Qt's convention only column 0 has children; the root's invalid index has column -1 and
    // passes this test.
    if (parent.column() > 0 || resetting)
        return 0;
    const Node* p = nodeAt(parent);
    return p ? p->children() : int(tree.topLevel().size());
}

int OutlineModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool OutlineModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

Qt::ItemFlags OutlineModel::flags(const QModelIndex& index) const
{
    // Branches are dragged and dropped on by the outline view's own handling.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return QAbstractItemModel::flags(index) | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

QVariant OutlineModel::data(const QModelIndex& index, int role) const
{
    const Node* node = nodeAt(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return node->text();
    case Qt::DecorationRole: {
        // Picture numbers count from 1: image 3 is pictures[2], while 0 or a number past the end
        // of the list gives no icon.
        if (node->image() < 1 || size_t(node->image()) > pictures.size())
            return {};
        // The view draws a selected branch with the icon's Selected mode: its selected picture.
        const QIcon& normal = pictures[size_t(node->image() - 1)];
        const int selected = node->selectedImage();
        if (selected < 1 || size_t(selected) > pictures.size() || selected == node->image())
            return normal;
        QIcon icon;
        for (const int side : {16, 32}) {
            icon.addPixmap(normal.pixmap(side), QIcon::Normal);
            icon.addPixmap(pictures[size_t(selected - 1)].pixmap(side), QIcon::Selected);
        }
        return icon;
    }
    case KeyRole:
        return node->key();
    case SelectedImageRole:
        return node->selectedImage();
    default:
        return {};
    }
}

void OutlineModel::aboutToInsert(Node* parent, int row)
{
    beginInsertRows(indexOf(parent), row, row);
}

void OutlineModel::inserted(Node*)
{
    endInsertRows();
}

void OutlineModel::aboutToRemove(Node* node)
{
    // Parent and row are read from the node, so this must run while the node is still linked into
    // the tree.
    beginRemoveRows(indexOf(node->parent()), node->row(), node->row());
}

void OutlineModel::removed()
{
    endRemoveRows();
}

void OutlineModel::aboutToReorder(Node* parent)
{
    Q_EMIT layoutAboutToBeChanged({QPersistentModelIndex(indexOf(parent))},
                                  QAbstractItemModel::VerticalSortHint);
    // The list is taken after the signal, so persistent indexes that views create in answer to it
    // are included. The nodes are remembered beside them because the rows in these indexes go
    // stale once the order changes.
    reorderOld = persistentIndexList();
    reorderNodes.clear();
    for (const QModelIndex& i : std::as_const(reorderOld))
        reorderNodes.push_back(nodeAt(i));
}

void OutlineModel::reordered(Node* parent)
{
    QModelIndexList now;
    now.reserve(reorderOld.size());
    // The same nodes now report their new rows: a node moved from row 2 to row 0 has its old index
    // replaced by one for row 0, so selection and expansion stay with the node.
    for (Node* n : reorderNodes)
        now << indexOf(n);
    changePersistentIndexList(reorderOld, now);
    reorderOld.clear();
    reorderNodes.clear();
    Q_EMIT layoutChanged({QPersistentModelIndex(indexOf(parent))},
                         QAbstractItemModel::VerticalSortHint);
}

void OutlineModel::changed(Node* node)
{
    const QModelIndex i = indexOf(node);
    Q_EMIT dataChanged(i, i);
    Q_EMIT expansionChanged(i, node->expanded());
}

void OutlineModel::aboutToReset()
{
    // Listeners to the about-to-reset signal can still look up the old nodes, because the flag is
    // raised only afterwards.
    beginResetModel();
    resetting = true;
}

void OutlineModel::reset()
{
    // The flag must drop before endResetModel(), whose signal makes views query the new tree at
    // once.
    resetting = false;
    endResetModel();
}

} // namespace quillmar::gui
