#pragma once
// The port to the desktop the program runs on: opening documents, folders and web pages with
// the programs the desktop associates with them, a plain-text editor as the fallback, and the
// clipboard. The window uses the system's; tests a recording double.

#include <QString>

namespace quillmar::shell {

class Desktop
{
public:
    virtual ~Desktop() = default;
    // Opens a file, folder, web address or "mailto:" address with the program associated with
    // it; false when there is nothing to open or no program could be started for it.
    virtual bool open(const QString& target) = 0;
    // Opens a file in the user's plain-text editor; false when none could be started.
    virtual bool openAsText(const QString& target) = 0;
    virtual void setClipboardText(const QString& text) = 0;
};

// This computer's desktop: Qt's desktop services; as the text editor, the one the desktop
// names for plain text, else a common graphical editor on the PATH. The clipboard needs a
// GUI application (without one the text is dropped).
Desktop& SystemDesktop();

} // namespace quillmar::shell
