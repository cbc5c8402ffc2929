#pragma once
// A temporary folder for a test's files, removed with the test.

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace quillmar::test {

class TempDir
{
public:
    TempDir();
    QString path() const { return dir.path(); }
    QString file(const QString& name) const { return dir.filePath(name); }

private:
    QTemporaryDir dir;
};

// A file's bytes; empty when it cannot be read.
QByteArray fileBytes(const QString& path);
// Writes bytes as the whole of a file; false when it cannot be written.
bool writeFileBytes(const QString& path, const QByteArray& bytes);

// The program folder the tests use (the build's bin folder).
QString programFolder();

} // namespace quillmar::test
