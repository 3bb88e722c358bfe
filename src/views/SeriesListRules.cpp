/*
 * Sets the active flags in bulk, then turns the accepted flags into a cursor series and one column
 * flag per series.
 */
#include "views/SeriesListRules.h"

void ApplySeriesListAction(TSeriesListAction Action, std::vector<bool>& Active) {
    for (std::size_t i = 0; i < Active.size(); ++i)
        Active[i] = Action == TSeriesListAction::All ? true : Action == TSeriesListAction::None ? false : !Active[i];
}

TSeriesListResult SeriesListOk(const std::vector<bool>& Active, bool OnlyActiveColumns, int CursorSeries) {
    TSeriesListResult r;
    r.CursorSeries = CursorSeries;
    for (std::size_t i = 0; i < Active.size(); ++i) {
        // Later hits overwrite earlier ones: flags 1, 0, 1 give cursor 2.
        if (Active[i])
            r.CursorSeries = static_cast<int>(i);
        r.ColumnShown.push_back(!OnlyActiveColumns || Active[i]);
    }
    return r;
}
