// quillmar: the desktop program.
// Usage: quillmar [PATH[|BRANCH PATH]]

#include "MainWindow.h"
#include "shell/Product.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(quillmar::shell::ProductName());

    quillmar::gui::MainWindow window;
    window.show();

    const QStringList args = QApplication::arguments().mid(1);
    if (!args.isEmpty()) {
        QString line = args.join(QLatin1Char(' ')).trimmed();
        if (line.size() >= 2 && line.startsWith(QLatin1Char('"')) && line.endsWith(QLatin1Char('"')))
            line = line.mid(1, line.size() - 2);
        const qsizetype bar = line.indexOf(QLatin1Char('|'));
        window.openDatabase(bar < 0 ? line : line.left(bar), bar < 0 ? QString() : line.mid(bar + 1));
    }
    return QApplication::exec();
}
