#pragma once
// Branch transfer files in the session: writing the current branch out (SaveBranchInfo),
// reading a branch in (LoadBranchData), the copy and the paste that wrap them with the database
// lock, and the export and import commands of the window and quillmar-cli.

#include "model/Outline.h"
#include "ports/Dialogs.h"
#include "session/BranchList.h"
#include "session/BranchRows.h"
#include "session/Outcome.h"
#include "store/TransferFile.h"

#include <QSet>
#include <QString>
#include <functional>

namespace quillmar::shell {
class Session;
}

namespace quillmar::transfer {

using outline::BranchRows;

// Writes the branch into a new transfer file fileName, showing the progress in the status
// line. False when it could not be written (the user was told why; no file is left).
bool SaveBranchInfo(shell::Session& session, const outline::BranchList& branch,
                    const QString& fileName);

// Where a loaded branch's top node goes.
struct Placement
{
    QString relativeKey;
    outline::Relationship relationship = outline::Relationship::Child;
};
// From the current node by addOption: 0 inside (last child), 1 just below, 2 just above, any
// other value first among the current node's siblings.
Placement PlacementFor(shell::Session& session, int addOption);

struct Loaded
{
    outline::Node* PastedTopNode = nullptr; // null when nothing was added
    QString error;                          // why, when nothing was added
    int cutTitles = 0;                      // titles cut to what the outline can store
    int retyped = 0;             // rows of another type than a branch's, made ordinary branches
    int strayRows = 0;           // rows hanging from outside the branch, placed beside its top
    bool fileUnreadable = false; // the transfer file itself could not be read
    bool cancelled = false;      // the user stopped it: nothing was added
};

// Adds the branch in datafilename at placement. GenKeys, or a key already in the outline,
// gives the nodes new keys; then, and whenever importing, each node gets a record with the
// file's values (written with the store the change makes, or at once in one transaction).
// Without new keys the nodes come back under their keys and their records stay as they are.
// On any failure nothing of the branch stays, in the outline or the records.
Loaded LoadBranchData(shell::Session& session, const QString& datafilename, bool GenKeys,
                      const Placement& placement, bool importing);

// The current branch into a new temporary transfer file (under the lock); sets
// TransferFileName, which stays empty when refused or failed.
shell::Result CopyBranchToTransferFile(shell::Session& session);
// The same with another writer (the Cedrilla file).
using BranchWriter =
    std::function<bool(shell::Session&, const outline::BranchList&, const QString& fileName)>;
shell::Result CopyCurrentBranch(shell::Session& session, const BranchWriter& save);

// The branch in TransferFileName at the current node, placed by addOption, under the lock and
// by the save rule; the pasted branch becomes current. The file is deleted afterwards unless
// importing (ImportingBranch) or keepFile.
// keepKeys: the nodes keep the file's keys where they are free (restoring a deleted branch).
shell::Result PasteBranchFromTransferFile(shell::Session& session, int addOption,
                                          bool keepFile = false, bool keepKeys = false);

// Where a branch goes to stand after the branch afterKey among parentKey's branches: a target
// node and the addOption to paste or move it with. Just below afterKey while it is there under
// that parent; first when afterKey is empty or gone (exceptKey, the branch being placed, does
// not count); inside when the parent holds no other branch or is sorted (then the title
// decides).
struct Spot
{
    QString targetKey;
    int addOption = 0;
};
Spot SpotAfter(shell::Session& session, const QString& parentKey, const QString& afterKey,
               const QString& exceptKey = QString());

// A deleted branch back from the trash (Author, as deleting): under the branch with underKey or
// else its former parent (the root when that is gone), keeping its keys where they are free,
// as an import; its favorites come back too, and the entry leaves the trash.
shell::Result RestoreDeletedBranch(shell::Session& session, int id,
                                   const QString& underKey = QString());

// quillmar-cli and the commands below: the current branch written to path (replaced when it
// exists), and the branch in the transfer file path imported at the current node.
shell::Result ExportBranch(shell::Session& session, const QString& path);
shell::Result ImportBranch(shell::Session& session, const QString& path, int addOption);

// Rows read from another program's file imported at the current node as ImportBranch does
// (new keys, records, lock and save rule, the pasted branch current), through a temporary
// transfer file that is deleted afterwards.
// A key of the outline's form that no branch of the outline has and that is not among
// alsoTaken; empty when draw after draw is taken (a random source that repeats itself).
QString FreeKey(shell::Session& session, const QSet<QString>& alsoTaken = {});

// keepKeys: the rows' keys are drawn already (free in the outline) and are kept, so that links
// between the rows' notes hold.
shell::Result ImportRows(shell::Session& session, const std::vector<TransferRow>& rows,
                         int addOption, bool keepKeys = false);

// The window's commands: their questions and file choosers, then the above.
void ExportBranchCommand(shell::Session& session);
void ImportBranchCommand(shell::Session& session, int addOption);

// Shared with the Cedrilla export: the file dialog's start folder ("Export Import Dir"), and
// keeping the folder of a chosen file there.
QString ExportImportFolder(shell::Session& session);
void KeepExportImportFolder(shell::Session& session, const QString& chosenFile);
// The end of an export command, once TransferFileName holds the branch: the file chooser at the
// kept folder, the overwrite question, the copy to the chosen file, doneMessage (under image)
// and the folder kept.
void PlaceExportCommand(shell::Session& session, shell::FileChoice choice, const QString& image,
                        const QString& doneMessage);
// Copies the transfer file of the last copy to path, replacing it; false (told under image)
// when it cannot be written.
bool PlaceTransferFile(shell::Session& session, const QString& path, const QString& image);
// The refusals every transfer command starts with; true when it may go on. An export only
// reads (reading): a read-only file is exported as the Author who opened it may.
bool TransferAllowed(shell::Session& session, bool reading = false);

} // namespace quillmar::transfer
