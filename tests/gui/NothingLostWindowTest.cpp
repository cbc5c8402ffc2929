// The window's own commands on a shared file: pending structure survives every way out, and
// a note that cannot be saved stays in the editor.

#include "MainWindow.h"
#include "MessageBox.h"
#include "OutlineModel.h"
#include "OutlineView.h"
#include "editor/NoteEditorWidget.h"
#include "frmBranchTitle.h"
#include "outline/TreeStore.h"
#include "shell/Session.h"
#include "store/RecordSet.h"
#include "store/Schema.h"
#include "support/SessionFixture.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace quillmar;

namespace {

QString makeDatabase(const test::TempDir& dir)
{
    test::SessionParts parts;
    shell::Session& s = *parts.session;
    const QString path = dir.file(QStringLiteral("shared.xrd"));
    test::seed(s, path, QStringLiteral("Home"));
    const QString root = s.outline.item(1)->key();
    test::addBranch(s, root, QStringLiteral("K20000000"), QStringLiteral("Alpha"));
    test::addBranch(s, root, QStringLiteral("K30000000"), QStringLiteral("Beta"));
    s.store.CloseDatabase();
    return path;
}

// The stored structure text: what another copy would load.
QString storedTree(const QString& path)
{
    store::SqliteDatabase db;
    db.open(path, store::SqliteDatabase::Mode::ReadOnly);
    store::RecordSet rs;
    rs.open(db, store::NotesTable(), {{store::Field::NodeKeyValue, store::SpecialKey::DocsTree}});
    return rs.text(store::Field::NodeDocumentDescription);
}

QString field(const QString& path, const QString& key, const QString& name)
{
    store::SqliteDatabase db;
    db.open(path, store::SqliteDatabase::Mode::ReadOnly);
    store::RecordSet rs;
    rs.open(db, store::NotesTable(), {{store::Field::NodeKeyValue, key}});
    return rs.text(name);
}

// Answers the branch title dialog with title as soon as it shows.
void typeTitle(QWidget* owner, const QString& title)
{
    QTimer::singleShot(0, owner, [owner, title] {
        auto* dialog = qobject_cast<gui::frmBranchTitle*>(QApplication::activeModalWidget());
        if (!dialog) {
            typeTitle(owner, title);
            return;
        }
        dialog->findChild<QLineEdit*>(QStringLiteral("txtSiteTitle"))->setText(title);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    });
}

// Answers every message box with the button captioned in answers (in turn; the last one for
// all after), recording the texts shown.
struct MessageAnswers
{
    QWidget* owner;
    QStringList answers;
    QStringList seen;
    void arm()
    {
        QTimer::singleShot(10, owner, [this] {
            if (auto* box = qobject_cast<gui::MessageBox*>(QApplication::activeModalWidget())) {
                const QString answer = answers.size() > 1 ? answers.takeFirst() : answers.value(0);
                for (QLabel* label : box->findChildren<QLabel*>())
                    if (label->objectName() == QLatin1String("ActualMessage"))
                        seen << label->text();
                for (QPushButton* b : box->findChildren<QPushButton*>()) {
                    if (b->isVisible() && b->text().remove(QLatin1Char('&')) == answer) {
                        QTest::mouseClick(b, Qt::LeftButton);
                        break;
                    }
                }
            }
            arm();
        });
    }
};

} // namespace

TEST(NothingLost, PendingStructureIsStoredOnCloseAndOnQuit)
{
    test::TempDir dir;
    test::TempDir config;
    const QString path = makeDatabase(dir);
    {
        gui::MainWindow w(config.path());
        w.show();
        w.openDatabase(path);
        shell::Session& s = w.session();
        s.SaveTreeEveryN = 3;
        auto* model = qobject_cast<gui::OutlineModel*>(w.tree()->model());
        w.tree()->setCurrentIndex(model->indexOf(s.outline.item(QStringLiteral("K20000000"))));
        typeTitle(&w, QStringLiteral("Before closing"));
        w.menuAction(QStringLiteral("mTreeNewBranch"))->trigger();
        ASSERT_EQ(s.TreeChangeCount, 1);
        EXPECT_FALSE(storedTree(path).contains(QStringLiteral("Before closing")));
        // File / Close: the outline is stored before it is emptied.
        w.menuAction(QStringLiteral("mFileOptions1"))->trigger();
        EXPECT_FALSE(s.store.DBIsOpen);
        EXPECT_TRUE(storedTree(path).contains(QStringLiteral("Before closing")));

        // Quitting with a change pending stores it as well.
        w.openDatabase(path);
        s.SaveTreeEveryN = 3;
        w.tree()->setCurrentIndex(model->indexOf(s.outline.item(1)));
        typeTitle(&w, QStringLiteral("Before quitting"));
        w.menuAction(QStringLiteral("mTreeNewBranch"))->trigger();
        ASSERT_EQ(s.TreeChangeCount, 1);
        w.close();
    }
    const QString stored = storedTree(path);
    EXPECT_TRUE(stored.contains(QStringLiteral("Before closing")));
    EXPECT_TRUE(stored.contains(QStringLiteral("Before quitting")));
}

TEST(NothingLost, ANoteThatCannotBeSavedStaysInTheEditor)
{
    test::TempDir dir;
    test::TempDir config;
    const QString path = makeDatabase(dir);
    gui::MainWindow w(config.path());
    w.show();
    w.openDatabase(path);
    shell::Session& s = w.session();
    auto* model = qobject_cast<gui::OutlineModel*>(w.tree()->model());
    w.tree()->setCurrentIndex(model->indexOf(s.outline.item(QStringLiteral("K20000000"))));
    QTextEdit* editor = w.noteEditor()->editor();
    QTest::keyClicks(editor, QStringLiteral("precious words"));
    ASSERT_TRUE(s.EditsPending);

    // Another copy holds the file for a long write.
    store::SqliteDatabase other;
    ASSERT_TRUE(other.open(path, store::SqliteDatabase::Mode::ReadWrite));
    ASSERT_TRUE(other.exec(QStringLiteral("BEGIN EXCLUSIVE")));

    MessageAnswers answers{&w, {QStringLiteral("OK")}, {}};
    answers.arm();
    // Leaving the branch: the save fails, the user is told, the branch and its text stay.
    w.tree()->setCurrentIndex(model->indexOf(s.outline.item(QStringLiteral("K30000000"))));
    EXPECT_EQ(s.currentNode->key(), QStringLiteral("K20000000"));
    EXPECT_EQ(w.tree()->currentIndex(), model->indexOf(s.currentNode));
    EXPECT_TRUE(s.EditsPending);
    EXPECT_TRUE(w.noteEditor()->plainText().contains(QStringLiteral("precious words")));
    ASSERT_FALSE(answers.seen.isEmpty());
    EXPECT_TRUE(answers.seen.first().contains(QStringLiteral("Your note could not be saved")));
    EXPECT_TRUE(answers.seen.first().contains(QStringLiteral("busy")));

    // Quitting: the user may stay (Cancel) and nothing is lost.
    answers.answers = {QStringLiteral("OK"), QStringLiteral("Cancel")};
    w.close();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(s.EditsPending);

    // Once the other copy is done, leaving the branch saves the text.
    ASSERT_TRUE(other.exec(QStringLiteral("ROLLBACK")));
    other.close();
    w.tree()->setCurrentIndex(model->indexOf(s.outline.item(QStringLiteral("K30000000"))));
    EXPECT_EQ(s.currentNode->key(), QStringLiteral("K30000000"));
    EXPECT_TRUE(field(path, QStringLiteral("K20000000"), store::Field::NodeDocumentAttributes)
                    .contains(QStringLiteral("precious words")));
}
