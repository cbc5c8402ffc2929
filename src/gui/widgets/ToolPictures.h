#pragma once
// The program's own pictures for the note's toolbar, drawn at run time, for the commands the
// platform's icon theme has no icon for.

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

namespace quillmar::gui {

// The picture of the command named name (its action's object name), drawn in ink; a command
// without a drawing of its own shows its short label in font.
QIcon ToolPicture(const QString& name, const QString& label, const QFont& font, const QColor& ink);

} // namespace quillmar::gui
