#include "Common.h"

#include <QHash>
#include <QRegularExpression>
#include <QTextDocument>

namespace quillmar::transfer {

namespace {

// Each row's depth below the first row (the top rows of an import are all at 0).
std::vector<int> Depths(const std::vector<TransferRow>& rows)
{
    std::vector<int> depths(rows.size(), 0);
    QHash<QString, int> depthOf;
    depthOf.reserve(qsizetype(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto parent = depthOf.constFind(rows[i].parentKey);
        depths[i] = i == 0 || parent == depthOf.cend() ? 0 : *parent + 1;
        depthOf.insert(rows[i].key, depths[i]);
    }
    return depths;
}

} // namespace

// Writes bytes to path in one piece (see StreamedFile).
QString WriteWhole(const QString& path, const QByteArray& bytes)
{
    StreamedFile file(path);
    file.put(QByteArrayView(bytes));
    return file.finish();
}

// The rich text of an imported note.
QString RichFromPlain(const QString& plain)
{
    return plain.isEmpty() ? QString() : Qt::convertFromPlainText(plain, Qt::WhiteSpacePre);
}

QString ImportedTopParent()
{
    return QStringLiteral("Imported");
}

RowList::RowList(const std::vector<TransferRow>& rows) : rows_(rows), depths_(Depths(rows)) {}

QString WritingStopped()
{
    return QStringLiteral("stopped");
}

QString SafeFileName(const QString& title)
{
    QString name;
    name.reserve(title.size());
    for (const QChar c : title) {
        if (c.unicode() < 0x20 || QStringLiteral("<>:\"/\\|?*").contains(c))
            name.append(QLatin1Char('_'));
        else
            name.append(c);
    }
    name = name.left(120).trimmed();
    while (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    name = name.trimmed();
    if (name.isEmpty())
        return QStringLiteral("Untitled");
    // Names Windows keeps for devices, with or without an extension.
    static const QRegularExpression reserved(
        QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])(\\..*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    if (reserved.match(name).hasMatch())
        name.append(QLatin1Char('_'));
    return name;
}

} // namespace quillmar::transfer
