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

TEST(Desktop, ASecondStartHandsItsFileToTheRunningCopy)
{
    TempDir dir;
    TempDir config;
    TempDir data;
    const QString first = dir.file("first.xrd");
    const QString second = dir.file("second.xrd");
    ASSERT_EQ(cli({"create", first, "--title", "First"}).code, 0);
    ASSERT_EQ(cli({"create", second, "--title", "Second"}).code, 0);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QUILLMAR_CONFIG_DIR", config.path());
    env.insert("QUILLMAR_DATA_DIR", data.path());
    // No Quick Guide: nobody would close it.
    quillmar::shell::SettingsStore(config.path())
        .setOn(quillmar::shell::Setting::ShowQuickGuide, false);
    QProcess running;
    running.setProcessEnvironment(env);
    running.start(binary("quillmar"), {first});
    ASSERT_TRUE(running.waitForStarted());
    // Wait for its door to open.
    const QString socket = data.path() + "/quillmar.socket";
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(socket) && waited.elapsed() < 30000)
        QThread::msleep(100);
    ASSERT_TRUE(QFile::exists(socket));

    QProcess again;
    again.setProcessEnvironment(env);
    again.setWorkingDirectory(dir.path());
    again.start(binary("quillmar"), {"second.xrd"}); // a relative path, as a file manager may
    const CliRun handed = finish(again, 30000);
    EXPECT_EQ(handed.code, 0) << handed.err.toStdString();

    // The running copy answers first and opens right after: it is the last database when that
    // copy ends.
    QThread::msleep(1500);
    ::kill(pid_t(running.processId()), SIGTERM);
    ASSERT_TRUE(running.waitForFinished(30000));
    EXPECT_EQ(
        quillmar::shell::SettingsStore(config.path()).get(quillmar::shell::Setting::LastDatabase),
        second);
}

TEST(Desktop, ASecondStartIsAnsweredAtOnceWhileTheRunningCopyAsksAboutItsFile)
{
    TempDir dir;
    TempDir config;
    TempDir data;
    const QString first = dir.file("first.xrd");
    ASSERT_EQ(cli({"create", first, "--title", "First"}).code, 0);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QUILLMAR_CONFIG_DIR", config.path());
    env.insert("QUILLMAR_DATA_DIR", data.path());
    quillmar::shell::SettingsStore(config.path())
        .setOn(quillmar::shell::Setting::ShowQuickGuide, false);
    QProcess running;
    running.setProcessEnvironment(env);
    running.start(binary("quillmar"), {first});
    ASSERT_TRUE(running.waitForStarted());
    const QString socket = data.path() + "/quillmar.socket";
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(socket) && waited.elapsed() < 30000)
        QThread::msleep(100);
    ASSERT_TRUE(QFile::exists(socket));

    // A missing file: the running copy shows a message nobody answers here. The second start
    // is answered at once all the same, and the running copy lives on past the sender's end.
    QProcess again;
    again.setProcessEnvironment(env);
    again.start(binary("quillmar"), {dir.file("missing.xrd")});
    const CliRun handed = finish(again, 8000);
    EXPECT_EQ(handed.code, 0) << handed.err.toStdString();
    QThread::msleep(1500);
    EXPECT_EQ(running.state(), QProcess::Running);
    running.kill();
    running.waitForFinished(30000);
}
