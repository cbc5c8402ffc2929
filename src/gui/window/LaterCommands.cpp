#include "LaterCommands.h"

#include "CommandTable.h"

namespace quillmar::gui {

void AddLaterCommands(CommandTable& table)
{
    const QString P = QStringLiteral("Quillmar");
    const auto entry = [&table](const QString& menu, int order, const QString& name,
                                const QString& caption) {
        table.add({.menu = menu, .order = order, .name = name, .caption = caption});
    };
    // Preferences, properties and maintenance.
    entry(QStringLiteral("mFile"), 100, QStringLiteral("mFilePrefs"),
          QStringLiteral("&Preferences"));
    entry(QStringLiteral("mFile"), 110, QStringLiteral("mFileProperties"),
          QStringLiteral("P&roperties Of Current ") + P + QStringLiteral(" Database"));
    entry(QStringLiteral("mFileSpecialDB"), 10, QStringLiteral("mFileMakeCopy"),
          QStringLiteral("Make A Copy Of The Current ") + P + QStringLiteral(" Database"));
    entry(QStringLiteral("mFileSpecialDB"), 30, QStringLiteral("mFileCompact"),
          QStringLiteral("Compact Current ") + P + QStringLiteral(" Database"));
}

} // namespace quillmar::gui
