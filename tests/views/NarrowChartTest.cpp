// A chart window of four value axes made narrower and wider again: the plot inside its axes keeps
// TDataChart::MinPlotWidth and its curves at every width the window allows; the table gives way
// first, then the axes' spacing. With PANTRELL_ARTIFACTS set (a real X display in
// scripts/test.sh), the window 670 pixels wide is kept as a picture.
#include "views/ui/DataChart.h"

#include "ViewsTestData.h"
#include "views/ui/ChartColors.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QToolButton>
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <cmath>
#include <set>

using namespace ViewsTest;

namespace {

void settle() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// Two hours of a pasteurisation run, a row every 30 seconds, on four axes of long captions.
std::shared_ptr<TData> FourAxes() {
    auto d = std::make_shared<TData>();
    d->FileName = QDir::temp().filePath(QStringLiteral("5T0123.DAT"));
    d->SetChannelCount(4);
    for (int r = 0; r <= 240; ++r) {
        const double phase = r / 240.0;
        const double heat = std::sin(3.14159265 * phase);
        const std::optional<double> v[] = {
            std::round((20 + 52 * heat * heat) * 100) / 100, std::round((1.2 + 0.3 * phase) * 1000) / 1000,
            std::round((1234.5 + 100 * phase) * 10) / 10, std::round((3.6 - 0.1 * phase) * 1000) / 1000};
        d->AddRow(static_cast<uint32_t>(r + 1), v, At(30.0 * r));
    }
    d->AddChartLine(QStringLiteral("Pasteurisation run"), QStringLiteral("M1234"));
    const QString captions[] = {QStringLiteral("Temperature(\u00B0C)"), QStringLiteral("Pressure(bar)"),
                                QStringLiteral("Conductivity(mS/cm)"), QStringLiteral("Battery(V)")};
    for (int i = 0; i < 4; ++i) {
        d->AddAxisLine(i, captions[i], ChannelColors[static_cast<std::size_t>(i) + 1], false);
        d->AddSeriesLine(i, captions[i], ChannelColors[static_cast<std::size_t>(i) + 1], i, captions[i],
                         i == 3 ? 3 : 2);
    }
    d->AddPUSettingsLine(QStringLiteral("60"), QStringLiteral("36,67"), QStringLiteral("95,5"), QString());
    return d;
}

// Pixel columns of the plot (inside its axes) that hold a pixel of the colour of series 3, whose
// line falls gently from the upper left: clear of the pasteurisation box at the upper right.
int curveColumns(TDataChart& Chart) {
    QCustomPlot* plot = Chart.Chart();
    const QImage image = plot->toPixmap(plot->width(), plot->height()).toImage();
    const QRect inside = plot->axisRect()->rect();
    const QColor color = ColorFromTColor(ChannelColors[4]);
    std::set<int> columns;
    for (int x = std::max(inside.left(), 0); x <= inside.right() && x < image.width(); ++x)
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            if (image.pixelColor(x, y) == color)
                columns.insert(x);
    return static_cast<int>(columns.size());
}

} // namespace

TEST(NarrowChartTest, PlotKeepsItsWidthAtEveryWidthTheWindowAllows) {
    TDataChart chart(FourAxes(), false);
    chart.resize(1500, 600);
    chart.show();
    settle();
    ASSERT_EQ(chart.CustomAxisCount(), 4);
    chart.ChooseHorizontalGrid(-1); // no grid lines of an axis's colour in the plot
    QCustomPlot* plot = chart.Chart();
    const int full = chart.FullTableWidth();
    // Wide: the whole table (Full mode kept), the axes as drawn, the plot takes the rest.
    ASSERT_EQ(chart.TableWidth(), full);
    ASSERT_FALSE(chart.TableFullBtn->isEnabled());
    ASSERT_EQ(chart.AxesSpacing(), TDataChart::AxisSpacing);
    const int beside = plot->width() - plot->axisRect()->width(); // axes and margins
    const int frame = chart.width() - plot->width() - full;       // window margins, splitter handle
    ASSERT_GT(plot->axisRect()->width(), TDataChart::MinPlotWidth);
    ASSERT_GT(beside, 4 * 40) << "four axes with tick labels and titles";

    // The widest window that shows the table partly: plot + axes + frame + table = width.
    const int partly = TDataChart::MinPlotWidth + beside + frame + full - 1;
    // Below this the table is a sliver of one pixel and the axes close up.
    const int sliver = TDataChart::MinPlotWidth + beside + frame + 1;
    // Each axis gives up to AxisSpacing - TightAxisSpacing pixels: 4 * (24 - 6) = 72 in all.
    const int narrowest = sliver - 4 * (TDataChart::AxisSpacing - TDataChart::TightAxisSpacing);
    EXPECT_EQ(chart.minimumWidth(), narrowest);
    ASSERT_GT(partly, 900);
    ASSERT_LT(sliver, 670) << "the axes of this chart are wider than this test expects";

    const int min = TDataChart::MinPlotWidth;
    struct Case {
        int Asked;   // window width asked for
        int Width;   // the window's width
        int Table;   // the table's width
        int Spacing; // per axis
        int Plot;    // inside the axes
    };
    const Case cases[] = {
        {partly, partly, full - 1, 24, min},
        {900, 900, 900 - frame - beside - min, 24, min},
        {670, 670, 670 - frame - beside - min, 24, min},
        {sliver, sliver, 1, 24, min},
        // 10 pixels short: 3 from each of the four axes (12), so 2 more than the least plot.
        {sliver - 10, sliver - 10, 1, 21, min + 2},
        {narrowest, narrowest, 1, 6, min},
        {150, narrowest, 1, 6, min}, // the window allows no narrower
        {670, 670, 670 - frame - beside - min, 24, min},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "window " << c.Asked << " px wide");
        chart.resize(c.Asked, 600);
        settle();
        plot->replot(QCustomPlot::rpImmediateRefresh);
        EXPECT_EQ(chart.width(), c.Width);
        EXPECT_EQ(chart.TableWidth(), c.Table);
        EXPECT_EQ(chart.AxesSpacing(), c.Spacing);
        EXPECT_EQ(plot->axisRect()->width(), c.Plot);
        // The curve runs across the plot (10 pixels kept free at either end).
        EXPECT_GE(curveColumns(chart), c.Plot - 2 * 10 - 4);
        // The table stays in Full mode: it comes back whole once the window is wide again.
        EXPECT_FALSE(chart.TableFullBtn->isEnabled());
    }
    chart.resize(1500, 600);
    settle();
    plot->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_EQ(chart.TableWidth(), full);
    EXPECT_EQ(chart.AxesSpacing(), TDataChart::AxisSpacing);
    EXPECT_EQ(plot->axisRect()->width(), 1500 - frame - full - beside);
}

// A window too narrow for the table opens with it partly shown, in the partial mode; a drag that
// would squeeze the plot stops where the plot keeps its width.
TEST(NarrowChartTest, NarrowWindowOpensWithThePartialTableAndCapsADrag) {
    TDataChart chart(FourAxes(), false);
    chart.resize(670, 600);
    chart.show();
    settle();
    QCustomPlot* plot = chart.Chart();
    plot->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_EQ(plot->axisRect()->width(), TDataChart::MinPlotWidth);
    EXPECT_FALSE(chart.TableUserBtn->isEnabled()) << "partial mode";
    const int shown = chart.TableWidth();
    EXPECT_GT(shown, 1);
    EXPECT_LT(shown, chart.FullTableWidth());
    EXPECT_EQ(chart.UserTableWidth(), shown);

    chart.DragSplitterTo(shown + 100);
    settle();
    plot->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_EQ(chart.TableWidth(), shown);
    EXPECT_EQ(chart.UserTableWidth(), shown);
    EXPECT_EQ(plot->axisRect()->width(), TDataChart::MinPlotWidth);
    chart.DragSplitterTo(shown - 30);
    EXPECT_EQ(chart.TableWidth(), shown - 30);
    EXPECT_EQ(chart.UserTableWidth(), shown - 30);
}

// Under a display with PANTRELL_ARTIFACTS set (scripts/test.sh): the chart window 670 pixels wide
// in the workspace, kept as a picture to be looked at.
TEST(NarrowChartTest, PictureOfAWindow670PixelsWide) {
    const QString artifacts = qEnvironmentVariable("PANTRELL_ARTIFACTS");
    if (artifacts.isEmpty() || QGuiApplication::platformName() == u"offscreen")
        GTEST_SKIP() << "PANTRELL_ARTIFACTS not set or no display";
    ASSERT_TRUE(QDir().mkpath(artifacts));
    QMdiArea area;
    area.resize(900, 700);
    area.show();
    TDataChart* chart = ShowDataChart(&area, FourAxes(), false);
    auto* sub = qobject_cast<QMdiSubWindow*>(chart->parentWidget());
    ASSERT_NE(sub, nullptr);
    sub->setGeometry(0, 0, 670, 560);
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    chart->Chart()->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_EQ(sub->width(), 670);
    EXPECT_EQ(chart->Chart()->axisRect()->width(), TDataChart::MinPlotWidth);
    const QString file = artifacts + "/narrow-chart-window.png";
    ASSERT_TRUE(sub->grab().save(file));
    EXPECT_GT(QFileInfo(file).size(), 10000) << "a picture of a whole window, not an empty one";
}
