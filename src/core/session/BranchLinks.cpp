/*
 * Answers which branches link to a branch, which links it holds, which links lead nowhere and how
 * many lead into a branch from outside. Questions about links from elsewhere go to the stored link
 * index, brought up to date first where the session allows it; a branch's own links are read from
 * its note. The outline then turns keys into paths and decides which rows count. The three list
 * functions clear their list first and return false only when a read fails, so true with an empty
 * list means there is nothing to show.
 */
#include "BranchLinks.h"

#include "model/NoteLinks.h"
#include "model/Outline.h"
#include "session/Access.h"
#include "session/RecordFields.h"
#include "session/Sealing.h"
#include "session/Session.h"
#include "store/LinkIndex.h"
#include "store/Schema.h"

#include <QSet>
#include <algorithm>

namespace quillmar::links {

namespace {

// An empty path stands for a key the outline does not hold; LinksHere and BrokenLinks use it to
// leave out such sources.
QString PathOf(shell::Session& session, const QString& key)
{
    const outline::Node* node = session.outline.item(key);
    return node ? node->fullPath() : QString();
}

void ByPath(std::vector<Link>* links)
{
    // The stable sort keeps links with equal paths, such as several from one note, in the order
    // they were read.
    std::stable_sort(links->begin(), links->end(), [](const Link& a, const Link& b) {
        return QString::localeAwareCompare(a.path, b.path) < 0;
    });
}

} // namespace

// Refreshing writes to the database, so it is skipped for a read-only one and for a Reader. The
// callers then read the index as it stands.
void RefreshIndex(shell::Session& session)
{
    store::Database& db = session.store.NotesDB;
    if (!session.store.DBIsOpen || session.store.ReadOnly || session.AccessLevel == access::Reader)
        return;
    if (store::PrepareLinkIndex(db))
        store::RefreshLinkIndex(db);
}

bool LinksHere(shell::Session& session, const outline::Node* node, std::vector<Link>* links,
               QString* error)
{
    links->clear();
    if (!node || !session.store.DBIsOpen)
        return true;
    RefreshIndex(session);
    std::vector<store::LinkRow> rows;
    if (!store::ReadLinksTo(session.store.NotesDB, node->key(), &rows)) {
        *error = session.store.NotesDB.errorText();
        return false;
    }
    for (store::LinkRow& row : rows) {
        // A note's links to its own branch are not listed.
        if (row.from == node->key())
            continue;
        // A note of a record the outline does not show (none such is a branch) stays out.
        QString path = PathOf(session, row.from);
        // The path is looked up before this line because row.from is moved into the list here.
        if (!path.isEmpty())
            links->push_back({std::move(row.from), std::move(path), std::move(row.context)});
    }
    ByPath(links);
    return true;
}

bool LinksFrom(shell::Session& session, const outline::Node* node, std::vector<Link>* links,
               QString* error)
{
    links->clear();
    if (!node || !session.store.DBIsOpen)
        return true;
    const content::RecordFields read = content::ReadRecordFields(
        session, {node->key()},
        {store::Field::NodeUserFields, store::Field::NodeDocumentAttributes,
         store::Field::NodeDocumentKeywords});
    // The fields come back in the order asked for, so the indexes 0, 1 and 2 below must follow the
    // list above.
    if (!read.ok) {
        *error = read.error;
        return false;
    }
    const auto found = read.byKey.constFind(node->key());
    if (found == read.byKey.cend())
        return true;
    const content::NoteView note =
        content::ViewNote(session, (*found)[0], (*found)[1], (*found)[2], node->key());
    // A locked note gives an empty list, not an error.
    if (!note.readable())
        return true;
    // The order of the links in the note is kept, without sorting. A link whose target is not in
    // the outline stays in the list with an empty path.
    for (content::NoteLink& link : content::BranchLinksIn(note.rich))
        links->push_back({link.key, PathOf(session, link.key), std::move(link.context)});
    return true;
}

bool BrokenLinks(shell::Session& session, std::vector<BrokenLink>* links, QString* error)
{
    links->clear();
    if (!session.store.DBIsOpen)
        return true;
    RefreshIndex(session);
    std::vector<store::LinkRow> rows;
    if (!store::ReadAllLinks(session.store.NotesDB, &rows)) {
        *error = session.store.NotesDB.errorText();
        return false;
    }
    for (store::LinkRow& row : rows) {
        // A link is broken when the outline has no node for its target key.
        if (session.outline.item(row.to))
            continue;
        QString from = PathOf(session, row.from);
        if (!from.isEmpty())
            links->push_back(
                {std::move(row.from), std::move(from), std::move(row.to), std::move(row.context)});
    }
    std::stable_sort(links->begin(), links->end(), [](const BrokenLink& a, const BrokenLink& b) {
        return QString::localeAwareCompare(a.fromPath, b.fromPath) < 0;
    });
    return true;
}

// Counts index rows whose target is top or below it and whose source is not. With two links from
// outside and three between branches inside, the result is 2. A failed read also gives 0, so 0
// does not prove that there are none.
int LinksIntoBranch(shell::Session& session, const outline::Node* top)
{
    if (!top || !session.store.DBIsOpen)
        return 0;
    RefreshIndex(session);
    std::vector<store::LinkRow> rows;
    if (!store::ReadAllLinks(session.store.NotesDB, &rows))
        return 0;
    const auto inside = [top](const outline::Node* node) {
        // Climbs the parents from the node itself, so top counts as inside its own branch.
        for (; node; node = node->parent())
            if (node == top)
                return true;
        return false;
    };
    int count = 0;
    for (const store::LinkRow& row : rows) {
        const outline::Node* to = session.outline.item(row.to);
        const outline::Node* from = session.outline.item(row.from);
        // Both ends must be in the outline; a link with a missing end is not counted.
        if (to && from && inside(to) && !inside(from))
            ++count;
    }
    return count;
}

} // namespace quillmar::links
