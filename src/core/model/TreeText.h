#pragma once
// The tree structure text: one entry per node in pre-order, each field fixed-width digits or
// a text preceded by its length (UTF-16 code units):
//   parent key (2-digit length), key (2), title (3), tag (5), picture (2 digits), sort flag.
// Pure functions, no store and no outline.

#include <QByteArrayView>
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
// The same entry appended as UTF-8 (lengths still in UTF-16 code units), as it is stored.
bool appendUtf8(QByteArray& text, const TreeEntry& entry);
bool appendUtf8(QByteArray& text, const QString& parentKey, const QString& key,
                const QString& title, const QString& tag, int picture, bool sorted);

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
int leadingNumber(QByteArrayView field);

// An entry as views into a UTF-8 text (valid while the text is).
struct Utf8Entry
{
    QByteArrayView parentKey;
    QByteArrayView key;
    QByteArrayView title;
    QByteArrayView tag;
    int picture = 0;
    bool sorted = false;
};

// A field of a Utf8Entry as text: as it reads inside the decoded whole (a byte order mark at
// its start is a character here, not a mark to drop).
QString DecodeField(QByteArrayView field);

// Whether bytes are UTF-8 that decodes to text without replacement characters or a byte
// order mark: then reading them with Utf8Reader gives exactly what Reader gives for the
// decoded text.
bool IsPlainUtf8(QByteArrayView bytes);

// Reads the entries of the text's UTF-8 form (IsPlainUtf8) without decoding it: the lengths
// still count UTF-16 code units, so a character beyond the BMP counts two. Saves the copy and
// the decoding of a whole structure text.
class Utf8Reader
{
public:
    explicit Utf8Reader(QByteArrayView bytes) : text(bytes) {}

    // Split: a length ends between the two halves of such a character, which only the
    // decoded text can represent (read it with Reader instead).
    enum class Result { Entry, End, Damaged, Split };
    Result next(Utf8Entry& entry);
    qsizetype consumed() const { return pos; }
    qsizetype total() const { return text.size(); }

private:
    // Takes count UTF-16 code units; false at the end of the text (split set when a
    // character would be cut in two).
    bool take(qsizetype count, QByteArrayView& out, bool& split);
    QByteArrayView text;
    qsizetype pos = 0;
};

} // namespace TreeText

} // namespace quillmar::outline
