#include "LiveView.h"

#include "ports/TestPause.h"

#include "search/Search.h"
#include "session/DatabaseLock.h"
#include "session/NoteText.h"
#include "session/Selection.h"
#include "session/Session.h"
#include "session/TreeLoader.h"
#include "store/ChangeStamps.h"
#include "store/RecordDate.h"
#include "store/Schema.h"

#include <QLocale>
#include <QSet>

namespace quillmar::live {

using outline::Node;

namespace {

// Whether another copy stored a newer outline than the one shown: the stored tree stamp is not
// the one this copy loaded or stored last (the stale-view rule). False when it cannot be read.
bool readOutlineNewer(shell::Session& session, bool* newer)
{
    bool present = false;
    QString stamp;
    if (!store::ReadRecordStamp(session.store.NotesDB, store::SpecialKey::DocsTreeLocking, &present,
                                &stamp))
        return false;
    *newer = present && !content::SameStamp(content::StampNumber(stamp), session.TreeStamp);
    return true;
}

} // namespace

void Found::merge(const Found& later)
{
    outline = outline || later.outline;
    currentNote = currentNote || later.currentNote;
    for (const QString& key : later.notes)
        if (!notes.contains(key))
            notes << key;
}

void ChangeWatch::restart()
{
    store::NotesStore& st = session.store;
    seen.clear();
    floor.clear();
    watched = st.DBIsOpen ? st.OpenDBPath : QString();
    if (watched.isEmpty())
        return;
    store::Database& db = st.NotesDB;
    // The first look reads the stamps whatever the counter says: the outline shown was loaded
    // before this start, and another copy may have stored since.
    othersVersion = -2;
    ownChanges = db.ownChanges();
    // Records changed from now on carry later stamps than any there now, or than the present
    // moment when stamps run ahead of it (a store's stamp is a second past the one before, and
    // another computer's clock may be fast): those already there are known by their stamps.
    const QString now =
        store::RecordDate::format(store::RecordDate::dayNumber(session.clock.now()));
    if (!store::ReadNewestStamp(db, &floor) || floor > now)
        floor = now;
    readNotes(false, nullptr);
}

bool ChangeWatch::readNotes(bool report, QStringList* notes)
{
    std::vector<store::StampedRecord> records;
    if (!store::ReadStampsAbove(session.store.NotesDB, floor, &records))
        return false;
    for (const store::StampedRecord& record : records) {
        auto known = seen.find(record.key);
        if (known != seen.end() && *known == record.stamp)
            continue;
        seen.insert(record.key, record.stamp);
        // Control records, favorites and the like are not notes of the outline.
        if (report && !record.key.startsWith(QLatin1Char('~')) && session.outline.item(record.key))
            *notes << record.key;
    }
    return true;
}

Found ChangeWatch::look()
{
    Found found;
    store::NotesStore& st = session.store;
    if (!st.DBIsOpen || session.OutlineBusy) {
        watched.clear();
        return found;
    }
    if (watched != st.OpenDBPath) {
        restart();
        return found;
    }
    store::Database& db = st.NotesDB;
    if (db.inTransaction())
        return found; // this copy is in the middle of a write
    const long long others = db.othersVersion();
    const long long own = db.ownChanges();
    const bool ownWrote = own != ownChanges;
    const bool othersWrote = others < 0 || others != othersVersion;
    othersVersion = others;
    ownChanges = own;
    if (!othersWrote) {
        // Only this copy wrote: what it changed is seen, not news.
        if (ownWrote)
            readNotes(false, nullptr);
        return found;
    }
    if (!readOutlineNewer(session, &found.outline)) {
        othersVersion = -2; // read again at the next look
        return found;
    }
    // Notes saved since the last look; when this copy wrote too, whose they are cannot be told
    // apart, and they count as seen (the note shown is checked exactly below).
    readNotes(!ownWrote, &found.notes);
    // The note shown: its record's stamp, then (once per new stamp) its text, against what
    // this copy loaded or saved.
    Node* current = session.currentNode;
    if (current && session.NoteLoaded && session.LoadedNoteKey == current->key()) {
        bool exists = false;
        QString stamp;
        if (store::ReadRecordStamp(db, current->key(), &exists, &stamp) && exists &&
            stamp != session.LoadedNoteStamp && stamp != checkedStamp) {
            QString rich;
            if (store::ReadRecordStamp(db, current->key(), &exists, &stamp, &rich) && exists) {
                checkedStamp = stamp;
                found.currentNote = rich != session.LoadedNoteText;
            }
        }
    }
    if (found.currentNote && !found.notes.contains(current->key()))
        found.notes << current->key();
    return found;
}

namespace {

// The outline as it was before a reload, in index order: each branch's key, title, parent
// (its place in this list, -1 for the root), position among its siblings and expansion.
struct Place
{
    QString key;
    QString title;
    int parent = -1;
    int row = 0;
    bool expanded = false;
};
using Shape = std::vector<Place>;

Shape shapeOf(const outline::Outline& tree)
{
    Shape shape;
    shape.reserve(size_t(tree.count()));
    for (int i = 1; i <= tree.count(); ++i) {
        const Node* node = tree.item(i);
        shape.push_back({node->key(), node->text(),
                         node->parent() ? node->parent()->index() - 1 : -1, node->row(),
                         node->expanded()});
    }
    return shape;
}

QString pathIn(const Shape& shape, int at, const QString& separator)
{
    QStringList titles;
    // Parents come before their children in index order: the walk always ends.
    for (int steps = 0; at >= 0 && at < int(shape.size()) && steps <= int(shape.size()); ++steps) {
        titles.prepend(shape[size_t(at)].title);
        at = shape[size_t(at)].parent;
    }
    return titles.join(separator);
}

// Adds the changes of the outline; the keys of branches added, renamed or moved go to changed
// (their records' stamps moved with the change: no note change of theirs to tell). Linear in
// the outline's size: keys are looked up in the new outline's own index only.
void compare(const Shape& before, const outline::Outline& after, Shown* shown,
             QSet<QString>* changed)
{
    const QString separator = after.pathSeparator();
    // By the new outline's index: the position each kept branch had (-1: added, moved or
    // renamed).
    std::vector<int> rowBefore(size_t(after.count()) + 1, -1);
    std::vector<char> known(size_t(after.count()) + 1, 0);
    for (size_t i = 0; i < before.size(); ++i) {
        const Place& was = before[i];
        const QString& parentWas = was.parent >= 0 ? before[size_t(was.parent)].key : QString();
        const Node* node = after.item(was.key);
        if (!node) {
            // Only the top of a deleted branch: what went with it is part of that change.
            if (was.parent < 0 || after.item(parentWas))
                shown->changes.push_back(
                    {Change::Kind::Deleted, pathIn(before, int(i), separator), {}});
            continue;
        }
        known[size_t(node->index())] = 1;
        const QString parentNow = node->parent() ? node->parent()->key() : QString();
        if (parentWas != parentNow || was.title != node->text()) {
            shown->changes.push_back(
                {parentWas != parentNow ? Change::Kind::Moved : Change::Kind::Renamed,
                 node->fullPath(), pathIn(before, int(i), separator)});
            changed->insert(node->key());
        } else {
            rowBefore[size_t(node->index())] = was.row;
        }
    }
    for (int i = 1; i <= after.count(); ++i) {
        const Node* node = after.item(i);
        if (!known[size_t(i)]) {
            shown->changes.push_back({Change::Kind::Added, node->fullPath(), {}});
            changed->insert(node->key());
        }
    }
    // Branches that kept their parent and title but not their order among themselves (what
    // others added, renamed or removed around them moves them without reordering them).
    for (int i = 1; i <= after.count(); ++i) {
        const Node* parent = after.item(i);
        int lastRow = -1;
        for (const Node* child : parent->childList()) {
            const int row = rowBefore[size_t(child->index())];
            if (row < 0)
                continue;
            if (row < lastRow) {
                shown->changes.push_back({Change::Kind::Reordered, parent->fullPath(), {}});
                break;
            }
            lastRow = row;
        }
    }
}

// The branches this copy had open stay open; the others stay closed, whatever the other copy
// stored (its tags tell its own expansion).
void applyExpansion(outline::Outline& tree, const Shape& before)
{
    std::vector<char> open(size_t(tree.count()) + 1, 0);
    for (const Place& was : before)
        if (was.expanded)
            if (const Node* node = tree.item(was.key))
                open[size_t(node->index())] = 1;
    const outline::BulkLoad bulk(tree);
    for (int i = 1; i <= tree.count(); ++i)
        tree.setExpanded(tree.item(i), open[size_t(i)] != 0);
}

// The current branch's key and its ancestors', nearest first.
QStringList pathKeys(const Node* node)
{
    QStringList keys;
    for (; node; node = node->parent())
        keys << node->key();
    return keys;
}

// The search whose results showed, run again on the reloaded outline; cleared, with a note
// saying why, when that cannot be done.
void rerunSearch(shell::Session& session, const QString& criteria, bool matchAll,
                 const QString& branchKey, bool narrowed, Shown* shown)
{
    Node* scope = branchKey.isEmpty() ? nullptr : session.outline.item(branchKey);
    if (narrowed || (!branchKey.isEmpty() && !scope)) {
        shown->searchNote =
            narrowed ? QStringLiteral("The search results were cleared: they came from a search "
                                      "within earlier results. Please search again")
                     : QStringLiteral("The search results were cleared: the branch searched was "
                                      "deleted there");
        session.SearchActive = false;
        session.HitCount = 0;
        session.notify([](shell::SessionObserver& o) { o.searchChanged(); });
        return;
    }
    if (scope)
        session.currentNode = scope;
    search::SearchDatabase(session, {criteria, matchAll, scope != nullptr});
}

QString counted(int count, const QString& one, const QString& many, const QString& what)
{
    return QLocale(QLocale::English).toString(count) + QLatin1Char(' ') +
           (count == 1 ? one : many) + QLatin1Char(' ') + what;
}

} // namespace

Shown ShowChanges(shell::Session& session, const Found& found)
{
    Shown shown;
    shown.at = session.clock.now();
    if (!session.store.DBIsOpen || session.outline.count() == 0)
        return shown;
    shell::PauseAt(shell::kPauseReload);
    // Notes of branches that are still there, once the outline is shown as it is now.
    QSet<QString> structural;
    const auto tellNotes = [&] {
        for (const QString& key : found.notes)
            if (Node* node = session.outline.item(key); node && !structural.contains(key))
                shown.changes.push_back({Change::Kind::Note, node->fullPath(), {}});
    };

    // Read again: a command of this copy may have met the newer outline first and reloaded.
    bool newer = false;
    if (found.outline && readOutlineNewer(session, &newer) && newer) {
        // Structure changes of this copy not yet stored would be lost by a reload; the outline
        // is shown once they are (a store of this copy meets the newer outline first).
        if (session.TreeChangeCount > 0) {
            shown.postponed = true;
            return shown;
        }
        // Typing not yet saved goes first, through the usual save (which asks whose note to
        // keep when another copy saved it too).
        if (session.EditsPending && !content::CheckEdits(session)) {
            shown.postponed = true;
            return shown;
        }
        const Shape before = shapeOf(session.outline);
        const QStringList place = pathKeys(session.currentNode);
        const QString currentTitle = session.currentNode ? session.currentNode->text() : QString();
        const bool hits = session.ContentsHoldHits;
        const QString criteria = session.SearchCriteria;
        const bool matchAll = session.MatchAll;
        const QString branchKey = session.SearchBranchKey;
        const bool narrowed = session.SearchNarrowed;

        QByteArray text;
        if (!outline::ReadStoredTree(session, &text))
            return shown;
        session.store.NotesDB.releaseCache();
        session.currentNode = nullptr;
        outline::LoadDatabaseBlob(session, std::move(text));
        shown.reloaded = true;
        if (session.outline.count() == 0)
            return shown;
        compare(before, session.outline, &shown, &structural);
        tellNotes();
        applyExpansion(session.outline, before);

        Node* target = nullptr;
        for (const QString& key : place)
            if ((target = session.outline.item(key)))
                break;
        if (!target)
            target = session.outline.item(1);
        if (!place.isEmpty() && target->key() != place.constFirst())
            shown.currentGone = currentTitle;
        for (Node* up = target->parent(); up; up = up->parent())
            session.outline.setExpanded(up, true);
        if (hits)
            rerunSearch(session, criteria, matchAll, branchKey, narrowed, &shown);
        session.EditsPending = false;
        session.currentNode = nullptr;
        editing::NodeClick(session, target);
        return shown;
    }

    // The outline is the same: the note shown is reloaded when another copy saved it, unless
    // this copy has typing of its own in it (the next save then asks whose text to keep).
    tellNotes();
    if (found.currentNote && session.currentNode) {
        if (session.EditsPending) {
            shown.noteKept = true;
        } else {
            Node* current = session.currentNode;
            session.currentNode = nullptr;
            editing::NodeClick(session, current);
        }
    }
    return shown;
}

QString Shown::summary() const
{
    int counts[6] = {0, 0, 0, 0, 0, 0};
    for (const Change& change : changes)
        ++counts[int(change.kind)];
    QStringList parts;
    const QString one = QStringLiteral("branch");
    const QString many = QStringLiteral("branches");
    if (counts[int(Change::Kind::Added)])
        parts << counted(counts[int(Change::Kind::Added)], one, many, QStringLiteral("added"));
    if (counts[int(Change::Kind::Renamed)])
        parts << counted(counts[int(Change::Kind::Renamed)], one, many, QStringLiteral("renamed"));
    if (counts[int(Change::Kind::Moved)])
        parts << counted(counts[int(Change::Kind::Moved)], one, many, QStringLiteral("moved"));
    if (counts[int(Change::Kind::Deleted)])
        parts << counted(counts[int(Change::Kind::Deleted)], one, many, QStringLiteral("deleted"));
    if (counts[int(Change::Kind::Reordered)])
        parts << QStringLiteral("branches rearranged");
    if (counts[int(Change::Kind::Note)])
        parts << counted(counts[int(Change::Kind::Note)], QStringLiteral("note"),
                         QStringLiteral("notes"), QStringLiteral("changed"));
    if (parts.isEmpty() && reloaded)
        parts << QStringLiteral("the outline");
    return parts.join(QStringLiteral(", "));
}

QString Shown::statusText() const
{
    const QString what = summary();
    if (what.isEmpty())
        return QString();
    QString text = QStringLiteral("Updated from another copy at ") +
                   at.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(": ") + what;
    if (!currentGone.isEmpty())
        text += QStringLiteral(". '") + currentGone +
                QStringLiteral("' was deleted there; the nearest branch left is shown");
    if (!searchNote.isEmpty())
        text += QStringLiteral(". ") + searchNote;
    if (noteKept)
        text += QStringLiteral(". Your unsaved text stays; saving it asks whose note to keep");
    return text;
}

QString KindName(Change::Kind kind)
{
    switch (kind) {
    case Change::Kind::Added:
        return QStringLiteral("added");
    case Change::Kind::Renamed:
        return QStringLiteral("renamed");
    case Change::Kind::Deleted:
        return QStringLiteral("deleted");
    case Change::Kind::Moved:
        return QStringLiteral("moved");
    case Change::Kind::Reordered:
        return QStringLiteral("rearranged");
    case Change::Kind::Note:
        return QStringLiteral("note changed");
    }
    return QString();
}

bool ShowsChangesAutomatically(const shell::Session& session)
{
    return session.settingOn(shell::Setting::ShowOtherCopiesChanges);
}

} // namespace quillmar::live
