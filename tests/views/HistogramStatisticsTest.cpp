// The histogram's visible points, statistics, bins, labels and report row.
#include "views/HistogramStatistics.h"

#include "ViewsTestData.h"
#include "platform/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>

using namespace ViewsTest;

namespace {

// Takes the values by copy, so the helper owns a named vector that it can give to
// ComputeHistogramStats and then pass on with the result. With the default arguments neither user
// bins nor special rules apply, and the values fall into five equal bins.
THistogram Bins(std::vector<double> values, int decimals, const TBin& bin = {}, int series = 1,
                const THistogramRules& rules = {}) {
    // The statistics come first because ComputeHistogram takes them as input; they must belong to
    // the same values that are being counted.
    const THistogramStats s = ComputeHistogramStats(values);
    return ComputeHistogram(values, s, decimals, series, rules, bin);
}

// Keeps the order of the bins, so one vector comparison checks the number of bins as well as each
// count. No bins at all gives an empty vector, which differs from bins that hold zeros.
std::vector<int> Counts(const THistogram& h) {
    std::vector<int> c;
    for (const TBinCount& b : h.Bins)
        c.push_back(b.Count);
    return c;
}

// Reaches 100 only when the heights are percentages and each value lies in some bin. Bins that
// show counts add up to the number of values counted instead.
double HeightSum(const THistogram& h) {
    double sum = 0;
    for (const TBinCount& b : h.Bins)
        sum += b.Height;
    return sum;
}

} // namespace

TEST(HistogramStatisticsTest, StatisticsTable) {
    struct Case {
        const char* name;
        std::vector<double> values;
        double max, min, range, mean, median;
        // When hasMode is false, the mode in the entry is a filler and is not compared.
        bool hasMode;
        double mode, variance;
        // Expected false where all values are equal, a single point included. It does not tell
        // whether the input was out of order: the "near values" entry is already ascending and
        // still expects true.
        bool sorted;
    };
    const Case cases[] = {
        // All equal: no sort, median and mode the value, no spread.
        {"all equal", {4, 4, 4}, 4, 4, 0, 4, 4, true, 4, 0, false},
        // Mean 11/5 = 2.2; squares 1.44 + 0.04 + 0.04 + 0.64 + 0.64 = 2.8, / 5 = 0.56.
        // Runs 2,2 and 3,3 tie: no mode.
        {"tie gives no mode", {3, 2, 1, 3, 2}, 3, 1, 2, 2.2, 2, false, 0, 0.56, true},
        {"single point", {7.5}, 7.5, 7.5, 0, 7.5, 7.5, true, 7.5, 0, false},
        // Sorted 1 2 2 3: median (2 + 2) / 2, mode 2, variance (1 + 0 + 0 + 1) / 4 = 0.5.
        {"even count", {3, 1, 2, 2}, 3, 1, 2, 2, 2, true, 2, 0.5, true},
        // No value twice: no mode. Variance (4 + 4) / 2 = 4.
        {"no repeat", {5, 1}, 5, 1, 4, 3, 3, false, 0, 4, true},
        // Neighbours closer than 1e-8 are one run: 1 and 1 + 5e-9 make the mode's run of two.
        {"near values are equal", {1, 1 + 5e-9, 2}, 2, 1, 1, (4 + 5e-9) / 3, 1 + 5e-9, true, 1, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A working copy, since the table entry is const and its size is still needed for the
        // check of Points.
        std::vector<double> v = c.values;
        const THistogramStats s = ComputeHistogramStats(v);
        EXPECT_EQ(s.Points, static_cast<int>(c.values.size()));
        EXPECT_DOUBLE_EQ(s.Maximum, c.max);
        EXPECT_DOUBLE_EQ(s.Minimum, c.min);
        EXPECT_DOUBLE_EQ(s.Range, c.range);
        EXPECT_DOUBLE_EQ(s.Mean, c.mean);
        EXPECT_DOUBLE_EQ(s.Median, c.median);
        EXPECT_EQ(s.HasMode, c.hasMode);
        if (c.hasMode) {
            // Strict enough to tell 1 from 1 + 5e-9: a run of nearly equal values must report its
            // first value as the mode, while the median of the same entry is 1 + 5e-9.
            EXPECT_DOUBLE_EQ(s.Mode, c.mode);
        }
        // A negative variance in the table means "not checked", as no real variance is below zero.
        if (c.variance >= 0) {
            // The squares are summed over all points and divided by their number, not by one less.
            // Deviations such as 3 - 2.2 are inexact in binary, so a small absolute tolerance is
            // used here.
            EXPECT_NEAR(s.Variance, c.variance, 1e-12);
            EXPECT_NEAR(s.StdDev, std::sqrt(c.variance), 1e-12);
        }
        EXPECT_EQ(s.Sorted, c.sorted);
    }
    std::vector<double> none;
    // Without points the statistics must still format: the count and the maximum read zero, and
    // the mode stays blank.
    const THistogramLabels l = HistogramLabels(ComputeHistogramStats(none), 2);
    EXPECT_EQ(l.Points, "Points: 0");
    EXPECT_EQ(l.Mode, "Mode: ");
    EXPECT_EQ(l.Max, "Max: 0,00");
}

// Follows a zoom through its steps: a time window becomes a first and last row, those rows give
// the values present, and the values give the statistics and the report texts.
TEST(HistogramStatisticsTest, VisiblePointsSkipMissingRows) {
    // 30 rows one second apart, value = row number, row 15 missing.
    std::vector<double> col(30);
    std::iota(col.begin(), col.end(), 0.0);
    // Must follow the iota call, which would otherwise overwrite the gap with 15. As each value
    // equals its row number, the loop below can tell that this row was left out.
    col[15] = Gap;
    auto data = MakeTable({col});
    const auto& times = data->GetTimes();
    struct Case {
        const char* name;
        double from, to;
        // Both ends are inclusive, and -1 for both means no row in the window. A missing row still
        // counts as a row of the range, so points can be smaller than last - first + 1: the window
        // 14.7 to 15.2 finds row 15 but no value.
        int first, last, points;
    };
    const Case cases[] = {
        // Rows 10..20 are 11 rows, less row 15.
        {"zoomed on rows", 10, 20, 10, 20, 10},
        {"edges between rows", 9.5, 20.5, 10, 20, 10},
        {"everything", -5, 100, 0, 29, 29},
        {"only the missing row", 14.7, 15.2, 15, 15, 0},
        {"after the data", 40, 50, -1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const THistogramRows rows = HistogramVisibleRows(times, data->RowCount(), At(c.from), At(c.to));
        EXPECT_EQ(rows.First, c.first);
        EXPECT_EQ(rows.Last, c.last);
        std::vector<double> v = HistogramValues(*data, 0, rows);
        EXPECT_EQ(static_cast<int>(v.size()), c.points);
        for (double x : v)
            EXPECT_NE(x, 15.0);
    }
    // Report row of the zoom on rows 10..20: indexes are rows + 1.
    const THistogramRows rows = HistogramVisibleRows(times, data->RowCount(), At(10), At(20));
    std::vector<double> v = HistogramValues(*data, 0, rows);
    const THistogramStats s = ComputeHistogramStats(v);
    const THistogramReportRow r = HistogramReportRow("Pantrell", "/d/A.DAT", times, rows, s, 1);
    EXPECT_EQ(r.FileName, "File name: /d/A.DAT");
    // The expected times are built with the system's settings instead of being written out, so the
    // check holds for whatever date format these give.
    const FormatSettings& fs = FormatSettings::System();
    EXPECT_EQ(r.TimeRange, "Time range: " + FormatDateTime(u"ddddd tt", At(10), fs) + " to " +
                               FormatDateTime(u"ddddd tt", At(20), fs));
    EXPECT_EQ(r.DataRangeFrom, "11");
    EXPECT_EQ(r.DataRangeTo, "21");
    // Values 10..20 without 15: sum 165 - 15 = 150, mean 15.0; median of 10 values (14 + 16) / 2 = 15.
    EXPECT_EQ(r.Labels.Min, "Min: 10,0");
    EXPECT_EQ(r.Labels.Max, "Max: 20,0");
    EXPECT_EQ(r.Labels.Range, "Range: 10,0");
    EXPECT_EQ(r.Labels.Points, "Points: 10");
    EXPECT_EQ(r.Labels.Mean, "Mean: 15,0");
    EXPECT_EQ(r.Labels.Median, "Median: 15,0");
    // The ten values are all different, so nothing follows the colon.
    EXPECT_EQ(r.Labels.Mode, "Mode: ");
    // Squares 25+16+9+4+1 twice = 110, / 10 = 11; sqrt(11) = 3.3166.
    EXPECT_EQ(r.Labels.Variance, "Variance: 11,0");
    EXPECT_EQ(r.Labels.StdDev, "Std. Dev: 3,3");

    const THistogramRows none = HistogramVisibleRows(times, data->RowCount(), At(40), At(50));
    std::vector<double> empty;
    const THistogramReportRow e = HistogramReportRow("Pantrell", "/d/A.DAT", times, none,
                                                     ComputeHistogramStats(empty), 1);
    // First and Last are -1 here: the texts must stay blank, not look up a time for row -1 or show
    // the index -1 + 1 = 0.
    EXPECT_EQ(e.TimeRange, "");
    EXPECT_EQ(e.DataRangeFrom, "");
    EXPECT_EQ(e.DataRangeTo, "");
    EXPECT_TRUE(ComputeHistogram(empty, ComputeHistogramStats(empty), 1, 1, {}, {}).Bins.empty());
}

TEST(HistogramStatisticsTest, DefaultBinsHoldEveryValue) {
    // w = 0.9 / 5 = 0.18; 0 + 5 * 0.18 falls just below 0.9, yet the maximum is counted.
    const THistogram h = Bins({0.0, 0.9}, 1);
    // ASSERT stops the test here, because the lines below index the bins up to 4.
    ASSERT_EQ(h.Bins.size(), 5u);
    EXPECT_EQ(Counts(h), (std::vector<int>{1, 0, 0, 0, 1}));
    EXPECT_DOUBLE_EQ(h.Bins[0].Height, 50);
    EXPECT_DOUBLE_EQ(h.Bins[4].Height, 50);
    EXPECT_EQ(h.Bins[0].Label, "0,0 - 0,2");  // 0.18 rounds to 0.2
    EXPECT_EQ(h.Bins[4].Label, "0,7 - 0,9");  // 0.72 rounds to 0.7
    EXPECT_EQ(h.AxisTitle, "Points(%)");

    // The fixed seed repeats the same numbers on each run of a build, so a failing round can be
    // reproduced.
    std::mt19937 gen(19);
    for (int round = 0; round < 200; ++round) {
        std::uniform_real_distribution<double> base(-1e4, 1e4), span(1e-6, 1e3);
        const double lo = base(gen), width = span(gen);
        std::uniform_real_distribution<double> in(lo, lo + width);
        // Sizes run from 1 to 37; rounds 0, 37, 74 and so on have a single value and thus a range
        // of zero.
        std::vector<double> v(1 + round % 37);
        for (double& x : v)
            x = in(gen);
        const THistogram r = Bins(v, 2);
        SCOPED_TRACE(round);
        // One value lost among 37 would lower the sum by 100 / 37, about 2.7, far more than the
        // tolerance.
        EXPECT_NEAR(HeightSum(r), 100, 1e-9);
    }
    // All equal: every bin is [4, 4], the first one takes every value.
    EXPECT_EQ(Counts(Bins({4, 4, 4}, 0)), (std::vector<int>{3, 0, 0, 0, 0}));
}

TEST(HistogramStatisticsTest, UserBins) {
    struct Case {
        const char* name;
        std::vector<double> values;
        // The texts are the number of bins, the minimum and the maximum, as a user would type
        // them; {true, "1", "10", "12"} is one bin from 10 to 12.
        TBin bin;
        // An empty list means that no histogram is made. A value on an inner edge belongs to the
        // lower bin: of 0, 5, 5.5 and 10 in two bins of 5, the 5 counts in the first, giving {2,
        // 2}.
        std::vector<int> counts;
    };
    const Case cases[] = {
        // 3 lies below the range: counted nowhere, so 11 alone is 50 % of two points.
        {"below the range", {3, 11}, {true, "1", "10", "12"}, {1}},
        // 0..10 in two bins of 5; 15 above the last Upper counts nowhere.
        {"two bins", {0, 5, 5.5, 10, 15}, {true, "2", "0", "10"}, {2, 2}},
        {"swapped limits", {0, 5, 5.5, 10, 15}, {true, "2", "10", "0"}, {2, 2}},
        {"zero bins is one", {1, 2}, {true, "0", "0", "10"}, {2}},
        {"negative bins is one", {1, 2}, {true, "-3", "0", "10"}, {2}},
        {"not a number", {1, 2}, {true, "x", "0", "10"}, {}},
        {"empty minimum", {1, 2}, {true, "5", "", "10"}, {}},
        // 0.1 * 3 falls short of 0.3: the larger limit is still the last Upper.
        {"last upper is the limit", {0.3}, {true, "3", "0", "0.3"}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Counts(Bins(c.values, 2, c.bin)), c.counts);
    }
    const THistogram h = Bins({3, 11}, 2, {true, "1", "10", "12"});
    EXPECT_EQ(h.Bins[0].Label, "10,00 - 12,00");
    EXPECT_DOUBLE_EQ(h.Bins[0].Height, 50);
    // The number of bins is capped: 250 asked for, 100 made.
    EXPECT_EQ(Bins({1}, 0, {true, "250", "0", "10"}).Bins.size(), 100u);
    // User bins override special rules.
    EXPECT_EQ(Bins({10}, 0, {true, "2", "0", "20"}, 3, HistogramRules(1)).Bins[0].Label, "0 - 10");
}

TEST(HistogramStatisticsTest, SpecialBins) {
    struct Case {
        const char* name;
        // The setting selects the rules and the series number decides whether one of them applies.
        // With setting 2, series 6 is binned as a heading and series 5 as a tilt.
        int setting, series;
        double value;
        const char* bin;  // label of the bin that counts it, "" when none does
    };
    // The edges are the point of these entries. 45 goes up to E, but 135, 225 and 315 stay in the
    // lower sector, and N takes both ends of the circle. For tilt, -20 belongs to the middle bin
    // and 20 already to the next.
    const Case cases[] = {
        {"heading 45", 1, 3, 45, "E"},
        {"heading 315", 1, 3, 315, "W"},
        {"heading 315.5", 1, 3, 315.5, "N"},
        {"heading 44.9", 1, 4, 44.9, "N"},
        {"heading 135", 1, 3, 135, "E"},
        {"heading 225", 1, 3, 225, "S"},
        {"tilt 90", 4, 3, 90, "90"},
        {"tilt -90", 4, 5, -90, "-90"},
        {"tilt 95", 4, 3, 95, ""},
        {"tilt -60", 4, 3, -60, "-60"},
        {"tilt -20", 3, 4, -20, "\u00b120"},
        {"tilt 20", 3, 3, 20, "60"},
        {"setting 2 heading on 6", 2, 6, 100, "E"},
        {"setting 2 tilt on 5", 2, 5, 0, "\u00b120"},
        {"quality 2", 5, 3, 2, "Fair"},
        {"quality 4", 5, 3, 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const THistogram h = Bins({c.value}, 2, {}, c.series, HistogramRules(c.setting));
        // Stays empty when no bin counts the value, as for tilt 95 and quality 4.
        std::string counted;
        for (const TBinCount& b : h.Bins)
            if (b.Count > 0)
                counted = b.Label.toStdString();
        EXPECT_EQ(counted, std::string(c.bin));
    }
    // Outside the series ranges the equal bins apply.
    EXPECT_EQ(Bins({1, 2}, 0, {}, 5, HistogramRules(1)).Bins[0].Label, "1 - 1");
    EXPECT_EQ(Bins({1, 2}, 0, {}, 3, HistogramRules(0)).Bins.size(), 5u);
    // The first matching rule wins: heading before tilt.
    THistogramRules both;
    both.Heading = both.Tilt = true;
    both.HeadingFirst = both.HeadingLast = 3;
    EXPECT_EQ(Bins({10}, 0, {}, 3, both).Bins[0].Label, "N");
    // Quality bins show counts, not percentages.
    const THistogram q = Bins({0, 1, 1, 3, 5}, 0, {}, 3, HistogramRules(5));
    // The bins stand for 0 to 3, so the 5 is counted nowhere and the counts add up to four of the
    // five values.
    EXPECT_EQ(Counts(q), (std::vector<int>{1, 2, 0, 1}));
    // As a percentage this would be 2 / 5 = 40.
    EXPECT_DOUBLE_EQ(q.Bins[1].Height, 2);
    EXPECT_TRUE(q.Counts);
    EXPECT_EQ(q.AxisTitle, "Points");
    // Headings as percentages: 45 -> E, 315 -> W, 315.5 and 10 -> N: 50 / 25 / 0 / 25.
    const THistogram hd = Bins({45, 315, 315.5, 10}, 0, {}, 3, HistogramRules(1));
    EXPECT_DOUBLE_EQ(hd.Bins[0].Height, 50);
    EXPECT_DOUBLE_EQ(hd.Bins[3].Height, 25);
}

// Halves round away from zero, for negative numbers too. 2.5 and 0.125 are exact in binary, so
// they are true ties; rounding to even would give 2 and 0,12. The decimal sign is a comma,
// trailing zeros are kept and thousands are not separated.
TEST(HistogramStatisticsTest, NumberFormats) {
    struct Case {
        int decimals;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0, 2.5, "3"},    {0, -2.5, "-3"},     {0, 1234.4, "1234"},     {2, 0.125, "0,13"},
        {2, -0.125, "-0,13"}, {5, 1, "1,00000"}, {5, 3.14159265, "3,14159"}, {2, 12, "12,00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HistogramNumber(c.decimals, c.value), c.text) << c.decimals << " " << c.value;
    // Equal bins of 0..10 with 0 decimals: width 2.
    const THistogram h = Bins({0, 10}, 0);
    EXPECT_EQ(h.Bins[0].Label, "0 - 2");
    // The last bin starts at 0 + 4 * 2 = 8 and ends at the maximum.
    EXPECT_EQ(h.Bins[4].Label, "8 - 10");
}
