/*
 * Keeps the list of favorite branches and carries out what the user picks from it. A favorite is a
 * record found by its title, read through the store's ListRS cursor, with the branch key beside it
 * to lead back to the outline. The drop-down and tray lists are built from FavoritesList, and the
 * chosen text comes back to ChooseDropDownEntry or ChooseTrayEntry, which look the title up again.
 * Successful additions and removals end in tellChanged, so the current branch's mark and the
 * observers keep up.
 */
#include "Favorites.h"

#include "ports/Product.h"
#include "session/Access.h"
#include "session/Documents.h"
#include "session/NoteText.h"
#include "session/Selection.h"
#include "session/Session.h"
#include "store/Schema.h"

#include <QDir>

namespace quillmar::favorites {

using namespace quillmar::store;

namespace {

const QString kHandShake = QStringLiteral("HandShake");

void tellChanged(shell::Session& session)
{
    // The mark goes by title, not key: a second branch with the same title as a favorite is marked
    // as well. Without a current node or an open database it is false.
    session.CurrentIsFavorite = session.currentNode && session.store.DBIsOpen &&
                                session.store.FindFavorite(session.currentNode->text());
    session.notify([](shell::SessionObserver& o) { o.favoritesChanged(); });
}

} // namespace

void FavoritesMayHaveChanged(shell::Session& session)
{
    tellChanged(session);
}

namespace {

// The favorite titled title, read from the list cursor; false when there is none.
bool findFavorite(shell::Session& session, const QString& title, Favorite* out)
{
    // out is filled only when the favorite is found. FindFavorite leaves ListRS on the record, so
    // the fields must be read before anything else moves that cursor.
    NotesStore& st = session.store;
    if (!st.DBIsOpen || !st.FindFavorite(title))
        return false;
    out->title = st.ListRS.text(Field::NodeTitle);
    out->description = st.ListRS.text(Field::NodeDocumentDescription);
    out->location = st.ListRS.text(Field::NodeDocumentURL);
    out->branchKey = st.ListRS.text(Field::NodeDocumentAttributes).trimmed();
    return true;
}

} // namespace

QList<Favorite> FavoritesList(shell::Session& session)
{
    QList<Favorite> list;
    NotesStore& st = session.store;
    if (!st.DBIsOpen || !st.FindRecordsByKeywords(FavoritesMarker()))
        return list;
    // Walks the whole set the keyword find left in ListRS. The entries are copies, so callers may
    // use the cursor again while they go through the list.
    for (bool more = st.ListRS.moveFirst(); more && !st.ListRS.eof(); more = st.ListRS.moveNext())
        list.append({st.ListRS.text(Field::NodeTitle),
                     st.ListRS.text(Field::NodeDocumentDescription),
                     st.ListRS.text(Field::NodeDocumentURL),
                     st.ListRS.text(Field::NodeDocumentAttributes).trimmed()});
    return list;
}

QString LearnAboutEntry()
{
    return QStringLiteral("Learn About Building Your ") + shell::ProductName() +
           QStringLiteral(" Favorites List");
}

QString FavoritesHelpFile(shell::Session& session)
{
    return QDir(session.store.templateFolder())
        .filePath(shell::ProductName() + QStringLiteral(" Favorites.html"));
}

void OpenFavoritesHelp(shell::Session& session)
{
    content::LaunchDocument(session, shell::ProductName() + QStringLiteral(" Favorites Help"),
                            QDir::toNativeSeparators(FavoritesHelpFile(session)));
}

QStringList TrayEntries(shell::Session& session)
{
    QStringList entries;
    for (const Favorite& f : FavoritesList(session))
        entries << f.title;
    // An empty list yields the help entry alone, which is the case ChooseTrayEntry recognises by
    // its onlyItem argument.
    if (entries.isEmpty())
        entries << LearnAboutEntry();
    return entries;
}

QStringList DropDownEntries(shell::Session& session)
{
    QStringList entries;
    // The two trailing spaces are part of the entry's text; ChooseDropDownEntry takes them off
    // again before looking for the title.
    for (const Favorite& f : FavoritesList(session))
        entries << f.title + QStringLiteral("  ");
    if (!entries.isEmpty())
        entries << SeparatorEntry();
    entries << LearnAboutEntry() + QStringLiteral("  ");
    return entries;
}

shell::Result AddToFavorites(shell::Session& session)
{
    const shell::CommandScope scope(session);
    // The edits are checked first, then the state, and the access level last, so the level is not
    // judged when there is no branch to add.
    if (!content::CheckEdits(session) || !session.store.DBIsOpen || !session.currentNode ||
        access::AccessDenied(session, access::Author))
        return scope.refused();
    if (session.store.ReadOnly) {
        session.store.ShowReadOnly();
        return scope.refused();
    }
    const outline::Node* node = session.currentNode;
    Favorite existing;
    // Titles must be unique in the list because finding and removing go by title alone. Two
    // branches both called "Plans" cannot both be favorites.
    if (findFavorite(session, node->text(), &existing)) {
        session.messages.inform(
            kHandShake, QStringLiteral("Adding To The Zephi Access List"),
            QStringLiteral("This would cause a duplicate entry ... not added."));
        return scope.refused();
    }
    // Information values 0 and 1 are stored as they are at this moment. ChooseTrayEntry later
    // prefers the values in the branch's own record.
    if (!session.store.AddAccessListRecord(node->text(), session.FileInfo[0], session.FileInfo[1],
                                           node->key()))
        return scope.failed();
    tellChanged(session);
    return scope.done();
}

bool AddBranchQuietly(shell::Session& session, const QString& key)
{
    const outline::Node* node = session.outline.item(key);
    Favorite existing;
    // The tests stop at the first failure, so the record is written only for a known branch, in a
    // writable database, under a title not yet listed. Description and location are stored empty;
    // ChooseTrayEntry takes them from the branch's record by its key.
    if (!node || !session.store.DBIsOpen || session.store.ReadOnly ||
        findFavorite(session, node->text(), &existing) ||
        !session.store.AddAccessListRecord(node->text(), QString(), QString(), key))
        return false;
    tellChanged(session);
    return true;
}

shell::Result RemoveFavorite(shell::Session& session, const QString& title)
{
    const shell::CommandScope scope(session);
    NotesStore& st = session.store;
    // Removing takes the level adding does.
    if (!st.DBIsOpen || access::AccessDenied(session, access::Author))
        return scope.refused();
    if (st.ReadOnly) {
        st.ShowReadOnly();
        return scope.refused();
    }
    // A title that is not on the list skips the deletion and still ends as done, with the lists
    // told. Only a failed delete of a found record is a failure.
    if (st.FindFavorite(title) && !st.ListRS.deleteCurrent()) {
        st.ShowAccessFailure(st.ListRS.errorText());
        return scope.failed();
    }
    tellChanged(session);
    return scope.done();
}

shell::Result RemoveFromFavorites(shell::Session& session, bool ask)
{
    const shell::CommandScope scope(session);
    if (!content::CheckEdits(session) || !session.currentNode)
        return scope.refused();
    // With ask false the question is skipped, but the access and read-only checks still apply, as
    // RemoveFavorite makes them.
    if (ask && !session.messages.ask(
                   kHandShake,
                   QStringLiteral("Removing References From The ") + shell::ProductName() +
                       QStringLiteral(" Favorites List"),
                   QStringLiteral("Are you sure you want to remove this reference from The ") +
                       shell::ProductName() + QStringLiteral(" Favorites List?")))
        return scope.refused();
    return RemoveFavorite(session, session.currentNode->text());
}

void ChooseDropDownEntry(shell::Session& session, const QString& entry)
{
    if (!content::CheckEdits(session))
        return;
    session.status.processEvents();
    // The separator is only a line in the list, so choosing it does nothing.
    if (entry.isEmpty() || entry.contains(SeparatorEntry()))
        return;
    if (entry.contains(QLatin1String("Learn About"))) {
        OpenFavoritesHelp(session);
        return;
    }
    // Exactly one pair of spaces is removed: "Budget  " becomes "Budget", and a title that itself
    // ends in spaces keeps its own. Text without the pair is looked up as it stands.
    const QString title = entry.endsWith(QLatin1String("  ")) ? entry.chopped(2) : entry;
    Favorite favorite;
    if (!findFavorite(session, title, &favorite))
        return;
    // The key is tried first because it still leads to the branch after a rename, when the stored
    // title no longer matches.
    outline::Node* node = session.outline.item(favorite.branchKey);
    // The branch may have a new key (copied, or brought back): its title still finds it.
    if (!node)
        node = session.outline.itemByTitle(favorite.title);
    if (!node) {
        // Removal is offered only after both key and title have failed. It goes through
        // RemoveFavorite, so a user below Author level or a read-only database is still refused
        // there.
        if (session.messages.ask(kHandShake, shell::ProductName() + QStringLiteral(" Favorites"),
                                 QStringLiteral("The branch '") + favorite.title +
                                     QStringLiteral("' is no longer in the outline ... Remove it "
                                                    "from the favorites list?")))
            RemoveFavorite(session, favorite.title);
        return;
    }
    editing::NodeClick(session, node);
}

void ChooseTrayEntry(shell::Session& session, const QString& caption, bool onlyItem)
{
    if (!content::CheckEdits(session))
        return;
    // The words count as the help entry only when the item stands alone. In a longer menu a
    // favorite with "Learn About" in its title is looked up like the others.
    if (onlyItem && caption.contains(QLatin1String("Learn About"))) {
        OpenFavoritesHelp(session);
        return;
    }
    Favorite favorite;
    if (!findFavorite(session, caption, &favorite))
        return;
    // The branch's link as it is now: it may have changed since the favorite was added.
    NotesStore& st = session.store;
    // Set for this one lookup and cleared straight after it, so that later finds run with the flag
    // off.
    st.QuietFinds = true;
    // If the key is empty or its record is not found, the location and description stored with the
    // favorite are used instead.
    if (!favorite.branchKey.isEmpty() && st.FindLookupRecord(favorite.branchKey)) {
        favorite.location = st.LookupRS.text(Field::NodeDocumentURL);
        favorite.description = st.LookupRS.text(Field::NodeDocumentDescription);
    }
    st.QuietFinds = false;
    // One of the two is enough to go on: a favorite with a description but a blank location is
    // still passed to OpenDocumentReference.
    if (favorite.location.trimmed().isEmpty() && favorite.description.isEmpty()) {
        session.messages.inform(kHandShake, favorite.title,
                                QStringLiteral("This favorite's branch refers to no document. "
                                               "Its properties (F2) set one."));
        return;
    }
    content::OpenDocumentReference(session, favorite.location, favorite.description,
                                   favorite.branchKey, favorite.title);
}

} // namespace quillmar::favorites
