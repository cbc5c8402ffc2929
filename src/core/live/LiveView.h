#pragma once
// Other copies' changes, seen by this one: a cheap look at the open database for what another
// copy stored (the outline) or saved (notes), and the reload that shows it while keeping the
// user's place (current branch, expanded branches, search results, unsaved typing).

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace quillmar::shell {
class Session;
}

namespace quillmar::live {

// What a look found another copy changed since the last one; nothing is reloaded yet.
struct Found
{
    bool outline = false;     // another copy stored a newer outline
    bool currentNote = false; // another copy saved the note this copy shows
    QStringList notes;        // keys of the notes another copy saved
    bool any() const { return outline || currentNote || !notes.isEmpty(); }
    // Adds what a later look found (kept until shown).
    void merge(const Found& later);
};

// Looks at the open database of a session. On a file the look costs one read of a counter
// unless another connection committed something; then, and on a server every time, it reads
// the stored tree stamp and the records whose change stamp is new (an indexed query).
class ChangeWatch
{
public:
    explicit ChangeWatch(shell::Session& session) : session(session) {}
    // Starts afresh on the database open now: what is in it counts as seen.
    void restart();
    // What another copy changed since the last look. Records this copy changed meanwhile count
    // as seen (its own stores and saves are never reported). Nothing while this copy is in the
    // middle of a write.
    Found look();

private:
    bool readNotes(bool report, QStringList* notes);

    shell::Session& session;
    QString watched; // the database the watch started on
    long long othersVersion = -1;
    long long ownChanges = -1;
    // Change stamps above floor are new since the start; seen holds those already known.
    QString floor;
    QHash<QString, QString> seen;
    // The stamp of the shown note's record whose text was last compared.
    QString checkedStamp;
};

// One change another copy made, as the user sees it.
struct Change
{
    enum class Kind { Added, Renamed, Deleted, Moved, Reordered, Note };
    Kind kind;
    // The branch's path (its former path when deleted; the parent's when branches below it
    // changed places).
    QString path;
    QString was; // a renamed or moved branch's former path
};

// What showing the changes did.
struct Shown
{
    QDateTime at;
    std::vector<Change> changes;
    bool reloaded = false;  // the outline was reloaded
    bool postponed = false; // nothing shown yet: this copy's own changes must go first
    QString currentGone;    // title of the branch this copy showed, deleted by another copy
    QString searchNote;     // what became of the search results, when they could not be kept
    bool noteKept = false;  // the note shown changed there; this copy's unsaved text stays
    // "2 branches added, 1 note changed"; empty when nothing visible changed.
    QString summary() const;
    // "Updated from another copy at 14:03:12: ..." with what became of the user's place.
    QString statusText() const;
};

// Shows what a look found: a newer outline is reloaded (unsaved typing saved first) with the
// current branch (or its nearest surviving ancestor), the expanded branches and the search
// results kept; a note another copy saved is reloaded into the editor when this copy has no
// unsaved edits (otherwise the next save asks whose text to keep). Postponed while this copy
// has structure changes of its own not yet stored, or its unsaved note cannot be saved.
Shown ShowChanges(shell::Session& session, const Found& found);

// "added", "renamed", "deleted", "moved", "rearranged", "note changed".
QString KindName(Change::Kind kind);

// Whether the window shows other copies' changes by itself (the preference, on by default).
bool ShowsChangesAutomatically(const shell::Session& session);

} // namespace quillmar::live
