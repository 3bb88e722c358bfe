#pragma once
// The series list's pop-up actions and what its OK does to the cursor and the table columns.
#include <vector>

enum class TSeriesListAction { All, None, Invert };
void ApplySeriesListAction(TSeriesListAction Action, std::vector<bool>& Active);

struct TSeriesListResult {
    int CursorSeries = 0;            // the last active series; unchanged when none is active
    std::vector<bool> ColumnShown;   // per series: its table column stays (width 1, widened on paint)
};
TSeriesListResult SeriesListOk(const std::vector<bool>& Active, bool OnlyActiveColumns, int CursorSeries);
