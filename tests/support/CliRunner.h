#pragma once
// Runs the program's executables (quillmar-cli, lock_helper) as real processes for tests.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace quillmar::test {

struct CliRun
{
    int code = -1; // -1: killed or not finished
    QString out;
    QString err;
};

// The path of an executable of the build's program folder.
QString binary(const char* name);

// Runs quillmar-cli with args to its end (at most a minute).
CliRun cli(const QStringList& args);
// The same with variables added to the environment.
CliRun cli(const QStringList& args, const QStringList& environment);

// Starts an executable of the program folder; the caller waits for it.
void start(QProcess& process, const char* name, const QStringList& args,
           const QStringList& environment = {});
CliRun finish(QProcess& process, int timeoutMs = 60000);

} // namespace quillmar::test
