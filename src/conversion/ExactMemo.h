#pragma once
// The last value of a pure function of Extended values. A pass works out the same values again
// and again (the terms of a temperature that changes slowly, the polynomial of a code that
// repeats): the memo hands back the very value the function gave for that input, so nothing
// written changes. Keys are the bytes that hold a value, not its number: +0 and -0 are two
// keys, a NaN is a key like any other (each gives what the function gave it). One entry only:
// it stays in the nearest cache, where a larger table waited for memory longer than the sums
// take.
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

// The TValue computed of the last Keys values. Clear() forgets it (the constants the function
// reads changed).
template <std::size_t Keys, class TValue = Extended> class TExactMemo {
public:
    using TKey = std::array<TExtendedBits, Keys>;

    template <class F> const TValue& Get(const TKey& Key, F Compute) {
        if (!filled_ || key_ != Key) {
            value_ = Compute();
            key_ = Key;
            filled_ = true;
        }
        return value_;
    }

    void Clear() { filled_ = false; }

private:
    TKey key_{};
    TValue value_{};
    bool filled_ = false;
};
