// Search through the real window: Ctrl+F and the criteria dialog to the hits in the contents
// box, stepping through them, clearing them.

#include "MainWindow.h"
#include "branches/Branches.h"
#include "noteeditor/NoteEditorWidget.h"
#include "outline/OutlineView.h"
#include "search/ReplaceDialog.h"
#include "search/SearchCriteriaDialog.h"
#include "session/Session.h"
#include "session/TreeImages.h"
#include "store/Schema.h"
#include "support/CliRunner.h"
#include "support/ScriptedUi.h"
#include "support/SessionFixture.h"
#include "support/WindowTestKit.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace quillmar;

namespace {

// Garden with Roses (K2), Tulips (K3) and Beds (K4).
QString gardenDatabase(const test::TempDir& dir)
{
    return test::makeDatabase(dir, QStringLiteral("garden.xrd"), QStringLiteral("Garden"),
                              {{QString(), QStringLiteral("K2"), QStringLiteral("Roses")},
                               {QString(), QStringLiteral("K3"), QStringLiteral("Tulips")},
                               {QString(), QStringLiteral("K4"), QStringLiteral("Beds")}});
}

using test::searchFor;

} // namespace

TEST(SearchWindow, CtrlFFindsStepsAndClears)
{
    test::TempDir dir;
    const QString path =
        test::makeDatabase(dir, QStringLiteral("garden.xrd"), QStringLiteral("Garden"),
                           {{QString(), QStringLiteral("K2"), QStringLiteral("Roses")},
                            {QString(), QStringLiteral("K3"), QStringLiteral("Tulips")},
                            {QString(), QStringLiteral("K4"), QStringLiteral("Beds")},
                            {QString(), QStringLiteral("K5"), QStringLiteral("Paths")}});
    test::OpenWindow win(path);
    gui::MainWindow& w = win.w;
    test::MessageAnswers answers{&w, {}, {}};
    answers.arm();
    // A note typed into Roses, saved by the search that follows.
    test::selectBranch(w, QStringLiteral("K2"));
    QTest::keyClicks(w.noteEditor()->editor(), QStringLiteral("a colour"));
    // An apostrophe is refused while typing; Enter searches.
    test::whenModal<gui::SearchCriteriaDialog>(&w, [](gui::SearchCriteriaDialog* dialog) {
        QLineEdit* box = dialog->findChild<QComboBox*>(QStringLiteral("SearchValue"))->lineEdit();
        QTest::keyClicks(box, QStringLiteral("rose;tul'ip"));
        EXPECT_EQ(box->text(), QStringLiteral("rose;tulip"));
        QTest::keyClick(box, Qt::Key_Return);
    });
    QTest::keySequence(&w, QKeySequence(QStringLiteral("Ctrl+F")));
    EXPECT_EQ(answers.seen,
              QStringList{QStringLiteral("You cannot use an apostrophy  within the search "
                                         "criteria because it is a reserved character.   (It "
                                         "will be removed.)")});
    QComboBox* contents = w.contentsBox();
    ASSERT_EQ(contents->count(), 2);
    EXPECT_EQ(contents->itemText(0), QStringLiteral("001 ... Garden ~ Roses"));
    EXPECT_EQ(w.session().currentNode->text(), QStringLiteral("Roses"));
    EXPECT_TRUE(w.image(gui::Image::ClearResults)->isVisible());
    EXPECT_EQ(w.image(gui::Image::SearchDatabase)->toolTip(),
              QStringLiteral("Search Within Current Search Results"));
    EXPECT_TRUE(w.menuAction(QStringLiteral("mFilePrintSR"))->isVisible());
    // The criteria searched are offered next time.
    EXPECT_EQ(test::recordField(path, QStringLiteral("~~ZephiAccessList~~"),
                                store::Field::NodeDocumentDescription),
              QStringLiteral("110rose;tulip"));

    // The results pane lies over the outline, one entry a hit, the first chosen.
    auto* pane = w.findChild<QFrame*>(QStringLiteral("fmeTaskPane"));
    auto* entries = w.findChild<QListWidget*>(QStringLiteral("TaskPane"));
    ASSERT_TRUE(pane && entries);
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(w.findChild<QSplitter*>(QStringLiteral("Splitter"))->count(), 2); // no third column
    EXPECT_EQ(pane->mapToGlobal(QPoint(0, 0)), w.tree()->mapToGlobal(QPoint(0, 0)));
    EXPECT_EQ(pane->height(), w.tree()->height());
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("lblTaskPaneHeader"))->text(),
              QStringLiteral("       Search Results ... For: ( rose;tulip )"));
    ASSERT_EQ(entries->count(), 2);
    EXPECT_EQ(entries->item(1)->text(), QStringLiteral("Tulips"));
    entries->setCurrentRow(1);
    EXPECT_EQ(w.session().currentNode->text(), QStringLiteral("Tulips"));
    entries->setCurrentRow(0);
    // While its toggle shows, the pane refuses the commands that would change the outline.
    const int refused[] = {0, 1, 5, 25, 26, 27, 28, 30, 31, 37, 44};
    for (int image : refused) {
        answers.seen.clear();
        w.commands().click(gui::Image(image));
        EXPECT_EQ(answers.seen, QStringList{QStringLiteral("This facility is not available while "
                                                           "the search results panel is "
                                                           "enabled/visible.")})
            << image;
    }
    EXPECT_TRUE(w.session().store.DBIsOpen);
    // The toggle hides the pane and offers F8 and F9; showing it again takes them away.
    ASSERT_TRUE(w.image(gui::Image::ResultsPanel)->isVisible());
    w.image(gui::Image::ResultsPanel)->trigger();
    EXPECT_FALSE(pane->isVisible());
    EXPECT_TRUE(w.menuAction(QStringLiteral("mFileSearchNext"))->isVisible());
    w.image(gui::Image::ResultsPanel)->trigger();
    EXPECT_TRUE(pane->isVisible());
    EXPECT_FALSE(w.menuAction(QStringLiteral("mFileSearchNext"))->isVisible());
    w.image(gui::Image::ResultsPanel)->trigger();

    // F9 and F8 step through the hits, in the outline's order.
    QApplication::setActiveWindow(&w); // as the dialog closing gave it back
    w.tree()->setFocus();
    QTest::keyClick(w.tree(), Qt::Key_F9);
    EXPECT_EQ(w.session().currentNode->text(), QStringLiteral("Tulips"));
    EXPECT_EQ(entries->currentRow(), 1);   // the pane's selection follows
    QTest::keyClick(w.tree(), Qt::Key_F9); // no wrap
    EXPECT_EQ(w.session().currentNode->text(), QStringLiteral("Tulips"));
    QTest::keyClick(w.tree(), Qt::Key_F8);
    EXPECT_EQ(w.session().currentNode->text(), QStringLiteral("Roses"));

    // Nothing can be typed into the contents box; its list opens at the current branch.
    const QString shown = contents->currentText();
    QTest::keyClicks(contents->lineEdit(), QStringLiteral("xyz"));
    EXPECT_EQ(contents->currentText(), shown);
    contents->showPopup();
    EXPECT_EQ(contents->currentText(), QStringLiteral("001 ... Garden ~ Roses"));
    contents->hidePopup();

    // Global replace across the hits: the note changes, and the editor shows it.
    test::whenModal<gui::ReplaceDialog>(&w, [](gui::ReplaceDialog* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("txtReplace"))
            ->setText(QStringLiteral("colour"));
        dialog->findChild<QLineEdit*>(QStringLiteral("txtWith"))->setText(QStringLiteral("color"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cmdProceed")),
                          Qt::LeftButton);
    });
    w.menuAction(QStringLiteral("mFileSearchReplace"))->trigger();
    EXPECT_EQ(test::recordField(path, QStringLiteral("K2"), store::Field::NodeDocumentAttributes),
              QStringLiteral("a color"));
    EXPECT_EQ(w.noteEditor()->plainText(), QStringLiteral("a color"));
    // Export: the question, the file, the closing message.
    const QString out = dir.file(QStringLiteral("hits.txt"));
    answers.captions = {QStringLiteral("Yes")};
    answers.seen.clear();
    test::whenModal<QFileDialog>(&w, [out](QFileDialog* dialog) { test::chooseFile(dialog, out); });
    w.menuAction(QStringLiteral("mFileSRSave"))->trigger();
    EXPECT_EQ(answers.seen,
              (QStringList{QStringLiteral("Export Search Results To A Text File ... Are You Sure?"),
                           QStringLiteral("Your Information Has Been Written To The Text File.")}));
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("Start of ... Roses\r\n  \r\n  \r\na color\r\n"));

    // The clear picture brings the full list back and goes.
    w.image(gui::Image::ClearResults)->trigger();
    EXPECT_EQ(contents->count(), 5);
    EXPECT_FALSE(w.image(gui::Image::ClearResults)->isVisible());
    EXPECT_EQ(w.image(gui::Image::SearchDatabase)->toolTip(),
              QStringLiteral("Search Entire Database"));
    EXPECT_EQ(w.session().currentNode, w.session().outline.item(1));
    EXPECT_FALSE(pane->isVisible());
    EXPECT_FALSE(w.image(gui::Image::ResultsPanel)->isVisible());
}

TEST(SearchWindow, OnlySearchesThatFoundSomethingAreKeptAndShiftDeleteRemovesOne)
{
    test::TempDir dir;
    const QString path = gardenDatabase(dir);
    test::OpenWindow win(path);
    gui::MainWindow& w = win.w;
    test::MessageAnswers answers{&w, {}, {}};
    answers.arm();
    const auto saved = [&path] {
        return test::recordField(path, QStringLiteral("~~ZephiAccessList~~"),
                                 store::Field::NodeDocumentDescription);
    };
    // In the dialog: f acts on the criteria box, then Search is clicked.
    const auto search = [&w](std::function<void(QLineEdit*)> f) {
        test::whenModal<gui::SearchCriteriaDialog>(&w, [f](gui::SearchCriteriaDialog* dialog) {
            QLineEdit* box =
                dialog->findChild<QComboBox*>(QStringLiteral("SearchValue"))->lineEdit();
            f(box);
            if (dialog->isVisible())
                QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cmdSearch")),
                                  Qt::LeftButton);
        });
        QApplication::setActiveWindow(&w); // as a closing dialog gives it back
        QTest::keySequence(&w, QKeySequence(QStringLiteral("Ctrl+F")));
        if (w.session().ContentsHoldHits)
            w.image(gui::Image::ClearResults)->trigger();
    };
    search([](QLineEdit* box) { box->setText(QStringLiteral("nowhere")); });
    EXPECT_EQ(saved(), QString()); // found nothing: not offered again
    search([](QLineEdit* box) { box->setText(QStringLiteral("rose;tulip")); });
    EXPECT_EQ(saved(), QStringLiteral("110rose;tulip"));
    // What is typed is what is searched: the saved criteria are offered, never filled in.
    search([](QLineEdit* box) {
        QTest::keyClicks(box, QStringLiteral("rose"));
        EXPECT_EQ(box->text(), QStringLiteral("rose"));
    });
    EXPECT_EQ(w.session().SearchCriteria, QStringLiteral("rose"));
    EXPECT_EQ(saved(), QStringLiteral("110rose;tulip050rose"));
    // Enter while the completion list shows searches what the box holds at once.
    search([](QLineEdit* box) {
        QTest::keyClicks(box, QStringLiteral("rose;t"));
        QAbstractItemView* completions =
            qobject_cast<QComboBox*>(box->parent())->completer()->popup();
        EXPECT_TRUE(completions->isVisible());
        QTest::keyClick(completions, Qt::Key_Return);
    });
    EXPECT_EQ(w.session().SearchCriteria, QStringLiteral("rose;t"));
    // Shift+Delete on a saved search removes it after asking: typed as the user types it (to
    // the combo box, which has the focus), with the list closed and with it down.
    const auto removeWithShiftDelete = [&w](bool listDown) {
        test::whenModal<QMessageBox>(&w, [](QMessageBox* box) {
            QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
        });
        test::whenModal<gui::SearchCriteriaDialog>(&w, [listDown](gui::SearchCriteriaDialog* d) {
            auto* combo = d->findChild<QComboBox*>(QStringLiteral("SearchValue"));
            if (listDown) {
                combo->showPopup();
                combo->view()->setCurrentIndex(combo->model()->index(0, 0));
                QTest::keyClick(combo->view(), Qt::Key_Delete, Qt::ShiftModifier);
            } else {
                combo->setEditText(QStringLiteral("rose;tulip"));
                QTest::keyClick(combo, Qt::Key_Delete, Qt::ShiftModifier);
                EXPECT_TRUE(combo->currentText().isEmpty());
            }
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("cmdCancel")),
                              Qt::LeftButton);
        });
        QApplication::setActiveWindow(&w);
        QTest::keySequence(&w, QKeySequence(QStringLiteral("Ctrl+F")));
    };
    const QRegularExpression plainRose(QStringLiteral("rose(?!;)"));
    removeWithShiftDelete(false);
    EXPECT_FALSE(saved().contains(QStringLiteral("rose;tulip"))) << saved().toStdString();
    EXPECT_TRUE(saved().contains(plainRose)) << saved().toStdString();
    removeWithShiftDelete(true); // the first in the list: "rose"
    EXPECT_FALSE(saved().contains(plainRose)) << saved().toStdString();
    EXPECT_TRUE(saved().contains(QStringLiteral("rose;t"))) << saved().toStdString();
}

TEST(SearchWindow, AutoAccessOpensTheDocumentOfASingleHit)
{
    test::TempDir dir;
    const QString path = gardenDatabase(dir);
    test::OpenWindow win(path);
    gui::MainWindow& w = win.w;
    shell::Session& s = w.session();
    s.setSetting(shell::Setting::AutoAccessAfterSearch, QStringLiteral("Yes"));
    test::RecordingDesktop desktop;
    s.desktop = &desktop;
    test::selectBranch(w, QStringLiteral("K2"));
    ASSERT_TRUE(branches::SetLinkedDocument(s, dir.path(), QStringLiteral("roses.txt")).done());
    test::MessageAnswers answers{&w, {}, {}};
    answers.arm();
    const auto search = [&w](const QString& criteria) { searchFor(w, criteria); };
    // One hit with a document: it opens and the results go.
    search(QStringLiteral("roses"));
    EXPECT_EQ(desktop.opened, QStringList{QDir(dir.path()).filePath(QStringLiteral("roses.txt"))});
    EXPECT_FALSE(s.ContentsHoldHits);
    // Two hits: nothing opens.
    desktop.opened.clear();
    search(QStringLiteral("roses;tulips"));
    EXPECT_TRUE(desktop.opened.isEmpty());
    EXPECT_TRUE(s.ContentsHoldHits);
    w.image(gui::Image::ClearResults)->trigger();
    // A document that cannot be opened: the results stay, and the contents box says so.
    desktop.opens = false;
    answers.captions = QStringList{QStringLiteral("No")}; // no plain-text editor either
    search(QStringLiteral("roses"));
    EXPECT_TRUE(s.ContentsHoldHits);
    EXPECT_EQ(w.contentsBox()->currentText(),
              QStringLiteral("** NOTE ... We were unable to access this roses.txt!"));
}

TEST(SearchWindow, GlobalReplaceAcrossAChangeOfFormattingChangesWhatTheUserSees)
{
    test::TempDir dir;
    const QString path = gardenDatabase(dir);
    {
        test::SessionParts parts;
        ASSERT_TRUE(test::openAndLoad(*parts.session, path));
        ASSERT_TRUE(parts.session->store.WriteNodeFields(
            QStringLiteral("K2"),
            {{store::Field::NodeDocumentKeywords, QStringLiteral("<p>a col<b>our</b></p>")},
             {store::Field::NodeDocumentAttributes, QStringLiteral("a colour")}}));
    }
    test::OpenWindow win(path);
    gui::MainWindow& w = win.w;
    test::MessageAnswers answers{&w, {}, {}};
    answers.arm();
    searchFor(w, QStringLiteral("colour"));
    ASSERT_TRUE(w.session().ContentsHoldHits);
    test::whenModal<gui::ReplaceDialog>(&w, [](gui::ReplaceDialog* dialog) {
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("lblNote"))->text(),
                  QStringLiteral("NOTE ... The replacement text is case sensitive."));
        dialog->findChild<QLineEdit*>(QStringLiteral("txtReplace"))
            ->setText(QStringLiteral("colour"));
        dialog->findChild<QLineEdit*>(QStringLiteral("txtWith"))->setText(QStringLiteral("color"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cmdProceed")),
                          Qt::LeftButton);
    });
    answers.seen.clear();
    w.menuAction(QStringLiteral("mFileSearchReplace"))->trigger();
    EXPECT_EQ(test::recordField(path, QStringLiteral("K2"), store::Field::NodeDocumentAttributes),
              QStringLiteral("a color"));
    EXPECT_EQ(w.noteEditor()->plainText(), QStringLiteral("a color"));
    EXPECT_EQ(answers.seen.value(0), QStringLiteral("1 note was changed."));
}

TEST(SearchWindow, ADeletedHitLeavesTheResultsAndTheRestStay)
{
    // Too many hits for the pane: the outline's commands work on the results in the list.
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("many.xrd"));
    ASSERT_EQ(test::cli({"generate", path, "--branches", "260", "--fanout", "10", "--note-bytes",
                         "200", "--seed", "3"})
                  .code,
              0);
    test::OpenWindow win(path);
    gui::MainWindow& w = win.w;
    shell::Session& s = w.session();
    test::MessageAnswers answers{&w, {QStringLiteral("Yes")}, {}};
    answers.arm();
    searchFor(w, QStringLiteral("."));
    const int hits = s.HitCount;
    ASSERT_GE(hits, 200);
    ASSERT_FALSE(s.ResultsPaneShown);
    // The last hit in the outline is a leaf: deleted from the Tree menu.
    outline::Node* last = s.outline.item(s.Contents.constLast().index);
    ASSERT_EQ(last->children(), 0);
    const QString gone = last->key();
    test::selectBranch(w, gone);
    w.menuAction(QStringLiteral("mTreeDelete"))->trigger();
    ASSERT_FALSE(s.outline.item(gone));
    EXPECT_TRUE(s.ContentsHoldHits);
    EXPECT_EQ(s.HitCount, hits - 1);
    EXPECT_EQ(s.Contents.size(), hits - 1);
    EXPECT_TRUE(w.menuAction(QStringLiteral("mFileSearchClear"))->isEnabled());
    for (const auto& entry : std::as_const(s.Contents))
        EXPECT_EQ(s.outline.item(entry.index)->image(), editing::kSearchHitPicture);
    // Clearing brings the whole outline back.
    w.image(gui::Image::ClearResults)->trigger();
    EXPECT_EQ(s.Contents.size(), s.outline.count());
}

TEST(SearchWindow, CancelOnTheProgressBarStopsASearchAndChangesNothing)
{
    // The search reads the notes with its bar and Cancel under "Searching ..."; Cancel leaves
    // the outline listed whole, no branch marked, the file as it was, and says so.
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("many.xrd"));
    ASSERT_EQ(test::cli({"generate", path, "--branches", "3000", "--seed", "4"}).code, 0);
    test::OpenWindow win(path);
    gui::MainWindow& w = win.w;
    shell::Session& s = w.session();
    test::MessageAnswers answers{&w, {}, {}};
    answers.arm();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    // Pressed as soon as the bar shows with its Cancel button.
    bool pressed = false;
    bool barShown = false;
    QTimer presser;
    QObject::connect(&presser, &QTimer::timeout, [&] {
        auto* cancel = w.findChild<QPushButton*>(QStringLiteral("cmdCancelWork"));
        if (!pressed && cancel && cancel->isVisible()) {
            barShown = w.findChild<QWidget*>(QStringLiteral("barProgress"))->isVisible();
            pressed = true;
            QTest::mouseClick(cancel, Qt::LeftButton);
        }
    });
    presser.start(0);
    searchFor(w, QStringLiteral("harbour"));
    presser.stop();

    EXPECT_TRUE(pressed);
    EXPECT_TRUE(barShown);
    EXPECT_TRUE(
        answers.seen.contains(QStringLiteral("The search was cancelled; nothing was changed.")))
        << answers.seen.join('|').toStdString();
    EXPECT_FALSE(s.ContentsHoldHits);
    EXPECT_EQ(s.HitCount, 0);
    EXPECT_EQ(s.Contents.size(), s.outline.count());
    for (int i = 1; i <= s.outline.count(); ++i)
        ASSERT_NE(s.outline.item(i)->image(), editing::kSearchHitPicture);
    EXPECT_FALSE(w.findChild<QWidget*>(QStringLiteral("cmdCancelWork"))->isVisible());
    // The message told it; the status line does not carry it into the next command.
    EXPECT_FALSE(w.findChild<QLabel*>(QStringLiteral("lblTellum"))
                     ->text()
                     .contains(QStringLiteral("cancelled")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);

    // The next search runs to its end.
    answers.seen.clear();
    searchFor(w, QStringLiteral("harbour"));
    EXPECT_GT(s.HitCount, 100);
}
