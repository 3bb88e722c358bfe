#pragma once
// The chart's time axis: the label format and increment chosen from the visible span, the
// vertical-gridline choices, the tick times and the axis title. Times are TDateTime days;
// texts use the fixed system format record, never the process locale.
#include "platform/DateTime.h"

#include <QString>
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
// At most MaxTicks (the increment is widened to fit).
std::vector<double> TimeTicks(double Min, double Max, const TTimeStep& Step, int MaxTicks = 200);

// Label + " " + the minimum's date, and " - " + the maximum's date when it falls on another day.
QString BottomAxisTitle(const QString& Label, double Min, double Max);

// The time-axis title is left alone for the single-column data of the sonic model.
bool KeepsBottomAxisTitle(int TypeIndex, int ChannelCount);
