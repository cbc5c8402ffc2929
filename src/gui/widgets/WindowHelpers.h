#pragma once
// Small window routines shared by the forms.

#include <QColor>
#include <QString>

class QComboBox;

namespace quillmar::gui {

// Closes every top-level window (program end).
void UnloadAllForms();

// Widens a combo box's drop-down list so that its longest entry fits (capped at the screen
// width − 20). False when the box has no entries or no window.
bool FitDropDownWidth(QComboBox* combo);

// A stored colour number as a colour: a negative number names a system colour by its index in
// the low byte (read from the application's palette), any other is 0x00BBGGRR. Invalid when
// the text is no number or names no system colour we know.
QColor ColourFromNumber(const QString& number);

} // namespace quillmar::gui
