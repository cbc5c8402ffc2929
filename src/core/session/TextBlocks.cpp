#include "TextBlocks.h"

namespace quillmar::content {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
}

QString CrLfText(const QString& body)
{
    QString text = body;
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

} // namespace quillmar::content
