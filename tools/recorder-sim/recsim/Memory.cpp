#include "recsim/Memory.h"

#include "recsim/Blocks.h"

#include <algorithm>

namespace recsim {

namespace {

// SplitMix64: tiny, and the same sequence everywhere (the standard distributions are not).
struct Random {
    uint64_t state;
    uint64_t Next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
};

bool CountsMemoryOtherwise(int m) {
    return m == 15 || m == 23 || m == 25 || m == 26 || m == 29 || m == 31 || m == 32 || m == 33;
}

} // namespace

std::array<uint8_t, 3> PackCountPair(CountPair pair) {
    return {static_cast<uint8_t>(pair.first & 0xFF), static_cast<uint8_t>(pair.second & 0xFF),
            static_cast<uint8_t>(((pair.first >> 8) & 0x0F) | (((pair.second >> 8) & 0x0F) << 4))};
}

GeneratedMemory GenerateMeasurements(uint32_t byteCount, uint64_t seed) {
    Random r{seed};
    int first = 1200 + r.Below(1600);
    int second = 400 + r.Below(2400);
    GeneratedMemory g;
    g.bytes.reserve(byteCount + 2u);
    g.counts.reserve(byteCount / 3);
    while (g.bytes.size() < byteCount) {
        first = std::clamp(first + r.Below(17) - 8, 1, 4094);
        second = std::clamp(second + r.Below(41) - 20, 1, 4094);
        const CountPair pair{static_cast<uint16_t>(first), static_cast<uint16_t>(second)};
        const auto packed = PackCountPair(pair);
        g.bytes.insert(g.bytes.end(), packed.begin(), packed.end());
        if (g.bytes.size() <= byteCount)
            g.counts.push_back(pair);
    }
    g.bytes.resize(byteCount);
    return g;
}

std::optional<std::array<uint8_t, 3>> DataAddressFor(const ModelFacts& facts, int firmware, uint32_t byteCount) {
    if (CountsMemoryOtherwise(facts.model))
        return std::nullopt;
    const int64_t n = byteCount;
    const int64_t b = firmware >= facts.bank64kMinFirmware ? 0xffff : 0x7fff;
    const uint16_t old = OldRidLength(facts.model, firmware);
    const int64_t l = old != 0 ? old : facts.ridLength;
    // Older firmware keeps the ID memory at the start of the first bank.
    const int64_t f = firmware >= facts.wordIntervalMinFirmware ? b : b - l;
    const bool moorlin = facts.moorlinLayout;
    for (int e = 0; e < 32; ++e) {
        // The address within bank e at which the count comes out at n (its inverse, bank by bank).
        int64_t addr = 0;
        switch (e) {
        case 0: addr = n + l; break;
        case 1: addr = n - f + (moorlin ? 2 : 0); break;
        case 2: addr = n - b - f + (moorlin ? 3 : 1); break;
        case 3: addr = n - 2 * b - f + (moorlin ? 4 : 2); break;
        default: addr = n - (e - 1) * b - f + (e - 1); break;
        }
        if (addr < 0 || addr > b - 1)
            continue;
        const int64_t pa = addr + 1; // the count takes 256 P + A - 1
        return std::array<uint8_t, 3>{static_cast<uint8_t>(e), static_cast<uint8_t>(pa >> 8),
                                      static_cast<uint8_t>(pa & 0xFF)};
    }
    return std::nullopt;
}

} // namespace recsim
