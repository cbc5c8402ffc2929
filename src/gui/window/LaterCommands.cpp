/*
 * Puts entries into the command table with a place and a caption but no run function, which is
 * what makes the table show them disabled.
 */
#include "LaterCommands.h"

#include "CommandTable.h"

namespace quillmar::gui {

void AddLaterCommands(CommandTable& table)
{
    const auto entry = [&table](const QString& menu, int order, const QString& name,
                                const QString& caption) {
        table.add({.menu = menu, .order = order, .name = name, .caption = caption});
    };
    // Preferences.
    entry(QStringLiteral("mFile"), 100, QStringLiteral("mFilePrefs"),
          QStringLiteral("&Preferences"));
}

} // namespace quillmar::gui
