// A random monkey on the real window, run by hand (best in the sanitizer build):
//   window_monkey DATABASE [--seconds N] [--seed S] [--writer]
// It picks branches, types the outline's keys, runs Tree and search commands, drops branches
// on others, undoes and redoes, sends the window to the tray and back, and answers every
// dialog at random, for N seconds (default 600). --writer has quillmar-cli (beside it) add
// branches to the file meanwhile, so that the window keeps finding its outline stale and
// reloading it, or (in its pauses) showing it by itself. A memory fault ends it under the
// sanitizer; otherwise it prints what it did.

#include "MainWindow.h"
#include "noteeditor/NoteEditorWidget.h"
#include "outline/OutlineModel.h"
#include "outline/OutlineView.h"
#include "platform/MessageBox.h"
#include "session/Session.h"
#include "window/CommandTable.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <map>
#include <random>

using namespace quillmar;

namespace {

// Answers the dialog that waits: a random button of a message box, a title for the branch
// dialog, a letter to search for, Cancel for anything else.
void answer(QWidget* modal, std::mt19937& rng)
{
    if (auto* box = qobject_cast<gui::MessageBox*>(modal)) {
        std::vector<QAbstractButton*> shown;
        for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
            if (b->isVisible())
                shown.push_back(b);
        if (!shown.empty()) {
            shown[rng() % shown.size()]->click();
            return;
        }
    }
    if (modal->objectName() == QLatin1String("frmBranchTitle")) {
        if (auto* title = modal->findChild<QLineEdit*>(QStringLiteral("txtSiteTitle"))) {
            title->setText(QStringLiteral("Monkey %1").arg(rng() % 1000));
            if (auto* ok = modal->findChild<QPushButton*>(QStringLiteral("cmdOK"))) {
                ok->click();
                return;
            }
        }
    }
    if (modal->objectName() == QLatin1String("srchForm")) {
        if (auto* box = modal->findChild<QComboBox*>(QStringLiteral("SearchValue"))) {
            box->setEditText(QString(QChar(u'a' + char16_t(rng() % 26))));
            if (auto* go = modal->findChild<QPushButton*>(QStringLiteral("cmdSearch"))) {
                go->click();
                return;
            }
        }
    }
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: window_monkey DATABASE [--seconds N] [--seed S]\n");
        return 2;
    }
    const auto option = [&args](const char* name, int fallback) {
        const qsizetype at = args.indexOf(QString::fromLatin1(name));
        return at > 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
    };
    const int seconds = option("--seconds", 600);
    std::mt19937 rng(unsigned(option("--seed", 1)));

    QTemporaryDir config;
    gui::MainWindow w(config.path());
    w.show();
    QApplication::setActiveWindow(&w);
    w.openDatabase(args[1]);
    shell::Session& s = w.session();
    auto* model = qobject_cast<gui::OutlineModel*>(w.tree()->model());

    std::map<QString, int> done;
    QTimer acting;
    auto* bar = w.findChild<QProgressBar*>(QStringLiteral("barProgress"));
    const auto act = [&] {
        // A user can do nothing while long work shows its bar (the window takes no input then).
        if (QApplication::activeModalWidget() || (bar && bar->isVisibleTo(&w)))
            return;
        // Now and then the user pauses: the window shows other copies' changes meanwhile.
        if (rng() % 150 == 0) {
            acting.stop();
            QTimer::singleShot(1500 + int(rng() % 1500), &w, [&acting] { acting.start(3); });
            ++done["pause"];
            return;
        }
        QApplication::setActiveWindow(&w);
        const int count = s.outline.count();
        outline::Node* any = count > 0 ? s.outline.item(1 + int(rng() % unsigned(count))) : nullptr;
        const auto key = [&w](const char* keys) {
            w.tree()->setFocus();
            QTest::keySequence(w.tree(), QKeySequence(QString::fromLatin1(keys)));
        };
        const auto menu = [&w](const char* name) {
            if (QAction* a = w.menuAction(QString::fromLatin1(name)); a && a->isEnabled())
                a->trigger();
        };
        switch (rng() % 16) {
        case 0:
        case 1:
            if (any)
                w.tree()->setCurrentIndex(model->indexOf(any));
            ++done["select"];
            break;
        case 2:
            w.tree()->setFocus();
            QTest::keyClicks(w.tree(), rng() % 2 ? QStringLiteral("=") : QStringLiteral(">"));
            ++done["add"];
            break;
        case 3:
            key("Del");
            ++done["delete"];
            break;
        case 4: {
            static const char* moves[] = {"Ctrl+Shift+Up", "Ctrl+Shift+Down", "Ctrl+Shift+Left",
                                          "Ctrl+Shift+Right"};
            key(moves[rng() % 4]);
            ++done["move by key"];
            break;
        }
        case 5:
            key(rng() % 2 ? "Ctrl+Z" : "Ctrl+Shift+Z");
            ++done["undo/redo"];
            break;
        case 6:
            if (any && s.currentNode)
                Q_EMIT w.tree()->branchDropped(s.currentNode->key(), any->key(), int(rng() % 3));
            ++done["drop"];
            break;
        case 7:
            key("F2");
            ++done["rename"];
            break;
        case 8:
            menu(rng() % 2 ? "mTreeExpand" : "mTreeCollapse");
            ++done["expand/collapse"];
            break;
        case 9:
            menu("mTreeSorted");
            ++done["sort"];
            break;
        case 10:
            key("Ctrl+F");
            ++done["search"];
            break;
        case 11:
            if (QAction* clear = w.image(gui::Image::ClearResults); clear && clear->isVisible())
                clear->trigger();
            ++done["clear results"];
            break;
        case 12:
            if (w.isVisible())
                w.hide(); // as the tray does
            else
                w.showNormal();
            ++done["tray"];
            break;
        case 13:
            w.noteEditor()->editor()->setFocus();
            QTest::keyClicks(w.noteEditor()->editor(), QStringLiteral("monkey "));
            ++done["type"];
            break;
        case 14:
            menu("mTreeUpOneLevel");
            ++done["up one level"];
            break;
        default:
            menu(rng() % 2 ? "mTreeUndo" : "mTreeRedo");
            ++done["undo/redo menu"];
            break;
        }
    };

    QTimer answering;
    QObject::connect(&answering, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && QThread::currentThread()->loopLevel() > 1)
            answer(modal, rng);
    });
    answering.start(5);
    QObject::connect(&acting, &QTimer::timeout, act);
    acting.start(3);
    // Another copy writing the file now and then.
    QProcess writer;
    QTimer writing;
    int writes = 0;
    if (args.contains(QStringLiteral("--writer"))) {
        QObject::connect(&writing, &QTimer::timeout, [&] {
            if (writer.state() != QProcess::NotRunning || s.outline.count() == 0)
                return;
            writer.start(QApplication::applicationDirPath() + QStringLiteral("/quillmar-cli"),
                         {QStringLiteral("add"), args[1], QStringLiteral("--at"),
                          s.outline.item(1)->text(), QStringLiteral("--title"),
                          QStringLiteral("Written %1").arg(++writes)});
        });
        writing.start(400);
    }
    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(seconds * 1000, &app, [&] {
        acting.stop();
        writing.stop();
        writer.waitForFinished(30000);
        w.close();
        QApplication::quit();
    });
    const int code = QApplication::exec();
    for (const auto& [what, times] : done)
        std::printf("%-16s %d\n", what.toUtf8().constData(), times);
    std::printf("writes by another copy: %d, shown by the window itself %d times\n", writes,
                s.OtherCopiesShown);
    std::printf("outline: %d branches after %lld s\n", s.outline.count(), clock.elapsed() / 1000);
    return code;
}
