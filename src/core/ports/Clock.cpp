/*
 * Implements the blocking pause and the seeding of the random engine.
 */
#include "Clock.h"

#include <QThread>
#include <chrono>

namespace quillmar::shell {

void SystemClock::sleep(int milliseconds)
{
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}

SeededRandom::SeededRandom()
{
    std::random_device device;
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    // Device bits fill the upper half and clock ticks are mixed in, so the seed does not depend on
    // one source.
    engine.seed((std::uint64_t(device()) << 32) ^ std::uint64_t(ticks));
}

} // namespace quillmar::shell
