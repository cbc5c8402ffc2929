#include "Outline.h"

#include <algorithm>
#include <unordered_map>

namespace quillmar::outline {

namespace {
bool textLess(const Node* a, const Node* b)
{
    return a->text().compare(b->text(), Qt::CaseInsensitive) < 0;
}
} // namespace

Node* Node::firstSibling() const
{
    const auto& list = parent_ ? parent_->kids : owner_->topLevel();
    return list.front();
}

Node* Node::lastSibling() const
{
    const auto& list = parent_ ? parent_->kids : owner_->topLevel();
    return list.back();
}

Node* Node::next() const
{
    const auto& list = parent_ ? parent_->kids : owner_->topLevel();
    return size_t(row_ + 1) < list.size() ? list[size_t(row_ + 1)] : nullptr;
}

Node* Node::previous() const
{
    const auto& list = parent_ ? parent_->kids : owner_->topLevel();
    return row_ > 0 ? list[size_t(row_ - 1)] : nullptr;
}

QString Node::fullPath() const
{
    std::vector<const Node*> chain;
    for (const Node* n = this; n; n = n->parent_)
        chain.push_back(n);
    QString path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.isEmpty() || it != chain.rbegin())
            path += owner_->pathSeparator();
        path += (*it)->text_;
    }
    return path;
}

Outline::Outline() = default;
Outline::~Outline() = default;

void Outline::renumberRows(std::vector<Node*>& list, size_t from)
{
    for (size_t i = from; i < list.size(); ++i)
        list[i]->row_ = int(i);
}

size_t Outline::sortedPosition(const std::vector<Node*>& list, const QString& text) const
{
    // After any equal titles, as appending then a stable sort would place it.
    auto it = std::upper_bound(list.begin(), list.end(), text, [](const QString& t, Node* n) {
        return t.compare(n->text(), Qt::CaseInsensitive) < 0;
    });
    return size_t(it - list.begin());
}

AddResult Outline::add(const QString& relativeKey, Relationship relationship, const QString& key,
                       const QString& text, int image)
{
    if (byKey.contains(key))
        return {nullptr, QStringLiteral("Key is not unique in collection")};
    if (key.isEmpty())
        return {nullptr, QStringLiteral("Invalid key")};

    Node* parent = nullptr;
    size_t position = 0;
    if (relativeKey.isEmpty()) {
        position = roots.size();
    } else {
        Node* relative = byKey.value(relativeKey);
        if (!relative)
            return {nullptr, QStringLiteral("Element not found")};
        if (relationship == Relationship::Child) {
            parent = relative;
            position = relative->kids.size();
        } else {
            parent = relative->parent_;
            if (relationship == Relationship::First)
                position = 0;
            else
                position = size_t(relative->row_) + (relationship == Relationship::Next ? 1 : 0);
        }
    }
    if (image != 0 && (image < 1 || image > imageCount))
        return {nullptr, QStringLiteral("Invalid picture index")};

    auto owned = std::make_unique<Node>();
    Node* node = owned.get();
    node->owner_ = this;
    node->key_ = key;
    node->text_ = text;
    node->image_ = image;
    node->parent_ = parent;

    std::vector<Node*>& list = siblingsOf(parent);
    if (parent && parent->sorted_ && !parent->orderDirty)
        position = sortedPosition(list, text);

    if (bulkDepth == 0) {
        for (auto* o : observers)
            o->aboutToInsert(parent, int(position));
    }
    list.insert(list.begin() + qsizetype(position), node);
    renumberRows(list, position);
    ++version;
    byIndex.push_back(std::move(owned));
    node->index_ = int(byIndex.size());
    byKey.insert(key, node);
    if (parent && parent->sorted_ && parent->orderDirty)
        sortChildren(parent);
    if (bulkDepth == 0) {
        for (auto* o : observers)
            o->inserted(node);
    }
    return {node, QString()};
}

Node* Outline::item(const QString& key) const
{
    return byKey.value(key);
}

Node* Outline::item(int index) const
{
    if (index < 1 || size_t(index) > byIndex.size())
        return nullptr;
    return byIndex[size_t(index - 1)].get();
}

Node* Outline::itemByFullPath(const QString& path) const
{
    // Linear in the outline, however deep: where each node's path ends within path (-1 when
    // it is no prefix of it) is worked out once, from its parent's.
    const QStringView wanted(path);
    std::unordered_map<const Node*, qsizetype> end;
    auto endOf = [&](const Node* start) {
        std::vector<const Node*> chain;
        for (const Node* n = start; n && end.find(n) == end.end(); n = n->parent_)
            chain.push_back(n);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const Node* n = *it;
            qsizetype at = 0;
            if (n->parent_) {
                const qsizetype p = end[n->parent_];
                at = p >= 0 && wanted.mid(p, separator.size()) == separator ? p + separator.size()
                                                                            : -1;
            }
            end[n] = at >= 0 && wanted.sliced(at).startsWith(n->text_) ? at + n->text_.size() : -1;
        }
        return end[start];
    };
    for (const auto& node : byIndex) {
        if (wanted.endsWith(node->text_) && endOf(node.get()) == wanted.size())
            return node.get();
    }
    return nullptr;
}

Node* Outline::itemByTitle(const QString& text) const
{
    for (const auto& node : byIndex) {
        if (node->text() == text)
            return node.get();
    }
    return nullptr;
}

void Outline::clear()
{
    if (bulkDepth == 0) {
        for (auto* o : observers)
            o->aboutToReset();
    }
    roots.clear();
    byKey.clear();
    byIndex.clear();
    ++version;
    if (bulkDepth == 0) {
        for (auto* o : observers)
            o->reset();
    }
}

BulkLoad::BulkLoad(Outline& outline) : tree(outline)
{
    tree.beginBulkLoad();
}

void BulkLoad::end()
{
    if (active)
        tree.endBulkLoad();
    active = false;
}

void Outline::remove(Node* node)
{
    if (!node || node->owner_ != this)
        return;
    if (bulkDepth == 0) {
        for (auto* o : observers)
            o->aboutToRemove(node);
    }
    std::vector<Node*>& list = siblingsOf(node->parent_);
    const size_t row = size_t(node->row_);
    list.erase(list.begin() + qsizetype(row));
    ++version;
    renumberRows(list, row);

    // Mark the branch, then close up the index order in one pass.
    std::vector<Node*> stack{node};
    int lowest = node->index_;
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        byKey.remove(n->key_);
        lowest = std::min(lowest, n->index_);
        n->index_ = 0;
        for (Node* c : n->kids)
            stack.push_back(c);
    }
    size_t write = size_t(lowest - 1);
    for (size_t read = write; read < byIndex.size(); ++read) {
        if (byIndex[read]->index_ == 0)
            continue; // removed: its unique_ptr is dropped below
        if (write != read)
            std::swap(byIndex[write], byIndex[read]);
        byIndex[write]->index_ = int(write + 1);
        ++write;
    }
    byIndex.resize(write);

    if (bulkDepth == 0) {
        for (auto* o : observers)
            o->removed();
    }
}

void Outline::notifyChanged(Node* node)
{
    if (bulkDepth == 0) {
        for (auto* o : observers)
            o->changed(node);
    }
}

void Outline::setText(Node* node, const QString& text)
{
    if (!node || node->text_ == text)
        return;
    node->text_ = text;
    if (node->parent_ && node->parent_->sorted_)
        node->parent_->orderDirty = true;
    notifyChanged(node);
}

void Outline::setTag(Node* node, const QString& tag)
{
    if (!node || node->tag_ == tag)
        return;
    node->tag_ = tag;
}

bool Outline::setImage(Node* node, int image)
{
    if (!node || image < 1 || image > imageCount)
        return false;
    if (node->image_ != image) {
        node->image_ = image;
        notifyChanged(node);
    }
    return true;
}

bool Outline::setSelectedImage(Node* node, int image)
{
    if (!node || image < 1 || image > imageCount)
        return false;
    if (node->selectedImage_ != image) {
        node->selectedImage_ = image;
        notifyChanged(node);
    }
    return true;
}

void Outline::sortChildren(Node* node)
{
    node->orderDirty = false;
    if (std::is_sorted(node->kids.begin(), node->kids.end(), textLess))
        return;
    if (bulkDepth == 0) {
        for (auto* o : observers)
            o->aboutToReorder(node);
    }
    std::stable_sort(node->kids.begin(), node->kids.end(), textLess);
    renumberRows(node->kids, 0);
    ++version;
    if (bulkDepth == 0) {
        for (auto* o : observers)
            o->reordered(node);
    }
}

void Outline::setSorted(Node* node, bool sorted)
{
    if (!node)
        return;
    // Sorted children stay sorted until a child is renamed: adds take their sorted place.
    const bool alreadyInOrder = node->sorted_ && !node->orderDirty;
    node->sorted_ = sorted;
    if (sorted && !alreadyInOrder)
        sortChildren(node);
}

void Outline::setExpanded(Node* node, bool expanded)
{
    if (!node || node->expanded_ == expanded)
        return;
    node->expanded_ = expanded;
    notifyChanged(node);
}

void Outline::beginBulkLoad()
{
    if (bulkDepth++ == 0) {
        for (auto* o : observers)
            o->aboutToReset();
    }
}

void Outline::endBulkLoad()
{
    if (bulkDepth > 0 && --bulkDepth == 0) {
        for (auto* o : observers)
            o->reset();
    }
}

void Outline::addObserver(OutlineObserver* observer)
{
    observers.push_back(observer);
}

void Outline::removeObserver(OutlineObserver* observer)
{
    observers.erase(std::remove(observers.begin(), observers.end(), observer), observers.end());
}

} // namespace quillmar::outline
