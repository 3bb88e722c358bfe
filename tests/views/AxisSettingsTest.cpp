// The axis dialog offscreen and the chart window's axis click.
#include "views/ui/AxisSettings.h"

#include "ViewsTestData.h"
#include "support/RecordingPresenter.h"
#include "views/ui/DataChart.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <qcustomplot.h>

using namespace ViewsTest;

namespace {

// Drives the axis dialog with no user at it: a runner set through SetRunner clicks the boxes and
// buttons, and Answer supplies what would be typed into the input boxes. A RecordingPresenter,
// installed first, collects the messages for comparison. The first test runs a dialog of its own
// over a TAxisState, while the second goes through a chart's AxisClicked. That path uses the
// dialog AxisSettingsDlg() hands out by reference, so a fitting runner has to be in place before
// each click.
std::shared_ptr<TData> Table() {
    auto d = MakeTable({{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}});
    d->AddAxisLine(0, "Temp", 0xff, false);
    d->AddSeriesLine(0, "T", 0xff, 0, "t", 1);
    return d;
}

// Answers the input boxes in turn.
void Answer(TAxisSettingsDlg& d, std::vector<QString> answers) {
    // The dialog asks after Answer has returned, so the lambda shares ownership of the queue.
    // Copies of the lambda also draw from the same queue.
    auto queue = std::make_shared<std::vector<QString>>(std::move(answers));
    d.SetInput([queue](const QString&, const QString&, QString& text) {
        // Once the answers run out a further prompt gets false, since front() on an empty vector
        // is undefined.
        if (queue->empty())
            return false;
        text = queue->front();
        queue->erase(queue->begin());
        return true;
    });
}

} // namespace

// A refused text still lands in the label: the Change buttons report the problem but do not roll
// back, so OK has to check the texts again.
TEST(AxisSettingsTest, ChangeButtonsKeepTheTypedText) {
    auto presenter = RecordingPresenter::Install();
    TAxisSettingsDlg d;
    TAxisState axis{"Temp", false, true, true, true, 20, 10, true};
    QString label = "Measurement time:";
    d.SetRunner([&](TAxisSettingsDlg& dlg) -> int {
        EXPECT_EQ(dlg.windowTitle(), "Axis Settings");
        EXPECT_EQ(dlg.TitleEdit->text(), "Temp");
        EXPECT_EQ(dlg.MaxLabel->text(), "20");
        EXPECT_FALSE(dlg.ChangeMaxButton->isEnabled());
        EXPECT_FALSE(dlg.GridlinesChk->isVisible());
        dlg.AutomaticCheck->click();
        EXPECT_TRUE(dlg.ChangeMaxButton->isEnabled());
        EXPECT_FALSE(dlg.AutoMaxCheck->isChecked());
        Answer(dlg, {"5", "abc"});
        // 5 lies below the current minimum of 10, which gives the first message.
        dlg.ChangeMaxButtonClick();
        EXPECT_EQ(dlg.MaxLabel->text(), "5");
        dlg.ChangeMinButtonClick();
        EXPECT_EQ(dlg.MinLabel->text(), "abc");
        // OK with an unreadable minimum: the message and the dialog stays open.
        dlg.OkBtnClick();
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        // The earlier answers are used up, so a new queue is set. A minimum of 1 fits the maximum
        // of 5 and adds no message.
        Answer(dlg, {"1"});
        dlg.ChangeMinButtonClick();
        dlg.TitleEdit->setText("Water");
        dlg.OkBtnClick();
        return dlg.result();
    });
    ASSERT_TRUE(d.Run(axis, false, label));
    const auto calls = presenter->Calls();
    // One message each from changing the maximum, changing the minimum and the first OK. The size
    // is asserted because the lines below index into the list.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].Text, "Maximum value must be greater than or equal to minimum value!");
    EXPECT_EQ(calls[1].Text, "'abc' is not a valid floating point value!");
    EXPECT_EQ(calls[2].Text, "'abc' is not a valid floating point value!");
    EXPECT_EQ(calls[0].Caption, "");
    EXPECT_EQ(axis.Title, "Water");
    EXPECT_FALSE(axis.Automatic);
    EXPECT_EQ(axis.Max, 5);
    EXPECT_EQ(axis.Min, 1);
    // The new title went to axis.Title and left the time-axis label alone.
    EXPECT_EQ(label, "Measurement time:");
}

TEST(AxisSettingsTest, ChartAxisClick) {
    auto presenter = RecordingPresenter::Install();
    TDataChart chart(Table(), false);
    chart.resize(900, 500);
    QCPAxis* axis = chart.CustomAxis(0);
    ASSERT_NE(axis, nullptr);
    const QCPRange before = axis->range();
    TAxisSettingsDlg& dlg = AxisSettingsDlg();

    // An unreadable maximum: nothing applied, neither title nor scaling nor range.
    dlg.SetRunner([](TAxisSettingsDlg& d) -> int {
        d.TitleEdit->setText("Changed");
        d.AutomaticCheck->click();
        Answer(d, {"x"});
        d.ChangeMaxButtonClick();
        d.OkBtnClick();
        // After the refused OK the dialog is still open, so the runner reports Rejected, as if the
        // user had given up.
        return d.result() == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected;
    });
    chart.AxisClicked(axis);
    EXPECT_EQ(chart.Setup().Axes[0].Caption, "Temp");
    EXPECT_TRUE(chart.AxisAutomatic(axis));
    EXPECT_EQ(axis->range(), before);
    // The Change button reports 'x' once and OK reports it again.
    ASSERT_GE(presenter->CallCount(), 2u);
    EXPECT_EQ(presenter->Calls().back().Text, "'x' is not a valid floating point value!");

    // Unchecking "Automatic" and OK fixes the axis at its current limits.
    dlg.SetRunner([](TAxisSettingsDlg& d) -> int {
        d.AutomaticCheck->click();
        d.OkBtnClick();
        return d.result();
    });
    chart.AxisClicked(axis);
    EXPECT_FALSE(chart.AxisAutomatic(axis));
    // Compared with a tolerance because the dialog holds the limits as label texts, and a trip
    // through text can alter the last digits.
    EXPECT_NEAR(axis->range().lower, before.lower, 1e-9);
    EXPECT_NEAR(axis->range().upper, before.upper, 1e-9);
    chart.Unzoom();  // automatic again
    EXPECT_TRUE(chart.AxisAutomatic(axis));

    // The bottom axis edits the time-axis label, which heads the rebuilt title.
    dlg.SetRunner([](TAxisSettingsDlg& d) -> int {
        EXPECT_EQ(d.TitleEdit->text(), "Measurement time:");
        d.TitleEdit->setText("Logged:");
        d.OkBtnClick();
        return d.result();
    });
    chart.AxisClicked(chart.Chart()->xAxis);
    EXPECT_EQ(chart.Setup().TimeAxisLabel, "Logged:");
    // An immediate replot rebuilds the title before the next line reads it; a queued one would
    // come too late.
    chart.Chart()->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_TRUE(chart.Chart()->xAxis->label().startsWith("Logged:")) << chart.Chart()->xAxis->label().toStdString();
    // The dialog outlives this test, so its runner is removed to keep it from answering for a
    // later one.
    dlg.SetRunner({});
}
