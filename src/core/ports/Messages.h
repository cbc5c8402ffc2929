#pragma once
// ShowMessage with its remembered answer: every caller asks through here and then reads
// MessageAnswer (and MessageInputText when it showed the input field).

#include "Dialogs.h"

namespace quillmar::shell {

class Messages
{
public:
    explicit Messages(Dialogs& dialogs) : port(dialogs) {}

    void ShowMessage(bool yes, bool no, bool cancel, bool ok, const QString& image = {},
                     const QString& title = {}, const QString& message = {},
                     const QString& inputLabel = {}, const QString& inputValue = {});

    // OK alone, for information and errors.
    void inform(const QString& image, const QString& title, const QString& message)
    {
        ShowMessage(false, false, false, true, image, title, message);
    }
    // Yes and No; true unless the answer was "No".
    bool ask(const QString& image, const QString& title, const QString& message)
    {
        ShowMessage(true, true, false, false, image, title, message);
        return MessageAnswer != QLatin1String("No");
    }

    // The plain box for critical failures.
    void plain(const QString& text)
    {
        port.showPlainMessage(text);
        noteShown(text);
    }

    Dialogs& dialogs() { return port; }

    // Caption of the button that closed the last dialog; kept until the next answer.
    QString MessageAnswer;
    // Text of the input field of the last dialog that showed one.
    QString MessageInputText;

    // How many messages were shown so far, and the text of the last one: a command's result
    // carries the message it ended with.
    int ShownCount = 0;
    QString LastShown;

private:
    void noteShown(const QString& text)
    {
        ++ShownCount;
        LastShown = text;
    }
    Dialogs& port;
};

} // namespace quillmar::shell
