#include "CliRunner.h"

#include <QDir>

namespace quillmar::test {

QString binary(const char* name)
{
    return QDir(QStringLiteral(QUILLMAR_BIN_DIR)).filePath(QString::fromLatin1(name));
}

void start(QProcess& process, const char* name, const QStringList& args)
{
    process.start(binary(name), args);
}

CliRun finish(QProcess& process, int timeoutMs)
{
    process.waitForFinished(timeoutMs);
    return {process.exitStatus() == QProcess::NormalExit && process.state() == QProcess::NotRunning
                ? process.exitCode()
                : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

CliRun cli(const QStringList& args)
{
    QProcess p;
    start(p, "quillmar-cli", args);
    return finish(p);
}

} // namespace quillmar::test
