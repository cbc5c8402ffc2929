// What only a notes database on a PostgreSQL server has: its address, its failures, copies
// between file and server, and a connection that goes away.
#include "ports/Messages.h"
#include "store/Locations.h"
#include "store/NotesStore.h"
#include "store/PostgresEngine.h"
#include "store/Schema.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::store;

namespace {

// Every record of the open database as text, in key order.
QStringList allRecords(Database& db)
{
    QStringList columns;
    EXPECT_TRUE(db.tableColumns(NotesTable(), &columns)) << db.errorText().toStdString();
    QStringList quoted;
    for (const QString& c : std::as_const(columns))
        quoted << quoteIdentifier(c);
    Statement read(db, QStringLiteral("SELECT ") + quoted.join(QStringLiteral(", ")) +
                           QStringLiteral(" FROM DocumentsTreeNodes"));
    QStringList rows;
    while (read.step() == Statement::Step::Row) {
        QStringList row;
        for (int c = 0; c < int(columns.size()); ++c)
            row << (read.isNull(c) ? QStringLiteral("<null>") : read.text(c));
        rows << row.join(QLatin1Char('|'));
    }
    rows.sort();
    return rows;
}

struct ServerStore : ::testing::Test
{
    test::TempDir dir;
    test::ScriptedDialogs dialogs;
    shell::Messages messages{dialogs};
    test::QueuedRandom random{{0.25}};
    NotesStore store{messages, random, test::programFolder()};

    void SetUp() override { QUILLMAR_NEED_SERVER(); }
};

} // namespace

TEST(ServerAddresses, AreReadAndPasswordsInThemRefused)
{
    struct Case
    {
        QString address;
        QString schema;
        bool usable;
    };
    const Case cases[] = {
        {QStringLiteral("postgresql://ann@db.example:5433/team?schema=notes"),
         QStringLiteral("notes"), true},
        {QStringLiteral("postgresql://ann@db.example/team"), QStringLiteral("public"), true},
        {QStringLiteral("postgres://ann@/team?host=/run/pg&schema=My%20Notes&sslmode=require"),
         QStringLiteral("My Notes"), true},
        {QStringLiteral("postgresql://ann:secret@db.example/team"), QString(), false},
        {QStringLiteral("postgresql://ann@db.example/team?password=secret"), QString(), false},
        {QStringLiteral("postgresql://ann@db.example/team?schema="), QString(), false},
        {QStringLiteral("postgresql://ann@db.example/team?nonsense=1"), QString(), false},
    };
    for (const Case& c : cases) {
        const ServerAddress address = ParseServerAddress(c.address);
        EXPECT_EQ(address.error.isEmpty(), c.usable) << c.address.toStdString();
        if (c.usable) {
            EXPECT_EQ(address.schema, c.schema) << c.address.toStdString();
        }
        EXPECT_FALSE(address.conninfo.contains(QStringLiteral("schema=")));
    }
    EXPECT_TRUE(ParseServerAddress(cases[3].address).error.contains(QStringLiteral(".pgpass")));
    EXPECT_TRUE(IsServerAddress(cases[0].address));
    EXPECT_FALSE(IsServerAddress(QStringLiteral("/home/ann/postgresql.xrd")));
    EXPECT_EQ(LocationBaseName(cases[0].address), QStringLiteral("notes"));
}

TEST(ServerFailures, AnUnreachableServerOrAPasswordInTheAddressIsToldAndNothingOpens)
{
    test::TempDir dir;
    test::ScriptedDialogs dialogs;
    shell::Messages messages(dialogs);
    test::QueuedRandom random;
    NotesStore store(messages, random, test::programFolder());
    const QString nowhere =
        QStringLiteral("postgresql://ann@/team?host=") + dir.path() + QStringLiteral("&schema=n");
    EXPECT_EQ(store.OpenOrCreateDatabase(nowhere), NotesStore::OpenOutcome::Failed);
    ASSERT_EQ(dialogs.plainMessages.size(), 1);
    EXPECT_TRUE(dialogs.plainMessages[0].startsWith(
        QStringLiteral("DB Open Failure ... the database server cannot be reached or refused the "
                       "login: ")))
        << dialogs.plainMessages[0].toStdString();
    EXPECT_FALSE(store.DBIsOpen);

    EXPECT_EQ(
        store.OpenOrCreateDatabase(QStringLiteral("postgresql://ann:pw@/team?host=") + dir.path()),
        NotesStore::OpenOutcome::Failed);
    ASSERT_EQ(dialogs.plainMessages.size(), 2);
    EXPECT_TRUE(dialogs.plainMessages[1].contains(QStringLiteral("holds a password")));
    EXPECT_FALSE(dialogs.plainMessages[1].contains(QStringLiteral("pw@")));
}

TEST_F(ServerStore, CopiesGoFromFileToServerAndBackWithEveryRecord)
{
    const QString file = dir.file(QStringLiteral("notes.xrd"));
    ASSERT_EQ(store.OpenOrCreateDatabase(file), NotesStore::OpenOutcome::Created);
    // Records of every shape: Null and empty fields, quotes, long and non-Latin text, a favorite.
    ASSERT_TRUE(store.FindNodeRecord(QStringLiteral("K1")) || store.NodeRS.isOpen());
    ASSERT_TRUE(store.AddRecord(store.NodeRS, QStringLiteral("K1"),
                                {{Field::NodeTitle, QStringLiteral("Bob's \"notes\" ½ 漢字")},
                                 {Field::NodeDocumentDescription, QString(20000, QChar(u'ß'))},
                                 {Field::NodeUserFields, QStringLiteral("")}}));
    ASSERT_TRUE(store.AddAccessListRecord(QStringLiteral("Fav"), QStringLiteral("d"),
                                          QStringLiteral("u"), QStringLiteral("a")));
    const QStringList before = allRecords(store.NotesDB);

    const QString server = test::NewServerLocation();
    QString why;
    ASSERT_TRUE(CopyNotesDatabase(store.NotesDB, server, test::programFolder(), &why))
        << why.toStdString();
    // A second copy onto the same schema is refused: a team's database is never overwritten.
    EXPECT_FALSE(CopyNotesDatabase(store.NotesDB, server, test::programFolder(), &why));
    EXPECT_EQ(why, QStringLiteral("a notes database is already there"));

    NotesStore onServer(messages, random, test::programFolder());
    ASSERT_EQ(onServer.OpenOrCreateDatabase(server), NotesStore::OpenOutcome::Opened);
    EXPECT_EQ(allRecords(onServer.NotesDB), before);
    ASSERT_TRUE(onServer.FindFavorite(QStringLiteral("Fav")));

    const QString back = dir.file(QStringLiteral("back.xrd"));
    ASSERT_TRUE(CopyNotesDatabase(onServer.NotesDB, back, test::programFolder(), &why))
        << why.toStdString();
    Database copy;
    ASSERT_TRUE(copy.open(back, Database::Mode::ReadOnly));
    EXPECT_EQ(allRecords(copy), before);
    EXPECT_FALSE(QFile::exists(back + QStringLiteral(".part")));
    EXPECT_TRUE(dialogs.allTexts().isEmpty()) << dialogs.allTexts().join('\n').toStdString();
}

TEST_F(ServerStore, ALostConnectionRollsBackItsTransactionAndTheNextCommandReconnects)
{
    const QString server = test::NewServerLocation();
    ASSERT_EQ(store.OpenOrCreateDatabase(server), NotesStore::OpenOutcome::Created);
    Database killer;
    ASSERT_TRUE(killer.open(server, Database::Mode::ReadWrite));
    // Ends the store's own connection only: other tests use the same server beside this one.
    const auto dropOthers = [&] {
        long long pid = 0;
        {
            Statement own(store.NotesDB, QStringLiteral("SELECT pg_backend_pid()"));
            ASSERT_EQ(own.step(), engine::Step::Row) << store.NotesDB.errorText().toStdString();
            pid = own.integer(0);
        }
        ASSERT_NE(pid, 0);
        Statement end(killer, QStringLiteral("SELECT pg_terminate_backend(?)"));
        end.bind(1, pid);
        ASSERT_EQ(end.step(), engine::Step::Row) << killer.errorText().toStdString();
    };

    {
        Transaction transaction(store.NotesDB);
        ASSERT_TRUE(transaction.isActive());
        Statement insert(
            store.NotesDB,
            QStringLiteral("INSERT INTO DocumentsTreeNodes (NodeKeyValue) VALUES (?)"));
        insert.bind(1, QStringLiteral("K-half"));
        ASSERT_TRUE(insert.run());
        dropOthers();
        EXPECT_FALSE(transaction.commit());
        EXPECT_TRUE(store.NotesDB.errorText().contains(QStringLiteral("connection")))
            << store.NotesDB.errorText().toStdString();
    }
    // The next command finds a new connection and nothing of the half-done one.
    EXPECT_FALSE(store.FindNodeRecord(QStringLiteral("K-half")));
    EXPECT_TRUE(store.FindNodeRecord(SpecialKey::DocsTreeDevelopment));
    dropOthers();
    EXPECT_TRUE(store.WriteNodeFields(SpecialKey::DocsTreeDevelopment,
                                      {{Field::NodeTitle, QStringLiteral("after")}}));
    EXPECT_TRUE(store.FindNodeRecord(SpecialKey::DocsTreeDevelopment));
    EXPECT_EQ(store.NodeRS.text(Field::NodeTitle), QStringLiteral("after"));
}

TEST_F(ServerStore, ATextTheServerCannotHoldIsRefusedNotCut)
{
    ASSERT_EQ(store.OpenOrCreateDatabase(test::NewServerLocation()),
              NotesStore::OpenOutcome::Created);
    QString withNul = QStringLiteral("before");
    withNul += QChar(0);
    withNul += QStringLiteral("after");
    EXPECT_FALSE(
        store.WriteNodeFields(SpecialKey::DocsTreeDevelopment, {{Field::NodeTitle, withNul}}));
    ASSERT_TRUE(store.FindNodeRecord(SpecialKey::DocsTreeDevelopment));
    EXPECT_EQ(store.NodeRS.text(Field::NodeTitle), QStringLiteral("Freeform"));
}

TEST_F(ServerStore, APasswordTheServerWantsIsAskedAndKeptInMemoryOnly)
{
    const QString location = test::NewServerLocationWithPassword();
    // Nobody to give it: refused, naming where a script keeps it.
    EXPECT_EQ(store.OpenOrCreateDatabase(location), NotesStore::OpenOutcome::Failed);
    ASSERT_FALSE(dialogs.plainMessages.isEmpty());
    EXPECT_TRUE(dialogs.plainMessages.last().contains(QStringLiteral("~/.pgpass")));

    // A wrong password is told and asked again; the right one opens (here: creates).
    dialogs.plainMessages.clear();
    dialogs.queuePassword(QStringLiteral("wrong"));
    dialogs.queuePassword(test::TestServerPassword());
    EXPECT_EQ(store.OpenOrCreateDatabase(location), NotesStore::OpenOutcome::Created);
    EXPECT_EQ(dialogs.serverPromptedFor, (QStringList{location, location}));
    EXPECT_EQ(dialogs.promptedFor, QStringList()); // not the database's own password prompt
    ASSERT_EQ(dialogs.plainMessages.size(), 1);
    EXPECT_TRUE(dialogs.plainMessages[0].contains(QStringLiteral("password authentication failed")))
        << dialogs.plainMessages[0].toStdString();
    EXPECT_FALSE(store.OpenDBPath.contains(test::TestServerPassword()));

    // Later opens in this run need no second asking.
    store.CloseDatabase();
    NotesStore other(messages, random, test::programFolder());
    EXPECT_EQ(other.OpenOrCreateDatabase(location), NotesStore::OpenOutcome::Opened);
    EXPECT_EQ(dialogs.serverPromptedFor.size(), 2);
}
