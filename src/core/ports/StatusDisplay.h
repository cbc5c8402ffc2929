#pragma once
// The port for what the main window shows while commands run: the status line, the
// one-line notice of the contents box, the progress panel and the pointer.

#include <QString>
#include <QStringList>

namespace quillmar::shell {

// Prefix of every status line text.
inline QString StatusPrefix()
{
    return QStringLiteral("** Last Status Message: ");
}

enum class NoticeColour { Navy, Red };

class StatusDisplay
{
public:
    virtual ~StatusDisplay() = default;

    // Shows StatusPrefix() + notice at once, even during long work.
    virtual void setStatus(const QString& notice) = 0;
    // The contents box's text as a notice: navy for notices, red for warnings.
    virtual void setContentsNotice(const QString& text, NoticeColour colour) = 0;
    // The session's contents list changed (its entries are read from the session).
    virtual void contentsListChanged() = 0;
    // The panel over the outline and the note. working: work is under way and the menus wait
    // for it; otherwise (the closed-database panel) the commands stay usable beneath it.
    virtual void showBigPanel(const QString& message, const QString& imageKey,
                              bool working = true) = 0;
    virtual void hideBigPanel() = 0;
    virtual void busyPointer() = 0;
    virtual void normalPointer() = 0;
    // Lets pending window events run.
    virtual void processEvents() = 0;
};

// A display that shows nothing, for commands run without a window.
class SilentStatusDisplay : public StatusDisplay
{
public:
    void setStatus(const QString&) override {}
    void setContentsNotice(const QString&, NoticeColour) override {}
    void contentsListChanged() override {}
    void showBigPanel(const QString&, const QString&, bool) override {}
    void hideBigPanel() override {}
    void busyPointer() override {}
    void normalPointer() override {}
    void processEvents() override {}
};

// The busy pointer for the length of a piece of work; the normal pointer on every way out.
class BusyPointer
{
public:
    explicit BusyPointer(StatusDisplay& status) : display(status) { display.busyPointer(); }
    ~BusyPointer() { display.normalPointer(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

private:
    StatusDisplay& display;
};

} // namespace quillmar::shell
