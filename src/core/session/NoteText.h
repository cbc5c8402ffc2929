#pragma once
// The note of the current branch: reading a branch's record into the editor, and the
// automatic save of edits when the user leaves the branch or starts another command.

#include "Outcome.h"

#include <QString>

namespace quillmar::outline {
class Node;
}
namespace quillmar::shell {
class Session;
}

namespace quillmar::content {

// Text returned by the readers when the node's record is missing.
inline QString NotFoundText()
{
    return QStringLiteral("~~~NOTFOUND");
}

// Positions NodeRS on the node's record and returns its description ("" when Null, or when
// no database is open; NotFoundText() with the user told when the record is missing).
QString GetNodeTextValue(shell::Session& session, outline::Node* node);
QString GetNodeTitleValue(shell::Session& session, outline::Node* node);

// Writes the editor's note (plain and rich text) into the node's record; a record another
// copy deleted meanwhile is written anew (the next load shows it under "Recovered Branches").
// False when it could not be written: the user has been told why.
bool SaveNodeDataValue(shell::Session& session, outline::Node* node);
bool SaveEdits(shell::Session& session);
// Saves pending edits; every command calls it first. False when the note could not be
// saved: EditsPending and the editor's text are kept, and the command must not go on to
// replace the note (leave the branch, switch or close the database).
[[nodiscard]] bool CheckEdits(shell::Session& session);
// At program end: CheckEdits, and while it fails the user chooses to try again, quit
// without saving (true) or not quit (false).
bool CheckEditsBeforeExit(shell::Session& session);

// Loads the record under NodeRS into the information values and the editor.
void SetNodeInformation(shell::Session& session);

// Replaces the current branch's note by plainText and saves it (quillmar-cli note
// --set-text).
shell::Result SaveNoteText(shell::Session& session, const QString& plainText);

} // namespace quillmar::content
