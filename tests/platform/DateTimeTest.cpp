/*
 * Checks the arithmetic between calendar fields and TDateTime, a count of days from 1899-12-30
 * whose fraction is the time of day, and the conversions to and from text and QDateTime. Most
 * tests walk a table of cases, where an empty expected value means that the input must be refused.
 * Formatting and parsing both go by a FormatSettings record, so the tests build several that
 * differ in separators and field order. The clock behind Now() is shared by all tests: those that
 * replace it rely on the fixture to put the real one back.
 */
#include "platform/DateTime.h"
#include "platform/AppError.h"

#include <gtest/gtest.h>

#include <optional>
#include <span>

namespace {

struct DateCase {
    int y, m, d;
    std::optional<double> expected; // nullopt: refused
};

class DateTimeTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT leaves the test early, so a fixed clock can't leak into the next
    // test. The date parsing test relies on this, as it never resets the clock itself.
    void TearDown() override { ResetNowFunction(); }
};

// 2026-12-12 11:26:03.045, a Saturday: 2026-01-01 = 36526 + 26 * 365 + 7 leap days = 46023,
// plus 345 days to December 12 (334 + 12 - 1) = 46368.
TDateTime sample() {
    // The time is 41163.045 of 86400 seconds, so the value is about 46368.476424. The 45 ms are
    // there to show where a format drops them.
    return EncodeDateTime(2026, 12, 12, 11, 26, 3, 45);
}

// A text, the record it is read with, and the value read (nullopt: refused).
struct ParseCase {
    // Held by reference: the record has to outlive the table, so the tests keep their records in
    // named locals declared before it.
    const FormatSettings& fs;
    const char* text;
    std::optional<TDateTime> expected;
};

// Takes the parser as a function pointer so that the date and the time tests share one loop. The
// value is compared only when parser and table both say yes; a disagreement is already reported by
// the check before.
void ExpectParses(std::span<const ParseCase> cases,
                  bool (*parse)(const QString&, TDateTime&, const FormatSettings&)) {
    for (const ParseCase& c : cases) {
        // No table expects -1, so a parser that reports success without storing a value is caught.
        TDateTime out = -1;
        const bool ok = parse(QString::fromLatin1(c.text), out, c.fs);
        EXPECT_EQ(ok, c.expected.has_value()) << c.text;
        if (ok && c.expected) {
            EXPECT_EQ(out, *c.expected) << c.text;
        }
    }
}

// Sets four fields and leaves the others, such as the two-digit year pivot, at their defaults. The
// '/' and ':' inside the formats are placeholders: with '.' as date separator, "dd/mm/yy" prints
// 12.12.26.
FormatSettings dataFileRecord(QChar dateSep, QChar timeSep, const QString& shortDate) {
    FormatSettings fs;
    fs.DateSeparator = dateSep;
    fs.TimeSeparator = timeSep;
    fs.ShortDateFormat = shortDate;
    // mm means minutes here because it follows the hour.
    fs.LongTimeFormat = QStringLiteral("hh:mm:ss");
    return fs;
}

} // namespace

TEST_F(DateTimeTest, EncodeDateCountsDaysAndRefusesInvalidDates) {
    // The accepted rows include day zero and both ends of the calendar, years 1 and 9999. The
    // refused ones lie just outside a field's range or on a leap day that doesn't exist, such as
    // 1900-02-29.
    const DateCase cases[] = {
        {1899, 12, 30, 0.0},
        {2000, 1, 1, 36526.0},
        // Dec 30 -> Jan 1 is 2 days, +31 January, +28 February (1900 is not leap) = 61.
        {1900, 3, 1, 61.0},
        // 2024-01-01 = 36526 + 24 * 365 + 6 leap days = 45292, +31 +28 = 45351.
        {2024, 2, 29, 45351.0},
        {2026, 12, 12, 46368.0},
        {1, 1, 1, -693593.0},
        {9999, 12, 31, 2958465.0},
        {2023, 2, 29, std::nullopt},
        {1900, 2, 29, std::nullopt},
        {2024, 4, 31, std::nullopt},
        {2024, 13, 1, std::nullopt},
        {2024, 0, 1, std::nullopt},
        {2024, 1, 0, std::nullopt},
        {0, 1, 1, std::nullopt},
        {10000, 1, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
        TDateTime out = -1;
        ASSERT_EQ(TryEncodeDate(c.y, c.m, c.d, out), c.expected.has_value());
        if (c.expected) {
            EXPECT_EQ(out, *c.expected);
            EXPECT_EQ(EncodeDate(c.y, c.m, c.d), *c.expected);
        } else {
            // The same input that makes TryEncodeDate return false makes EncodeDate throw.
            EXPECT_THROW(EncodeDate(c.y, c.m, c.d), AppError);
        }
    }
}

TEST_F(DateTimeTest, DecodeDateInvertsEncodeOverTheWholeCalendar) {
    // Steps of 97 days take about 37,650 samples out of 3,652,059 days. As 97 shares no factor
    // with 365, the samples drift through the year instead of hitting the same dates.
    for (int day = -693593; day <= 2958465; day += 97) {
        int y, m, d;
        DecodeDate(day, y, m, d);
        TDateTime back = 0;
        ASSERT_TRUE(TryEncodeDate(y, m, d, back)) << day;
        ASSERT_EQ(back, day);
    }
    // 1600 and 2000 are leap years by the 400-year rule, 1700 and 1900 are not, 2023 and 2024 are
    // the plain cases. The first and last day of each month are where a wrong month length shows.
    for (int y : {1600, 1700, 1900, 2000, 2023, 2024}) {
        for (int m = 1; m <= 12; ++m) {
            const int last = DaysInMonth(y, m);
            for (int d : {1, last}) {
                int yy, mm, dd;
                DecodeDate(EncodeDate(y, m, d), yy, mm, dd);
                EXPECT_EQ(std::tie(yy, mm, dd), std::tie(y, m, d));
            }
        }
    }
}

TEST_F(DateTimeTest, DecodeRoundsToTheMillisecondFirst) {
    struct Case {
        TDateTime dt;
        int y, m, d, h, n, s, ms;
    };
    // One millisecond as a fraction of a day. Doubles near 46368 are about 0.0006 ms apart, so
    // offsets of 0.4 and 0.6 ms survive the subtraction.
    const double ms = 1.0 / 86400000.0;
    const Case cases[] = {
        {46368.5 - 0.4 * ms, 2026, 12, 12, 12, 0, 0, 0},
        {46368.5 - 0.6 * ms, 2026, 12, 12, 11, 59, 59, 999},
        // 23:59:59.9996 belongs to the next day.
        {46369.0 - 0.4 * ms, 2026, 12, 13, 0, 0, 0, 0},
        // Before 1899-12-30 the date counts down while the time of day stays positive.
        {-1.25, 1899, 12, 29, 6, 0, 0, 0},
        {sample(), 2026, 12, 12, 11, 26, 3, 45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dt);
        int y, m, d, h, n, s, z;
        DecodeDateTime(c.dt, y, m, d, h, n, s, z);
        EXPECT_EQ(std::tie(y, m, d, h, n, s, z), std::tie(c.y, c.m, c.d, c.h, c.n, c.s, c.ms));
    }
    // The formatter must round the same way as the decoder: cutting off instead would print
    // 11:59:59.
    EXPECT_EQ(FormatDateTime(u"hh:nn:ss", 46368.5 - 0.4 * ms), QStringLiteral("12:00:00"));
}

TEST_F(DateTimeTest, OutOfCalendarValuesDecodeSafely) {
    // Not a number, far too large either way, the first day after 9999-12-31, and a value before
    // 0001-01-01. Each decodes as day zero at midnight instead of leaving the fields unset.
    for (double v : {std::nan(""), 1e300, -1e300, 2958466.0, -693594.5}) {
        int y, m, d, h, n, s, z;
        DecodeDateTime(v, y, m, d, h, n, s, z);
        EXPECT_EQ(std::tie(y, m, d, h, n, s, z), std::make_tuple(1899, 12, 30, 0, 0, 0, 0)) << v;
        EXPECT_FALSE(FormatDateTime(u"ddddd tt", v).isEmpty());
    }
}

TEST_F(DateTimeTest, EncodeTimeValidatesFields) {
    EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
    EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
    // The first row spells out std::tuple because the list's type can't be deduced from bare
    // braces.
    for (auto [h, n, s, ms] :
         {std::tuple{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}, {-1, 0, 0, 0}}) {
        TDateTime out = 0;
        EXPECT_FALSE(TryEncodeTime(h, n, s, ms, out));
        EXPECT_THROW(EncodeTime(h, n, s, ms), AppError);
    }
    // Before day zero the time is subtracted from the day number: -1 and 0.25 give -1.25, not
    // -0.75.
    EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
}

TEST_F(DateTimeTest, DayOfWeekStartsOnSunday) {
    EXPECT_EQ(DayOfWeek(0.0), 7);                     // 1899-12-30 was a Saturday
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 2, 29)), 5); // Thursday
    // The time of day must not push the result on: 21:36 on a Sunday is still 1.
    EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 13) + 0.9), 1);
    // The day is -1, a Friday. Rounding -1.25 down to -2 would give Thursday, 5.
    EXPECT_EQ(DayOfWeek(-1.25), 6);
}

TEST_F(DateTimeTest, NowFollowsTheReplaceableClock) {
    // Taken before Now(), so the real clock can't be behind it; the hour allowed below leaves room
    // for a slow run.
    const TDateTime before = FromQDateTime(QDateTime::currentDateTime());
    const TDateTime real = Now();
    EXPECT_GE(real, before);
    EXPECT_LT(real - before, 1.0 / 24);

    SetNowFunction([] { return sample(); });
    EXPECT_EQ(Now(), sample());
    // Called here, not left to TearDown, because the reset itself is under test.
    ResetNowFunction();
    EXPECT_NE(Now(), sample());
}

TEST_F(DateTimeTest, QDateTimeConversionKeepsWallClockFields) {
    const QDateTime q(QDate(2026, 12, 12), QTime(11, 26, 3, 45));
    // The fields carry over as they stand, with no shift between time zones, so the result is
    // exactly sample().
    EXPECT_EQ(FromQDateTime(q), sample());
    EXPECT_EQ(ToQDateTime(sample()), q);
}

TEST_F(DateTimeTest, FormatDateTimePatterns) {
    FormatSettings dotDate;
    dotDate.DateSeparator = u'.';
    const FormatSettings german = dataFileRecord(u'.', u'.', QStringLiteral("dd/mm/yy"));
    const FormatSettings us = dataFileRecord(u'/', u':', QStringLiteral("mm/dd/yy"));
    FormatSettings selfNamed;
    // ddddd stands for the short date format, which here contains ddddd again. The inner one
    // prints nothing, so the result is "|2026" and the expansion ends.
    selfNamed.ShortDateFormat = QStringLiteral("ddddd|yyyy");

    // Minute, second and millisecond have one digit each, so padding is visible: ss.zzz gives
    // 07.004, s.z gives 7.4.
    const TDateTime evening = EncodeDateTime(2026, 12, 12, 23, 5, 7, 4);
    const TDateTime midnight = EncodeDateTime(2026, 1, 2, 0, 30, 0, 0);
    struct Case {
        const char16_t* pattern;
        TDateTime dt;
        const FormatSettings& fs;
        const char16_t* expected;
    };
    const FormatSettings& sys = FormatSettings::System();
    // A doubled quote is no escape: 'o''clock' is two quoted runs side by side and prints oclock.
    // The case of the am/pm marker in the pattern decides the case of the output.
    const Case cases[] = {
        {u"ddddd tt", sample(), sys, u"2026-12-12 11:26:03"},
        {u"ddddd t", sample(), sys, u"2026-12-12 11:26"},
        {u"hh.mm.ss", sample(), sys, u"11.26.03"},
        {u"yyyy/mm/dd", sample(), sys, u"2026-12-12"},
        {u"yyyy/mm/dd", sample(), dotDate, u"2026.12.12"},
        {u"d/m/yy h:n:s", midnight, sys, u"2-1-26 0:30:0"},
        {u"YYYY-MM-DD HH:NN:SS.ZZZ", evening, sys, u"2026-12-12 23:05:07.004"},
        {u"s.z", evening, sys, u"7.4"},
        {u"ddd dddd mmm mmmm", sample(), sys, u"Sat Saturday Dec December"},
        // mm names minutes right after an hour, also past literals and quotes, else the month.
        {u"mm hh:mm mm", evening, sys, u"12 23:05 12"},
        {u"h 'o''clock' mm", evening, sys, u"23 oclock 05"},
        {u"hh:mm am/pm", evening, sys, u"11:05 pm"},
        {u"h:nn AM/PM", midnight, sys, u"12:30 AM"},
        {u"h ampm", evening, sys, u"11 PM"},
        {u"h a/p", sample(), sys, u"11 a"},
        {u"'yyyy: 'yyyy\"/\"", sample(), sys, u"yyyy: 2026/"},
        {u"yyyy#x!", sample(), sys, u"2026#x!"},
        {u"'unterminated", sample(), sys, u"unterminated"},
        {u"ddddd tt", sample(), german, u"12.12.26 11.26.03"},
        {u"ddddd tt", sample(), us, u"12/12/26 11:26:03"},
        {u"ddddd", sample(), selfNamed, u"|2026"},
    };
    for (const auto& c : cases) {
        const QString pattern = QString::fromUtf16(c.pattern);
        EXPECT_EQ(FormatDateTime(pattern, c.dt, c.fs), QString::fromUtf16(c.expected))
            << pattern.toStdString();
    }
}

TEST_F(DateTimeTest, DateOrderFollowsTheShortDateFormat) {
    FormatSettings fs;
    const std::pair<const char*, FormatSettings::DateOrder> cases[] = {
        {"yyyy-mm-dd", FormatSettings::DateOrder::YMD},
        {"dd/mm/yy", FormatSettings::DateOrder::DMY},
        {"mm/dd/yy", FormatSettings::DateOrder::MDY},
        {"'day' mm/dd/yy", FormatSettings::DateOrder::MDY},
    };
    // Quoted text has to be skipped: counting the d of 'day' would put the day first in the last
    // row.
    for (const auto& [format, order] : cases) {
        fs.ShortDateFormat = QString::fromLatin1(format);
        EXPECT_EQ(fs.Order(), order) << format;
    }
}

TEST_F(DateTimeTest, ParsesByTheRecordsOrderSeparatorsAndPivot) {
    // Texts without a year take it from the clock, so it is fixed in 2026.
    SetNowFunction([] { return sample(); });
    FormatSettings dmy = dataFileRecord(u'.', u':', QStringLiteral("dd/mm/yy"));
    // Two-digit years below the pivot fall in 20yy, the others in 19yy: 91 is 2091, 92 is 1992.
    dmy.TwoDigitYearPivot = 92;
    const FormatSettings mdy = dataFileRecord(u'/', u':', QStringLiteral("mm/dd/yy"));
    const FormatSettings& sys = FormatSettings::System();
    const ParseCase cases[] = {
        {sys, "2026-12-12", EncodeDate(2026, 12, 12)},
        {sys, " 2026-1-2 ", EncodeDate(2026, 1, 2)},
        {sys, "12-24", EncodeDate(2026, 12, 24)}, // year from the clock
        {dmy, "01.02.91", EncodeDate(2091, 2, 1)},
        {dmy, "01.02.92", EncodeDate(1992, 2, 1)},
        {dmy, "1.2.0", EncodeDate(2000, 2, 1)},
        {dmy, "29.02.2024", EncodeDate(2024, 2, 29)},
        {mdy, "12/31/05", EncodeDate(2005, 12, 31)},
        {dmy, "31.12", EncodeDate(2026, 12, 31)},
        {sys, "2023-02-29", std::nullopt},
        {sys, "2026/12/12", std::nullopt},
        {sys, "2026-12-12-1", std::nullopt},
        {sys, "2026-12x-12", std::nullopt},
        {sys, "2026--12", std::nullopt},
        {sys, "", std::nullopt},
        {sys, "2026", std::nullopt},
        {dmy, "001.02.91", std::nullopt},
    };
    ExpectParses(cases, TryStrToDate);
}

TEST_F(DateTimeTest, ParsesTimesAndDateTimes) {
    const FormatSettings dotted = dataFileRecord(u'.', u'.', QStringLiteral("dd/mm/yy"));
    const FormatSettings& sys = FormatSettings::System();
    // Digits after the seconds are a decimal fraction: .5 is 500 ms, .045 is 45 ms, and a fourth
    // digit is refused. In the dotted record the same character separates the fields and the
    // fraction.
    const ParseCase cases[] = {
        {sys, "11:26:03", EncodeTime(11, 26, 3, 0)},
        {sys, "11:26", EncodeTime(11, 26, 0, 0)},
        {sys, "11:26:03.5", EncodeTime(11, 26, 3, 500)},
        {sys, "11:26:03.045", EncodeTime(11, 26, 3, 45)},
        {sys, "1:05 PM", EncodeTime(13, 5, 0, 0)},
        {sys, "12:00 am", EncodeTime(0, 0, 0, 0)},
        {dotted, "11.26.03.045", EncodeTime(11, 26, 3, 45)},
        {dotted, "11.26", EncodeTime(11, 26, 0, 0)},
        {sys, "24:00:00", std::nullopt},
        {sys, "11:60", std::nullopt},
        {sys, "13:00 PM", std::nullopt},
        {sys, "11", std::nullopt},
        {sys, "11:26:03.1234", std::nullopt},
        {sys, "11:26.5", std::nullopt},
        {sys, "a:b", std::nullopt},
    };
    ExpectParses(cases, TryStrToTime);

    TDateTime out = 0;
    ASSERT_TRUE(TryStrToDateTime(QStringLiteral("2026-12-12 11:26:03"), out, sys));
    EXPECT_EQ(out, EncodeDateTime(2026, 12, 12, 11, 26, 3, 0));
    ASSERT_TRUE(TryStrToDateTime(FormatDateTime(u"ddddd tt", sample(), dotted), out, dotted));
    // Compares texts, not values, because tt doesn't print the 45 ms of sample().
    EXPECT_EQ(FormatDateTime(u"ddddd tt", out, dotted), QStringLiteral("12.12.26 11.26.03"));
    ASSERT_TRUE(TryStrToDateTime(QStringLiteral("2026-12-12"), out, sys));
    EXPECT_EQ(out, EncodeDate(2026, 12, 12));
    // A time without a date counts from day zero, so the value is the bare fraction.
    ASSERT_TRUE(TryStrToDateTime(QStringLiteral("10:00 PM"), out, sys));
    EXPECT_EQ(out, EncodeTime(22, 0, 0, 0));
    ASSERT_TRUE(TryStrToDateTime(QStringLiteral("1899-12-29 06:00:00"), out, sys));
    EXPECT_EQ(out, -1.25);
    // A valid date doesn't rescue an invalid time: the whole text is refused.
    EXPECT_FALSE(TryStrToDateTime(QStringLiteral("2026-12-12 25:00"), out, sys));
    EXPECT_FALSE(TryStrToDateTime(QStringLiteral("garbage"), out, sys));
}
