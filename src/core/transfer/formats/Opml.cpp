/*
 * Streams rows out as nested OPML elements and back in again, without building an XML tree in
 * memory. The writer gets rows as a flat list with depths and turns a drop in depth into closing
 * tags, so a parent has to come before its children. The reader does the reverse with a stack of
 * keys, whose top is the parent of the next outline element. Both report failure as text, and an
 * empty text means success.
 */
#include "Opml.h"

#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>

namespace quillmar::transfer {

namespace {

// XML 1.0 cannot carry most control characters, even escaped: they are left out.
QString XmlSafe(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Tested per UTF-16 unit: both halves of a surrogate pair lie above 0x20 and pass, so
        // characters such as emoji survive. The two units refused below are noncharacters that XML
        // 1.0 forbids as well.
        const char16_t u = c.unicode();
        if (u >= 0x20 || u == u'\t' || u == u'\n' || u == u'\r')
            if (u != 0xFFFE && u != 0xFFFF)
                out.append(c);
    }
    return out;
}

} // namespace

QString WriteOpml(const RowSource& rows, const QString& title, const QDateTime& created,
                  const QString& path, const WriteStep& step)
{
    // Written straight to the file: a whole outline is never held twice.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    QXmlStreamWriter xml(&file);
    // Indented by hand, two spaces a level up to a cap: a very deep outline must not make
    // the file grow with the square of its depth.
    constexpr int kMaxIndentLevel = 40;
    // Writing characters also closes a start tag still being written, so an element's attributes
    // must all be set before the next call. Level 3 gives a line break and six spaces; from level
    // 40 on it stays at eighty.
    auto newLine = [&xml](qsizetype level) {
        xml.writeCharacters(
            QLatin1Char('\n') +
            QString(std::min<qsizetype>(level, kMaxIndentLevel) * 2, QLatin1Char(' ')));
    };
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("opml"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("2.0"));
    newLine(1);
    xml.writeStartElement(QStringLiteral("head"));
    newLine(2);
    xml.writeTextElement(QStringLiteral("title"), XmlSafe(title));
    // The time is turned into UTC so that the fixed "GMT" is true, and the C locale keeps day and
    // month names English whatever the user's language.
    newLine(2);
    // RFC 822, as OPML asks.
    xml.writeTextElement(
        QStringLiteral("dateCreated"),
        QLocale::c().toString(created.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")) +
            QStringLiteral(" GMT"));
    newLine(1);
    xml.writeEndElement();
    newLine(1);
    xml.writeStartElement(QStringLiteral("body"));
    // The outline elements still open.
    int open = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        // Asked before each row with the number of rows already written; a false answer stops the
        // export, and a file that was at path before stays as it was.
        if (step && !step(qint64(i), qint64(rows.size()))) {
            file.cancelWriting();
            file.commit(); // discards the temporary file
            return WritingStopped();
        }
        const TransferRow row = rows.row(i);
        // An element stays open until a row at its own depth or above arrives. After a row at
        // depth 2 three are open; a next row at depth 1 closes two, leaving its parent open, while
        // one at depth 3 closes none.
        for (; open > rows.depth(i); --open)
            xml.writeEndElement();
        // Top rows sit at level 2, since body is at level 1.
        newLine(open + 2);
        xml.writeStartElement(QStringLiteral("outline"));
        xml.writeAttribute(QStringLiteral("text"), XmlSafe(row.title));
        // Left out when empty; ReadOpml gets an empty note from a missing attribute, so nothing is
        // lost.
        if (!row.attributes.isEmpty())
            xml.writeAttribute(QStringLiteral("_note"), XmlSafe(row.attributes));
        if (row.sorted)
            xml.writeAttribute(QStringLiteral("quillmarSorted"), QStringLiteral("1"));
        ++open;
    }
    for (; open > 0; --open)
        xml.writeEndElement();
    newLine(1);
    xml.writeEndElement(); // body
    newLine(0);
    xml.writeEndElement(); // opml
    xml.writeCharacters(QStringLiteral("\n"));
    xml.writeEndDocument();
    // Flushing here brings out write errors still hidden in the buffer. The reason is read before
    // cancelWriting, which puts its own message in its place.
    if (xml.hasError() || !file.flush()) {
        const QString why = file.errorString();
        file.cancelWriting();
        file.commit(); // discards the temporary file
        return why.isEmpty() ? QStringLiteral("the file could not be written") : why;
    }
    // Only this commit puts the finished file at path.
    return file.commit() ? QString() : file.errorString();
}

OutlineRead ReadOpml(const QString& path)
{
    OutlineRead read;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        read.error = file.errorString();
        return read;
    }
    QXmlStreamReader xml(&file);
    bool seenRoot = false;
    bool inBody = false;
    // Rows are added at their start tags, so a parent always precedes its children in the result.
    QStringList open; // keys of the outline elements open, innermost last
    int number = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::DTD) {
            // OPML needs none; a document type is where entity tricks live.
            read.error = QStringLiteral("The file declares a document type, which an OPML file "
                                        "does not; it was not read.");
            read.rows.clear();
            return read;
        }
        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = xml.name();
            if (!seenRoot) {
                seenRoot = true;
                if (name != QLatin1String("opml")) {
                    read.error = QStringLiteral("The file is not an OPML outline (it starts with "
                                                "<%1>).")
                                     .arg(name.toString());
                    return read;
                }
                continue;
            }
            // Counts only outside outline elements. Until it is met, outline elements are skipped.
            if (name == QLatin1String("body") && open.isEmpty()) {
                inBody = true;
                continue;
            }
            if (!inBody || name != QLatin1String("outline"))
                continue;
            const QXmlStreamAttributes attributes = xml.attributes();
            TransferRow row;
            row.key = QStringLiteral("O%1").arg(++number);
            // With A holding B, followed by C, the keys are O1, O2 and O3: B gets O1 as parent,
            // and C gets the top parent because A was popped at its end tag.
            row.parentKey = open.isEmpty() ? ImportedTopParent() : open.last();
            // Presence decides, not content: an empty "text" gives an empty title even when
            // "title" has one.
            row.title = attributes.hasAttribute(QLatin1String("text"))
                            ? attributes.value(QLatin1String("text")).toString()
                            : attributes.value(QLatin1String("title")).toString();
            row.title.replace(QLatin1Char('\n'), QLatin1Char(' '));
            row.attributes = attributes.value(QLatin1String("_note")).toString();
            row.keywords = RichFromPlain(row.attributes);
            row.sorted = attributes.value(QLatin1String("quillmarSorted")) == QLatin1String("1");
            read.rows.push_back(std::move(row));
            // The key is taken from the stored row, because the local one has just been moved
            // from.
            open << read.rows.back().key;
        } else if (token == QXmlStreamReader::EndElement) {
            // Self-closing elements report an end too, so every push is matched by a pop.
            if (xml.name() == QLatin1String("outline") && inBody && !open.isEmpty())
                open.removeLast();
            else if (xml.name() == QLatin1String("body"))
                inBody = false;
        }
    }
    // Rows read before the damage are dropped, so half an outline is never passed on. An error
    // before the first element means the file was not XML at all.
    if (xml.hasError()) {
        read.rows.clear();
        read.error = seenRoot ? QStringLiteral("The OPML file is damaged (line %1: %2).")
                                    .arg(xml.lineNumber())
                                    .arg(xml.errorString())
                              : QStringLiteral("The file is not an OPML outline (it is not XML).");
        return read;
    }
    if (read.rows.empty())
        read.error = QStringLiteral("The OPML file holds no outline.");
    return read;
}

} // namespace quillmar::transfer
