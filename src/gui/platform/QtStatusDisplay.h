#pragma once
// The StatusDisplay port over the main window's status line, contents box and progress panel.

#include "ports/StatusDisplay.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QRect>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QWidget;

namespace quillmar::gui {

class BigPanel;

class QtStatusDisplay : public shell::StatusDisplay
{
public:
    struct Widgets
    {
        QLabel* statusLine = nullptr;       // lblTellum
        QComboBox* contents = nullptr;      // Contents (editable)
        BigPanel* panel = nullptr;          // fmeSearching
        QWidget* focusAfterPanel = nullptr; // the outline
        std::function<QRect()> panelArea;   // where the panel goes, in its parent's coordinates
        std::function<void(bool)> setMenusEnabled; // menus the panel disables meanwhile
        std::function<void()> contentsChanged;     // the contents list is to be shown anew
    };
    explicit QtStatusDisplay(Widgets widgets) : w(std::move(widgets)) {}

    void setStatus(const QString& notice) override;
    void setContentsNotice(const QString& text, shell::NoticeColour colour) override;
    void contentsListChanged() override;
    void showBigPanel(const QString& message, const QString& imageKey,
                      bool working = true) override;
    void hideBigPanel() override;
    void busyPointer() override;
    void normalPointer() override;
    void processEvents() override;
    void beginProgress(const QString& what, bool cancellable) override;
    bool progress(int percent) override;
    void endProgress() override;

    // Long work is under way: the window's own timers and handed-over files wait for it.
    bool working() const { return depth > 0; }

private:
    Widgets w;
    int depth = 0;
    bool mayCancel = false;
    bool cancelAsked = false;
    bool ownPanel = false;
    std::unique_ptr<QObject> inputGate;
    QElapsedTimer sinceEvents;
};

} // namespace quillmar::gui
