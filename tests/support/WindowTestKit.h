#pragma once
// Shared steps of the window tests: answering modal dialogs, choosing a branch in the
// outline, reading a record's field from the file as another copy would.

#include "MainWindow.h"
#include "MessageBox.h"
#include "OutlineModel.h"
#include "OutlineView.h"
#include "session/Session.h"
#include "store/RecordSet.h"
#include "store/Schema.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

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

// A field of a record, read from the file by a connection of its own.
inline QString recordField(const QString& path, const QString& key, const QString& field)
{
    store::SqliteDatabase db;
    db.open(path, store::SqliteDatabase::Mode::ReadOnly);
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

// Runs f on the first modal widget of type T once it shows.
template <typename T> void whenModal(QObject* owner, std::function<void(T*)> f)
{
    QTimer::singleShot(10, owner, [owner, f] {
        if (auto* modal = qobject_cast<T*>(QApplication::activeModalWidget()))
            f(modal);
        else
            whenModal<T>(owner, f);
    });
}

// Answers every message box with the next caption of captions ("OK" once they run out),
// recording the texts shown. Armed until owner goes.
struct MessageAnswers
{
    QObject* owner;
    QStringList captions;
    QStringList seen;

    void arm()
    {
        QTimer::singleShot(10, owner, [this] {
            if (auto* box = qobject_cast<gui::MessageBox*>(QApplication::activeModalWidget())) {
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
            arm();
        });
    }
};

} // namespace quillmar::test
