// The histogram dialog offscreen: series choice, bin edits kept per series, the bars and labels,
// and the window's "Histogram Window" on the zoomed part of a chart.
#include "views/ui/HistogramDialog.h"

#include "ViewsTestData.h"
#include "support/RecordingPresenter.h"
#include "views/ui/DataChart.h"
#include "views/ui/ReportProject.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <qcustomplot.h>

using namespace ViewsTest;

namespace {

// Three columns of ten rows: 0..9, 10 times 5, and 100..109 with row 4 missing.
std::shared_ptr<TData> Table() {
    std::vector<double> a, b, c;
    for (int r = 0; r < 10; ++r) {
        a.push_back(r);
        b.push_back(5);
        c.push_back(r == 4 ? Gap : 100 + r);
    }
    return MakeTable({a, b, c});
}

std::vector<THistogramSeries> List(bool firstActive) {
    return {{0, "A", Qt::red, firstActive}, {1, "B", Qt::green, true}, {2, "C", Qt::blue, true}};
}

double BarSum(const THistogramDialog1& d) {
    double sum = 0;
    for (auto it = d.Series1->data()->constBegin(); it != d.Series1->data()->constEnd(); ++it)
        sum += it->value;
    return sum;
}

} // namespace

TEST(HistogramDialogTest, SeriesChoiceAndBinEdits) {
    THistogramDialog1 d;
    bool ran = false;
    d.SetRunner([&](THistogramDialog1& dlg) -> int {
        ran = true;
        // The inactive first series is disabled; the first active one is chosen.
        EXPECT_FALSE(dlg.RadioItems[0]->isEnabled());
        EXPECT_TRUE(dlg.RadioItems[1]->isChecked());
        EXPECT_TRUE(dlg.RadioGroup1->isEnabled());
        EXPECT_EQ(dlg.SelectedSeries(), 2);
        // Series B: ten times 5; empty edits fill from the series, Bins with "5".
        EXPECT_EQ(dlg.PointsLabel->text(), "Points: 10");
        EXPECT_EQ(dlg.ModeLabel->text(), "Mode: 5,0");
        EXPECT_EQ(dlg.BinsEdit->text(), "5");
        EXPECT_EQ(dlg.MinEdit->text(), "5");
        EXPECT_EQ(dlg.MaxEdit->text(), "5");
        EXPECT_TRUE(dlg.DefaultRdo->isChecked());
        EXPECT_FALSE(dlg.BinsEdit->isEnabled());
        EXPECT_DOUBLE_EQ(BarSum(dlg), 100);

        // Series C: row 4 missing; 100..109 without 104.
        dlg.ChooseSeries(3);
        EXPECT_EQ(dlg.PointsLabel->text(), "Points: 9");
        EXPECT_EQ(dlg.MinEdit->text(), "100");
        EXPECT_EQ(dlg.MaxEdit->text(), "109");
        dlg.UserRdo->click();
        EXPECT_TRUE(dlg.BinsEdit->isEnabled());
        // Two user bins 100..110: 100..105 holds 100-103 and 105 (5), 105..110 holds 106-109 (4).
        dlg.MaxEdit->setText("110");
        dlg.BinsEdit->setText("2");
        if (dlg.Histogram().Bins.size() != 2u) {
            ADD_FAILURE() << "two user bins expected";
            return QDialog::Rejected;
        }
        EXPECT_EQ(dlg.Histogram().Bins[0].Count, 5);
        EXPECT_EQ(dlg.Histogram().Bins[1].Count, 4);
        EXPECT_EQ(dlg.Histogram().Bins[0].Label, "100,0 - 105,0");
        // A bin count that is no number: no bars, the statistics still show.
        dlg.BinsEdit->setText("x");
        EXPECT_TRUE(dlg.Histogram().Bins.empty());
        EXPECT_EQ(dlg.PointsLabel->text(), "Points: 9");
        dlg.BinsEdit->setText("2");

        // Back to B: its edits come back without raising their handlers (C's settings stay).
        dlg.ChooseSeries(2);
        EXPECT_EQ(dlg.MaxEdit->text(), "5");
        EXPECT_TRUE(dlg.DefaultRdo->isChecked());
        EXPECT_FALSE(dlg.MinEdit->isEnabled());
        EXPECT_FALSE(dlg.BinSettings()[1].User);
        EXPECT_EQ(dlg.BinSettings()[2].Maximum, "110");
        dlg.ChooseSeries(3);
        EXPECT_TRUE(dlg.UserRdo->isChecked());
        EXPECT_EQ(dlg.BinsEdit->text(), "2");
        EXPECT_EQ(dlg.Histogram().Bins.size(), 2u);
        // Each series was gathered and sorted once, however often it was rebinned.
        EXPECT_EQ(dlg.Recomputations(), 2);
        return QDialog::Accepted;
    });
    EXPECT_TRUE(d.Execute("/d/A.DAT", Table(), At(0), At(9), List(false), 0, {1, 1, 1}));
    EXPECT_TRUE(ran);

    // One series: the group is disabled.
    d.SetRunner([](THistogramDialog1& dlg) -> int {
        EXPECT_FALSE(dlg.RadioGroup1->isEnabled());
        EXPECT_EQ(dlg.SelectedSeries(), 1);
        // The bin settings of the last opening are gone.
        EXPECT_EQ(dlg.BinSettings().size(), 1u);
        EXPECT_FALSE(dlg.BinSettings()[0].User);
        return QDialog::Rejected;
    });
    EXPECT_FALSE(d.Execute("/d/A.DAT", Table(), At(0), At(9), {{0, "A", Qt::red, true}}, 0, {0}));
}

TEST(HistogramDialogTest, ChartWindowShowsTheZoomedPart) {
    auto data = Table();
    data->AddSeriesLine(0, "A", 0xff, 0, "a", 0);
    data->AddSeriesLine(1, "B", 0xff00, 0, "b", 2);
    data->AddSeriesLine(2, "C", 0xff0000, 0, "c", 1);
    TDataChart chart(data, false);
    chart.resize(900, 500);
    ASSERT_TRUE(chart.HistogramButton->isEnabled());
    chart.Chart()->xAxis->setRange(At(2), At(6));  // rows 2..6
    int runs = 0;
    chart.SetHistogramRunner([&](THistogramDialog1& dlg) -> int {
        ++runs;
        EXPECT_EQ(dlg.windowTitle(), "Histogram and data statistics");
        EXPECT_EQ(dlg.PointsLabel->text(), "Points: 5");
        EXPECT_EQ(dlg.MaxLabel->text(), "Max: 6");  // series A, 0 decimals
        const THistogramReportRow row = dlg.ReportRow();
        EXPECT_EQ(row.DataRangeFrom, "3");
        EXPECT_EQ(row.DataRangeTo, "7");
        dlg.ChooseSeries(3);  // row 4 missing
        EXPECT_EQ(dlg.PointsLabel->text(), "Points: 4");
        EXPECT_DOUBLE_EQ(BarSum(dlg), 100);
        return QDialog::Accepted;
    });
    chart.HistogramButton->click();
    EXPECT_EQ(runs, 1);

    // A window without series has no histogram.
    auto empty = std::make_shared<TData>();
    TDataChart none(empty, false);
    EXPECT_FALSE(none.HistogramButton->isEnabled());
}

TEST(HistogramDialogTest, PrintGivesAOnePagePdfWithTheBars) {
    QTemporaryDir dir;
    const QString pdf = dir.path() + "/histogram.pdf";
    TReportProject::SetOutputChooser([&](QWidget*) -> std::optional<TReportOutput> {
        TReportOutput out;
        out.Destination = TReportOutput::File;
        out.FileName = pdf;
        return out;
    });
    THistogramDialog1 d;
    THistogramReportRow row;
    d.SetRunner([&](THistogramDialog1& dlg) -> int {
        row = dlg.ReportRow();
        dlg.PrintButton->click();
        return QDialog::Accepted;
    });
    d.Execute("/d/A.DAT", Table(), At(0), At(9), List(true), 0, {1, 1, 1});
    TReportProject::SetOutputChooser({});
    EXPECT_EQ(row.FileName, "File name: /d/A.DAT");
    EXPECT_EQ(row.Labels.Points, "Points: 10");
    EXPECT_EQ(row.Labels.Mean, "Mean: 4,5");  // (0 + ... + 9) / 10
    EXPECT_EQ(row.DataRangeFrom, "1");
    EXPECT_EQ(row.DataRangeTo, "10");
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 1)
        << "one page";
    EXPECT_GE(bytes.count("/Subtype /Image"), 1) << "the bar chart";
}

TEST(HistogramDialogTest, UnwritablePdfIsReported) {
    auto presenter = RecordingPresenter::Install();
    TReportProject::SetOutputChooser([](QWidget*) -> std::optional<TReportOutput> {
        TReportOutput out;
        out.Destination = TReportOutput::File;
        out.FileName = "/nonexistent-folder/x/histogram.pdf";
        return out;
    });
    THistogramDialog1 d;
    d.SetRunner([](THistogramDialog1& dlg) -> int {
        dlg.PrintButton->click();
        return QDialog::Accepted;
    });
    d.Execute("/d/A.DAT", Table(), At(0), At(9), List(true), 0, {1, 1, 1});
    TReportProject::SetOutputChooser({});
    ASSERT_EQ(presenter->CallCount(), 1u);
    EXPECT_TRUE(presenter->Calls()[0].Text.contains("/nonexistent-folder/x/histogram.pdf"));
}
