#include "WrittenAhead.h"

#include "Session.h"
#include "store/RecordDate.h"

#include <cmath>

namespace quillmar::outline {

QString WrittenAheadMark(const shell::Session& session)
{
    return store::RecordDate::format(session.TreeStamp);
}

bool IsWrittenAhead(const QString& mark, double storedStamp)
{
    const double stamp = store::RecordDate::parse(mark).value_or(0.0);
    // Stores are at least a second apart; the text format keeps far more than that.
    return stamp > 0 && std::abs(stamp - storedStamp) < 1e-6;
}

} // namespace quillmar::outline
