#pragma once
// Extended reals: the host's long double in arithmetic, the 10-byte little-endian layout
// (64-bit mantissa with explicit integer bit, 15-bit exponent biased by 16383, sign) in
// images and files, independent of the host's long double format.
#include <QChar>
#include <QString>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>

using Extended = long double;

namespace ExtendedDetail {
[[noreturn]] void ThrowNotInt64(Extended v, const char* what);
}

// Nearest integer, halves to the even neighbour. Throws AppError on NaN or outside int64.
// Inline: the conversion rounds several values per measurement.
inline int64_t RoundHalfEven(Extended v) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    // The x87 store rounds by the current mode, which this program never changes from
    // to-nearest-even: the same integer as nearbyint, in one instruction.
    constexpr Extended two62 = 4611686018427387904.0L;
    if (v > -two62 && v < two62) { // false for a NaN
        int64_t r;
        __asm__("fistpll %0" : "=m"(r) : "t"(v) : "st");
        return r;
    }
#endif
    // rint rounds exactly as nearbyint does; it only may raise the inexact flag, which nobody
    // reads, where nearbyint saves and restores the FPU state.
    const Extended r = std::rint(v);
    constexpr Extended two63 = 9223372036854775808.0L;
    if (!(r >= -two63 && r < two63))
        ExtendedDetail::ThrowNotInt64(v, "round");
    return static_cast<int64_t>(r);
}

// Toward zero. Throws AppError on NaN or outside int64.
int64_t Trunc(Extended v);

// NaN and infinities encode as the 10-byte NaN / infinity patterns; values beyond the
// 10-byte range (a wider host format) encode as infinity.
std::array<uint8_t, 10> EncodeExtended10(Extended v);
// std::nullopt for NaN, infinities, unnormals (exponent nonzero, integer bit clear), a
// span shorter than 10 bytes, or a value beyond the host's range.
std::optional<Extended> DecodeExtended10(std::span<const uint8_t> tenBytes);

// 15 significant digits, no trailing zeros; fixed for 1e-5 <= |v| < 1e15, else
// mantissa + "E" + exponent ("-2.1E-10", "1E15"). "NAN", "INF", "-INF" for the specials.
QString FloatToStrGeneral(Extended v, QChar decimalSeparator = u'.');
// Whole text as one number (surrounding blanks allowed); optional sign, digits with the
// given separator, optional exponent. False on anything else.
bool TryStrToFloat(const QString& s, Extended& out, QChar decimalSeparator = u'.');
