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

namespace {

// Labels measured as if every character were 6 pixels wide: " hh:nn " is 42 pixels.
double SixPerCharacter(const QString& Text) {
    return 6.0 * Text.size();
}

} // namespace

// Where the labels of every step would overlap, every n-th step is labelled, n the smallest round
// multiple whose labels keep 2 pixels apart; the steps between become sub-ticks. Worked by hand.
TEST(TimeAxisTest, LabelsOnlyEveryNthStepWhereTheyWouldOverlap) {
    struct Case {
        const char* Name;
        double Min, Max;
        TTimeStep Step;
        double Pixels;
        int Every;
        std::vector<const char*> Labels;
        std::size_t SubTicks;
    };
    const TDateTime day = EncodeDate(2024, 3, 1);
    const Case cases[] = {
        // 4 hours, 10-minute steps of " hh:nn " (42 px) on 1000 px: 1000 / 24 = 41.7 px apart, too
        // close; 20 minutes are 83.3 px apart. The 12 ten-minute steps between are sub-ticks.
        {"4 h on 1000 px", day + 13.0 / 24, day + 17.0 / 24, AutoTimeStep(4.0 / 24), 1000, 2,
         {" 13:00 ", " 13:20 ", " 13:40 ", " 14:00 ", " 14:20 ", " 14:40 ", " 15:00 ", " 15:20 ", " 15:40 ",
          " 16:00 ", " 16:20 ", " 16:40 ", " 17:00 "},
         12},
        // On 1100 px they are 45.8 px apart: every step is labelled.
        {"4 h on 1100 px", day + 13.0 / 24, day + 17.0 / 24, AutoTimeStep(4.0 / 24), 1100, 1,
         {" 13:00 ", " 13:10 ", " 13:20 ", " 13:30 ", " 13:40 ", " 13:50 ", " 14:00 ", " 14:10 ", " 14:20 ",
          " 14:30 ", " 14:40 ", " 14:50 ", " 15:00 ", " 15:10 ", " 15:20 ", " 15:30 ", " 15:40 ", " 15:50 ",
          " 16:00 ", " 16:10 ", " 16:20 ", " 16:30 ", " 16:40 ", " 16:50 ", " 17:00 "},
         0},
        // The online chart's first 16 seconds on 300 px: " hh:nn:ss " is 60 px, a second 18.75 px,
        // 2 seconds 37.5 px; 5 seconds 93.75 px. 17 steps, 4 labelled, 13 sub-ticks.
        {"16 s on 300 px", day + 12.0 / 24, day + 12.0 / 24 + 16 * Second, AutoTimeStep(16 * Second), 300, 5,
         {" 12:00:00 ", " 12:00:05 ", " 12:00:10 ", " 12:00:15 "}, 13},
        // Two years of months ("mmm", 18 px) on 300 px: 0.41 px a day, a 28-day February 11.5 px;
        // two months are at least 59 days, 24.2 px. Every other month from January, the others
        // (February 2024 to December 2025, 12) sub-ticks.
        {"2 years of months on 300 px", EncodeDate(2024, 1, 15), EncodeDate(2026, 1, 15),
         VerticalGridChoice(GridMonth).Step, 300, 2,
         {"Mar", "May", "Jul", "Sep", "Nov", "Jan", "Mar", "May", "Jul", "Sep", "Nov", "Jan"}, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TTimeAxisTicks t = TimeAxisTicks(c.Min, c.Max, c.Step, c.Pixels, SixPerCharacter);
        EXPECT_EQ(t.Every, c.Every);
        ASSERT_EQ(t.Labels.size(), c.Labels.size());
        ASSERT_EQ(t.Ticks.size(), c.Labels.size());
        for (std::size_t i = 0; i < c.Labels.size(); ++i) {
            EXPECT_EQ(t.Labels[i], QString::fromLatin1(c.Labels[i])) << i;
            EXPECT_EQ(FormatDateTime(c.Step.Format, t.Ticks[i]), t.Labels[i]) << i;
        }
        EXPECT_EQ(t.SubTicks.size(), c.SubTicks);
    }
    EXPECT_EQ(FormatDateTime(u"dd.mm.yyyy", TimeAxisTicks(EncodeDate(2024, 1, 15), EncodeDate(2026, 1, 15),
                                                          VerticalGridChoice(GridMonth).Step, 300, SixPerCharacter)
                                                .Ticks.back()),
              u"01.01.2026");
    // Without a length there is nothing to measure against: every step.
    EXPECT_EQ(TimeAxisTicks(day, day + 0.5, AutoTimeStep(0.5), 0, SixPerCharacter).Every, 1);
}

// Over the whole increment table and axes from 300 pixels to a printed page's width in screen
// pixels, no two labels come closer than 2 pixels, labels keep the table's format, and labelled
// ticks stay on the table's steps.
TEST(TimeAxisTest, LabelsNeverOverlapAtAnySpanAndLength) {
    const TDateTime from = EncodeDateTime(2024, 3, 1, 13, 7, 23, 0);
    const double spans[] = {5 * Second,  16 * Second, 39 * Second, 3 * Minute, 35 * Minute, 3.8 / 24,
                            11.0 / 24,   0.9,         1.5,         2.5,        15,          80,
                            365,         5 * 365.25,  40 * 365.25};
    for (double span : spans) {
        const TTimeStep step = AutoTimeStep(span);
        for (double pixels : {300.0, 450.0, 700.0, 1000.0, 1366.0, 1920.0, 2560.0}) {
            SCOPED_TRACE(testing::Message() << span << " days on " << pixels << " px");
            const TTimeAxisTicks t = TimeAxisTicks(from, from + span, step, pixels, SixPerCharacter);
            ASSERT_FALSE(t.Ticks.empty());
            const double perDay = pixels / span;
            for (std::size_t i = 0; i < t.Ticks.size(); ++i) {
                EXPECT_EQ(t.Labels[i], FormatDateTime(step.Format, t.Ticks[i]));
                const double steps = t.Ticks[i] / step.Increment;
                EXPECT_NEAR(steps, std::round(steps), 1e-3);
                if (i == 0)
                    continue;
                const double apart = (t.Ticks[i] - t.Ticks[i - 1]) * perDay;
                const double halfWidths = (SixPerCharacter(t.Labels[i]) + SixPerCharacter(t.Labels[i - 1])) / 2;
                EXPECT_GE(apart, halfWidths + 2) << t.Labels[i - 1].toStdString() << t.Labels[i].toStdString();
            }
        }
    }
}
