/*
 * Runs compaction, copying and the properties text against a real database file seeded with a root
 * called Home. The tests drive the session `s` and judge the outcome from records read by direct
 * SQL, from the file on disk, and from the messages, notices and progress that `parts` recorded.
 * Those recorders accumulate and hand out queued answers in turn, so they are cleared or filled
 * just before the call being checked. Where the open session could be showing only its own memory,
 * a second session loads the file afresh, and a second connection plays the other program that
 * holds it.
 */
#include "maintenance/Maintenance.h"
#include "branches/Branches.h"
#include "ports/Paths.h"
#include "session/Selection.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "support/SessionFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <sqlite3.h>

#include <gtest/gtest.h>

using namespace quillmar;

namespace {

struct MaintenanceFixture : test::SeededFixture
{
    void SetUp() override
    {
        seedDatabase(QStringLiteral("Home"), false);
        // A fixed series of 399 distinct values, 0.0025 up to 0.9975, replaces the random source,
        // so runs repeat and neither 0 nor 1 turns up.
        parts.random.values.clear();
        for (int i = 1; i < 400; ++i)
            parts.random.values.push_back(i / 400.0);
    }
    // The parent is passed on through the selection: AddBranch gets only the title and a number,
    // so the click has to come first. A failed ASSERT here leaves this helper, not the test that
    // called it.
    void add(const QString& parent, const QString& title)
    {
        editing::NodeClick(s, s.outline.itemByFullPath(parent));
        ASSERT_TRUE(branches::AddBranch(s, {title, 0}).done());
    }
    // Every record's key and note, in key order: what must survive a compaction.
    QStringList contents(store::Database& db)
    {
        // The fixed order makes two lists comparable even when the rows have moved inside the
        // file.
        store::Statement rows(db, QStringLiteral("SELECT NodeKeyValue, NodeTitle, "
                                                 "NodeDocumentDescription FROM DocumentsTreeNodes "
                                                 "ORDER BY NodeKeyValue"));
        QStringList out;
        while (rows.step() == store::Statement::Step::Row)
            out << rows.text(0) + QLatin1Char('|') + rows.text(1) + QLatin1Char('|') + rows.text(2);
        return out;
    }
};

} // namespace

TEST_F(MaintenanceFixture, CompactingShowsHowFarItIsOnABar)
{
    // Rows enough for the engine to report its steps (about nine a row, a tick every 1,000).
    ASSERT_TRUE(s.store.NotesDB.exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
        "INSERT INTO DocumentsTreeNodes (NodeKeyValue, NodeType, NodeTitle) "
        "SELECT 'Z' || i, 'Control', 'bulk' FROM n")));
    const int rows = int(contents(s.store.NotesDB).size());
    // Progress from seeding must not count towards the checks below.
    parts.status.progressWork.clear();
    parts.status.progressSteps = 0;
    ASSERT_TRUE(maintenance::CompactDatabase(s).done());
    EXPECT_TRUE(parts.status.progressWork.contains(QStringLiteral("Compacting ...")));
    // 3,000 rows at about nine steps each are some 27,000 steps, or 27 ticks; asking for 10 leaves
    // room for differences between engine versions.
    EXPECT_GE(parts.status.progressSteps, 10);
    EXPECT_EQ(int(contents(s.store.NotesDB).size()), rows);
}

TEST_F(MaintenanceFixture, CompactingShrinksTheFileAndKeepsEveryRecord)
{
    // Thirty notes of 20,000 characters make 600,000; deleting 25 of them gives up about 500,000,
    // enough for the file to shrink visibly.
    const QString bulk(20000, QLatin1Char('x'));
    for (int i = 0; i < 30; ++i)
        add(QStringLiteral("Home"), QStringLiteral("B%1").arg(i));
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(s.store.WriteNodeFields(
            s.outline.itemByFullPath(QStringLiteral("Home ~ B%1").arg(i))->key(),
            {{store::Field::NodeDocumentAttributes, bulk}}));
    // B0 to B24 go and B25 to B29 stay, which is why B29 is looked up after the reload. SQLite
    // normally keeps the freed pages in the file until it is compacted.
    for (int i = 0; i < 25; ++i) {
        editing::NodeClick(s, s.outline.itemByFullPath(QStringLiteral("Home ~ B%1").arg(i)));
        ASSERT_TRUE(branches::DeleteBranch(s, false).done());
    }
    // Both snapshots belong after the deletions and directly before the compaction, as the message
    // quotes this very size as the starting one.
    const QStringList before = contents(s.store.NotesDB);
    const qint64 sizeBefore = QFileInfo(path).size();
    parts.dialogs.clear();
    ASSERT_TRUE(maintenance::CompactDatabase(s).done());
    EXPECT_LT(QFileInfo(path).size(), sizeBefore);
    EXPECT_EQ(contents(s.store.NotesDB), before);
    // An ASSERT, because the next check indexes the first message.
    ASSERT_EQ(parts.dialogs.messages.size(), 1);
    EXPECT_EQ(parts.dialogs.messages[0].request.message,
              QStringLiteral("The starting database size was: ") +
                  maintenance::GroupedBytes(sizeBefore) +
                  QStringLiteral(" bytes\n\nThe ending database size is: ") +
                  maintenance::GroupedBytes(QFileInfo(path).size()) + QStringLiteral(" bytes"));
    // The same path serves both outcomes: the backup must be gone after a success and still there
    // after the failure at the end.
    const QString backup =
        QDir(shell::Paths::userDataFolder()).filePath(QStringLiteral("qx32xtcompactnow.bak"));
    EXPECT_FALSE(QFile::exists(backup));
    // The session goes on working on the compacted file.
    add(QStringLiteral("Home"), QStringLiteral("After"));
    // A fresh session reads the tree from disk, so it proves that the new branch reached the
    // compacted file and not just the outline in memory.
    test::SessionParts again;
    ASSERT_TRUE(test::openAndLoad(*again.session, path));
    EXPECT_NE(again.session->outline.itemByFullPath(QStringLiteral("Home ~ After")), nullptr);
    EXPECT_NE(again.session->outline.itemByFullPath(QStringLiteral("Home ~ B29")), nullptr);

    // Another program reading the file: refused with the engine's busy message, nothing changed.
    store::Database reader;
    ASSERT_TRUE(reader.open(path, store::Database::Mode::ReadOnly));
    store::Statement hold(reader, QStringLiteral("SELECT NodeKeyValue FROM DocumentsTreeNodes"));
    // A plain BEGIN takes no lock in SQLite; the first step of the SELECT does. The lock then
    // lasts until the statement is reset and the transaction ended, so each release below does
    // both.
    const auto holdTheFile = [&] {
        reader.exec(QStringLiteral("BEGIN"));
        hold.step();
    };
    const QStringList still = contents(s.store.NotesDB);
    // SQLite gives up on a lock after about 200 ms and reports busy, which keeps the test short. A
    // connection has one busy handler, so this replaces any earlier setting.
    sqlite3_busy_timeout(s.store.NotesDB.handle(), 200); // the other program does not let go
    holdTheFile();
    parts.dialogs.clear();
    // Refused means that the lock was met before the work began; the later case, where the backup
    // already exists, has to report Failed.
    EXPECT_EQ(maintenance::CompactDatabase(s).outcome, shell::Outcome::Refused);
    EXPECT_TRUE(parts.dialogs.allTexts().join(' ').contains(QStringLiteral("busy")));
    EXPECT_EQ(contents(s.store.NotesDB), still);
    hold.reset();
    reader.exec(QStringLiteral("COMMIT"));

    // Another program starts reading once the backup is made: the compaction fails, the file is
    // as it was, the backup stays.
    parts.status.onProcessEvents = [&] {
        // The newest status text tells when the backup is done. With no status yet, value(-1)
        // gives an empty string and nothing happens. If the hook fires again, BEGIN fails inside
        // the open transaction and the lock simply stays.
        if (parts.status.statuses.value(parts.status.statuses.size() - 1)
                .startsWith(QStringLiteral("Compacting the Current")))
            holdTheFile();
    };
    parts.dialogs.clear();
    EXPECT_EQ(maintenance::CompactDatabase(s).outcome, shell::Outcome::Failed);
    // The hook refers to locals of this test while `parts` belongs to the fixture and outlives
    // them; left in place, it could also take the lock again.
    parts.status.onProcessEvents = nullptr;
    EXPECT_TRUE(parts.dialogs.allTexts().join(' ').contains(QStringLiteral("in use by another")))
        << parts.dialogs.allTexts().join(' ').toStdString();
    hold.reset();
    reader.exec(QStringLiteral("COMMIT"));
    EXPECT_EQ(contents(s.store.NotesDB), still);
    EXPECT_TRUE(QFile::exists(backup));
    QFile::remove(backup);
}

TEST_F(MaintenanceFixture, CopyTitlesOnlyTheRootAndNeverCopiesOntoItself)
{
    add(QStringLiteral("Home"), QStringLiteral("Home")); // a branch titled as the root
    add(QStringLiteral("Home"), QStringLiteral("Garden"));
    // The copy's root takes its title from the file name without the extension, here "Work 2008".
    const QString copy = dir.file(QStringLiteral("Work 2008.xrd"));
    ASSERT_TRUE(maintenance::CopyDatabase(s, copy).done());
    test::SessionParts other;
    shell::Session& o = *other.session;
    ASSERT_TRUE(test::openAndLoad(o, copy));
    EXPECT_EQ(o.outline.item(1)->text(), QStringLiteral("Work 2008"));
    // The child keeps the title Home, so the renaming goes by the root record and not by matching
    // the old title.
    EXPECT_NE(o.outline.itemByFullPath(QStringLiteral("Work 2008 ~ Home")), nullptr);
    EXPECT_NE(o.outline.itemByFullPath(QStringLiteral("Work 2008 ~ Garden")), nullptr);
    // FindNodeRecord places NodeRS on the root's record, which the next check reads. The title is
    // kept in the record and in the stored tree as well, and all must agree.
    ASSERT_TRUE(o.store.FindNodeRecord(o.outline.item(1)->key()));
    EXPECT_EQ(o.store.NodeRS.text(store::Field::NodeTitle), QStringLiteral("Work 2008"));
    EXPECT_TRUE(
        test::storedTree(o, QStringLiteral("~DocsTreeBAK")).contains(QStringLiteral("Work 2008")));
    // The open database is unchanged, and the contents box shows its branch again.
    EXPECT_EQ(s.outline.item(1)->text(), QStringLiteral("Home"));
    EXPECT_FALSE(parts.status.notices.last().startsWith(QStringLiteral("Copy Completed")))
        << parts.status.notices.last().toStdString();
    // No notice shows an internal name (the list's loading said "LoadContentsList").
    EXPECT_FALSE(parts.status.notices.contains(QStringLiteral("LoadContentsList")));

    parts.dialogs.clear();
    EXPECT_EQ(maintenance::CopyDatabase(s, path).outcome, shell::Outcome::Refused);
    // value(0) gives an empty message if none was shown, so the check fails instead of crashing.
    EXPECT_EQ(parts.dialogs.messages.value(0).request.message,
              QStringLiteral("You cannot copy on top of the current database!"));

    // A copy of a few megabytes goes in steps with its progress; Cancel leaves no file.
    ASSERT_TRUE(s.store.WriteNodeFields(
        s.outline.item(1)->key(),
        {{store::Field::NodeDocumentAttributes, QString(3'000'000, QLatin1Char('x'))}}));
    const QString cancelled = dir.file(QStringLiteral("cancelled.xrd"));
    parts.dialogs.clear();
    // Set before the call, so the copy finds the request already waiting when it looks for one.
    parts.status.cancelWork = true;
    EXPECT_EQ(maintenance::CopyDatabase(s, cancelled).outcome, shell::Outcome::Refused);
    parts.status.cancelWork = false;
    EXPECT_FALSE(QFile::exists(cancelled));
    // Neither the final name nor the ".part" name beside it may remain.
    EXPECT_FALSE(QFile::exists(cancelled + QStringLiteral(".part")));
    EXPECT_TRUE(parts.status.progressWork.contains(QStringLiteral("Copying ...")));
    EXPECT_EQ(parts.dialogs.messages.value(0).request.message,
              QStringLiteral("The copy was cancelled; nothing was written."));
    ASSERT_TRUE(maintenance::CopyDatabase(s, cancelled).done()); // and without Cancel it copies
    EXPECT_TRUE(QFile::exists(cancelled));
}

TEST_F(MaintenanceFixture, PropertiesTellPathTimeAndSize)
{
    s.CurrentDBPath = path;
    const QString text = maintenance::PropertiesText(s);
    // A path of 60 characters is shown as its first 45, " ... " and the last 15; one of 45 or
    // fewer is shown whole.
    const QString shown =
        path.size() <= 45 ? path : path.left(45) + QStringLiteral(" ... ") + path.mid(45);
    EXPECT_TRUE(text.startsWith(QStringLiteral("The currently open Database is:\n\n") + shown +
                                QStringLiteral("\n\nIt was last modified on:\n\n")))
        << text.toStdString();
    // The whole date, then the time (a date with spaces in it is not split).
    const QDate modified = QFileInfo(path).lastModified().date();
    EXPECT_TRUE(text.contains(QStringLiteral("\n\n") +
                              QLocale::system().toString(modified, QLocale::ShortFormat) +
                              QStringLiteral("  @ ")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("The file size is ") +
                              maintenance::GroupedBytes(QFileInfo(path).size()) +
                              QStringLiteral(" bytes\n\n")));
    // The size checks build their expected text with GroupedBytes itself, so this literal is what
    // pins the grouping.
    EXPECT_EQ(maintenance::GroupedBytes(1234567), QStringLiteral("1,234,567"));
    // No to the compaction offer leaves everything as it is.
    parts.dialogs.clear();
    // Answers are used in order: OK closes the properties, No declines the compaction offered
    // next.
    parts.dialogs.queueAnswer(QStringLiteral("OK"));
    parts.dialogs.queueAnswer(QStringLiteral("No"));
    const qint64 size = QFileInfo(path).size();
    maintenance::PropertiesCommand(s);
    // Just those two; a compaction would have added its own message with the sizes.
    EXPECT_EQ(parts.dialogs.messages.size(), 2);
    EXPECT_EQ(QFileInfo(path).size(), size);
}
