/*
 * Checks the rounding of Extended values to 64-bit integers, their 10-byte encoding, and their
 * conversion to and from text. Fixed tables pin the edge cases, and two tests add thousands of
 * pseudo-random values from constant seeds, so a failure repeats on the next run. Tests that need
 * each 10-byte pattern to be exact are skipped unless long double is the 80-bit format. Encoding
 * and decoding are checked against each other as well as against known bytes, and so are writing
 * and reading text.
 */
#include "platform/Extended.h"
#include "platform/AppError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace {

using Bytes = std::array<uint8_t, 10>;

// The golden byte patterns assume the host's long double is the 80-bit format, so that
// every 10-byte value is representable exactly.
constexpr bool host80 =
    std::numeric_limits<long double>::digits == 64 && std::numeric_limits<long double>::max_exponent == 16384;

// Gives the bytes in storage order, lowest first. Comparing these texts instead of the arrays
// makes a failed check print the bytes readably.
std::string hex(const Bytes& b) {
    std::string s;
    for (uint8_t v : b) {
        static const char* digits = "0123456789ABCDEF";
        s += digits[v >> 4];
        s += digits[v & 15];
        s += ' ';
    }
    return s;
}

} // namespace

TEST(ExtendedTest, RoundHalvesToEvenAndTruncTowardZero) {
    // Halves go to the even neighbour: 1.5 and 2.5 both give 2. The last row is -2^63, which still
    // fits, so the lower limit is part of the accepted range.
    const std::pair<Extended, int64_t> rounds[] = {
        {0.5L, 0},  {1.5L, 2}, {2.5L, 2},   {-2.5L, -2},
        {-0.5L, 0}, {3.7L, 4}, {-3.7L, -4}, {-9223372036854775808.0L, std::numeric_limits<int64_t>::min()},
    };
    for (auto [v, expected] : rounds)
        EXPECT_EQ(RoundHalfEven(v), expected) << static_cast<double>(v);
    const std::pair<Extended, int64_t> truncs[] = {{2.9L, 2}, {-2.9L, -2}, {0.999L, 0}, {-0.5L, 0}};
    for (auto [v, expected] : truncs)
        EXPECT_EQ(Trunc(v), expected) << static_cast<double>(v);
    // Both literals need a 64-bit mantissa. In a narrower format they would round to 2^63, which
    // is outside int64_t and refused.
    if constexpr (host80) {
        EXPECT_EQ(RoundHalfEven(9223372036854775807.0L), std::numeric_limits<int64_t>::max());
        EXPECT_EQ(Trunc(9223372036854775807.5L), std::numeric_limits<int64_t>::max());
    }
}

// The rounding has a fast path for the values the conversion rounds and a general one beyond
// it: both give nearbyint's integer, halves included, on either side of the switch (2^62).
TEST(ExtendedTest, RoundAgreesWithNearbyintAcrossMagnitudes) {
    std::vector<Extended> values;
    for (int e = 0; e <= 62; ++e) {
        const Extended p = std::ldexp(1.0L, e);
        // Around each power of two these offsets give exact halves, values on either side of them,
        // and whole numbers. The negated copies check that rounding is symmetric.
        for (const Extended d : {-1.5L, -1.0L, -0.5L, -0.25L, 0.0L, 0.25L, 0.5L, 0.75L, 1.5L}) {
            values.push_back(p + d);
            values.push_back(-(p + d));
        }
    }
    // Just below and at the switch, where the spacing of Extended values is 0.5 and then 1.
    const Extended two62 = std::ldexp(1.0L, 62);
    for (const Extended v : {two62 - 0.5L, two62 - 1.5L, two62, two62 + 1, two62 * 1.5L, std::ldexp(1.0L, 63) - 1})
        for (const Extended sign : {1.0L, -1.0L})
            values.push_back(sign * v);
    // A xorshift generator: the seed must not be zero, since a zero state would stay zero.
    uint64_t x = 0x9E3779B97F4A7C15ULL;
    for (int i = 0; i < 2000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // Reading x as signed gives both signs, and dividing by 2^0 to 2^69 spreads the values
        // from the full 63-bit magnitude down to below one.
        values.push_back(std::ldexp(static_cast<Extended>(static_cast<int64_t>(x)), -static_cast<int>(x % 70)));
    }
    // nearbyint follows the current rounding mode, which is to nearest with ties to even unless a
    // program changes it. With the 80-bit format no value here leaves the range of int64_t, so the
    // cast is defined.
    for (const Extended v : values)
        EXPECT_EQ(RoundHalfEven(v), static_cast<int64_t>(std::nearbyint(v))) << static_cast<double>(v);
}

TEST(ExtendedTest, RoundAndTruncRefuseNaNAndValuesOutsideInt64) {
    // 9223372036854775808 is 2^63, one more than the largest int64_t. The negative finite value is
    // doubled to about -1.8e19, clearly below the limit -2^63, which itself is accepted.
    const Extended bad[] = {std::numeric_limits<Extended>::quiet_NaN(),
                            std::numeric_limits<Extended>::infinity(),
                            -std::numeric_limits<Extended>::infinity(),
                            9223372036854775808.0L,
                            -9223372036854775810.0L * 2,
                            1e30L};
    for (Extended v : bad) {
        EXPECT_THROW(RoundHalfEven(v), AppError) << static_cast<double>(v);
        EXPECT_THROW(Trunc(v), AppError) << static_cast<double>(v);
    }
}

TEST(ExtendedTest, EncodesGoldenPatterns) {
    if constexpr (!host80)
        GTEST_SKIP() << "host long double is not the 80-bit format";
    struct Case {
        Extended value;
        // Eight mantissa bytes, lowest first, then two bytes holding the sign bit and the 15-bit
        // exponent, also low byte first. Thus 0xFF, 0x3F at the end reads as 0x3FFF.
        Bytes bytes;
    };
    const Case cases[] = {
        // 1.0 = 1.0 * 2^0: exponent 0 + 16383 = 0x3FFF, integer bit alone set.
        {1.0L, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},
        // -2.0 = -1.0 * 2^1: exponent 0x4000 plus the sign bit = 0xC000.
        {-2.0L, {0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC0}},
        // 0.1 = 1.6 * 2^-4: exponent 16379 = 0x3FFB; 1.6 * 2^63 rounds to 0xCCCCCCCCCCCCCCCD.
        {0.1L, {0xCD, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFB, 0x3F}},
        {0.0L, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {-0.0L, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}},
        // Largest: all 64 mantissa bits, exponent 0x7FFE.
        {std::numeric_limits<long double>::max(),
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x7F}},
        // Smallest normal 2^-16382: exponent 1, integer bit.
        {std::numeric_limits<long double>::min(), {0, 0, 0, 0, 0, 0, 0, 0x80, 0x01, 0x00}},
        // Smallest denormal 2^-16445: exponent 0, mantissa 1.
        {std::numeric_limits<long double>::denorm_min(), {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // Largest denormal (2^63 - 1) * 2^-16445.
        {std::numeric_limits<long double>::min() - std::numeric_limits<long double>::denorm_min(),
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(hex(c.bytes));
        EXPECT_EQ(hex(EncodeExtended10(c.value)), hex(c.bytes));
        const auto decoded = DecodeExtended10(c.bytes);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, c.value);
        // -0.0 compares equal to 0.0, so only the sign bit shows whether the decoder kept the
        // sign.
        EXPECT_EQ(std::signbit(*decoded), std::signbit(c.value));
    }
}

TEST(ExtendedTest, DecodeRefusesNaNInfinityUnnormalsAndShortInput) {
    // Two rules are broken here. Exponent 0x7FFF is refused whatever the mantissa in these rows,
    // and any other nonzero exponent requires the integer bit, 0x80 in the eighth byte: the row
    // with 0x40 there and exponent 0x3FFF lacks it.
    const Bytes invalid[] = {
        {0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x7F}, // quiet NaN
        {1, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xFF}, // signalling NaN, negative
        {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F}, // +Inf
        {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xFF}, // -Inf
        {0, 0, 0, 0, 0, 0, 0, 0x00, 0xFF, 0xFF}, // pseudo-infinity
        {0, 0, 0, 0, 0, 0, 0, 0x40, 0xFF, 0x3F}, // unnormal: integer bit clear
        {0, 0, 0, 0, 0, 0, 0, 0x00, 0x01, 0x00}, // unnormal zero
    };
    for (const auto& b : invalid)
        EXPECT_FALSE(DecodeExtended10(b).has_value()) << hex(b);
    // One byte short: the decoder has to look at the length before it reads the tenth byte.
    const uint8_t nine[9] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF};
    EXPECT_FALSE(DecodeExtended10(nine).has_value());
    // NaN and infinities encode as patterns the decoder refuses, never as a number.
    for (Extended v : {std::numeric_limits<Extended>::quiet_NaN(), std::numeric_limits<Extended>::infinity(),
                       -std::numeric_limits<Extended>::infinity()})
        EXPECT_FALSE(DecodeExtended10(EncodeExtended10(v)).has_value());
}

TEST(ExtendedTest, EveryValidPatternRoundTrips) {
    if constexpr (!host80)
        GTEST_SKIP() << "host long double is not the 80-bit format";
    // A linear congruential generator with a constant seed, so every run checks the same patterns.
    uint64_t state = 0x243F6A8885A308D3ull;
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return state;
    };
    int checked = 0;
    for (int i = 0; i < 20000; ++i) {
        const uint64_t r = next();
        const uint64_t s = next();
        uint64_t mantissa = r;
        unsigned exponent = static_cast<unsigned>(s >> 49); // 15 bits
        // A quarter of the patterns are denormals and a quarter have moderate exponents; the other
        // half keep the 15 bits drawn above. Left to chance, exponent 0 would come up about once
        // in 32768.
        switch (i % 4) {
        case 0:
            exponent = 0;
            break; // denormals
        case 1:
            // Biased exponents from 16383 - 70 up to 16383 + 69, which means magnitudes from about
            // 2^-70 to 2^70.
            exponent = 16383 - 70 + static_cast<unsigned>(s % 140);
            break; // everyday values
        default:
            break;
        }
        // This exponent marks infinities and NaN, which the decoder refuses, so there is nothing
        // to round-trip.
        if (exponent == 0x7FFF)
            continue;
        // The integer bit has to agree with the exponent: set for normal numbers, or the decoder
        // refuses the pattern, and clear for denormals.
        if (exponent != 0)
            mantissa |= uint64_t{1} << 63;
        else
            mantissa &= ~(uint64_t{1} << 63); // pseudo-denormals have a second spelling
        Bytes b{};
        // Shifts place the low byte first whatever the byte order of the host.
        for (int k = 0; k < 8; ++k)
            b[static_cast<size_t>(k)] = static_cast<uint8_t>(mantissa >> (8 * k));
        const unsigned se = exponent | ((s & 1) ? 0x8000u : 0u);
        b[8] = static_cast<uint8_t>(se);
        b[9] = static_cast<uint8_t>(se >> 8);
        const auto v = DecodeExtended10(b);
        ASSERT_TRUE(v.has_value()) << hex(b);
        ASSERT_EQ(hex(EncodeExtended10(*v)), hex(b));
        ++checked;
    }
    // Only a drawn exponent of 0x7FFF is skipped, so nearly all 20000 patterns must count. This
    // catches a change that makes the loop skip most of its work.
    EXPECT_GT(checked, 19000);
}

TEST(ExtendedTest, FloatToStrGeneralFormats) {
    struct Case {
        Extended value;
        QChar separator;
        const char* expected;
    };
    // Values are written with up to 15 significant digits and no trailing zeros, so the double sum
    // 0.1 + 0.2 prints as 0.3. Plain notation covers 0.00001 up to 999999999999999; beyond either
    // end the exponent form takes over.
    const Case cases[] = {
        {0.0L, u'.', "0"},
        {-0.0L, u'.', "0"},
        {1.0L, u'.', "1"},
        {100.0L, u'.', "100"},
        {-2.1e-10L, u'.', "-2.1E-10"},
        {1e15L, u'.', "1E15"},
        {999999999999999.0L, u'.', "999999999999999"},
        // Sixteen nines round to 15 digits as 1.00000000000000E15: the exponent decides after rounding.
        {999999999999999.9L, u'.', "1E15"},
        {1e-5L, u'.', "0.00001"},
        {9.99999999999999e-6L, u'.', "9.99999999999999E-6"},
        {1.25e-5L, u',', "0,0000125"},
        {0.1L, u'.', "0.1"},
        {0.1 + 0.2, u'.', "0.3"},
        {1.0L / 3, u'.', "0.333333333333333"},
        {-2.0L / 3, u'.', "-0.666666666666667"},
        {123.456L, u',', "123,456"},
        {1234567.125L, u'.', "1234567.125"},
        {1.5e300L, u',', "1,5E300"},
        {-1e-300L, u'.', "-1E-300"},
        {12345678901234567.0L, u'.', "1,23456789012346E16"},
    };
    for (const auto& c : cases) {
        QString expected = QString::fromLatin1(c.expected);
        // The last row is spelled with a comma though its separator is a point; this turns it into
        // the expected text.
        if (c.separator == u'.')
            expected.replace(u',', u'.');
        EXPECT_EQ(FloatToStrGeneral(c.value, c.separator).toStdString(), expected.toStdString());
    }
    // Values that aren't finite give words instead of digits, and the sign of an infinity is kept.
    EXPECT_EQ(FloatToStrGeneral(std::numeric_limits<Extended>::quiet_NaN()), QStringLiteral("NAN"));
    EXPECT_EQ(FloatToStrGeneral(-std::numeric_limits<Extended>::infinity()), QStringLiteral("-INF"));
}

TEST(ExtendedTest, TryStrToFloatAcceptsOnlyWholeNumbers) {
    struct Case {
        const char* text;
        QChar separator;
        std::optional<Extended> expected;
    };
    // Spaces around the number are allowed, inside it they are not. Digits may be missing on one
    // side of the separator, as in "+.5" and "5.", but not on both. Only the separator passed in
    // counts, so "1.5" is refused when it is a comma. 1e99999 is refused because it exceeds the
    // largest Extended.
    const Case cases[] = {
        {"1.5", u'.', 1.5L},          {" -2.5e3 ", u'.', -2500.0L},
        {"+.5", u'.', 0.5L},          {"5.", u'.', 5.0L},
        {"1,5", u',', 1.5L},          {"1E-2", u'.', 0.01L},
        {"-0", u'.', -0.0L},          {"", u'.', std::nullopt},
        {" ", u'.', std::nullopt},    {"abc", u'.', std::nullopt},
        {"1.5x", u'.', std::nullopt}, {"1,5", u'.', std::nullopt},
        {"1.5", u',', std::nullopt},  {"1e", u'.', std::nullopt},
        {"e5", u'.', std::nullopt},   {"--1", u'.', std::nullopt},
        {".", u'.', std::nullopt},    {"inf", u'.', std::nullopt},
        {"nan", u'.', std::nullopt},  {"0x10", u'.', std::nullopt},
        {"1 2", u'.', std::nullopt},  {"1e99999", u'.', std::nullopt},
    };
    for (const auto& c : cases) {
        // A refused text must leave the caller's variable alone; 42 is no row's result, so a stray
        // write shows.
        Extended out = 42;
        const bool ok = TryStrToFloat(QString::fromLatin1(c.text), out, c.separator);
        // Has to be an ASSERT: if the parser accepted a text that should be refused, the code
        // below would read an empty optional.
        ASSERT_EQ(ok, c.expected.has_value()) << c.text;
        if (ok) {
            // The comparison is exact, so "1E-2" must give the very value the compiler chose for
            // 0.01L.
            EXPECT_EQ(out, *c.expected) << c.text;
        } else {
            EXPECT_EQ(out, 42) << c.text;
        }
    }
    // The text of a number reads back to the same 15 significant digits.
    for (Extended v : {0.1L, -2.1e-10L, 1e15L, 123456.789L, 1.0L / 3}) {
        Extended back = 0;
        ASSERT_TRUE(TryStrToFloat(FloatToStrGeneral(v, u','), back, u','));
        // Compares texts because 15 digits don't hold the whole value: 1/3 comes back as
        // 0.333333333333333, a slightly different number that prints the same.
        EXPECT_EQ(FloatToStrGeneral(back), FloatToStrGeneral(v));
    }
}
