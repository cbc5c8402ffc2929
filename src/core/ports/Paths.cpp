/*
 * Works out the program's folders from the environment, with fallbacks, and keeps track of its
 * temporary files. NewTempFileName adds each file it makes to a list held for the life of the
 * process, and CleanUpTempFiles deletes by that list, without scanning the folder.
 */
#include "Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace quillmar::shell::Paths {

QString programFolder()
{
    const QString overridden = qEnvironmentVariable("QUILLMAR_HOME");
    if (!overridden.isEmpty())
        return QDir(overridden).absolutePath();
    // applicationDirPath needs the application object, so a call made before it exists uses the
    // working directory.
    const QString exeDir =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    if (QFileInfo::exists(QDir(exeDir).filePath(newDatabaseTemplateName())))
        return exeDir;
    return QDir::cleanPath(exeDir + QStringLiteral("/../share/quillmar"));
}

QString userDataFolder()
{
    QString folder = qEnvironmentVariable("QUILLMAR_DATA_DIR");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/.local/share/quillmar");
    QDir().mkpath(folder);
    return folder;
}

QString tempFolder()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = QStringLiteral("user");
    const QString folder = QDir(QDir::tempPath()).filePath(QStringLiteral("quillmar-") + user);
    QDir().mkpath(folder);
    return folder;
}

namespace {
QStringList& madeThisRun()
{
    static QStringList names;
    return names;
}
} // namespace

QString NewTempFileName()
{
    QTemporaryFile file(QDir(tempFolder()).filePath(QStringLiteral("iiXXXXXX.tmp")));
    // The file object is destroyed on return; with automatic removal on, the file would go with it
    // and the name would no longer be reserved.
    file.setAutoRemove(false);
    if (!file.open())
        return QString();
    madeThisRun() << file.fileName();
    return QDir::toNativeSeparators(file.fileName());
}

void CleanUpTempFiles()
{
    for (const QString& name : std::as_const(madeThisRun())) {
        QFile::remove(name);
        // The transfer files written under the name with another extension.
        const QString base = name.left(name.size() - 3);
        // Cutting three characters keeps the dot: iiAbCdEf.tmp gives iiAbCdEf. and then
        // iiAbCdEf.xfr.
        for (const char* ext : {"xfr", "xtt", "xrt"})
            QFile::remove(base + QLatin1String(ext));
    }
    madeThisRun().clear();
}

QString FolderWithSlash(const QString& path)
{
    if (path.isEmpty())
        return QString();
    if (path.endsWith(QLatin1Char('/')) || path.endsWith(QDir::separator()))
        return path;
    return path + QDir::separator();
}

} // namespace quillmar::shell::Paths
