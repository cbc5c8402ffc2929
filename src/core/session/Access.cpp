/*
 * Settles what the user of the open database may do. ReadPasswords splits the stored fields,
 * SettleAccessLevel turns a typed password into session.AccessLevel by way of LevelForPassword and
 * PasswordMatches, and AccessDenied and the two Reader checks compare against that level
 * afterwards. SettleAccessLevel works from session.Passwords, so these must be filled before it
 * runs.
 */
#include "Access.h"

#include "NoteText.h"
#include "Session.h"
#include "store/Schema.h"

#include <sodium.h>

namespace quillmar::access {

using namespace quillmar::store;

namespace {

// sodium_init gives 1 when the library is already set up, so anything from 0 up counts as ready.
// The static keeps the first answer for the whole run, a failure included.
bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

bool IsPasswordHash(const QString& stored)
{
    return stored.startsWith(QLatin1String("$argon2"));
}

bool AccessDenied(shell::Session& session, int required)
{
    // Comes before the level test: a read-only store refuses everything above Reader, even to an
    // Owner or in an unprotected database, and the user is told that reason instead of the level.
    if (required > Reader && session.store.DBIsOpen && session.store.ReadOnly) {
        session.store.ShowReadOnly();
        return true;
    }
    if (session.AccessLevel >= required)
        return false;
    session.messages.inform(
        QStringLiteral("Password"), QStringLiteral("Access Level Checking"),
        QStringLiteral("Your Access Level Prohibits The Use Of This Function!"));
    return true;
}

QString HashPassword(const QString& password)
{
    // A null result means an empty password as well as a failed hash; the caller cannot tell them
    // apart from the result.
    if (password.isEmpty() || !sodiumReady())
        return QString();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), quint64(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return QString();
    return QString::fromLatin1(out);
}

bool PasswordMatches(const QString& stored, const QString& typed)
{
    // A level without a stored password is matched by nothing, not even by an empty entry.
    if (stored.isEmpty() || !sodiumReady())
        return false;
    const QByteArray utf8 = typed.toUtf8();
    if (IsPasswordHash(stored)) {
        const QByteArray hash = stored.toLatin1();
        return crypto_pwhash_str_verify(hash.constData(), utf8.constData(), quint64(utf8.size())) ==
               0;
    }
    // A password stored in the clear by an older file: exact, case-sensitive, constant time.
    const QByteArray plain = stored.toUtf8();
    // The sizes must agree first, because sodium_memcmp reads the same number of bytes from both.
    return plain.size() == utf8.size() &&
           sodium_memcmp(plain.constData(), utf8.constData(), size_t(plain.size())) == 0;
}

StoredPasswords ReadPasswords(shell::Session& session)
{
    const RecordSet& rs = session.store.NodeRS;
    StoredPasswords p;
    p.owner = rs.text(Field::NodeExclusivePassword);
    p.author = rs.text(Field::NodeModifyPassword);
    p.contributor = rs.text(Field::NodeUpdatePassword);
    const QString reader = rs.text(Field::NodeReadPassword);
    // "abc|Print Copy " gives the password "abc" and the privileges "Print Copy "; without a bar
    // the whole field is the password.
    const qsizetype bar = reader.indexOf(QLatin1Char('|'));
    p.reader = bar < 0 ? reader : reader.left(bar);
    p.readerPrivileges = bar < 0 ? QString() : reader.mid(bar + 1);
    return p;
}

int LevelForPassword(const StoredPasswords& stored, const QString& typed)
{
    // Tested from the highest level down, so one password stored for two levels grants the higher.
    if (PasswordMatches(stored.owner, typed))
        return Owner;
    if (PasswordMatches(stored.author, typed))
        return Author;
    if (PasswordMatches(stored.contributor, typed))
        return Contributor;
    if (PasswordMatches(stored.reader, typed))
        return Reader;
    return Denied;
}

int SettleAccessLevel(shell::Session& session, const QString& databaseName)
{
    session.AccessLevel = Unprotected;
    if (!session.Passwords.isProtected())
        return session.AccessLevel;
    session.status.normalPointer();
    // Denied stands while the prompt is open; only a matching password replaces it.
    session.AccessLevel = Denied;
    const bool granted = session.messages.dialogs().runPasswordPrompt(
        databaseName, [&session](const QString& typed) {
            const int level = LevelForPassword(session.Passwords, typed);
            if (level == Denied) {
                session.messages.inform(QStringLiteral("Password"),
                                        QStringLiteral("Gaining Access To A Protected Database"),
                                        QStringLiteral("Password entered is invalid."));
                return false;
            }
            session.AccessLevel = level;
            return true;
        });
    if (!granted)
        session.AccessLevel = Denied;
    return session.AccessLevel;
}

bool ReaderMayPrint(const shell::Session& session)
{
    return session.AccessLevel > Reader ||
           session.Passwords.readerPrivileges.contains(QLatin1String("Print"));
}

bool ReaderMayCopy(const shell::Session& session)
{
    return session.AccessLevel > Reader ||
           session.Passwords.readerPrivileges.contains(QLatin1String("Copy"));
}

} // namespace quillmar::access
