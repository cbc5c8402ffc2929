#pragma once
// Search in the window: the whole database (Ctrl+F, the search picture) or the selected
// branch, the results pane over the outline (fewer than 200 hits) with its toggle, stepping
// through the hits (F8, F9), the hit highlighter in the note, clearing the results, global
// replace and the export. The search picture's tooltip, the clear picture and the "Search
// Results" submenu follow the results.

#include "window/FeatureUnit.h"

class QFrame;
class QLabel;
class QListWidget;
class QTimer;

namespace quillmar::gui {

class SearchUnit : public FeatureUnit
{
public:
    explicit SearchUnit(const WindowParts& parts);
    void addCommands(CommandTable& table) override;
    void searchChanged() override;
    void nodeClicked(outline::Node* node) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Replace and export, in the Search Results submenu.
    void addResultCommands(CommandTable& table);
    // TaskPaneSetUp: placed over the outline; the entries too unless only resizing.
    void setUpPane(bool resizeOnly);
    void hidePane();
    void togglePane();
    void paneEntryChosen(int row);
    void popUpResultsMenu(const QPoint& at);
    // The pane's toggle shows: the branch-only search and the picture commands are refused.
    void highlightHit();

    QFrame* fmeTaskPane = nullptr;
    QLabel* lblTaskPaneHeader = nullptr;
    QListWidget* TaskPane = nullptr;
    QTimer* tmrFindItems = nullptr;
    bool syncing = false;
};

} // namespace quillmar::gui
