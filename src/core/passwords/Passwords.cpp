/*
 * Sets, changes and removes the four passwords of a database, together with the Reader's
 * privileges. The commands and the dialog loop all pass ownerMay first and then share
 * applyProtection and removeProtection. Each of these asks for confirmation, writes the fields of
 * the "~DocsTree" record, and updates the session only after that write succeeded, so memory and
 * database stay in step. PrivilegesText and ReadPrivileges turn the privilege boxes into words and
 * back.
 */
#include "Passwords.h"

#include "session/Access.h"
#include "session/NoteText.h"
#include "session/Session.h"
#include "store/Schema.h"

namespace quillmar::passwords {

using namespace quillmar::access;
using namespace quillmar::store;

QString PrivilegesText(const PasswordsForm& form)
{
    // Print and Word alone give "|Print Word ", with a trailing space; no privileges give just
    // "|".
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

namespace {

bool applyProtection(shell::Session& session, const PasswordsForm& form)
{
    if (form.owner.isEmpty()) {
        session.messages.inform(QStringLiteral("Password"),
                                QStringLiteral("Password Protecting A Database"),
                                QStringLiteral("Password value must be supplied."));
        return false;
    }
    // Only hashes are stored, so a box left empty keeps its level's stored password; removing
    // one is asked for on its own.
    const StoredPasswords& stored = session.Passwords;
    // Same order as the typed passwords below: Owner, Author, Contributor, Reader. The Owner slot
    // stays empty because an Owner password must be typed each time. A level marked for removal is
    // empty too, so its old password may be given to another level.
    const QString kept[] = {QString(), form.removeAuthor ? QString() : stored.author,
                            form.removeContributor ? QString() : stored.contributor,
                            form.removeReader ? QString() : stored.reader};
    // The prompt grants the level of the password typed: two levels cannot share one.
    const QString given[] = {form.owner, form.author, form.contributor, form.reader};
    bool shared = false;
    // Each typed password is compared with the other three levels: as text where a new one was
    // typed, against the stored one where the box was left empty. Typing "abc" for Owner while the
    // kept Author password is "abc" is refused, although the Author box is empty. Two kept
    // passwords are not compared with each other.
    for (int i = 0; i < 4; ++i) {
        if (given[i].isEmpty())
            continue;
        for (int j = 0; j < 4; ++j) {
            if (j == i)
                continue;
            if (given[j].isEmpty() ? PasswordMatches(kept[j], given[i]) : given[i] == given[j])
                shared = true;
        }
    }
    if (shared) {
        session.messages.inform(QStringLiteral("Password"),
                                QStringLiteral("Password Protecting A Database"),
                                QStringLiteral("The four passwords must all be different."));
        return false;
    }
    // Asked after the checks, so the user confirms only a form that passed them.
    if (!session.messages.ask(
            QStringLiteral("Password"), QStringLiteral("Password Protection"),
            QStringLiteral("You are about to apply Pasword protection ... Are you sure?")))
        return false;
    NotesStore& st = session.store;
    // A kept password an older file stored in the clear is stored as its hash now.
    const auto hashOrKept = [](const QString& typed, const QString& keep) {
        if (!typed.isEmpty())
            return HashPassword(typed);
        // An empty password stays empty instead of being hashed, which keeps a level without a
        // password recognisable.
        return keep.isEmpty() || IsPasswordHash(keep) ? keep : HashPassword(keep);
    };
    StoredPasswords p;
    p.owner = HashPassword(form.owner);
    p.author = hashOrKept(form.author, kept[1]);
    p.contributor = hashOrKept(form.contributor, kept[2]);
    p.reader = hashOrKept(form.reader, kept[3]);
    // The session holds the words without the leading "|", the form ReadPrivileges expects; the
    // stored field keeps the bar as the divider after the Reader's hash.
    p.readerPrivileges = PrivilegesText(form).mid(1);
    // The typed Owner password was not empty, so an empty result means hashing failed. Nothing has
    // been written yet.
    if (p.owner.isEmpty()) {
        st.ShowAccessFailure(QStringLiteral("The password could not be protected."));
        return false;
    }
    if (!st.WriteNodeFields(SpecialKey::DocsTree,
                            {{Field::NodeExclusivePassword, p.owner},
                             {Field::NodeModifyPassword, p.author},
                             {Field::NodeUpdatePassword, p.contributor},
                             {Field::NodeReadPassword, p.reader + PrivilegesText(form)}}))
        return false;
    session.Passwords = p;
    return true;
}

// Clears the same four fields that applyProtection fills, the Reader's privileges going with the
// Reader password. Answering No or a failed write leaves the session as it was.
bool removeProtection(shell::Session& session)
{
    if (!session.messages.ask(
            QStringLiteral("Password"), QStringLiteral("Removing Password"),
            QStringLiteral("You are about to Remove the Password ... Are you sure?")))
        return false;
    const QString empty = QStringLiteral("");
    if (!session.store.WriteNodeFields(SpecialKey::DocsTree, {{Field::NodeExclusivePassword, empty},
                                                              {Field::NodeModifyPassword, empty},
                                                              {Field::NodeUpdatePassword, empty},
                                                              {Field::NodeReadPassword, empty}}))
        return false;
    session.Passwords = StoredPasswords();
    session.AccessLevel = Owner;
    return true;
}

// The checks of every protection command: the note saved, a database open, Owner.
bool ownerMay(shell::Session& session)
{
    // The order matters: a note that could not be saved, or no open database, ends the command
    // before the access level is tested.
    return content::CheckEdits(session) && session.store.DBIsOpen && !AccessDenied(session, Owner);
}

} // namespace

shell::Result ProtectDatabase(shell::Session& session, const PasswordsForm& form)
{
    const shell::CommandScope scope(session);
    return scope.doneIf(ownerMay(session) && applyProtection(session, form));
}

shell::Result UnprotectDatabase(shell::Session& session)
{
    const shell::CommandScope scope(session);
    return scope.doneIf(ownerMay(session) && removeProtection(session));
}

// Stops at the first unknown word; privileges named before it stay set. Flags are only switched
// on, so the caller passes a form with them off. Empty parts are skipped, which absorbs the
// trailing space PrivilegesText can leave.
QString ReadPrivileges(const QString& words, PasswordsForm* form)
{
    for (const QString& w : words.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (w == QLatin1String("Print"))
            form->print = true;
        else if (w == QLatin1String("Copy"))
            form->copy = true;
        else if (w == QLatin1String("Word"))
            form->word = true;
        else if (w == QLatin1String("eMail"))
            form->email = true;
        else
            return w;
    }
    return QString();
}

void MaintainPasswords(shell::Session& session)
{
    if (!ownerMay(session))
        return;
    shell::PasswordsDialogData data;
    const outline::Node* root = session.outline.item(1);
    data.caption = QStringLiteral("Passwords For ... ") + (root ? root->text() : QString());
    data.isProtected = session.Passwords.isProtected();
    ReadPrivileges(session.Passwords.readerPrivileges, &data.form);
    for (;;) {
        // The returned data is passed in again on the next round, so after a refusal, a failed
        // write or a No the dialog receives what the user had entered.
        data = session.messages.dialogs().runPasswordsDialog(data);
        if (data.action == shell::PasswordsDialogData::Action::Cancel)
            return;
        if (data.action == shell::PasswordsDialogData::Action::Remove) {
            if (removeProtection(session))
                return;
            continue;
        }
        if (applyProtection(session, data.form))
            return;
    }
}

} // namespace quillmar::passwords
