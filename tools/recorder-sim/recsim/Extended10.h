#pragma once
// The recorder's 10-byte Extended reals, as its ID memory stores calibration constants:
// little-endian, 64-bit mantissa with an explicit integer bit, 15-bit exponent biased by
// 16383, sign in the top bit. Written here from the layout, independent of the host's long
// double, so the simulator never borrows the program's own codec.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace recsim {

// Rounds to the 64-bit mantissa (a wider host format), halves to even. NaN and infinities get
// their patterns; a value beyond the 10-byte range encodes as infinity, one below it as 0.
std::array<uint8_t, 10> EncodeExtended(long double value);
// Nullopt for fewer than 10 bytes, NaN, infinities and unnormals (exponent set, integer bit clear).
std::optional<long double> DecodeExtended(std::span<const uint8_t> bytes);

} // namespace recsim
