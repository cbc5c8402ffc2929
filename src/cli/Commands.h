#pragma once
// What the commands of quillmar-cli share.

#include "Verb.h"
#include "session/Outcome.h"

#include <QStringList>

namespace quillmar::cli {

// The commands of each source file, for AllVerbs().
void AddBasicVerbs(VerbList& verbs);
void AddCheckVerbs(VerbList& verbs);
void AddGenerateVerbs(VerbList& verbs);
void AddAccessVerbs(VerbList& verbs);
void AddBranchVerbs(VerbList& verbs);
void AddSearchVerbs(VerbList& verbs);
void AddTransferVerbs(VerbList& verbs);
void AddFavoritesVerbs(VerbList& verbs);
void AddMaintenanceVerbs(VerbList& verbs);
void AddTrashVerbs(VerbList& verbs);
void AddWatchVerbs(VerbList& verbs);
void AddLinkVerbs(VerbList& verbs);
void AddHistoryVerbs(VerbList& verbs);

class Args;
struct CliSession;
// Opens FILE (the first positional argument) with the password of --password-file, if given.
bool OpenForCommand(CliSession& cli, const Args& a);

// The exit code of a command's result: 0 done, 1 otherwise.
int ExitCode(const shell::Result& result);

// Prints "quillmar-cli: TEXT" to stderr and returns 2.
int usageError(const QString& text);

} // namespace quillmar::cli
