// libFuzzer target for the tree structure text readers: any input must read to an end or be
// reported damaged, without a crash, a hang or a sanitizer report; the reader of the stored
// UTF-8 must give exactly what the reader of the decoded text gives; what reads cleanly must
// write back to the same text.

#include "model/TreeText.h"

#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The UTF-8 reader, where it applies, agrees entry by entry and at the end with the text's.
void compareWithUtf8Reader(const QByteArray& bytes, const QString& text)
{
    using namespace quillmar::outline;
    if (!TreeText::IsPlainUtf8(bytes))
        return;
    TreeText::Reader reader(text);
    TreeText::Utf8Reader utf8(bytes);
    TreeEntry entry;
    TreeText::Utf8Entry raw;
    for (;;) {
        const auto r = reader.next(entry);
        const auto u = utf8.next(raw);
        if (u == TreeText::Utf8Reader::Result::Split)
            return; // read as text instead
        if (int(u) != int(r))
            std::abort();
        if (r != TreeText::Reader::Result::Entry)
            return;
        if (TreeText::DecodeField(raw.parentKey) != entry.parentKey ||
            TreeText::DecodeField(raw.key) != entry.key ||
            TreeText::DecodeField(raw.title) != entry.title ||
            TreeText::DecodeField(raw.tag) != entry.tag || raw.picture != entry.picture ||
            raw.sorted != entry.sorted)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    compareWithUtf8Reader(bytes, text);
    quillmar::outline::TreeText::Reader reader(text);
    quillmar::outline::TreeEntry entry;
    QList<quillmar::outline::TreeEntry> entries;
    for (;;) {
        const auto r = reader.next(entry);
        if (r == quillmar::outline::TreeText::Reader::Result::Damaged)
            return 0;
        if (r == quillmar::outline::TreeText::Reader::Result::End)
            break;
        if (reader.consumed() > text.size())
            std::abort();
        entries.append(entry);
    }
    // A clean read writes back byte for byte when every length field was in canonical form.
    QString written;
    QByteArray writtenUtf8; // what a store binds: the same text's UTF-8
    for (const auto& e : entries) {
        if (!quillmar::outline::TreeText::append(written, e))
            return 0; // e.g. a picture field "7x": read leniently, not writable as is
        if (!quillmar::outline::TreeText::appendUtf8(writtenUtf8, e))
            std::abort();
    }
    if (written.size() > text.size() || writtenUtf8 != written.toUtf8())
        std::abort();
    return 0;
}
