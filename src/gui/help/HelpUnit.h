#pragma once
// The Help menu: About and the Quick Guide.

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
