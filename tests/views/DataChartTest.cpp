// The chart-and-table window offscreen: a large synthetic file, zoom through the buttons, the
// cursor and the table, statistics, menus, Save Window Data, editing and printing.
#include "views/ui/DataChart.h"

#include "ViewsTestData.h"
#include "platform/AppError.h"
#include "support/RecordingPresenter.h"
#include "support/SyntheticDataFile.h"
#include "support/TestFiles.h"
#include "views/DataTableModel.h"
#include "views/ui/ChartColors.h"
#include "views/ui/ChartEditDialog.h"
#include "views/ui/ChartPreview.h"
#include "views/ui/DataSeriesPlottable.h"
#include "core/Formatting.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPrinter>
#include <QScrollBar>
#include "views/ui/DataGrid.h"
#include <QTemporaryDir>
#include <QToolButton>
#include <qcustomplot.h>

using namespace ViewsTest;

namespace {

void settle() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

QCPRange bottom(TDataChart* c) {
    return c->Chart()->xAxis->range();
}

// Pixel columns strictly between the times From and To hold no pixel of Color inside the plot.
int pixelsOfColorBetween(TDataChart* c, QColor color, double from, double to) {
    c->Chart()->replot(QCustomPlot::rpImmediateRefresh);
    const QImage image = c->Chart()->toPixmap(c->Chart()->width(), c->Chart()->height()).toImage();
    const QRect plot = c->Chart()->axisRect()->rect();
    const int x0 = static_cast<int>(std::ceil(c->Chart()->xAxis->coordToPixel(from))) + 2;
    const int x1 = static_cast<int>(std::floor(c->Chart()->xAxis->coordToPixel(to))) - 2;
    int count = 0;
    for (int x = std::max(x0, plot.left()); x <= std::min(x1, plot.right()); ++x)
        for (int y = plot.top() + 1; y < plot.bottom(); ++y)
            if (image.pixelColor(x, y) == color)
                ++count;
    return count;
}

void mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button) {
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

// 300,000 rows read back from a written file: count, first and last row, axes, caption, a visible
// break, zoom and unzoom through the buttons and the mouse, and a one-page PDF.
TEST(DataChartTest, LargeFileZoomBreakAndPrint) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/5T0123.DAT";
    QString error;
    ASSERT_TRUE(Synthetic::WriteFile(path, 300000, &error)) << error.toStdString();
    std::shared_ptr<TData> data = Synthetic::ReadFile(path, &error);
    ASSERT_TRUE(data) << error.toStdString();
    ASSERT_EQ(data->RowCount(), 300000);
    ASSERT_EQ(data->ChannelCount(), 2);
    EXPECT_EQ(data->GetMeasNr(0), 1u);
    EXPECT_EQ(data->GetMeasNr(299999), 300000u);
    EXPECT_NEAR(data->GetTimes()[0], Synthetic::RowTime(0), 1e-8);
    EXPECT_NEAR(data->GetTimes()[299999], Synthetic::RowTime(299999), 1e-8);
    EXPECT_EQ(data->GetChannelValues(0)[0], *Synthetic::Value(0, 0));
    EXPECT_EQ(data->GetChannelValues(1)[299999], *Synthetic::Value(1, 299999));

    QMdiArea area;
    area.resize(1600, 1000);
    area.show();
    TDataChart* chart = ShowDataChart(&area, data, false);
    ASSERT_TRUE(chart);
    ASSERT_EQ(area.subWindowList().size(), 1);
    settle();
    EXPECT_EQ(chart->windowTitle(), QStringLiteral("Chart \"5T0123.DAT (%1)\"").arg(QFileInfo(dir.path()).absoluteFilePath()));
    ASSERT_EQ(chart->CustomAxisCount(), 2);
    EXPECT_EQ(chart->CustomAxis(0)->label(), QStringLiteral("Temperature(\u00B0C)"));
    EXPECT_EQ(chart->CustomAxis(1)->label(), u"Pressure(Bar)");
    EXPECT_EQ(chart->Series(0)->pen().color(), QColor(255, 0, 0));  // ChannelColors[1]: $0000FF
    EXPECT_EQ(chart->Series(1)->pen().color(), QColor(0, 0, 255));  // ChannelColors[2]: $FF0000
    EXPECT_EQ(chart->Series(1)->valueAxis(), chart->CustomAxis(1));
    EXPECT_EQ(chart->TableModel()->rowCount(), 300000);
    EXPECT_EQ(chart->TableModel()->CellText(299999, 1), u"300000");
    EXPECT_EQ(chart->TableModel()->CellText(0, 3), u"10,00");
    EXPECT_EQ(chart->TableModel()->CellText(25000, 3), u"");  // missing
    // The 10-pixel offset before the first row reaches back into the day before.
    EXPECT_EQ(chart->Chart()->xAxis->label(), u"Measurement time: 2024-02-29 - 2024-03-04");
    ASSERT_TRUE(chart->ViewStack());
    EXPECT_EQ(chart->ViewStack()->GetCount(), 1);
    EXPECT_FALSE(chart->ZoomOutBtn->isEnabled());
    EXPECT_FALSE(chart->ZoomInBtn->isEnabled());
    const QCPRange full = bottom(chart);
    EXPECT_LT(full.lower, Synthetic::RowTime(0));
    EXPECT_GT(full.upper, Synthetic::RowTime(299999));

    // Channel 0 misses rows 25,000..25,099: with about 7 rows a pixel the gap spans ~14 pixels.
    chart->ChooseHorizontalGrid(-1);  // no red grid lines in the plot
    const QCustomPlot* plot = chart->Chart();
    const int x0 = static_cast<int>(plot->xAxis->coordToPixel(Synthetic::RowTime(20000)));
    const int x1 = static_cast<int>(plot->xAxis->coordToPixel(Synthetic::RowTime(30000)));
    const QRect plotRect = plot->axisRect()->rect();
    chart->ZoomRect(QRect(QPoint(x0, plotRect.top() + 1), QPoint(x1, plotRect.bottom() - 1)));
    const QCPRange zoom1 = bottom(chart);
    EXPECT_EQ(chart->ViewStack()->GetCount(), 2);
    EXPECT_TRUE(chart->ZoomOutBtn->isEnabled());
    // Snapped to the rows inside the rectangle (a pixel holds about 200 rows here).
    const auto& times = data->GetTimes();
    EXPECT_EQ(times[static_cast<std::size_t>(chart->Envelope().LowerRow(*data, zoom1.lower))], zoom1.lower);
    EXPECT_EQ(times[static_cast<std::size_t>(chart->Envelope().LowerRow(*data, zoom1.upper))], zoom1.upper);
    EXPECT_GT(zoom1.lower, Synthetic::RowTime(19500));
    EXPECT_LT(zoom1.upper, Synthetic::RowTime(30500));
    const QColor red(255, 0, 0);
    EXPECT_EQ(pixelsOfColorBetween(chart, red, Synthetic::RowTime(24999), Synthetic::RowTime(25100)), 0);
    EXPECT_GT(pixelsOfColorBetween(chart, red, Synthetic::RowTime(22000), Synthetic::RowTime(24000)), 0);

    // A second zoom by a mouse drag from the upper left to the lower right.
    const int m0 = static_cast<int>(plot->xAxis->coordToPixel(Synthetic::RowTime(24000)));
    const int m1 = static_cast<int>(plot->xAxis->coordToPixel(Synthetic::RowTime(26000)));
    QWidget* surface = chart->Chart();
    mouse(surface, QEvent::MouseButtonPress, QPoint(m0, plotRect.top() + 5), Qt::LeftButton);
    mouse(surface, QEvent::MouseMove, QPoint((m0 + m1) / 2, plotRect.center().y()), Qt::LeftButton);
    mouse(surface, QEvent::MouseButtonRelease, QPoint(m1, plotRect.bottom() - 5), Qt::LeftButton);
    const QCPRange zoom2 = bottom(chart);
    EXPECT_EQ(chart->ViewStack()->GetCount(), 3);
    EXPECT_LT(zoom2.size(), zoom1.size() / 3);
    EXPECT_EQ(pixelsOfColorBetween(chart, red, Synthetic::RowTime(24999), Synthetic::RowTime(25100)), 0);

    chart->ZoomOutBtn->click();
    EXPECT_EQ(bottom(chart), zoom1);
    EXPECT_TRUE(chart->ZoomInBtn->isEnabled());
    chart->ZoomInBtn->click();
    EXPECT_EQ(bottom(chart), zoom2);
    EXPECT_FALSE(chart->ZoomInBtn->isEnabled());
    chart->ChartPNav->click();  // unzoom: step 0, automatic ranges
    EXPECT_EQ(bottom(chart), full);
    EXPECT_EQ(chart->ViewStack()->GetCount(), 1);
    EXPECT_FALSE(chart->ZoomOutBtn->isEnabled());
    EXPECT_TRUE(chart->ZoomInBtn->isEnabled());

    // A drag to the upper left unzooms as well.
    chart->ZoomRect(QRect(QPoint(x0, plotRect.top() + 1), QPoint(x1, plotRect.bottom() - 1)));
    mouse(surface, QEvent::MouseButtonPress, QPoint(m1, plotRect.bottom() - 5), Qt::LeftButton);
    mouse(surface, QEvent::MouseButtonRelease, QPoint(m0, plotRect.top() + 5), Qt::LeftButton);
    EXPECT_EQ(bottom(chart), full);

    // Redrawing the whole file draws about four points per pixel column, not the rows.
    chart->Chart()->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_LE(chart->Series(0)->LastDrawnPoints(), 4 * (plotRect.width() + 2));

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = dir.path() + "/chart.pdf";
    printer.setOutputFileName(pdf);
    ASSERT_TRUE(PrintChart(chart->Chart(), printer));
    const QByteArray bytes = ReadFileBytes(pdf);
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 1)
        << "one page";
}

TEST(DataChartTest, CursorTableAndNavigation) {
    auto data = MakeTable({{1, 2, Gap, 4, 5, 6, 7, 8, 9, 10}, {5, 5, 5, 5, 5, 5, 5, 5, 5, 5}});
    TDataChart chart(data, false);
    chart.resize(900, 500);
    chart.show();
    settle();
    EXPECT_EQ(chart.CursorRow(), 0);
    chart.SelectTableRow(6);
    EXPECT_EQ(chart.CursorRow(), 6);
    EXPECT_EQ(chart.TableModel()->CurrentRow(), 6);
    EXPECT_EQ(chart.Table()->CurrentRow(), 6);
    chart.NavigationNext->click();
    EXPECT_EQ(chart.CursorRow(), 7);
    chart.NavigationLast->click();
    EXPECT_EQ(chart.CursorRow(), 9);
    chart.NavigationNext->click();
    EXPECT_EQ(chart.CursorRow(), 9);
    chart.NavigationFirst->click();
    chart.NavigationPrior->click();
    EXPECT_EQ(chart.CursorRow(), 0);
    // The cursor snaps to the nearest row and selects its table row.
    chart.MoveCursorToTime(At(3.4));
    EXPECT_EQ(chart.CursorRow(), 3);
    EXPECT_EQ(chart.Table()->CurrentRow(), 3);

    // A row outside the window scrolls the time axis to it.
    chart.ZoomRect(QRect(QPoint(static_cast<int>(chart.Chart()->xAxis->coordToPixel(At(-0.4))), 10),
                         QPoint(static_cast<int>(chart.Chart()->xAxis->coordToPixel(At(3.4))), 200)));
    EXPECT_EQ(bottom(&chart), QCPRange(At(0), At(3)));
    chart.SelectTableRow(8);
    EXPECT_NEAR(bottom(&chart).upper, At(8), 1e-9);
    EXPECT_NEAR(bottom(&chart).lower, At(5), 1e-9);
    EXPECT_EQ(chart.CursorRow(), 8);

    // Statistics over rows 5..8 of channel 0: 6, 7, 8, 9; no decimals without a series line,
    // so the average 7.5 reads 8.
    EXPECT_EQ(chart.GroupBox1->title(), u"Time-Window Statistics for ");
    chart.ChooseHorizontalGrid(0);
    EXPECT_EQ(chart.MaxLabel->text(), u"Max: 9 at  00:00:08 ");
    EXPECT_EQ(chart.MinLabel->text(), u"Min: 6 at  00:00:05 ");
    EXPECT_EQ(chart.AveLabel->text(), u"Average: 8");
}

TEST(DataChartTest, RefreshGrowsTableAndCursorFollowsOnlyFromTheLastRow) {
    auto data = MakeTable({{1, 2, 3}});
    TDataChart chart(data, false);
    chart.resize(800, 400);
    chart.show();
    settle();
    chart.SelectTableRow(2);
    const std::optional<double> v = 4.0;
    data->AddRow(4, std::span(&v, 1), At(3));
    EXPECT_EQ(chart.TableModel()->rowCount(), 3);  // until the refresh
    chart.RefreshFromData();
    EXPECT_EQ(chart.TableModel()->rowCount(), 4);
    EXPECT_EQ(chart.CursorRow(), 3);
    EXPECT_EQ(chart.Envelope().Stats(*data, 0, 0, 3).Max, 4);
    chart.SelectTableRow(1);
    data->AddRow(5, std::span(&v, 1), At(4));
    chart.RefreshFromData();
    EXPECT_EQ(chart.CursorRow(), 1);
    EXPECT_EQ(chart.TableModel()->rowCount(), 5);
}

TEST(DataChartTest, EmptyAndSingleRowData) {
    auto empty = MakeTable({{}});
    TDataChart none(empty, false);
    none.show();
    settle();
    EXPECT_EQ(none.TableModel()->rowCount(), 1);
    EXPECT_EQ(none.TableModel()->CellText(0, 2), u"N/A");
    EXPECT_EQ(none.MaxLabel->text(), u"Max: ");
    EXPECT_EQ(none.CursorRow(), -1);

    auto one = MakeTable({{7.5}});
    TDataChart single(one, false);
    single.resize(600, 400);
    single.show();
    settle();
    single.Chart()->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_EQ(single.Series(0)->LastDrawnPoints(), 1);
    const QCPRange r = bottom(&single);
    EXPECT_TRUE(r.contains(At(0)));
    // Fewer than two rows inside: the rectangle's range stays, a step is still pushed.
    single.ZoomRect(QRect(QPoint(50, 20), QPoint(300, 200)));
    EXPECT_EQ(single.ViewStack()->GetCount(), 2);
    EXPECT_TRUE(single.ZoomOutBtn->isEnabled());
}

TEST(DataChartTest, BadSetUpLineOpensNoWindow) {
    auto data = MakeTable({{1, 2}});
    data->AddHeaderLine("##\tAxis\tzero\tTemp\tclRed\tFalse");
    QMdiArea area;
    EXPECT_THROW(ShowDataChart(&area, data, false), AppError);
    EXPECT_TRUE(area.subWindowList().isEmpty());
    EXPECT_EQ(data.use_count(), 1);  // the table is released
}

TEST(DataChartTest, MenusFitAndTableModes) {
    auto data = MakeTable({{1, 2, 3, 40, 5, 6}, {10, 20, 30, 40, 50, 60}});
    data->AddAxisLine(0, "A", ChannelColors[1], false);
    data->AddAxisLine(1, "B", ChannelColors[2], true);
    data->AddSeriesLine(0, "S0", ChannelColors[1], 0, "c0", 1);
    data->AddSeriesLine(1, "S1", ChannelColors[2], 1, "c1", 0);
    data->AddPUSettingsLine("62", "15", "12", "");
    TDataChart chart(data, true);
    chart.resize(1000, 500);
    chart.show();
    settle();
    EXPECT_TRUE(chart.PointsBtn->isChecked());
    EXPECT_TRUE(chart.CustomAxis(1)->rangeReversed());
    EXPECT_TRUE(chart.CustomAxis(0)->grid()->visible());
    EXPECT_TRUE(chart.SeriesBtn->isEnabled());
    EXPECT_TRUE(chart.HistogramButton->isEnabled());
    EXPECT_TRUE(chart.TemplatesButton->isEnabled());
    EXPECT_EQ(chart.Setup().PuNote.count(u'\r'), 3);

    QMenu* menu = chart.HorizontalGridMenu();
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[0]->text(), u"Off");
    EXPECT_EQ(menu->actions()[2]->text(), u"S1");
    menu->actions()[2]->trigger();
    EXPECT_EQ(chart.StatisticsSeries(), 1);
    EXPECT_FALSE(chart.CustomAxis(0)->grid()->visible());
    EXPECT_TRUE(chart.CustomAxis(1)->grid()->visible());
    EXPECT_EQ(chart.CustomAxis(1)->grid()->pen().color(), QColor(0, 0, 255));
    EXPECT_EQ(chart.GroupBox1->title(), u"Time-Window Statistics for S1");
    EXPECT_TRUE(chart.HorizGridBtn->isChecked());

    chart.ChooseVerticalGrid(GridWeek);
    EXPECT_FALSE(chart.AutoTimeIncrement());
    EXPECT_TRUE(chart.TimeStep().ExactSteps);
    EXPECT_TRUE(chart.Chart()->xAxis->grid()->visible());
    chart.ChooseVerticalGrid(GridOff);
    EXPECT_TRUE(chart.AutoTimeIncrement());
    EXPECT_FALSE(chart.Chart()->xAxis->grid()->visible());
    EXPECT_FALSE(chart.VertGridBtn->isChecked());

    // Fit each axis to the visible present values of rows 2..4.
    chart.ZoomRect(QRect(QPoint(static_cast<int>(chart.Chart()->xAxis->coordToPixel(At(1.5))), 5),
                         QPoint(static_cast<int>(chart.Chart()->xAxis->coordToPixel(At(4.5))), 300)));
    chart.ToolButton1->click();
    EXPECT_EQ(chart.CustomAxis(0)->range(), QCPRange(3, 40));
    EXPECT_EQ(chart.CustomAxis(1)->range(), QCPRange(30, 50));

    // Table modes: full width first; a drag beyond it is capped; hidden leaves a sliver.
    settle();
    const int full = chart.FullTableWidth();
    EXPECT_FALSE(chart.TableFullBtn->isEnabled());
    chart.DragSplitterTo(full + 300);
    EXPECT_EQ(chart.UserTableWidth(), full);
    EXPECT_FALSE(chart.TableUserBtn->isEnabled());
    chart.TableHideBtn->click();
    EXPECT_LE(chart.TableWidth(), 2);
    chart.TableFullBtn->click();
    settle();
    const int fitted = chart.FullTableWidth();
    chart.SetTableColumnShown(3, false);
    const int without = chart.FullTableWidth();
    EXPECT_LT(without, fitted);
    EXPECT_EQ(chart.TableWidth(), without);  // Full mode follows
    // Shown again one pixel wide; the next paint widens it to its text.
    chart.SetTableColumnShown(3, true);
    EXPECT_EQ(chart.Table()->ColumnWidth(3), 1);
    chart.Table()->viewport()->repaint();
    settle();
    EXPECT_GT(chart.Table()->ColumnWidth(3), 10);
    EXPECT_GT(chart.FullTableWidth(), without);
}

TEST(DataChartTest, SaveWindowDataRefusesTheSourceAndCopiesTheWindow) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/1$T0123.DAT";
    QString error;
    ASSERT_TRUE(Synthetic::WriteFile(path, 100, &error));
    auto data = Synthetic::ReadFile(path, &error);
    ASSERT_TRUE(data);
    const QByteArray before = ReadFileBytes(path);
    auto presenter = RecordingPresenter::Install();
    TDataChart chart(data, false);
    chart.resize(900, 500);
    chart.show();
    settle();
    const double half = 0.5 / 86400;
    chart.ZoomRect(
        QRect(QPoint(static_cast<int>(chart.Chart()->xAxis->coordToPixel(Synthetic::RowTime(10) - half)), 5),
              QPoint(static_cast<int>(chart.Chart()->xAxis->coordToPixel(Synthetic::RowTime(19) + half)), 300)));
    QStringList offered;
    const QString target = dir.path() + "/window.DAT";
    chart.SetSaveFileChooser([&](const QString& proposed) {
        offered << proposed;
        return offered.size() == 1 ? path : target;  // the source first, then another file
    });
    chart.SaveWindowData->click();
    ASSERT_EQ(offered.size(), 2);
    EXPECT_EQ(offered[0], dir.path() + "/2$T0123.DAT");
    ASSERT_EQ(presenter->CallCount(), 1u);
    EXPECT_EQ(presenter->Calls()[0].Text, u"The source file cannot be the target.");
    EXPECT_EQ(ReadFileBytes(path), before);
    const QStringList lines = QString::fromLatin1(ReadFileBytes(target)).split("\r\n", Qt::SkipEmptyParts);
    QStringList rows;
    for (const QString& l : lines)
        if (!l.startsWith('#'))
            rows << l;
    ASSERT_EQ(rows.size(), 10);
    EXPECT_TRUE(rows.first().startsWith("11\t"));
    EXPECT_TRUE(rows.last().startsWith("20\t"));
    ResetMessagePresenter();
}

TEST(DataChartTest, EditChartChangesSeriesAxesAndTitle) {
    auto data = MakeTable({{1, 2, 3}, {4, 5, 6}});
    data->AddAxisLine(0, "A", ChannelColors[1], false);
    data->AddSeriesLine(0, "S0", ChannelColors[1], 0, "c0", 1);
    data->AddSeriesLine(1, "S1", ChannelColors[2], 0, "c1", 1);
    data->AddChartLine("One", "Two");
    TDataChart chart(data, false);
    chart.show();
    settle();
    chart.SetEditRunner([](TChartEditDialog& d) {
        EXPECT_EQ(d.windowTitle(), u"Edit chart");
        EXPECT_EQ(d.Title2->text(), u"Two");
        d.SetColorChooser([](const QColor&) { return QColor(0, 128, 0); });
        d.SeriesBox->setCurrentIndex(1);
        d.SeriesTitle->setText("Renamed");
        d.SeriesColor->click();
        d.SeriesVisible->setChecked(false);
        d.AxisTitle->setText("Axis A");
        d.AxisInverted->setChecked(true);
        d.Title1->setText("New title");
        return true;
    });
    chart.EditBtn->click();
    EXPECT_EQ(chart.Series(1)->name(), u"Renamed");
    EXPECT_EQ(chart.Series(1)->pen().color(), QColor(0, 128, 0));
    EXPECT_FALSE(chart.Series(1)->visible());
    EXPECT_EQ(chart.Series(0)->name(), u"S0");
    EXPECT_EQ(chart.CustomAxis(0)->label(), u"Axis A");
    EXPECT_TRUE(chart.CustomAxis(0)->rangeReversed());
    EXPECT_EQ(chart.Setup().Title1, u"New title");
    EXPECT_EQ(chart.Setup().Series[1].Color, TColorFromColor(QColor(0, 128, 0)));
}

// The pasteurisation box covers what lies under it (a curve through the plot's upper right corner
// leaves no pixel inside it), holds its three lines and no empty fourth, and no text runs out of
// its frame.
TEST(DataChartTest, PasteurisationBoxIsOpaqueAndSizedToItsText) {
    // Up to the top at once, then along it in a zigzag: through the box's rows, beside and under it.
    std::vector<double> rising;
    for (int r = 0; r < 200; ++r)
        rising.push_back(r < 10 ? r * 20 : 190 + (r % 2) * 9);
    auto data = MakeTable({rising});
    data->AddAxisLine(0, "A", ChannelColors[1], false);
    data->AddSeriesLine(0, "S0", ChannelColors[1], 0, "c0", 0);
    data->AddPUSettingsLine("60", "36,67", "12,0", "");
    TDataChart chart(data, false);
    chart.resize(700, 400);
    chart.show();
    settle();
    chart.TableHideBtn->click();
    settle();
    QCustomPlot* plot = chart.Chart();
    QCPItemText* box = nullptr;
    for (int i = 0; i < plot->itemCount(); ++i)
        if (auto* t = qobject_cast<QCPItemText*>(plot->item(i)))
            box = t;
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->visible());
    EXPECT_EQ(box->text(), u"Reference temperature  (\u00B0C): 60\nPasteurisation results (PU): 36,67\n"
                           u"Pasteurisation time   (min): 12,0");
    plot->replot(QCustomPlot::rpImmediateRefresh);
    const QRect frame = QRectF(box->topLeft->pixelPosition(), box->bottomRight->pixelPosition()).toAlignedRect();
    // Three lines of text and the padding, within a pixel or two of rounding.
    const QFontMetrics metrics(box->font());
    const QRect text = metrics.boundingRect(0, 0, 0, 0, Qt::TextDontClip | Qt::AlignLeft, box->text());
    EXPECT_NEAR(frame.height(), text.height() + box->padding().top() + box->padding().bottom(), 3);
    EXPECT_LT(frame.height(), 4 * metrics.lineSpacing());

    const QImage image = plot->toPixmap(plot->width(), plot->height()).toImage();
    const QColor curve = chart.Series(0)->pen().color();
    // The curve runs under the box: beside it, in the box's rows, and not inside.
    int beside = 0, inside = 0;
    for (int y = frame.top() + 2; y < frame.bottom() - 1; ++y) {
        for (int x = plot->axisRect()->left(); x < frame.left() - 1; ++x)
            beside += image.pixelColor(x, y) == curve;
        for (int x = frame.left() + 2; x < frame.right() - 1; ++x)
            inside += image.pixelColor(x, y) == curve;
    }
    EXPECT_GT(beside, 0) << "the curve passes the box's rows";
    EXPECT_EQ(inside, 0) << "the curve shows through the box";
    // Dark text pixels stay inside the frame: none in the three columns right of it.
    int outside = 0;
    for (int y = frame.top(); y <= frame.bottom(); ++y)
        for (int x = frame.right() + 2; x <= frame.right() + 4; ++x)
            outside += image.pixelColor(x, y).lightness() < 100;
    EXPECT_EQ(outside, 0);
}

// A table without rows (a data file with none, or an online window before its first sample) has
// no times: the axis title is the label alone and there are no ticks; its pasteurisation box
// waits for rows. The first row brings the date, the ticks and the box.
TEST(DataChartTest, ATableWithoutRowsShowsNoTimesAndNoPasteurisation) {
    auto data = MakeTable({{}});
    data->AddPUSettingsLine("60", "36,67", "12,0", "");
    TDataChart chart(data, false);
    chart.resize(700, 400);
    chart.show();
    settle();
    QCustomPlot* plot = chart.Chart();
    plot->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_EQ(plot->xAxis->label(), u"Measurement time:");
    EXPECT_TRUE(plot->xAxis->tickVector().isEmpty());
    EXPECT_TRUE(plot->xAxis->tickVectorLabels().isEmpty());
    QCPItemText* box = nullptr;
    for (int i = 0; i < plot->itemCount(); ++i)
        if (auto* t = qobject_cast<QCPItemText*>(plot->item(i)))
            box = t;
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->visible());

    const std::optional<double> v = 1.0;
    data->AddRow(1, std::span(&v, 1), At(3600));
    data->AddRow(2, std::span(&v, 1), At(3601));
    chart.RefreshFromData();
    plot->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_EQ(plot->xAxis->label(), u"Measurement time: 2024-03-01");
    EXPECT_FALSE(plot->xAxis->tickVector().isEmpty());
    EXPECT_TRUE(box->visible());
}

// The value axes write decimals with the data-file format's separator, as the table and the
// statistics do, and follow a change of it.
TEST(DataChartTest, ValueAxesUseTheDataFilesDecimalSeparator) {
    auto data = MakeTable({{17.25, 17.5, 17.75, 18.0, 18.5}});
    data->AddAxisLine(0, "A", ChannelColors[1], false);
    data->AddSeriesLine(0, "S0", ChannelColors[1], 0, "c0", 2);
    TDataChart chart(data, false);
    chart.resize(700, 400);
    chart.show();
    settle();
    QCPAxis* axis = chart.CustomAxis(0);
    ASSERT_NE(axis, nullptr);
    ASSERT_EQ(DataFileFormat().DecimalSeparator, u',');
    chart.Chart()->replot(QCustomPlot::rpImmediateRefresh);
    const QStringList comma = axis->tickVectorLabels().toList();
    EXPECT_TRUE(std::any_of(comma.begin(), comma.end(), [](const QString& l) { return l.contains(u','); }))
        << comma.join(u' ').toStdString();
    for (const QString& l : comma)
        EXPECT_FALSE(l.contains(u'.')) << l.toStdString();
    EXPECT_EQ(chart.TableModel()->CellText(0, 3), u"17,25");

    TDataFileFormat dot = CopyDataFileFormat();
    dot.DecimalSeparator = u'.';
    SetDataFileFormat(dot);
    chart.Chart()->replot(QCustomPlot::rpImmediateRefresh);
    const QStringList point = axis->tickVectorLabels().toList();
    ResetDataFileFormat();
    EXPECT_TRUE(std::any_of(point.begin(), point.end(), [](const QString& l) { return l.contains(u'.'); }))
        << point.join(u' ').toStdString();
    for (const QString& l : point)
        EXPECT_FALSE(l.contains(u',')) << l.toStdString();
}

// The table opens on its first row, selected and in sight. An online window's table keeps the
// newest row in sight as rows arrive, until the user scrolls away from it; scrolled back to the
// end, it follows again.
TEST(DataChartTest, TableOpensOnItsFirstRowAndFollowsNewRowsUntilScrolledAway) {
    std::vector<double> many;
    for (int r = 0; r < 500; ++r)
        many.push_back(r);
    TDataChart file(MakeTable({many}), false);
    file.resize(900, 500);
    file.show();
    settle();
    EXPECT_EQ(file.Table()->CurrentRow(), 0);
    EXPECT_EQ(file.Table()->TopRow(), 0) << "row 1 in sight";
    EXPECT_GT(file.Table()->VisibleRows(), 5);

    auto data = MakeTable({{}});
    TDataChart online(data, false);
    online.resize(900, 500);
    online.show();
    settle();
    TDataGrid* table = online.Table();
    uint32_t n = 0;
    auto addRows = [&](int Count) {
        for (int i = 0; i < Count; ++i) {
            const std::optional<double> v = static_cast<double>(n);
            data->AddRow(n + 1, std::span(&v, 1), At(n));
            ++n;
            online.RefreshFromData();
        }
        settle();
    };
    addRows(60);
    ASSERT_GT(60, table->VisibleRows());
    EXPECT_EQ(table->TopRow() + table->VisibleRows(), 60) << "the newest row at the bottom";
    // The user scrolls up: the table stays where the user put it.
    table->verticalScrollBar()->setValue(10);
    addRows(5);
    EXPECT_EQ(table->TopRow(), 10);
    // Back at the end: it follows again.
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
    addRows(5);
    EXPECT_EQ(table->TopRow() + table->VisibleRows(), 70);
}
