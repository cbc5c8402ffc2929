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

// For a test program's main: settings and data folders of its own (QUILLMAR_CONFIG_DIR and
// QUILLMAR_DATA_DIR, which the programs it starts inherit), removed when it ends, so that no
// test reads or writes the user's files, however it is run.
class OwnFolders
{
public:
    OwnFolders();

private:
    QTemporaryDir config;
    QTemporaryDir data;
};

// Sets an environment variable for a scope and puts back what was there before.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const QByteArray& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name;
    QByteArray before;
    bool wasSet;
};

} // namespace quillmar::test
