// libFuzzer targets for the readers of files that come from outside: a transfer file, an OPML
// outline, a Markdown file, a note's rich text and a CherryTree document (either form). Any input
// must be read or refused with a message, without a crash, a hang or a sanitizer report. One
// source, one target per FUZZ_<NAME> definition.

#include "store/TransferFile.h"
#include "transfer/formats/CherryTree.h"
#include "transfer/formats/Html.h"
#include "transfer/formats/Markdown.h"
#include "transfer/formats/Opml.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QSet>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sanitizer/lsan_interface.h>
#include <string>

using namespace quillmar::transfer;

namespace {

// Made once and never destroyed: Qt's objects must not be torn down after libFuzzer's exit.
QGuiApplication* app = nullptr;
QTemporaryDir* folder = nullptr;
std::string folderPath;

// The input as a file of its own, as the reader would find it.
QString asFile(const uint8_t* data, size_t size, const char* name)
{
    const QString path = folder->filePath(QString::fromLatin1(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    return path;
}

// No row comes with an error; the outline readers give every row a key (a transfer file's
// rows keep what the file says, an empty key included: the import draws a new one).
void checkRead(const std::vector<TransferRow>& rows, const QString& error, bool keysMade)
{
    if (!error.isEmpty() && !rows.empty())
        std::abort();
    for (const TransferRow& row : rows)
        if (keysMade && row.key.isEmpty())
            std::abort();
    // What was read goes out again as text without trouble.
    if (!rows.empty())
        (void)MarkdownText(RowList(rows));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = new QGuiApplication(*argc, *argv);
    folder = new QTemporaryDir();
    __lsan_ignore_object(app);
    __lsan_ignore_object(folder);
    folder->setAutoRemove(false);
    folderPath = folder->path().toStdString();
    std::atexit([] { std::filesystem::remove_all(folderPath); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
#if defined(FUZZ_TRANSFER_FILE_FUZZ)
    const TransferRead read = ReadTransferFile(asFile(data, size, "in.xrt"));
    checkRead(read.rows, read.error, false);
#elif defined(FUZZ_OPML_FUZZ)
    const OutlineRead read = ReadOpml(asFile(data, size, "in.opml"));
    checkRead(read.rows, read.error, true);
#elif defined(FUZZ_MARKDOWN_FUZZ)
    const OutlineRead read = ReadMarkdown(asFile(data, size, "in.md"));
    checkRead(read.rows, read.error, true);
#elif defined(FUZZ_CHERRYTREE_FUZZ)
    const bool sqlite = size >= 16 && std::memcmp(data, "SQLite format 3", 16) == 0;
    const QString path = asFile(data, size, sqlite ? "in.ctb" : "in.ctd");
    OtherFormat format{};
    if (!RecognizeOtherProgram(path, &format).isEmpty())
        return 0;
    int drawn = 0;
    QHash<QString, QString> keys;
    const OtherRead read = ReadCherryTree(
        path, format,
        [&](const QString& id) {
            if (!keys.contains(id))
                keys.insert(id, QStringLiteral("K%1").arg(++drawn));
            return keys.value(id);
        },
        nullptr);
    checkRead(read.rows, read.error, true);
    // Every row hangs from the document's branch or a row before it.
    QSet<QString> seen{ImportedTopParent()};
    for (const TransferRow& row : read.rows) {
        if (!seen.contains(row.parentKey))
            std::abort();
        seen.insert(row.key);
    }
#elif defined(FUZZ_RICH_TEXT_FUZZ)
    TransferRow row;
    row.key = QStringLiteral("K1");
    row.title = QStringLiteral("Note");
    row.keywords = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    row.attributes = row.keywords;
    const std::vector<TransferRow> rows{row};
    (void)MarkdownText(RowList(rows));
    (void)WriteHtml(RowList(rows), row.title, folder->filePath(QStringLiteral("out.html")));
#endif
    return 0;
}
