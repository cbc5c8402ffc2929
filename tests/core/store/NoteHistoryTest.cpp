// The packed history of a note: revisions come back exactly (changes and sealed texts alike),
// editing within the quiet time keeps one, forced ones are always kept, the limits hold on
// every write and at trimming.

#include "store/NoteHistory.h"
#include "store/Database.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace quillmar::store;

namespace {

Revision At(const QDateTime& when, const QString& plain, const QString& reason = "edit",
            bool sealed = false)
{
    Revision r;
    r.savedAt = when;
    r.computer = QStringLiteral("desk");
    r.user = QStringLiteral("ann");
    r.reason = reason;
    r.sealed = sealed;
    r.userFields = sealed ? QStringLiteral("marker") : QString();
    r.plain = plain;
    r.rich = QStringLiteral("<p>") + plain + QStringLiteral("</p>");
    return r;
}

} // namespace

TEST(NoteHistory, RevisionsComeBackAsKeptWithinTheirLimits)
{
    quillmar::test::TempDir dir;
    Database db;
    ASSERT_TRUE(db.open(dir.file("h.xrd"), Database::Mode::Create));
    ASSERT_TRUE(PrepareNoteHistory(db));
    const QDateTime t0 = QDateTime::currentDateTimeUtc().addDays(-200);
    const HistoryLimits limits{4, 90};
    const auto keep = [&](const Revision& r, bool force = false) {
        bool kept = false;
        EXPECT_TRUE(KeepRevision(db, "K1", r, force, limits, &kept));
        return kept;
    };
    EXPECT_TRUE(keep(At(t0, "alpha beta gamma")));
    EXPECT_FALSE(keep(At(t0.addSecs(60), "alpha beta gamma delta")));      // the same stretch
    EXPECT_TRUE(keep(At(t0.addSecs(60), "alpha beta", "replace"), true));  // forced
    EXPECT_FALSE(keep(At(t0.addSecs(90), "alpha beta", "replace"), true)); // the same text
    EXPECT_TRUE(keep(At(t0.addSecs(3600), "sealed bytes", "edit", true)));
    EXPECT_TRUE(keep(At(t0.addSecs(7200), "alpha BETA gamma")));
    std::vector<Revision> read;
    ASSERT_TRUE(ReadRevisions(db, "K1", &read));
    ASSERT_EQ(read.size(), 4u);
    const QStringList expected{"alpha BETA gamma", "sealed bytes", "alpha beta",
                               "alpha beta gamma"};
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].plain, expected[qsizetype(i)]);
        EXPECT_EQ(read[i].rich, "<p>" + expected[qsizetype(i)] + "</p>");
        EXPECT_EQ(read[i].computer, "desk");
    }
    EXPECT_TRUE(read[1].sealed);
    EXPECT_EQ(read[1].userFields, "marker");
    // The limit of four a note: the oldest goes, and the rest still read right.
    EXPECT_TRUE(keep(At(t0.addSecs(10800), "omega")));
    ASSERT_TRUE(ReadRevisions(db, "K1", &read));
    ASSERT_EQ(read.size(), 4u);
    EXPECT_EQ(read.back().plain, "alpha beta");
    EXPECT_EQ(read.front().plain, "omega");
    qint64 revisions = 0, bytes = 0;
    ASSERT_TRUE(HistorySize(db, &revisions, &bytes));
    EXPECT_EQ(revisions, 4);
    EXPECT_GT(bytes, 0);
    // Trimming: older than the days kept, and beyond a smaller limit.
    ASSERT_TRUE(
        KeepRevision(db, "K2", At(QDateTime::currentDateTimeUtc(), "recent"), false, limits));
    qint64 dropped = 0;
    ASSERT_TRUE(TrimNoteHistory(db, {2, 90}, QDateTime::currentDateTimeUtc(), &dropped));
    EXPECT_EQ(dropped, 4); // all of K1's are older than 90 days
    ASSERT_TRUE(ReadRevisions(db, "K1", &read));
    EXPECT_TRUE(read.empty());
    ASSERT_TRUE(ReadRevisions(db, "K2", &read));
    EXPECT_EQ(read.size(), 1u);
}
