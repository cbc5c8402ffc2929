#pragma once
// Switching the database's user-selectable branch pictures on and off.

namespace quillmar::shell {
class Session;
}

namespace quillmar::database {

// File / Special / User Selectable Tree Images (Owner): switches the mode, then re-opens the
// database. The switched-off state is kept as "Off" in the record's NodeUserFields.
void SwitchSelectableImages(shell::Session& session);

} // namespace quillmar::database
