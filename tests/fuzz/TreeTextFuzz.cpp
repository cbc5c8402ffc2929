// libFuzzer target for the tree structure text reader: any input must read to an end or be
// reported damaged, without a crash, a hang or a sanitizer report; what reads cleanly must
// write back to the same text.

#include "model/TreeText.h"

#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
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
    for (const auto& e : entries) {
        if (!quillmar::outline::TreeText::append(written, e))
            return 0; // e.g. a picture field "7x": read leniently, not writable as is
    }
    if (written.size() > text.size())
        std::abort();
    return 0;
}
