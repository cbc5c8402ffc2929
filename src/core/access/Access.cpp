/*
 * Decides what a session may do with a password-protected database and maintains the four
 * passwords behind that. They live in fields of the DocsTree record, and session.Passwords holds
 * them in memory. SettleAccessLevel compares what the user types with that copy and sets
 * session.AccessLevel, which AccessDenied and the ReaderMay checks then consult. MaintainPasswords
 * runs the dialog through which protection is applied or removed; both paths write the record
 * first and change the session only once that has succeeded.
 */
#include "Access.h"

#include "content/NoteText.h"
#include "shell/Session.h"
#include "store/Schema.h"

#include <sodium.h>

namespace quillmar::access {

using namespace quillmar::store;

namespace {

// sodium_init returns 1 if it has already run and a negative number on failure, so 0 and 1 both
// count as ready. The static runs it once, and a failure holds for the life of the process.
bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Argon2 strings from crypto_pwhash_str start with this prefix, which tells them from passwords
// stored in the clear.
bool isHash(const QString& stored)
{
    return stored.startsWith(QLatin1String("$argon2"));
}

} // namespace

// Returns true when the action must not go on, after the user has been told. Levels are compared
// as numbers.
bool AccessDenied(shell::Session& session, int required)
{
    // A read-only database refuses whatever needs more than Reader, even to its owner, so this
    // comes before the level test.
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

// An empty result means either that no password was given or that hashing failed; callers that
// care must check their input. The salt is random, so hashing the same password twice gives
// different texts, and hashes cannot be compared with each other.
QString HashPassword(const QString& password)
{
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

// An empty stored password matches nothing, not even empty input, so a level without a password
// cannot be entered by pressing Enter.
bool PasswordMatches(const QString& stored, const QString& typed)
{
    if (stored.isEmpty() || !sodiumReady())
        return false;
    const QByteArray utf8 = typed.toUtf8();
    if (isHash(stored)) {
        // The stored text carries its own salt and cost settings, so hashes made with other
        // settings can still be verified.
        const QByteArray hash = stored.toLatin1();
        return crypto_pwhash_str_verify(hash.constData(), utf8.constData(), quint64(utf8.size())) ==
               0;
    }
    // A password stored in the clear by an older file: exact, case-sensitive, constant time.
    const QByteArray plain = stored.toUtf8();
    // The sizes are compared first because sodium_memcmp reads the same number of bytes from both
    // sides.
    return plain.size() == utf8.size() &&
           sodium_memcmp(plain.constData(), utf8.constData(), size_t(plain.size())) == 0;
}

// Reads whichever record NodeRS stands on, so the caller must have found the right one first.
StoredPasswords ReadPasswords(shell::Session& session)
{
    const RecordSet& rs = session.store.NodeRS;
    StoredPasswords p;
    p.owner = rs.text(Field::NodeExclusivePassword);
    p.author = rs.text(Field::NodeModifyPassword);
    p.contributor = rs.text(Field::NodeUpdatePassword);
    const QString reader = rs.text(Field::NodeReadPassword);
    // The reader field holds password and privileges in one text: "abc|Print Copy " gives the
    // password abc and the privileges "Print Copy ". Without a bar the whole text is the password
    // and there are no privileges. An Argon2 string contains no bar, so the first one ends the
    // hash.
    const qsizetype bar = reader.indexOf(QLatin1Char('|'));
    p.reader = bar < 0 ? reader : reader.left(bar);
    p.readerPrivileges = bar < 0 ? QString() : reader.mid(bar + 1);
    return p;
}

// Tries the highest level first, so a password that fits two levels grants the higher. Denied
// means that none fitted.
int LevelForPassword(const StoredPasswords& stored, const QString& typed)
{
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

// Needs session.Passwords to be filled beforehand. Without protection it returns Unprotected and
// asks nothing.
int SettleAccessLevel(shell::Session& session, const QString& databaseName)
{
    session.AccessLevel = Unprotected;
    if (!session.Passwords.isProtected())
        return session.AccessLevel;
    session.status.normalPointer();
    // Denied holds while the prompt is open, so a level exists only after a password has matched.
    session.AccessLevel = Denied;
    const bool granted = session.messages.dialogs().runPasswordPrompt(
        databaseName, [&session](const QString& typed) {
            // Runs for a password typed in the prompt: false reports it as wrong, true accepts it
            // after the level has been stored.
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

// Builds the part of the reader field from the bar on. Print and email give "|Print eMail"; no
// privileges give the bar alone.
QString PrivilegesText(const PasswordsForm& form)
{
    QString text = QStringLiteral("|");
    if (form.print)
        text += QStringLiteral("Print ");
    if (form.copy)
        text += QStringLiteral("Copy ");
    if (form.word)
        text += QStringLiteral("Word ");
    if (form.email)
        text += QStringLiteral("eMail");
    return text;
}

// Returns false with the record and session unchanged if a check fails, the user declines or the
// write fails.
bool ApplyPasswordProtection(shell::Session& session, const PasswordsForm& form)
{
    if (form.owner.isEmpty()) {
        session.messages.inform(QStringLiteral("Password"),
                                QStringLiteral("Password Protecting A Database"),
                                QStringLiteral("Password value must be supplied."));
        return false;
    }
    // The prompt grants the level of the password typed: two levels cannot share one.
    const QString given[] = {form.owner, form.author, form.contributor, form.reader};
    // Compares the typed texts, as salted hashes of equal passwords would differ. Blank entries
    // are skipped, so several levels may go without a password.
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            if (!given[i].isEmpty() && given[i] == given[j]) {
                session.messages.inform(
                    QStringLiteral("Password"), QStringLiteral("Password Protecting A Database"),
                    QStringLiteral("The four passwords must all be different."));
                return false;
            }
    if (!session.messages.ask(
            QStringLiteral("Password"), QStringLiteral("Password Protection"),
            QStringLiteral("You are about to apply Pasword protection ... Are you sure?")))
        return false;
    NotesStore& st = session.store;
    // Also moves NodeRS to the record that is edited below.
    if (!st.FindNodeRecord(SpecialKey::DocsTree)) {
        st.ShowMissingRecord(SpecialKey::DocsTree);
        return false;
    }
    StoredPasswords p;
    p.owner = HashPassword(form.owner);
    p.author = HashPassword(form.author);
    p.contributor = HashPassword(form.contributor);
    p.reader = HashPassword(form.reader);
    // Drops the leading bar, to match the form ReadPasswords gives.
    p.readerPrivileges = PrivilegesText(form).mid(1);
    // form.owner is known not to be empty, so an empty hash means hashing failed. Nothing has been
    // written yet.
    if (p.owner.isEmpty()) {
        st.ShowAccessFailure(QStringLiteral("The password could not be protected."));
        return false;
    }
    st.NodeRS.edit();
    st.NodeRS.setValue(Field::NodeExclusivePassword, p.owner);
    st.NodeRS.setValue(Field::NodeModifyPassword, p.author);
    st.NodeRS.setValue(Field::NodeUpdatePassword, p.contributor);
    // The bar is written even without a reader password: "|Print " reads back as an empty password
    // with the privilege Print.
    st.NodeRS.setValue(Field::NodeReadPassword, p.reader + PrivilegesText(form));
    if (!st.NodeRS.update()) {
        st.ShowAccessFailure(st.NodeRS.errorText());
        return false;
    }
    // Comes after the successful update, so the session does not hold passwords the record lacks.
    session.Passwords = p;
    return true;
}

bool RemovePasswordProtection(shell::Session& session)
{
    if (!session.messages.ask(
            QStringLiteral("Password"), QStringLiteral("Removing Password"),
            QStringLiteral("You are about to Remove the Password ... Are you sure?")))
        return false;
    NotesStore& st = session.store;
    if (!st.FindNodeRecord(SpecialKey::DocsTree)) {
        st.ShowMissingRecord(SpecialKey::DocsTree);
        return false;
    }
    st.NodeRS.edit();
    // Clearing the reader field removes its privileges along with the password.
    for (const QString& f : {Field::NodeExclusivePassword, Field::NodeModifyPassword,
                             Field::NodeUpdatePassword, Field::NodeReadPassword})
        st.NodeRS.setValue(f, QStringLiteral(""));
    if (!st.NodeRS.update()) {
        st.ShowAccessFailure(st.NodeRS.errorText());
        return false;
    }
    session.Passwords = StoredPasswords();
    session.AccessLevel = Owner;
    return true;
}

void MaintainPasswords(shell::Session& session)
{
    // The order matters: AccessDenied may show a message, so it is asked last, once the edits are
    // settled and a database is open.
    if (!content::CheckEdits(session) || !session.store.DBIsOpen || AccessDenied(session, Owner))
        return;
    shell::PasswordsDialogData data;
    // The outline may have no first item; the caption then ends without a title.
    const outline::Node* root = session.outline.item(1);
    data.caption = QStringLiteral("Passwords For ... ") + (root ? root->text() : QString());
    data.isProtected = session.Passwords.isProtected();
    const QString& privileges = session.Passwords.readerPrivileges;
    data.form.print = privileges.contains(QLatin1String("Print"));
    data.form.copy = privileges.contains(QLatin1String("Copy"));
    data.form.word = privileges.contains(QLatin1String("Word"));
    data.form.email = privileges.contains(QLatin1String("eMail"));
    // The dialog's result is also its next input, so after a refused or failed attempt it opens
    // again with what it returned. Cancel or a success leaves the loop.
    for (;;) {
        data = session.messages.dialogs().runPasswordsDialog(data);
        if (data.action == shell::PasswordsDialogData::Action::Cancel)
            return;
        if (data.action == shell::PasswordsDialogData::Action::Remove) {
            if (RemovePasswordProtection(session))
                return;
            continue;
        }
        if (ApplyPasswordProtection(session, data.form))
            return;
    }
}

// Levels above Reader may print whatever the privileges say. For a reader the word must be in the
// text, in the same case PrivilegesText writes it.
bool ReaderMayPrint(const shell::Session& session)
{
    return session.AccessLevel > Reader ||
           session.Passwords.readerPrivileges.contains(QLatin1String("Print"));
}

// Works as ReaderMayPrint does, with the word Copy.
bool ReaderMayCopy(const shell::Session& session)
{
    return session.AccessLevel > Reader ||
           session.Passwords.readerPrivileges.contains(QLatin1String("Copy"));
}

} // namespace quillmar::access
