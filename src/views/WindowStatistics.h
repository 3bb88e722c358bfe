#pragma once
// The statistics bar over the visible time window, the vertical axes fitted to the visible data
// and the small rules that tie the chart, its cursor and the value table together. Everything
// here works on range queries, never on a scan of the rows in view.
#include "core/VornUtils.h"
#include "views/SeriesEnvelope.h"

#include <QString>
#include <span>
#include <vector>

class TData;

// A value with the column's decimals (clamped to 0..5) and the data-file format's decimal separator,
// the one the data files and reports are written with (GUI thread).
QString FormatSeriesValue(int Decimals, double Value);

struct TWindowStatistics {
    QString Caption;  // kept as it is when CaptionSet is false
    bool CaptionSet = true;
    QString Max = QStringLiteral("Max: ");
    QString Min = QStringLiteral("Min: ");
    QString Average = QStringLiteral("Average: ");
};

struct TStatisticsSeries {
    int Channel = 0;
    QString Title;
    int Decimals = 2;
    bool Active = true;
};

// The series the statistics are for: StatisticsSeries when it is valid and active, else the
// first active one; -1 when none is.
int StatisticsSeriesIndex(int StatisticsSeries, std::span<const TStatisticsSeries> Series);

// The statistics of the rows with AxisMin <= time <= AxisMax. Missing rows count neither for
// the extremes nor for the average; a window without a present row resets the labels.
// TimeFormat: the time axis's current label pattern.
TWindowStatistics WindowStatistics(const TData& Data, const TSeriesEnvelope& Envelope, int StatisticsSeries,
                                   std::span<const TStatisticsSeries> Series, double AxisMin, double AxisMax,
                                   const QString& TimeFormat);

// For every series with present rows in the bottom axis's range, its smallest and largest present
// value, merged per vertical axis.
struct TSeriesAxisRef {
    int Channel = 0;
    const void* Axis = nullptr;
};
std::vector<TAxisRange> AutoScaleVerticalAxes(const TData& Data, const TSeriesEnvelope& Envelope,
                                              std::span<const TSeriesAxisRef> Series, double BottomMin,
                                              double BottomMax);

// --- Chart, cursor and table ---------------------------------------------------------------

// A rectangle zoom from MinTime to MaxTime snaps to the first and last rows inside it; false
// (range left as chosen) when they are fewer than two.
bool SnapZoomRange(const TData& Data, const TSeriesEnvelope& Envelope, double MinTime, double MaxTime,
                   double& SnappedMin, double& SnappedMax);

// The table's top row that brings grid row R (1 = first data row) into view:
// max(1, min(R + 2 - V div 2, GridRows - V + 3)), V = round(TableHeight / RowHeight).
int TableTopRow(int R, int TableHeight, int RowHeight, int GridRows);

// How far the time axis scrolls so time T comes into view (0 when it is inside): forward by
// max(1 second, T - Max), backward by max(1 second, Min - T).
double ScrollToShow(double T, double Min, double Max);

// Grid row (1 = first data row) after a navigation action, kept within 1..Last.
enum class TNavigation { First, Prior, Next, Last };
int NavigateRow(TNavigation Action, int Current, int Last);

// Full table width: column 1 + column count + column 2 + 40 + the data columns shown.
int FullTableWidth(int NumberWidth, int TimeWidth, int ColumnCount, std::span<const int> DataColumnWidths,
                   std::span<const bool> DataColumnShown);
