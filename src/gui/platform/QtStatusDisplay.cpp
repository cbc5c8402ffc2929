/*
 * Carries status texts, the large panel, the pointer shape and the progress of long work to the
 * main window's widgets. Work is bracketed by beginProgress() and endProgress(), which may nest:
 * depth counts the levels, and only the outermost pair sets up and takes down the bar, the Cancel
 * handler and the input filter. In between, progress() moves the bar, lets the window handle
 * events and tells the worker whether to go on. Most widgets and callbacks in w may be unset, and
 * the calls then skip them.
 */
#include "QtStatusDisplay.h"

#include "platform/BigPanel.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QWidget>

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
    // An editable combo box draws its text in a line edit of its own, so the colour has to be set
    // there too.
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
        // Without a panelArea callback the panel covers its whole parent.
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
    // The first pass lets the hiding and the enabled menus take effect before the focus moves; the
    // second handles what the focus change sets off.
    QApplication::processEvents();
    if (w.focusAfterPanel && w.focusAfterPanel->isVisible())
        w.focusAfterPanel->setFocus();
    QApplication::processEvents();
}

void QtStatusDisplay::busyPointer()
{
    // At most one override cursor is pushed here, so repeated calls do not pile up.
    if (!QApplication::overrideCursor())
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtStatusDisplay::normalPointer()
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void QtStatusDisplay::processEvents()
{
    QApplication::processEvents();
}

namespace {

// While long work runs the window keeps painting and answers one thing: the Cancel button.
// Every other key, click, drop or close waits out the work (is dropped), so no command can
// start inside another.
class InputGate : public QObject
{
public:
    explicit InputGate(QPushButton* cancel) : cancel(cancel) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Windows pass events on to their widgets, where they are judged; a message the work
        // shows is answered as usual.
        auto* widget = qobject_cast<QWidget*>(watched);
        // Shortcut events go to shortcut or action objects that need not be widgets, so they are
        // judged below even without one.
        if (!widget && event->type() != QEvent::Shortcut)
            return false;
        if (widget) {
            const QWidget* modal = QApplication::activeModalWidget();
            const QWidget* popup = QApplication::activePopupWidget();
            if ((modal && (modal == widget || modal->isAncestorOf(widget))) ||
                (popup && (popup == widget || popup->isAncestorOf(widget))))
                return false;
        }
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            // True drops the event; only the Cancel button gets its mouse and key events.
            return watched != cancel;
        case QEvent::Wheel:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        case QEvent::Close:
            // Ignoring the event tells the sender that the window refused to close; filtering
            // alone would leave it accepted.
            event->ignore();
            return true;
        default:
            return false;
        }
    }

private:
    QPointer<QPushButton> cancel;
};

} // namespace

void QtStatusDisplay::beginProgress(const QString& what, bool cancellable)
{
    if (depth++ > 0) {
        // Once withdrawn, Cancel stays withdrawn until the next outermost beginProgress(): true
        // outside and false inside gives false, also after the inner work ends.
        mayCancel = mayCancel && cancellable; // nested work that may not stop: no Cancel
        if (w.panel && !cancellable)
            w.panel->cancelButton()->hide();
        return;
    }
    mayCancel = cancellable;
    cancelAsked = false;
    if (!w.panel)
        return;
    // A panel someone else already shows keeps its text and is left showing by endProgress().
    ownPanel = !w.panel->isVisible();
    if (ownPanel)
        showBigPanel(what, QString(), true);
    w.panel->showProgress(cancellable);
    QPushButton* cancel = w.panel->cancelButton();
    QObject::connect(cancel, &QPushButton::clicked, cancel, [this] {
        cancelAsked = true;
        if (w.panel)
            w.panel->cancelButton()->setEnabled(false);
    });
    inputGate = std::make_unique<InputGate>(cancel);
    qApp->installEventFilter(inputGate.get());
    w.panel->repaint();
    // An invalid timer makes the first progress() call process events without waiting 100 ms.
    sinceEvents.invalidate();
}

bool QtStatusDisplay::progress(int percent)
{
    // Without work or a panel there is nobody to cancel, so the worker is told to go on.
    if (depth == 0 || !w.panel)
        return true;
    if (w.panel->progressBar()->value() != percent) {
        w.panel->setProgress(percent);
        w.panel->progressBar()->repaint();
    }
    // The window answers (paints, hears Cancel) at once and then about ten times a second.
    if (!sinceEvents.isValid() || sinceEvents.elapsed() >= 100) {
        QApplication::processEvents();
        // Restarted after the events, so the time they took does not count towards the next 100
        // ms.
        sinceEvents.start();
    }
    return !(mayCancel && cancelAsked);
}

void QtStatusDisplay::endProgress()
{
    // At 0 the decrement is not reached, so an unmatched call cannot make depth negative.
    if (depth == 0 || --depth > 0)
        return;
    if (inputGate) {
        // The filter goes before hideBigPanel(), whose event processing must already deliver input
        // as usual.
        qApp->removeEventFilter(inputGate.get());
        inputGate.reset();
    }
    if (!w.panel)
        return;
    // Drops everything connected to the click, so the next work starts with a single handler.
    QObject::disconnect(w.panel->cancelButton(), &QPushButton::clicked, nullptr, nullptr);
    w.panel->hideProgress();
    if (ownPanel)
        hideBigPanel();
    ownPanel = false;
}

} // namespace quillmar::gui
