/*
 * Closes the program's visible windows and widens combo box lists to fit their text.
 */
#include "WindowHelpers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QScreen>
#include <QWidget>

namespace quillmar::gui {

void UnloadAllForms()
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        // A window may still refuse to close in its close event.
        if (window->isVisible())
            window->close();
    }
}

bool FitDropDownWidth(QComboBox* combo)
{
    if (!combo || combo->count() == 0 || !combo->window())
        return false;
    const QFontMetrics metrics(combo->font());
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(combo->itemText(i)));
    // A widest entry of 180 pixels asks for 200; on a screen 1920 wide the cap is 1900.
    int wanted = widest + 20;
    QAbstractItemView* list = combo->view();
    // A list that is already wide enough is never narrowed.
    if (list->minimumWidth() >= wanted)
        return true;
    const QScreen* screen = combo->screen() ? combo->screen() : QApplication::primaryScreen();
    if (screen)
        wanted = std::min(wanted, screen->geometry().width() - 20);
    list->setMinimumWidth(wanted);
    return list->minimumWidth() == wanted;
}

} // namespace quillmar::gui
