#pragma once
// Searching the outline: the criteria (values separated by semicolons, compared in upper
// case as substrings, Any or All), the search over the contents list (the whole outline, one
// branch, or the hits of the previous search), the hits marked in the outline and listed in
// the contents list.

#include "session/Outcome.h"

#include "store/RecordKeyList.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace quillmar::search {

struct SearchRequest
{
    QString criteria;        // as entered
    bool matchAll = false;   // All Must Match; otherwise Any May Match
    bool branchOnly = false; // the current branch and the branches below it only
    // A scan of the file's fields for the same criteria, run while the outline loaded.
    class FieldScan* scan = nullptr;
};

// Reads every record's searched fields (not the title) for the strings of a search on a
// connection and a thread of its own, so that a command can scan the file while it loads the
// outline. The search uses what it found when its strings are the same; a scan that fails
// leaves the search to read the fields itself.
class FieldScan
{
public:
    // path: a notes database file; strings as SearchStrings gives them (at most 64).
    FieldScan(const QString& path, const QStringList& strings);
    ~FieldScan();
    FieldScan(const FieldScan&) = delete;
    FieldScan& operator=(const FieldScan&) = delete;

    const QStringList& strings() const { return searched; }
    // Waits for the scan; false when it could not read the file.
    bool wait();
    // The records whose fields hold any of the strings, with a bit set for each string held.
    const store::RecordKeyList& keys() const { return found; }
    const std::vector<quint64>& masks() const { return held; }
    // The records the scan does not read (the structure records).
    static bool Skips(const QString& key);

private:
    void run(const QString& path);
    QStringList searched;
    store::RecordKeyList found;
    std::vector<quint64> held;
    bool ok = false;
    std::atomic<bool> stop{false};
    std::thread worker;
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
void ReduceContentsViaCriteria(shell::Session& session, FieldScan* scan = nullptr);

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
