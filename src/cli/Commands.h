#pragma once
// The subcommands of quillmar-cli. Each returns the exit code: 0 done, 1 refused or failed,
// 2 bad usage (or, for check, a file that cannot be read as a notes database).

#include "session/Outcome.h"

#include <QStringList>

namespace quillmar::cli {

int cmdCreate(const QStringList& args);
int cmdTree(const QStringList& args);
int cmdNote(const QStringList& args);
int cmdCheck(const QStringList& args);
int cmdGenerate(const QStringList& args);
int cmdProtect(const QStringList& args);
int cmdUnprotect(const QStringList& args);
int cmdSort(const QStringList& args);
int cmdAdd(const QStringList& args);
int cmdRename(const QStringList& args);
int cmdDelete(const QStringList& args);

class Args;
struct CliSession;
// Opens FILE (the first positional argument) with the password of --password-file, if given.
bool OpenForCommand(CliSession& cli, const Args& a);

// The exit code of a command's result: 0 done, 1 otherwise.
int ExitCode(const shell::Result& result);

// Prints "quillmar-cli: TEXT" to stderr and returns 2.
int usageError(const QString& text);

} // namespace quillmar::cli
