#pragma once
// Memos of pure functions of Extended values. A pass works out the same values again and again
// (a polynomial of a raw code, the terms of a temperature that comes from a 12-bit code): a
// memo hands back the very value the function gave for that input, so nothing written
// changes. Keys are the bytes that hold a value, not its number: +0 and -0 are two keys, a NaN
// is a key like any other (each gives what the function gave it).
#include "platform/Extended.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The bytes that hold an Extended (the x87 format pads 10 to 16).
struct TExtendedBits {
    uint64_t Low = 0;
    uint64_t High = 0;
    bool operator==(const TExtendedBits&) const = default;
};

inline TExtendedBits ExtendedBits(const Extended& V) {
    constexpr std::size_t valueBytes = sizeof(Extended) < 10 ? sizeof(Extended) : 10;
    TExtendedBits b;
    std::memcpy(&b.Low, &V, valueBytes < 8 ? valueBytes : 8);
    if constexpr (valueBytes > 8)
        std::memcpy(&b.High, reinterpret_cast<const unsigned char*>(&V) + 8, valueBytes - 8);
    return b;
}

// A direct-mapped table from Keys values to the one TValue computed of them; a slot keeps the
// last key that went in (Bits 0: one slot, the last value, which stays in the nearest cache
// where a larger table would wait for memory). Clear() forgets every entry at once (the
// constants the function reads changed).
template <std::size_t Keys, class TValue = Extended, int Bits = 12> class TExactMemo {
public:
    using TKey = std::array<TExtendedBits, Keys>;

    template <class F> const TValue& Get(const TKey& Key, F Compute) {
        TEntry& e = entries_[slot(Key)];
        if (e.Generation == generation_ && e.Key == Key)
            return e.Value;
        e.Value = Compute();
        e.Key = Key;
        e.Generation = generation_;
        return e.Value;
    }

    void Clear() {
        if (++generation_ == 0) { // wrapped: no entry may look current
            entries_ = {};
            generation_ = 1;
        }
    }

private:
    struct TEntry {
        TKey Key{};
        TValue Value{};
        uint32_t Generation = 0; // 0: never filled
    };
    static std::size_t slot(const TKey& Key) {
        if constexpr (Bits == 0)
            return 0;
        uint64_t h = 0;
        for (const TExtendedBits& k : Key)
            h = (h ^ k.Low ^ (k.High << 48) ^ (k.Low >> 29)) * 0x9E3779B97F4A7C15ULL;
        return static_cast<std::size_t>(h >> (64 - Bits));
    }
    std::array<TEntry, std::size_t{1} << Bits> entries_{};
    uint32_t generation_ = 1;
};
