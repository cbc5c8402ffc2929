#pragma once
// Search in the window: the whole database (Ctrl+F, the search picture) or the selected
// branch, stepping through the hits (F8, F9), clearing the results; the search picture's
// tooltip, the clear picture and the "Search Results" submenu follow the results.

#include "window/FeatureUnit.h"

namespace quillmar::gui {

class SearchUnit : public FeatureUnit
{
public:
    explicit SearchUnit(const WindowParts& parts) : FeatureUnit(parts) {}
    void addCommands(CommandTable& table) override;
    void searchChanged() override;

private:
    // Replace and export, in the Search Results submenu.
    void addResultCommands(CommandTable& table);
};

} // namespace quillmar::gui
