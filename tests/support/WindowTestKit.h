#pragma once
// Shared steps of the window tests: answering modal dialogs, choosing a branch in the
// outline, reading a record's field from the file as another copy would.

#include "MainWindow.h"
#include "branches/BranchTitleDialog.h"
#include "outline/OutlineModel.h"
#include "outline/OutlineView.h"
#include "platform/MessageBox.h"
#include "search/SearchCriteriaDialog.h"
#include "session/Session.h"
#include "store/RecordSet.h"
#include "store/Schema.h"
#include "support/SessionFixture.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>

namespace quillmar::test {

// A shown main window with a settings folder of its own, active, with the database at path
// open unless path is empty.
struct OpenWindow
{
    TempDir config;
    gui::MainWindow w{config.path()};
    shell::Session& s = w.session();

    explicit OpenWindow(const QString& path = QString())
    {
        w.show();
        QApplication::setActiveWindow(&w);
        if (!path.isEmpty())
            w.openDatabase(path);
    }
};

// Home with Garden (holding Apples, holding Seeds) and Shed, with automatic pictures; keys
// K20000000, K21000000, K21100000 and K30000000.
inline QString HomeDatabase(const TempDir& dir, const QString& name = QStringLiteral("home.xrd"))
{
    return makeDatabase(
        dir, name, QStringLiteral("Home"),
        {{{}, QStringLiteral("K20000000"), QStringLiteral("Garden")},
         {QStringLiteral("K20000000"), QStringLiteral("K21000000"), QStringLiteral("Apples")},
         {QStringLiteral("K21000000"), QStringLiteral("K21100000"), QStringLiteral("Seeds")},
         {{}, QStringLiteral("K30000000"), QStringLiteral("Shed")}});
}

// A field of a record, read from the file by a connection of its own.
inline QString recordField(const QString& path, const QString& key, const QString& field)
{
    store::Database db;
    db.open(path, store::Database::Mode::ReadOnly);
    store::RecordSet rs;
    rs.open(db, store::NotesTable(), {{store::Field::NodeKeyValue, key}});
    return rs.text(field);
}

// Makes the branch with key current, as a click in the outline does.
inline void selectBranch(gui::MainWindow& w, const QString& key)
{
    auto* model = qobject_cast<gui::OutlineModel*>(w.tree()->model());
    w.tree()->setCurrentIndex(model->indexOf(w.session().outline.item(key)));
}

// The one way the GUI tests answer modal dialogs: every few milliseconds while owner lives,
// the active modal widget (null when none) is handed to answer, until answer returns false.
// The next look is due before answer acts, since acting may open a nested dialog; a widget
// is not handed over again while its answer is still acting.
// A dialog is handed over only once it waits for the user, in an event loop deeper than the
// one the watch began in: while it is still being shown, events run too (more so in a fast
// Release build), and a dialog closed then is shown again by exec() and waits for ever.
inline void
answerModals(QObject* owner, std::function<bool(QWidget*)> answer,
             std::shared_ptr<bool> watching = std::make_shared<bool>(true),
             std::shared_ptr<QPointer<QWidget>> acting = std::make_shared<QPointer<QWidget>>(),
             int armedLevel = QThread::currentThread()->loopLevel())
{
    QTimer::singleShot(10, owner, [owner, answer, watching, acting, armedLevel] {
        if (!*watching)
            return;
        answerModals(owner, answer, watching, acting, armedLevel);
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal == *acting)
            return;
        if (modal && QThread::currentThread()->loopLevel() <= armedLevel)
            return; // still being shown
        const QPointer<QWidget> before = *acting;
        *acting = modal;
        if (!answer(modal))
            *watching = false;
        *acting = before;
    });
}

// Runs f on the first modal widget of type T once it shows (once: a look while f acts ends
// the watch).
template <typename T> void whenModal(QObject* owner, std::function<void(T*)> f)
{
    auto done = std::make_shared<bool>(false);
    answerModals(owner, [f, done](QWidget* modal) {
        if (*done)
            return false;
        auto* t = qobject_cast<T*>(modal);
        if (!t)
            return true;
        *done = true;
        f(t);
        return false;
    });
}

// Chooses path in a file dialog as a user does: its folder, its name typed into the name box,
// then Open or Save. (selectFile() leaves the name box alone while it has the focus, which in
// a fast build it already has when a test acts, and the dialog then refuses to end.)
inline void chooseFile(QFileDialog* dialog, const QString& path)
{
    const QFileInfo file(path);
    dialog->setDirectory(file.absolutePath());
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (name)
        name->setText(file.fileName());
    else
        dialog->selectFile(path);
    QMetaObject::invokeMethod(dialog, "accept");
}

// Answers the branch title dialog with title as soon as it shows.
inline void typeTitle(QWidget* owner, const QString& title)
{
    whenModal<gui::BranchTitleDialog>(owner, [title](gui::BranchTitleDialog* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("txtSiteTitle"))->setText(title);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    });
}

// Answers every message box with the next caption of captions ("OK" once they run out),
// recording the texts shown. Armed until owner goes.
// Searches for criteria: Ctrl+F, the criteria typed, Search.
inline void searchFor(gui::MainWindow& w, const QString& criteria)
{
    whenModal<gui::SearchCriteriaDialog>(&w, [criteria](gui::SearchCriteriaDialog* d) {
        d->findChild<QComboBox*>(QStringLiteral("SearchValue"))->lineEdit()->setText(criteria);
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("cmdSearch")), Qt::LeftButton);
    });
    QApplication::setActiveWindow(&w);
    QTest::keySequence(&w, QKeySequence(QStringLiteral("Ctrl+F")));
}

struct MessageAnswers
{
    QObject* owner;
    QStringList captions;
    QStringList seen;

    void arm()
    {
        answerModals(owner, [this](QWidget* modal) {
            if (auto* box = qobject_cast<gui::MessageBox*>(modal)) {
                seen << box->findChild<QLabel*>(QStringLiteral("ActualMessage"))->text();
                const QString caption =
                    captions.isEmpty() ? QStringLiteral("OK") : captions.takeFirst();
                for (QPushButton* b : box->findChildren<QPushButton*>()) {
                    if (b->isVisible() && b->text().remove(QLatin1Char('&')) == caption) {
                        QTest::mouseClick(b, Qt::LeftButton);
                        break;
                    }
                }
            }
            return true;
        });
    }
};

} // namespace quillmar::test
