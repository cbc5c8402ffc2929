/*
 * Runs programs of the build folder as real processes and gathers exit code and output. cli()
 * calls start() and finish() in turn; a caller with work to do while the process runs calls them
 * itself and keeps the QProcess alive in between.
 */
#include "CliRunner.h"

#include <QDir>

namespace quillmar::test {

QString binary(const char* name)
{
    return QDir(QStringLiteral(QUILLMAR_BIN_DIR)).filePath(QString::fromLatin1(name));
}

void start(QProcess& process, const char* name, const QStringList& args,
           const QStringList& environment)
{
    if (!environment.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Only the first equals sign separates: "A=b=c" sets A to "b=c".
        for (const QString& entry : environment)
            env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
        process.setProcessEnvironment(env);
    }
    process.start(binary(name), args);
}

CliRun finish(QProcess& process, int timeoutMs)
{
    process.waitForFinished(timeoutMs);
    // A process still running after the timeout also reports NormalExit, so its state is checked
    // too before the exit code is used.
    return {process.exitStatus() == QProcess::NormalExit && process.state() == QProcess::NotRunning
                ? process.exitCode()
                : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

CliRun cli(const QStringList& args)
{
    return cli(args, {});
}

CliRun cli(const QStringList& args, const QStringList& environment)
{
    QProcess p;
    start(p, "quillmar-cli", args, environment);
    return finish(p);
}

} // namespace quillmar::test
