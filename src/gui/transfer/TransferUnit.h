#pragma once
// Moving branches in the window: drag and drop on the outline with the move/copy switch
// (toolbar image 0), the keyboard moves (Ctrl+Shift+arrows on the outline), and the transfer
// file, Cedrilla and text exports and the import of the Tree menu.

#include "window/FeatureUnit.h"

namespace quillmar::gui {

class TransferUnit : public FeatureUnit
{
public:
    explicit TransferUnit(const WindowParts& parts);
    void addCommands(CommandTable& table) override;

private:
    void moveByKey(int direction);
    // Tree › Restore A Deleted Branch: the trash's list, then the restore.
    void restoreDeleted();
    // Runs a structure command of this unit unless the search results show (then told).
};

} // namespace quillmar::gui
