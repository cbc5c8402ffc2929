/*
 * Writes tree entries as one run of length-prefixed fields and reads them back, both as QString
 * and as UTF-8 bytes. The writers check the whole entry before touching the output, so a refused
 * entry leaves the text as it was. The readers advance a position field by field and stop at the
 * first one that does not fit. Lengths count UTF-16 units in both forms, so the byte reader weighs
 * each character as one or two units by its lead byte; it therefore needs bytes that IsPlainUtf8
 * has accepted.
 */
#include "TreeText.h"

#include <algorithm>
#include <cstring>

namespace quillmar::outline::TreeText {

namespace {
// Appends value as exactly width decimal digits (the caller keeps it in range).
void appendPadded(QString& text, qsizetype value, int width)
{
    // Five is the widest field, the tag length; a larger width would write outside the array.
    char16_t digits[5];
    // Filling from the right gives the leading zeros: 7 at width 3 becomes "007". A value too long
    // would lose its high digits, 1234 becoming "234".
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = char16_t(u'0' + value % 10);
        value /= 10;
    }
    text.append(reinterpret_cast<const QChar*>(digits), width);
}
// Has no bounds check: appendUtf8 makes the room beforehand. The returned end is where the next
// field starts.
char* putPadded(char* out, qsizetype value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
    return out + width;
}

// Writes field's UTF-8 at out and returns its end; plain ASCII is copied unit by unit, anything
// else goes through the encoder.
char* putText(char* out, const QString& field)
{
    const char16_t* chars = reinterpret_cast<const char16_t*>(field.constData());
    const qsizetype n = field.size();
    for (qsizetype i = 0; i < n; ++i) {
        // The whole field is encoded again from out, overwriting the ASCII units already copied,
        // so nothing appears twice.
        if (chars[i] >= 0x80) {
            const QByteArray utf8 = field.toUtf8();
            std::memcpy(out, utf8.constData(), size_t(utf8.size()));
            return out + utf8.size();
        }
        out[i] = char(chars[i]);
    }
    return out + n;
}

// The limits are the largest lengths the digits can hold: 99 in two, 999 in three, 99999 in five.
// An empty key or title is refused because the readers take a zero length there as damage; an
// empty parent key is allowed.
bool fits(const QString& parentKey, const QString& key, const QString& title, const QString& tag,
          int picture)
{
    return parentKey.size() <= kMaxKeyLength && key.size() <= kMaxKeyLength && !key.isEmpty() &&
           title.size() <= kMaxTitleLength && !title.isEmpty() && tag.size() <= 99999 &&
           picture >= 0 && picture <= 99;
}

bool fits(const TreeEntry& entry)
{
    return fits(entry.parentKey, entry.key, entry.title, entry.tag, entry.picture);
}

} // namespace

bool appendUtf8(QByteArray& text, const TreeEntry& entry)
{
    return appendUtf8(text, entry.parentKey, entry.key, entry.title, entry.tag, entry.picture,
                      entry.sorted);
}

// The entry is written straight into room made once for its longest UTF-8 form (three bytes a
// UTF-16 unit at most), then the text is cut to what was written: a million entries without
// an append for each field.
bool appendUtf8(QByteArray& text, const QString& parentKey, const QString& key,
                const QString& title, const QString& tag, int picture, bool sorted)
{
    if (!fits(parentKey, key, title, tag, picture))
        return false;
    const qsizetype at = text.size();
    // 15 is the fixed part: 2 + 2 + 3 + 5 length digits, 2 for the picture and 1 for the flag. A
    // surrogate pair takes four bytes, within the six counted for its two units.
    const qsizetype room = 15 + 3 * (parentKey.size() + key.size() + title.size() + tag.size());
    // Doubling keeps reallocations few over many entries; at + room wins while the text is still
    // small.
    if (text.capacity() - at < room)
        text.reserve(std::max(text.capacity() * 2, at + room));
    text.resize(at + room);
    // Taken after the resize, which may move the buffer.
    char* out = text.data() + at;
    out = putPadded(out, parentKey.size(), 2);
    out = putText(out, parentKey);
    out = putPadded(out, key.size(), 2);
    out = putText(out, key);
    out = putPadded(out, title.size(), 3);
    out = putText(out, title);
    out = putPadded(out, tag.size(), 5);
    out = putText(out, tag);
    out = putPadded(out, picture, 2);
    *out++ = sorted ? '1' : '0';
    text.resize(out - text.constData());
    return true;
}

// Key "a", title "Hi", tag "E", picture 1, sorted and no parent gives "0001a002Hi00001E011".
bool append(QString& text, const TreeEntry& entry)
{
    if (!fits(entry))
        return false;
    appendPadded(text, entry.parentKey.size(), 2);
    text += entry.parentKey;
    appendPadded(text, entry.key.size(), 2);
    text += entry.key;
    appendPadded(text, entry.title.size(), 3);
    text += entry.title;
    appendPadded(text, entry.tag.size(), 5);
    text += entry.tag;
    appendPadded(text, entry.picture, 2);
    text += entry.sorted ? QLatin1Char('1') : QLatin1Char('0');
    return true;
}

// Skips leading spaces and stops at the first other character: " 7" gives 7, "1x" gives 1, "x1"
// gives 0. Overflow is not checked; the fields read here have at most five digits.
int leadingNumber(QStringView field)
{
    qsizetype i = 0;
    while (i < field.size() && field[i] == QLatin1Char(' '))
        ++i;
    int value = 0;
    bool any = false;
    // isDigit also accepts digits of other scripts; the bound keeps to ASCII, where subtracting
    // '0' gives the value, and so agrees with the byte overload.
    for (; i < field.size() && field[i].isDigit() && field[i].unicode() < 128; ++i) {
        value = value * 10 + (field[i].unicode() - '0');
        any = true;
    }
    return any ? value : 0;
}

int leadingNumber(QByteArrayView field)
{
    qsizetype i = 0;
    while (i < field.size() && field[i] == ' ')
        ++i;
    int value = 0;
    bool any = false;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
        value = value * 10 + (field[i] - '0');
        any = true;
    }
    return any ? value : 0;
}

QString DecodeField(QByteArrayView field)
{
    // The decoder drops a leading mark; each one is a character of the field.
    if (!field.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(field);
    // Each call puts back one mark and decodes the rest, so two marks and "a" give three
    // characters.
    return QChar(0xFEFF) + DecodeField(field.sliced(3));
}

bool IsPlainUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        return false; // a byte order mark: leave its handling to the decoder
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        // The bound is tested before the byte is read, so a sequence cut off at the end is
        // rejected.
        auto cont = [&](qsizetype at) { return at < n && (p[at] & 0xC0) == 0x80; };
        if (b >= 0xC2 && b <= 0xDF) {
            if (!cont(i + 1))
                return false;
            i += 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            if (!cont(i + 1) || !cont(i + 2))
                return false;
            const unsigned char b1 = p[i + 1];
            // E0 80 would encode a value below U+0800, which has a shorter form; ED A0 is where
            // U+D800 begins.
            if ((b == 0xE0 && b1 < 0xA0) || (b == 0xED && b1 >= 0xA0))
                return false; // overlong, or a surrogate
            i += 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            if (!cont(i + 1) || !cont(i + 2) || !cont(i + 3))
                return false;
            const unsigned char b1 = p[i + 1];
            if ((b == 0xF0 && b1 < 0x90) || (b == 0xF4 && b1 >= 0x90))
                return false; // overlong, or beyond U+10FFFF
            i += 4;
        } else {
            // Stray continuation bytes end here, as do C0 and C1, which could only begin overlong
            // forms, and F5 upwards.
            return false;
        }
    }
    return true;
}

// pos moves only on success; a failed take leaves it at the start of the field.
bool Utf8Reader::take(qsizetype count, QByteArrayView& out, bool& split)
{
    if (count < 0)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const qsizetype n = text.size();
    qsizetype at = pos;
    qsizetype units = 0;
    while (units < count) {
        if (at >= n)
            return false;
        const unsigned char b = p[at];
        if (b < 0x80) {
            ++at;
            ++units;
        } else if (b < 0xE0) {
            // Continuation bytes are stepped over unread, which relies on the sequence being
            // complete.
            at += 2;
            ++units;
        } else if (b < 0xF0) {
            at += 3;
            ++units;
        } else {
            // With count 1 and a four-byte character next, 0 + 2 exceeds 1: the length ends inside
            // the pair.
            if (units + 2 > count) {
                split = true;
                return false;
            }
            at += 4;
            units += 2;
        }
    }
    out = text.sliced(pos, at - pos);
    pos = at;
    return true;
}

Utf8Reader::Result Utf8Reader::next(Utf8Entry& entry)
{
    if (pos >= text.size())
        return Result::End;
    bool split = false;
    QByteArrayView field;
    auto length = [&](int width, int& value) {
        if (!take(width, field, split))
            return false;
        value = leadingNumber(field);
        return true;
    };
    int p = 0, k = 0, l = 0, g = 0;
    QByteArrayView parent, key, title, tag, picture, sortFlag;
    // The order of the chain is the field order, and each length must be read before its text. A
    // failure leaves split telling a cut character from plain damage.
    const bool read = length(2, p) && take(p, parent, split) && length(2, k) && k != 0 &&
                      take(k, key, split) && length(3, l) && l != 0 && take(l, title, split) &&
                      length(5, g) && take(g, tag, split) && take(2, picture, split) &&
                      take(1, sortFlag, split);
    if (!read)
        return split ? Result::Split : Result::Damaged;
    // Filled only once every field has been read, so a failed call leaves entry unchanged, though
    // pos stays past the fields already taken.
    entry.parentKey = parent;
    entry.key = key;
    entry.title = title;
    entry.tag = tag;
    entry.picture = leadingNumber(picture);
    entry.sorted = sortFlag == QByteArrayView("1");
    return Result::Entry;
}

bool Reader::take(qsizetype count, QStringView& out)
{
    // Comparing with what remains, instead of adding count to pos, cannot overflow.
    if (count < 0 || count > text.size() - pos)
        return false;
    out = text.mid(pos, count);
    pos += count;
    return true;
}

Reader::Result Reader::next(TreeEntry& entry)
{
    if (pos >= text.size())
        return Result::End;
    QStringView field;
    auto length = [&](int width, int& value) {
        if (!take(width, field))
            return false;
        value = leadingNumber(field);
        return true;
    };
    int p = 0, k = 0, l = 0, g = 0;
    QStringView parent, key, title, tag, picture, sortFlag;
    if (!length(2, p) || !take(p, parent))
        return Result::Damaged;
    if (!length(2, k) || k == 0 || !take(k, key))
        return Result::Damaged;
    if (!length(3, l) || l == 0 || !take(l, title))
        return Result::Damaged;
    if (!length(5, g) || !take(g, tag))
        return Result::Damaged;
    if (!take(2, picture) || !take(1, sortFlag))
        return Result::Damaged;
    // The views point into the reader's own text; copying them lets the entry outlive the reader.
    entry.parentKey = parent.toString();
    entry.key = key.toString();
    entry.title = title.toString();
    entry.tag = tag.toString();
    entry.picture = leadingNumber(picture);
    // Any flag other than "1" reads as unsorted, not as damage.
    entry.sorted = sortFlag == QLatin1String("1");
    return Result::Entry;
}

} // namespace quillmar::outline::TreeText
