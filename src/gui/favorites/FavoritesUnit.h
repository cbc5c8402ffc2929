#pragma once
// The favorites in the window: adding and removing the current branch (Tree menu), the
// "&Quillmar Favorites" drop-down list in the menu bar (choosing one selects its branch), and
// the system tray icon whose menu opens the favorites' documents, with sending the window to
// the tray and restoring it.

#include "window/FeatureUnit.h"

#include <QPointer>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace quillmar::gui {

class FavoritesUnit : public FeatureUnit
{
public:
    explicit FavoritesUnit(const WindowParts& parts);
    ~FavoritesUnit() override;
    void addCommands(CommandTable& table) override;

    // Sending to the tray is offered only where the desktop has one.
    bool trayAvailable() const;
    void sendToTray();
    void restore();

    void controlSetChanged(int level) override;
    void favoritesChanged() override;
    void searchChanged() override;

private:
    // LoadZephiAccessAccessList: the tray menu's favorite items.
    void loadTrayList();
    // LoadZephiAccessAccessListCombo: the drop-down list, built as it opens.
    void fillDropDown();
    QMenu* dropDown() const;

    QMenu* tray = nullptr;
    QSystemTrayIcon* icon = nullptr;
    QList<QAction*> favoriteItems;
    QAction* restoreItem = nullptr;
    QAction* sendItem = nullptr;
    QAction* cancelSeparator = nullptr;
    QAction* cancelItem = nullptr;
};

} // namespace quillmar::gui
