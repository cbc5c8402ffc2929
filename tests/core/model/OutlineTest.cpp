/*
 * Exercises the outline tree on its own, without a database or a window. Nodes are added relative
 * to an existing node's key, and can then be reached by key, by a 1-based index in order of
 * adding, or by the full path of titles. The tests check that these three views stay in agreement
 * while nodes are inserted, sorted, renamed and removed, and that a refused change leaves the tree
 * as it was. They also cover what observers are told, including the single notice for a bulk load,
 * and end with a long random run compared against a plain set of keys.
 */
#include "model/Outline.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <random>
#include <set>

using namespace quillmar::outline;

namespace {

// Gives the titles in sibling order, which is the place in the tree, as opposed to the order of
// adding that keysByIndex reads.
QStringList childTexts(const Node* n)
{
    QStringList texts;
    for (const Node* c : n->childList())
        texts << c->text();
    return texts;
}

// Walks from 1 to count() inclusive, because item() counts from 1. A gap in the indexes would make
// item() return null and crash here.
QStringList keysByIndex(const Outline& o)
{
    QStringList keys;
    for (int i = 1; i <= o.count(); ++i)
        keys << o.item(i)->key();
    return keys;
}

struct OutlineFixture : ::testing::Test
{
    Outline o;
    Node* root = nullptr;
    void SetUp() override
    {
        // Sets the valid picture numbers to 1 through 5, which the picture test relies on.
        o.setImageCount(5);
        // An empty relative key puts the node at the top level. Being added first, the root has
        // index 1 in the fixture's tests.
        root =
            o.add({}, Relationship::Child, QStringLiteral("R1"), QStringLiteral("Projects")).node;
        ASSERT_NE(root, nullptr);
    }
    // Returns null when the outline refuses the addition; the error text is dropped, so tests that
    // need it call the outline directly.
    Node* add(const QString& rel, Relationship r, const char* key, const char* text)
    {
        return o.add(rel, r, QString::fromLatin1(key), QString::fromLatin1(text)).node;
    }
};

} // namespace

TEST_F(OutlineFixture, AddsWithEachRelationship)
{
    // The children grow as B; B D; B C D; A B C D. Next and Previous name a sibling, so K4 and K5
    // land under R1 and not under K2.
    Node* b = add("R1", Relationship::Child, "K2", "B");
    add("R1", Relationship::Child, "K3", "D");
    add("K2", Relationship::Next, "K4", "C");     // just after B
    add("K2", Relationship::Previous, "K5", "A"); // just before B
    EXPECT_EQ(childTexts(root), (QStringList{"A", "B", "C", "D"}));
    EXPECT_EQ(root->children(), 4);
    EXPECT_EQ(root->child()->key(), QStringLiteral("K5"));
    EXPECT_EQ(b->firstSibling()->text(), QStringLiteral("A"));
    EXPECT_EQ(b->next()->text(), QStringLiteral("C"));
    EXPECT_EQ(b->previous()->text(), QStringLiteral("A"));
    EXPECT_EQ(b->lastSibling()->next(), nullptr);
    EXPECT_EQ(b->parent(), root);
    EXPECT_EQ(root->parent(), nullptr);
    // Index is the order of adding, whatever the place in the tree.
    EXPECT_EQ(keysByIndex(o), (QStringList{"R1", "K2", "K3", "K4", "K5"}));
    EXPECT_EQ(o.item(1), root);
    EXPECT_EQ(o.item(QStringLiteral("K4"))->index(), 4);
}

TEST_F(OutlineFixture, AddFailures)
{
    add("R1", Relationship::Child, "K2", "B");
    // The refused additions must add nothing: the count stays at 2 (R1 and K2), so index 3 is
    // already out of range, as is 0.
    struct Case
    {
        const char* relative;
        const char* key;
        const char* errorStart;
    } cases[] = {
        {"R1", "K2", "Key is not unique"}, // key taken
        {"R1", "R1", "Key is not unique"},
        {"K404", "K9", "Element not found"}, // relative missing
    };
    for (const Case& c : cases) {
        const AddResult r = o.add(QString::fromLatin1(c.relative), Relationship::Child,
                                  QString::fromLatin1(c.key), QStringLiteral("x"));
        EXPECT_EQ(r.node, nullptr) << c.key;
        EXPECT_TRUE(r.error.startsWith(QString::fromLatin1(c.errorStart))) << r.error.toStdString();
    }
    EXPECT_EQ(o.count(), 2);
    EXPECT_EQ(o.item(QStringLiteral("K404")), nullptr);
    EXPECT_EQ(o.item(0), nullptr);
    EXPECT_EQ(o.item(3), nullptr);
}

TEST_F(OutlineFixture, PicturesOutsideTheListAreRefused)
{
    Node* n = add("R1", Relationship::Child, "K2", "B");
    EXPECT_TRUE(o.setImage(n, 5));
    EXPECT_TRUE(o.setSelectedImage(n, 1));
    // 6 and 0 lie just outside the range on either side. After the refusals the node must still
    // hold the 5 and 1 set before.
    EXPECT_FALSE(o.setImage(n, 6));
    EXPECT_FALSE(o.setSelectedImage(n, 0));
    EXPECT_EQ(n->image(), 5);
    EXPECT_EQ(n->selectedImage(), 1);
    // A bad picture number refuses the whole addition, so no node is made without its picture.
    EXPECT_EQ(o.add(QStringLiteral("R1"), Relationship::Child, QStringLiteral("K3"),
                    QStringLiteral("x"), 99)
                  .node,
              nullptr);
}

TEST_F(OutlineFixture, SortedChildrenStayInCaseInsensitiveOrder)
{
    add("R1", Relationship::Child, "K2", "pear");
    add("R1", Relationship::Child, "K3", "Apple");
    add("R1", Relationship::Child, "K4", "banana");
    EXPECT_EQ(childTexts(root), (QStringList{"pear", "Apple", "banana"}));

    // Turning sorting on reorders the children already there, not only those added later.
    o.setSorted(root, true);
    EXPECT_TRUE(root->sorted());
    EXPECT_EQ(childTexts(root), (QStringList{"Apple", "banana", "pear"}));
    // New children take their place, whatever relationship was asked; equal titles go last.
    add("R1", Relationship::Child, "K5", "Cherry");
    // The relationship asked for is overridden: "zucchini" is asked to go before "Apple" but ends
    // up last. "apple" compares equal to "Apple" and so goes after it.
    add("K3", Relationship::Previous, "K6", "zucchini");
    add("K3", Relationship::Next, "K7", "apple");
    EXPECT_EQ(childTexts(root),
              (QStringList{"Apple", "apple", "banana", "Cherry", "pear", "zucchini"}));
    // Insertions in the middle shift later siblings, so each child's row() must still match its
    // position in the list.
    for (int r = 0; r < root->children(); ++r)
        EXPECT_EQ(root->childList()[size_t(r)]->row(), r);

    // A rename leaves the order until sorting is assigned again.
    o.setText(o.item(QStringLiteral("K4")), QStringLiteral("Zeta"));
    // The renamed node was "banana", third in the list, and it still stands there between "apple"
    // and "Cherry".
    EXPECT_EQ(root->childList()[2]->text(), QStringLiteral("Zeta"));
    // Sorting is already on at this point, so assigning true again has to sort anew and cannot be
    // skipped as no change.
    o.setSorted(root, true);
    EXPECT_EQ(childTexts(root),
              (QStringList{"Apple", "apple", "Cherry", "pear", "Zeta", "zucchini"}));

    // Unsorted: adds append again.
    o.setSorted(root, false);
    // "Aardvark" would come first in a sorted list, so finding it last proves that it was
    // appended.
    add("R1", Relationship::Child, "K8", "Aardvark");
    EXPECT_EQ(root->childList().back()->text(), QStringLiteral("Aardvark"));
}

TEST_F(OutlineFixture, RemoveTakesDescendantsAndClosesUpIndexes)
{
    add("R1", Relationship::Child, "K2", "A");
    add("K2", Relationship::Child, "K3", "A1");
    add("R1", Relationship::Child, "K4", "B");
    add("K3", Relationship::Child, "K5", "A1a");
    add("K4", Relationship::Child, "K6", "B1");
    // K2 takes K3 and K5 with it, which held indexes 2, 3 and 5. The survivors close up without
    // changing order: K4 goes from 4 to 2 and K6 from 6 to 3.
    o.remove(o.item(QStringLiteral("K2")));
    EXPECT_EQ(keysByIndex(o), (QStringList{"R1", "K4", "K6"}));
    EXPECT_EQ(o.item(QStringLiteral("K4"))->index(), 2);
    EXPECT_EQ(o.item(QStringLiteral("K6"))->index(), 3);
    EXPECT_EQ(o.item(QStringLiteral("K5")), nullptr);
    EXPECT_EQ(root->child()->key(), QStringLiteral("K4"));
    EXPECT_EQ(root->child()->row(), 0);
    // The removed keys can be used again.
    EXPECT_NE(add("R1", Relationship::Child, "K3", "again"), nullptr);
    // Clearing drops the top level as well, so even index 1 finds nothing.
    o.clear();
    EXPECT_EQ(o.count(), 0);
    EXPECT_EQ(o.item(1), nullptr);
    EXPECT_TRUE(o.topLevel().empty());
}

TEST_F(OutlineFixture, FullPathJoinsTitlesWithTheSeparator)
{
    add("R1", Relationship::Child, "K2", "Work");
    // The quotation marks in the title must come through in the path unescaped.
    add("K2", Relationship::Child, "K3", "Plans \"2027\"");
    EXPECT_EQ(root->fullPath(), QStringLiteral("Projects"));
    EXPECT_EQ(o.item(QStringLiteral("K3"))->fullPath(),
              QStringLiteral("Projects ~ Work ~ Plans \"2027\""));
    // Paths follow the separator in force when they are asked for, so the existing nodes need no
    // rebuilding.
    o.setPathSeparator(QStringLiteral("/"));
    EXPECT_EQ(o.item(QStringLiteral("K3"))->fullPath(),
              QStringLiteral("Projects/Work/Plans \"2027\""));
}

TEST_F(OutlineFixture, ItemByFullPathFindsTheFirstNodeOfAPathAtAnyDepth)
{
    // K2, K4 and K6 all have the path "Projects ~ a ~ b", and K2 wins by its lower index. Cutting
    // the path at its separators would miss K2, whose title contains one.
    add("R1", Relationship::Child, "K2", "a ~ b");
    add("R1", Relationship::Child, "K3", "a");
    add("K3", Relationship::Child, "K4", "b");
    add("R1", Relationship::Child, "K5", "a");
    add("K5", Relationship::Child, "K6", "b");
    struct Case
    {
        const char* path;
        const char* key; // nullptr: none
    } cases[] = {{"Projects", "R1"},
                 {"Projects ~ a ~ b", "K2"}, // the title holding the separator was added first
                 {"Projects ~ a", "K3"},     // the first of two equal paths
                 {"Projects ~ a ~", nullptr},
                 {"Projects ~ a ~ b ~ c", nullptr},
                 {"a ~ b", nullptr},
                 {"", nullptr}};
    for (const Case& c : cases) {
        // A path must match whole and start from the top level: "a ~ b" lacks the root, and
        // "Projects ~ a ~" stops inside a separator.
        const Node* found = o.itemByFullPath(QString::fromLatin1(c.path));
        if (c.key)
            EXPECT_EQ(found ? found->key() : QString(), QString::fromLatin1(c.key)) << c.path;
        else
            EXPECT_EQ(found, nullptr) << c.path;
    }
    // A chain of 20,000 equal titles: each node's place is worked out once.
    QString parent = QStringLiteral("K6");
    // This is K6's own path, though looking it up gives K2. Only K6 has children below it, so the
    // search must not settle on the first node that matches the start of a path.
    QString path = QStringLiteral("Projects ~ a ~ b");
    for (int i = 0; i < 20000; ++i) {
        const QString key = QStringLiteral("D%1").arg(i);
        ASSERT_NE(o.add(parent, Relationship::Child, key, QStringLiteral("x")).node, nullptr);
        parent = key;
        path += QStringLiteral(" ~ x");
    }
    EXPECT_EQ(o.itemByFullPath(path), o.item(parent));
    // One title more than the chain is deep, so the whole chain matches and the lookup must still
    // fail.
    EXPECT_EQ(o.itemByFullPath(path + QStringLiteral(" ~ x")), nullptr);
}

TEST_F(OutlineFixture, TagExpansionAndObserversNotified)
{
    // Counts only the notices sent after a change; the ones sent before it must be overridden too
    // but are left empty.
    struct Counter : OutlineObserver
    {
        int inserts = 0, removes = 0, reorders = 0, changes = 0, resets = 0;
        void aboutToInsert(Node*, int) override {}
        void inserted(Node*) override { ++inserts; }
        void aboutToRemove(Node*) override {}
        void removed() override { ++removes; }
        void aboutToReorder(Node*) override {}
        void reordered(Node*) override { ++reorders; }
        void changed(Node*) override { ++changes; }
        void aboutToReset() override {}
        void reset() override { ++resets; }
    } counter;
    o.addObserver(&counter);
    Node* a = add("R1", Relationship::Child, "K2", "b");
    add("R1", Relationship::Child, "K3", "a");
    o.setTag(a, QStringLiteral("E"));
    EXPECT_EQ(a->tag(), QStringLiteral("E"));
    o.setExpanded(root, true);
    EXPECT_TRUE(root->expanded());
    o.setSorted(root, true);
    o.remove(a);
    // Everything up to endBulkLoad, the clearing and the 50 additions alike, is reported as one
    // reset. That is why inserts stays at the two made earlier and removes at one.
    o.beginBulkLoad();
    o.clear();
    // The first pass adds the top node "R"; the other 49 go under it. K2 and K3 can be used again
    // because the outline was cleared.
    for (int i = 0; i < 50; ++i)
        o.add(i ? QStringLiteral("R") : QString(), Relationship::Child,
              i ? QStringLiteral("K%1").arg(i) : QStringLiteral("R"), QStringLiteral("t"));
    o.endBulkLoad();
    EXPECT_EQ(counter.inserts, 2);
    // One notice covers both the tag and the expansion set above, so only one of the two counts as
    // a change.
    EXPECT_EQ(counter.changes, 1);
    EXPECT_EQ(counter.reorders, 1);
    EXPECT_EQ(counter.removes, 1);
    EXPECT_EQ(counter.resets, 1); // the bulk load tells once
    EXPECT_EQ(o.count(), 50);
    // The counter is local to this test while the outline belongs to the fixture and outlives it,
    // so it must be taken off before it goes out of scope.
    o.removeObserver(&counter);
}

TEST(OutlineKeys, LookupsStayExactThroughManyAddsAndRemovals)
{
    // Keys are found, and taken keys refused, however additions and removals of whole branches
    // interleave (the key index moves entries when one is removed); a removed key is free again.
    Outline tree;
    // A fixed seed, with remainders in place of a library distribution, gives the same run on
    // every platform, so a failure can be repeated.
    std::mt19937 rng(7);
    // The reference to compare with: the keys that should be in the tree at any moment.
    std::set<QString> live;
    tree.add({}, Relationship::Child, QStringLiteral("R"), QStringLiteral("root"));
    live.insert(QStringLiteral("R"));
    for (int round = 0; round < 4000; ++round) {
        const QString key = QStringLiteral("K") + QString::number(rng() % 3000);
        std::vector<QString> keys(live.begin(), live.end());
        // Drawn from the live keys, so the parent exists and a taken key is the only expected
        // cause of refusal. "R" is never drawn for removal, so the list is never empty.
        const QString parent = keys[rng() % keys.size()];
        // About three rounds in four add and the rest try to remove. With only 3,000 possible
        // keys, taken and freed ones come up often.
        if (rng() % 4 != 0) {
            const AddResult added = tree.add(parent, Relationship::Child, key, key);
            EXPECT_EQ(added.node != nullptr, !live.count(key)) << key.toStdString();
            if (added.node)
                live.insert(key);
        } else if (Node* node = tree.item(key); node && node->parent()) {
            // The whole branch is struck from the set before the tree removes it, as its nodes
            // cannot be read afterwards. The order of the walk does not matter.
            std::vector<Node*> stack{node};
            while (!stack.empty()) {
                Node* n = stack.back();
                stack.pop_back();
                live.erase(n->key());
                for (Node* c : n->childList())
                    stack.push_back(c);
            }
            tree.remove(node);
        }
    }
    EXPECT_EQ(size_t(tree.count()), live.size());
    // Goes through the full range of keys, so absent keys are checked as well as present ones.
    for (int k = 0; k < 3000; ++k) {
        const QString key = QStringLiteral("K") + QString::number(k);
        Node* node = tree.item(key);
        ASSERT_EQ(node != nullptr, live.count(key) == 1) << key.toStdString();
        if (node)
            EXPECT_EQ(node->key(), key);
    }
    // Index and key must lead to the same node after all the closing up.
    for (int i = 1; i <= tree.count(); ++i)
        EXPECT_EQ(tree.item(tree.item(i)->key()), tree.item(i));
}

TEST(OutlineKeys, UncommonTagsAreKeptPerNode)
{
    Outline tree;
    Node* a = tree.add({}, Relationship::Child, QStringLiteral("A"), QStringLiteral("a")).node;
    Node* b =
        tree.add(QStringLiteral("A"), Relationship::Child, QStringLiteral("B"), QStringLiteral("b"))
            .node;
    tree.setTag(a, QStringLiteral("E"));
    // A longer text must be kept beside the one-letter tags, and the calls below move the same
    // node from one sort to the other and back.
    tree.setTag(b, QStringLiteral("kept as given"));
    EXPECT_EQ(a->tag(), QStringLiteral("E"));
    EXPECT_EQ(b->tag(), QStringLiteral("kept as given"));
    tree.setTag(b, QStringLiteral("C"));
    EXPECT_EQ(b->tag(), QStringLiteral("C"));
    // The node is removed while it still holds a longer tag, so that a new node taking over its
    // place would show any leftover.
    tree.setTag(b, QStringLiteral("another"));
    tree.remove(b);
    Node* c =
        tree.add(QStringLiteral("A"), Relationship::Child, QStringLiteral("C"), QStringLiteral("c"))
            .node;
    EXPECT_TRUE(c->tag().isEmpty()); // a removed node's place comes back clean
    // A null string clears the tag.
    tree.setTag(a, QString());
    EXPECT_TRUE(a->tag().isEmpty());
}
