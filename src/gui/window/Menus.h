#pragma once
// The window's menu bar: its menus, submenus and separators, each at an order number; the
// feature units' commands take their places between them by theirs (see CommandTable).

namespace quillmar::gui {

class CommandTable;

void AddMenus(CommandTable& table);
// After the build: what starts hidden or disabled.
void FinishMenus(CommandTable& table, bool latestViewShown);

} // namespace quillmar::gui
