/*
 * Adapts the outline tree to Qt's item model. An index carries its node's pointer, and its row is
 * worked out from the node's place among its siblings. The outline calls the observer methods in
 * pairs around each change, and these become Qt's begin and end calls, so each first half must run
 * while the old shape still stands. Icons and protection answers are cached while painting, and
 * setPictures(), forgetProtection() and a reset drop what has gone stale.
 */
#include "OutlineModel.h"

#include <QPainter>

namespace quillmar::gui {

using outline::Node;

OutlineModel::OutlineModel(outline::Outline& outline, QObject* parent)
    : QAbstractItemModel(parent), tree(outline)
{
    tree.addObserver(this);
}

OutlineModel::~OutlineModel()
{
    tree.removeObserver(this);
}

void OutlineModel::setPictures(const std::vector<QIcon>& icons)
{
    pictures = icons;
    // These icons were composed from the former pictures and are filed by picture number, so they
    // would show the old images under the same numbers.
    padlockedIcons.clear();
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
}

void OutlineModel::setProtectionLookup(ProtectionLookup lookup)
{
    // Answers from the former lookup do not count for the new one, so they are forgotten.
    protectionLookup = std::move(lookup);
    forgetProtection();
}

void OutlineModel::forgetProtection()
{
    protectedKeys.clear();
    protectionUnknown = false;
}

// Tries the remembered answer first, then gives up if an earlier question failed, and only then
// calls the lookup. Keys already answered therefore stay right after a failure, while the rest
// count as unprotected until forgetProtection().
bool OutlineModel::isProtected(const Node* node) const
{
    if (!protectionLookup)
        return false;
    const auto known = protectedKeys.constFind(node->key());
    if (known != protectedKeys.cend())
        return *known;
    if (protectionUnknown)
        return false;
    const std::optional<bool> answer = protectionLookup(node->key());
    if (!answer) {
        protectionUnknown = true;
        return false;
    }
    protectedKeys.insert(node->key(), *answer);
    return *answer;
}

// The branch's picture with the program's padlock in its lower right quarter.
QIcon OutlineModel::padlocked(int image, int selected, const QIcon& icon) const
{
    // Packs both numbers into one cache key: image 3 with selected 5 gives 3 * 4294967296 + 5 =
    // 12884901893. The unsigned cast keeps a negative selected number from spilling into the upper
    // half.
    const qint64 id = (qint64(image) << 32) | quint32(selected);
    if (const auto made = padlockedIcons.constFind(id); made != padlockedIcons.cend())
        return *made;
    static const QIcon padlock(QStringLiteral(":/images/Key.png"));
    QIcon result;
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Selected})
        for (const int side : {16, 32}) {
            QPixmap pixmap = icon.pixmap(side, mode);
            if (pixmap.isNull())
                continue;
            QPainter painter(&pixmap);
            // Five eighths of the side: a 16 pixel picture gets a 10 pixel padlock at (6, 6), a 32
            // pixel one a 20 pixel padlock at (12, 12).
            const int lock = side * 5 / 8;
            painter.drawPixmap(QRect(side - lock, side - lock, lock, lock), padlock.pixmap(lock));
            // Painting must end before the pixmap is copied into the icon.
            painter.end();
            result.addPixmap(pixmap, mode);
        }
    padlockedIcons.insert(id, result);
    return result;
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
    // An invalid parent yields no node, which here means the top level.
    const Node* p = nodeAt(parent);
    const auto& list = p ? p->childList() : tree.topLevel();
    if (size_t(row) >= list.size())
        return {};
    return createIndex(row, 0, list[size_t(row)]);
}

QModelIndex OutlineModel::parent(const QModelIndex& child) const
{
    const Node* node = nodeAt(child);
    // A node without a parent gives an invalid index, Qt's sign for the root.
    return node ? indexOf(node->parent()) : QModelIndex();
}

int OutlineModel::rowCount(const QModelIndex& parent) const
{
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
        return node->text();
    case Qt::ToolTipRole:
        return isProtected(node) ? node->text() + QStringLiteral(" (protected)") : node->text();
    case Qt::AccessibleDescriptionRole:
        return isProtected(node) ? QStringLiteral("protected") : QString();
    case ProtectedRole:
        return isProtected(node);
    case Qt::DecorationRole: {
        // Picture numbers start at 1, so 0 or one past the last picture means no icon.
        if (node->image() < 1 || size_t(node->image()) > pictures.size())
            return {};
        // The view draws a selected branch with the icon's Selected mode: its selected picture.
        const QIcon& normal = pictures[size_t(node->image() - 1)];
        // The selected number is brought down to the normal one when it is missing, out of range
        // or the same. With 4 pictures and image 2, the values 0, 2 and 9 all become 2, so they
        // share one padlocked icon in the cache.
        int selected = node->selectedImage();
        QIcon icon = normal;
        if (selected < 1 || size_t(selected) > pictures.size() || selected == node->image()) {
            selected = node->image();
        } else {
            icon = QIcon();
            for (const int side : {16, 32}) {
                icon.addPixmap(normal.pixmap(side), QIcon::Normal);
                icon.addPixmap(pictures[size_t(selected - 1)].pixmap(side), QIcon::Selected);
            }
        }
        return isProtected(node) ? padlocked(node->image(), selected, icon) : icon;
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
    // The node is still in place at this point, so its parent and row can be read for the notice.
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
    // Persistent indexes hold row numbers, which the reorder makes wrong. Their nodes are noted
    // now, while the indexes can still be followed.
    reorderOld = persistentIndexList();
    reorderNodes.clear();
    for (const QModelIndex& i : std::as_const(reorderOld))
        reorderNodes.push_back(nodeAt(i));
}

void OutlineModel::reordered(Node* parent)
{
    QModelIndexList now;
    now.reserve(reorderOld.size());
    // The nodes kept their identity, so each gives its new row: one that moved from row 2 to row 0
    // has its old index replaced by one for row 0. Both lists must stay in the same order.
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
    // The flag goes up after beginResetModel(), so listeners to that signal can still follow their
    // indexes to the old nodes.
    beginResetModel();
    resetting = true;
}

void OutlineModel::reset()
{
    // Lowered before endResetModel(), because views read the new nodes as soon as that signal
    // reaches them.
    resetting = false;
    forgetProtection(); // another outline, or the same one as another copy left it
    endResetModel();
}

} // namespace quillmar::gui
