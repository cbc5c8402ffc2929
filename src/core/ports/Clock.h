#pragma once
// Time and chance, injectable so that tests neither sleep nor guess.

#include <QDateTime>
#include <cstdint>
#include <random>

namespace quillmar::shell {

class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // Blocks the calling thread (the lock bidding pauses).
    virtual void sleep(int milliseconds) = 0;
};

class SystemClock : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    void sleep(int milliseconds) override;
};

// Random numbers in [0, 1) for keys.
class RandomSource
{
public:
    virtual ~RandomSource() = default;
    virtual double next() = 0;
};

// Seeded once per run: re-seeding before each draw would repeat values within a tick.
class SeededRandom : public RandomSource
{
public:
    SeededRandom();
    explicit SeededRandom(std::uint64_t seed) : engine(seed) {}
    double next() override { return std::uniform_real_distribution<double>(0.0, 1.0)(engine); }

private:
    std::mt19937_64 engine;
};

} // namespace quillmar::shell
