#pragma once
// Protecting a database with passwords, and taking the protection off (Owner). The four
// passwords are stored as hashes in "~DocsTree" (see session/Access.h).

#include "ports/Dialogs.h"
#include "session/Outcome.h"

#include <QString>

namespace quillmar::passwords {

using PasswordsForm = shell::PasswordsForm;

// Stores the protection of form. Refused: not Owner, the Owner password empty, two passwords
// the same, or the confirmation answered No.
shell::Result ProtectDatabase(shell::Session& session, const PasswordsForm& form);
// Removes the protection (after its confirmation); the user becomes Owner.
shell::Result UnprotectDatabase(shell::Session& session);

// File / Special / Password Protection: the Passwords dialog until it is applied, removed or
// cancelled (needs Owner).
void MaintainPasswords(shell::Session& session);

// The privileges text stored after the Reader password's "|".
QString PrivilegesText(const PasswordsForm& form);
// Sets the privileges named in words ("Print Copy Word eMail", any of them) in form; returns
// the first word that names none (empty when all do).
QString ReadPrivileges(const QString& words, PasswordsForm* form);

} // namespace quillmar::passwords
