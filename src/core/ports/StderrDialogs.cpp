/*
 * Prints messages to stderr, keeps their text in a list and replies at once, without waiting for
 * input.
 */
#include "StderrDialogs.h"

#include <QTextStream>

namespace quillmar::shell {

MessageReply StderrDialogs::showMessage(const MessageRequest& request)
{
    QTextStream err(stderr);
    if (!request.message.isEmpty()) {
        err << request.message << '\n';
        shown << request.message;
    }
    MessageReply reply;
    reply.answer = request.yes ? QStringLiteral("Yes") : QStringLiteral("OK");
    // Only a request with a Yes button uses up a queued answer; other messages leave the queue for
    // the next question.
    if (request.yes && !answers.empty()) {
        reply.answer = answers.front();
        answers.pop_front();
    }
    reply.inputText = request.inputValue;
    return reply;
}

void StderrDialogs::showPlainMessage(const QString& text)
{
    QTextStream(stderr) << text << '\n';
    shown << text;
}

} // namespace quillmar::shell
