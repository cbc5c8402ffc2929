// Protected branches in the window: protecting from the Tree menu with the passphrase typed
// twice, the padlock and a read-only editor while locked, Ctrl+Shift+L and Ctrl+Shift+U, and the
// idle minutes in the Preferences.

#include "MainWindow.h"
#include "noteeditor/NoteEditorWidget.h"
#include "protection/PassphraseDialog.h"
#include "session/Session.h"
#include "store/Schema.h"
#include "store/SettingsStore.h"
#include "support/SessionFixture.h"
#include "support/WindowTestKit.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <gtest/gtest.h>

using namespace quillmar;

namespace {

// Answers the next passphrase dialog: types passphrase (twice when it asks twice) and OK.
void typePassphrase(gui::MainWindow& w, const QString& passphrase, QString* strength = nullptr)
{
    test::whenModal<gui::PassphraseDialog>(
        &w, [passphrase, strength](gui::PassphraseDialog* dialog) {
            auto* first = dialog->findChild<QLineEdit*>(QStringLiteral("txtPassphrase"));
            auto* again = dialog->findChild<QLineEdit*>(QStringLiteral("txtPassphraseAgain"));
            QPushButton* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            EXPECT_EQ(first->echoMode(), QLineEdit::Password);
            QTest::keyClicks(first, passphrase);
            if (again) {
                EXPECT_FALSE(ok->isEnabled()); // typed once only
                QTest::keyClicks(again, passphrase);
                if (strength)
                    *strength = dialog->findChild<QLabel*>(QStringLiteral("lblStrength"))->text();
            }
            ASSERT_TRUE(ok->isEnabled());
            QTest::mouseClick(ok, Qt::LeftButton);
        });
}

} // namespace

TEST(ProtectionWindow, ABranchIsProtectedLockedAndUnlockedFromTheTreeMenuAndKeys)
{
    test::TempDir dir;
    const QString path = test::HomeDatabase(dir);
    test::OpenWindow window(path);
    gui::MainWindow& w = window.w;
    shell::Session& s = window.s;
    test::MessageAnswers answers{&w, {}, {}};
    answers.arm();
    gui::NoteTextEdit* editor = w.noteEditor()->editor();
    test::selectBranch(w, QStringLiteral("K21000000")); // Apples
    editor->setFocus();
    QTest::keyClicks(editor, QStringLiteral("walrus secret"));
    test::selectBranch(w, QStringLiteral("K20000000")); // Garden; Apples' note is saved

    QString strength;
    typePassphrase(w, QStringLiteral("Correct horse 42!"), &strength);
    w.menuAction(QStringLiteral("mTreeProtect"))->trigger();
    EXPECT_EQ(strength, QStringLiteral("strong"));
    EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join('|').toStdString();
    EXPECT_FALSE(
        test::recordField(path, QStringLiteral("K21000000"), store::Field::NodeDocumentAttributes)
            .contains(QStringLiteral("walrus")));
    // Unlocked for this session: the note reads and edits as before.
    test::selectBranch(w, QStringLiteral("K21000000"));
    EXPECT_TRUE(editor->toPlainText().contains(QStringLiteral("walrus")));
    EXPECT_FALSE(editor->isReadOnly());

    // Ctrl+Shift+L locks: a padlock in the note's place, and nothing to edit.
    QApplication::setActiveWindow(&w);
    QTest::keySequence(&w, QKeySequence(QStringLiteral("Ctrl+Shift+L")));
    EXPECT_TRUE(s.NoteSealed);
    EXPECT_TRUE(editor->isReadOnly());
    EXPECT_FALSE(editor->toPlainText().contains(QStringLiteral("walrus")));
    EXPECT_TRUE(editor->toPlainText().contains(QStringLiteral("This branch is protected")));
    // The notice's padlock is the program's own picture (an emoji shows blank without an emoji
    // font), and none of its words is underlined as misspelt ("Ctrl").
    QString picture;
    for (QTextBlock b = editor->document()->begin(); b.isValid(); b = b.next()) {
        EXPECT_TRUE(b.layout()->formats().isEmpty()) << b.text().toStdString();
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                picture = it.fragment().charFormat().toImageFormat().name();
    }
    const QVariant padlock =
        editor->document()->resource(QTextDocument::ImageResource, QUrl(picture));
    EXPECT_FALSE(padlock.value<QImage>().isNull() &&
                 QImage::fromData(padlock.toByteArray()).isNull())
        << picture.toStdString();

    // Search results that hold the locked note: their export asks first, as a branch's does;
    // No writes nothing.
    test::searchFor(w, QStringLiteral("Apples"));
    ASSERT_GT(s.HitCount, 0);
    answers.captions = {QStringLiteral("Yes"), QStringLiteral("No")};
    w.menuAction(QStringLiteral("mFileSRSave"))->trigger();
    EXPECT_TRUE(answers.seen.value(1).startsWith(
        QStringLiteral("1 protected note(s) of the search results are locked")))
        << answers.seen.join('|').toStdString();
    EXPECT_EQ(answers.seen.size(), 2); // no file was asked for
    w.menuAction(QStringLiteral("mFileSearchClear"))->trigger();
    answers.seen.clear();
    test::selectBranch(w, QStringLiteral("K21000000"));
    QApplication::setActiveWindow(&w);

    // Ctrl+Shift+U: a wrong passphrase is told and unlocks nothing; the right one unlocks.
    typePassphrase(w, QStringLiteral("wrong horse 42!"));
    QTest::keySequence(&w, QKeySequence(QStringLiteral("Ctrl+Shift+U")));
    EXPECT_TRUE(answers.seen.value(0).contains(QStringLiteral("not the passphrase")))
        << answers.seen.join('|').toStdString();
    EXPECT_TRUE(s.NoteSealed);
    typePassphrase(w, QStringLiteral("Correct horse 42!"));
    QApplication::setActiveWindow(&w); // back from the message
    QTest::keySequence(&w, QKeySequence(QStringLiteral("Ctrl+Shift+U")));
    EXPECT_FALSE(s.NoteSealed);
    EXPECT_FALSE(editor->isReadOnly());
    EXPECT_TRUE(editor->toPlainText().contains(QStringLiteral("walrus")));

    // Remove Protection asks for the passphrase again; the note is plain in the file again.
    test::selectBranch(w, QStringLiteral("K20000000"));
    typePassphrase(w, QStringLiteral("Correct horse 42!"));
    w.menuAction(QStringLiteral("mTreeRemoveProtection"))->trigger();
    EXPECT_TRUE(
        test::recordField(path, QStringLiteral("K21000000"), store::Field::NodeDocumentAttributes)
            .contains(QStringLiteral("walrus")));
}

TEST(ProtectionWindow, UnlockedBranchesLockThemselvesAfterTheIdleMinutesOfThePreferences)
{
    // A "minute" of 100 ms here, and one idle minute in the settings.
    qputenv("QUILLMAR_LOCK_MINUTE_MS", "100");
    test::TempDir dir;
    test::TempDir config;
    const QString path = test::HomeDatabase(dir);
    shell::SettingsStore(config.path())
        .setMain(QStringLiteral("LockProtectedMinutes"), QStringLiteral("1"));
    gui::MainWindow w(config.path());
    w.show();
    w.openDatabase(path);
    shell::Session& s = w.session();
    test::selectBranch(w, QStringLiteral("K30000000")); // Shed
    typePassphrase(w, QStringLiteral("Correct horse 42!"));
    w.menuAction(QStringLiteral("mTreeProtect"))->trigger();
    EXPECT_FALSE(s.Unlocked.empty());
    EXPECT_FALSE(s.NoteSealed);
    QTest::qWait(800); // no key, no click
    EXPECT_TRUE(s.Unlocked.empty());
    EXPECT_TRUE(s.NoteSealed);
    EXPECT_TRUE(w.noteEditor()->editor()->isReadOnly());
    qunsetenv("QUILLMAR_LOCK_MINUTE_MS");
}

// The outline shows a padlock on protected branches, and a plain branch moved into a protected
// one (Ctrl+Shift+Right: into the branch above) is asked about first: Yes seals its note under
// that protection (asking for the locked protection's passphrase), No moves it as it is,
// Cancel moves nothing.
TEST(ProtectionWindow, APlainBranchMovedIntoAProtectedOneIsAskedAboutAndThePadlockShows)
{
    const QString shed = QStringLiteral("K30000000");
    const QString garden = QStringLiteral("K20000000");
    for (const QString& answer :
         {QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Cancel")}) {
        SCOPED_TRACE(answer.toStdString());
        test::TempDir dir;
        const QString path = test::HomeDatabase(dir);
        test::OpenWindow window(path);
        gui::MainWindow& w = window.w;
        shell::Session& s = window.s;
        auto* model = qobject_cast<gui::OutlineModel*>(w.tree()->model());
        const auto padlock = [&](const QString& key) {
            return model->indexOf(s.outline.item(key)).data(gui::OutlineModel::ProtectedRole);
        };
        gui::NoteTextEdit* editor = w.noteEditor()->editor();
        test::selectBranch(w, shed);
        editor->setFocus();
        QTest::keyClicks(editor, QStringLiteral("otter plain"));
        test::selectBranch(w, garden);
        typePassphrase(w, QStringLiteral("Correct horse 42!"));
        w.menuAction(QStringLiteral("mTreeProtect"))->trigger();
        EXPECT_TRUE(padlock(garden).toBool());
        EXPECT_TRUE(padlock(QStringLiteral("K21100000")).toBool());
        EXPECT_FALSE(padlock(shed).toBool());
        const QIcon plainIcon =
            model->indexOf(s.outline.item(shed)).data(Qt::DecorationRole).value<QIcon>();
        EXPECT_NE(model->indexOf(s.outline.item(garden)).data(Qt::ToolTipRole).toString(),
                  QStringLiteral("Garden"));
        QApplication::setActiveWindow(&w);
        QTest::keySequence(&w, QKeySequence(QStringLiteral("Ctrl+Shift+L"))); // locked again

        test::MessageAnswers answers{&w, {answer}, {}};
        answers.arm();
        if (answer == QLatin1String("Yes"))
            typePassphrase(w, QStringLiteral("Correct horse 42!"));
        test::selectBranch(w, shed);
        w.tree()->setFocus();
        QTest::keyClick(w.tree(), Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_FALSE(answers.seen.isEmpty());
        EXPECT_TRUE(answers.seen.first().contains(QStringLiteral("protected branch 'Garden'")))
            << answers.seen.join('|').toStdString();
        const outline::Node* moved = s.outline.item(shed);
        ASSERT_TRUE(moved);
        EXPECT_EQ(moved->parent() == s.outline.item(garden), answer != QLatin1String("Cancel"));
        const QString note = test::recordField(path, shed, store::Field::NodeDocumentAttributes);
        EXPECT_EQ(note.contains(QStringLiteral("otter")), answer != QLatin1String("Yes"));
        EXPECT_EQ(padlock(shed).toBool(), answer == QLatin1String("Yes"));
        const QIcon nowIcon = model->indexOf(moved).data(Qt::DecorationRole).value<QIcon>();
        EXPECT_EQ(nowIcon.pixmap(16).toImage() == plainIcon.pixmap(16).toImage(),
                  answer != QLatin1String("Yes"));
        if (answer == QLatin1String("Yes")) { // unlocked by the question: it reads on
            test::selectBranch(w, shed);
            EXPECT_TRUE(editor->toPlainText().contains(QStringLiteral("otter")));
        }
    }
}
