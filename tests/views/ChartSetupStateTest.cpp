// What the "##" lines make of a chart, and the value table over a data table.
#include "views/ChartSetupState.h"
#include "views/DataTableModel.h"

#include "ViewsTestData.h"
#include "core/LoggerType.h"

#include <gtest/gtest.h>

using namespace ViewsTest;

// The pressure-correction file of model 2: two axes and two series with one decimal.
TEST(ChartSetupStateTest, PressureCorrectionLines) {
    TData d;
    // Fields are separated by tabs. The second Series line reads as series 1, title Pcorbin-Pbin,
    // clBlack, axis 1, column caption Pdiff, 1 decimal.
    for (const char* line : {"##\tAxis\t0\tPcorbin\tclBlue\tFalse", "##\tAxis\t1\tPcorbin-Pbin\tclBlack\tTrue",
                             "##\tSeries\t0\tPcorbin\tclBlue\t0\tPcbin\t1",
                             "##\tSeries\t1\tPcorbin-Pbin\tclBlack\t1\tPdiff\t1", "##\tChart\t5T0123BPD\t",
                             "##\tHistogram Setting\t3"})
        d.AddHeaderLine(QString::fromUtf8(line));
    d.AddRecorderLine(5, KvoBrivoNr, 123);
    TChartSetupState s(2);
    d.ApplyChartSetup(s);
    // Has to follow the set-up lines, because a series' axis number can only be checked once the
    // axes are known.
    s.ResolveAxes();
    ASSERT_EQ(s.Axes.size(), 2u);
    EXPECT_EQ(s.Axes[0].Caption, u"Pcorbin");
    EXPECT_EQ(s.Axes[0].Color, 0xFF0000);  // clBlue as $00BBGGRR
    EXPECT_FALSE(s.Axes[0].Inverted);
    EXPECT_EQ(s.Axes[1].Caption, u"Pcorbin-Pbin");
    EXPECT_EQ(s.Axes[1].Color, 0);
    EXPECT_TRUE(s.Axes[1].Inverted);
    EXPECT_EQ(s.Series[1].Title, u"Pcorbin-Pbin");
    EXPECT_EQ(s.Series[1].AxisId, 1);
    EXPECT_EQ(s.ColumnCaptions, (std::vector<QString>{"Pcbin", "Pdiff"}));
    EXPECT_EQ(s.SeriesDecimals, (std::vector<int>{1, 1}));
    EXPECT_EQ(s.Title1, u"5T0123BPD");
    // Nothing follows the Chart line's last tab, so the second title is empty.
    EXPECT_EQ(s.Title2, u"");
    EXPECT_EQ(s.TypeIndex, 2);
    EXPECT_EQ(s.HistogramSetting, 3);
    // No line here sets the pasteurisation note or the time-axis label, so both show their
    // defaults.
    EXPECT_FALSE(s.PuNoteActive);
    EXPECT_EQ(s.TimeAxisLabel, u"Measurement time:");
}

TEST(ChartSetupStateTest, UnknownIdsAndBadDecimals) {
    // The argument is the number of data columns, hence three decimals entries below whatever
    // series numbers are set.
    TChartSetupState s(3);
    s.SetAxis(0, "A", 1, false);
    s.SetAxis(5, "nowhere", 2, true);  // adds an axis, sets none up
    s.SetSeries(0, "s0", 3, 1, "c0", "x");
    s.SetSeries(1, "s1", 4, 9, "c1", "3");
    s.SetSeries(7, "unknown", 5, 0, "c7", "1");  // no such column
    s.ResolveAxes();
    // Number 5 is not used as an index: the new axis is appended as number 1, giving two axes
    // rather than six.
    ASSERT_EQ(s.Axes.size(), 2u);
    EXPECT_FALSE(s.Axes[1].Configured);
    // The unreadable "x" falls back to 2 decimals, "3" is taken as 3, and the column never set up
    // has 0.
    EXPECT_EQ(s.SeriesDecimals, (std::vector<int>{2, 3, 0}));
    // Axis 1 exists, even though it is not configured, so the series keeps it.
    EXPECT_EQ(s.Series[0].AxisId, 1);
    EXPECT_EQ(s.Series[1].AxisId, 0);  // axis 9 does not exist
    EXPECT_EQ(s.Series[2].AxisId, 0);  // never set up

    // Without any axis, axis 0 is made for the series.
    TChartSetupState bare(1);
    bare.ResolveAxes();
    ASSERT_EQ(bare.Axes.size(), 1u);
    EXPECT_EQ(bare.Series[0].AxisId, 0);
}

TEST(ChartSetupStateTest, PasteurisationNoteAndCaption) {
    TChartSetupState s(1);
    s.SetPuSettings("62.5", "15.3", "12", "Maximum Co2 (g/l): 5.1");
    EXPECT_TRUE(s.PuNoteActive);
    // The values come in the order temperature, result, time. Lines are joined by a bare \r, and
    // the fourth text is appended as it stands.
    EXPECT_EQ(s.PuNote, QStringLiteral("Reference temperature  (\u00B0C): 62.5\rPasteurisation results (PU): 15.3\r"
                                       "Pasteurisation time   (min): 12\rMaximum Co2 (g/l): 5.1"));
    EXPECT_EQ(ChartCaption("/data/rec 5/5T0123.DAT"), u"Chart \"5T0123.DAT (/data/rec 5)\"");
}

TEST(DataTableModelTest, ReadsTheTableInPlaceUpToItsLastRefresh) {
    auto d = MakeTable({{1.234, Gap, 3}, {10, 20, 30}});
    TDataTableModel model(d);
    model.SetColumns({"Temp", "Press"}, {2, 0});
    ASSERT_EQ(model.rowCount(), 3);
    // Three fixed columns, the row marker, Number and Time, come before the two data columns, so
    // data column c is model column c + 3.
    ASSERT_EQ(model.columnCount(), 5);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), u"Number");
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), u"Time");
    EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), u"Temp");
    EXPECT_EQ(model.CellText(0, 1), u"1");
    EXPECT_EQ(model.CellText(0, 2), u"2024-03-01 00:00:00");
    // 1.234 at the 2 decimals given to SetColumns; the second column has 0 decimals, so 30 shows
    // without a comma.
    EXPECT_EQ(model.CellText(0, 3), u"1,23");
    EXPECT_EQ(model.CellText(1, 3), u"");  // missing
    EXPECT_EQ(model.CellText(2, 4), u"30");
    // Column 0 holds the marker, and only the current row shows it.
    model.SetCurrentRow(1);
    EXPECT_EQ(model.CellText(1, 0), u"\u25B6");
    EXPECT_EQ(model.CellText(0, 0), u"");

    const std::optional<double> row[] = {4.0, 40.0};
    d->AddRow(4, row, At(3));
    // Cells are read from the live table, but the row count stays as of the last Refresh, so the
    // added row does not appear yet.
    EXPECT_EQ(model.rowCount(), 3);  // until the refresh
    model.Refresh();
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.CellText(3, 3), u"4,00");
}

TEST(DataTableModelTest, EmptyTableShowsOneRowOfNA) {
    auto d = MakeTable({{}, {}});
    TDataTableModel model(d);
    // The table has no rows, yet the model reports one to hold the placeholders.
    ASSERT_EQ(model.rowCount(), 1);
    // Starts at 1 because column 0 is the marker, not a value.
    for (int c = 1; c < model.columnCount(); ++c)
        EXPECT_EQ(model.CellText(0, c), u"N/A") << c;
}
