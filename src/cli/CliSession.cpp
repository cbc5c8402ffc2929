#include "CliSession.h"

#include "outline/TreeStore.h"
#include "shell/Paths.h"
#include "store/Schema.h"

#include <QFileInfo>
#include <QTextStream>

namespace quillmar::cli {

shell::MessageReply StderrDialogs::showMessage(const shell::MessageRequest& request)
{
    QTextStream err(stderr);
    if (!request.message.isEmpty()) {
        err << request.message << '\n';
        shown << request.message;
    }
    shell::MessageReply reply;
    reply.answer = request.yes ? QStringLiteral("Yes") : QStringLiteral("OK");
    reply.inputText = request.inputValue;
    return reply;
}

void StderrDialogs::showPlainMessage(const QString& text)
{
    QTextStream(stderr) << text << '\n';
    shown << text;
}

CliSession::CliSession()
{
    shell::Ports ports{dialogs, status, editor, clock, random, shell::Paths::programFolder()};
    session = std::make_unique<shell::Session>(ports);
}

bool OpenAndLoad(shell::Session& session, const QString& path)
{
    if (!QFileInfo(path).isFile()) {
        QTextStream(stderr) << "No such notes database: " << path << '\n';
        return false;
    }
    if (session.store.OpenOrCreateDatabase(path) != store::NotesStore::OpenOutcome::Opened)
        return false;
    if (!session.store.FindNodeRecord(store::SpecialKey::DocsTreeDevelopment)) {
        QTextStream(stderr) << "Not a notes database: " << path << '\n';
        session.store.CloseDatabase();
        return false;
    }
    return outline::LoadStoredOutline(session);
}

outline::Node* NodeAtPath(shell::Session& session, const QString& path)
{
    for (int i = 1; i <= session.outline.count(); ++i) {
        outline::Node* node = session.outline.item(i);
        if (node->fullPath() == path)
            return node;
    }
    return nullptr;
}

} // namespace quillmar::cli
