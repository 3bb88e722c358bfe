/*
 * Converts Extended values to and from a ten-byte little-endian form and decimal text, and
 * truncates them to 64-bit integers. The byte form holds a 64-bit mantissa with an explicit
 * integer bit, then a 15-bit exponent and the sign; encoding writes NaN and infinity, but decoding
 * answers them with nullopt. Text goes through to_chars and from_chars, so the process locale
 * plays no part and the caller chooses the decimal separator. A value that does not fit an integer
 * raises AppError, with its text made by FloatToStrGeneral.
 */
#include "platform/Extended.h"

#include "platform/AppError.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

// 2^63 and 2^64 are exact in every long double format.
constexpr Extended two63 = 9223372036854775808.0L;
constexpr Extended two64 = 18446744073709551616.0L;

constexpr int exponentBias = 16383;
constexpr int exponentMax = 0x7FFF;
constexpr uint64_t integerBit = uint64_t{1} << 63;

int64_t toInt64(Extended integral, Extended original, const char* what) {
    // Checked before the cast, which is undefined out of range. -2^63 fits but 2^63 does not,
    // hence the uneven bounds; NaN needs its own test because it compares false with both.
    if (std::isnan(integral) || integral < -two63 || integral >= two63)
        ExtendedDetail::ThrowNotInt64(original, what);
    return static_cast<int64_t>(integral);
}

void store(std::array<uint8_t, 10>& out, bool negative, int exponent, uint64_t mantissa) {
    // Shifting fixes the byte order whatever the host's. The sign is the top bit of the last byte:
    // -1.0 ends in FF BF.
    for (int i = 0; i < 8; ++i)
        out[static_cast<size_t>(i)] = static_cast<uint8_t>(mantissa >> (8 * i));
    const unsigned se = static_cast<unsigned>(exponent) | (negative ? 0x8000u : 0u);
    out[8] = static_cast<uint8_t>(se & 0xFF);
    out[9] = static_cast<uint8_t>(se >> 8);
}

} // namespace

void ExtendedDetail::ThrowNotInt64(Extended v, const char* what) {
    throw AppError(QStringLiteral("Cannot %1 %2 to a 64-bit integer").arg(QLatin1String(what), FloatToStrGeneral(v)));
}

int64_t Trunc(Extended v) {
    return toInt64(std::trunc(v), v, "truncate");
}

std::array<uint8_t, 10> EncodeExtended10(Extended v) {
    std::array<uint8_t, 10> out{};
    // signbit also sees the sign of -0.0 and of a NaN, which a comparison with 0 would miss.
    const bool negative = std::signbit(v);
    if (std::isnan(v)) {
        store(out, negative, exponentMax, integerBit | (integerBit >> 1));
        return out;
    }
    if (std::isinf(v)) {
        store(out, negative, exponentMax, integerBit);
        return out;
    }
    const Extended a = std::fabs(v);
    if (a == 0) {
        store(out, negative, 0, 0);
        return out;
    }
    int e2 = 0;
    const Extended fraction = std::frexp(a, &e2); // a = fraction * 2^e2, fraction in [0.5, 1)
    // frexp's fraction starts at 0.5, the stored mantissa at 1, hence the -1. For 1.0, e2 is 1,
    // the exponent field is 16383 and the mantissa is 0.5 * 2^64 = 2^63, just the integer bit.
    int exponent = e2 - 1 + exponentBias;
    if (exponent >= 1) {
        // A host mantissa wider than 64 bits rounds here; a carry moves up one binade.
        Extended scaled = std::nearbyint(std::ldexp(fraction, 64));
        // 2^64 would not fit uint64_t; halved, it is 2^63 with the integer bit set.
        if (scaled >= two64) {
            scaled /= 2;
            ++exponent;
        }
        // Tested after the carry, since that can push the exponent over the limit; too large a
        // value becomes infinity.
        if (exponent >= exponentMax) {
            store(out, negative, exponentMax, integerBit);
            return out;
        }
        store(out, negative, exponent, static_cast<uint64_t>(scaled));
        return out;
    }
    // Denormal: value = mantissa * 2^-16445, exponent field 0, integer bit clear.
    const Extended scaled = std::nearbyint(std::ldexp(a, 16445));
    if (scaled >= two63) // rounded up to the smallest normal
        store(out, negative, 1, integerBit);
    else
        store(out, negative, 0, static_cast<uint64_t>(scaled));
    return out;
}

std::optional<Extended> DecodeExtended10(std::span<const uint8_t> tenBytes) {
    // Bytes after the tenth are ignored.
    if (tenBytes.size() < 10)
        return std::nullopt;
    uint64_t mantissa = 0;
    for (int i = 7; i >= 0; --i)
        mantissa = (mantissa << 8) | tenBytes[static_cast<size_t>(i)];
    const unsigned se = tenBytes[8] | (static_cast<unsigned>(tenBytes[9]) << 8);
    const bool negative = (se & 0x8000u) != 0;
    const int exponent = static_cast<int>(se & 0x7FFFu);
    if (exponent == exponentMax)
        return std::nullopt; // NaN or infinity
    if (exponent != 0 && (mantissa & integerBit) == 0)
        return std::nullopt; // unnormal
    // Denormals (exponent 0) scale like exponent 1.
    const int scale = (exponent == 0 ? 1 : exponent) - exponentBias - 63;
    Extended value = std::ldexp(static_cast<Extended>(mantissa), scale);
    if (std::isinf(value))
        return std::nullopt; // beyond the host's range
    return negative ? -value : value;
}

QString FloatToStrGeneral(Extended v, QChar decimalSeparator) {
    if (std::isnan(v))
        return QStringLiteral("NAN");
    if (std::isinf(v))
        return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // Catches -0.0 as well, which therefore prints without a sign.
    if (v == 0)
        return QStringLiteral("0");

    // d.dddddddddddddde[+-]x, locale-independent, rounded to 15 significant digits.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 14);
    if (res.ec != std::errc())
        return QStringLiteral("0");
    const std::string text(buf, res.ptr);
    const auto ePos = text.find('e');
    // Drops the point at index 1, leaving bare digits with the exponent kept apart.
    std::string digits = text.substr(0, 1) + text.substr(2, ePos - 2);
    int exponent = 0;
    // from_chars does not accept a leading plus, so it is stepped over.
    std::from_chars(text.data() + ePos + 1 + (text[ePos + 1] == '+' ? 1 : 0), text.data() + text.size(),
                    exponent);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    QString out;
    if (v < 0)
        out += u'-';
    const auto nd = static_cast<int>(digits.size());
    // The exponent is the one after rounding: 999999999999999.9 rounds to 1E15 and leaves the
    // plain form. At the low end 0.00001 is still plain, while 0.000001 prints as "1E-6".
    if (exponent >= -5 && exponent < 15) {
        if (exponent >= 0) {
            const int intDigits = exponent + 1;
            // 1200 has digits "12" and intDigits 4, so two zeros are appended; 123.5 has "1235"
            // and 3, so it is split after the 3.
            if (nd <= intDigits) {
                out += QLatin1String(digits.data(), nd);
                out += QString(intDigits - nd, u'0');
            } else {
                out += QLatin1String(digits.data(), intDigits);
                out += decimalSeparator;
                out += QLatin1String(digits.data() + intDigits, nd - intDigits);
            }
        } else {
            out += u'0';
            out += decimalSeparator;
            // 0.00123 has exponent -3, giving two zeros before "123".
            out += QString(-exponent - 1, u'0');
            out += QLatin1String(digits.data(), nd);
        }
    } else {
        out += QLatin1Char(digits[0]);
        if (nd > 1) {
            out += decimalSeparator;
            out += QLatin1String(digits.data() + 1, nd - 1);
        }
        out += u'E';
        out += QString::number(exponent);
    }
    return out;
}

bool TryStrToFloat(const QString& s, Extended& out, QChar decimalSeparator) {
    const QString t = s.trimmed();
    std::string ascii;
    ascii.reserve(static_cast<size_t>(t.size()));
    qsizetype i = 0;
    bool negative = false;
    // The sign is kept out of the buffer and applied at the end, so that "+1" parses and "-0"
    // gives negative zero.
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        negative = t[i++] == u'-';
    int mantissaDigits = 0;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
        ascii += static_cast<char>(t[i++].unicode());
        ++mantissaDigits;
    }
    if (i < t.size() && t[i] == decimalSeparator) {
        ascii += '.';
        ++i;
        while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
            ascii += static_cast<char>(t[i++].unicode());
            ++mantissaDigits;
        }
    }
    // Digits on one side of the separator are enough, so ".5" passes; a separator alone does not.
    if (mantissaDigits == 0)
        return false;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        ascii += 'e';
        ++i;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
            ascii += static_cast<char>(t[i++].unicode());
        int expDigits = 0;
        while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
            ascii += static_cast<char>(t[i++].unicode());
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    if (i != t.size())
        return false;
    Extended value = 0;
    const auto res = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // A value out of range for Extended fails here, and out stays untouched.
    if (res.ec != std::errc() || res.ptr != ascii.data() + ascii.size())
        return false;
    out = negative ? -value : value;
    return true;
}
