// The series list: its pop-up actions, ticks that switch series at once, and what OK and
// Cancel do to the chart window's cursor and table columns.
#include "views/ui/ActiveSeriesList.h"

#include "ViewsTestData.h"
#include "views/ui/DataChart.h"
#include "views/ui/DataGrid.h"
#include "views/ui/DataSeriesPlottable.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QMenu>
#include <QToolButton>

using namespace ViewsTest;

TEST(SeriesListTest, ActionsAndOkRule) {
    std::vector<bool> a{true, false, true};
    ApplySeriesListAction(TSeriesListAction::Invert, a);
    EXPECT_EQ(a, (std::vector<bool>{false, true, false}));
    ApplySeriesListAction(TSeriesListAction::All, a);
    EXPECT_EQ(a, (std::vector<bool>{true, true, true}));
    ApplySeriesListAction(TSeriesListAction::None, a);
    EXPECT_EQ(a, (std::vector<bool>{false, false, false}));

    struct Case {
        const char* name;
        std::vector<bool> active;
        bool onlyActive;
        int cursor;
        std::vector<bool> shown;
    };
    const Case cases[] = {
        {"last active takes the cursor", {true, true, false}, false, 1, {true, true, true}},
        {"only active columns", {true, false, true}, true, 2, {true, false, true}},
        {"none active keeps the cursor", {false, false}, true, 7, {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TSeriesListResult r = SeriesListOk(c.active, c.onlyActive, 7);
        EXPECT_EQ(r.CursorSeries, c.cursor);
        EXPECT_EQ(r.ColumnShown, c.shown);
    }
}

TEST(SeriesListTest, ChartWindowSeriesList) {
    auto data = MakeTable({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    data->AddSeriesLine(0, "A", 0xff, 0, "a", 1);
    data->AddSeriesLine(1, "B", 0xff00, 0, "b", 1);
    data->AddSeriesLine(2, "C", 0xff0000, 0, "c", 1);
    TDataChart chart(data, false);
    chart.resize(1000, 500);
    ASSERT_TRUE(chart.SeriesBtn->isEnabled());

    // Cancel: the switches made stay, the column rule is not applied.
    chart.SetSeriesListRunner([&](TActiveSeriesListForm& f) -> int {
        EXPECT_EQ(f.windowTitle(), "Series List");
        EXPECT_EQ(f.ChartListBox1->count(), 3);
        f.ChartListBox1->item(1)->setCheckState(Qt::Unchecked);  // a tick switches at once
        EXPECT_FALSE(chart.Series(1)->visible());
        f.LockColumnsChk->setChecked(true);
        return QDialog::Rejected;
    });
    chart.SeriesBtn->click();
    EXPECT_FALSE(chart.Setup().Series[1].Active);
    EXPECT_FALSE(chart.Table()->IsColumnHidden(4));

    // OK with "Only show active table columns": B's column goes, C (last active) takes the cursor.
    chart.SetSeriesListRunner([&](TActiveSeriesListForm& f) -> int {
        EXPECT_EQ(f.ChartListBox1->item(1)->checkState(), Qt::Unchecked);
        f.LockColumnsChk->setChecked(true);
        return QDialog::Accepted;
    });
    const int fullBefore = chart.FullTableWidth();
    chart.SeriesBtn->click();
    EXPECT_TRUE(chart.Table()->IsColumnHidden(4));
    EXPECT_FALSE(chart.Table()->IsColumnHidden(3));
    EXPECT_FALSE(chart.Table()->IsColumnHidden(5));
    EXPECT_EQ(chart.CursorSeries(), 2);
    EXPECT_LT(chart.FullTableWidth(), fullBefore);

    // The pop-up menu: "Invert" then "All"; OK without the box shows every column again.
    chart.SetSeriesListRunner([&](TActiveSeriesListForm& f) -> int {
        const auto actions = f.PopupMenu->actions();
        EXPECT_EQ(actions[2]->text(), "Invert");
        actions[2]->trigger();
        EXPECT_EQ(f.Active(), (std::vector<bool>{false, true, false}));
        EXPECT_TRUE(chart.Series(1)->visible());
        EXPECT_FALSE(chart.Series(0)->visible());
        actions[1]->trigger();  // None
        EXPECT_EQ(f.Active(), (std::vector<bool>{false, false, false}));
        actions[0]->trigger();  // All
        EXPECT_EQ(f.ChartListBox1->item(0)->checkState(), Qt::Checked);
        return QDialog::Accepted;
    });
    chart.SeriesBtn->click();
    EXPECT_FALSE(chart.Table()->IsColumnHidden(4));
    EXPECT_TRUE(chart.Series(0)->visible());
}
