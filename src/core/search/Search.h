#pragma once
// Searching the outline: the criteria (values separated by semicolons, compared in upper
// case as substrings, Any or All), the search over the contents list (the whole outline, one
// branch, or the hits of the previous search), the hits marked in the outline and listed in
// the contents list.

#include "session/Outcome.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace quillmar::search {

struct SearchRequest
{
    QString criteria;        // as entered
    bool matchAll = false;   // All Must Match; otherwise Any May Match
    bool branchOnly = false; // the current branch and the branches below it only
};

// The search strings of criteria: each value between semicolons, in upper case, without the
// spaces at its ends; the value after the last semicolon too, also when empty.
QStringList SearchStrings(const QString& criteria);

// Whether text, in upper case, contains upperValue.
bool ContainsUpper(const QString& text, const QString& upperValue);

// Whether a branch matches: every string (All) or one of them (Any) is in its title or in one
// of its fields, compared in upper case. title is the title as shown; inFields tells whether
// a string is in one of the fields, and is asked only for strings the title does not hold.
bool TextHit(const QStringList& strings, bool matchAll, const QString& title,
             const std::function<bool(const QString&)>& inFields);

// The search: Done with hits, Refused when there were none (everything restored and the user
// told), too few branches to search, or no database. The hits replace the contents list
// ("001 ... path"), carry the search-hit picture and are made visible; the first becomes
// current. A search while hits show searches the hits.
shell::Result SearchDatabase(shell::Session& session, const SearchRequest& request);

// Runs the search strings over the contents list (the candidates), as SearchDatabase does
// after preparing them; HitCount says how many were found.
void ReduceContentsViaCriteria(shell::Session& session);

// "Too few Branches in the Current Search Results ..." unless there is enough to search.
bool EnoughToSearch(shell::Session& session);

// The window's search (Ctrl+F, and "Search Selected Branch Only"): the Search Criteria
// dialog with the search favorites, then SearchDatabase. Criteria searched that are not yet
// among the favorites join them (Author and above, while there is room).
void SearchCommand(shell::Session& session, bool branchOnly);

// Clears the search results: the full contents list, no hit pictures, the root current.
void ClearSearchResults(shell::Session& session);

// The next hit (F9) or the previous one (F8) in the outline's order from the current branch,
// without wrapping; false when there is none that way.
bool NextHit(shell::Session& session, bool forward);

} // namespace quillmar::search
