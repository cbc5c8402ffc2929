/*
 * Stands in for the user when code opens dialogs: a prompt is recorded, then answered from a queue
 * filled beforehand, so nothing waits for input. Message answers, file paths and passwords have
 * separate queues, and an entry is used once. An empty queue gives a default reply, an empty path
 * or a refused prompt.
 */
#include "ScriptedUi.h"

namespace quillmar::test {

void ScriptedDialogs::queueAnswer(const QString& answer, const QString& inputText)
{
    answers.push_back({answer, inputText});
}

shell::MessageReply ScriptedDialogs::showMessage(const shell::MessageRequest& request)
{
    // Runs before the queue is looked at, so the hook can still queue the answer to this very
    // message.
    if (onMessage)
        onMessage(request);
    shell::MessageReply reply;
    if (!answers.empty()) {
        reply = answers.front();
        answers.pop_front();
    } else {
        reply.answer = request.yes ? QStringLiteral("Yes") : QStringLiteral("OK");
        reply.inputText = request.inputValue;
    }
    messages.append({request, reply.answer});
    return reply;
}

QString ScriptedDialogs::chooseOpenFile(const shell::FileChoice& choice)
{
    fileChoices << choice;
    if (files.empty())
        return QString();
    QString path = files.front();
    files.pop_front();
    return path;
}

QString ScriptedDialogs::chooseSaveFile(const shell::FileChoice& choice)
{
    // Open and save dialogs share one queue and one record, so paths must be queued in the order
    // the dialogs appear.
    return chooseOpenFile(choice);
}

bool ScriptedDialogs::runServerPasswordPrompt(
    const QString& address, const std::function<bool(const QString&)>& tryPassword)
{
    serverPromptedFor << address;
    return typeQueuedPasswords(tryPassword);
}

bool ScriptedDialogs::runPasswordPrompt(const QString& databaseName,
                                        const std::function<bool(const QString&)>& tryPassword)
{
    promptedFor << databaseName;
    return typeQueuedPasswords(tryPassword);
}

bool ScriptedDialogs::typeQueuedPasswords(const std::function<bool(const QString&)>& tryPassword)
{
    while (!passwords.empty()) {
        const QString typed = passwords.front();
        // Removed before it is tried, so a rejected password is used up too.
        passwords.pop_front();
        if (tryPassword(typed))
            return true;
    }
    return false;
}

QStringList ScriptedDialogs::allTexts() const
{
    QStringList texts;
    for (const auto& m : messages)
        texts << m.request.message;
    texts << plainMessages;
    return texts;
}

} // namespace quillmar::test
