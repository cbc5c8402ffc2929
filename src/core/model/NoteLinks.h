#pragma once
// Links in a note to branches of the outline: "quillmar-branch:" and the branch's key. Links
// name keys, not titles, so that moving or renaming a branch never breaks one.

#include <QHash>
#include <QString>
#include <vector>

namespace quillmar::content {

QString BranchLinkScheme();
// The key a link to a branch names; empty when href is no such link.
QString BranchLinkTarget(const QString& href);

// Whether the rich text may hold a link to a branch (a quick test before reading it).
bool MayLinkToBranches(const QString& richText);

struct NoteLink
{
    QString key;     // the branch linked to
    QString context; // the sentence around the (first) link, at most kMaxLinkContext long
};
constexpr int kMaxLinkContext = 200;
// The branches a note's rich text links to, each once, in the order of their first links.
std::vector<NoteLink> BranchLinksIn(const QString& richText);

// The rich text with its links to the branches of keys (old key → new) pointing at the new
// ones; other links stay. The text as it was when it links to none of them.
QString RetargetBranchLinks(const QString& richText, const QHash<QString, QString>& keys);

} // namespace quillmar::content
