// The time axis: the increment table at each of its boundaries, the gridline choices, the
// ticks they give and the axis title.
#include "views/TimeAxis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
constexpr double Minute = 1.0 / 1440;
constexpr double Second = 1.0 / 86400;
} // namespace

TEST(TimeAxisTest, IncrementTableAtEveryBoundary) {
    struct Row {
        double span;
        const char* format;
        double increment;
    };
    // Each boundary exactly, and just below it the next row's choice.
    const Row rows[] = {
        {730, " dd.mm ", 365},
        {730 - 1e-6, " dd.mm ", 30},
        {90, " dd.mm ", 30},
        {90 - 1e-6, " dd.mm ", 7},
        {21, " dd.mm ", 7},
        {21 - 1e-6, " dd.mm hh:nn ", 1},
        {3, " dd.mm hh:nn ", 1},
        {3 - 1e-6, " dd.mm hh:nn ", 0.5},
        {2, " dd.mm hh:nn ", 0.5},
        {2 - 1e-6, " dd.mm hh:nn ", 0.25},
        {1, " dd.mm hh:nn ", 0.25},
        {1 - 1e-6, " hh:nn ", 1.0 / 24},
        {0.5, " hh:nn ", 1.0 / 24},
        {0.5 - 1e-9, " hh:nn ", 10 * Minute},
        {40 * Minute, " hh:nn ", 10 * Minute},
        {40 * Minute - 1e-9, " hh:nn ", Minute},
        {4 * Minute, " hh:nn ", Minute},
        {4 * Minute - 1e-9, " hh:nn:ss ", 10 * Second},
        {40 * Second, " hh:nn:ss ", 10 * Second},
        {39 * Second, " hh:nn:ss ", Second},
        {0, " hh:nn:ss ", Second},
    };
    for (const Row& r : rows) {
        const TTimeStep s = AutoTimeStep(r.span);
        EXPECT_EQ(s.Format, QString::fromLatin1(r.format)) << r.span;
        EXPECT_DOUBLE_EQ(s.Increment, r.increment) << r.span;
        EXPECT_FALSE(s.ExactSteps);
    }
}

TEST(TimeAxisTest, VerticalGridChoices) {
    struct Row {
        int tag;
        bool autoIncrement, visible, exact;
        const char* format;
        double increment;
    };
    const Row rows[] = {
        {GridOff, true, false, false, "", 0},
        {GridMinute, false, true, false, " hh:mm ", 1.0 / 1440},
        {GridHour, false, true, false, " hh'h' ", 1.0 / 24},
        {GridDay, false, true, false, " d.m ", 1},
        {GridWeek, false, true, true, " d.m ", 7},
        {GridMonth, false, true, true, "mmm", 30},
        {GridAuto, true, true, false, "", 0},
        {GridYear, false, true, true, "yyyy", 365},
        {42, true, true, false, "", 0},
    };
    for (const Row& r : rows) {
        const TGridChoice c = VerticalGridChoice(r.tag);
        EXPECT_EQ(c.AutoIncrement, r.autoIncrement) << r.tag;
        EXPECT_EQ(c.GridVisible, r.visible) << r.tag;
        if (c.AutoIncrement)
            continue;
        EXPECT_EQ(c.Step.ExactSteps, r.exact) << r.tag;
        EXPECT_EQ(c.Step.Format, QString::fromLatin1(r.format)) << r.tag;
        EXPECT_DOUBLE_EQ(c.Step.Increment, r.increment) << r.tag;
    }
}

// Labels read in the fixed format: minutes after hours, a quoted letter, month names.
TEST(TimeAxisTest, LabelPatterns) {
    const TDateTime t = EncodeDateTime(2024, 3, 5, 10, 30, 15, 0);
    EXPECT_EQ(FormatDateTime(u" hh:mm ", t), u" 10:30 ");
    EXPECT_EQ(FormatDateTime(u" hh'h' ", t), u" 10h ");
    EXPECT_EQ(FormatDateTime(u" d.m ", t), u" 5.3 ");
    EXPECT_EQ(FormatDateTime(u" dd.mm hh:nn ", t), u" 05.03 10:30 ");
    EXPECT_EQ(FormatDateTime(u"yyyy", t), u"2024");
    EXPECT_EQ(FormatDateTime(u"mmm", t), u"Mar");
}

TEST(TimeAxisTest, TicksFallOnRoundTimesAndCalendarBoundaries) {
    const TDateTime from = EncodeDateTime(2023, 11, 17, 7, 13, 0, 0);
    // Weeks start on Mondays.
    const auto weeks = TimeTicks(from, from + 60, VerticalGridChoice(GridWeek).Step);
    ASSERT_FALSE(weeks.empty());
    for (double t : weeks) {
        EXPECT_EQ(DayOfWeek(t), 2);
        EXPECT_EQ(t, std::floor(t));
    }
    EXPECT_EQ(weeks.size(), 9u);  // Mondays from 20 Nov 2023 to 15 Jan 2024
    const auto months = TimeTicks(from, from + 100, VerticalGridChoice(GridMonth).Step);
    ASSERT_EQ(months.size(), 3u);  // 1 Dec, 1 Jan, 1 Feb
    EXPECT_EQ(months[0], EncodeDate(2023, 12, 1));
    EXPECT_EQ(months[2], EncodeDate(2024, 2, 1));
    const auto years = TimeTicks(from, from + 700, VerticalGridChoice(GridYear).Step);
    ASSERT_EQ(years.size(), 2u);
    EXPECT_EQ(years[0], EncodeDate(2024, 1, 1));
    EXPECT_EQ(years[1], EncodeDate(2025, 1, 1));
    // Hours on the hour.
    const auto hours = TimeTicks(from, from + 0.5, AutoTimeStep(0.5));
    ASSERT_EQ(hours.size(), 12u);  // 08:00 .. 19:00
    EXPECT_EQ(FormatDateTime(u"hh:nn:ss", hours[0]), u"08:00:00");
    // Too many for the room: the step widens instead.
    EXPECT_LE(TimeTicks(from, from + 30, AutoTimeStep(0)).size(), 200u);
    EXPECT_TRUE(TimeTicks(5, 4, AutoTimeStep(0)).empty());
    EXPECT_TRUE(TimeTicks(std::nan(""), 4, AutoTimeStep(0)).empty());
}

TEST(TimeAxisTest, TitleNamesOneDateOrTwo) {
    const QString label = QStringLiteral("Measurement time:");
    EXPECT_EQ(BottomAxisTitle(label, EncodeDateTime(2024, 3, 1, 1, 0, 0, 0), EncodeDateTime(2024, 3, 1, 23, 0, 0, 0)),
              u"Measurement time: 2024-03-01");
    EXPECT_EQ(BottomAxisTitle(label, EncodeDateTime(2024, 3, 1, 23, 0, 0, 0), EncodeDateTime(2024, 3, 2, 1, 0, 0, 0)),
              u"Measurement time: 2024-03-01 - 2024-03-02");
    EXPECT_TRUE(KeepsBottomAxisTitle(13, 1));
    EXPECT_FALSE(KeepsBottomAxisTitle(13, 2));
    EXPECT_FALSE(KeepsBottomAxisTitle(2, 1));
}
