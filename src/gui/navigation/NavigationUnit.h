#pragma once
// Moving around the outline in the window: the outline's selection and pointer, its
// right-click menu, the contents box, expanding and collapsing a branch, up one level; and
// keeping the outline, its pictures and the commands in step with the current branch.

#include "window/FeatureUnit.h"

namespace quillmar::gui {

class NavigationUnit : public FeatureUnit
{
public:
    explicit NavigationUnit(const WindowParts& parts);
    ~NavigationUnit() override;
    void addCommands(CommandTable& table) override;

    void nodeClicked(outline::Node* node) override;
    void picturesChanged() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void listDroppedDown();
    void selectionChanged();
    void contentsChosen(int row);
    bool syncingSelection = false;
};

} // namespace quillmar::gui
