#pragma once
// Access levels of the open database and the passwords stored in it. Passwords are kept as
// salted Argon2id hashes (libsodium crypto_pwhash_str) in the fields of "~DocsTree"; a field
// written as plain text by an older file is still accepted and replaced by its hash the next
// time protection is applied.

#include "ports/Dialogs.h"

#include <QString>
#include <functional>
#include <optional>

namespace quillmar::shell {
class Session;
}

namespace quillmar::access {

enum Level { Denied = -1, Reader = 1, Contributor = 2, Author = 3, Owner = 4, Unprotected = 5 };

// The stored protection of the open database (hashes, never the passwords themselves).
struct StoredPasswords
{
    QString owner;
    QString author;
    QString contributor;
    QString reader;
    QString readerPrivileges; // e.g. "Print Copy "
    bool isProtected() const { return !owner.isEmpty(); }
};

using PasswordsForm = shell::PasswordsForm;

// False when the level suffices; otherwise tells the user and returns true.
bool AccessDenied(shell::Session& session, int required);

QString HashPassword(const QString& password);
bool PasswordMatches(const QString& stored, const QString& typed);
// A stored password field holds a hash (not the clear text an older file kept).
bool IsPasswordHash(const QString& stored);

// Reads the four password fields of the record under NodeRS ("~DocsTree").
StoredPasswords ReadPasswords(shell::Session& session);

// The highest level whose password matches typed: Owner 4, Author 3, Contributor 2,
// Reader 1; Denied when none does.
int LevelForPassword(const StoredPasswords& stored, const QString& typed);

// Settles AccessLevel for the database being opened: 5 when unprotected, else the prompt
// (through the Dialogs port) until a password matches (its level) or the prompt is closed
// (Denied). databaseName is shown in the prompt.
int SettleAccessLevel(shell::Session& session, const QString& databaseName);

// Whether the open database's Reader privileges allow printing / copying at the current
// level (levels above Reader always may).
bool ReaderMayPrint(const shell::Session& session);
bool ReaderMayCopy(const shell::Session& session);

} // namespace quillmar::access
