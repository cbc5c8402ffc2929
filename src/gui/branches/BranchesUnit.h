#pragma once
// The branch commands of the window: new branch (menu, toolbar and the outline's "=" and ">"
// keys), rename, delete (also the Delete key) and the sort status.

#include "window/FeatureUnit.h"

namespace quillmar::gui {

class BranchesUnit : public FeatureUnit
{
public:
    explicit BranchesUnit(const WindowParts& parts);
    void addCommands(CommandTable& table) override;
};

} // namespace quillmar::gui
