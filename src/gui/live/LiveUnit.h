#pragma once
// Other copies' changes in the window: a look at the open database every second (sooner when
// the file changes on a local disk or the server tells of a commit), and the changes shown as
// soon as the user is not in the middle of something, with the place in the outline and the
// note kept.

#include "live/LiveView.h"
#include "window/FeatureUnit.h"

#include <QElapsedTimer>
#include <QPointer>

class QFileSystemWatcher;
class QSocketNotifier;
class QTimer;

namespace quillmar::gui {

class LiveUnit : public FeatureUnit
{
public:
    explicit LiveUnit(const WindowParts& parts);
    ~LiveUnit() override;
    void addCommands(CommandTable& table) override;
    void settingsChanged() override { applySettings(); }

    // How often the window looks, in milliseconds.
    static constexpr int kLookEveryMs = 1000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applySettings();
    // Looks now, and shows what was found if the user is not busy.
    void lookNow();
    // Follows the open database: the file watched, the server's socket.
    void follow();
    // The user is typing, dragging, choosing from a menu or answering a dialog, or a command
    // runs: nothing is reloaded now.
    bool userBusy() const;
    void show();

    live::ChangeWatch watch;
    live::Found pending;
    bool enabled = true;
    QTimer* timer = nullptr;
    QTimer* soon = nullptr;
    QFileSystemWatcher* files = nullptr;
    QPointer<QSocketNotifier> notices;
    QString followed;
    QElapsedTimer sinceInput;
    QElapsedTimer sincePostponed;
};

} // namespace quillmar::gui
