#pragma once
// Every record's key as read from the table, kept in one buffer: a million keys cost a few
// megabytes and no allocation each.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <vector>

namespace quillmar::store {

class Database;

class RecordKeyList
{
public:
    qsizetype size() const { return qsizetype(ends.size()); }
    bool isEmpty() const { return ends.empty(); }
    // The key's UTF-8 bytes.
    QByteArrayView at(qsizetype i) const
    {
        const qsizetype from = i == 0 ? 0 : ends[size_t(i - 1)];
        return QByteArrayView(bytes).sliced(from, ends[size_t(i)] - from);
    }
    // The key as text, into out (whose buffer is reused).
    void decode(qsizetype i, QString& out) const;
    QStringList toStringList() const;
    void append(QByteArrayView key);

private:
    QByteArray bytes;
    std::vector<qsizetype> ends;
};

// A key's UTF-8 bytes as text, into out (whose buffer is reused when the key is plain ASCII).
void DecodeKey(QByteArrayView key, QString& out);

// Every record's key, in the file's order; empty on an engine error.
RecordKeyList ReadRecordKeys(Database& db);

} // namespace quillmar::store
