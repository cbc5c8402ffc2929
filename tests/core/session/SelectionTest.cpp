/*
 * Checks what a click on an outline branch does to the session: it makes the branch current, sets
 * the sort and expand flags by whether it has children and by the access level, and posts the
 * branch count as a notice.
 */
#include "session/Selection.h"
#include "model/TreeText.h"
#include "session/ContentsList.h"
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

TEST_F(ProjectsFixture, ClickSetsTheCommandsForLeavesAndBranches)
{
    editing::NodeClick(s, n("K3")); // a leaf
    EXPECT_EQ(s.currentNode, n("K3"));
    EXPECT_FALSE(s.SortCommandEnabled);
    EXPECT_FALSE(s.ExpandCommandsEnabled);
    EXPECT_EQ(parts.status.notices.last(), QStringLiteral("Entire Database: 6 Branches"));

    editing::NodeClick(s, n("K2"));
    EXPECT_TRUE(s.SortCommandEnabled);
    EXPECT_TRUE(s.ExpandCommandsEnabled);
    s.AccessLevel = access::Reader;
    // The same branch is clicked again so that the flags are worked out under the new level.
    editing::NodeClick(s, n("K2"));
    EXPECT_FALSE(s.SortCommandEnabled); // a Reader expands and collapses but cannot sort
    EXPECT_TRUE(s.ExpandCommandsEnabled);
}
