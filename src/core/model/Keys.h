#pragma once
// Node keys: "K" (or "R" for the root) followed by a number from 11111111 to 111111110.

#include <QString>

namespace quillmar::shell {
class RandomSource;
}

namespace quillmar::editing {

// The digits of a new key number, drawn from the session's random source.
QString newkey(shell::RandomSource& random);

} // namespace quillmar::editing
