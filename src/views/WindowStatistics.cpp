/*
 * Turns queries on a series envelope into label texts, vertical axis ranges and snapped zoom
 * limits, and does the arithmetic for table and cursor movement. The functions that take an
 * envelope first turn a time range into the rows first..last with RowRange and give up when it
 * finds none; those that need values then ask Stats for one channel over these rows. The
 * scrolling, navigation and width functions work from their arguments alone.
 */
#include "views/WindowStatistics.h"

#include "conversion/Data.h"
#include "core/Formatting.h"

#include <algorithm>
#include <cmath>

QString FormatSeriesValue(int Decimals, double Value) {
    return FloatToStrFixed(0, std::clamp(Decimals, 0, 5), Value, DataFileFormat().DecimalSeparator);
}

int StatisticsSeriesIndex(int StatisticsSeries, std::span<const TStatisticsSeries> Series) {
    // The bounds are tested before the subscript, so a negative or stale index falls through to
    // the search for the first active series.
    if (StatisticsSeries >= 0 && StatisticsSeries < static_cast<int>(Series.size()) &&
        Series[static_cast<std::size_t>(StatisticsSeries)].Active)
        return StatisticsSeries;
    for (std::size_t i = 0; i < Series.size(); ++i)
        if (Series[i].Active)
            return static_cast<int>(i);
    return -1;
}

TWindowStatistics WindowStatistics(const TData& Data, const TSeriesEnvelope& Envelope, int StatisticsSeries,
                                   std::span<const TStatisticsSeries> Series, double AxisMin, double AxisMax,
                                   const QString& TimeFormat) {
    TWindowStatistics out;
    const int index = StatisticsSeriesIndex(StatisticsSeries, Series);
    // CaptionSet stays true here, so the caption becomes the bare prefix and the three value
    // labels keep their empty defaults.
    if (index < 0) {
        out.Caption = QStringLiteral("Time-Window Statistics for ");
        return out;
    }
    // Cleared until a present row is found: both early returns below then empty the value labels
    // but leave the caption alone.
    out.CaptionSet = false;
    const TStatisticsSeries& s = Series[static_cast<std::size_t>(index)];
    int first = 0, last = -1;
    if (!Envelope.RowRange(Data, AxisMin, AxisMax, first, last))
        return out;
    const TRangeStats st = Envelope.Stats(Data, s.Channel, first, last);
    // This also keeps the average below from dividing by zero.
    if (st.Count == 0)
        return out;
    const auto& times = Data.GetTimes();
    const FormatSettings& fs = FormatSettings::System();
    out.CaptionSet = true;
    out.Caption = QStringLiteral("Time-Window Statistics for ") + s.Title;
    out.Max = QStringLiteral("Max: ") + FormatSeriesValue(s.Decimals, st.Max) + QStringLiteral(" at ") +
              FormatDateTime(TimeFormat, times[static_cast<std::size_t>(st.MaxRow)], fs);
    out.Min = QStringLiteral("Min: ") + FormatSeriesValue(s.Decimals, st.Min) + QStringLiteral(" at ") +
              FormatDateTime(TimeFormat, times[static_cast<std::size_t>(st.MinRow)], fs);
    out.Average = QStringLiteral("Average: ") + FormatSeriesValue(s.Decimals, st.Sum / st.Count);
    return out;
}

std::vector<TAxisRange> AutoScaleVerticalAxes(const TData& Data, const TSeriesEnvelope& Envelope,
                                              std::span<const TSeriesAxisRef> Series, double BottomMin,
                                              double BottomMax) {
    std::vector<TAxisRange> ranges;
    int first = 0, last = -1;
    if (!Envelope.RowRange(Data, BottomMin, BottomMax, first, last))
        return ranges;
    for (const TSeriesAxisRef& s : Series) {
        const TRangeStats st = Envelope.Stats(Data, s.Channel, first, last);
        // A series without present rows has no extremes to offer, so it must not widen its axis.
        if (st.Count > 0)
            MergeAxisRange(ranges, s.Axis, st.Min, st.Max);
    }
    return ranges;
}

bool SnapZoomRange(const TData& Data, const TSeriesEnvelope& Envelope, double MinTime, double MaxTime,
                   double& SnappedMin, double& SnappedMax) {
    int first = 0, last = -1;
    // A single row would give a range of zero width. The outputs are written only after this test,
    // so the caller's values survive a false result.
    if (!Envelope.RowRange(Data, MinTime, MaxTime, first, last) || first >= last)
        return false;
    const auto& times = Data.GetTimes();
    SnappedMin = times[static_cast<std::size_t>(first)];
    SnappedMax = times[static_cast<std::size_t>(last)];
    return true;
}

int TableTopRow(int R, int TableHeight, int RowHeight, int GridRows) {
    // V is the number of rows that fit. With height 205 and row height 20 it is 10; for 200 grid
    // rows, R = 50 gives min(47, 193) = 47, R = 199 is held at 193 near the end, and R = 3 gives
    // 0, raised to 1.
    const int V = RowHeight > 0 ? static_cast<int>(std::lround(static_cast<double>(TableHeight) / RowHeight)) : 1;
    return std::max(1, std::min(R + 2 - V / 2, GridRows - V + 3));
}

double ScrollToShow(double T, double Min, double Max) {
    constexpr double second = 1.0 / 86400;
    // The sign of the result is the direction. A time only 0.2 s past Max still scrolls a whole
    // second, so it ends up inside the range and not on its edge.
    if (T > Max)
        return std::max(second, T - Max);
    if (T < Min)
        return -std::max(second, Min - T);
    return 0;
}

int NavigateRow(TNavigation Action, int Current, int Last) {
    // An empty table counts as one row; std::clamp needs its upper bound to be no less than its
    // lower one.
    Last = std::max(Last, 1);
    switch (Action) {
    case TNavigation::First:
        return 1;
    case TNavigation::Last:
        return Last;
    case TNavigation::Next:
        return std::clamp(Current + 1, 1, Last);
    case TNavigation::Prior:
        return std::clamp(Current - 1, 1, Last);
    }
    return std::clamp(Current, 1, Last);
}

int FullTableWidth(int NumberWidth, int TimeWidth, int ColumnCount, std::span<const int> DataColumnWidths,
                   std::span<const bool> DataColumnShown) {
    int width = NumberWidth + ColumnCount + TimeWidth + 40;
    // A column with no entry in DataColumnShown counts as shown: widths 50, 60, 70 with flags
    // true, false add 50 + 70 = 120.
    for (std::size_t i = 0; i < DataColumnWidths.size(); ++i)
        if (i >= DataColumnShown.size() || DataColumnShown[i])
            width += DataColumnWidths[i];
    return width;
}
