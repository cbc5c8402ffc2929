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
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QString programFolder()
{
    return shell::Paths::programFolder();
}

} // namespace quillmar::test
