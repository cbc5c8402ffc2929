#include "TempDir.h"

#include "ports/Paths.h"

namespace quillmar::test {

TempDir::TempDir() : dir(QDir::tempPath() + QStringLiteral("/quillmar-test-XXXXXX")) {}

QString programFolder()
{
    return shell::Paths::programFolder();
}

} // namespace quillmar::test
