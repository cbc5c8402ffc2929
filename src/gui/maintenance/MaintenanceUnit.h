#pragma once
// Database maintenance in the window: compacting the open database, making a copy of it, and
// its properties (File menu).

#include "window/FeatureUnit.h"

namespace quillmar::gui {

class MaintenanceUnit : public FeatureUnit
{
public:
    explicit MaintenanceUnit(const WindowParts& parts) : FeatureUnit(parts) {}
    void addCommands(CommandTable& table) override;
};

} // namespace quillmar::gui
