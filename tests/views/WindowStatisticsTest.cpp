// The statistics bar, the vertical axes fitted to the window, and the rules tying the cursor,
// the zoom and the table together.
#include "views/WindowStatistics.h"

#include "core/Formatting.h"
#include "views/HistogramStatistics.h"

#include "ViewsTestData.h"

#include <gtest/gtest.h>

using namespace ViewsTest;

namespace {

struct Fixture {
    // Channel 0: 10, missing, 12, 15, 15, 9, 9, missing, missing, 11.
    // Channel 1: 1, 2, 3, 4, 5, 6, 7, 8, 9, 10.
    std::shared_ptr<TData> data = MakeTable({{10, Gap, 12, 15, 15, 9, 9, Gap, Gap, 11}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}});
    TSeriesEnvelope env{TEnvelopeParams{2, 2}};
    std::vector<TStatisticsSeries> series{{0, QStringLiteral("Temp"), 2, true}, {1, QStringLiteral("Press"), 1, true}};
    Fixture() { env.Refresh(*data); }
    TWindowStatistics stats(int chosen, double from, double to) const {
        return WindowStatistics(*data, env, chosen, series, At(from), At(to), QStringLiteral(" hh:nn:ss "));
    }
};

} // namespace

TEST(WindowStatisticsTest, TableOfWindows) {
    Fixture f;
    struct Case {
        const char* name;
        int chosen;
        double from, to;
        const char *caption, *max, *min, *average;
    };
    const Case cases[] = {
        // Edges on points 0 and 2; the missing row 1 holds 0 but is no value: Min 10, average
        // (10 + 12) / 2 = 11.
        {"missing row between 10 and 12", 0, 0, 2, "Time-Window Statistics for Temp", "Max: 12,00 at  00:00:02 ",
         "Min: 10,00 at  00:00:00 ", "Average: 11,00"},
        // 15 at rows 3 and 4, 9 at rows 5 and 6: the first holder counts. Average (15+15+9+9)/4 = 12.
        {"first holders", 0, 2.5, 6, "Time-Window Statistics for Temp", "Max: 15,00 at  00:00:03 ",
         "Min: 9,00 at  00:00:05 ", "Average: 12,00"},
        // The chosen series: channel 1 over rows 7..9: (8 + 9 + 10) / 3 = 9.
        {"chosen series", 1, 7, 9, "Time-Window Statistics for Press", "Max: 10,0 at  00:00:09 ",
         "Min: 8,0 at  00:00:07 ", "Average: 9,0"},
        // An invalid choice falls back to the first active series.
        {"invalid choice", 7, 9, 9, "Time-Window Statistics for Temp", "Max: 11,00 at  00:00:09 ",
         "Min: 11,00 at  00:00:09 ", "Average: 11,00"},
    };
    for (const Case& c : cases) {
        const TWindowStatistics s = f.stats(c.chosen, c.from, c.to);
        EXPECT_TRUE(s.CaptionSet) << c.name;
        EXPECT_EQ(s.Caption, QString::fromLatin1(c.caption)) << c.name;
        EXPECT_EQ(s.Max, QString::fromLatin1(c.max)) << c.name;
        EXPECT_EQ(s.Min, QString::fromLatin1(c.min)) << c.name;
        EXPECT_EQ(s.Average, QString::fromLatin1(c.average)) << c.name;
    }
}

TEST(WindowStatisticsTest, EmptyWindowsResetTheLabels) {
    Fixture f;
    // Between two rows, and over missing rows only: labels reset, the caption stays.
    for (auto [from, to] : {std::pair{3.2, 3.8}, std::pair{7.0, 8.0}, std::pair{20.0, 30.0}}) {
        const TWindowStatistics s = f.stats(0, from, to);
        EXPECT_FALSE(s.CaptionSet) << from;
        EXPECT_EQ(s.Max, u"Max: ");
        EXPECT_EQ(s.Min, u"Min: ");
        EXPECT_EQ(s.Average, u"Average: ");
    }
    // No active series: the caption too.
    f.series[0].Active = f.series[1].Active = false;
    const TWindowStatistics none = f.stats(0, 0, 9);
    EXPECT_TRUE(none.CaptionSet);
    EXPECT_EQ(none.Caption, u"Time-Window Statistics for ");
    EXPECT_EQ(none.Max, u"Max: ");
    EXPECT_EQ(StatisticsSeriesIndex(-1, f.series), -1);
}

TEST(WindowStatisticsTest, AutoScaleMergesPresentValuesPerAxis) {
    Fixture f;
    int axisA = 0, axisB = 0;
    const std::vector<TSeriesAxisRef> series{{0, &axisA}, {1, &axisA}, {1, &axisB}};
    // Rows 0..2: channel 0 gives 10..12 (the missing row's 0 is no value), channel 1 gives 1..3.
    auto ranges = AutoScaleVerticalAxes(*f.data, f.env, series, At(0), At(2));
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].Axis, &axisA);
    EXPECT_EQ(ranges[0].Min, 1);
    EXPECT_EQ(ranges[0].Max, 12);
    EXPECT_EQ(ranges[1].Axis, &axisB);
    EXPECT_EQ(ranges[1].Min, 1);
    EXPECT_EQ(ranges[1].Max, 3);
    // Rows 7..8 hold no value of channel 0: its axis is left alone.
    ranges = AutoScaleVerticalAxes(*f.data, f.env, {series.data(), 1}, At(7), At(8));
    EXPECT_TRUE(ranges.empty());
    EXPECT_TRUE(AutoScaleVerticalAxes(*f.data, f.env, series, At(40), At(50)).empty());
}

TEST(WindowStatisticsTest, ZoomSnapsToRowsWhenTwoOrMoreAreInside) {
    Fixture f;
    double lo = 0, hi = 0;
    ASSERT_TRUE(SnapZoomRange(*f.data, f.env, At(1.5), At(4.2), lo, hi));
    EXPECT_EQ(lo, At(2));
    EXPECT_EQ(hi, At(4));
    EXPECT_FALSE(SnapZoomRange(*f.data, f.env, At(1.5), At(2.2), lo, hi));
    EXPECT_FALSE(SnapZoomRange(*f.data, f.env, At(1.2), At(1.8), lo, hi));
}

TEST(WindowStatisticsTest, TableAndCursorRules) {
    // V = round(220 / 22) = 10; rows of the grid 1001 (1000 data rows + the heading).
    EXPECT_EQ(TableTopRow(50, 220, 22, 1001), 47);    // 50 + 2 - 5
    EXPECT_EQ(TableTopRow(1000, 220, 22, 1001), 994);  // capped at 1001 - 10 + 3
    EXPECT_EQ(TableTopRow(2, 220, 22, 1001), 1);       // 2 + 2 - 5 = -1, at least 1
    EXPECT_EQ(TableTopRow(5, 230, 22, 1001), 2);       // V = round(10.45) = 10: 5 + 2 - 5

    constexpr double second = 1.0 / 86400;
    EXPECT_EQ(ScrollToShow(5, 1, 10), 0);
    EXPECT_DOUBLE_EQ(ScrollToShow(12, 1, 10), 2);
    EXPECT_DOUBLE_EQ(ScrollToShow(10 + second / 10, 1, 10), second);  // at least a second
    EXPECT_DOUBLE_EQ(ScrollToShow(0.5, 1, 10), -0.5);

    EXPECT_EQ(NavigateRow(TNavigation::First, 7, 20), 1);
    EXPECT_EQ(NavigateRow(TNavigation::Last, 7, 20), 20);
    EXPECT_EQ(NavigateRow(TNavigation::Next, 20, 20), 20);
    EXPECT_EQ(NavigateRow(TNavigation::Prior, 1, 20), 1);
    EXPECT_EQ(NavigateRow(TNavigation::Next, 7, 20), 8);
    EXPECT_EQ(NavigateRow(TNavigation::Prior, 7, 20), 6);

    // 50 + 5 columns + 110 + 40 + the shown data columns 60 and 70.
    const int widths[] = {60, 80, 70};
    const bool shown[] = {true, false, true};
    EXPECT_EQ(FullTableWidth(50, 110, 5, widths, shown), 335);
}

TEST(WindowStatisticsTest, ValuesKeepTheirDecimals) {
    EXPECT_EQ(FormatSeriesValue(2, 10), u"10,00");
    EXPECT_EQ(FormatSeriesValue(0, 2.5), u"3");
    EXPECT_EQ(FormatSeriesValue(9, 1.25), u"1,25000");
    EXPECT_EQ(FormatSeriesValue(-1, -1.4), u"-1");
}

// The table, the statistics bar and the histogram write a value as the data files and reports do:
// with the decimal separator of the data-file format settings ("," unless DP is 1).
TEST(WindowStatisticsTest, DecimalSeparatorIsTheDataFilesOne) {
    struct Case {
        int dp;
        const char16_t* text;
    };
    for (const Case c : {Case{0, u"12,50"}, Case{1, u"12.50"}}) {
        SCOPED_TRACE(c.dp);
        DataFileFormatSettings().DP = c.dp;
        ApplyDateTimeFormat();
        EXPECT_EQ(FormatSeriesValue(2, 12.5), c.text);
        EXPECT_EQ(HistogramNumber(2, 12.5), c.text);
        EXPECT_EQ(FloatToStrFixed(0, 2, 12.5), c.text);  // the reports' writer
        EXPECT_EQ(HistogramLimitText(2.5), c.dp == 1 ? u"2.5" : u"2,5");
    }
    ResetDataFileFormat();
}
