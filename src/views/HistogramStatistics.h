#pragma once
// The histogram dialog's arithmetic without a window: which rows are visible, their statistics,
// the default, special and user bins, labels and the printed report's data row.
//
// The values are gathered and sorted once per series (the dialog keeps them while it is open);
// a bin edit only rebins the sorted values.
#include <QString>
#include <cstdint>
#include <span>
#include <vector>

// First and last rows whose time lies in AxisMin..AxisMax (-1, -1 when none).
struct THistogramRows {
    int First = -1;
    int Last = -1;
    bool Any() const { return First >= 0 && Last >= First; }
};
THistogramRows HistogramVisibleRows(std::span<const double> Times, int RowCount, double AxisMin, double AxisMax);

// The present values of rows Rows.First..Rows.Last; MissingRows ascending.
std::vector<double> HistogramValues(std::span<const double> Values, std::span<const uint32_t> MissingRows,
                                    const THistogramRows& Rows);

class TData;
// The same for channel Channel of Data.
std::vector<double> HistogramValues(const TData& Data, int Channel, const THistogramRows& Rows);

struct THistogramStats {
    int Points = 0;
    double Maximum = 0;
    double Minimum = 0;
    double Range = 0;
    double Mean = 0;
    double Median = 0;
    bool HasMode = false;
    double Mode = 0;
    double StdDev = 0;
    double Variance = 0;
    bool Sorted = false;  // the values were sorted (not when all lie within 1e-8)
};

// Statistics of Values; sorts them ascending in place unless their range is below 1e-8.
THistogramStats ComputeHistogramStats(std::vector<double>& Values);

// The special-bin rules of a window's histogram setting; series numbers from 1.
struct THistogramRules {
    bool Heading = false;
    int HeadingFirst = 6, HeadingLast = 7;
    bool Tilt = false;
    int TiltFirst = 3, TiltLast = 5;
    bool Quality = false;
    int QualityFirst = 0, QualityLast = 0;
};
THistogramRules HistogramRules(int HistogramSetting);

// One series' bin edits as typed (empty until first shown).
struct TBin {
    bool User = false;
    QString Bins;
    QString Minimum;
    QString Maximum;
};

struct TBinCount {
    int Count = 0;
    double Upper = 0;
    double Lower = 0;
    QString Label;
    double Height = 0;  // percent of Points, or the count for quality bins
};

struct THistogram {
    std::vector<TBinCount> Bins;
    bool Counts = false;  // quality bins: heights are counts, not percentages
    QString AxisTitle = QStringLiteral("Points(%)");
};

// The bins of series SeriesNumber (from 1). Values as ComputeHistogramStats left them.
THistogram ComputeHistogram(std::span<const double> Values, const THistogramStats& Stats, int Decimals,
                            int SeriesNumber, const THistogramRules& Rules, const TBin& Bin);

// "###0." + Decimals "0" (halves away from zero), "###0" for none, with the data-file format's
// decimal separator.
QString HistogramNumber(int Decimals, double Value);

struct THistogramLabels {
    QString Max, Min, Range, Points, Mean, Median, Mode, StdDev, Variance;
};
THistogramLabels HistogramLabels(const THistogramStats& Stats, int Decimals);

// The report's data row, less the two pictures.
struct THistogramReportRow {
    QString AppTitle;
    QString FileName;
    QString TimeRange;
    QString DataRangeFrom;
    QString DataRangeTo;
    THistogramLabels Labels;
};
THistogramReportRow HistogramReportRow(const QString& AppTitle, const QString& FileName,
                                       std::span<const double> Times, const THistogramRows& Rows,
                                       const THistogramStats& Stats, int Decimals);

// A bin edit's text for a series limit (plain float text).
QString HistogramLimitText(double Value);
