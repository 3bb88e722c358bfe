/*
 * Converts between the host's long double and the 10-byte form by arithmetic on sign, exponent and
 * mantissa, so the host's own layout plays no part. The encoder settles NaN, infinity and zero
 * first, then splits the value for Pack; the decoder rebuilds the same fields and scales the
 * mantissa back.
 */
#include "recsim/Extended10.h"

#include <cmath>

namespace recsim {

namespace {

constexpr int kBias = 16383;
constexpr int kMaxExponent = 0x7FFF;

// For example -1.0 arrives as exponent 16383 with mantissa 2^63 and leaves as seven zero bytes,
// then 80 FF BF.
std::array<uint8_t, 10> Pack(bool negative, int exponent, uint64_t mantissa) {
    std::array<uint8_t, 10> out{};
    for (int i = 0; i < 8; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<uint8_t>(mantissa >> (8 * i));
    out[8] = static_cast<uint8_t>(exponent & 0xFF);
    out[9] = static_cast<uint8_t>(((exponent >> 8) & 0x7F) | (negative ? 0x80 : 0));
    return out;
}

} // namespace

std::array<uint8_t, 10> EncodeExtended(long double value) {
    const bool negative = std::signbit(value);
    if (std::isnan(value))
        return Pack(false, kMaxExponent, 0xC000000000000000ull);
    if (std::isinf(value))
        return Pack(negative, kMaxExponent, 0x8000000000000000ull);
    if (value == 0)
        return Pack(negative, 0, 0);
    int e = 0;
    const long double m = std::frexp(std::fabs(value), &e); // |value| = m * 2^e, m in [0.5, 1)
    long double scaled = std::nearbyint(std::ldexp(m, 64));  // the mantissa, integer bit on top
    // A rounded 2^64 would not fit uint64_t; halving it and raising e keeps the value.
    if (scaled >= std::ldexp(1.0L, 64)) {                    // rounding carried into a new bit
        scaled = std::ldexp(1.0L, 63);
        ++e;
    }
    uint64_t mantissa = static_cast<uint64_t>(scaled);
    // frexp gives 1.0 as 0.5 * 2^1, so the biased exponent is 1 - 1 + 16383 = 16383.
    int exponent = e - 1 + kBias;
    if (exponent >= kMaxExponent)
        return Pack(negative, kMaxExponent, 0x8000000000000000ull);
    if (exponent <= 0) {
        // Below the normal range: the denormal form (exponent 0, scale of exponent 1).
        const int shift = 1 - exponent;
        // Shifting a 64-bit value by 64 or more is undefined in C++, hence the explicit 0.
        mantissa = shift >= 64 ? 0 : mantissa >> shift;
        exponent = 0;
    }
    return Pack(negative, exponent, mantissa);
}

std::optional<long double> DecodeExtended(std::span<const uint8_t> bytes) {
    if (bytes.size() < 10)
        return std::nullopt;
    uint64_t mantissa = 0;
    for (int i = 7; i >= 0; --i)
        mantissa = (mantissa << 8) | bytes[static_cast<std::size_t>(i)];
    const int exponent = ((bytes[9] & 0x7F) << 8) | bytes[8];
    const bool negative = (bytes[9] & 0x80) != 0;
    if (exponent == kMaxExponent)
        return std::nullopt;
    if (exponent != 0 && (mantissa >> 63) == 0)
        return std::nullopt;
    const long double magnitude =
        std::ldexp(static_cast<long double>(mantissa), (exponent == 0 ? 1 : exponent) - kBias - 63);
    return negative ? -magnitude : magnitude;
}

} // namespace recsim
