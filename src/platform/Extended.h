#pragma once
// Extended reals: the host's long double in arithmetic, the 10-byte little-endian layout
// (64-bit mantissa with explicit integer bit, 15-bit exponent biased by 16383, sign) in
// images and files, independent of the host's long double format.
#include <QChar>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

using Extended = long double;

// Nearest integer, halves to the even neighbour. Throws AppError on NaN or outside int64.
int64_t RoundHalfEven(Extended v);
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
