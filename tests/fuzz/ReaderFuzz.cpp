// libFuzzer targets for the readers of files that come from outside: a transfer file, an OPML
// outline, a Markdown file and a note's rich text. Any input must be read or refused with a
// message, without a crash, a hang or a sanitizer report. One source, one target per
// FUZZ_<NAME> definition.

#include "store/TransferFile.h"
#include "transfer/Exchange.h"

#include <QFile>
#include <QGuiApplication>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace quillmar::transfer;

namespace {

std::unique_ptr<QGuiApplication> app;
std::unique_ptr<QTemporaryDir> folder;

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

// Rows read must be whole: a key, and no row without an error when the read failed.
void checkRead(const std::vector<TransferRow>& rows, const QString& error)
{
    if (!error.isEmpty() && !rows.empty())
        std::abort();
    for (const TransferRow& row : rows)
        if (row.key.isEmpty())
            std::abort();
    // What was read goes out again as text without trouble.
    if (!rows.empty())
        (void)MarkdownText(rows);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QGuiApplication>(*argc, *argv);
    folder = std::make_unique<QTemporaryDir>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
#if defined(FUZZ_TRANSFER_FILE_FUZZ)
    const TransferRead read = ReadTransferFile(asFile(data, size, "in.xrt"));
    checkRead(read.rows, read.error);
#elif defined(FUZZ_OPML_FUZZ)
    const OutlineRead read = ReadOpml(asFile(data, size, "in.opml"));
    checkRead(read.rows, read.error);
#elif defined(FUZZ_MARKDOWN_FUZZ)
    const OutlineRead read = ReadMarkdown(asFile(data, size, "in.md"));
    checkRead(read.rows, read.error);
#elif defined(FUZZ_RICH_TEXT_FUZZ)
    TransferRow row;
    row.key = QStringLiteral("K1");
    row.title = QStringLiteral("Note");
    row.keywords = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    row.attributes = row.keywords;
    (void)MarkdownText({row});
    (void)WriteHtml({row}, row.title, folder->filePath(QStringLiteral("out.html")));
#endif
    return 0;
}
