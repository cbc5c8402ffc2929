/*
 * Checks the path helpers: the separator added to a folder name, the temporary files that are
 * made, and the template files expected beside the program.
 */
#include "ports/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace quillmar::shell;

TEST(Paths, FolderWithSlashKeepsCaseAndAddsOneSeparator)
{
    // An empty name stays empty; with a separator added it would mean the root folder on Unix.
    EXPECT_EQ(Paths::FolderWithSlash(QString()), QString());
    EXPECT_EQ(Paths::FolderWithSlash(QStringLiteral("/home/Ann/My Notes")),
              QStringLiteral("/home/Ann/My Notes") + QDir::separator());
    EXPECT_EQ(Paths::FolderWithSlash(QStringLiteral("/home/Ann/")), QStringLiteral("/home/Ann/"));
}

TEST(Paths, NewTempFileNameMakesDistinctEmptyFilesInOurFolder)
{
    const QString a = Paths::NewTempFileName();
    const QString b = Paths::NewTempFileName();
    ASSERT_FALSE(a.isEmpty());
    EXPECT_NE(a, b);
    for (const QString& name : {a, b}) {
        const QFileInfo info(name);
        // The name comes with an existing empty file behind it, so whoever asks for one has to
        // remove it, as done below.
        EXPECT_TRUE(info.exists());
        EXPECT_EQ(info.size(), 0);
        EXPECT_TRUE(info.fileName().startsWith(QStringLiteral("ii")));
        // Canonical paths are compared because a temporary folder may be reached through a
        // symbolic link.
        EXPECT_EQ(QDir(info.absolutePath()).canonicalPath(),
                  QDir(Paths::tempFolder()).canonicalPath());
        QFile::remove(name);
    }
}

TEST(Paths, ProgramFolderHoldsTheTemplates)
{
    const QDir folder(Paths::programFolder());
    for (const QString& name : {Paths::newDatabaseTemplateName(), Paths::transferTemplateName(),
                                Paths::cedrillaTemplateName()})
        EXPECT_TRUE(folder.exists(name)) << name.toStdString();
}
