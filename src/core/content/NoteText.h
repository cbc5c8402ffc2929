#pragma once
// The note of the current branch: reading a branch's record into the editor, and the
// automatic save of edits when the user leaves the branch or starts another command.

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

// Writes the editor's note (plain and rich text) into the node's record.
void SaveNodeDataValue(shell::Session& session, outline::Node* node);
void SaveEdits(shell::Session& session);
// Saves pending edits; every command calls it first.
void CheckEdits(shell::Session& session);

// Loads the record under NodeRS into the information values and the editor.
void SetNodeInformation(shell::Session& session);

// The note side of selecting a branch: the branch being left is saved, node becomes current
// and its note is shown. False when its record is missing.
bool SelectNode(shell::Session& session, outline::Node* node);

} // namespace quillmar::content
