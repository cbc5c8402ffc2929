#pragma once
// Notes' history as the session keeps it: the former text kept in the save's transaction (by
// which computer and user), the revisions as this session can read them (a protected note's
// only while unlocked), and a protection's revisions sealed and opened with its notes.

#include "store/NoteHistory.h"

#include <QString>
#include <vector>

namespace quillmar::shell {
class Session;
}

namespace quillmar::content {

class ProtectionKey;
struct SealMarker;

// The limits of the Preferences (HistoryKeepDays, HistoryKeepPerNote).
store::HistoryLimits HistoryLimitsOf(shell::Session& session);
// The names a revision records.
QString ComputerName();
QString UserName();

// Keeps the note of key's stored fields (as read for the save) as a revision, within the
// caller's transaction (made before it with store::PrepareNoteHistory). Forced (a replace, a
// restore, a text set from outside), it is kept whatever the quiet time. False when it could not be
// written (then nor may the save be).
bool KeepFormerText(shell::Session& session, const QString& key, const QString& plain,
                    const QString& rich, const QString& userFields, const QString& reason,
                    bool force);

// The record of key's revisions sealed with key and marker (the branch is being protected),
// or opened with them (its protection removed); inside the protection's transaction.
bool SealHistory(shell::Session& session, const QString& recordKey, const ProtectionKey& key,
                 const SealMarker& marker);
bool OpenHistory(shell::Session& session, const QString& recordKey, const ProtectionKey& key,
                 const SealMarker& marker);

struct ShownRevision
{
    store::Revision kept; // as stored
    bool readable = true; // false: sealed and locked (plain and rich are then empty)
    QString plain;
    QString rich;
};
// The note of key's revisions, newest first, opened where this session can.
bool RevisionsOf(shell::Session& session, const QString& key, std::vector<ShownRevision>* shown,
                 QString* error);

} // namespace quillmar::content
