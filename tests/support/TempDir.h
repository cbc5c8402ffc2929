#pragma once
// A temporary folder for a test's files, removed with the test.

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

// The program folder the tests use (the build's bin folder).
QString programFolder();

} // namespace quillmar::test
