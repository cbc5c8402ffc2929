/*
 * Takes the preferences through a full round: LoadPreferences fills a form from the settings, the
 * test changes it, ApplyPreferences writes it back, and the stored strings are compared one by
 * one. The exact strings matter, because loading depends on the same conventions. Further tests
 * cover the reserved texts accepted in the box for the maximum number of databases, and the editor
 * font, which has its own load and save functions.
 */
#include "preferences/Preferences.h"
#include "store/SettingsStore.h"
#include "support/SessionFixture.h"

#include <gtest/gtest.h>

using namespace quillmar;
using preferences::PreferencesForm;

namespace {

struct PreferencesFixture : test::SeededFixture
{
    // Must stay above settings: members are built in the order they are declared, and settings
    // takes its path from this folder.
    test::TempDir config;
    shell::SettingsStore settings{config.path()};
    test::RecordingDesktop desktop;
    void SetUp() override
    {
        test::SeededFixture::SetUp();
        // Has the session use the recording desktop, so that a test can read what was put on the
        // clipboard.
        s.desktop = &desktop;
    }
    // The question mark comes back for a key that is missing, which keeps it apart from a key
    // stored with an empty value; the Previous row below relies on that.
    QString main(const char* key) { return settings.main(QLatin1String(key), QStringLiteral("?")); }
};

} // namespace

TEST_F(PreferencesFixture, ApplyWritesTheDialogsStateInItsConventions)
{
    settings.setMain(QStringLiteral("Startup Database"), QStringLiteral("/old.xrd"));
    settings.setMain(QStringLiteral("Refresh Tree View"), QStringLiteral("Yes"));
    // The rows share one settings file and build on each other. Chosen replaces /old.xrd,
    // Unchanged keeps the name stored by the row before, None keeps the name too and only turns
    // the skip on, and Previous empties the name and turns the skip off. Another order would need
    // other expected values.
    struct Case
    {
        PreferencesForm::Startup startup;
        const char* startupDatabase; // stored afterwards
        const char* skip;
    } cases[] = {
        {PreferencesForm::Startup::Chosen, "/chosen.xrd", "No"},
        {PreferencesForm::Startup::Unchanged, "/chosen.xrd", "No"},
        {PreferencesForm::Startup::None, "/chosen.xrd", "Yes"},
        {PreferencesForm::Startup::Previous, "", "No"},
    };
    for (const Case& c : cases) {
        PreferencesForm form = preferences::LoadPreferences(settings);
        EXPECT_TRUE(form.treeRefresh); // the hidden box keeps what was stored
        form.startup = c.startup;
        // Filled in for each row, yet Previous must still store an empty name: the startup choice
        // decides, not this field.
        form.chosenDatabase = QStringLiteral("/chosen.xrd");
        form.positionOnRoot = true;
        form.spellWhileTyping = false;
        form.spellOnCommand = true;
        form.printPreview = false;
        form.maxDatabases = QStringLiteral("12");
        preferences::ApplyPreferences(s, settings, form);
        EXPECT_EQ(main("Startup Database"), QLatin1String(c.startupDatabase));
        EXPECT_EQ(main("Skip Startup Database"), QLatin1String(c.skip));
    }
    EXPECT_EQ(main("Position On Root"), QStringLiteral("Yes"));
    // The spelling options are stored as 0 and -1, while the settings around them use Yes and No.
    // Number 0 is checking while typing and number 2 checking on command.
    EXPECT_EQ(main("optSpellCheck0"), QStringLiteral("0"));
    EXPECT_EQ(main("optSpellCheck2"), QStringLiteral("-1"));
    EXPECT_EQ(main("ShowPrintPreview"), QStringLiteral("No"));
    EXPECT_EQ(main("Refresh Tree View"), QStringLiteral("Yes"));
    // The test sets neither this nor PromptSave in the form, so both go out as they were loaded
    // from settings that lack them.
    EXPECT_EQ(main("Multiple Sessions"), QStringLiteral("No"));
    EXPECT_EQ(main("PromptSave"), QStringLiteral("No"));
    EXPECT_EQ(settings.value(QStringLiteral("Databases"), QStringLiteral("~Maximum Databases")),
              QStringLiteral("12"));
    EXPECT_TRUE(s.LatestViewMenuShown);
    // Loading gives back what Apply wrote.
    const PreferencesForm back = preferences::LoadPreferences(settings);
    EXPECT_FALSE(back.spellWhileTyping);
    EXPECT_TRUE(back.spellOnCommand);
    EXPECT_FALSE(back.printPreview);
    EXPECT_TRUE(back.positionOnRoot);
    // There is no stored word for the choice itself: it is worked out from an empty name together
    // with a skip of No, as the last row left them.
    EXPECT_EQ(back.startup, PreferencesForm::Startup::Previous);
}

TEST_F(PreferencesFixture, ReservedMaximumValues)
{
    PreferencesForm form = preferences::LoadPreferences(settings);
    form.maxDatabases = QStringLiteral("9");
    preferences::ApplyPreferences(s, settings, form);
    // Applying this text must leave the 9 stored just before, and not save the text in its place.
    form.maxDatabases = preferences::ReservedNotSaved();
    preferences::ApplyPreferences(s, settings, form);
    EXPECT_EQ(settings.value(QStringLiteral("Databases"), QStringLiteral("~Maximum Databases")),
              QStringLiteral("9"));
    // Unlike the one above, this text is itself stored as the maximum, and a second setting is
    // written along with it.
    form.maxDatabases = preferences::ReservedMarked();
    preferences::ApplyPreferences(s, settings, form);
    EXPECT_EQ(settings.value(QStringLiteral("Databases"), QStringLiteral("~Maximum Databases")),
              preferences::ReservedMarked());
    EXPECT_EQ(main("SpecialDBAccess"), QStringLiteral("Halvorn"));
    // The third, on leaving the box: the control record's keys field to the clipboard, for the
    // Owner only; the record is made when missing.
    s.AccessLevel = access::Author;
    // False means that the text was not acted on: here because an Author may not use it, and below
    // because 8 is an ordinary maximum, even for the Owner.
    EXPECT_FALSE(preferences::MaxDatabasesLeft(s, preferences::ReservedClipboard()));
    s.AccessLevel = access::Owner;
    EXPECT_FALSE(preferences::MaxDatabasesLeft(s, QStringLiteral("8")));
    // The record is looked up only after this call, which has to make it, with the type Control.
    ASSERT_TRUE(preferences::MaxDatabasesLeft(s, preferences::ReservedClipboard()));
    EXPECT_TRUE(s.store.FindNodeRecord(QStringLiteral("~DocsTreePrefs")));
    EXPECT_EQ(s.store.NodeRS.text(QStringLiteral("NodeType")), QStringLiteral("Control"));
    // The keys field is given a known value so that the second call has something to copy; that
    // call finds the record and must not replace it.
    ASSERT_TRUE(s.store.WriteNodeFields(QStringLiteral("~DocsTreePrefs"),
                                        {{QStringLiteral("NodeKeysValue"), "K1 K2"}}));
    ASSERT_TRUE(preferences::MaxDatabasesLeft(s, preferences::ReservedClipboard()));
    EXPECT_EQ(desktop.clipboard, QStringLiteral("K1 K2"));
}

TEST_F(PreferencesFixture, TheEditorFontIsKeptInItsFormats)
{
    // Nothing stored: the defaults.
    preferences::EditorFont font = preferences::LoadEditorFont(settings);
    EXPECT_EQ(font.name, QStringLiteral("Arial"));
    EXPECT_EQ(font.size, 10);
    EXPECT_EQ(font.colour, 0u);
    EXPECT_FALSE(font.bold || font.italic || font.strikeThrough || font.underline);

    // The values go by position: name, size, bold, italic, colour, strike through, underline. Bold
    // and strike through are on and the other two off, so a mix-up of neighbouring flags would
    // show.
    font = {QStringLiteral("Georgia"), 14, true, false, 0x0000FFu, true, false}; // red
    preferences::SaveEditorFont(settings, font);
    EXPECT_EQ(main("FontName"), QStringLiteral("Georgia"));
    EXPECT_EQ(main("FontSize"), QStringLiteral("14"));
    EXPECT_EQ(main("FontBold"), QStringLiteral("-1"));
    EXPECT_EQ(main("FontItalic"), QStringLiteral("0"));
    // The colour is written as a decimal number filled up to eight digits, not as hexadecimal:
    // 0x0000FF is 255. Red sits in the lowest byte, unlike in the usual RRGGBB order.
    EXPECT_EQ(main("FontColor"), QStringLiteral("00000255"));
    EXPECT_EQ(main("FontStrikeThru"), QStringLiteral("-1"));
    EXPECT_EQ(main("FontUnderline"), QStringLiteral("0"));
    const preferences::EditorFont back = preferences::LoadEditorFont(settings);
    EXPECT_EQ(back.name, font.name);
    EXPECT_EQ(back.size, 14);
    EXPECT_TRUE(back.bold && back.strikeThrough && !back.italic && !back.underline);
    EXPECT_EQ(back.colour, 0x0000FFu);
    // A size stored with decimals is taken as a whole number.
    settings.setMain(QStringLiteral("FontSize"), QStringLiteral("11.6"));
    // The size is rounded and not cut off: 11.6 gives 12, where dropping the decimals would give
    // 11.
    EXPECT_EQ(preferences::LoadEditorFont(settings).size, 12);
}
