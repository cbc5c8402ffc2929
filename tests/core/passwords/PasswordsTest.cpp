/*
 * Sets passwords on a seeded database, then checks what is stored, which access level the prompt
 * grants when the file is opened again, and which levels AccessDenied turns away. The tests share
 * the session s and a set of test dialogs: answers and passwords are queued before the call that
 * asks for them, and the messages shown are read afterwards. The dialogs are cleared between steps
 * so that earlier messages do not count.
 */
#include "passwords/Passwords.h"
#include "database/OpenDatabase.h"
#include "session/Access.h"
#include "store/Schema.h"
#include "support/SessionFixture.h"

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::access;
using namespace quillmar::passwords;

namespace {

struct AccessFixture : test::SeededFixture
{
    void protect(const PasswordsForm& form)
    {
        // A failed ASSERT leaves only this helper, not the test that called it, so the test would
        // run on with an unprotected database.
        ASSERT_TRUE(ProtectDatabase(s, form).done());
        parts.dialogs.clear();
    }
    QString storedField(const QString& field)
    {
        // Moves NodeRS to the record that holds the passwords; the next line reads whatever record
        // NodeRS is on, so the order matters.
        s.store.FindNodeRecord(store::SpecialKey::DocsTree);
        return s.store.NodeRS.text(field);
    }
};

// Four different passwords, as a form that repeats one is refused. The capital in the owner's lets
// the tests check that case counts.
PasswordsForm fourPasswords()
{
    PasswordsForm f;
    f.owner = QStringLiteral("Owner-pw");
    f.author = QStringLiteral("author-pw");
    f.contributor = QStringLiteral("contrib-pw");
    f.reader = QStringLiteral("reader-pw");
    f.print = true;
    f.email = true;
    return f;
}

} // namespace

TEST_F(AccessFixture, PasswordsAreStoredAsHashesNeverInTheClear)
{
    protect(fourPasswords());
    const QString owner = storedField(store::Field::NodeExclusivePassword);
    // The usual encoded form of an Argon2id hash starts this way.
    EXPECT_TRUE(owner.startsWith(QStringLiteral("$argon2id$")));
    EXPECT_FALSE(owner.contains(QStringLiteral("Owner-pw")));
    const QString reader = storedField(store::Field::NodeReadPassword);
    // The reader field holds two things, the hash and, after a bar, the words for what a reader
    // may do.
    EXPECT_TRUE(reader.endsWith(QStringLiteral("|Print eMail")));
    EXPECT_FALSE(reader.contains(QStringLiteral("reader-pw")));
    EXPECT_TRUE(PasswordMatches(owner, QStringLiteral("Owner-pw")));
    EXPECT_FALSE(PasswordMatches(owner, QStringLiteral("owner-pw"))); // case matters
    // A password an older file holds in the clear still opens it.
    EXPECT_TRUE(PasswordMatches(QStringLiteral("plain"), QStringLiteral("plain")));
    EXPECT_FALSE(PasswordMatches(QStringLiteral("plain"), QStringLiteral("Plain")));
    // No stored password and nothing typed is not a match, so an empty entry cannot pass for a
    // level that has no password.
    EXPECT_FALSE(PasswordMatches(QString(), QString()));
}

TEST_F(AccessFixture, ThePromptGrantsTheLevelOfThePasswordTyped)
{
    protect(fourPasswords());
    struct Case
    {
        // One entry for each time the prompt comes up. When they run out the prompt counts as
        // closed, which is why a single wrong password gives one message and then Denied, and an
        // empty list gives Denied with no such message.
        QStringList typed;
        int level;
        int invalidMessages;
    } cases[] = {
        {{"Owner-pw"}, Owner, 0},
        {{"author-pw"}, Author, 0},
        {{"contrib-pw"}, Contributor, 0},
        {{"reader-pw"}, Reader, 0},
        {{"OWNER-PW", "nope", "Owner-pw"}, Owner, 2}, // unlimited tries
        {{"wrong"}, Denied, 1},                       // then the prompt is closed
        {{}, Denied, 0},
    };
    for (const Case& c : cases) {
        // Closes the database left open by the row before, so that each row goes through the
        // prompt from the start.
        ASSERT_EQ(database::OpenDesiredDatabase(s, QStringLiteral("~NONE")),
                  database::OpenResult::Closed);
        parts.dialogs.clear();
        for (const QString& t : c.typed)
            parts.dialogs.queuePassword(t);
        const database::OpenResult r = database::OpenDesiredDatabase(s, path);
        EXPECT_EQ(s.AccessLevel, c.level) << c.typed.join(',').toStdString();
        int invalid = 0;
        // Adds 1 for each message with this exact text. The size of the list would not do, since a
        // refusal puts its own message there too.
        for (const auto& m : parts.dialogs.messages)
            invalid += m.request.message == QLatin1String("Password entered is invalid.");
        EXPECT_EQ(invalid, c.invalidMessages);
        EXPECT_EQ(parts.dialogs.promptedFor.value(0), QStringLiteral("notes")); // the file name
        if (c.level == Denied) {
            EXPECT_EQ(r, database::OpenResult::Denied);
            // A refusal leaves nothing behind: the store is closed and the outline has no entries.
            EXPECT_FALSE(s.store.DBIsOpen);
            EXPECT_EQ(s.outline.count(), 0);
            EXPECT_EQ(parts.dialogs.messages.last().request.message,
                      QStringLiteral("Access To Database Has Been Denied!"));
            EXPECT_EQ(parts.status.statuses.last(),
                      QStringLiteral(" ... Access To Database Has Been Denied!"));
        } else {
            EXPECT_EQ(r, database::OpenResult::Opened);
            EXPECT_EQ(s.currentNode, s.outline.item(1)); // a protected database starts on the root
        }
    }
}

TEST_F(AccessFixture, ApplyRefusalsAndRemove)
{
    PasswordsForm empty;
    EXPECT_FALSE(ProtectDatabase(s, empty).done());
    EXPECT_EQ(parts.dialogs.messages.last().request.message,
              QStringLiteral("Password value must be supplied."));
    PasswordsForm same = fourPasswords();
    // Two levels with one password could not be told apart at the prompt; the form is refused and
    // the owner field stays empty.
    same.reader = same.author;
    EXPECT_FALSE(ProtectDatabase(s, same).done());
    EXPECT_TRUE(storedField(store::Field::NodeExclusivePassword).isEmpty());
    // Answers the question asked before the passwords are written; No must leave the record as it
    // was.
    parts.dialogs.queueAnswer(QStringLiteral("No"));
    EXPECT_FALSE(ProtectDatabase(s, fourPasswords()).done());
    EXPECT_TRUE(storedField(store::Field::NodeExclusivePassword).isEmpty());

    PasswordsForm none;
    none.owner = QStringLiteral("x");
    protect(none);
    EXPECT_EQ(storedField(store::Field::NodeReadPassword), QStringLiteral("|")); // the bar alone
    ASSERT_TRUE(UnprotectDatabase(s).done());
    // Removing the passwords does not change the level of the running session. It stays Owner
    // until the database is opened again, and only then becomes Unprotected.
    EXPECT_EQ(s.AccessLevel, Owner);
    EXPECT_TRUE(storedField(store::Field::NodeExclusivePassword).isEmpty());
    EXPECT_EQ(database::OpenDesiredDatabase(s, path), database::OpenResult::Opened);
    EXPECT_EQ(s.AccessLevel, Unprotected);
    EXPECT_TRUE(parts.dialogs.promptedFor.isEmpty());
}

TEST_F(AccessFixture, LevelsTable)
{
    // The session's level against the level a function asks for. An equal level passes, a lower
    // one is denied, and Unprotected passes even where Owner is required.
    struct Case
    {
        int level;
        int required;
        bool denied;
    } cases[] = {{Unprotected, Owner, false}, {Owner, Owner, false},       {Author, Owner, true},
                 {Author, Author, false},     {Contributor, Author, true}, {Reader, Author, true},
                 {Reader, Reader, false}};
    for (const Case& c : cases) {
        // Each row expects exactly one message or none, so those of the row before must go.
        parts.dialogs.clear();
        s.AccessLevel = c.level;
        EXPECT_EQ(AccessDenied(s, c.required), c.denied) << c.level << " " << c.required;
        if (c.denied) {
            ASSERT_EQ(parts.dialogs.messages.size(), 1);
            EXPECT_EQ(parts.dialogs.messages[0].request.title,
                      QStringLiteral("Access Level Checking"));
            EXPECT_EQ(parts.dialogs.messages[0].request.message,
                      QStringLiteral("Your Access Level Prohibits The Use Of This Function!"));
        } else {
            EXPECT_TRUE(parts.dialogs.messages.isEmpty());
        }
    }
}
