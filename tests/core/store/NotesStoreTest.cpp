/*
 * Runs a notes store against real databases: creating one from a template, finding, adding and
 * editing records through its cursors, refusing files that are not notes databases, and reporting
 * failures. StoreBase wires scripted dialogs, a queued random source and a temporary folder into
 * one store, so a test can check both the data and the texts shown to the user. Tests on
 * StoreFixture run once for a file and once for a server schema, while those on FileStoreFixture
 * rely on things only a file has. A typical test calls createDatabase first, changes rows through
 * NodeRS, then finds them again to read what was really stored. The two plain tests at the end
 * stand apart: one drives Database and Statement directly, the other needs no open database.
 */
#include "store/NotesStore.h"
#include "ports/Messages.h"
#include "store/Database.h"
#include "store/RecordDate.h"
#include "store/Schema.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"
#include "support/TestServer.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace quillmar;
using namespace quillmar::store;

namespace {

// SHA-256 of the whole content, used to show that a file was not changed. A file that cannot be
// opened gives an empty array, while an empty file still gives a full 32-byte digest.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The order of the members matters: messages holds on to dialogs, and store is built from messages
// and random, so these must come first. Destruction runs backwards, so the store is gone before
// dir goes.
struct StoreBase
{
    // FileStoreFixture keeps this default; StoreFixture overwrites it in SetUp, before the test
    // body can call createDatabase.
    test::Engine engine = test::Engine::File;
    test::TempDir dir;
    test::ScriptedDialogs dialogs;
    shell::Messages messages{dialogs};
    test::QueuedRandom random{{0.25}};
    NotesStore store{messages, random, test::programFolder()};

    // A new notes database: a file, or a schema on the test server.
    QString createDatabase(const QString& name = QStringLiteral("notes.xrd"))
    {
        // The name counts only for a file; a server run ignores it and asks for a new location
        // each time. The place must not hold a database yet, or the outcome would be Opened
        // instead of Created.
        const QString path =
            engine == test::Engine::File ? dir.file(name) : test::NewServerLocation();
        EXPECT_EQ(store.OpenOrCreateDatabase(path), NotesStore::OpenOutcome::Created);
        return path;
    }

    // Adds a node record through the cursor as the program does.
    void addNode(const QString& key, const QString& title)
    {
        // The find points NodeRS at the notes table before addNew. Its result is ignored, because
        // for a new key finding nothing is the expected case.
        store.FindNodeRecord(key);
        store.NodeRS.addNew();
        store.NodeRS.setValue(Field::NodeKeyValue, key);
        store.NodeRS.setValue(Field::NodeType, QStringLiteral("Branch"));
        store.NodeRS.setValue(Field::NodeTitle, title);
        // An ASSERT in a helper leaves only the helper: the test is marked as failed but its body
        // runs on.
        ASSERT_TRUE(store.NodeRS.update()) << store.NodeRS.errorText().toStdString();
    }
};

// What every engine must do alike.
struct StoreFixture : StoreBase, ::testing::TestWithParam<test::Engine>
{
    void SetUp() override
    {
        engine = GetParam();
        if (engine == test::Engine::Server)
            QUILLMAR_NEED_SERVER();
    }
};

// The lambda turns the engine into the last part of the test's name, so a failure shows which
// engine it came from. GoogleTest needs these names to be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Engines, StoreFixture,
                         ::testing::Values(test::Engine::File, test::Engine::Server),
                         [](const auto& info) { return test::EngineName(info.param); });

// What only a file has.
struct FileStoreFixture : StoreBase, ::testing::Test
{
};

} // namespace

TEST_P(StoreFixture, CreatesFromTemplateAndSetsFreeform)
{
    const QString path = createDatabase();
    EXPECT_TRUE(store.DBIsOpen);
    EXPECT_EQ(store.DBKindTag, QStringLiteral("QX32"));
    EXPECT_EQ(store.OpenDBPath, QDir::toNativeSeparators(path));
    // A second database of the same kind is made beside it, not on top of it.
    if (engine == test::Engine::Server) {
        // The second store gets its own dialogs, so whatever it shows cannot mix with the check
        // further down that the first store showed nothing.
        test::ScriptedDialogs otherDialogs;
        shell::Messages otherMessages(otherDialogs);
        NotesStore other(otherMessages, random, test::programFolder());
        EXPECT_EQ(other.OpenOrCreateDatabase(test::NewServerLocation()),
                  NotesStore::OpenOutcome::Created);
    }
    ASSERT_TRUE(store.FindNodeRecord(SpecialKey::DocsTreeDevelopment));
    EXPECT_EQ(store.NodeRS.text(Field::NodeTitle), QStringLiteral("Freeform"));
    EXPECT_TRUE(dialogs.allTexts().isEmpty());

    // Reopening an existing file opens it without touching the template.
    store.CloseDatabase();
    EXPECT_FALSE(store.DBIsOpen);
    // The same call as in createDatabase now takes the other path: the database exists, so the
    // outcome is Opened, and the record made at creation must still be there.
    EXPECT_EQ(store.OpenOrCreateDatabase(path), NotesStore::OpenOutcome::Opened);
    EXPECT_TRUE(store.FindNodeRecord(SpecialKey::DocsTreeDevelopment));
}

TEST_P(StoreFixture, EveryFieldRoundTripsIncludingNullAndQuotes)
{
    createDatabase();
    const QStringList fields = RequiredNotesFields();
    const QString key = QStringLiteral("K12345678");
    // Quotes of both kinds and a long text must come back unchanged.
    auto valueOf = [&key](const QString& f) {
        // Each value starts with its field's name, so two columns swapped on the way would be
        // noticed. The 5000 letters are outside ASCII and take two bytes each in UTF-8, 10000 in
        // all, so a length counted in characters instead of bytes would cut the text.
        return f == Field::NodeKeyValue
                   ? key
                   : f + QStringLiteral(" \"quoted\" and 'single' ") + QString(5000, QChar(u'é'));
    };
    store.FindNodeRecord(key);
    store.NodeRS.addNew();
    for (const QString& f : fields) {
        // Leaving the field unset, rather than setting it to an empty text, is what makes it Null
        // in the new row.
        if (f != Field::NodeUserFields) // left Null
            store.NodeRS.setValue(f, valueOf(f));
    }
    ASSERT_TRUE(store.NodeRS.update());

    ASSERT_TRUE(store.FindNodeRecord(key));
    EXPECT_EQ(store.NodeRS.recordCount(), 1);
    for (const QString& f : fields) {
        if (f != Field::NodeUserFields) {
            EXPECT_EQ(store.NodeRS.text(f), valueOf(f)) << f.toStdString();
        }
    }
    EXPECT_TRUE(store.NodeRS.isNull(Field::NodeUserFields));
    // Reading a Null as text gives an empty string, so text() alone cannot tell the two apart;
    // isNull must be asked.
    EXPECT_EQ(store.NodeRS.text(Field::NodeUserFields), QString());

    // Editing changes only what was set; an empty text stays distinct from Null.
    store.NodeRS.edit();
    // The literal is an empty but non-null QString, unlike a default QString(), and it must be
    // stored as an empty text.
    store.NodeRS.setValue(Field::NodeTitle, QStringLiteral(""));
    ASSERT_TRUE(store.NodeRS.update());
    // Read back through the other cursor, so the check does not rest on what NodeRS still holds
    // from the edit.
    ASSERT_TRUE(store.FindLookupRecord(key));
    EXPECT_FALSE(store.LookupRS.isNull(Field::NodeTitle));
    EXPECT_EQ(store.LookupRS.text(Field::NodeTitle), QString());
    // A field that the edit did not set still begins with its own name, as valueOf wrote it.
    EXPECT_TRUE(store.LookupRS.text(Field::NodeType).startsWith(Field::NodeType));
}

TEST_P(StoreFixture, KeysAndTitlesWithQuotesAreFound)
{
    createDatabase();
    // The last title would close a double-quoted text and add a condition that is true for every
    // row if it were pasted into a query. The same text is used as a key below, where it must find
    // nothing.
    const QString titles[] = {QStringLiteral("Say \"hi\""), QStringLiteral("Bob's notes"),
                              QStringLiteral("\" OR \"1\"=\"1")};
    int n = 0;
    for (const QString& t : titles)
        addNode(QStringLiteral("K1000000") + QString::number(n++), t);
    // A key made of quotes finds only itself.
    addNode(QStringLiteral("K\"x'"), QStringLiteral("odd key"));
    ASSERT_TRUE(store.FindNodeRecord(QStringLiteral("K\"x'")));
    EXPECT_EQ(store.NodeRS.recordCount(), 1);
    EXPECT_EQ(store.NodeRS.text(Field::NodeTitle), QStringLiteral("odd key"));
    EXPECT_FALSE(store.FindNodeRecord(QStringLiteral("\" OR \"1\"=\"1")));
    EXPECT_TRUE(dialogs.allTexts().isEmpty());
}

TEST_P(StoreFixture, MissingKeyFindsNothingSilently)
{
    createDatabase();
    EXPECT_FALSE(store.FindNodeRecord(QStringLiteral("K99999999")));
    // With no current row, reading a field gives an empty text instead of failing, so callers may
    // read after a find that returned false.
    EXPECT_FALSE(store.NodeRS.hasCurrent());
    EXPECT_TRUE(store.NodeRS.text(Field::NodeTitle).isEmpty());
    EXPECT_FALSE(store.FindLookupRecord(QStringLiteral("K99999999")));
    EXPECT_TRUE(dialogs.allTexts().isEmpty());
}

TEST_P(StoreFixture, ListsByKeywordsInTitleOrder)
{
    createDatabase();
    // Zebra goes in first, so a list that merely kept the order of insertion would fail the checks
    // below.
    store.AddAccessListRecord(QStringLiteral("Zebra"), QStringLiteral("d1"), QStringLiteral("u1"),
                              QStringLiteral("a1"));
    // Replaces the queued number, so that the second record gets a key different from the first
    // one's, which was made with 0.25.
    random.values = {0.75};
    store.AddAccessListRecord(QStringLiteral("Apple"), QStringLiteral("d2"), QStringLiteral("u2"),
                              QStringLiteral("a2"));
    ASSERT_TRUE(store.FindRecordsByKeywords(FavoritesMarker()));
    ASSERT_EQ(store.ListRS.recordCount(), 2);
    EXPECT_EQ(store.ListRS.text(Field::NodeTitle), QStringLiteral("Apple"));
    EXPECT_EQ(store.ListRS.text(Field::NodeDocumentURL), QStringLiteral("u2"));
    // Key = 99999999 × r + 1212121212, rounded.
    EXPECT_EQ(store.ListRS.text(Field::NodeKeyValue), QStringLiteral("1287121211"));
    store.ListRS.moveNext();
    EXPECT_EQ(store.ListRS.text(Field::NodeTitle), QStringLiteral("Zebra"));
    // For r = 0.25 the product is 24999999.75 and the sum 1237121211.75, which rounds up to
    // 1237121212; cutting off the fraction would give one less. Apple's 0.75 gives 1287121211.25
    // and rounds down.
    EXPECT_EQ(store.ListRS.text(Field::NodeKeyValue), QStringLiteral("1237121212"));
    // Stepping past the last row is allowed and sets eof.
    store.ListRS.moveNext();
    EXPECT_TRUE(store.ListRS.eof());

    ASSERT_TRUE(store.FindRecordByKeywordsAndTitle(FavoritesMarker(), QStringLiteral("Zebra")));
    EXPECT_EQ(store.ListRS.recordCount(), 1);
    EXPECT_EQ(store.ListRS.text(Field::NodeDocumentAttributes), QStringLiteral("a1"));
    EXPECT_FALSE(store.FindRecordByKeywordsAndTitle(FavoritesMarker(), QStringLiteral("Pear")));
}

TEST_P(StoreFixture, SearchFavoritesTextIsKeptInItsRecord)
{
    EXPECT_EQ(store.GetZephiAccessListText(), QString()); // nothing open: nothing touched
    EXPECT_FALSE(store.SaveZephiAccessListText(QStringLiteral("x")));
    EXPECT_TRUE(dialogs.allTexts().isEmpty());

    createDatabase();
    EXPECT_EQ(store.GetZephiAccessListText(), QString());
    ASSERT_TRUE(store.SaveZephiAccessListText(QStringLiteral("alpha;beta")));
    // The second save must overwrite the first one's record; a record added per save would show as
    // a count of two below.
    ASSERT_TRUE(store.SaveZephiAccessListText(QStringLiteral("gamma")));
    EXPECT_EQ(store.GetZephiAccessListText(), QStringLiteral("gamma"));
    ASSERT_TRUE(store.FindNodeRecord(SpecialKey::ZephiAccessList));
    EXPECT_EQ(store.NodeRS.recordCount(), 1);
    EXPECT_EQ(store.NodeRS.text(Field::NodeTitle), SpecialKey::ZephiAccessList);
}

TEST_P(StoreFixture, DeletesTheCurrentRow)
{
    createDatabase();
    addNode(QStringLiteral("K11111111"), QStringLiteral("gone"));
    ASSERT_TRUE(store.FindNodeRecord(QStringLiteral("K11111111")));
    ASSERT_TRUE(store.NodeRS.deleteCurrent());
    EXPECT_FALSE(store.FindNodeRecord(QStringLiteral("K11111111")));
}

TEST_F(FileStoreFixture, FilesThatAreNotNotesDatabasesAreRefusedUntouched)
{
    // One file to refuse: its name, its bytes and the engine's words expected at the end of the
    // message.
    struct Case
    {
        const char* name;
        QByteArray content;
        const char* error;
    };
    // A SQLite file with another table.
    const QString otherDb = dir.file(QStringLiteral("other.db"));
    {
        // The inner scope closes the database before its bytes are read below.
        Database db;
        ASSERT_TRUE(db.open(otherDb, Database::Mode::Create));
        ASSERT_TRUE(db.exec(QStringLiteral("CREATE TABLE Something (a TEXT)")));
    }
    QFile f(otherDb);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray otherContent = f.readAll();
    f.close();

    // The three fail at different points. The text file has no SQLite header, so it is no database
    // at all. SQLite takes an empty file for a database without tables, so that one fails only
    // when the notes table is looked for, just like the file with another table.
    const Case cases[] = {
        {"text.xrd", QByteArray("just some words\n").repeated(300), "file is not a database"},
        {"empty.xrd", QByteArray(), "no such table: DocumentsTreeNodes"},
        {"other.xrd", otherContent, "no such table: DocumentsTreeNodes"},
    };
    for (const Case& c : cases) {
        const QString path = dir.file(QString::fromLatin1(c.name));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.content);
        out.close();
        const QByteArray before = fileHash(path);

        // Drops the message of the previous case, since exactly one is expected for each file.
        dialogs.clear();
        EXPECT_EQ(store.OpenOrCreateDatabase(path), NotesStore::OpenOutcome::Failed) << c.name;
        EXPECT_FALSE(store.DBIsOpen);
        ASSERT_EQ(dialogs.plainMessages.size(), 1);
        EXPECT_EQ(dialogs.plainMessages[0],
                  QStringLiteral("DB Open Failure ... ") + QString::fromLatin1(c.error));
        // The empty file is the telling case: filling it from the template would turn a refusal
        // into a creation. The missing journal below shows that no write was left half done
        // either.
        EXPECT_EQ(fileHash(path), before) << c.name;
        EXPECT_EQ(QFileInfo(path).size(), c.content.size());
        EXPECT_FALSE(QFile::exists(path + QStringLiteral("-journal")));
    }
}

TEST_F(FileStoreFixture, ReadOnlyFileOpensForReadingOnly)
{
    const QString path = createDatabase();
    store.CloseDatabase();
    // Root may write to any file by its permissions; an immutable file stops root too.
    const bool root = geteuid() == 0;
    if (root) {
        // A nonzero result also covers a chattr that is missing or could not be started. The skip
        // comes before the guard below exists, so there is nothing to undo.
        if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) != 0)
            GTEST_SKIP() << "root, and the file system cannot make a file immutable";
    } else {
        QFile::setPermissions(path, QFileDevice::ReadOwner);
    }
    // Clears the immutable flag on every way out of the test, a failed ASSERT included. As a local
    // it is destroyed before the fixture's dir, which could not delete the file while the flag is
    // set.
    struct Restore
    {
        QString path;
        bool root;
        ~Restore()
        {
            if (root)
                QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
        }
    } restore{path, root};
    const QByteArray before = fileHash(path);
    // It opens for reading; nothing is written.
    EXPECT_EQ(store.OpenOrCreateDatabase(path), NotesStore::OpenOutcome::Opened);
    EXPECT_TRUE(store.ReadOnly);
    EXPECT_TRUE(store.FindNodeRecord(SpecialKey::DocsTreeDevelopment));
    EXPECT_TRUE(dialogs.plainMessages.isEmpty());
    // Closing before the hash is taken lets a write made on closing show up too.
    store.CloseDatabase();
    EXPECT_EQ(fileHash(path), before);
}

TEST_F(FileStoreFixture, TemplateWithoutDevelopmentRecordEndsCreation)
{
    // A template folder whose notes template lacks the record.
    test::TempDir templates;
    {
        Database db;
        ASSERT_TRUE(db.open(templates.file(QStringLiteral("NewDatabaseTemplate.xrd")),
                            Database::Mode::Create));
        // The join puts the type between the names and the last piece adds it to the final one:
        // fields A and B give "A TEXT, B TEXT)". The table thus has every required column but no
        // rows.
        QString sql = QStringLiteral("CREATE TABLE DocumentsTreeNodes (");
        sql += RequiredNotesFields().join(QStringLiteral(" TEXT, ")) + QStringLiteral(" TEXT)");
        ASSERT_TRUE(db.exec(sql));
    }
    NotesStore bad(messages, random, templates.path());
    const QString path = dir.file(QStringLiteral("new.xrd"));
    // The outcome differs from the Failed of a refused file: here the template was at hand but
    // lacked the record that creation needs. No new file may stay behind, or the next call would
    // find it and try to open it.
    EXPECT_EQ(bad.OpenOrCreateDatabase(path), NotesStore::OpenOutcome::CreationFailed);
    EXPECT_FALSE(bad.DBIsOpen);
    EXPECT_EQ(dialogs.plainMessages,
              QStringList{QStringLiteral("Critical Failure ... New database creation failed!")});
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(FileStoreFixture, NullDevelopmentTitleIsPossibleInTheTemplate)
{
    // The template's record has a Null title until a file is made from it.
    Database db;
    // Opened read-only because this is the program folder's own template, which the other tests
    // make their databases from.
    ASSERT_TRUE(
        db.open(QDir(test::programFolder()).filePath(QStringLiteral("NewDatabaseTemplate.xrd")),
                Database::Mode::ReadOnly));
    RecordSet rs;
    ASSERT_TRUE(
        rs.open(db, NotesTable(), {{Field::NodeKeyValue, SpecialKey::DocsTreeDevelopment}}));
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_TRUE(rs.isNull(Field::NodeTitle));
}

TEST_P(StoreFixture, TwoConnectionsSeeEachOthersCommits)
{
    const QString path = createDatabase();
    test::ScriptedDialogs otherDialogs;
    shell::Messages otherMessages(otherDialogs);
    NotesStore other(otherMessages, random, test::programFolder());
    // Opened, not Created: both stores now work on the same database, each through its own
    // connection.
    ASSERT_EQ(other.OpenOrCreateDatabase(path), NotesStore::OpenOutcome::Opened);

    addNode(QStringLiteral("K22222222"), QStringLiteral("from one"));
    ASSERT_TRUE(other.FindNodeRecord(QStringLiteral("K22222222")));
    EXPECT_EQ(other.NodeRS.text(Field::NodeTitle), QStringLiteral("from one"));

    other.NodeRS.edit();
    other.NodeRS.setValue(Field::NodeTitle, QStringLiteral("changed by two"));
    ASSERT_TRUE(other.NodeRS.update());
    // Finding the key again runs a new query; the row NodeRS held before still had the title given
    // by addNode.
    ASSERT_TRUE(store.FindNodeRecord(QStringLiteral("K22222222")));
    EXPECT_EQ(store.NodeRS.text(Field::NodeTitle), QStringLiteral("changed by two"));

    // The file keeps a rollback journal: nothing WAL-shaped next to it.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
}

TEST_P(StoreFixture, EngineFailureIsReportedInTheAccessMessage)
{
    createDatabase();
    // Take the table away under the store: the next find fails in the engine.
    ASSERT_TRUE(store.NotesDB.exec(QStringLiteral("DROP TABLE DocumentsTreeNodes")));
    EXPECT_FALSE(store.FindNodeRecord(QStringLiteral("K1")));
    // This failure arrives in messages, with buttons, image and title, not in plainMessages as the
    // failures to open do. Only OK is offered, so there is no question to answer.
    ASSERT_EQ(dialogs.messages.size(), 1);
    const auto& shown = dialogs.messages[0].request;
    EXPECT_TRUE(shown.ok);
    EXPECT_FALSE(shown.yes);
    EXPECT_EQ(shown.image, QStringLiteral("Search"));
    EXPECT_EQ(shown.title, QStringLiteral("Accessing The Database"));
    // The engine's own words, then ours.
    EXPECT_TRUE(shown.message.contains(QStringLiteral("ocumentstreenodes"), Qt::CaseInsensitive))
        << shown.message.toStdString();
    EXPECT_TRUE(shown.message.endsWith(QStringLiteral(" ... Critical Failure while accessing the "
                                                      "database.  Please notify Dunmarel!")));
}

TEST(StoreFiles, WritesAreJoinedWithoutLosingOrderAndARollbackRestoresEveryPage)
{
    // Texts of several megabytes (writes far past one joined write), a page cache of two pages
    // (changed pages go into the file before the commit, behind the synced journal), and a
    // second connection through the platform's own file layer.
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("joined.db"));
    // 3 MiB of one letter with a mark every 4093 bytes. That step is prime and no page size, so
    // the marks fall at shifting places within the pages, and a page restored to the wrong place
    // shows. The marks run from b to u: 0 gives b, 4093 gives 4093 % 20 = 13 and so o.
    QByteArray first(3 << 20, 'a');
    for (int i = 0; i < first.size(); i += 4093)
        first[i] = char('b' + i % 20);
    // Longer than the first text, so the update must also grow the file, and the rollback has to
    // undo that as well.
    const QByteArray second(5 << 20, 'z');
    {
        Database db;
        ASSERT_TRUE(db.open(path, Database::Mode::Create));
        ASSERT_TRUE(db.exec(QStringLiteral("PRAGMA journal_mode=DELETE; "
                                           "CREATE TABLE t (k TEXT PRIMARY KEY, v TEXT)")));
        for (const char* key : {"one", "two"}) {
            Statement insert(db, QStringLiteral("INSERT INTO t VALUES (?1, ?2)"));
            insert.bind(1, QString::fromLatin1(key));
            insert.bindUtf8(2, first);
            ASSERT_TRUE(insert.run());
        }
        // Set only after the inserts, so the tiny cache applies to the updates below.
        ASSERT_TRUE(db.exec(QStringLiteral("PRAGMA cache_size=2")));
        ASSERT_TRUE(db.beginWrite());
        // Without a WHERE this rewrites both rows, about 10 MiB of new text within one
        // transaction.
        Statement update(db, QStringLiteral("UPDATE t SET v = ?1"));
        update.bindUtf8(1, second);
        ASSERT_TRUE(update.run());
        // Has to be looked at while the transaction is open, because in DELETE mode the journal is
        // removed when it ends. More than 1 MiB in it shows that old pages were really saved
        // before being overwritten.
        ASSERT_GT(QFileInfo(path + QStringLiteral("-journal")).size(), 1 << 20);
        ASSERT_TRUE(db.rollback());
        // Committed this time, for one of the two.
        ASSERT_TRUE(db.beginWrite());
        // Row two is left alone here, so at the end it shows what the rollback restored, while row
        // one shows what the commit wrote.
        Statement one(db, QStringLiteral("UPDATE t SET v = ?1 WHERE k = 'one'"));
        one.bindUtf8(1, second);
        ASSERT_TRUE(one.run());
        ASSERT_TRUE(db.commit());
    }
    sqlite3* plain = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &plain, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    // Returns the first column of the first row. The bytes are copied before the finalize, which
    // ends the life of the pointer from sqlite3_column_blob. A statement that cannot be prepared
    // or has no row gives an empty array, which fails the comparisons below.
    const auto value = [plain](const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(plain, sql, -1, &stmt, nullptr);
        QByteArray out;
        if (sqlite3_step(stmt) == SQLITE_ROW)
            out = QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, 0)),
                             sqlite3_column_bytes(stmt, 0));
        sqlite3_finalize(stmt);
        return out;
    };
    EXPECT_EQ(value("PRAGMA integrity_check"), QByteArray("ok"));
    // Compared inside EXPECT_TRUE rather than with EXPECT_EQ, so a failure does not print
    // megabytes of text.
    EXPECT_TRUE(value("SELECT v FROM t WHERE k = 'one'") == second);
    EXPECT_TRUE(value("SELECT v FROM t WHERE k = 'two'") == first);
    sqlite3_close(plain);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-journal")));
}

TEST(StoreMessages, MissingRecordTexts)
{
    test::ScriptedDialogs dialogs;
    shell::Messages messages(dialogs);
    test::QueuedRandom random;
    // The template folder can stay empty because no database is opened; both calls only put a
    // message together from their arguments.
    NotesStore store(messages, random, QString());
    store.ShowMissingRecord(QStringLiteral("~DocsTree"));
    store.ShowMissingNodeRecord(QStringLiteral("Ideas"), QStringLiteral("K23456789"));
    EXPECT_EQ(dialogs.plainMessages,
              (QStringList{
                  QStringLiteral("Critical Failure ... Record for key: ~DocsTree ... not found!"),
                  QStringLiteral("Critical Failure trying to unlock record ... Ideas ... "
                                 "Record for key: K23456789 ... not found!")}));
}
