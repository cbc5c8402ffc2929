#pragma once
// The running copy's door for files opened again from the desktop: a second `quillmar FILE`
// (a double-click on a ".xrd") hands its command line to the first copy over a local socket in
// the per-user data folder; the first opens it and comes to the front.

#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;

namespace quillmar::gui {

class OpenRequests : public QObject
{
    Q_OBJECT
public:
    // Listens for command lines; each one is handed to open. A socket left by a copy that
    // ended without closing it is replaced.
    explicit OpenRequests(std::function<void(const QString&)> open, QObject* parent = nullptr);

    // From the second copy: hands commandLine to the running copy. True when it took it.
    static bool handOver(const QString& commandLine, int timeoutMs = 10000);

    static QString socketPath();

private:
    QLocalServer* server = nullptr;
    std::function<void(const QString&)> open;
};

} // namespace quillmar::gui
