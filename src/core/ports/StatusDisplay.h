#pragma once
// The port for what the main window shows while commands run: the status line, the
// one-line notice of the contents box, the progress panel and the pointer.

#include <QString>
#include <QStringList>
#include <algorithm>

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
    // Long work: how far it has come, as a bar under the panel's message in the window or a
    // line on a terminal, with a Cancel button when the work may stop (it then changes nothing
    // until it ends, or undoes what it did). Nested work shows in the outermost's bar.
    virtual void beginProgress(const QString& what, bool cancellable)
    {
        (void)what;
        (void)cancellable;
    }
    // Shows percent (0 to 100) and lets the window answer its Cancel button; false once the
    // user asked to cancel cancellable work.
    virtual bool progress(int percent)
    {
        (void)percent;
        return true;
    }
    virtual void endProgress() {}
};

// One piece of long work's progress, ended on every way out. step() is cheap enough to call
// for every item: the display hears of each percent once.
class Progress
{
public:
    Progress(StatusDisplay& status, const QString& what, bool cancellable = false) : display(status)
    {
        display.beginProgress(what, cancellable);
    }
    ~Progress() { display.endProgress(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // Work in parts: the steps that follow fill the bar from percent from to percent to.
    void setPart(int from, int to)
    {
        low = from;
        high = to;
    }
    // done of total; false once the user asked to cancel (and from then on).
    bool step(qint64 done, qint64 total)
    {
        if (stopped)
            return false;
        const qint64 share =
            total > 0 ? std::clamp<qint64>(done * (high - low) / total, 0, high - low) : 0;
        const int percent = low + int(share);
        if (percent != shown) {
            shown = percent;
            stopped = !display.progress(percent);
        } else if ((++calls & 1023) == 0) {
            stopped = !display.progress(percent); // the Cancel button is heard between steps
        }
        return !stopped;
    }
    bool cancelled() const { return stopped; }

private:
    StatusDisplay& display;
    int shown = -1;
    int low = 0;
    int high = 100;
    unsigned calls = 0;
    bool stopped = false;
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
