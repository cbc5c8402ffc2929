#pragma once
// The contents list: every branch of the outline (or of one branch) as "001 " + full path,
// in pre-order, with the branch's outline index.

#include <QString>

namespace quillmar::outline {
class Node;
}
namespace quillmar::shell {
class Session;
}

namespace quillmar::search {

void LoadContentsList(shell::Session& session);
// The text of entry row: its position from 1 as "001" and the branch's full path ("001 ...
// path" while the list holds the hits of a search).
QString ContentsText(const shell::Session& session, int row);
void LoadContentsListSelectedBranch(shell::Session& session, outline::Node* branch);
// After the outline changed: the whole outline again, or, while the list holds search hits,
// the branches still marked as hits (a deleted hit leaves the results; the last one ends
// them). The window is told either way.
void RefreshContentsAfterChange(shell::Session& session);

} // namespace quillmar::search
