/*
 * Drives an Outline through adds, sorting, renaming, removal and bulk rebuilds, and checks that
 * the model and view on top of it follow. The tests change the tree directly and then read the
 * result through model indexes, so each check depends on the model having passed the change on.
 * The second test looks inside a rebuild, between clear and endBulkLoad, where indexes can outlive
 * their nodes.
 */
#include "outline/OutlineModel.h"
#include "outline/OutlineView.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace quillmar;
using outline::Relationship;

TEST(OutlineModel, StaysInStepWithTheOutlineUnderTheTester)
{
    outline::Outline tree;
    gui::OutlineModel model(tree);
    // Attached while the tree is empty, so the tester watches every later change; Fatal aborts the
    // run at the first broken model rule.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    gui::OutlineView view;
    view.setOutlineModel(&model);

    tree.add({}, Relationship::Child, QStringLiteral("R1"), QStringLiteral("Root"));
    // Titles run against insertion order: K3 gets t16 (19 - 3) and K19 gets t0, so sorting has to
    // move rows.
    for (int i = 0; i < 20; ++i)
        tree.add(QStringLiteral("R1"), Relationship::Child, QStringLiteral("K%1").arg(i),
                 QStringLiteral("t%1").arg(19 - i));
    tree.add(QStringLiteral("K3"), Relationship::Child, QStringLiteral("K3a"),
             QStringLiteral("deep"));
    ASSERT_EQ(model.rowCount(), 1);
    const QModelIndex root = model.index(0, 0);
    EXPECT_EQ(model.rowCount(root), 20);
    EXPECT_EQ(model.data(root).toString(), QStringLiteral("Root"));

    // A persistent index follows its node through a re-sort.
    QPersistentModelIndex k3(model.indexOf(tree.item(QStringLiteral("K3"))));
    tree.setSorted(tree.item(QStringLiteral("R1")), true);
    EXPECT_EQ(model.data(k3).toString(), QStringLiteral("t16"));
    EXPECT_EQ(model.data(model.index(0, 0, root)).toString(), QStringLiteral("t0"));
    EXPECT_EQ(model.rowCount(k3), 1);

    // Read back through the persistent index, so the check holds whatever row K3 is on.
    tree.setText(tree.item(QStringLiteral("K3")), QStringLiteral("renamed"));
    EXPECT_EQ(model.data(k3).toString(), QStringLiteral("renamed"));

    // Expansion set in the outline shows in the view, and the other way.
    tree.setExpanded(tree.item(QStringLiteral("R1")), true);
    EXPECT_TRUE(view.isExpanded(root));
    view.collapse(root);
    EXPECT_FALSE(tree.item(QStringLiteral("R1"))->expanded());

    // K3a goes with its parent, but only direct children count here: 20 - 1 = 19.
    tree.remove(tree.item(QStringLiteral("K3")));
    EXPECT_FALSE(k3.isValid());
    EXPECT_EQ(model.rowCount(root), 19);

    // A bulk rebuild resets the model once.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // The spy was created after the earlier edits, so it counts only resets from this clear and
    // add.
    tree.beginBulkLoad();
    tree.clear();
    tree.add({}, Relationship::Child, QStringLiteral("R2"), QStringLiteral("New"));
    tree.endBulkLoad();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.data(model.index(0, 0), gui::OutlineModel::KeyRole).toString(),
              QStringLiteral("R2"));
}

TEST(OutlineModel, IndexesHeldDuringARebuildNeverReachTheOldNodes)
{
    // Events may run while the outline is rebuilt (a dialog, a repaint): a view's current
    // branch then refers to a node that is gone, and must not be followed.
    outline::Outline tree;
    gui::OutlineModel model(tree);
    gui::OutlineView view;
    view.setOutlineModel(&model);
    tree.add({}, Relationship::Child, QStringLiteral("R1"), QStringLiteral("Root"));
    tree.add(QStringLiteral("R1"), Relationship::Child, QStringLiteral("K1"), QStringLiteral("a"));
    tree.add(QStringLiteral("K1"), Relationship::Child, QStringLiteral("K2"), QStringLiteral("b"));
    view.expandAll();
    view.setCurrentIndex(model.indexOf(tree.item(QStringLiteral("K2"))));
    tree.beginBulkLoad();
    tree.clear(); // the old nodes are freed here
    // Fetched after clear, so parent() and data() must answer without touching the freed K2.
    const QModelIndex held = view.currentIndex();
    EXPECT_FALSE(held.parent().isValid());
    EXPECT_FALSE(model.data(held).isValid());
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.indexOf(nullptr).isValid());
    tree.add({}, Relationship::Child, QStringLiteral("R2"), QStringLiteral("New"));
    tree.endBulkLoad();
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_FALSE(view.currentIndex().isValid());
}
