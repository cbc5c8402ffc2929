/*
 * Shows the program's progress and notices on its widgets: status line, contents box, big panel
 * and mouse pointer. Widgets and callbacks are optional, and a step whose target is unset is
 * skipped. Texts are repainted at once because long work may keep the event loop from running.
 */
#include "QtStatusDisplay.h"

#include "BigPanel.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

namespace quillmar::gui {

void QtStatusDisplay::setStatus(const QString& notice)
{
    if (!w.statusLine)
        return;
    w.statusLine->setText(shell::StatusPrefix() + notice);
    w.statusLine->repaint(); // shows during long work
}

void QtStatusDisplay::setContentsNotice(const QString& text, shell::NoticeColour colour)
{
    if (!w.contents)
        return;
    const QColor color =
        colour == shell::NoticeColour::Navy ? QColor(0x00, 0x00, 0x80) : QColor(Qt::red);
    QPalette palette = w.contents->palette();
    palette.setColor(QPalette::Text, color);
    w.contents->setPalette(palette);
    // Only an editable combo box has a line edit; the colour is set on it directly as well as on
    // the box.
    if (QLineEdit* edit = w.contents->lineEdit()) {
        edit->setPalette(palette);
        edit->setText(text);
        edit->repaint(); // shows during long work, as the status line does
    }
    w.contents->repaint();
}

void QtStatusDisplay::contentsListChanged()
{
    if (w.contentsChanged)
        w.contentsChanged();
}

void QtStatusDisplay::showBigPanel(const QString& message, const QString& imageKey, bool working)
{
    if (w.setMenusEnabled)
        w.setMenusEnabled(!working);
    if (w.panel) {
        // Without an area callback the panel covers its parent, so it must then have one.
        const QRect area = w.panelArea ? w.panelArea() : w.panel->parentWidget()->rect();
        w.panel->showOver(area, message, imageKey);
        w.panel->repaint();
    }
}

void QtStatusDisplay::hideBigPanel()
{
    if (w.setMenusEnabled)
        w.setMenusEnabled(true);
    if (w.panel)
        w.panel->hide();
    // Lets the hiding and any focus change it causes settle first, so that the focus set next is
    // not overridden. Handlers of pending events can run inside this call.
    QApplication::processEvents();
    if (w.focusAfterPanel && w.focusAfterPanel->isVisible())
        w.focusAfterPanel->setFocus();
    QApplication::processEvents();
}

void QtStatusDisplay::busyPointer()
{
    // Qt stacks override cursors, so one is pushed only when none is set.
    if (!QApplication::overrideCursor())
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtStatusDisplay::normalPointer()
{
    // Empties the whole stack, including cursors pushed elsewhere.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void QtStatusDisplay::processEvents()
{
    QApplication::processEvents();
}

} // namespace quillmar::gui
