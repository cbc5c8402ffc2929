#pragma once
// The mark of a branch record written before the outline that lists it is stored: what the
// outline's writer puts on such a record and its loader reads back.

#include <QString>

namespace quillmar::shell {
class Session;
}

namespace quillmar::outline {

// A branch record written before the outline that lists it is stored carries the stamp of the
// stored outline it was written ahead of, in NodeLockedDateTime (0 in every other record).
QString WrittenAheadMark(const shell::Session& session);
// The mark names the stored outline of that stamp: no store happened since it was written.
bool IsWrittenAhead(const QString& mark, double storedStamp);

} // namespace quillmar::outline
