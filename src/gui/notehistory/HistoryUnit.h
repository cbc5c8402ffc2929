#pragma once
// Note history in the window: Editor › Note History (Ctrl+Shift+Y) and the note's context menu
// show the current note's revisions; a revision restored replaces the note as one edit (Ctrl+Z
// takes it back), the text it replaces kept as a revision first.

#include "window/FeatureUnit.h"

namespace quillmar::gui {

class HistoryUnit : public FeatureUnit
{
public:
    explicit HistoryUnit(const WindowParts& parts);
    ~HistoryUnit() override;
    void addCommands(CommandTable& table) override;

    void showHistory();
};

} // namespace quillmar::gui
