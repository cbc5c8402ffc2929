#include "TempDir.h"
#ifdef QUILLMAR_WINDOW_FAULTS
#include "store/FaultFiles.h"
#endif

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A dialog nobody answers ends the test with a failure instead of waiting for ever: one that
// stays the active modal widget for this long is named and closed.
constexpr int kUnansweredMs = 8000;

void watchForUnansweredDialogs(QApplication& app)
{
    auto* timer = new QTimer(&app);
    auto waiting = std::make_shared<QPointer<QWidget>>();
    auto since = std::make_shared<qint64>(0);
    auto ticks = std::make_shared<qint64>(0);
    QObject::connect(timer, &QTimer::timeout, &app, [waiting, since, ticks] {
        ++*ticks;
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != *waiting) {
            *waiting = modal;
            *since = *ticks;
            return;
        }
        if (!modal || (*ticks - *since) * 250 < kUnansweredMs)
            return;
        ADD_FAILURE() << "a dialog waited unanswered for " << kUnansweredMs / 1000
                      << " s: " << modal->metaObject()->className() << " \""
                      << modal->windowTitle().toStdString() << "\"";
        *waiting = nullptr;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    });
    timer->start(250);
}

} // namespace

int main(int argc, char** argv)
{
#ifdef QUILLMAR_WINDOW_FAULTS
    // The fault layer goes under every file before the first is opened; it watches nothing
    // until a test arms it for its own folder.
    if (!quillmar::store::engine::ArmFaults("count:1:once:/nonexistent/"))
        return 2;
#endif
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Another copy's long write is played by holding the file: a short busy timeout keeps
    // those tests quick.
    qputenv("QUILLMAR_BUSY_TIMEOUT_MS", "200");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const quillmar::test::OwnFolders folders;
    watchForUnansweredDialogs(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
