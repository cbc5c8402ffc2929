#pragma once
// The in-memory outline: keyed nodes in a tree, the one working copy of the outline's shape.
// It offers the operations of a tree control without being one, so every command runs
// without a window; OutlineObserver lets a view follow the changes.
//
// Ownership: the Outline owns its nodes. A Node pointer stays valid until that node is
// removed or the outline is cleared.

#include "LargeBlocks.h"

#include <QHash>
#include <QString>
#include <memory>
#include <unordered_map>
#include <vector>

namespace quillmar::outline {

class Outline;

class Node
{
public:
    const QString& key() const { return key_; }
    const QString& text() const { return text_; }
    // Valid until the node's tag changes or the node goes.
    const QString& tag() const;
    int image() const { return image_; }
    int selectedImage() const { return selectedImage_; }
    bool sorted() const { return sorted_; }
    bool expanded() const { return expanded_; }
    // 1-based position in the order nodes were added; later indexes close up on removal.
    int index() const { return index_; }
    Node* parent() const { return parent_; } // nullptr for a top-level node
    Node* child() const { return kids.empty() ? nullptr : kids.front(); }
    Node* firstSibling() const;
    Node* lastSibling() const;
    Node* next() const;
    Node* previous() const;
    int children() const { return int(kids.size()); }
    const std::vector<Node*>& childList() const { return kids; }
    Outline* owner() const { return owner_; }
    // Position among its siblings, from 0.
    int row() const { return row_; }
    // Titles from the top-level node down, joined by the outline's path separator.
    QString fullPath() const;

private:
    friend class Outline;
    Outline* owner_ = nullptr;
    QString key_;
    QString text_;
    // Almost every tag is "E" or "C" (the stored expansion): those are shared, and any other
    // is kept by the outline, so that a million nodes do not carry a string each for it.
    enum class TagKind : quint8 { Empty, Expanded, Collapsed, Other };
    TagKind tagKind = TagKind::Empty;
    int image_ = 0;
    int selectedImage_ = 0;
    bool sorted_ = false;
    bool expanded_ = false;
    bool orderDirty = false; // a child's text changed since the children were last sorted
    int index_ = 0;
    int row_ = 0;
    Node* parent_ = nullptr;
    std::vector<Node*> kids;
};

// Told of every change, before and after, so an item model can signal its views.
class OutlineObserver
{
public:
    virtual ~OutlineObserver() = default;
    virtual void aboutToInsert(Node* parent, int row) = 0; // parent nullptr: top level
    virtual void inserted(Node* node) = 0;
    virtual void aboutToRemove(Node* node) = 0;
    virtual void removed() = 0;
    virtual void aboutToReorder(Node* parent) = 0;
    virtual void reordered(Node* parent) = 0;
    virtual void changed(Node* node) = 0; // text, pictures, tag or expansion
    virtual void aboutToReset() = 0;
    virtual void reset() = 0;
};

// Relationship of a new node to its relative.
enum class Relationship {
    First = 0,    // the first among the relative's siblings
    Child = 4,    // appended after the relative's last child
    Next = 2,     // just after the relative
    Previous = 3, // just before the relative
};

struct AddResult
{
    Node* node = nullptr;
    QString error; // set when node is nullptr
};

// Begins a bulk load of the outline and ends it on every way out (one reset for observers).
class BulkLoad
{
public:
    explicit BulkLoad(Outline& outline);
    ~BulkLoad() { end(); }
    BulkLoad(const BulkLoad&) = delete;
    BulkLoad& operator=(const BulkLoad&) = delete;
    void end();

private:
    Outline& tree;
    bool active = true;
};

class Outline
{
    friend class Node; // a node's uncommon tag is kept here
public:
    Outline();
    ~Outline();
    Outline(const Outline&) = delete;
    Outline& operator=(const Outline&) = delete;

    // Adds a node. relativeKey empty: a top-level node. Fails when the key is taken ("Key is
    // not unique in collection") or the relative is missing. Under a sorted parent the new
    // node takes its alphabetical place.
    AddResult add(const QString& relativeKey, Relationship relationship, const QString& key,
                  const QString& text, int image = 0);

    // Appends a node as parent's last child (top-level when parent is nullptr), as add() with
    // Relationship::Child does, without looking the parent up by its key.
    AddResult addChild(Node* parent, const QString& key, const QString& text);
    // Room for count nodes (a bulk load that knows about how many come).
    void reserve(qsizetype count);

    Node* item(const QString& key) const;
    Node* item(int index) const; // 1-based; nullptr when out of range
    int count() const { return int(byIndex.size()); }
    void clear();
    // Removes the node with all its descendants.
    void remove(Node* node);

    void setText(Node* node, const QString& text);
    void setTag(Node* node, const QString& tag);
    // Picture indexes are 1-based into the picture list; an index the list lacks fails.
    bool setImage(Node* node, int image);
    bool setSelectedImage(Node* node, int image);
    // Assigning true sorts the children case-insensitively by text; assigning it again
    // re-sorts.
    void setSorted(Node* node, bool sorted);
    void setExpanded(Node* node, bool expanded);

    // Number of pictures in the current picture list.
    void setImageCount(int count) { imageCount = count; }
    int imageListCount() const { return imageCount; }

    QString pathSeparator() const { return separator; }
    void setPathSeparator(const QString& text) { separator = text; }

    // Grows with every change of the shape (adds, removals, re-sorts, clearing), so a walk
    // made earlier can tell whether it still holds.
    quint64 shapeVersion() const { return version; }

    // The first node (in index order) whose full path is path; nullptr when none.
    Node* itemByFullPath(const QString& path) const;
    // The first node (in index order) whose text is text; nullptr when none.
    Node* itemByTitle(const QString& text) const;

    // Top-level nodes in order.
    const std::vector<Node*>& topLevel() const { return roots; }

    // A bulk rebuild tells observers once (a reset) instead of once per node.
    void beginBulkLoad();
    void endBulkLoad();

    void addObserver(OutlineObserver* observer);
    void removeObserver(OutlineObserver* observer);

private:
    std::vector<Node*>& siblingsOf(Node* parent) { return parent ? parent->kids : roots; }
    void renumberRows(std::vector<Node*>& list, size_t from);
    size_t sortedPosition(const std::vector<Node*>& list, const QString& text) const;
    AddResult insert(Node* parent, size_t position, const QString& key, const QString& text,
                     int image);
    void sortChildren(Node* node);
    void notifyChanged(Node* node);

    // Nodes live in chunks: a million nodes cost a few hundred allocations, not a million, and
    // a removed node's place goes to a later one.
    class NodePool
    {
    public:
        NodePool() = default;
        NodePool(const NodePool&) = delete;
        NodePool& operator=(const NodePool&) = delete;
        ~NodePool() { clear(); }
        Node* make();
        void release(Node* node);
        void clear();

    private:
        static constexpr size_t kChunk = kLargeBlock / sizeof(Node);
        std::vector<Node*> chunks; // each a large block of kChunk places
        size_t used = kChunk;
        std::vector<Node*> spare;
    };
    NodePool pool;
    std::vector<Node*> byIndex;
    // The nodes by key: open addressing over one array of (hash, node), so that a lookup or
    // an insertion costs about one cache miss, not a chain of them.
    class KeyIndex
    {
    public:
        Node* find(const QString& key) const;
        // Takes node under its key; false (nothing changed) when the key is taken.
        bool insert(Node* node);
        void erase(const QString& key);
        void clear();
        void reserve(size_t count);

    private:
        struct Slot
        {
            size_t hash = 0;
            Node* node = nullptr;
        };
        void grow(size_t slotCount);
        size_t mask() const { return slots.size() - 1; }
        std::vector<Slot, LargeAllocator<Slot>> slots;
        size_t used = 0;
    };
    KeyIndex byKey;
    std::vector<Node*> roots;
    std::vector<OutlineObserver*> observers;
    std::unordered_map<const Node*, QString> otherTags;
    int imageCount = 0;
    int bulkDepth = 0;
    quint64 version = 0;
    QString separator = QStringLiteral(" ~ ");
};

} // namespace quillmar::outline
