#include "OpenRequests.h"

#include "ports/Paths.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

namespace quillmar::gui {

QString OpenRequests::socketPath()
{
    return QDir(shell::Paths::userDataFolder()).filePath(QStringLiteral("quillmar.socket"));
}

OpenRequests::OpenRequests(std::function<void(const QString&)> openLine, QObject* parent)
    : QObject(parent), server(new QLocalServer(this)), open(std::move(openLine))
{
    // Only this user may hand the program a file.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(socketPath());
    server->listen(socketPath());
    connect(server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine())
                    return;
                const QString line = QString::fromUtf8(socket->readLine()).trimmed();
                // The sender is answered at once, and the socket is done with before the open
                // runs: the open may show dialogs whose event loops outlive the connection.
                socket->disconnect(this);
                socket->write("ok\n");
                socket->flush();
                QMetaObject::invokeMethod(
                    this, [this, line] { open(line); }, Qt::QueuedConnection);
            });
        }
    });
}

bool OpenRequests::handOver(const QString& commandLine, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(commandLine.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    return socket.readLine().trimmed() == "ok";
}

} // namespace quillmar::gui
