#pragma once
// Loading the outline from the stored tree structure text and storing it back, with the
// backup record and the stamp that tells other copies of the program about a new structure.

#include "store/NotesStore.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace quillmar::outline {
class Node;
}
namespace quillmar::shell {
class Session;
class Progress;
} // namespace quillmar::shell

namespace quillmar::outline {

// A branch walked in pre-order: start's key and node, then its descendants'.
struct BranchList
{
    QStringList keys;
    std::vector<Node*> nodes;
    bool hasSubBranches = false; // a node below start has children
};
// withKeys false leaves keys empty (a walk of a million nodes need not copy their keys).
BranchList WalkBranch(Node* start, qsizetype sizeHint = 0, bool withKeys = true);

// The walk of start, returned to the caller; the session keeps its nodes too as BranchNodes.
BranchList BuildBranchList(shell::Session& session, Node* start, bool withKeys = true);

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

// Rebuilds the outline from a tree structure text, recovering from "~DocsTreeBAK" when the
// text is empty or damaged. When both are damaged (or the first entry names no record) the
// outline is rebuilt around the file's root record from what can be read, with every other
// record under "Recovered Branches", and counted as a change to store; the outline stays
// empty only when the file has no root record either. TreeStamp becomes session.StoredTreeStamp,
// which callers read before the text (ReadStoredTree does both in that order).
// The text as stored (UTF-8) is read in place, without decoding it first.
void LoadDatabaseBlob(shell::Session& session, QByteArray treeUtf8);
void LoadDatabaseBlob(shell::Session& session, const QString& treeText);

// A structure text that reads to its end without damage.
bool ReadsCleanly(const QString& text);

// Puts node records that no branch of the outline lists under "Recovered Branches" (made
// under the root when needed); returns how many. A record written ahead of the stored outline
// (another copy's branch whose outline is still to come, see WrittenAhead.h) is left alone,
// unless this copy wrote it.
int RecoverUnlistedRecords(shell::Session& session);
// "  ** ... Loading Selected Database .... " + percent + "% Completed."
QString LoadProgressText(int percent);

// Tells the user how many branches went under "Recovered Branches".
void TellRecoveredBranches(shell::Session& session, int count);
// Tells the user that a damaged outline was rebuilt: recovered branches went under
// "Recovered Branches", dropped entries named no record.
void TellDamagedOutline(shell::Session& session, int recovered, int dropped);

// Reads the stored stamp, then the structure text and the kept position key; false when
// "~DocsTree" is missing (the user is told).
bool ReadStoredTree(shell::Session& session, QByteArray* treeUtf8);
bool ReadStoredTree(shell::Session& session, QString* treeText);

// ReadStoredTree then LoadDatabaseBlob: the outline of the open database; false when there
// is no structure to load or nothing could be loaded.
bool LoadStoredOutline(shell::Session& session);

// Reloads the outline of the open database and makes the root current.
void RefreshTreeNow(shell::Session& session);

} // namespace quillmar::outline
