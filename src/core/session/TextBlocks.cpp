/*
 * Builds the CR LF text blocks of the text exports, with the body normalised by CrLfText and the
 * title taken as given, and asks the user for a target path without opening or changing the file
 * there.
 */
#include "TextBlocks.h"

#include "Session.h"

#include <QFileInfo>

namespace quillmar::content {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
}

QString CrLfText(const QString& body)
{
    QString text = body;
    // CR LF is folded to LF first, or the next step would turn one break into two. "a\r\nb\rc"
    // becomes "a\nb\nc", and the last step then widens each LF to CR LF.
    text.replace(kCrLf, QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), kCrLf);
    return text;
}

QString TextBlock(const QString& title, const QString& body, int blanksAfterBody)
{
    const QString blank = QStringLiteral("  ") + kCrLf;
    return QStringLiteral("Start of ... ") + title + kCrLf + blank + blank + CrLfText(body) +
           kCrLf + blank.repeated(blanksAfterBody) + QStringLiteral("End of ... ") + title + kCrLf +
           blank.repeated(4);
}

QString ChooseTextFile(shell::Session& session, const QString& dialogTitle, const QString& heading)
{
    shell::FileChoice choice;
    choice.title = dialogTitle;
    choice.filter = QStringLiteral("ASCII Text Files (*.Txt)");
    choice.defaultExtension = QStringLiteral("Txt");
    const QString path = session.messages.dialogs().chooseSaveFile(choice);
    if (path.isEmpty())
        return QString();
    if (QFileInfo::exists(path) &&
        !session.messages.ask(QStringLiteral("HandShake"), heading,
                              QStringLiteral("The file you specified already exist and will be "
                                             "replaced ... Continue?")))
        return QString();
    return path;
}

} // namespace quillmar::content
