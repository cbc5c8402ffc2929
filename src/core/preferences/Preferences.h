#pragma once
// The Preferences dialog's values: loaded from the settings, and written back by Apply in its
// fixed order. The dialog only collects them.

#include "session/Outcome.h"

#include <QString>

namespace quillmar::shell {
class Session;
class SettingsStore;
} // namespace quillmar::shell

namespace quillmar::preferences {

struct PreferencesForm
{
    // Unchanged: no option selected (the "?" choice deselects "Previous"); the stored path stays.
    enum class Startup { Chosen, Previous, None, Unchanged };
    Startup startup = Startup::Previous;
    QString chosenDatabase; // DBChoiceMade
    bool positionOnRoot = false;
    QString maxDatabases;     // MaxDBs, as typed
    bool treeRefresh = false; // the hidden multi-user box: keeps what was loaded
    bool spellWhileTyping = true;
    bool spellOnCommand = false;
    bool printPreview = true;
    bool markdownShortcuts = true;
    bool showOtherCopiesChanges = true;
    int lockProtectedMinutes = 10; // 0: never
    int historyDays = 90;          // notes' former texts kept this long
    int historyPerNote = 50;       // and at most this many a note
};

// The reserved values of the maximum-tabs box: the first is never saved as the maximum, the
// second is saved and marks "SpecialDBAccess", the third (on leaving the box, Owner only) puts
// the control record's keys field on the clipboard.
QString ReservedNotSaved();
QString ReservedMarked();
QString ReservedClipboard();

PreferencesForm LoadPreferences(shell::SettingsStore& settings);

// Apply, in the dialog's order. The caller shows or hides Get Latest View Of Tree
// (session.LatestViewMenuShown is set) and re-applies the editor's settings.
void ApplyPreferences(shell::Session& session, shell::SettingsStore& settings,
                      const PreferencesForm& form);

// The maximum box was left holding text: the third reserved value copies the control record's
// keys field to the clipboard (Owner; the record is made when missing). True when it did.
bool MaxDatabasesLeft(shell::Session& session, const QString& text);

// The editor's default font as stored: the colour is 0x00BBGGRR.
struct EditorFont
{
    QString name;
    int size = 10;
    bool bold = false;
    bool italic = false;
    quint32 colour = 0;
    bool strikeThrough = false;
    bool underline = false;
};
EditorFont LoadEditorFont(shell::SettingsStore& settings);
// Written in the order and formats the settings keep: name, size "#0", bold and italic
// "-1"/"0", colour "00000000", strike-through and underline "-1"/"0".
void SaveEditorFont(shell::SettingsStore& settings, const EditorFont& font);

// The "?" chooser of the start-up database; empty when cancelled or missing. Keeps the folder
// as "File Open Dir".
QString ChooseStartupDatabase(shell::Session& session, shell::SettingsStore& settings);

} // namespace quillmar::preferences
