/*
 * Keeps a test's files and environment changes apart from the user's, and reads or writes whole
 * files for checks.
 */
#include "TempDir.h"

#include "ports/Paths.h"

#include <QFile>

namespace quillmar::test {

TempDir::TempDir() : dir(QDir::tempPath() + QStringLiteral("/quillmar-test-XXXXXX")) {}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A short write counts as failure, not just a file that won't open.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QString programFolder()
{
    return shell::Paths::programFolder();
}

OwnFolders::OwnFolders()
{
    qputenv("QUILLMAR_CONFIG_DIR", config.path().toUtf8());
    qputenv("QUILLMAR_DATA_DIR", data.path().toUtf8());
}

// The old value is taken before the body overwrites it; wasSet tells a variable set to nothing
// from one not set.
ScopedEnv::ScopedEnv(const char* name, const QByteArray& value)
    : name(name), before(qgetenv(name)), wasSet(qEnvironmentVariableIsSet(name))
{
    qputenv(name, value);
}

ScopedEnv::~ScopedEnv()
{
    if (wasSet)
        qputenv(name, before);
    else
        qunsetenv(name);
}

} // namespace quillmar::test
