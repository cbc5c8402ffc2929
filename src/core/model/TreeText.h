#pragma once
// The tree structure text: one entry per node in pre-order, each field fixed-width digits or
// a text preceded by its length (UTF-16 code units):
//   parent key (2-digit length), key (2), title (3), tag (5), picture (2 digits), sort flag.
// Pure functions, no store and no outline.

#include <QString>
#include <QStringView>

namespace quillmar::outline {

struct TreeEntry
{
    QString parentKey;
    QString key;
    QString title;
    QString tag;
    int picture = 0;
    bool sorted = false;
};

namespace TreeText {

constexpr int kMaxKeyLength = 99;
constexpr int kMaxTitleLength = 999;

// Appends the entry. The caller keeps keys within 99 and titles within 999 characters; an
// entry the format cannot hold is not written and false is returned.
bool append(QString& text, const TreeEntry& entry);

// Reads entries one at a time from the front of a text.
class Reader
{
public:
    // Keeps a (shared) copy of the text, so a temporary may be passed.
    explicit Reader(const QString& text) : owned(text), text(owned) {}

    enum class Result { Entry, End, Damaged };
    // Damaged: a key or title length of zero (or not a number), or declared lengths that run
    // past the end of the text.
    Result next(TreeEntry& entry);
    // Characters consumed so far.
    qsizetype consumed() const { return pos; }
    qsizetype total() const { return text.size(); }

private:
    bool take(qsizetype count, QStringView& out);
    QString owned;
    QStringView text;
    qsizetype pos = 0;
};

// A number read from the start of a field; no leading digits reads as 0.
int leadingNumber(QStringView field);

} // namespace TreeText

} // namespace quillmar::outline
