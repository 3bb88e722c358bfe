#pragma once
// The chart's time axis: the label format and increment chosen from the visible span, the
// vertical-gridline choices, the tick times and the axis title. Times are TDateTime days;
// texts use the fixed system format record, never the process locale.
#include "platform/DateTime.h"

#include <QString>
#include <functional>
#include <vector>

struct TTimeStep {
    QString Format;        // FormatDateTime pattern of the labels
    double Increment = 0;  // days
    bool ExactSteps = false;  // calendar steps: weeks from Monday, months, years
    enum Calendar { None, Week, Month, Year } Unit = None;
};

// The automatic label format and increment for a visible span of SpanDays.
TTimeStep AutoTimeStep(double SpanDays);

// The vertical-gridlines menu, by item tag.
enum TVerticalGrid { GridOff = 0, GridMinute = 1, GridHour = 2, GridDay = 3, GridWeek = 4, GridMonth = 5, GridAuto = 6,
                     GridYear = 7 };
struct TGridChoice {
    bool AutoIncrement = true;  // the automatic table decides
    bool GridVisible = true;
    TTimeStep Step;             // when not automatic
};
TGridChoice VerticalGridChoice(int Tag);

// Tick times within Min..Max: multiples of the increment, or calendar boundaries for exact steps.
// At most MaxTicks (every n-th step only, n a round multiple, when there would be more).
std::vector<double> TimeTicks(double Min, double Max, const TTimeStep& Step, int MaxTicks = 200);

// The ticks of a time axis PixelLength pixels long. The step's increment is the smallest step:
// where labels of every step would overlap, only every n-th step is labelled (and gridded), n the
// smallest round multiple (5 s, 30 min, 6 h, 2 months ...) whose labels keep at least MinGap
// pixels apart; LabelWidth gives the pixel width of a label text. The steps between are sub-ticks
// while they are at least MinSubTickGap pixels apart.
struct TTimeAxisTicks {
    std::vector<double> Ticks;     // labelled
    std::vector<QString> Labels;   // the step's format, one per tick
    std::vector<double> SubTicks;  // the unlabelled steps between
    int Every = 1;                 // n
};
TTimeAxisTicks TimeAxisTicks(double Min, double Max, const TTimeStep& Step, double PixelLength,
                             const std::function<double(const QString&)>& LabelWidth, double MinGap = 2,
                             double MinSubTickGap = 4, int MaxTicks = 200);

// Label + " " + the minimum's date, and " - " + the maximum's date when it falls on another day.
QString BottomAxisTitle(const QString& Label, double Min, double Max);

// The time-axis title is left alone for the single-column data of the sonic model.
bool KeepsBottomAxisTitle(int TypeIndex, int ChannelCount);
