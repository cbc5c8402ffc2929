#pragma once
// Links between branches as the window and the command line show them: the links that lead
// to a branch (its backlinks), those its note makes, the broken ones, and how many a deletion
// would break. Read from the database's link index (store/LinkIndex), kept right by every copy.

#include <QString>
#include <vector>

namespace quillmar::shell {
class Session;
}
namespace quillmar::outline {
class Node;
}

namespace quillmar::links {

struct Link
{
    QString key;     // the branch at the other end (the note's for a backlink)
    QString path;    // its path in the outline; empty when it has none (deleted)
    QString context; // the sentence around the link
};

// The open database's index, made where missing (not by a Reader, nor on a read-only file)
// and brought up to date with what every copy saved since.
void RefreshIndex(shell::Session& session);
// The notes that link to node, by path; node's own note is not among them. False (with
// *error) when the database could not be read.
bool LinksHere(shell::Session& session, const outline::Node* node, std::vector<Link>* links,
               QString* error);
// The branches node's note links to, in the note's order; a deleted one has no path. A
// protected note links only while unlocked.
bool LinksFrom(shell::Session& session, const outline::Node* node, std::vector<Link>* links,
               QString* error);
struct BrokenLink
{
    QString fromKey, fromPath, toKey, context;
};
// Links whose branch is not in the outline, by the path of the note that holds them.
bool BrokenLinks(shell::Session& session, std::vector<BrokenLink>* links, QString* error);
// Links from notes outside the branch of top to branches inside it: what deleting it breaks.
int LinksIntoBranch(shell::Session& session, const outline::Node* top);

} // namespace quillmar::links
