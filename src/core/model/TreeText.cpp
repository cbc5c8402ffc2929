#include "TreeText.h"

namespace quillmar::outline::TreeText {

namespace {
// Appends value as exactly width decimal digits (the caller keeps it in range).
void appendPadded(QString& text, qsizetype value, int width)
{
    char16_t digits[5];
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = char16_t(u'0' + value % 10);
        value /= 10;
    }
    text.append(reinterpret_cast<const QChar*>(digits), width);
}
} // namespace

bool append(QString& text, const TreeEntry& entry)
{
    if (entry.parentKey.size() > kMaxKeyLength || entry.key.size() > kMaxKeyLength ||
        entry.key.isEmpty() || entry.title.size() > kMaxTitleLength || entry.title.isEmpty() ||
        entry.tag.size() > 99999 || entry.picture < 0 || entry.picture > 99)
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

int leadingNumber(QStringView field)
{
    qsizetype i = 0;
    while (i < field.size() && field[i] == QLatin1Char(' '))
        ++i;
    int value = 0;
    bool any = false;
    for (; i < field.size() && field[i].isDigit() && field[i].unicode() < 128; ++i) {
        value = value * 10 + (field[i].unicode() - '0');
        any = true;
    }
    return any ? value : 0;
}

bool Reader::take(qsizetype count, QStringView& out)
{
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
    entry.parentKey = parent.toString();
    entry.key = key.toString();
    entry.title = title.toString();
    entry.tag = tag.toString();
    entry.picture = leadingNumber(picture);
    entry.sorted = sortFlag == QLatin1String("1");
    return Result::Entry;
}

} // namespace quillmar::outline::TreeText
