/*
 * Checks the number, padding and date-time text helpers against literal strings, and the
 * fixed-decimal formatter also against a slower reference that rounds on exact decimal digits.
 * Tests of the data-file format change DataFileFormatSettings(), then call ApplyDateTimeFormat(),
 * and only after that read DataFileFormat() or format a number without naming a separator. Those
 * settings outlive a single test, so the fixture resets them before and after each one.
 */
#include "core/Formatting.h"

#include <gtest/gtest.h>

#include <QString>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace {

class FormattingTest : public ::testing::Test {
protected:
    // Resetting first as well covers a format left behind by code that ran outside this fixture.
    void SetUp() override { ResetDataFileFormat(); }
    void TearDown() override { ResetDataFileFormat(); }
};

// Reference for the fixed formatter: the exact decimal expansion through the C library (80
// decimals hold every double between 1e-3 and 1e6 exactly: at most 62 fraction bits), then
// rounded half away from zero on the digit string.
std::string referenceFixed(double v, int decimals) {
    // The values passed in stay around 1e6 or below, so the text needs at most 7 integer digits,
    // the point, 80 decimals and the terminator. The sign is left out here and put back at the
    // end, so rounding works on the magnitude alone.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.80f", std::fabs(v));
    std::string s(buf);
    const auto dot = s.find('.');
    // The point is dropped so that a carry can run from the decimals straight into the integer
    // digits.
    std::string digits = s.substr(0, dot) + s.substr(dot + 1, decimals);
    const std::string rest = s.substr(dot + 1 + decimals);
    // One digit is enough to decide because the expansion is exact: a rest starting with 5 is at
    // least a half, whatever follows, and one starting with 4 is always below it.
    const bool up = rest[0] >= '5';  // a tie goes away from zero
    if (up) {
        int i = int(digits.size()) - 1;
        while (i >= 0 && digits[i] == '9')
            digits[i--] = '0';
        // Every kept digit was a nine, so the number grows by one digit. With 9.96875 and one
        // decimal, digits is "99" and rest starts with 6; the nines become "00", the 1 makes
        // "100", and the result is "10.0".
        if (i < 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[i];
    }
    // Counted from the end, since a carry may have made the integer part one digit longer than it
    // was before the point.
    std::string intPart = digits.substr(0, digits.size() - decimals);
    std::string out = intPart;
    if (decimals > 0) {
        out += '.';
        out.append(digits, digits.size() - decimals);
    }
    // The minus sign needs a nonzero digit to survive the rounding: -0.001 with two decimals is
    // "0.00", not "-0.00".
    if (v < 0 && out.find_first_not_of("0.") != std::string::npos)
        out.insert(out.begin(), '-');
    return out;
}

TEST_F(FormattingTest, FixedDecimalsRoundHalvesAwayFromZeroOnTheExactValue) {
    struct Case {
        int width;
        int decimals;
        Extended value;
        const char* expected;
    };
    // The L suffix matters in this table. A literal without it is rounded to double before it is
    // widened to Extended, so 0.145 keeps the double's error, lies just below the half and gives
    // "0.14".
    const Case cases[] = {
        {0, 2, 0.125L, "0.13"},    // exactly 1/8: a true half
        {0, 0, 2.5L, "3"},         // glibc would give "2"
        {0, 0, -2.5L, "-3"},
        {0, 0, 0.5L, "1"},
        {0, 1, 0.25L, "0.3"},
        {0, 2, 0.145, "0.14"},     // the double is 0.14499999999999999556
        {0, 2, 1.005, "1.00"},     // the double is 1.00499999999999989342
        {0, 10, 0.00048828125L, "0.0004882813"},  // 2^-11: ...12|5, a half
        {0, 5, 0.00048828125L, "0.00049"},
        {0, 2, -0.001L, "0.00"},   // rounds to zero: no minus sign
        {0, 2, 1e-30L, "0.00"},
        {0, 3, 999.9996L, "1000.000"},
        {8, 1, -3.14159L, "    -3.1"},
        {2, 3, 123.4567L, "123.457"},  // width is a minimum
        {5, 0, 12.5L, "   13"},
        {0, 2, 1e20, "100000000000000000000.00"},
        // Too large for the 128-bit path: printed exactly, no rounding needed.
        {0, 2, 1e40, "10000000000000000303786028427003666890752.00"},
        {5, 2, std::numeric_limits<Extended>::quiet_NaN(), "  NAN"},
        {0, 2, std::numeric_limits<Extended>::infinity(), "INF"},
        {0, 2, -std::numeric_limits<Extended>::infinity(), "-INF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(FloatToStrFixed(c.width, c.decimals, c.value, u'.'), QString::fromLatin1(c.expected));
        // The appending variant must leave the text already there alone and count the width for
        // the number only: width 8 puts eight characters behind the "x", not seven.
        QString appended = QStringLiteral("x");
        AppendFloatFixed(appended, c.width, c.decimals, c.value, u'.');
        EXPECT_EQ(appended, QStringLiteral("x") + QString::fromLatin1(c.expected));
    }
}

TEST_F(FormattingTest, FixedDecimalsAgreeWithExactReferenceOnRandomValues) {
    // A fixed seed, so a failing value comes up again on the next run with the same standard
    // library.
    std::mt19937_64 rng(12345);
    // This is the power of ten, so magnitudes run from 0.001 to 1e6, the range in which the
    // reference is exact.
    std::uniform_real_distribution<double> magnitude(-3.0, 6.0);
    std::uniform_int_distribution<int> decimalsDist(0, 6);
    std::uniform_int_distribution<int> numerator(-200000, 200000);
    for (int i = 0; i < 20000; ++i) {
        const int decimals = decimalsDist(rng);
        double v;
        if (i % 2 == 0) {
            v = std::pow(10.0, magnitude(rng)) * ((rng() & 1) ? -1 : 1);
        } else {
            // Dyadic values k/2^n: many of them are exact halves at some decimal.
            v = std::ldexp(double(numerator(rng)), -int(rng() % 12));
            // Keeps the small dyadic values, zero among them, out of the reference's range: 2/2048
            // is about 0.00098 and is skipped, 3/2048 is about 0.0015 and is used.
            if (std::fabs(v) < 1e-3)
                continue;
        }
        // ASSERT rather than EXPECT, so a broken formatter stops at its first wrong value instead
        // of reporting thousands.
        ASSERT_EQ(FloatToStrFixed(0, decimals, v, u'.').toStdString(), referenceFixed(v, decimals))
            << "value " << v << " decimals " << decimals;
    }
}

TEST_F(FormattingTest, FixedDecimalsBoundDecimalsAndWidth) {
    // A decimals or width count read from a settings file cannot blow the text up.
    EXPECT_EQ(FloatToStrFixed(0, 100000, 0.5L, u'.').size(), 2 + MaxFixedDecimals);
    // The bound on the width applies to padding: one digit is filled up to MaxFixedWidth
    // characters and no further.
    EXPECT_EQ(FloatToStrFixed(100000, 0, 1.0L, u'.').size(), MaxFixedWidth);
    // Negative counts act as zero: no padding and no decimals, so 7.6 rounds to "8".
    EXPECT_EQ(FloatToStrFixed(-5, -3, 7.6L, u'.'), QStringLiteral("8"));
}

TEST_F(FormattingTest, FloatToStrFixedUsesTheDataFileDecimalSeparator) {
    // DP 0 selects the comma and 1 the point. The change reaches the formatter only through
    // ApplyDateTimeFormat().
    DataFileFormatSettings().DP = 0;
    ApplyDateTimeFormat();
    EXPECT_EQ(FloatToStrFixed(6, 2, 1.5L), QStringLiteral("  1,50"));
    QString s = QStringLiteral("2.5;3.5");
    FixDecimalSeparator(s);
    EXPECT_EQ(s, QStringLiteral("2,5;3.5"));

    DataFileFormatSettings().DP = 1;
    ApplyDateTimeFormat();
    EXPECT_EQ(FloatToStrFixed(6, 2, 1.5L), QStringLiteral("  1.50"));
    // A separator passed by the caller wins over the one in force, which is the point here.
    QString a;
    AppendFloatFixed(a, 0, 1, 0.25L, u',');
    EXPECT_EQ(a, QStringLiteral("0,3"));
}

TEST_F(FormattingTest, IntegerWidthsAreMinimums) {
    EXPECT_EQ(IntToStrW4(12345), QStringLiteral("12345"));
    EXPECT_EQ(IntToStrW4(7), QStringLiteral("   7"));
    EXPECT_EQ(IntToStrW5(-42), QStringLiteral("  -42"));
    EXPECT_EQ(Int64ToStrWidth(10, 1234567), QStringLiteral("   1234567"));
    // The smallest 64-bit value has no positive counterpart, so code that negates first and then
    // writes the digits would overflow on it.
    EXPECT_EQ(Int64ToStrWidth(0, std::numeric_limits<int64_t>::min()), QStringLiteral("-9223372036854775808"));
}

// Seven is a minimum, not a limit: "-12345.7" has eight characters and is kept whole, while
// "-3.14" gets two blanks.
TEST_F(FormattingTest, FloatToStrW7WritesAsWideAsNeededThenPadsToSeven) {
    struct Case {
        uint8_t decimals;
        double value;
        const char* expected;
    } const cases[] = {
        {2, 3.14159, "   3.14"},
        {2, -3.14159, "  -3.14"},  // the minus widens the text by one
        {0, 2.5, "      3"},
        {3, 1234.5678, "1234.568"},
        {1, -12345.67, "-12345.7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToStrW7(c.decimals, c.value), QString::fromLatin1(c.expected)) << c.expected;
}

TEST_F(FormattingTest, PaddingAndSmallTexts) {
    QString s = QStringLiteral("42");
    PadLeftZeros(5, s);
    EXPECT_EQ(s, QStringLiteral("00042"));
    // Text already longer than the width stays as it is; padding never cuts.
    s = QStringLiteral("abcd");
    PadLeftSpaces(3, s);
    EXPECT_EQ(s, QStringLiteral("abcd"));
    PadLeftSpaces(6, s);
    EXPECT_EQ(s, QStringLiteral("  abcd"));
    s = QStringLiteral("ab");
    PadRightSpaces(5, s);
    EXPECT_EQ(s, QStringLiteral("ab   "));

    EXPECT_EQ(SpaceString(3), QStringLiteral("   "));
    EXPECT_EQ(SpaceString(0), QString());
    EXPECT_EQ(ByteToHex(0x00), QStringLiteral("00"));
    EXPECT_EQ(ByteToHex(0x0F), QStringLiteral("0F"));
    EXPECT_EQ(ByteToHex(0xAB), QStringLiteral("AB"));
}

// The first separator found becomes the decimal one, with no notion of thousands groups: "1,234,5"
// turns into "1.234,5". Text without a separator is left unchanged.
TEST_F(FormattingTest, FixDecimalSeparatorChangesOnlyTheFirst) {
    struct Case {
        QChar decimal;
        const char* in;
        const char* out;
    } const cases[] = {
        {u'.', "1,234,5", "1.234,5"},
        {u',', "1.234.5", "1,234.5"},
        {u'.', "1.5", "1.5"},
        {u',', "12", "12"},
    };
    for (const auto& c : cases) {
        QString s = QString::fromLatin1(c.in);
        FixDecimalSeparator(s, c.decimal);
        EXPECT_EQ(s, QString::fromLatin1(c.out)) << c.in;
    }
}

TEST_F(FormattingTest, ApplyDateTimeFormatFollowsEachSetting) {
    // Day and month differ, so a swapped date order shows in the text.
    const TDateTime when = EncodeDateTime(2024, 3, 7, 14, 5, 9, 0);
    struct Case {
        // In the order of the braces, the numbers choose the decimal separator, day or month
        // first, the date separator, the time separator, the field separator and separate date and
        // time columns. Rows move one or two of them away from zero, so a wrong text points to its
        // setting.
        TDataFileFormatSettings settings;
        const char* dateTime;  // short date + blank + long time
        QChar decimal;
        QChar field;
        bool joined;
    } const cases[] = {
        {{0, 0, 0, 0, 0, 0}, "07.03.24 14:05:09", u',', u'\t', true},
        {{1, 0, 0, 0, 0, 0}, "07.03.24 14:05:09", u'.', u'\t', true},
        {{0, 1, 0, 0, 0, 0}, "03.07.24 14:05:09", u',', u'\t', true},
        {{0, 0, 1, 0, 0, 0}, "07/03/24 14:05:09", u',', u'\t', true},
        {{0, 0, 2, 0, 0, 0}, "07-03-24 14:05:09", u',', u'\t', true},
        {{0, 1, 1, 0, 0, 0}, "03/07/24 14:05:09", u',', u'\t', true},
        {{0, 0, 0, 1, 0, 0}, "07.03.24 14.05.09", u',', u'\t', true},
        {{0, 0, 0, 0, 0, 1}, "07.03.24 14:05:09", u',', u'\t', false},
        {{0, 0, 0, 0, 1, 0}, "07.03.24 14:05:09", u',', u' ', false},  // blank forces separate columns
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dateTime);
        DataFileFormatSettings() = c.settings;
        ApplyDateTimeFormat();
        const TDataFileFormat& f = DataFileFormat();
        const QString text = FormatDateTime(f.Settings.ShortDateFormat, when, f.Settings) + u' ' +
                             FormatDateTime(f.Settings.LongTimeFormat, when, f.Settings);
        EXPECT_EQ(text, QString::fromLatin1(c.dateTime));
        // The decimal separator is held twice, in the locale-like Settings and in the record
        // itself, and the two must agree.
        EXPECT_EQ(f.Settings.DecimalSeparator, c.decimal);
        EXPECT_EQ(f.DecimalSeparator, c.decimal);
        EXPECT_EQ(f.FieldSeparator, c.field);
        EXPECT_EQ(f.Joined, c.joined);
        EXPECT_EQ(f.DateOrder, f.Settings.ShortDateFormat);

        // Files written with the format read back with it.
        TDateTime parsed = 0;
        // Parsing uses the same Settings that wrote the text. The tolerance of 1e-8 day is just
        // under a millisecond, far finer than the whole seconds written.
        ASSERT_TRUE(TryStrToDateTime(text, parsed, f.Settings));
        EXPECT_NEAR(parsed, when, 1e-8);
    }
}

TEST_F(FormattingTest, ApplyDateTimeFormatReplacesTheRecordAndKeepsTheChannelCount) {
    // The channel count is not derived from the settings, so it is stored before
    // ApplyDateTimeFormat() rebuilds the record, the step that could lose it.
    TDataFileFormat f = CopyDataFileFormat();
    f.ChannelCount = 4;
    SetDataFileFormat(f);
    DataFileFormatSettings().DS = 2;
    ApplyDateTimeFormat();
    EXPECT_EQ(DataFileFormat().ChannelCount, 4);
    EXPECT_EQ(CopyDataFileFormat().DateSeparator, u'-');
    // The reset must clear the settings along with the record; a DS left at 2 would bring the dash
    // back at the next ApplyDateTimeFormat().
    ResetDataFileFormat();
    EXPECT_EQ(DataFileFormatSettings().DS, 0);
    EXPECT_EQ(DataFileFormat().DateSeparator, u'.');
}

}  // namespace
