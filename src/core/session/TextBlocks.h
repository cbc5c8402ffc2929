#pragma once
// The plain-text block the text exports write for a branch: its title framed by a start and an
// end line, every line ending in CR LF, blank lines of two spaces.

#include <QString>

namespace quillmar::content {

// body with every line break (CR LF, CR or LF) written as CR LF.
QString CrLfText(const QString& body);

// "Start of ... " + title, two "  " lines, the body, blanksAfterBody "  " lines, "End of ... " +
// title, four "  " lines; each line ends in CR LF.
QString TextBlock(const QString& title, const QString& body, int blanksAfterBody);

} // namespace quillmar::content
