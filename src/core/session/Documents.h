#pragma once
// Opening what a branch refers to: a document, a folder or a web page, through the desktop
// port, with a plain-text editor as the fallback; and the rule that turns a branch's location
// and description into what is opened.

#include "model/NoteLinks.h" // links to branches, which FollowLink follows

#include <QString>

namespace quillmar::shell {
class Session;
}

namespace quillmar::content {

// A location holding "http://" or "https://" is a web address.
bool IsWebAddress(const QString& location);

// The description that names the folder itself.
inline QString DocumentFolderWord()
{
    return QStringLiteral("Document Folder");
}

// The file a reference names: the location, a separator and the description, a doubled
// separator reduced to one. A location written with backslashes (by a Windows computer) is
// read with this platform's separators.
QString DocumentPath(const QString& location, const QString& description);

// Opens target with its associated program and tells it in the status line under displayName;
// when that fails, offers the plain-text editor, and tells when that fails too. True when
// something opened.
bool LaunchDocument(shell::Session& session, const QString& displayName, const QString& target);

// Opens a reference: a web address (clipboardText put on the clipboard first when not empty),
// the folder (description "Document Folder"), or the document in the folder; nothing for an
// empty description without a web address. title names it in the status line and messages.
// True when it opened.
bool OpenDocumentReference(shell::Session& session, const QString& location,
                           const QString& description, const QString& clipboardText,
                           const QString& title);

// Follows a link of a note: a link to a branch selects the branch (the user is told when it is
// gone); a web address or a file opens with its program as a document reference does. True
// when something was selected or opened.
bool FollowLink(shell::Session& session, const QString& href);

} // namespace quillmar::content
