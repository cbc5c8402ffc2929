/*
 * Keeps a note's former texts as one packed row: a version and a count, then the revisions oldest
 * first, compressed and turned to base64. A write reads the row, changes the list in memory and
 * packs it anew, so the functions above the packing work with full texts and never see a change.
 * KeepRevision adds to the list, ReplaceRevisions swaps it and TrimNoteHistory shortens it; they
 * share ReadRow and WriteRow, which need the NoteHistory table to exist. The read and the write
 * belong in one transaction, or another writer's revision could be lost between them.
 */
#include "NoteHistory.h"

#include "Database.h"

#include <QDataStream>
#include <QIODevice>
#include <algorithm>

namespace quillmar::store {

namespace {

// The first byte of a packed row. Unpacked gives nothing for another value, so a change of the
// layout needs a new number and a reader for rows already stored with this one.
constexpr quint8 kPackVersion = 1;

// A text as its change from base: the length of the start and of the end they share, and
// what stands between in text.
struct Change
{
    qint32 head = 0;
    qint32 tail = 0;
    QString middle;
};

// From "the cat sat" to "the dog sat" head is 4 ("the "), tail is 4 (" sat") and middle is "dog".
// Equal texts give the full length as head, no tail and an empty middle.
Change ChangeFrom(const QString& base, const QString& text)
{
    const qsizetype most = std::min(base.size(), text.size());
    qsizetype head = 0;
    while (head < most && base[head] == text[head])
        ++head;
    qsizetype tail = 0;
    // The tail may not reach into the head. From "aa" to "aaa" head is 2, so tail must stay 0 and
    // middle is "a"; counting the same letters twice would make the middle's length negative.
    while (tail < most - head && base[base.size() - 1 - tail] == text[text.size() - 1 - tail])
        ++tail;
    return {qint32(head), qint32(tail), text.mid(head, text.size() - head - tail)};
}

QString Applied(const QString& base, const Change& change)
{
    if (change.head + change.tail > base.size())
        return QString(); // not this base's change (a damaged row): nothing rather than noise
    return base.left(change.head) + change.middle + base.right(change.tail);
}

// The revisions in full, oldest first, from a row's text; empty for a damaged one.
std::vector<Revision> Unpacked(const QString& text)
{
    std::vector<Revision> revisions;
    // qUncompress gives an empty array for data it cannot read, which ends here as no revisions.
    const QByteArray packed = qUncompress(QByteArray::fromBase64(text.toLatin1()));
    if (packed.isEmpty())
        return revisions;
    QDataStream in(packed);
    // Pinned to the same stream format as in Packed, so that rows stay readable whichever Qt
    // version wrote them.
    in.setVersion(QDataStream::Qt_6_0);
    quint8 version = 0;
    quint32 count = 0;
    in >> version >> count;
    // The bound on count turns away a damaged header before the loop starts.
    if (version != kPackVersion || count > 100000)
        return revisions;
    // The fields must be read in exactly the order Packed writes them, as the stream carries no
    // names.
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        Revision r;
        qint64 msecs = 0;
        bool whole = true;
        in >> msecs >> r.computer >> r.user >> r.reason >> r.userFields >> r.sealed >> whole;
        r.savedAt = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
        // The first revision has none before it to build on, so it is read as whole whatever its
        // flag says.
        if (whole || revisions.empty()) {
            in >> r.plain >> r.rich;
        } else {
            Change plain, rich;
            in >> plain.head >> plain.tail >> plain.middle >> rich.head >> rich.tail >> rich.middle;
            // Builds on the text just restored, not on a stored one, which is why the revisions
            // must be kept and read oldest first.
            r.plain = Applied(revisions.back().plain, plain);
            r.rich = Applied(revisions.back().rich, rich);
        }
        revisions.push_back(std::move(r));
    }
    // A stream that ends too soon leaves a half-read revision at the end of the list, so the whole
    // row counts as damaged.
    if (in.status() != QDataStream::Ok)
        revisions.clear();
    return revisions;
}

QString Packed(const std::vector<Revision>& revisions)
{
    QByteArray packed;
    QDataStream out(&packed, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << kPackVersion << quint32(revisions.size());
    for (size_t i = 0; i < revisions.size(); ++i) {
        const Revision& r = revisions[i];
        // A sealed text, or one after a sealed one, is kept whole: a change of sealed text is
        // no smaller than it.
        const bool whole = i == 0 || r.sealed || revisions[i - 1].sealed;
        out << r.savedAt.toMSecsSinceEpoch() << r.computer << r.user << r.reason << r.userFields
            << r.sealed << whole;
        // With four revisions of which only the third is sealed, the first, third and fourth are
        // written whole and the second as a change.
        if (whole) {
            out << r.plain << r.rich;
        } else {
            const Change plain = ChangeFrom(revisions[i - 1].plain, r.plain);
            const Change rich = ChangeFrom(revisions[i - 1].rich, r.rich);
            out << plain.head << plain.tail << plain.middle << rich.head << rich.tail
                << rich.middle;
        }
    }
    // Base64 lets the compressed bytes live in a TEXT column on either engine.
    return QString::fromLatin1(qCompress(packed, 9).toBase64());
}

bool ReadRow(Database& db, const QString& key, bool forUpdate, bool* found,
             std::vector<Revision>* revisions)
{
    // On a server FOR UPDATE holds the row until the transaction ends, so two writers cannot both
    // change the same old list; SQLite has no such clause. A missing row is no failure: *found is
    // false and *revisions is left as it came.
    Statement read(db,
                   QStringLiteral("SELECT Revisions FROM NoteHistory WHERE NodeKeyValue = ?") +
                       (forUpdate && db.isServer() ? QStringLiteral(" FOR UPDATE") : QString()));
    if (!read.isValid())
        return false;
    read.bind(1, key);
    const Statement::Step step = read.step();
    *found = step == Statement::Step::Row;
    if (*found)
        *revisions = Unpacked(read.text(0));
    return step != Statement::Step::Error;
}

bool WriteRow(Database& db, const QString& key, bool found, const std::vector<Revision>& revisions)
{
    // A note with no revisions has no row at all, so an empty list deletes it.
    if (revisions.empty()) {
        Statement drop(db, QStringLiteral("DELETE FROM NoteHistory WHERE NodeKeyValue = ?"));
        drop.bind(1, key);
        return drop.run();
    }
    const QString packed = Packed(revisions);
    // NodeKeyValue comes last in the INSERT so that both statements take the same four values in
    // the same order. found must come from ReadRow, not from the list being empty: a damaged row
    // gives an empty list but exists, and an INSERT would break the primary key.
    Statement write(db, found ? QStringLiteral("UPDATE NoteHistory SET Revisions = ?, "
                                               "Kept = ?, Bytes = ? WHERE NodeKeyValue = ?")
                              : QStringLiteral("INSERT INTO NoteHistory (Revisions, Kept, "
                                               "Bytes, NodeKeyValue) VALUES (?, ?, ?, ?)"));
    write.bind(1, packed);
    // Kept and Bytes repeat what the packed text holds, so that HistorySize can add them up
    // without unpacking a row.
    write.bind(2, (long long)revisions.size());
    write.bind(3, (long long)packed.size());
    write.bind(4, key);
    return write.run();
}

} // namespace

bool HasNoteHistory(Database& db)
{
    QStringList columns;
    // The caller may still have an error to report, so the one this look may cause is put back. A
    // failed look counts as no table.
    const QString keep = db.errorText();
    const bool has = db.tableColumns(QStringLiteral("NoteHistory"), &columns) && !columns.isEmpty();
    db.setErrorText(keep);
    return has;
}

bool PrepareNoteHistory(Database& db)
{
    if (!db.isOpen())
        return false;
    if (HasNoteHistory(db))
        return true;
    // Reached only when the table is missing: where it exists, the answer is true even for a
    // read-only database or inside a transaction.
    if (db.isReadOnly() || db.inTransaction())
        return false;
    // IF NOT EXISTS covers another copy of the program making the table since the look above.
    return db.exec(
        QStringLiteral("CREATE TABLE IF NOT EXISTS NoteHistory (NodeKeyValue TEXT PRIMARY KEY, "
                       "Revisions TEXT NOT NULL, Kept INTEGER NOT NULL, Bytes INTEGER NOT NULL)"));
}

// True with *kept false means that there was nothing to add; false means that the database failed.
bool KeepRevision(Database& db, const QString& key, const Revision& revision, bool force,
                  const HistoryLimits& limits, bool* kept)
{
    if (kept)
        *kept = false;
    bool found = false;
    std::vector<Revision> revisions;
    if (!ReadRow(db, key, true, &found, &revisions))
        return false;
    if (!revisions.empty()) {
        const Revision& newest = revisions.back();
        // userFields counts as well, so a revision with the same texts but another marker is still
        // kept.
        if (newest.plain == revision.plain && newest.rich == revision.rich &&
            newest.userFields == revision.userFields)
            return true; // that text is kept already
        // After an edit kept at 10:00, one at 10:04 (240 seconds) is passed over and one at 10:05
        // (300) is kept. Passing over does not move the newest time, so steady editing still
        // leaves a revision about every five minutes. The last test lets through a revision dated
        // before the newest, as after a clock set back, whose negative distance would otherwise
        // pass as recent.
        if (!force && newest.reason == QLatin1String("edit") &&
            newest.savedAt.secsTo(revision.savedAt) < kRevisionQuietMinutes * 60 &&
            newest.savedAt <= revision.savedAt)
            return true; // the same stretch of editing
    }
    revisions.push_back(revision);
    // With a limit of 50 the 51st revision pushes out the oldest; a limit of 0 or less keeps them
    // all. Dropping from the front is harmless to the rest, as the texts are in full here and the
    // new first one is packed whole.
    if (limits.perNote > 0 && revisions.size() > size_t(limits.perNote))
        revisions.erase(revisions.begin(),
                        revisions.begin() + qsizetype(revisions.size() - size_t(limits.perNote)));
    if (!WriteRow(db, key, found, revisions))
        return false;
    if (kept)
        *kept = true;
    return true;
}

bool ReadRevisions(Database& db, const QString& key, std::vector<Revision>* revisions)
{
    revisions->clear();
    if (!HasNoteHistory(db))
        return true;
    bool found = false;
    if (!ReadRow(db, key, false, &found, revisions))
        return false;
    // Rows are stored oldest first. Turn this result round again before giving it to
    // ReplaceRevisions, which expects the stored order.
    std::reverse(revisions->begin(), revisions->end());
    return true;
}

bool ReplaceRevisions(Database& db, const QString& key, const std::vector<Revision>& revisions)
{
    bool found = false;
    std::vector<Revision> old;
    // Only found is wanted from this read, and on a server the lock on the row; the old revisions
    // are dropped unseen.
    if (!ReadRow(db, key, true, &found, &old))
        return false;
    return WriteRow(db, key, found, revisions);
}

bool HistorySize(Database& db, qint64* revisions, qint64* bytes)
{
    *revisions = 0;
    *bytes = 0;
    if (!HasNoteHistory(db))
        return true;
    // SUM over no rows is NULL, which COALESCE turns into 0.
    Statement sum(db, QStringLiteral("SELECT COALESCE(SUM(Kept), 0), COALESCE(SUM(Bytes), 0) "
                                     "FROM NoteHistory"));
    if (sum.step() != Statement::Step::Row)
        return false;
    *revisions = sum.integer(0);
    *bytes = sum.integer(1);
    return true;
}

bool TrimNoteHistory(Database& db, const HistoryLimits& limits, const QDateTime& now,
                     qint64* dropped)
{
    if (dropped)
        *dropped = 0;
    if (!HasNoteHistory(db))
        return true;
    std::vector<QString> keys;
    {
        // The keys are gathered first, in a block of their own, so that this query is finished
        // before the rows it walks are changed.
        Statement all(db, QStringLiteral("SELECT NodeKeyValue FROM NoteHistory"));
        Statement::Step step;
        while ((step = all.step()) == Statement::Step::Row)
            keys.push_back(all.text(0));
        if (step != Statement::Step::Done)
            return false;
    }
    // A revision saved exactly limits.days ago stays. Unlike perNote, 0 days does not switch the
    // limit off: whatever was saved before now goes.
    const QDateTime oldest = now.addDays(-limits.days);
    Transaction trim(db);
    if (!trim.isActive())
        return false;
    for (const QString& key : keys) {
        bool found = false;
        std::vector<Revision> revisions;
        // Read again inside the transaction, as the row may have changed or gone since the keys
        // were gathered.
        if (!ReadRow(db, key, true, &found, &revisions))
            return false;
        const size_t before = revisions.size();
        // Age goes first, then number: of 60 revisions with 5 too old, 55 remain and a limit of 50
        // takes 5 more, so 10 are dropped.
        std::erase_if(revisions, [&](const Revision& r) { return r.savedAt < oldest; });
        if (limits.perNote > 0 && revisions.size() > size_t(limits.perNote))
            revisions.erase(revisions.begin(),
                            revisions.begin() +
                                qsizetype(revisions.size() - size_t(limits.perNote)));
        // Unchanged rows are not packed and written again. A damaged or vanished row reads as
        // empty before and after, so it is passed over too.
        if (revisions.size() == before)
            continue;
        // Counted before the write and the commit, so the number holds only when the function
        // returns true.
        if (dropped)
            *dropped += qint64(before - revisions.size());
        if (!WriteRow(db, key, found, revisions))
            return false;
    }
    return trim.commit();
}

} // namespace quillmar::store
