#include "Keys.h"

#include "ports/Clock.h"

#include <cmath>
#include <cstdint>

namespace quillmar::editing {

QString newkey(shell::RandomSource& random)
{
    // A single-precision draw, rounded half to even as the key format has always been made.
    const float r = static_cast<float>(random.next());
    const double value = std::nearbyint(99999999.0 * double(r) + 11111111.0);
    return QString::number(static_cast<std::int32_t>(value));
}

} // namespace quillmar::editing
