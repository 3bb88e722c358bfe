#pragma once
// The simulator's random source: SplitMix64, tiny and the same sequence on every platform (the
// standard distributions are not), so a seed always gives the same memory.
#include <cstdint>

namespace recsim {

struct Random {
    uint64_t state;
    uint64_t Next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n-1.
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
    // -1 .. 1, in steps of 2^-31.
    double Symmetric() { return static_cast<double>(static_cast<int64_t>(Next() >> 32) - 0x80000000ll) / 2147483648.0; }
};

} // namespace recsim
