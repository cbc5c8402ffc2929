#include "Trash.h"

#include "BranchList.h"
#include "ports/Paths.h"
#include "session/BranchRows.h"
#include "session/Session.h"
#include "store/Locations.h"
#include "store/Schema.h"
#include "store/TransferFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>

namespace quillmar::trash {

namespace {

namespace Field = store::Field;

const QString kIndex = QStringLiteral("index.json");
// The execute bit is what lets the owner enter the folder on Unix; the files inside get read and
// write only.
constexpr QFile::Permissions kUserOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// The key names must match those in fromJson, which gives a missing or misspelt key an empty or
// zero value without any error.
QJsonObject toJson(const Entry& e)
{
    QJsonArray favorites;
    for (const KeptFavorite& f : e.favorites)
        favorites.append(QJsonObject{{QStringLiteral("title"), f.title},
                                     {QStringLiteral("description"), f.description},
                                     {QStringLiteral("url"), f.url},
                                     {QStringLiteral("attributes"), f.attributes}});
    return {{QStringLiteral("id"), e.id},
            {QStringLiteral("time"), e.time.toString(Qt::ISODate)},
            {QStringLiteral("title"), e.title},
            {QStringLiteral("path"), e.path},
            {QStringLiteral("parentKey"), e.parentKey},
            {QStringLiteral("afterKey"), e.afterKey},
            {QStringLiteral("branches"), e.branches},
            {QStringLiteral("file"), e.file},
            {QStringLiteral("bytes"), double(e.bytes)},
            {QStringLiteral("favorites"), favorites}};
}

Entry fromJson(const QJsonObject& o)
{
    Entry e;
    e.id = o.value(QStringLiteral("id")).toInt();
    // Keep stores UTC, so the text ends in "Z" and reads back as UTC; Qt::ISODate drops fractions
    // of a second.
    e.time = QDateTime::fromString(o.value(QStringLiteral("time")).toString(), Qt::ISODate);
    e.title = o.value(QStringLiteral("title")).toString();
    e.path = o.value(QStringLiteral("path")).toString();
    e.parentKey = o.value(QStringLiteral("parentKey")).toString();
    e.afterKey = o.value(QStringLiteral("afterKey")).toString();
    e.branches = o.value(QStringLiteral("branches")).toInt();
    e.file = o.value(QStringLiteral("file")).toString();
    // The size travels as a JSON number held in a double, which is exact for whole numbers up to
    // 2^53.
    e.bytes = qint64(o.value(QStringLiteral("bytes")).toDouble());
    for (const QJsonValue& v : o.value(QStringLiteral("favorites")).toArray()) {
        const QJsonObject f = v.toObject();
        e.favorites.append({f.value(QStringLiteral("title")).toString(),
                            f.value(QStringLiteral("description")).toString(),
                            f.value(QStringLiteral("url")).toString(),
                            f.value(QStringLiteral("attributes")).toString()});
    }
    return e;
}

// The index, oldest first. A missing or unreadable index is an empty trash.
QList<Entry> readIndex(const QString& folder)
{
    QFile file(QDir(folder).filePath(kIndex));
    QList<Entry> list;
    if (!file.open(QIODevice::ReadOnly))
        return list;
    for (const QJsonValue& v : QJsonDocument::fromJson(file.readAll()).array()) {
        Entry e = fromJson(v.toObject());
        // An entry whose file went is no longer in the trash.
        if (e.id > 0 && QFileInfo::exists(QDir(folder).filePath(e.file)))
            list.append(std::move(e));
    }
    return list;
}

// Replaces the index as a whole: QSaveFile writes to a temporary file and commit() renames it, so
// a failed write leaves the former index in place. Callers that change the trash must hold
// IndexLock.
bool writeIndex(const QString& folder, const QList<Entry>& list)
{
    QJsonArray array;
    for (const Entry& e : list)
        array.append(toJson(e));
    QSaveFile file(QDir(folder).filePath(kIndex));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = QJsonDocument(array).toJson();
    if (file.write(bytes) != bytes.size() || !file.commit())
        return false;
    QFile::setPermissions(QDir(folder).filePath(kIndex), QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

// The index is read, changed and written by one process at a time (copies of the program on
// one computer share the folder).
struct IndexLock
{
    // Its destructor releases the lock, so the lock lasts as long as the IndexLock object; callers
    // must check held before touching the index.
    QLockFile file;
    bool held;
    explicit IndexLock(const QString& folder)
        : file(QDir(folder).filePath(QStringLiteral("index.lock"))), held(false)
    {
        // Both times are in milliseconds: a waiting program gives up after 15 s, and a lock file
        // older than 30 s counts as left behind and may be taken over.
        file.setStaleLockTime(30000);
        held = file.tryLock(15000);
    }
};

// Walks up from the node and prepends each title, so the root comes first, as in "Root ~ Work ~
// Plans"; a null node gives an empty string.
QString fullPath(const outline::Node* node)
{
    QStringList titles;
    for (const outline::Node* n = node; n; n = n->parent())
        titles.prepend(n->text());
    return titles.join(QStringLiteral(" ~ "));
}

} // namespace

QString Folder(const QString& databasePath)
{
    const QString canonical = store::AbsoluteLocation(databasePath);
    // 16 hex digits (64 bits) of the location's hash keep databases with the same base name apart.
    // A database whose absolute location changes gets a different folder, and its earlier trash
    // stays under the former one.
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    QString name = store::LocationBaseName(databasePath);
    // The readable part only helps people to find the folder. A base name "Notes#1" gives
    // "Notes_1-" followed by the hash.
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9 _.-]")), QStringLiteral("_"));
    const QString folder =
        QDir(shell::Paths::userDataFolder())
            .filePath(QStringLiteral("Trash/") + name.left(40) + QLatin1Char('-') + hash);
    QDir().mkpath(folder);
    QFile::setPermissions(folder, kUserOnly);
    return folder;
}

QList<Entry> Entries(const QString& databasePath)
{
    QList<Entry> list = readIndex(Folder(databasePath));
    std::reverse(list.begin(), list.end());
    return list;
}

std::optional<Entry> Find(const QString& databasePath, int id)
{
    for (const Entry& e : readIndex(Folder(databasePath)))
        if (e.id == id)
            return e;
    return std::nullopt;
}

// Does nothing when the lock cannot be had or no entry has this id; the caller is not told.
void Drop(const QString& databasePath, int id)
{
    const QString folder = Folder(databasePath);
    const IndexLock lock(folder);
    if (!lock.held)
        return;
    QList<Entry> list = readIndex(folder);
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].id == id) {
            // The file goes before the index is written: should that write fail, readIndex skips
            // the entry because its file is gone.
            QFile::remove(QDir(folder).filePath(list[i].file));
            list.removeAt(i);
            writeIndex(folder, list);
            return;
        }
    }
}

// Must run while the branch is still in the outline and its records are in the database, since
// both are read here. top must not be null. Every failure returns id 0 with a reason, so a caller
// can tell that the branch was not kept.
Kept Keep(shell::Session& session, outline::Node* top, const Limits& limits)
{
    const QString databasePath = session.store.OpenDBPath;
    const QString folder = Folder(databasePath);
    const IndexLock lock(folder);
    if (!lock.held)
        return {0, QStringLiteral("the trash is in use by another program for too long")};
    QList<Entry> list = readIndex(folder);
    Entry entry;
    // The new id is one above the highest still listed: 3 and 5 give 6. If 5 is dropped first, the
    // next is 4, so an id is no lasting name for a deletion.
    for (const Entry& e : list)
        entry.id = std::max(entry.id, e.id);
    ++entry.id;
    entry.time = session.clock.now().toUTC();
    entry.title = top->text();
    entry.path = fullPath(top);
    entry.parentKey = top->parent() ? top->parent()->key() : QString();
    entry.afterKey = top->previous() ? top->previous()->key() : QString();
    entry.file = QStringLiteral("%1.xrt").arg(entry.id);
    const outline::BranchList branch = outline::BuildBranchList(session, top);
    entry.branches = int(branch.nodes.size());
    bool ok = false;
    const std::vector<transfer::TransferRow> rows =
        outline::BranchRows(session, branch, &ok, outline::SealedNotes::Carried);
    if (!ok)
        return {0, QStringLiteral("its records could not be read")};
    const QString file = QDir(folder).filePath(entry.file);
    const QString error = transfer::WriteTransferFile(
        QDir(session.store.templateFolder()).filePath(shell::Paths::transferTemplateName()), file,
        rows);
    if (!error.isEmpty())
        return {0, error};
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    entry.bytes = QFileInfo(file).size();
    // The favorites that go with the branch's titles.
    for (const outline::Node* node : branch.nodes) {
        // The favorite is looked up by title, and its fields are then read from ListRS, so no
        // other lookup may come between the two.
        if (!session.store.FindFavorite(node->text()))
            continue;
        const store::RecordSet& rs = session.store.ListRS;
        entry.favorites.append({node->text(), rs.text(Field::NodeDocumentDescription),
                                rs.text(Field::NodeDocumentURL),
                                rs.text(Field::NodeDocumentAttributes)});
    }
    list.append(entry);
    // The oldest go first while the trash is over either limit (the newest always stays).
    qint64 total = 0;
    for (const Entry& e : list)
        total += e.bytes;
    // With a limit of 200 MB, entries of 100, 80 and 60 MB total 240; removing the oldest leaves
    // 140 and the loop stops.
    while (list.size() > 1 && (list.size() > limits.count || total > limits.bytes)) {
        total -= list.front().bytes;
        QFile::remove(QDir(folder).filePath(list.front().file));
        list.removeFirst();
    }
    // Without an index entry the new file could never be found again, so it is removed. Older
    // entries trimmed above stay in the former index, but readIndex skips them.
    if (!writeIndex(folder, list)) {
        QFile::remove(file);
        return {0, QStringLiteral("the trash's index could not be written in ") + folder};
    }
    return {entry.id, {}};
}

} // namespace quillmar::trash
