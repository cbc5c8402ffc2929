#pragma once
// Where the program finds its resources and where it writes at run time.

#include <QString>

namespace quillmar::shell {

namespace Paths {

// The folder of the program's read-only resources (templates, tutorial): $QUILLMAR_HOME when
// set; else the executable's folder when it holds the templates; else ../share/quillmar
// beside the executable.
QString programFolder();

// Per-user folder for what the program writes (logs, custom dictionary, backups);
// created on demand.
QString userDataFolder();

// The program's own temporary folder, created on demand; only files made here are ever
// cleaned up by the program.
QString tempFolder();

// A new, unique, empty temporary file with the prefix "ii" in tempFolder(); empty text when
// it could not be made.
QString NewTempFileName();

// Deletes the temporary files this run made (and the transfer files named after them);
// other programs' files, and other copies' of this program, are never touched.
void CleanUpTempFiles();

// "" for an empty path, else the path with a trailing separator. The case is kept: file
// systems here are case-sensitive.
QString FolderWithSlash(const QString& path);

// Template file names in the program folder.
inline QString newDatabaseTemplateName()
{
    return QStringLiteral("NewDatabaseTemplate.xrd");
}
inline QString transferTemplateName()
{
    return QStringLiteral("DatabaseXferTemplate.xrt");
}
inline QString cedrillaTemplateName()
{
    return QStringLiteral("QX2KP Xfer Template.xtt");
}

} // namespace Paths

} // namespace quillmar::shell
