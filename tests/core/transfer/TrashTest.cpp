// Deleted branches kept in the trash and brought back.

#include "session/Trash.h"
#include "TransferFixture.h"
#include "transfer/Transfer.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace quillmar;
using test::TransferFixture;
namespace Field = store::Field;

namespace {

// Deletes branches, restores them from the trash and compares the outline before and after. The
// fixture adds a text snapshot of the outline and a delete by path, both working on the inherited
// session s. A test reads the trash entries for the fixture's file, takes an id from them and
// passes it to RestoreDeletedBranch. The trash limits are tested through trash::Keep directly,
// with no deletion.
struct TrashFixture : TransferFixture
{
    // Every branch of the outline as "path key", and every record's note.
    QStringList snapshot()
    {
        QStringList all;
        for (int i = 1; i <= s.outline.count(); ++i) {
            const outline::Node* n = s.outline.item(i);
            all << n->fullPath() + QLatin1Char(' ') + n->key() + QLatin1Char(' ') +
                       field(n->key(), Field::NodeDocumentAttributes);
        }
        // Sorting drops the outline order, so a branch restored in the wrong position still gives
        // an equal snapshot. Position is checked separately through children().
        all.sort();
        return all;
    }
    void remove(const QString& path)
    {
        // DeleteBranch is given no path and works on the current selection, so the select must
        // come first. A failed ASSERT_TRUE returns from this helper only, and the calling test
        // runs on.
        select(path);
        ASSERT_TRUE(branches::DeleteBranch(s, false).done());
    }
};

} // namespace

TEST_F(TrashFixture, DeletedBranchesComeBackWithTheirKeysNotesAndFavorites)
{
    // The cases run in turn on one outline, and each restores what it removed, so Ideas can be
    // deleted twice. The third makes Sub 1, a child of Ideas, a favorite first: the favorite must
    // go with its parent and return with it.
    const struct
    {
        const char* path;
        bool favorite;
    } cases[] = {{"Home ~ Plans", false}, {"Home ~ Ideas", false}, {"Home ~ Ideas", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.favorite) {
            select(QStringLiteral("Home ~ Ideas ~ Sub 1"));
            ASSERT_TRUE(s.store.AddAccessListRecord(QStringLiteral("Sub 1"), QStringLiteral("d"),
                                                    QStringLiteral("u"),
                                                    key(QStringLiteral("Home ~ Ideas ~ Sub 1"))));
        }
        const QStringList before = snapshot();
        const QStringList order = children(QStringLiteral("Home"));
        remove(QLatin1String(c.path));
        EXPECT_EQ(at(QLatin1String(c.path)), nullptr);
        EXPECT_FALSE(s.store.FindFavorite(QStringLiteral("Sub 1")));
        // This list is taken before the restore and gives both the id to restore and the size that
        // must drop by one. Here path is the fixture's file, not the branch path in c.path.
        const QList<trash::Entry> kept = trash::Entries(path);
        ASSERT_FALSE(kept.isEmpty());
        EXPECT_EQ(kept.front().path, QLatin1String(c.path));
        ASSERT_TRUE(transfer::RestoreDeletedBranch(s, kept.front().id).done());
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(children(QStringLiteral("Home")), order); // in its former place
        EXPECT_EQ(s.store.FindFavorite(QStringLiteral("Sub 1")), c.favorite);
        EXPECT_EQ(s.currentNode, at(QLatin1String(c.path)));     // the restored branch is shown
        EXPECT_EQ(trash::Entries(path).size(), kept.size() - 1); // it left the trash
    }
    // The outline with the branch back is stored: another copy sees it.
    test::SessionParts other;
    // A second session loads the same file, so a restore made only in the memory of s would fail
    // here.
    ASSERT_TRUE(test::openAndLoad(*other.session, path));
    EXPECT_NE(other.session->outline.itemByFullPath(QStringLiteral("Home ~ Ideas ~ Sub 2")),
              nullptr);
}

TEST_F(TrashFixture, ABranchWhoseParentWentComesBackUnderTheRoot)
{
    remove(QStringLiteral("Home ~ Ideas ~ Sub 2"));
    // The id is read before the next deletion, because entries come newest first and Ideas then
    // takes the front place.
    const int sub2 = trash::Entries(path).front().id;
    remove(QStringLiteral("Home ~ Ideas"));
    // Ideas is gone from the outline by now, so Home ~ Ideas ~ Sub 2 comes back as Home ~ Sub 2.
    ASSERT_TRUE(transfer::RestoreDeletedBranch(s, sub2).done());
    EXPECT_NE(at(QStringLiteral("Home ~ Sub 2")), nullptr);
    // Its record came back with it.
    EXPECT_EQ(field(key(QStringLiteral("Home ~ Sub 2")), Field::NodeTitle),
              QStringLiteral("Sub 2"));
    // A number the trash does not hold is told.
    parts.dialogs.clear();
    EXPECT_EQ(transfer::RestoreDeletedBranch(s, 999).outcome, shell::Outcome::Refused);
    ASSERT_FALSE(parts.dialogs.messages.isEmpty());
    EXPECT_TRUE(parts.dialogs.messages.last().request.message.contains(QStringLiteral("999")));
}

TEST_F(TrashFixture, TheTrashKeepsTheNewestWithinItsLimits)
{
    // Keep leaves the branch in the outline, so Plans can be kept a second time below. The lambda
    // returns a value, which rules out the ASSERT macros, so the error is checked with
    // EXPECT_TRUE.
    const auto keep = [this](const QString& p, trash::Limits limits) {
        const trash::Kept kept = trash::Keep(s, at(p), limits);
        EXPECT_TRUE(kept.error.isEmpty()) << kept.error.toStdString();
        return kept.id;
    };
    // The limits are a count and a size. With 1 << 30 as the size, only the count of 3 matters, so
    // the fourth Keep pushes out the entry made here.
    const int first = keep(QStringLiteral("Home ~ Plans"), {3, 1 << 30});
    keep(QStringLiteral("Home ~ Ideas"), {3, 1 << 30});
    keep(QStringLiteral("Home ~ Ideas ~ Sub 1"), {3, 1 << 30});
    const int fourth = keep(QStringLiteral("Home ~ Ideas ~ Sub 2"), {3, 1 << 30});
    QList<trash::Entry> entries = trash::Entries(path);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries.front().id, fourth); // newest first
    EXPECT_FALSE(trash::Find(path, first));
    EXPECT_EQ(QDir(trash::Folder(path)).entryList({QStringLiteral("*.xrt")}).size(), 3);
    // Over the size limit only the newest stays.
    const int last = keep(QStringLiteral("Home ~ Plans"), {50, 1});
    entries = trash::Entries(path);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.front().id, last);
    // Readable by the user only.
    EXPECT_EQ(QFileInfo(trash::Folder(path)).permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther),
              QFile::Permissions());
}
