/*
 * Carries the Preferences values from the settings store into a plain form and back, and does the
 * same for the editor's default font. The limits on minutes and history are applied both on
 * loading and on writing, so a form changed in between cannot store a number outside them. The
 * start-up choice is not stored as such: it is worked out from a stored path and a skip flag, and
 * Apply sets those two to match. Two more functions serve single controls of the dialog, the
 * maximum box and the start-up file chooser.
 */
#include "Preferences.h"

#include "ports/Paths.h"
#include "ports/Product.h"
#include "session/Access.h"
#include "session/Session.h"
#include "store/Schema.h"
#include "store/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace quillmar::preferences {

using namespace quillmar::store;

QString ReservedNotSaved()
{
    return QStringLiteral("~~~");
}
QString ReservedMarked()
{
    return QStringLiteral("~~~Halvorn");
}
QString ReservedClipboard()
{
    return QStringLiteral("~~~Keys");
}

PreferencesForm LoadPreferences(shell::SettingsStore& st)
{
    using namespace shell::Setting;
    PreferencesForm form;
    form.chosenDatabase = st.get(StartupDatabase);
    if (!form.chosenDatabase.isEmpty())
        form.startup = PreferencesForm::Startup::Chosen;
    // Looked at last, so it overrides both the form's initial Previous and the Chosen that a
    // stored path gives. With a path stored and the flag on, the choice is None while
    // chosenDatabase still holds the path.
    if (st.isOn(SkipStartupDatabase))
        form.startup = PreferencesForm::Startup::None;
    form.positionOnRoot = st.isOn(PositionOnRoot);
    form.maxDatabases = st.get(MaximumDatabases);
    form.treeRefresh = st.isOn(RefreshTreeView);
    form.printPreview = st.isOn(ShowPrintPreview);
    form.showOtherCopiesChanges = st.isOn(ShowOtherCopiesChanges);
    form.markdownShortcuts = st.isOn(MarkdownTypingShortcuts);
    // Text that is no number reads as 0, which stays 0 here but becomes 1 in the two history
    // limits below. A stored "5000" comes out as 999.
    form.lockProtectedMinutes = std::clamp(st.get(LockProtectedMinutes).toInt(), 0, 999);
    form.historyDays = std::clamp(st.get(HistoryKeepDays).toInt(), 1, 36500);
    form.historyPerNote = std::clamp(st.get(HistoryKeepPerNote).toInt(), 1, 1000);
    form.spellWhileTyping = st.isOn(SpellCheckWhileTyping);
    form.spellOnCommand = st.isOn(SpellCheckOnCommand);
    return form;
}

void ApplyPreferences(shell::Session& session, shell::SettingsStore& st,
                      const PreferencesForm& form)
{
    using namespace shell::Setting;
    using Startup = PreferencesForm::Startup;
    // Unchanged writes no path; only the skip flag below.
    if (form.startup == Startup::Previous)
        st.set(StartupDatabase, QString());
    if (form.startup == Startup::Chosen)
        st.set(StartupDatabase, form.chosenDatabase);
    // None leaves the stored path alone, so the path counts again once the flag is off. The other
    // three choices turn the flag off, Unchanged included.
    st.setOn(SkipStartupDatabase, form.startup == Startup::None);
    // No field of the form stands behind this switch; like the three others written with a plain
    // false below, it is turned off by each Apply, whatever was stored.
    st.setOn(PromptSave, false);
    st.setOn(PositionOnRoot, form.positionOnRoot);
    // With the first reserved text neither the maximum nor SpecialDBAccess is touched. Other text
    // is stored as typed, without being read as a number.
    if (form.maxDatabases != ReservedNotSaved()) {
        st.set(MaximumDatabases, form.maxDatabases);
        if (form.maxDatabases == ReservedMarked())
            st.set(SpecialDBAccess, QStringLiteral("Halvorn"));
    }
    st.setOn(RefreshTreeView, form.treeRefresh);
    session.LatestViewMenuShown = form.treeRefresh;
    st.setOn(ShowPrintPreview, form.printPreview);
    st.setOn(MultipleSessions, false);
    st.setOn(ShowWelcome, false);
    st.setOn(AccessLinearChoice, false);
    st.setOn(SpellCheckWhileTyping, form.spellWhileTyping);
    st.setOn(SpellCheckOnCommand, form.spellOnCommand);
    st.setOn(ShowOtherCopiesChanges, form.showOtherCopiesChanges);
    st.setOn(MarkdownTypingShortcuts, form.markdownShortcuts);
    st.set(LockProtectedMinutes, QString::number(std::clamp(form.lockProtectedMinutes, 0, 999)));
    st.set(HistoryKeepDays, QString::number(std::clamp(form.historyDays, 1, 36500)));
    st.set(HistoryKeepPerNote, QString::number(std::clamp(form.historyPerNote, 1, 1000)));
}

bool MaxDatabasesLeft(shell::Session& session, const QString& text)
{
    if (text != ReservedClipboard() || session.AccessLevel < access::Owner ||
        !session.store.DBIsOpen)
        return false;
    NotesStore& st = session.store;
    if (!st.FindNodeRecord(SpecialKey::DocsTreePrefs)) {
        // A lookup that failed is not the same as a missing record: adding one then could make a
        // second. After adding, the record is looked up again because the keys field is read from
        // NodeRS below, which has to stand on it.
        if (st.LastFindFailed || st.ReadOnly ||
            !st.AddRecord(st.NodeRS, SpecialKey::DocsTreePrefs,
                          {{Field::NodeType, QStringLiteral("Control")}}) ||
            !st.FindNodeRecord(SpecialKey::DocsTreePrefs))
            return false;
    }
    session.desktop->setClipboardText(st.NodeRS.text(Field::NodeKeysValue));
    return true;
}

QString ChooseStartupDatabase(shell::Session& session, shell::SettingsStore& st)
{
    shell::FileChoice choice;
    choice.title = QStringLiteral("Please select the existing Database");
    choice.filter = shell::ProductName() + QStringLiteral(" Database (*.xrd)");
    choice.defaultExtension = QStringLiteral("xrd");
    const QString folder = st.get(shell::Setting::FileOpenDir);
    choice.startFolder = folder.isEmpty() ? QDir::currentPath() : folder;
    const QString path = session.messages.dialogs().chooseOpenFile(choice);
    // A path that names no existing file counts as cancelled, and the remembered folder then stays
    // as it was.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return QString();
    st.set(shell::Setting::FileOpenDir,
           shell::Paths::FolderWithSlash(QDir::toNativeSeparators(QFileInfo(path).absolutePath())));
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

EditorFont LoadEditorFont(shell::SettingsStore& settings)
{
    EditorFont font;
    font.name = settings.get(shell::Setting::FontName);
    // Rounded to whole points and at least 1: "9.75" gives 10, and empty or unreadable text gives
    // 1 instead of 0.
    font.size = std::max(1, qRound(settings.get(shell::Setting::FontSize).toDouble()));
    font.bold = settings.isOn(shell::Setting::FontBold);
    font.italic = settings.isOn(shell::Setting::FontItalic);
    // Read as a decimal number in spite of its leading zeros, then cut to the three colour bytes:
    // "00000255" is 255, pure red, since red is the lowest byte.
    font.colour = settings.get(shell::Setting::FontColor).trimmed().toUInt() & 0xFFFFFFu;
    font.strikeThrough = settings.isOn(shell::Setting::FontStrikeThru);
    font.underline = settings.isOn(shell::Setting::FontUnderline);
    return font;
}

void SaveEditorFont(shell::SettingsStore& settings, const EditorFont& font)
{
    settings.set(shell::Setting::FontName, font.name);
    settings.set(shell::Setting::FontSize, QString::number(font.size));
    settings.setOn(shell::Setting::FontBold, font.bold);
    settings.setOn(shell::Setting::FontItalic, font.italic);
    // Eight decimal digits, filled with zeros: 255 becomes "00000255". The mask keeps the value at
    // 16777215 or less, which just fits the width.
    settings.set(shell::Setting::FontColor,
                 QStringLiteral("%1").arg(font.colour & 0xFFFFFFu, 8, 10, QLatin1Char('0')));
    settings.setOn(shell::Setting::FontStrikeThru, font.strikeThrough);
    settings.setOn(shell::Setting::FontUnderline, font.underline);
}

} // namespace quillmar::preferences
