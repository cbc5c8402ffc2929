#pragma once
// Branches in and out as OPML, Markdown and HTML: the commands of the window and quillmar-cli.
// Exports read the branch as the transfer export does; imports add it as a transfer import
// does (new keys, one store, the lock and the save rule).

#include "session/Outcome.h"

#include <QString>
#include <optional>

namespace quillmar::shell {
class Session;
}

namespace quillmar::transfer {

enum class OutlineFormat { Opml, Markdown, MarkdownFolder, Html };

// The format a file name's extension names (".opml", ".md"/".markdown", ".html"/".htm");
// none for any other.
std::optional<OutlineFormat> FormatOfFile(const QString& path);

// The current branch written to path (a folder for MarkdownFolder), replacing a file there.
shell::Result ExportBranchAs(shell::Session& session, OutlineFormat format, const QString& path);
// The outline in the OPML or Markdown file path brought in at the current node, placed by
// addOption; the user is told how many branches came in and how many titles were cut.
shell::Result ImportOutline(shell::Session& session, OutlineFormat format, const QString& path,
                            int addOption);

// The window's commands: the file choosers and questions, then the above.
void ExportBranchAsCommand(shell::Session& session);
void ExportMarkdownFolderCommand(shell::Session& session);
void ImportOutlineCommand(shell::Session& session, int addOption);

} // namespace quillmar::transfer
