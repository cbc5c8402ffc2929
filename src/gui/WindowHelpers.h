#pragma once
// Small window routines shared by the forms.

class QComboBox;

namespace quillmar::gui {

// Closes every top-level window (program end).
void UnloadAllForms();

// Widens a combo box's drop-down list so that its longest entry fits (capped at the screen
// width − 20). False when the box has no entries or no window.
bool FitDropDownWidth(QComboBox* combo);

} // namespace quillmar::gui
