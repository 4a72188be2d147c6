#pragma once

#include <cstdint>

// A small generator whose sequence is the same on every compiler and library (std::
// distributions are not), so a wallpaper row draws the same picture wherever it is built.
class SeededRandom
{
public:
    explicit SeededRandom(uint64_t seed) : m_state(seed) {}

    uint64_t next()
    {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [lo, hi).
    double range(double lo, double hi) { return lo + (hi - lo) * double(next() >> 11) * (1.0 / 9007199254740992.0); }

private:
    uint64_t m_state;
};
