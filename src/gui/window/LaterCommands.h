#pragma once
// The commands of features still to come: shown where they will be, disabled. A feature that
// arrives takes its entries from here into its own unit.

namespace quillmar::gui {

class CommandTable;

void AddLaterCommands(CommandTable& table);

} // namespace quillmar::gui
