#pragma once
// The contents list: every branch of the outline (or of one branch) as "001 " + full path,
// in pre-order, with the branch's outline index.

namespace quillmar::outline {
class Node;
}
namespace quillmar::shell {
class Session;
}

namespace quillmar::search {

void LoadContentsList(shell::Session& session);
void LoadContentsListSelectedBranch(shell::Session& session, outline::Node* branch);

} // namespace quillmar::search
