#pragma once
// The differences between two texts, word by word: what stayed, what was added and what was
// removed, as the note history shows them.

#include <QString>
#include <vector>

namespace quillmar::content {

struct DiffPiece
{
    enum class Kind { Same, Added, Removed };
    Kind kind = Kind::Same;
    QString text;
};

// From before to after, in the order a reader reads them (a removal before what replaced it).
// Words and the white space between them are the units; the shortest edit is found (Myers's
// algorithm), in time in step with the texts' length times the number of differences.
std::vector<DiffPiece> WordDiff(const QString& before, const QString& after);

} // namespace quillmar::content
