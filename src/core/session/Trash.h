#pragma once
// Deleted branches kept so that they can come back: before a branch is deleted it is written to
// a transfer file in the per-user data folder, one folder per database (named from the
// database's path), with an index of what was deleted, when, from where, and the favorites the
// deletion removed. Nothing is written into the notes database.

#include "model/Outline.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace quillmar::shell {
class Session;
}

namespace quillmar::trash {

struct KeptFavorite
{
    QString title;
    QString description;
    QString url;
    QString attributes;
};

struct Entry
{
    int id = 0;
    QDateTime time;    // UTC
    QString title;     // the branch's top title
    QString path;      // the full path it had (titles joined by " ~ ")
    QString parentKey; // its former parent
    QString afterKey;  // the branch it followed there (empty: it came first)
    int branches = 0;  // nodes in the branch
    QString file;      // the transfer file's name in the folder
    qint64 bytes = 0;  // the transfer file's size
    QList<KeptFavorite> favorites;
};

// How much a database's trash keeps: the newest deletions within both limits.
struct Limits
{
    int count = 50;
    qint64 bytes = 200LL * 1024 * 1024;
};

// The trash folder of the database at databasePath (made, readable by the user only).
QString Folder(const QString& databasePath);
// What was deleted from the database, newest first.
QList<Entry> Entries(const QString& databasePath);
std::optional<Entry> Find(const QString& databasePath, int id);
// Removes an entry and its file (after a restore).
void Drop(const QString& databasePath, int id);

// Writes the branch of top (in the session's open database) to the trash before it is deleted,
// then drops the oldest entries beyond limits.
struct Kept
{
    int id = 0;    // the entry, when kept
    QString error; // why not, otherwise
};
Kept Keep(shell::Session& session, outline::Node* top, const Limits& limits = {});

} // namespace quillmar::trash
