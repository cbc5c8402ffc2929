// quillmar: the desktop program.

#include "PreviewWindow.h"
#include "QtDialogs.h"
#include "QtStatusDisplay.h"
#include "shell/Clock.h"
#include "shell/Messages.h"
#include "shell/Paths.h"
#include "shell/Product.h"
#include "store/NotesStore.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(quillmar::shell::ProductName());

    quillmar::gui::PreviewWindow window;
    quillmar::gui::QtDialogs dialogs(&window);
    quillmar::shell::Messages messages(dialogs);
    quillmar::shell::SeededRandom random;
    quillmar::store::NotesStore store(messages, random, quillmar::shell::Paths::programFolder());
    window.show();

    const QStringList args = QApplication::arguments().mid(1);
    if (!args.isEmpty()) {
        QString path = args.constFirst();
        if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
            path = path.mid(1, path.size() - 2);
        const auto outcome = store.OpenOrCreateDatabase(path.section(QLatin1Char('|'), 0, 0));
        if (outcome == quillmar::store::NotesStore::OpenOutcome::CreationFailed)
            return 1;
        if (store.DBIsOpen)
            window.status().setStatus(QStringLiteral(" ... Opened ") + store.OpenDBPath);
    } else {
        window.status().setStatus(QStringLiteral(" ...  Open an exiting database or create a new one  ..."));
    }
    return QApplication::exec();
}
