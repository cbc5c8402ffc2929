#pragma once
// The plain-text block the text exports write for a branch: its title framed by a start and an
// end line, every line ending in CR LF, blank lines of two spaces.

#include <QString>

namespace quillmar::shell {
class Session;
}

namespace quillmar::content {

// body with every line break (CR LF, CR or LF) written as CR LF.
QString CrLfText(const QString& body);

// "Start of ... " + title, two "  " lines, the body, blanksAfterBody "  " lines, "End of ... " +
// title, four "  " lines; each line ends in CR LF.
QString TextBlock(const QString& title, const QString& body, int blanksAfterBody);

// The save chooser of a text export ("ASCII Text Files (*.Txt)") titled dialogTitle and, for a
// file that exists, the question (under heading) whether it may be replaced; empty when the
// user cancelled either.
QString ChooseTextFile(shell::Session& session, const QString& dialogTitle, const QString& heading);

} // namespace quillmar::content
