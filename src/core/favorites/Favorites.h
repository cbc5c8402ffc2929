#pragma once
// The favorites list: branches the user keeps at hand, stored as favorite records of the notes
// database (the favorites marker, the title, the branch's description, location and key),
// listed in title order and found by title. Offered in the window's favorites menu (choosing
// one selects its branch) and in the tray menu (choosing one opens its document reference).

#include "session/Outcome.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace quillmar::shell {
class Session;
}

namespace quillmar::favorites {

struct Favorite
{
    QString title;
    QString description; // the branch's information value 0 when it was added
    QString location;    // value 1
    QString branchKey;
};

// Every favorite of the open database, in title order.
QList<Favorite> FavoritesList(shell::Session& session);
// The favorites may have changed from outside this session (another copy's change shown by the
// live view): the current branch's state is read again and the lists are told.
void FavoritesMayHaveChanged(shell::Session& session);

// The entry that opens the favorites help, and the separator line of the drop-down list.
QString LearnAboutEntry();
inline QString SeparatorEntry()
{
    return QStringLiteral("- - - - - - - -");
}
// The favorites help document in the program folder.
QString FavoritesHelpFile(shell::Session& session);
void OpenFavoritesHelp(shell::Session& session);

// The tray menu's favorite items: the titles, or the "Learn About" entry alone.
QStringList TrayEntries(shell::Session& session);
// The drop-down list: each title with two trailing spaces, the separator line when there are
// favorites, and the "Learn About" entry with two trailing spaces.
QStringList DropDownEntries(shell::Session& session);

// Adds the current branch (Author); a title already on the list is refused.
shell::Result AddToFavorites(shell::Session& session);
// Adds the branch with key without a word (an import's bookmarks): false when it is not in the
// outline, its title is on the list already, or the record could not be written.
bool AddBranchQuietly(shell::Session& session, const QString& key);
// Removes the favorite with the current branch's title; ask: the question first.
shell::Result RemoveFromFavorites(shell::Session& session, bool ask);
// Removes the favorite titled title (quillmar-cli and the stale-favorite offer).
shell::Result RemoveFavorite(shell::Session& session, const QString& title);

// A drop-down entry chosen: the help, nothing for the separator, else the favorite's branch
// made current. A favorite whose branch key is gone is found by its title; otherwise the user
// is told and offered to remove the favorite.
void ChooseDropDownEntry(shell::Session& session, const QString& entry);
// A tray menu item chosen: the help when it is the only item and the "Learn About" entry, else
// the favorite's document reference opened.
void ChooseTrayEntry(shell::Session& session, const QString& caption, bool onlyItem);

} // namespace quillmar::favorites
