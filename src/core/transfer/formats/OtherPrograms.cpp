/*
 * Helps bring in documents of other programs: one function makes a foreign title acceptable, the
 * other tells the format of a path from its kind and first bytes, never from its name.
 * RecognizeOtherProgram sets the format only when it returns empty text; otherwise the text says
 * why and the format is untouched.
 */
#include "OtherPrograms.h"

#include "model/TreeText.h"
#include "session/AddBranch.h"

#include <QFile>
#include <QFileInfo>

namespace quillmar::transfer {

QString MendTitle(const QString& title, QStringList* mended)
{
    QString fixed;
    fixed.reserve(title.size());
    const QString reserved = editing::ReservedTitleCharacters();
    for (const QChar c : title) {
        // Must come before the control test, which would drop these characters and join the words
        // around them: "a", line break, "b" becomes "a b", not "ab".
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t'))
            fixed += QLatin1Char(' ');
        else if (c.category() != QChar::Other_Control && !reserved.contains(c))
            fixed += c;
    }
    // A removed character leaves no double space behind.
    fixed = fixed.size() == title.size() ? fixed.trimmed() : fixed.simplified();
    if (fixed.size() > outline::TreeText::kMaxTitleLength) {
        fixed.truncate(outline::TreeText::kMaxTitleLength);
        // The cut may fall inside a surrogate pair; the orphaned first half is dropped, leaving
        // the title one unit shorter.
        if (fixed.back().isHighSurrogate())
            fixed.chop(1);
    }
    // Reached when the title held nothing but blanks and removed characters; the change is
    // reported like the others.
    if (fixed.isEmpty())
        fixed = QStringLiteral("Untitled");
    if (fixed != title && mended)
        *mended << QStringLiteral("\"") + title.left(60) +
                       (title.size() > 60 ? QStringLiteral("...") : QString()) +
                       QStringLiteral("\" became \"") + fixed.left(60) +
                       (fixed.size() > 60 ? QStringLiteral("...") : QString()) +
                       QStringLiteral("\"");
    return fixed;
}

QString RecognizeOtherProgram(const QString& path, OtherFormat* format)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("There is no file or folder of that name.");
    if (info.isDir()) {
        *format = OtherFormat::MarkdownFolder;
        return QString();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    const QByteArray start = file.read(4096);
    // The explicit size keeps the closing zero byte, which is part of the signature.
    if (start.startsWith(QByteArray("SQLite format 3\0", 16))) {
        *format = OtherFormat::CherryTreeSqlite;
        return QString();
    }
    if (start.startsWith(QByteArray("7z\xBC\xAF\x27\x1C", 6))) {
        *format = OtherFormat::CherryTreeProtected;
        return QString();
    }
    // The byte order mark is taken off a copy, since with it the text would not start with "<".
    // The cherrytree tag may follow an XML declaration, so it is searched for anywhere within the
    // bytes read.
    QByteArray text = start;
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    if (text.trimmed().startsWith('<') && text.contains("<cherrytree")) {
        *format = OtherFormat::CherryTreeXml;
        return QString();
    }
    if (start.isEmpty())
        return QStringLiteral("The file is empty.");
    return QStringLiteral("The file is neither a CherryTree document nor a folder of Markdown "
                          "files. (A single Markdown or OPML file comes in through Import An "
                          "Outline.)");
}

} // namespace quillmar::transfer
