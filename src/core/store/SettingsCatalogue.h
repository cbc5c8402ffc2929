#pragma once
// Every setting the program reads or writes, in one place: its section, name, default and how a
// flag is written ("Yes"/"No" or "-1"/"0"). Readers and writers go through these keys (the
// SettingsStore's get/isOn/set/setOn), so no name or default is spelt at a call site.

namespace quillmar::shell {

enum class SettingConvention {
    Text,
    YesNo,    // "Yes" / "No"
    MinusOne, // "-1" / "0"
};

struct SettingKey
{
    const char* section;
    const char* name;
    const char* fallback;
    SettingConvention convention = SettingConvention::Text;
};

namespace Setting {
using C = SettingConvention;
// Start-up and shutdown.
inline constexpr SettingKey MultipleSessions{"Main", "Multiple Sessions", "No", C::YesNo};
inline constexpr SettingKey SkipStartupDatabase{"Main", "Skip Startup Database", "No", C::YesNo};
inline constexpr SettingKey StartupDatabase{"Main", "Startup Database", ""};
inline constexpr SettingKey LastDatabase{"Main", "Last Database", ""};
inline constexpr SettingKey ShowQuickGuide{"Main", "Show Quick Guide", "Yes", C::YesNo};
inline constexpr SettingKey QuickGuide{"Main", "Quick Guide", ""};
inline constexpr SettingKey SaveTreeEveryN{"Main", "SaveTreeStructureEveryNTimes", "1"};
inline constexpr SettingKey RefreshTreeView{"Main", "Refresh Tree View", "No", C::YesNo};
inline constexpr SettingKey AutoAccessAfterSearch{"Main", "AutoAccessAfterSearch", "No", C::YesNo};
inline constexpr SettingKey PrinterOrientation{"Main", "PrinterOrientation", "1"};
inline constexpr SettingKey PrinterCopies{"Main", "PrinterCopies", "1"};
inline constexpr SettingKey PromptSave{"Main", "PromptSave", "", C::YesNo};
inline constexpr SettingKey ShowWelcome{"Main", "Show Welcome", "", C::YesNo};
inline constexpr SettingKey AccessLinearChoice{"Main", "Access Linear Choice", "", C::YesNo};
inline constexpr SettingKey SpecialDBAccess{"Main", "SpecialDBAccess", ""};
// Window placement and layout.
inline constexpr SettingKey ScreenLeft{"Main", "ScreenLeft", "0"};
inline constexpr SettingKey ScreenTop{"Main", "ScreenTop", "0"};
inline constexpr SettingKey ScreenWidth{"Main", "ScreenWidth", ""};   // default: the design size
inline constexpr SettingKey ScreenHeight{"Main", "ScreenHeight", ""}; // default: the design size
inline constexpr SettingKey ScreenState{"Main", "ScreenState", "0"};
inline constexpr SettingKey SplitterLeft{"Main", "SplitterLeft", ""};
inline constexpr SettingKey TreeWidth{"Main", "TreeWidth", ""};
inline constexpr SettingKey EditorWidth{"Main", "EditorWidth", ""};
inline constexpr SettingKey TreeDragDropEnabled{"Main", "TreeDragDropEnabled", "-1", C::MinusOne};
// Opening databases.
inline constexpr SettingKey PositionOnRoot{"Main", "Position On Root", "No", C::YesNo};
inline constexpr SettingKey RootSorted{"Main", "Root Sorted", "Yes", C::YesNo};
inline constexpr SettingKey FileOpenDir{"Main", "File Open Dir", ""};
inline constexpr SettingKey ExportImportDir{"Main", "Export Import Dir", ""};
inline constexpr SettingKey TreeImagesDirectory{"Main", "Tree Images Directory", ""};
inline constexpr SettingKey MaximumDatabases{"Databases", "~Maximum Databases", ""};
// The editor.
inline constexpr SettingKey SpellCheckWhileTyping{"Main", "optSpellCheck0", "-1", C::MinusOne};
inline constexpr SettingKey SpellCheckOnCommand{"Main", "optSpellCheck2", "0", C::MinusOne};
inline constexpr SettingKey ShowPrintPreview{"Main", "ShowPrintPreview", "Yes", C::YesNo};
// Markdown's marks ("# ", "- ", **bold**, ...) turn into formats as they are typed in a note.
inline constexpr SettingKey MarkdownTypingShortcuts{"Main", "MarkdownTypingShortcuts", "Yes",
                                                    C::YesNo};
inline constexpr SettingKey FontName{"Main", "FontName", "Arial"};
inline constexpr SettingKey FontSize{"Main", "FontSize", "10"};
inline constexpr SettingKey FontBold{"Main", "FontBold", "0", C::MinusOne};
inline constexpr SettingKey FontItalic{"Main", "FontItalic", "0", C::MinusOne};
inline constexpr SettingKey FontStrikeThru{"Main", "FontStrikeThru", "0", C::MinusOne};
inline constexpr SettingKey FontUnderline{"Main", "FontUnderline", "0", C::MinusOne};
inline constexpr SettingKey FontColor{"Main", "FontColor", "0"};
// The window shows what other copies change in the open database by itself.
inline constexpr SettingKey ShowOtherCopiesChanges{"Main", "ShowOtherCopiesChanges", "Yes",
                                                   C::YesNo};
// Notes' former texts are kept this many days, and at most this many a note.
inline constexpr SettingKey HistoryKeepDays{"Main", "HistoryKeepDays", "90"};
inline constexpr SettingKey HistoryKeepPerNote{"Main", "HistoryKeepPerNote", "50"};
// Idle minutes after which unlocked protected branches are locked again (0: never).
inline constexpr SettingKey LockProtectedMinutes{"Main", "LockProtectedMinutes", "10"};
// Seconds after the last keystroke before the note saves itself (0: never).
inline constexpr SettingKey AutoSaveSeconds{"Main", "AutoSaveSeconds", "3"};
// The outline's font.
inline constexpr SettingKey TreeFontName{"Main", "TreeFontName", "Arial"};
inline constexpr SettingKey TreeFontSize{"Main", "TreeFontSize", "10"};
inline constexpr SettingKey TreeFontItalic{"Main", "TreeFontItalic", "No", C::YesNo};
inline constexpr SettingKey TreeFontBold{"Main", "TreeFontBold", "No", C::YesNo};
// The menus' look; read only. The colour is a colour number: negative for a system colour
// (the tooltip background by default), else 0x00BBGGRR.
inline constexpr SettingKey MenuBackgroundColor{"MenuConfiguration", "BackgroundColor",
                                                "-2147483624"};
inline constexpr SettingKey MenuFontName{"MenuConfiguration", "FontName", "Arial"};
inline constexpr SettingKey MenuFontSize{"MenuConfiguration", "FontSize", "10"};
inline constexpr SettingKey MenuFontBold{"MenuConfiguration", "FontBold", "No", C::YesNo};
inline constexpr SettingKey MenuFontItalic{"MenuConfiguration", "FontItalic", "No", C::YesNo};
// The outline takes the menu font's name and size.
inline constexpr SettingKey MenuFontForAll{"MenuConfiguration", "AllLikeMenu", "-1", C::MinusOne};
// The About box.
inline constexpr SettingKey AboutWebAddress{"Main", "About Web Address", "https://quillmar.org"};
inline constexpr SettingKey AboutMailAddress{"Main", "About Mail Address", "support@quillmar.org"};
} // namespace Setting

} // namespace quillmar::shell
