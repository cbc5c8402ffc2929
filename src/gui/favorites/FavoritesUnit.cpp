/*
 * Shows the favorites in two menus, the tray icon's pop-up and the main window's drop-down, and
 * moves the window into the tray and back. Both menus are rebuilt from the favorites code each
 * time they open, so they do not rely on an earlier list. sendToTray and restore are a pair: they
 * switch the window, the icon and the tray menu's fixed entries together, and both deal with the
 * note's pending edits first. The Tree menu's Add and Remove commands follow the session's
 * CurrentIsFavorite flag.
 */
#include "FavoritesUnit.h"

#include "favorites/Favorites.h"
#include "outline/OutlineView.h"
#include "session/NoteText.h"
#include "window/CommandTable.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QSystemTrayIcon>

namespace quillmar::gui {

namespace {
const QString kDropDown = QStringLiteral("mZephiAccessListListNew");

// A list entry as a menu shows it: an '&' in a title is a character, not a key letter; the
// help entry is reached with L.
QString MenuText(const QString& entry)
{
    // Qt takes a single '&' in a menu text as the mark of a key letter and shows a double one as
    // '&', so "Salt & Pepper" becomes "Salt && Pepper". The result is for display only; choosing
    // an entry uses the original text.
    const QString text = entry.trimmed();
    if (text == favorites::LearnAboutEntry())
        return QLatin1Char('&') + text;
    return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}
} // namespace

FavoritesUnit::FavoritesUnit(const WindowParts& parts) : FeatureUnit(parts)
{
    // The tray's pop-up menu: the favorites, Restore, Send to the tray, and "Make No Menu
    // Selection" while the window is in the tray.
    tray = new QMenu(parts.window);
    tray->setObjectName(QStringLiteral("mZephiAccessListListOld"));
    tray->addSeparator();
    restoreItem = tray->addAction(QStringLiteral("&Restore"), this, [this] { restore(); });
    restoreItem->setObjectName(QStringLiteral("mZephiAccessListRestore"));
    tray->addSeparator();
    sendItem = tray->addAction(QStringLiteral("Send Zephi Access To The System Tray"), this,
                               [this] { sendToTray(); });
    sendItem->setObjectName(QStringLiteral("mZephiAccessListSystemTray"));
    cancelSeparator = tray->addSeparator();
    cancelSeparator->setObjectName(QStringLiteral("HoldListCancelSelection"));
    cancelItem = tray->addAction(QStringLiteral("Make No Menu Selection")); // only closes it
    cancelItem->setObjectName(QStringLiteral("mZephiAccessListCancel"));
    cancelSeparator->setVisible(false);
    cancelItem->setVisible(false);
    loadTrayList();
    connect(tray, &QMenu::aboutToShow, this, [this] {
        // The list as the file holds it now (another copy may have changed it).
        loadTrayList();
        // Popped up from the tray icon: Restore offered, sending again not.
        const bool hidden = this->parts.window->isHidden();
        // Must follow loadTrayList, which hides Restore each time it runs.
        restoreItem->setVisible(hidden);
        sendItem->setVisible(!hidden && trayAvailable());
    });
    connect(&parts.commands, &CommandTable::built, this, [this] {
        if (QMenu* menu = dropDown()) {
            // Refilled at every opening, and filled once now so that it has entries before the
            // first one.
            connect(menu, &QMenu::aboutToShow, this, [this] { fillDropDown(); });
            fillDropDown();
        }
        // The Tree menu offers Add or Remove as the file says now, whoever changed it.
        if (QMenu* menu = this->parts.commands.menu(QStringLiteral("mTree")))
            connect(menu, &QMenu::aboutToShow, this, [this] {
                if (session().store.DBIsOpen)
                    favorites::FavoritesMayHaveChanged(session());
            });
    });
    if (trayAvailable()) {
        // Stays null when there is no tray at startup, so sendToTray, restore and searchChanged
        // test it before use. It is made here but not shown until the window goes to the tray.
        icon = new QSystemTrayIcon(parts.window->windowIcon(), this);
        icon->setToolTip(QStringLiteral("Quillmar - Right Mouse Click For Menu"));
        icon->setContextMenu(tray);
        connect(icon, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    // The context click already opens the menu through setContextMenu; the other
                    // kinds of click open the same menu here.
                    if (reason != QSystemTrayIcon::Context)
                        tray->popup(QCursor::pos());
                });
    }
}

FavoritesUnit::~FavoritesUnit()
{
    // The menu's parent is the window, so without this it would outlive the unit, with actions
    // that still point to it.
    delete tray;
}

bool FavoritesUnit::trayAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void FavoritesUnit::loadTrayList()
{
    // Deleting an action also takes it out of the menu. The fixed entries are not in favoriteItems
    // and stay.
    for (QAction* a : std::as_const(favoriteItems))
        delete a;
    favoriteItems.clear();
    const QStringList entries = favorites::TrayEntries(session());
    // With the old favorites gone, the first action is the separator the constructor added first.
    // Each new item goes in before it, so entries A and B end up as A, B, separator, in the list's
    // order.
    QAction* before = tray->actions().value(0);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        auto* item = new QAction(MenuText(entries[i]), tray);
        item->setObjectName(QStringLiteral("mZephiAccessAccessList%1").arg(i));
        // The action keeps its own copy of the raw entry, since the list is gone by the time it is
        // clicked and the shown text may have doubled '&' signs.
        const QString caption = entries[i];
        const bool only = entries.size() == 1;
        connect(item, &QAction::triggered, this,
                [this, caption, only] { favorites::ChooseTrayEntry(session(), caption, only); });
        tray->insertAction(before, item);
        favoriteItems << item;
    }
    restoreItem->setVisible(false);
}

QMenu* FavoritesUnit::dropDown() const
{
    return parts.commands.menu(kDropDown);
}

void FavoritesUnit::fillDropDown()
{
    QMenu* menu = dropDown();
    if (!menu)
        return;
    (void)content::CheckEdits(session()); // a failure is told; the list still opens
    // Everything goes, the tray entry at the end included, so that entry is added again below on
    // each fill.
    menu->clear();
    const QStringList entries = favorites::DropDownEntries(session());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries[i] == favorites::SeparatorEntry()) {
            menu->addSeparator();
            continue;
        }
        // Menu entries show no trailing blanks; the entry's text goes with it.
        QAction* item = menu->addAction(MenuText(entries[i]));
        item->setObjectName(QStringLiteral("cboFavorites%1").arg(i));
        const QString entry = entries[i];
        connect(item, &QAction::triggered, this, [this, entry] {
            // The choice may change the current branch, so the commands are refreshed and the tree
            // is scrolled only after it.
            favorites::ChooseDropDownEntry(session(), entry);
            this->parts.commands.refresh();
            if (session().currentNode)
                this->parts.tree->scrollTo(this->parts.tree->currentIndex());
        });
    }
    if (trayAvailable()) {
        menu->addSeparator();
        QAction* send = menu->addAction(QStringLiteral("Send Quillmar To The System Tray"));
        send->setObjectName(QStringLiteral("mFavoritesSendToTray"));
        connect(send, &QAction::triggered, this, [this] { sendToTray(); });
    }
}

void FavoritesUnit::sendToTray()
{
    if (!icon || !trayAvailable())
        return; // without a tray the window would have no way back
    (void)content::CheckEdits(session());
    // Taken again because the window's icon may have changed since the tray icon was made.
    icon->setIcon(parts.window->windowIcon());
    icon->show();
    cancelSeparator->setVisible(true);
    cancelItem->setVisible(true);
    // Hidden last, once the icon is shown and the way back is there.
    parts.window->hide();
}

void FavoritesUnit::restore()
{
    (void)content::CheckEdits(session());
    parts.window->show();
    parts.window->raise();
    parts.window->activateWindow();
    restoreItem->setVisible(false);
    sendItem->setVisible(true);
    cancelSeparator->setVisible(false);
    cancelItem->setVisible(false);
    if (icon)
        icon->hide();
    // Handles the waiting events now, so that the window can appear before the caller goes on.
    QApplication::processEvents();
}

void FavoritesUnit::controlSetChanged(int)
{
    loadTrayList(); // another database, other favorites
}

void FavoritesUnit::favoritesChanged()
{
    loadTrayList();
    parts.commands.refresh();
}

// Does nothing unless the window is hidden and the tray icon visible, which is the state
// sendToTray leaves behind. A search without hits leaves the window in the tray.
void FavoritesUnit::searchChanged()
{
    // A search that finds hits while the window is in the tray brings it back.
    if (parts.window->isHidden() && icon && icon->isVisible() && session().HitCount > 0)
        restore();
}

void FavoritesUnit::addCommands(CommandTable& table)
{
    // Shared by Add and Remove, which need an open database and a current branch. Their visible
    // tests are opposites of one flag, so only one of the two applies at a time.
    const auto branchShown = [this] {
        return session().outline.count() > 0 && session().store.DBIsOpen &&
               session().currentNode != nullptr;
    };
    table.add({.menu = QStringLiteral("mTree"),
               .order = 110,
               .name = QStringLiteral("mTreeAddToAccessList"),
               .caption = QStringLiteral("&Add The Selected Branch To The Quillmar Favorites List"),
               .enabled = branchShown,
               .visible = [this] { return !session().CurrentIsFavorite; },
               .run = [this] { favorites::AddToFavorites(session()); }});
    table.add(
        {.menu = QStringLiteral("mTree"),
         .order = 120,
         .name = QStringLiteral("mTreeRemoveFromAccessList"),
         .caption = QStringLiteral("&Remove The Selected Branch From The Quillmar Favorites List"),
         .menuVisible = false,
         .enabled = branchShown,
         .visible = [this] { return session().CurrentIsFavorite; },
         .run = [this] { favorites::RemoveFromFavorites(session(), true); }});
    table.add({.menu = QStringLiteral("mFile"),
               .order = 135,
               .name = QStringLiteral("mFileSendToTray"),
               .caption = QStringLiteral("Send Quillmar To The System &Tray"),
               .visible = [this] { return trayAvailable(); },
               .run = [this] { sendToTray(); }});
}

} // namespace quillmar::gui
