#pragma once
// Protected branches (see session/Sealing.h): protecting the current branch with a passphrase,
// unlocking it for this session, locking every protected branch again, and removing a
// protection. Titles stay readable; there is no way back to a note without its passphrase.

#include "session/Outcome.h"

#include <QString>

namespace quillmar::shell {
class Session;
}

namespace quillmar::protection {

// The shortest passphrase taken.
constexpr int kMinPassphraseLength = 8;

// Seals the notes of the current branch and of every branch below it with a key derived from
// passphrase, in one transaction; the branch stays unlocked for this session. Refused on a
// branch that is protected already, or inside or above one.
shell::Result ProtectBranch(shell::Session& session, const QString& passphrase);
// Opens the notes of the protection the current branch is the top of back into plain text, in
// one transaction. A wrong passphrase, or a note that cannot be opened, changes nothing.
shell::Result RemoveProtection(shell::Session& session, const QString& passphrase);
// Unlocks the protection of the current branch for this session; a wrong passphrase is told.
shell::Result UnlockBranch(shell::Session& session, const QString& passphrase);
// Forgets every unlocked key (wiped); the current note shows locked again.
void LockAll(shell::Session& session);

// The current branch's note is protected (unlocked or not).
bool CurrentIsProtected(shell::Session& session);

// A word for a passphrase's strength: "too short", "weak", "fair", "strong".
QString StrengthOf(const QString& passphrase);

// The window's commands: their passphrase questions, then the above.
void ProtectBranchCommand(shell::Session& session);
void RemoveProtectionCommand(shell::Session& session);
void UnlockBranchCommand(shell::Session& session);
void LockAllCommand(shell::Session& session);

} // namespace quillmar::protection
