// Quillmar as a desktop program: a file opened again from the desktop goes to the running copy.

#include "store/SettingsStore.h"
#include "support/CliRunner.h"
#include "support/TempDir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

using namespace quillmar::test;

namespace {

// A running quillmar with settings and data folders of its own, on the database first, and
// its door for second starts open.
struct RunningCopy
{
    TempDir config;
    TempDir data;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QProcess process;

    bool start(const QString& first)
    {
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QUILLMAR_CONFIG_DIR", config.path());
        env.insert("QUILLMAR_DATA_DIR", data.path());
        // No Quick Guide: nobody would close it.
        quillmar::shell::SettingsStore(config.path())
            .setOn(quillmar::shell::Setting::ShowQuickGuide, false);
        process.setProcessEnvironment(env);
        process.start(binary("quillmar"), {first});
        if (!process.waitForStarted())
            return false;
        const QString socket = data.path() + "/quillmar.socket";
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(socket) && waited.elapsed() < 30000)
            QThread::msleep(100);
        return QFile::exists(socket);
    }

    // A second start with args, in folder, to its end.
    CliRun secondStart(const QStringList& args, const QString& folder, int timeoutMs)
    {
        QProcess again;
        again.setProcessEnvironment(env);
        again.setWorkingDirectory(folder);
        again.start(binary("quillmar"), args);
        return finish(again, timeoutMs);
    }
};

} // namespace

TEST(Desktop, ASecondStartHandsItsFileToTheRunningCopy)
{
    TempDir dir;
    const QString first = dir.file("first.xrd");
    const QString second = dir.file("second.xrd");
    ASSERT_EQ(cli({"create", first, "--title", "First"}).code, 0);
    ASSERT_EQ(cli({"create", second, "--title", "Second"}).code, 0);
    RunningCopy running;
    ASSERT_TRUE(running.start(first));
    const auto startupLog = [&running] {
        QFile f(running.data.path() + "/~ProgramStartupLogFile.txt");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray log = startupLog();
    EXPECT_TRUE(log.startsWith("Sub Main 1  ... ")) << log.toStdString();
    EXPECT_TRUE(log.contains("Load Event 14  ... ")) << log.toStdString();
    // A relative path, as a file manager may give.
    const CliRun handed = running.secondStart({"second.xrd"}, dir.path(), 30000);
    EXPECT_EQ(handed.code, 0) << handed.err.toStdString();
    // The second start left the running copy's log alone.
    EXPECT_TRUE(startupLog().startsWith(log)) << startupLog().toStdString();

    // The running copy answers first and opens right after: it is the last database when that
    // copy ends.
    QThread::msleep(1500);
    ::kill(pid_t(running.process.processId()), SIGTERM);
    ASSERT_TRUE(running.process.waitForFinished(30000));
    EXPECT_EQ(quillmar::shell::SettingsStore(running.config.path())
                  .get(quillmar::shell::Setting::LastDatabase),
              second);
}

TEST(Desktop, ASecondStartIsAnsweredAtOnceWhileTheRunningCopyAsksAboutItsFile)
{
    TempDir dir;
    const QString first = dir.file("first.xrd");
    ASSERT_EQ(cli({"create", first, "--title", "First"}).code, 0);
    RunningCopy running;
    ASSERT_TRUE(running.start(first));
    // A missing file: the running copy shows a message nobody answers here. The second start
    // is answered at once all the same, and the running copy lives on past the sender's end.
    const CliRun handed = running.secondStart({dir.file("missing.xrd")}, dir.path(), 8000);
    EXPECT_EQ(handed.code, 0) << handed.err.toStdString();
    QThread::msleep(1500);
    EXPECT_EQ(running.process.state(), QProcess::Running);
    running.process.kill();
    running.process.waitForFinished(30000);
}
