/*
 * Adds the database maintenance entries to the File menu and its special database submenu. Each
 * entry passes the session to a function in the maintenance module, which does the work, and
 * shares one test that a database is open.
 */
#include "MaintenanceUnit.h"

#include "maintenance/Maintenance.h"
#include "window/CommandTable.h"

namespace quillmar::gui {

void MaintenanceUnit::addCommands(CommandTable& table)
{
    const QString P = QStringLiteral("Quillmar");
    // Each entry gets its own copy of this test. It reads DBIsOpen when it is called, not when the
    // menu is built, so it follows databases being opened and closed later.
    const auto open = [this] { return session().store.DBIsOpen; };
    table.add(
        {.menu = QStringLiteral("mFile"),
         .order = 110,
         .name = QStringLiteral("mFileProperties"),
         .caption = QStringLiteral("P&roperties Of Current ") + P + QStringLiteral(" Database"),
         .enabled = open,
         .run = [this] { maintenance::PropertiesCommand(session()); }});
    table.add({.menu = QStringLiteral("mFileSpecialDB"),
               .order = 10,
               .name = QStringLiteral("mFileMakeCopy"),
               .caption =
                   QStringLiteral("Make A &Copy Of The Current ") + P + QStringLiteral(" Database"),
               .enabled = open,
               .run = [this] { maintenance::MakeCopyCommand(session()); }});
    table.add({.menu = QStringLiteral("mFileSpecialDB"),
               .order = 30,
               .name = QStringLiteral("mFileCompact"),
               .caption = QStringLiteral("Co&mpact Current ") + P + QStringLiteral(" Database"),
               .enabled = open,
               .run = [this] { maintenance::CompactCommand(session()); }});
}

} // namespace quillmar::gui
