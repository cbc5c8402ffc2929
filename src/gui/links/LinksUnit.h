#pragma once
// Links Here: a panel beside the note listing every branch whose note links to the current one,
// with its path and the sentence around the link; Enter or a click goes there. Editor › Links
// Here (Ctrl+Shift+B) shows and hides it. It follows the current branch, this copy's saves and,
// through the live view, other copies'.

#include "window/FeatureUnit.h"

class QDockWidget;
class QLabel;
class QListWidget;
class QListWidgetItem;

namespace quillmar::gui {

class LinksUnit : public FeatureUnit
{
public:
    explicit LinksUnit(const WindowParts& parts);
    void addCommands(CommandTable& table) override;

    void nodeClicked(outline::Node* node) override;
    void othersChangesShown() override { refresh(); }

private:
    void refresh();
    void go(QListWidgetItem* item);

    QDockWidget* dock = nullptr;
    QListWidget* list = nullptr;
    QLabel* heading = nullptr;
};

} // namespace quillmar::gui
