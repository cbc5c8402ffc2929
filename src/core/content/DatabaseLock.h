#pragma once
// The cooperative whole-database lock in "~DocsTreeLocking" and the stale-view check that
// keeps each copy's outline current before it changes the structure.

namespace quillmar::shell {
class Session;
}

namespace quillmar::content {

// Reads the stored tree stamp and the lock stamp; false (user told) when the record is missing.
bool GetTreeLockingData(shell::Session& session);

// Takes the lock if it is free (or still held by expectedHolder); true when this copy won.
// Test and take are one conditional update, so two copies never both win.
bool LockDBNow(shell::Session& session);
void UnlockDBNow(shell::Session& session);

// Waits until the lock can be taken and takes it; a holder unchanged for 20 pauses of 500 ms
// counts as dead and is taken over. False only when the lock record is missing.
bool BidForDBLock(shell::Session& session);

// True when another copy stored a newer structure than the one shown: the lock has then
// been released, the user told and the outline reloaded.
bool Rejected(shell::Session& session);

// The start of every structure change: the lock, unless the outline turns out stale (it has
// then been refreshed, the user told and the lock released). True when the change may go on.
bool LockForStructureChange(shell::Session& session);

// Empties the record lock mark of the record under NodeRS (unless the outline is busy).
void MarkNodeUnLocked(shell::Session& session);

// F12: takes and releases the lock, refreshing the outline when it is stale.
void GetLatestViewOfTree(shell::Session& session);

} // namespace quillmar::content
