#pragma once
// File › Preferences: the dialog, its Apply, and what follows at once (Get Latest View Of Tree
// shown or hidden, the editor's spelling and print-preview choices).

#include "window/FeatureUnit.h"

namespace quillmar::gui {

class PreferencesUnit : public FeatureUnit
{
public:
    explicit PreferencesUnit(const WindowParts& parts) : FeatureUnit(parts) {}
    void addCommands(CommandTable& table) override;
    void showPreferences();
};

} // namespace quillmar::gui
