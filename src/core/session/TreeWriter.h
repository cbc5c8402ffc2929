#pragma once
// Storing the outline as the tree structure text, with the backup record and the stamp that
// tells other copies of the program about a new structure; the save rule and the close rule.

#include "BranchList.h"
#include "store/NotesStore.h"

#include <QString>

namespace quillmar::outline {
class Node;
}
namespace quillmar::shell {
class Session;
class Progress;
} // namespace quillmar::shell

namespace quillmar::outline {

// The tree structure text of the listed nodes, in that order. Sets each node's tag to "E" or
// "C" from its expansion. Empty when an entry cannot be written (see TreeText).
QString SaveDatabaseBlob(shell::Session& session, const BranchList& list, bool* ok = nullptr);
// The same text as the UTF-8 it is stored as; progress, when given, steps by entry.
QByteArray SaveDatabaseBlobUtf8(shell::Session& session, const BranchList& list, bool* ok = nullptr,
                                shell::Progress* progress = nullptr);

enum class StoreResult {
    Stored,
    Stale,   // another copy stored or holds the lock: nothing written, the outline reloaded
    Failed,  // nothing written (user told); the outline was brought back to what is stored
    Refused, // nothing to store: no database, an empty outline, or a damaged one (told)
};

// Writes the whole outline to "~DocsTree", then "~DocsTreeBAK", then the stamp in
// "~DocsTreeLocking", as one transaction, and only while no other copy holds the lock (this
// copy's own lock is still its own) and the stored stamp is still the one this outline was
// loaded or stored with. Otherwise nothing is written and the stale-view road is taken.
// After a store, the records of deleted branches (PendingRecordDeletes) are deleted.
StoreResult StoreTree(shell::Session& session);
inline bool StoreTreeInDB(shell::Session& session)
{
    return StoreTree(session) == StoreResult::Stored;
}

// Writes a branch's record (type "Branch", the title, dates, empty fields, then extra in place
// of the defaults of the same name) at once; false on an engine failure (NodeRS says why).
bool WriteBranchRecord(shell::Session& session, const QString& key, const QString& title,
                       const store::NotesStore::FieldValues& extra = {});

// Writes the record of a new branch: with the store the change makes, in its transaction,
// when the change will be stored at once (an interruption never leaves one without the
// other); at once otherwise. False when an immediate write failed (the user was told).
bool AddBranchRecord(shell::Session& session, const QString& key, const QString& title);

// The save rule, after a structure change: count it, store when the interval is reached.
// False when the store did not happen (stale or failed): the outline has then been reloaded,
// so no node pointer of the command is valid any more.
bool CountTreeChange(shell::Session& session);
// Told when new branches' notes would be sealed under a protection that is locked now.
QString LockedProtectionText();
// The close rule, while the outline still exists: store pending changes under the lock.
// False when they could not be stored (the user was told).
bool StoreTreeBeforeClose(shell::Session& session);

} // namespace quillmar::outline
