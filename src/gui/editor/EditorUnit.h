#pragma once
// The note editor's part of the window: spelling (now, and the mode), the default font, the
// idle save a few seconds after the last keystroke, the saves at the desktop session's end,
// pastes that do not fit, and the Reader's print and copy rights.

#include "LinkDialog.h"
#include "window/FeatureUnit.h"

class QTimer;

namespace quillmar::gui {

class EditorUnit : public FeatureUnit
{
public:
    explicit EditorUnit(const WindowParts& parts);
    ~EditorUnit() override;
    void addCommands(CommandTable& table) override;

    // Reads the editor's settings (font, spelling mode, idle save) and applies them.
    void applySettings();
    void settingsChanged() override { applySettings(); }
    // The idle save's interval in milliseconds (0: off).
    int idleSaveInterval() const { return idleSaveMs; }

private:
    void spellcheckNow();
    void showWordCount();
    // The branches whose titles hold filter (all when empty), at most limit, top to bottom.
    std::vector<LinkBranch> linkableBranches(const QString& filter, int limit);
    void toggleSpellMode();
    void setDefaultFont();
    void showSpellMode();
    void saveNoteNow();

    bool spellOnDemand = false;
    // Saves the note a few seconds after the last keystroke ("AutoSaveSeconds", 0: never), so
    // that a crash or a kill loses at most those seconds of typing.
    QTimer* idleSave = nullptr;
    QTimer* wordCounting = nullptr;
    int idleSaveMs = 3000;
};

} // namespace quillmar::gui
