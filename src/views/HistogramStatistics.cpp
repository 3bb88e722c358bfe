/*
 * Turns the visible part of a time series into histogram bins, label texts and report fields.
 * HistogramVisibleRows maps the axis limits to a row range, HistogramValues gathers the present
 * values of it, and ComputeHistogramStats sorts that vector and notes this in Sorted.
 * ComputeHistogram trusts the flag to choose between binary search and a plain count, so it must
 * get the same vector together with its own statistics. The functions keep no state between calls;
 * the decimal separator comes from the data-file format.
 */
#include "views/HistogramStatistics.h"

#include "conversion/Data.h"
#include "core/Formatting.h"
#include "core/VornUtils.h"
#include "platform/DateTime.h"
#include "platform/Extended.h"

#include <algorithm>
#include <cmath>

namespace {

// Values closer than this count as equal, both in the runs that decide the mode and in the test
// whether to sort.
constexpr double sameValue = 1e-8;

// Counts of sorted (or all-equal) Values into bins given by ascending Uppers, each value in the
// first bin whose Upper is at least the value; values below Lowest (when given) count nowhere.
void CountInto(std::span<const double> Values, bool Sorted, std::vector<TBinCount>& Bins, bool CutBelow,
               double Lowest) {
    if (Bins.empty())
        return;
    if (Sorted) {
        // In ascending values each bin is one slice that starts where the previous one ended.
        // Values 1, 2, 3, 5 with Uppers 2 and 4 give the counts 2 and 1; the 5 lies above the last
        // Upper and counts nowhere.
        auto from = CutBelow ? std::lower_bound(Values.begin(), Values.end(), Lowest) : Values.begin();
        for (TBinCount& b : Bins) {
            const auto to = std::upper_bound(from, Values.end(), b.Upper);
            b.Count = static_cast<int>(to - from);
            from = to;
        }
        return;
    }
    // Unsorted values may stand in any order, so a binary search would not hold here and each
    // value looks for its own bin.
    for (double v : Values) {
        if (CutBelow && v < Lowest)
            continue;
        for (TBinCount& b : Bins)
            if (b.Upper >= v) {
                ++b.Count;
                // Without this the value would also count in the later bins, whose Uppers are
                // larger still.
                break;
            }
    }
}

// N must be at least 1, as it divides the range. Limits 0 and 10 with N = 5 give w = 2 and the
// bins 0 - 2 up to 8 - 10. Neighbours share an edge; CountInto puts a value on it, such as 2, into
// the lower bin.
std::vector<TBinCount> EqualBins(double Smaller, double Larger, int N, int Decimals) {
    std::vector<TBinCount> bins(static_cast<std::size_t>(N));
    const double w = (Larger - Smaller) / N;
    for (int i = 0; i < N; ++i) {
        TBinCount& b = bins[static_cast<std::size_t>(i)];
        b.Lower = Smaller + i * w;
        // The last Upper is the limit itself: Smaller + N * w can fall short of it and lose it.
        b.Upper = i == N - 1 ? Larger : Smaller + (i + 1) * w;
        b.Label = HistogramNumber(Decimals, b.Lower) + QStringLiteral(" - ") + HistogramNumber(Decimals, b.Upper);
    }
    return bins;
}

TBinCount Named(const char* Label) {
    TBinCount b;
    b.Label = QString::fromUtf8(Label);
    return b;
}

bool InRange(int Series, int First, int Last) {
    return Series >= First && Series <= Last;
}

}  // namespace

THistogramRows HistogramVisibleRows(std::span<const double> Times, int RowCount, double AxisMin, double AxisMax) {
    THistogramRows rows;
    RowCount = std::min<int>(RowCount, static_cast<int>(Times.size()));
    if (RowCount <= 0 || AxisMax < AxisMin)
        return rows;
    int index = -1;
    // After a failed search the index is taken as the row before the sought time, so the first
    // visible row is the one after it, while for AxisMax below that row itself is the last visible
    // one.
    int first = FindDoubleIndex(Times, RowCount, index, AxisMin) ? index : index + 1;
    // Several rows can carry the same time and the search may hit any of them: step back to the
    // first, and further down forward to the last.
    while (first > 0 && Times[static_cast<std::size_t>(first - 1)] >= AxisMin)
        --first;
    int last = -1;
    if (FindDoubleIndex(Times, RowCount, last, AxisMax))
        while (last + 1 < RowCount && Times[static_cast<std::size_t>(last + 1)] <= AxisMax)
            ++last;
    // Limits that both fall between rows 4 and 5 give first = 5 and last = 4, which means no
    // visible row.
    if (first >= RowCount || last < first)
        return rows;
    rows.First = first;
    rows.Last = last;
    return rows;
}

std::vector<double> HistogramValues(std::span<const double> Values, std::span<const uint32_t> MissingRows,
                                    const THistogramRows& Rows) {
    std::vector<double> out;
    if (!Rows.Any())
        return out;
    // The row range comes from the times, and the channel may hold fewer values than there are
    // times.
    const int last = std::min<int>(Rows.Last, static_cast<int>(Values.size()) - 1);
    if (last < Rows.First)
        return out;
    out.reserve(static_cast<std::size_t>(last - Rows.First + 1));
    // From here miss moves along with r, so each missing row is met once without a new search.
    // This needs MissingRows ascending and without repeats: a repeated entry would hold miss back
    // and let later missing rows through.
    auto miss = std::lower_bound(MissingRows.begin(), MissingRows.end(), static_cast<uint32_t>(Rows.First));
    for (int r = Rows.First; r <= last; ++r) {
        if (miss != MissingRows.end() && *miss == static_cast<uint32_t>(r)) {
            ++miss;
            continue;
        }
        out.push_back(Values[static_cast<std::size_t>(r)]);
    }
    return out;
}

std::vector<double> HistogramValues(const TData& Data, int Channel, const THistogramRows& Rows) {
    std::vector<uint32_t> missing;
    if (Rows.Any()) {
        const int count = Data.GetMissingCount(Channel);
        // Finds the first missing row not before Rows.First by halving, so that only the entries
        // inside the range are copied.
        int lo = 0, hi = count;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (Data.GetMissingRow(Channel, mid) < static_cast<uint32_t>(Rows.First))
                lo = mid + 1;
            else
                hi = mid;
        }
        for (int k = lo; k < count && Data.GetMissingRow(Channel, k) <= static_cast<uint32_t>(Rows.Last); ++k)
            missing.push_back(Data.GetMissingRow(Channel, k));
    }
    const std::vector<double>& values = Data.GetChannelValues(Channel);
    // Limits the span to rows that both the table and the channel array have.
    const int rows = std::min<int>(Data.RowCount(), static_cast<int>(values.size()));
    return HistogramValues(std::span<const double>(values.data(), static_cast<std::size_t>(rows)), missing, Rows);
}

THistogramStats ComputeHistogramStats(std::vector<double>& Values) {
    THistogramStats s;
    s.Points = static_cast<int>(Values.size());
    if (s.Points == 0)
        return s;
    double sum = 0;
    s.Maximum = s.Minimum = Values.front();
    for (double v : Values) {
        s.Maximum = std::max(s.Maximum, v);
        s.Minimum = std::min(s.Minimum, v);
        sum += v;
    }
    s.Mean = sum / s.Points;
    s.Range = std::fabs(s.Maximum - s.Minimum);
    // When all values lie within 1e-8 the order stays as it came. The median and the mode below
    // are then still right to within that tolerance.
    if (s.Range >= sameValue) {
        std::sort(Values.begin(), Values.end());
        s.Sorted = true;
    }
    const std::size_t n = Values.size();
    // An even count takes the mean of the two middle values: 1, 2, 4, 9 gives (2 + 4) / 2 = 3.
    s.Median = n % 2 == 1 ? Values[n / 2] : (Values[n / 2 - 1] + Values[n / 2]) / 2;

    // Longest run of neighbours closer than 1e-8; a tie for the longest gives no mode.
    std::size_t best = 0, bestStart = 0, ties = 0;
    // Each pass measures one run and then jumps behind it, so the values are walked once. 1, 2, 2,
    // 3 ends with best = 2 and ties = 1, hence mode 2; 1, 1, 2, 2 ends with ties = 2, hence no
    // mode.
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i + 1;
        while (j < n && std::fabs(Values[j] - Values[j - 1]) < sameValue)
            ++j;
        const std::size_t len = j - i;
        if (len > best) {
            best = len;
            bestStart = i;
            ties = 1;
        } else if (len == best) {
            ++ties;
        }
        i = j;
    }
    // A single value is its own mode; otherwise at least two equal neighbours are needed, or every
    // value would be a run of length 1.
    if (n == 1 || (best >= 2 && ties == 1)) {
        s.HasMode = true;
        s.Mode = Values[bestStart];
    }

    double sq = 0;
    for (double v : Values)
        sq += (v - s.Mean) * (v - s.Mean);
    // Divides by the number of points, not by one less: 2 and 4 have mean 3, squares adding up to
    // 2 and variance 1.
    s.Variance = sq / s.Points;
    s.StdDev = std::sqrt(s.Variance);
    return s;
}

// Ranges not set here keep the defaults of THistogramRules: setting 2 uses heading bins for series
// 6 to 7 and tilt bins for 3 to 5, while setting 1 moves the heading bins to 3 to 4. An unknown
// setting leaves every rule off, so all series get equal bins.
THistogramRules HistogramRules(int HistogramSetting) {
    THistogramRules r;
    switch (HistogramSetting) {
    case 1:
        r.Heading = true;
        r.HeadingFirst = 3;
        r.HeadingLast = 4;
        break;
    case 2:
        r.Heading = true;
        r.Tilt = true;
        break;
    case 3:
        r.Tilt = true;
        r.TiltLast = 4;
        break;
    case 4:
        r.Tilt = true;
        break;
    case 5:
        r.Quality = true;
        r.QualityFirst = r.QualityLast = 3;
        break;
    default:
        break;
    }
    return r;
}

// The first case that applies wins: user bins, then heading, tilt and quality, then five equal
// bins. A series without points returns no bins, which also keeps the percentages from dividing by
// zero.
THistogram ComputeHistogram(std::span<const double> Values, const THistogramStats& Stats, int Decimals,
                            int SeriesNumber, const THistogramRules& Rules, const TBin& Bin) {
    THistogram h;
    if (Stats.Points <= 0)
        return h;
    const double points = Stats.Points;
    // Heights refer to all points, not just the counted ones: with 3 of 4 points inside the bins
    // the heights add up to 75.
    auto percent = [&] {
        for (TBinCount& b : h.Bins)
            b.Height = b.Count / points * 100;
    };

    if (Bin.User) {
        Extended n = 0, lo = 0, hi = 0;
        const QChar sep = DataFileFormat().DecimalSeparator;
        // The number of bins must be whole. The limits are tried with the file format's separator
        // first and then with a point, so either way of typing is read.
        bool ok = TryStrToFloat(Bin.Bins, n, u'.') && std::floor(n) == n;
        ok = ok && (TryStrToFloat(Bin.Minimum, lo, sep) || TryStrToFloat(Bin.Minimum, lo, u'.'));
        ok = ok && (TryStrToFloat(Bin.Maximum, hi, sep) || TryStrToFloat(Bin.Maximum, hi, u'.'));
        // Text that does not convert gives a histogram without bins rather than falling back to
        // the default ones.
        if (!ok)
            return h;
        // Compared before the conversion to int, so a huge number cannot overflow it: 250 becomes
        // 100, and 0 or -3 becomes 1.
        const int count = n > 100 ? 100 : (n < 1 ? 1 : static_cast<int>(n));
        // The limits may be typed in either order.
        const double smaller = static_cast<double>(std::min(lo, hi));
        const double larger = static_cast<double>(std::max(lo, hi));
        h.Bins = EqualBins(smaller, larger, count, Decimals);
        // Values below the lower limit are cut explicitly, or they would land in the first bin.
        // Values above the upper limit drop out by themselves, as no Upper reaches them.
        CountInto(Values, Stats.Sorted, h.Bins, true, smaller);
        percent();
        return h;
    }

    if (Rules.Heading && InRange(SeriesNumber, Rules.HeadingFirst, Rules.HeadingLast)) {
        h.Bins = {Named("N"), Named("E"), Named("S"), Named("W")};
        for (double v : Values) {
            // North wraps around 0, so it joins the values above 315 with those below 45. The
            // borders belong to the neighbours: 45 and 135 go to E, 225 to S and 315 to W.
            const int i = (v > 315 || v < 45) ? 0 : v <= 135 ? 1 : v <= 225 ? 2 : 3;
            ++h.Bins[static_cast<std::size_t>(i)].Count;
        }
        percent();
        return h;
    }
    if (Rules.Tilt && InRange(SeriesNumber, Rules.TiltFirst, Rules.TiltLast)) {
        h.Bins = {Named("-90"), Named("-60"), Named("\u00b120"), Named("60"), Named("90")};
        for (double v : Values) {
            if (v < -90 || v > 90)
                continue;
            // A border value goes to the upper bin: -60 lands in the second, 20 in the fourth and
            // 60 in the last. Values outside -90..90 were skipped above but still count in the
            // percentages.
            const int i = v < -60 ? 0 : v < -20 ? 1 : v < 20 ? 2 : v < 60 ? 3 : 4;
            ++h.Bins[static_cast<std::size_t>(i)].Count;
        }
        percent();
        return h;
    }
    if (Rules.Quality && InRange(SeriesNumber, Rules.QualityFirst, Rules.QualityLast)) {
        h.Bins = {Named("Great"), Named("Good"), Named("Fair"), Named("Poor")};
        // Only the exact values 0 to 3 count, from "Great" to "Poor"; 1.5 would fall into no bin.
        for (double v : Values)
            for (int q = 0; q < 4; ++q)
                if (v == q)
                    ++h.Bins[static_cast<std::size_t>(q)].Count;
        for (TBinCount& b : h.Bins)
            b.Height = b.Count;
        h.Counts = true;
        h.AxisTitle = QStringLiteral("Points");
        return h;
    }

    // The bins span the values' own limits, so nothing needs cutting. If all values are equal the
    // width is 0 and all of them land in the first bin.
    h.Bins = EqualBins(Stats.Minimum, Stats.Maximum, 5, Decimals);
    CountInto(Values, Stats.Sorted, h.Bins, false, 0);
    percent();
    return h;
}

QString HistogramNumber(int Decimals, double Value) {
    return FloatToStrFixed(0, std::clamp(Decimals, 0, 5), Value, DataFileFormat().DecimalSeparator);
}

THistogramLabels HistogramLabels(const THistogramStats& Stats, int Decimals) {
    auto num = [&](double v) { return HistogramNumber(Decimals, v); };
    THistogramLabels l;
    l.Max = QStringLiteral("Max: ") + num(Stats.Maximum);
    l.Min = QStringLiteral("Min: ") + num(Stats.Minimum);
    l.Range = QStringLiteral("Range: ") + num(Stats.Range);
    l.Points = QStringLiteral("Points: ") + QString::number(Stats.Points);
    l.Mean = QStringLiteral("Mean: ") + num(Stats.Mean);
    l.Median = QStringLiteral("Median: ") + num(Stats.Median);
    // Without a clear mode the label stays but its number is left out, as Mode would still hold
    // its default 0.
    l.Mode = QStringLiteral("Mode: ") + (Stats.HasMode ? num(Stats.Mode) : QString());
    l.StdDev = QStringLiteral("Std. Dev: ") + num(Stats.StdDev);
    l.Variance = QStringLiteral("Variance: ") + num(Stats.Variance);
    return l;
}

THistogramReportRow HistogramReportRow(const QString& AppTitle, const QString& FileName,
                                       std::span<const double> Times, const THistogramRows& Rows,
                                       const THistogramStats& Stats, int Decimals) {
    THistogramReportRow row;
    row.AppTitle = AppTitle;
    row.FileName = QStringLiteral("File name: ") + FileName;
    // Without a visible point the time and index fields stay empty.
    if (Rows.Any() && Rows.Last < static_cast<int>(Times.size())) {
        const FormatSettings& fs = FormatSettings::System();
        row.TimeRange = QStringLiteral("Time range: ") + FormatDateTime(u"ddddd tt", Times[static_cast<std::size_t>(Rows.First)], fs) +
                         QStringLiteral(" to ") +
                         FormatDateTime(u"ddddd tt", Times[static_cast<std::size_t>(Rows.Last)], fs);
        // Rows are counted from 0 inside and from 1 in the report: rows 0 to 9 print as 1 and 10.
        row.DataRangeFrom = QString::number(Rows.First + 1);
        row.DataRangeTo = QString::number(Rows.Last + 1);
    }
    row.Labels = HistogramLabels(Stats, Decimals);
    return row;
}

QString HistogramLimitText(double Value) {
    return FloatToStrGeneral(Value, DataFileFormat().DecimalSeparator);
}
