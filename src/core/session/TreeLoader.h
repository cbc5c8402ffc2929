#pragma once
// Loading the outline from the stored tree structure text, recovering what a damaged one
// lost, and reloading it.

#include <QByteArray>
#include <QString>

namespace quillmar::shell {
class Session;
}

namespace quillmar::outline {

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
