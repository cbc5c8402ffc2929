#pragma once
// The Help menu: About, the introduction, the Quick Guide and the favorites help.

#include "window/FeatureUnit.h"

namespace quillmar::gui {

class HelpUnit : public FeatureUnit
{
public:
    explicit HelpUnit(const WindowParts& parts) : FeatureUnit(parts) {}
    void addCommands(CommandTable& table) override;
    void showQuickGuide();

private:
    void showAbout();
};

} // namespace quillmar::gui
