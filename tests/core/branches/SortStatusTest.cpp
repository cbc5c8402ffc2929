#include "branches/Branches.h"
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

TEST_F(ProjectsFixture, SortStatusAsksOnceOrTwice)
{
    // K4 has children without children of their own: one question.
    editing::NodeClick(s, n("K4"));
    branches::ChangeSortStatus(s);
    EXPECT_EQ(parts.dialogs.messages.size(), 1);
    EXPECT_EQ(parts.dialogs.messages[0].request.message,
              QStringLiteral("z ... Currently UnSorted ...  Change the Status?"));
    EXPECT_TRUE(n("K4")->sorted());

    // K2 has grandchildren: two questions; "Yes" sorts every branch below that has children.
    parts.dialogs.clear();
    editing::NodeClick(s, n("K2"));
    branches::ChangeSortStatus(s);
    ASSERT_EQ(parts.dialogs.messages.size(), 2);
    EXPECT_EQ(parts.dialogs.messages[1].request.title, QStringLiteral("Sorting Parts Of The Tree"));
    EXPECT_TRUE(n("K2")->sorted());
    EXPECT_EQ(children("K2"), (QStringList{"y", "z"}));
    EXPECT_EQ(s.TreeChangeCount, 0); // counted and stored
    outline::TreeText::Reader reader(test::storedTree(s));
    outline::TreeEntry e;
    bool storedSorted = false;
    while (reader.next(e) == outline::TreeText::Reader::Result::Entry)
        storedSorted |= e.key == QLatin1String("K2") && e.sorted;
    EXPECT_TRUE(storedSorted); // the new status reached the stored structure

    // Unsorting with "No" to the second question changes the node alone.
    parts.dialogs.clear();
    parts.dialogs.queueAnswer(QStringLiteral("Yes"));
    parts.dialogs.queueAnswer(QStringLiteral("No"));
    branches::ChangeSortStatus(s);
    EXPECT_EQ(parts.dialogs.messages[1].request.message,
              QStringLiteral("After setting this Branch to 'Unsorted', should I set all Branches "
                             "below it to 'Unsorted' also?"));
    EXPECT_FALSE(n("K2")->sorted());
    EXPECT_TRUE(n("K4")->sorted());

    // "No" to the first question changes nothing; a Reader is refused.
    parts.dialogs.clear();
    parts.dialogs.queueAnswer(QStringLiteral("No"));
    branches::ChangeSortStatus(s);
    EXPECT_FALSE(n("K2")->sorted());
    s.AccessLevel = access::Contributor;
    parts.dialogs.clear();
    branches::ChangeSortStatus(s);
    EXPECT_EQ(parts.dialogs.allTexts(),
              QStringList{"Your Access Level Prohibits The Use Of This Function!"});
}
