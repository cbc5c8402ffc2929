/*
 * Helpers without state of their own: one closes the visible top-level windows, one widens a combo
 * box's list to its longest entry, and one turns a stored number into a colour.
 */
#include "WindowHelpers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPalette>
#include <QScreen>
#include <QWidget>

namespace quillmar::gui {

void UnloadAllForms()
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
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
    int wanted = widest + 20;
    QAbstractItemView* list = combo->view();
    // A list that is already wide enough is left alone, so repeated calls never narrow it.
    if (list->minimumWidth() >= wanted)
        return true;
    const QScreen* screen = combo->screen() ? combo->screen() : QApplication::primaryScreen();
    // With a widest entry of 300, wanted is 320; on a screen 1920 wide the cap is 1900.
    if (screen)
        wanted = std::min(wanted, screen->geometry().width() - 20);
    list->setMinimumWidth(wanted);
    return list->minimumWidth() == wanted;
}

QColor ColourFromNumber(const QString& number)
{
    bool ok = false;
    const qlonglong value = number.trimmed().toLongLong(&ok);
    if (!ok)
        return {};
    if (value < 0) {
        // The system colours by their classic indexes.
        const QPalette palette = QApplication::palette();
        // Only the low byte counts: -2147483643 is 0x80000005 in its low 32 bits, which gives
        // index 5.
        switch (value & 0xFF) {
        case 4: // menu
            return palette.color(QPalette::Window);
        case 5: // window
            return palette.color(QPalette::Base);
        case 13: // highlight
            return palette.color(QPalette::Highlight);
        case 15: // button face
            return palette.color(QPalette::Button);
        case 24: // tooltip background
            return palette.color(QPalette::ToolTipBase);
        default:
            return {};
        }
    }
    if (value > 0xFFFFFF)
        return {};
    // Red sits in the lowest byte: 255 gives pure red, 16711680 pure blue.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

} // namespace quillmar::gui
