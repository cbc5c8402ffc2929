/*
 * Runs the Preferences command from start to end: the stored settings fill the dialog, its two
 * callbacks reach the core while it is open, and an accepted form is applied before the menu
 * entries are brought in line.
 */
#include "PreferencesUnit.h"

#include "PreferencesDialog.h"
#include "session/NoteText.h"
#include "window/CommandTable.h"

#include <QAction>
#include <QMainWindow>

namespace quillmar::gui {

void PreferencesUnit::addCommands(CommandTable& table)
{
    table.add({.menu = QStringLiteral("mFile"),
               .order = 100,
               .name = QStringLiteral("mFilePrefs"),
               .caption = QStringLiteral("&Preferences"),
               .run = [this] { showPreferences(); }});
}

void PreferencesUnit::showPreferences()
{
    // A false answer ends the command here, with no dialog and without the notification at the
    // end.
    if (!content::CheckEdits(session()))
        return;
    shell::SettingsStore& settings = parts.settings;
    PreferencesDialog dialog(preferences::LoadPreferences(settings), parts.window);
    // The callbacks hold references that need not outlive this method, since exec returns only
    // once the dialog has ended.
    dialog.chooseDatabase = [this, &settings] {
        return preferences::ChooseStartupDatabase(session(), settings);
    };
    dialog.maxLeft = [this](const QString& text) {
        preferences::MaxDatabasesLeft(session(), text);
    };
    if (dialog.exec() == QDialog::Accepted) {
        preferences::ApplyPreferences(session(), settings, dialog.form());
        // Read after ApplyPreferences, so that a change it makes to the session shows in both
        // entries at once.
        const bool shown = session().LatestViewMenuShown;
        for (const char* name : {"LatestTreeViewHold", "mGetLatestViewOfTree"})
            if (QAction* a = parts.commands.action(QLatin1String(name)))
                a->setVisible(shown);
    }
    // The spelling choice is applied again after the dialog, whatever ended it.
    session().notify([](shell::SessionObserver& o) { o.settingsChanged(); });
}

} // namespace quillmar::gui
