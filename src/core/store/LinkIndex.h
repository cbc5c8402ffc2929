#pragma once
// The index of links between branches, kept in the notes database beside the records: which
// note links to which branch, with the sentence around the link. Triggers in the database mark
// a record's links stale in the same transaction as every write of its note, by any copy of the
// program and any command; the stale ones are read again before the index is used (or, where
// the file cannot be written, read on the spot). So the index is never wrong, and no question
// reads every note. Tables and triggers older copies never touch: they only ever see them fire.

#include <QString>
#include <vector>

namespace quillmar::store {

class Database;

struct LinkRow
{
    QString from;    // the key of the note that links
    QString to;      // the key of the branch it links to
    QString context; // the sentence around the link
};

// The index's tables and triggers, made (with every note that links marked stale) where they
// are missing and the file can be written. False when there is no index to use.
bool PrepareLinkIndex(Database& db);
// The stale notes read again into the index, in short transactions. False when it could not
// (a read-only file, another copy writing); the questions below stay right all the same.
bool RefreshLinkIndex(Database& db);

// The links to the branch of key, those from the note of key, or every link. Notes marked
// stale are read on the spot; without an index every note that may link is read.
bool ReadLinksTo(Database& db, const QString& key, std::vector<LinkRow>* links);
bool ReadAllLinks(Database& db, std::vector<LinkRow>* links);
// The links to branches that have no record (a branch deleted, or never there).
bool ReadBrokenLinks(Database& db, std::vector<LinkRow>* links);

} // namespace quillmar::store
