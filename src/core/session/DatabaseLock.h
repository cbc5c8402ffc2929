#pragma once
// The cooperative whole-database lock in "~DocsTreeLocking" and the stale-view check that
// keeps each copy's outline current before it changes the structure.

#include <QString>

namespace quillmar::shell {
class Session;
}

namespace quillmar::content {

// A stamp field read as a number from the start of its text; no number reads as 0.
double StampNumber(const QString& text);

// Two stamps are the same moment (within the tolerance every stamp compare uses).
bool SameStamp(double a, double b);

// Reads the stored tree stamp and the lock stamp (a missing record reads as a free lock and
// stamp 0: it is made when the lock is first taken). False when the engine failed (told).
bool GetTreeLockingData(shell::Session& session);

// The outcome of one conditional write of the lock field.
enum class LockWrite {
    Done,   // written
    Lost,   // no row matched: another copy holds (or took) the lock
    Failed, // the engine failed (disk full, read-only, gone); the user has been told
};

// Takes the lock if it is free; Done when this copy won. Test and take are one conditional
// update, so two copies never both win. The value written is unique to this holder.
LockWrite LockDBNow(shell::Session& session);
// Releases the lock only while it is still this copy's own.
void UnlockDBNow(shell::Session& session);
// While this copy holds the lock and has not written it for a few seconds, writes a new
// stamp (a waiting copy then sees a live holder). False when the lock was taken over.
bool KeepDBLock(shell::Session& session);
// The lock field still holds this copy's own value (read now).
bool HoldsDBLock(shell::Session& session);

// Waits until the lock can be taken and takes it; a holder unchanged for 20 pauses of 500 ms
// (dead, or a damaged lock record) is taken over. False when the lock cannot be written
// (the engine's message has been shown once) or the database is read-only.
bool BidForDBLock(shell::Session& session);

// The stale-view road: the lock released, the user told that the outline is obsolete, the
// outline reloaded; commands are to be repeated.
void TakeStaleRoad(shell::Session& session);

// True when another copy stored a newer structure than the one shown: the lock has then
// been released, the user told and the outline reloaded.
bool Rejected(shell::Session& session);

// The start of every structure change: the lock, unless the outline turns out stale (it has
// then been refreshed, the user told and the lock released). True when the change may go on.
bool LockForStructureChange(shell::Session& session);

// The database lock for the length of a structure change: taken (unless the outline turns
// out stale) when made, released on every way out, or earlier with release().
class StructureLock
{
public:
    explicit StructureLock(shell::Session& session);
    ~StructureLock() { release(); }
    StructureLock(const StructureLock&) = delete;
    StructureLock& operator=(const StructureLock&) = delete;
    // True when the change may go on (the lock is held and the outline current).
    explicit operator bool() const { return held; }
    void release();

private:
    shell::Session& session;
    bool held = false;
};

// Empties the record lock mark of the branch record with key (unless the outline is busy).
void MarkNodeUnLocked(shell::Session& session, const QString& key);

// F12: takes and releases the lock, refreshing the outline when it is stale.
void GetLatestViewOfTree(shell::Session& session);

} // namespace quillmar::content
