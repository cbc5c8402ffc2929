/*
 * Packs the caller's arguments into one request, has the dialogs port show it and keeps the
 * outcome in members, which callers read after the call.
 */
#include "Messages.h"

namespace quillmar::shell {

void Messages::ShowMessage(bool yes, bool no, bool cancel, bool ok, const QString& image,
                           const QString& title, const QString& message, const QString& inputLabel,
                           const QString& inputValue)
{
    MessageRequest request;
    request.yes = yes;
    request.no = no;
    request.cancel = cancel;
    request.ok = ok;
    request.image = image;
    request.title = title;
    request.message = message;
    request.inputLabel = inputLabel;
    request.inputValue = inputValue;
    noteShown(message);
    const MessageReply reply = port.showMessage(request);
    MessageAnswer = reply.answer;
    // A dialog without an input field leaves the text from an earlier one in place.
    if (request.hasInput())
        MessageInputText = reply.inputText;
}

} // namespace quillmar::shell
