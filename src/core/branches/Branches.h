#pragma once
// The branch commands: creating, renaming, deleting branches and their sort status. Each has
// one entry point that holds every rule (access level, the root, the title) and tells how it
// ended; the window's commands collect the answers through the dialogs and call it, and so
// does quillmar-cli.

#include "session/AddBranch.h"
#include "session/Outcome.h"

#include <QString>

namespace quillmar::branches {

// A title a branch may take (editing::TitleRefusal); the user is told otherwise under heading.
bool TitleAccepted(shell::Session& session, const QString& title, const QString& heading);

// Adds a branch at the current node (Author).
shell::Result AddBranch(shell::Session& session, const editing::NewBranch& branch);
// Renames the current node (the root needs Owner, other branches Author); picture below 1
// keeps the picture.
shell::Result RenameBranch(shell::Session& session, const QString& title, int picture = 0);
// Deletes the current node and its branch (Author; never the root: refused under
// rootHeading). ask: the one or two questions first.
shell::Result
DeleteBranch(shell::Session& session, bool ask,
             const QString& rootHeading = QStringLiteral("Deleting Part Of The Tree"));
// Sets the document the current branch refers to (Author): its location (a folder or web
// address) and description (the file's name, or "Document Folder"); both empty clears it.
shell::Result SetLinkedDocument(shell::Session& session, const QString& location,
                                const QString& description);
// Opens the document the current branch refers to, by the document-reference rule.
void OpenLinkedDocument(shell::Session& session);

// Sets the sort status of the current node and, wholeBranch, of every branch below it
// (Author).
shell::Result SetSortStatus(shell::Session& session, bool sorted, bool wholeBranch);

// The window's commands.
// Create A New Branch On The Tree (menu, toolbar, keys): the dialog, then AddBranch.
void NewBranchCommand(shell::Session& session, int addOption, bool placementNotice = true);
// The "=" and ">" keys in the outline: a branch just below, or inside, without the notice.
void NewBranchKey(shell::Session& session, bool childKey);
// Rename (F2): the dialog in Edit mode, then RenameBranch.
void RenameCommand(shell::Session& session);
// Delete (menu, toolbar) and the Delete key.
void DeleteCommand(shell::Session& session);
void DeleteKey(shell::Session& session);
// Change Sort Status of the current branch: its one or two questions, then SetSortStatus.
void ChangeSortStatus(shell::Session& session);

} // namespace quillmar::branches
