/*
 * Hands files and addresses to the desktop's applications, and text to the clipboard, through one
 * shared object behind the Desktop interface. Opening normally leaves the choice of application to
 * Qt; opening as text asks xdg-mime for the plain-text editor, reads its desktop entry and falls
 * back to a list of known editors. A true result means that the launch was accepted, not that the
 * document was shown.
 */
#include "Desktop.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

namespace quillmar::shell {

namespace {

bool isAddress(const QString& target)
{
    return target.contains(QLatin1String("://")) ||
           target.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive);
}

// The command line of the desktop's plain-text application, with its file placeholder
// replaced by path; empty when the desktop names none.
QStringList desktopTextEditor(const QString& path)
{
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/plain")});
    // False when xdg-mime could not be started as well as when it takes over three seconds; the
    // caller then turns to its own list.
    if (!query.waitForFinished(3000))
        return {};
    const QString id = QString::fromUtf8(query.readAllStandardOutput()).trimmed();
    // The reply is the file name of a desktop entry, such as org.kde.kate.desktop, to be found in
    // one of the application folders.
    const QString file =
        id.isEmpty() ? QString() : QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id);
    QFile entry(file);
    if (file.isEmpty() || !entry.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    for (const QString& line : QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("Exec=")))
            continue;
        // For /tmp/a.txt, Exec=gedit %U becomes the two words gedit and /tmp/a.txt. The path goes
        // in after the split, so spaces in it cannot break it apart.
        QStringList words = QProcess::splitCommand(line.mid(5));
        bool placed = false;
        for (QString& word : words) {
            if (word == QLatin1String("%f") || word == QLatin1String("%F") ||
                word == QLatin1String("%u") || word == QLatin1String("%U")) {
                word = path;
                placed = true;
            }
        }
        // Other field codes stand for nothing here.
        words.removeIf(
            [](const QString& w) { return w.size() == 2 && w.startsWith(QLatin1Char('%')); });
        // An entry without a placeholder gets the file as its last argument.
        if (!placed)
            words << path;
        return words;
    }
    return {};
}

class System : public Desktop
{
public:
    bool open(const QString& target) override
    {
        if (target.trimmed().isEmpty())
            return false;
        if (isAddress(target))
            return QDesktopServices::openUrl(QUrl(target));
        // The opener starts detached and reports nothing: a missing file is told here.
        if (!QFileInfo::exists(target))
            return false;
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath()));
    }

    bool openAsText(const QString& target) override
    {
        // Folders are refused here, since isFile is false for them, while open accepts them.
        if (target.trimmed().isEmpty() || isAddress(target) || !QFileInfo(target).isFile())
            return false;
        QStringList command = desktopTextEditor(target);
        if (command.isEmpty()) {
            for (const char* name : {"gnome-text-editor", "gedit", "kate", "kwrite", "mousepad",
                                     "xed", "pluma", "featherpad", "leafpad"}) {
                const QString program = QStandardPaths::findExecutable(QLatin1String(name));
                if (!program.isEmpty()) {
                    command = {program, target};
                    break;
                }
            }
        }
        if (command.isEmpty())
            return false;
        const QString program = command.takeFirst();
        return QProcess::startDetached(program, command); // an argument list, never a shell
    }

    void setClipboardText(const QString& text) override
    {
        // A plain QCoreApplication has no clipboard; without a GUI application the text is
        // dropped.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QGuiApplication::clipboard()->setText(text);
    }
};

} // namespace

Desktop& SystemDesktop()
{
    static System desktop;
    return desktop;
}

} // namespace quillmar::shell
