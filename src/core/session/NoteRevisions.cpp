/*
 * Builds the revisions of a note's former text, converts them when a branch is protected or its
 * protection removed, and reads them back for display. KeepFormerText fills one revision and
 * leaves storing and limits to the store. SealHistory and OpenHistory both run through
 * RewriteHistory, which reads a record's revisions, changes them in memory and writes the whole
 * list back. Writers open no transaction here: the caller's must cover both the revisions and the
 * note they belong to.
 */
#include "NoteRevisions.h"

#include "Sealing.h"
#include "Session.h"
#include "store/Database.h"
#include "store/SettingsCatalogue.h"

#include <QDateTime>
#include <QSysInfo>

namespace quillmar::content {

store::HistoryLimits HistoryLimitsOf(shell::Session& session)
{
    // The store's own defaults stand unless a setting reads as a whole number above zero: "30" is
    // taken, while "", "abc", "0" and "-3" are passed over.
    store::HistoryLimits limits;
    bool ok = false;
    const int days = session.setting(shell::Setting::HistoryKeepDays).toInt(&ok);
    if (ok && days > 0)
        limits.days = days;
    const int perNote = session.setting(shell::Setting::HistoryKeepPerNote).toInt(&ok);
    if (ok && perNote > 0)
        limits.perNote = perNote;
    return limits;
}

QString ComputerName()
{
    return QSysInfo::machineHostName();
}

QString UserName()
{
    // USER is the usual variable on Unix, USERNAME on Windows; with neither set the name is empty.
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");
    return user;
}

bool KeepFormerText(shell::Session& session, const QString& key, const QString& plain,
                    const QString& rich, const QString& userFields, const QString& reason,
                    bool force)
{
    store::Database& db = session.store.NotesDB;
    // Without the table (a login that may not make one) notes are saved as ever.
    if (!store::HasNoteHistory(db))
        return true;
    if (plain.isEmpty() && rich.trimmed().isEmpty())
        return true; // an empty note has nothing to keep
    store::Revision revision;
    revision.savedAt = session.clock.now().toUTC();
    revision.computer = ComputerName();
    revision.user = UserName();
    revision.reason = reason;
    revision.userFields = userFields;
    // Derived from userFields alone, and the texts are stored as given. The caller must therefore
    // pass texts already sealed whenever userFields carries a seal.
    revision.sealed = IsSealed(userFields);
    revision.plain = plain;
    revision.rich = rich;
    return store::KeepRevision(db, key, revision, force, HistoryLimitsOf(session));
}

namespace {

// Each revision of recordKey's note made into what change makes of it; written back when one
// changed. False when change refuses (a revision that cannot be opened) or the write failed.
template <typename Change>
bool RewriteHistory(shell::Session& session, const QString& recordKey, Change change)
{
    store::Database& db = session.store.NotesDB;
    std::vector<store::Revision> revisions;
    if (!store::ReadRevisions(db, recordKey, &revisions))
        return false;
    if (revisions.empty())
        return true;
    bool changed = false;
    for (store::Revision& r : revisions) {
        // The answer has three values: true for changed, false for left alone, and none for a
        // refusal. A refusal on the third of five revisions drops the first two changes as well,
        // because nothing has been written yet.
        const std::optional<bool> done = change(r);
        if (!done)
            return false;
        changed = changed || *done;
    }
    // With nothing changed the stored rows are not touched.
    if (!changed)
        return true;
    std::reverse(revisions.begin(), revisions.end()); // oldest first, as they are kept
    return store::ReplaceRevisions(db, recordKey, revisions);
}

} // namespace

bool SealHistory(shell::Session& session, const QString& recordKey, const ProtectionKey& key,
                 const SealMarker& marker)
{
    return RewriteHistory(session, recordKey, [&](store::Revision& r) -> std::optional<bool> {
        if (r.sealed)
            return false; // of a protection of its own (moved in): kept as it is
        r.plain = SealText(r.plain, key, marker);
        r.rich = SealText(r.rich, key, marker);
        // The marker is stored with the revision because OpenHistory and ViewNote read it from
        // there to open the text.
        r.userFields = marker.text();
        r.sealed = true;
        return true;
    });
}

bool OpenHistory(shell::Session& session, const QString& recordKey, const ProtectionKey& key,
                 const SealMarker& marker)
{
    return RewriteHistory(session, recordKey, [&](store::Revision& r) -> std::optional<bool> {
        // Each revision is opened with its own marker; the one passed in only tells which
        // protection is being removed. Revisions in plain text or under another protection stay as
        // they are.
        const std::optional<SealMarker> own = SealMarker::parse(r.userFields);
        if (!r.sealed || !own || own->protection != marker.protection)
            return false;
        // An empty text counts as opened without going through OpenText, so it cannot cause a
        // refusal.
        const std::optional<QString> plain =
            r.plain.isEmpty() ? std::optional<QString>(QString()) : OpenText(r.plain, key, *own);
        const std::optional<QString> rich =
            r.rich.isEmpty() ? std::optional<QString>(QString()) : OpenText(r.rich, key, *own);
        // Both texts must open before either is assigned; one failure stops the whole rewrite, so
        // no history is left half opened.
        if (!plain || !rich)
            return std::nullopt;
        r.plain = *plain;
        r.rich = *rich;
        r.userFields.clear();
        r.sealed = false;
        return true;
    });
}

bool RevisionsOf(shell::Session& session, const QString& key, std::vector<ShownRevision>* shown,
                 QString* error)
{
    // Cleared before the read, so a failure leaves an empty list, never the revisions of an
    // earlier call.
    shown->clear();
    std::vector<store::Revision> revisions;
    if (!store::ReadRevisions(session.store.NotesDB, key, &revisions)) {
        *error = session.store.NotesDB.errorText();
        return false;
    }
    for (store::Revision& r : revisions) {
        ShownRevision s;
        if (r.sealed) {
            // A revision that cannot be opened is still listed, with readable false and its texts
            // empty, so the user sees that it exists.
            const NoteView view = ViewNote(session, r.userFields, r.plain, r.rich, key);
            s.readable = view.readable();
            if (s.readable) {
                s.plain = view.plain;
                s.rich = view.rich;
            }
        } else {
            s.plain = r.plain;
            s.rich = r.rich;
        }
        // Moved last, because the lines above still read r's fields.
        s.kept = std::move(r);
        shown->push_back(std::move(s));
    }
    return true;
}

} // namespace quillmar::content
