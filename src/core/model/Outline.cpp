/*
 * Keeps a keyed tree in step with the structures that find its nodes: sibling lists for the shape,
 * byIndex for the order of adding, a hash table for keys, and a pool that owns the memory. add()
 * and addChild() only work out a parent and a position; insert() then enters the node everywhere,
 * and remove() and clear() take nodes out again before the pool gets them back. Rows and indexes
 * are stored in the nodes, so a change to a list has to be followed by renumbering. Shape changes
 * are announced to observers before and after, unless a bulk load is open, in which case one reset
 * stands for them.
 */
#include "Outline.h"

#include "ports/Sanitizers.h"

#include <QHashFunctions>
#include <algorithm>
#include <unordered_map>
#include <utility>

namespace quillmar::outline {

namespace {
// Equal titles are less in neither direction, so a stable sort leaves "b" and "B" in the order
// they had.
bool textLess(const Node* a, const Node* b)
{
    return a->text().compare(b->text(), Qt::CaseInsensitive) < 0;
}
} // namespace

namespace {
const QString kExpandedTag = QStringLiteral("E");
const QString kCollapsedTag = QStringLiteral("C");
} // namespace

// Returns a reference, so each branch names a string that outlives the call: a shared constant, or
// the outline's map entry, which stays in place when the map rehashes. The at() relies on setTag()
// storing an entry whenever it sets Other.
const QString& Node::tag() const
{
    static const QString empty;
    switch (tagKind) {
    case TagKind::Empty:
        break;
    case TagKind::Expanded:
        return kExpandedTag;
    case TagKind::Collapsed:
        return kCollapsedTag;
    case TagKind::Other:
        return owner_->otherTags.at(this);
    }
    return empty;
}

// The list holds at least this node, so front() is valid. A top-level node has no parent and finds
// its siblings in the outline's roots.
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

// Constant time, because row_ is the node's place in its sibling list; it holds only while
// renumberRows() runs after each change to that list.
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
        // The separator depends on the position, not on the text so far: below a top-level node
        // titled "" a child "B" gives " ~ B", which is also what itemByFullPath() matches.
        if (!path.isEmpty() || it != chain.rbegin())
            path += owner_->pathSeparator();
        path += (*it)->text_;
    }
    return path;
}

Outline::Outline() = default;
Outline::~Outline() = default;

namespace {
size_t keyHash(const QString& key)
{
    // Seeded per run, as QHash is: keys come from files, and chosen keys must not collide.
    const size_t h = qHash(key, QHashSeed::globalSeed());
    return h == 0 ? 1 : h; // 0 marks an empty slot
}
} // namespace

// Probes from the hash's home slot to the first empty one. It ends because insert() keeps at least
// a quarter of the slots empty. The stored hash is compared first, so a node's key is read only
// when the hashes agree.
Node* Outline::KeyIndex::find(const QString& key) const
{
    // With no slots mask() would wrap round to the largest size_t and the probe would read outside
    // the array.
    if (slots.empty())
        return nullptr;
    const size_t h = keyHash(key);
    for (size_t i = h & mask();; i = (i + 1) & mask()) {
        const Slot& slot = slots[i];
        if (!slot.node)
            return nullptr;
        if (slot.hash == h && slot.node->key_ == key)
            return slot.node;
    }
}

bool Outline::KeyIndex::insert(Node* node)
{
    // At most three quarters full: 16 slots take 12 nodes, and the 13th doubles them to 32. Sizes
    // stay powers of two, as mask() needs. An empty table gets its first 16 slots here.
    if ((used + 1) * 4 > slots.size() * 3)
        grow(std::max<size_t>(16, slots.size() * 2));
    const size_t h = keyHash(node->key_);
    for (size_t i = h & mask();; i = (i + 1) & mask()) {
        Slot& slot = slots[i];
        if (!slot.node) {
            slot = {h, node};
            ++used;
            return true;
        }
        if (slot.hash == h && slot.node->key_ == node->key_)
            return false;
    }
}

// Compares keys through the node pointers, so a node has to leave the index before the pool resets
// it.
void Outline::KeyIndex::erase(const QString& key)
{
    if (slots.empty())
        return;
    const size_t h = keyHash(key);
    size_t i = h & mask();
    for (;; i = (i + 1) & mask()) {
        if (!slots[i].node)
            return;
        if (slots[i].hash == h && slots[i].node->key_ == key)
            break;
    }
    // Backward shift: later entries of the run move up, so no lookup stops short.
    for (size_t j = (i + 1) & mask(); slots[j].node; j = (j + 1) & mask()) {
        const size_t home = slots[j].hash & mask();
        // Whether home lies after the gap i and up to j, counted round the end of the array. With
        // 16 slots, gap 14 and j 1, an entry with home 15 stays, but one with home 14 moves into
        // the gap, and slot 1 becomes the new gap.
        const bool between = i <= j ? (i < home && home <= j) : (i < home || home <= j);
        if (between)
            continue; // its home is after the gap: it stays
        slots[i] = slots[j];
        i = j;
    }
    slots[i] = Slot();
    --used;
}

void Outline::KeyIndex::clear()
{
    slots.clear();
    slots.shrink_to_fit();
    used = 0;
}

// Applies the same three-quarters limit as insert(), so count nodes fit without growing: for 1000,
// 1024 slots are too few (3072 < 4000) and 2048 are taken. It never shrinks the table.
void Outline::KeyIndex::reserve(size_t count)
{
    size_t size = 16;
    while (size * 3 < count * 4)
        size *= 2;
    if (size > slots.size())
        grow(size);
}

void Outline::KeyIndex::grow(size_t slotCount)
{
    // From here on mask() belongs to the new array. The entries are placed by their stored hashes,
    // and no keys are compared since they are already distinct; used stays as it was.
    auto old = std::exchange(slots, std::vector<Slot, LargeAllocator<Slot>>(slotCount));
    for (const Slot& slot : old) {
        if (!slot.node)
            continue;
        for (size_t i = slot.hash & mask();; i = (i + 1) & mask()) {
            if (!slots[i].node) {
                slots[i] = slot;
                break;
            }
        }
    }
}

// Takes the place freed last, if there is one, otherwise the next in the newest chunk. used starts
// at kChunk, so the first call allocates a chunk.
Node* Outline::NodePool::make()
{
    if (!spare.empty()) {
        Node* node = spare.back();
        spare.pop_back();
        QUILLMAR_UNPOISON(node, sizeof(Node));
        return node;
    }
    if (used == kChunk) {
        chunks.push_back(static_cast<Node*>(AllocateLarge(kLargeBlock)));
        used = 0;
    }
    return new (chunks.back() + used++) Node();
}

void Outline::NodePool::release(Node* node)
{
    // Other tags are filed under the node's address, which the pool hands out again, so the entry
    // must go while tagKind and owner_ can still be read. A node that insert() refused has no
    // owner yet.
    if (node->tagKind == Node::TagKind::Other && node->owner_)
        node->owner_->otherTags.erase(node);
    *node = Node(); // its texts and child list go now
    // Under AddressSanitizer a removed node stays unreadable until its place is taken again,
    // as freed memory would be.
    QUILLMAR_POISON(node, sizeof(Node));
    spare.push_back(node);
}

void Outline::NodePool::clear()
{
    // Spare places hold constructed nodes too, and their destructors are about to read them.
    for (Node* node : spare)
        QUILLMAR_UNPOISON(node, sizeof(Node));
    std::vector<Node*>().swap(spare);
    for (size_t c = 0; c < chunks.size(); ++c) {
        // A new chunk is begun only when the last one is full, so just the final chunk can hold
        // places where no node was ever constructed.
        const size_t made = c + 1 == chunks.size() ? used : kChunk;
        for (size_t i = 0; i < made; ++i)
            chunks[c][i].~Node();
        FreeLarge(chunks[c], kLargeBlock);
    }
    chunks.clear();
    used = kChunk;
}

void Outline::renumberRows(std::vector<Node*>& list, size_t from)
{
    for (size_t i = from; i < list.size(); ++i)
        list[i]->row_ = int(i);
}

// Expects list to be in order already.
size_t Outline::sortedPosition(const std::vector<Node*>& list, const QString& text) const
{
    // After any equal titles, as appending then a stable sort would place it. Children
    // loaded or added in order go last: one comparison instead of a search.
    if (list.empty() || list.back()->text().compare(text, Qt::CaseInsensitive) <= 0)
        return list.size();
    // The first title greater than text: "b" among "a", "B", "c" gets position 2, after its equal.
    auto it = std::upper_bound(list.begin(), list.end(), text, [](const QString& t, Node* n) {
        return t.compare(n->text(), Qt::CaseInsensitive) < 0;
    });
    return size_t(it - list.begin());
}

AddResult Outline::add(const QString& relativeKey, Relationship relationship, const QString& key,
                       const QString& text, int image)
{
    // Tested before the relative is looked up, so a taken key is reported even when the relative
    // is missing too.
    if (byKey.find(key))
        return {nullptr, QStringLiteral("Key is not unique in collection")};
    if (key.isEmpty())
        return {nullptr, QStringLiteral("Invalid key")};

    Node* parent = nullptr;
    size_t position = 0;
    if (relativeKey.isEmpty()) {
        position = roots.size();
    } else {
        Node* relative = byKey.find(relativeKey);
        if (!relative)
            return {nullptr, QStringLiteral("Element not found")};
        if (relationship == Relationship::Child) {
            parent = relative;
            position = relative->kids.size();
        } else {
            parent = relative->parent_;
            // For a relative in row 2, Next gives position 3 and Previous gives 2, which pushes
            // the relative down.
            if (relationship == Relationship::First)
                position = 0;
            else
                position = size_t(relative->row_) + (relationship == Relationship::Next ? 1 : 0);
        }
    }
    return insert(parent, position, key, text, image);
}

AddResult Outline::addChild(Node* parent, const QString& key, const QString& text)
{
    if (key.isEmpty())
        return {nullptr, QStringLiteral("Invalid key")};
    if (parent && parent->owner_ != this)
        return {nullptr, QStringLiteral("Element not found")};
    return insert(parent, siblingsOf(parent).size(), key, text, 0);
}

void Outline::reserve(qsizetype count)
{
    byKey.reserve(size_t(count));
    byIndex.reserve(size_t(count));
}

// The common end of add() and addChild(). Whatever can fail is tested before the lists change or
// observers hear of the node.
AddResult Outline::insert(Node* parent, size_t position, const QString& key, const QString& text,
                          int image)
{
    // 0 means no picture and is accepted here, whatever the length of the picture list.
    if (image != 0 && (image < 1 || image > imageCount))
        return {nullptr, QStringLiteral("Invalid picture index")};
    Node* node = pool.make();
    // The index hashes and compares key_, so it has to be set before byKey.insert().
    node->key_ = key;
    if (!byKey.insert(node)) {
        pool.release(node);
        return {nullptr, QStringLiteral("Key is not unique in collection")};
    }
    node->owner_ = this;
    node->text_ = text;
    node->image_ = image;
    node->parent_ = parent;

    std::vector<Node*>& list = siblingsOf(parent);
    // A sorted parent overrides the position asked for. After a rename the children may be out of
    // order and cannot be searched, so the position stands and the sort further down places the
    // node.
    if (parent && parent->sorted_ && !parent->orderDirty)
        position = sortedPosition(list, text);

    if (bulkDepth == 0) {
        for (auto* o : observers)
            o->aboutToInsert(parent, int(position));
    }
    list.insert(list.begin() + qsizetype(position), node);
    renumberRows(list, position);
    ++version;
    byIndex.push_back(node);
    node->index_ = int(byIndex.size());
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
    return byKey.find(key);
}

Node* Outline::item(int index) const
{
    if (index < 1 || size_t(index) > byIndex.size())
        return nullptr;
    return byIndex[size_t(index - 1)];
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
                // For the path "A ~ B", A ends at 1, the separator puts its child at 4, and B ends
                // at 5, the length of the path: a match. A -1 is passed on to all descendants.
                at = p >= 0 && wanted.mid(p, separator.size()) == separator ? p + separator.size()
                                                                            : -1;
            }
            end[n] = at >= 0 && wanted.sliced(at).startsWith(n->text_) ? at + n->text_.size() : -1;
        }
        return end[start];
    };
    for (const Node* node : byIndex) {
        // The cheap test of the ending spares other nodes the walk up their ancestors. Titles may
        // contain the separator, so a top-level "A ~ B" has the same path as B under A; the lower
        // index wins.
        if (wanted.endsWith(node->text_) && endOf(node) == wanted.size())
            return const_cast<Node*>(node);
    }
    return nullptr;
}

// An exact comparison, case included, unlike the one used for sorting.
Node* Outline::itemByTitle(const QString& text) const
{
    for (Node* node : byIndex) {
        if (node->text() == text)
            return node;
    }
    return nullptr;
}

void Outline::clear()
{
    if (bulkDepth == 0) {
        for (auto* o : observers)
            o->aboutToReset();
    }
    // Given back, not kept for the next outline: a small one must not hold a large one's room.
    std::vector<Node*>().swap(roots);
    byKey.clear();
    std::vector<Node*>().swap(byIndex);
    pool.clear();
    std::unordered_map<const Node*, QString>().swap(otherTags);
    // Counts on instead of restarting at 0, so a walk made before the clearing cannot take the new
    // shape for its own.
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

// Clearing active makes a second call do nothing, so the destructor does not close another load's
// level after an early end().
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
    // Told while the branch is still whole, so observers can read the node, its row and its
    // descendants.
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
        byKey.erase(n->key_);
        lowest = std::min(lowest, n->index_);
        // Live indexes start at 1, so 0 is free to mark the nodes to release.
        n->index_ = 0;
        for (Node* c : n->kids)
            stack.push_back(c);
    }
    // Nodes before lowest keep their indexes. With five nodes and 2 and 3 removed, 4 and 5 swap
    // forward and become 2 and 3; the released pointers end up behind read, where they are not
    // followed again, and the resize drops them.
    size_t write = size_t(lowest - 1);
    for (size_t read = write; read < byIndex.size(); ++read) {
        if (byIndex[read]->index_ == 0) {
            pool.release(byIndex[read]); // removed
            continue;
        }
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
    // The child is not moved here; it keeps its row until the next add under this parent or the
    // next setSorted(true).
    if (node->parent_ && node->parent_->sorted_)
        node->parent_->orderDirty = true;
    notifyChanged(node);
}

void Outline::setTag(Node* node, const QString& tag)
{
    if (!node || node->tag() == tag)
        return;
    // Must come before tagKind changes, or the old entry would stay in the map with nothing
    // pointing to it.
    if (node->tagKind == Node::TagKind::Other)
        otherTags.erase(node);
    if (tag.isEmpty()) {
        node->tagKind = Node::TagKind::Empty;
    } else if (tag == kExpandedTag) {
        node->tagKind = Node::TagKind::Expanded;
    } else if (tag == kCollapsedTag) {
        node->tagKind = Node::TagKind::Collapsed;
    } else {
        // The comparisons are exact, so "e" is kept here as a string of its own.
        node->tagKind = Node::TagKind::Other;
        otherTags[node] = tag;
    }
}

// Unlike insert(), this refuses 0, so it cannot take a picture away again. Setting the picture the
// node already has succeeds without telling observers.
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
    // Children already in order cause no signals and no new version, so earlier walks stay valid.
    if (std::is_sorted(node->kids.begin(), node->kids.end(), textLess))
        return;
    if (bulkDepth == 0) {
        for (auto* o : observers)
            o->aboutToReorder(node);
    }
    // Stable, so "b", "A", "B" becomes "A", "b", "B", in line with where sortedPosition() puts
    // equal titles.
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

// Loads may nest: only the outermost begin and its matching end reach the observers.
void Outline::beginBulkLoad()
{
    if (bulkDepth++ == 0) {
        for (auto* o : observers)
            o->aboutToReset();
    }
}

void Outline::endBulkLoad()
{
    // An end without a begin is ignored, so the depth cannot go negative.
    if (bulkDepth > 0 && --bulkDepth == 0) {
        for (auto* o : observers)
            o->reset();
    }
}

// Observers are not owned and must be removed before they are destroyed. One added twice is told
// twice.
void Outline::addObserver(OutlineObserver* observer)
{
    observers.push_back(observer);
}

// Drops every registration of the observer. Notifications loop over this same vector, so observers
// must not be added or removed from inside a callback.
void Outline::removeObserver(OutlineObserver* observer)
{
    observers.erase(std::remove(observers.begin(), observers.end(), observer), observers.end());
}

} // namespace quillmar::outline
