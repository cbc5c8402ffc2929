// The window's own writes under injected file faults: undo of a move, a rename and a delete
// (Ctrl+Z in the outline), and a note saved by leaving its branch, each with a failing, short
// or full write, a failing sync, read, truncate, size or lock at calls spread over all the
// command makes. Each run must end in one of two states: the window says it failed and the
// file opens sound with the old content, or it says nothing and the file holds the new
// content. A note that could not be saved stays in the editor and is saved once the disk
// works again. (Power cuts end the process; the command-line table covers them.)
// This program runs with the fault layer armed from its first line (see GuiTestMain).

#include "MainWindow.h"
#include "noteeditor/NoteEditorWidget.h"
#include "platform/MessageBox.h"
#include "session/Session.h"
#include "store/FaultFiles.h"
#include "support/CliRunner.h"
#include "support/FaultSamples.h"
#include "support/TempDir.h"
#include "support/WindowTestKit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace quillmar;

namespace {

// A change the user makes without faults, then the command tried under them.
struct Row
{
    const char* name;
    void (*prepare)(gui::MainWindow& w);
    void (*act)(gui::MainWindow& w);
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

void ctrlZ(gui::MainWindow& w)
{
    QApplication::setActiveWindow(&w);
    w.tree()->setFocus();
    QTest::keyClick(w.tree(), Qt::Key_Z, Qt::ControlModifier);
}

const Row kRows[] = {
    {"UndoMove",
     [](gui::MainWindow& w) {
         test::selectBranch(w, QStringLiteral("K30000000")); // Shed into Garden
         w.tree()->setFocus();
         QTest::keyClick(w.tree(), Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
     },
     ctrlZ},
    {"UndoRename",
     [](gui::MainWindow& w) {
         test::selectBranch(w, QStringLiteral("K30000000"));
         w.session().PressedNodeKey = QStringLiteral("K30000000");
         test::typeTitle(&w, QStringLiteral("Barn"));
         w.menuAction(QStringLiteral("mTreeEditRename"))->trigger();
     },
     ctrlZ},
    {"UndoDelete",
     [](gui::MainWindow& w) {
         test::selectBranch(w, QStringLiteral("K21000000")); // Apples, with Seeds
         // Yes to each question the deletion asks.
         auto asking = std::make_shared<bool>(true);
         test::answerModals(&w, [asking](QWidget* modal) {
             if (auto* box = qobject_cast<gui::MessageBox*>(modal); box && *asking)
                 QTest::mouseClick(box->button(0), Qt::LeftButton);
             return *asking;
         });
         w.tree()->setFocus();
         QTest::keyClick(w.tree(), Qt::Key_Delete);
         *asking = false;
     },
     ctrlZ},
    {"NoteSave",
     [](gui::MainWindow& w) {
         test::selectBranch(w, QStringLiteral("K21000000"));
         QApplication::setActiveWindow(&w);
         w.noteEditor()->editor()->setFocus();
         QTest::keyClicks(w.noteEditor()->editor(), QStringLiteral(" and fresh words"));
     },
     [](gui::MainWindow& w) { test::selectBranch(w, QStringLiteral("K30000000")); }},
};

const test::Fault kFaults[] = {
    {"write", "once", "write", 4},   {"write", "always", "write", 1},
    {"short", "always", "write", 2}, {"sync", "once", "sync", 2},
    {"read", "once", "read", 2},     {"truncate", "once", "truncate", 1},
    {"size", "once", "size", 1},     {"lock", "once", "lock", 2},
};

// A message that says the command failed. A finder's "Critical Failure while accessing the
// database" says only that a read failed.
bool saysFailed(const QString& told)
{
    for (const char* words :
         {"othing was changed", "could not be saved", "cannot be undone", "Failure occurred"})
        if (told.contains(QLatin1String(words)))
            return true;
    return false;
}

bool arm(const QString& setting)
{
    return store::engine::ArmFaults(setting.toUtf8().constData());
}

// Every message shown is recorded and answered: a message box with OK (else No, else its
// first button), a plain message with OK.
struct Told
{
    QStringList seen;
    void arm(QObject* owner)
    {
        test::answerModals(owner, [this](QWidget* modal) {
            if (auto* plain = qobject_cast<QMessageBox*>(modal)) {
                seen << plain->text();
                plain->accept();
                return true;
            }
            auto* box = qobject_cast<gui::MessageBox*>(modal);
            if (!box)
                return true;
            seen << box->findChild<QLabel*>(QStringLiteral("ActualMessage"))->text();
            QPushButton* pick = box->button(0);
            for (const char* caption : {"No", "OK"})
                for (QPushButton* b : box->findChildren<QPushButton*>())
                    if (b->isVisible() && b->text().remove(QLatin1Char('&')) == caption)
                        pick = b;
            QTest::mouseClick(pick, Qt::LeftButton);
            return true;
        });
    }
};

class FaultWindow : public ::testing::TestWithParam<Row>
{
protected:
    void SetUp() override
    {
        seed = test::HomeDatabase(dir);
        ASSERT_EQ(test::cli({"note", seed, "--at", "Home ~ Garden ~ Apples", "--set-text",
                             "crisp and red"})
                      .code,
                  0);
        work = dir.file(QStringLiteral("work"));
    }

    // The outline and every note as another copy reads them; "NOT SOUND" when it does not
    // open sound.
    QString state(const QString& db)
    {
        const test::CliRun checked = test::cli({"check", db});
        if (checked.code != 0)
            return QStringLiteral("NOT SOUND: ") + checked.out + checked.err;
        const QString text = dir.file(QStringLiteral("state.txt"));
        const test::CliRun exported = test::cli({"export-text", db, "--at", "Home", "--to", text});
        if (exported.code != 0)
            return QStringLiteral("NOT READABLE: ") + exported.err;
        return test::cli({"tree", db}).out + QString::fromUtf8(test::fileBytes(text));
    }

    QString freshCopy()
    {
        QDir(work).removeRecursively();
        QDir().mkpath(work);
        const QString db = work + QStringLiteral("/notes.xrd");
        EXPECT_TRUE(QFile::copy(seed, db));
        // Files opened from now on under work are watched; nothing fails yet.
        EXPECT_TRUE(arm(QStringLiteral("count:1:once:") + work));
        return db;
    }

    // One run: the change prepared, the command under setting (empty: none); what the
    // window told while the command ran, and the file's state after it.
    struct Run
    {
        QStringList told;
        QString before;
        QString after;
        QString afterClose;
        bool noteKept = true;
        QMap<QString, long long> calls; // of each kind the command made
    };

    Run run(const QString& setting)
    {
        Run r;
        const QString db = freshCopy();
        {
            test::OpenWindow window(db);
            gui::MainWindow& w = window.w;
            GetParam().prepare(w);
            r.before = state(db);
            Told told;
            told.arm(&w);
            EXPECT_TRUE(arm((setting.isEmpty() ? QStringLiteral("count:1:once") : setting) +
                            QLatin1Char(':') + work));
            GetParam().act(w);
            for (const char* kind : {"write", "sync", "read", "truncate", "size", "lock"})
                r.calls[QLatin1String(kind)] = store::engine::FaultCalls(kind);
            EXPECT_TRUE(arm(QStringLiteral("count:1:once:") + work)); // the disk works again
            r.told = told.seen;
            // Another copy reads a moment later: by then the window has let go of what a
            // failed write left locked (its live view looks every second).
            r.after = state(db);
            for (int wait = 0; wait < 6 && r.after.contains(QLatin1String("busy")); ++wait) {
                QTest::qWait(500);
                r.after = state(db);
            }
            // Nothing waits to be written that the user was told is not: leaving the branch
            // again saves a note kept in the editor, and closing stores what is pending.
            if (window.s.EditsPending)
                test::selectBranch(w, QStringLiteral("K30000000"));
            r.noteKept = !window.s.EditsPending;
            w.close();
        }
        r.afterClose = state(db);
        return r;
    }

    test::TempDir dir;
    QString seed, work;
};

} // namespace

TEST_P(FaultWindow, EndsWithTheOldOrTheNewContentAndSaysWhich)
{
    const bool note = QLatin1String(GetParam().name) == QLatin1String("NoteSave");
    // The file before the command (after the change it undoes), and after it without faults.
    const Run clean = run(QString());
    ASSERT_TRUE(clean.told.isEmpty()) << clean.told.join(QLatin1Char('|')).toStdString();
    const QString newState = clean.after;
    ASSERT_FALSE(newState.startsWith(QLatin1String("NOT"))) << newState.toStdString();
    const QString oldState = clean.before;
    ASSERT_NE(oldState, newState);

    int runs = 0, failures = 0;
    for (const test::Fault& f : kFaults) {
        for (const int n :
             test::CallsToTry(clean.calls.value(QLatin1String(f.counted)), f.samples)) {
            const QString setting = f.at(n);
            // QUILLMAR_FAULT_ONLY=KIND:N:MODE runs that one fault alone, to look into it.
            const QString only = qEnvironmentVariable("QUILLMAR_FAULT_ONLY");
            if (!only.isEmpty() && only != setting)
                continue;
            SCOPED_TRACE(setting.toStdString());
            const Run r = run(setting);
            ++runs;
            ASSERT_FALSE(r.after.startsWith(QLatin1String("NOT"))) << r.after.toStdString();
            const QString told = r.told.join(QLatin1Char('|'));
            if (told.isEmpty()) {
                EXPECT_EQ(r.after.toStdString(), newState.toStdString())
                    << "nothing was told, yet the command did not land";
            } else if (saysFailed(told)) {
                EXPECT_EQ(r.after.toStdString(), oldState.toStdString())
                    << "told: " << told.toStdString();
            } else {
                // A finder's failure told, which may follow the stored change (showing it).
                EXPECT_TRUE(r.after == oldState || r.after == newState)
                    << "told: " << told.toStdString() << "\n"
                    << r.after.toStdString();
            }
            failures += r.after == oldState ? 1 : 0;
            // In words, never as damage it did not find.
            EXPECT_FALSE(told.contains(QLatin1String("malformed"))) << told.toStdString();
            if (note) {
                // Never lost: once the disk works, the text kept in the editor is saved.
                EXPECT_TRUE(r.noteKept);
                EXPECT_EQ(r.afterClose.toStdString(), newState.toStdString());
            } else {
                // A failed command is not finished later behind the user's back.
                EXPECT_EQ(r.afterClose.toStdString(), r.after.toStdString());
            }
        }
    }
    if (qEnvironmentVariableIsEmpty("QUILLMAR_FAULT_ONLY")) {
        EXPECT_GT(failures, 0) << runs << " runs, none failed: the faults missed the command";
    }
    std::cout << GetParam().name << ": " << runs << " runs, " << failures
              << " ended with the old content\n";
}

INSTANTIATE_TEST_SUITE_P(WindowCommands, FaultWindow, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });
