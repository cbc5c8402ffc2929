/*
 * Checks that expanding, collapsing and moving up work from the node clicked last, on the tree
 * that ProjectsFixture supplies.
 */
#include "navigation/Navigation.h"
#include "model/TreeText.h"
#include "session/ContentsList.h"
#include "session/Selection.h"
#include "session/TreeImages.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/SettingsStore.h"
#include "support/ProjectsFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace quillmar;
using test::ProjectsFixture;

TEST_F(ProjectsFixture, ExpandCollapseAndUpOneLevel)
{
    editing::NodeClick(s, n("K2"));
    navigation::ExpandBranch(s);
    EXPECT_TRUE(n("K2")->expanded());
    EXPECT_TRUE(n("K4")->expanded());
    editing::NodeClick(s, s.outline.item(1));
    // Collapsing from the root also closes the deeper K4, not just the first level.
    navigation::CollapseBranch(s);
    EXPECT_TRUE(s.outline.item(1)->expanded()); // the root stays open
    EXPECT_FALSE(n("K2")->expanded());
    EXPECT_FALSE(n("K4")->expanded());

    editing::NodeClick(s, n("K6"));
    navigation::MoveUpOneLevel(s);
    EXPECT_EQ(s.currentNode, n("K4"));
    editing::NodeClick(s, s.outline.item(1));
    // The root has nothing above it, so the selection stays where it is.
    navigation::MoveUpOneLevel(s);
    EXPECT_EQ(s.currentNode, s.outline.item(1));
}
