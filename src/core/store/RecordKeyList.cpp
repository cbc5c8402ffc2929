/*
 * Keeps record keys back to back in one byte buffer and notes only where each ends, so a key
 * starts where the one before it ended. ReadRecordKeys fills such a list from the notes table; the
 * bytes become text only when decode or toStringList is called.
 */
#include "RecordKeyList.h"

#include "Database.h"
#include "Schema.h"

namespace quillmar::store {

void RecordKeyList::decode(qsizetype i, QString& out) const
{
    DecodeKey(at(i), out);
}

void DecodeKey(QByteArrayView key, QString& out)
{
    bool ascii = true;
    for (const char c : key)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (!ascii) {
        out = QString::fromUtf8(key);
        return;
    }
    out.resize(key.size());
    QChar* to = out.data();
    for (qsizetype c = 0; c < key.size(); ++c)
        to[c] = QLatin1Char(key[c]);
}

QStringList RecordKeyList::toStringList() const
{
    QStringList keys;
    keys.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        keys << QString::fromUtf8(at(i));
    return keys;
}

void RecordKeyList::append(QByteArrayView key)
{
    bytes.append(key);
    // After "ab" and "cde" ends holds 2 and 5, so at(1) gives the three bytes from 2.
    ends.push_back(bytes.size());
}

RecordKeyList ReadRecordKeys(Database& db)
{
    RecordKeyList keys;
    Statement rows(db, QStringLiteral("SELECT NodeKeyValue FROM ") + NotesTable());
    while (rows.step() == Statement::Step::Row)
        keys.append(rows.utf8(0));
    return keys;
}

} // namespace quillmar::store
