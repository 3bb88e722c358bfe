// The chart window's four tools as a user reaches them after a retrieval: start, model, port,
// Connect with its automatic retrieval against the simulated recorder (measuring preset), then
// the histogram with its printout, a template saved and loaded on a second window of the same
// file, an axis click and the series list; File > Print through the previewer to a PDF. Under a
// display with PANTRELL_ARTIFACTS set, the histogram dialog and the print preview are saved as
// pictures and the printed PDF is kept.
#include "app/StartUp.h"
#include "app/ui/Main.h"
#include "conversion/Data.h"
#include "core/CurrentLogger.h"
#include "core/LoggerType.h"
#include "recsim/Presets.h"
#include "core/Formatting.h"
#include "support/ModalAnswers.h"
#include "support/PdfWords.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"
#include "support/WindowTest.h"
#include "views/ui/ActiveSeriesList.h"
#include "views/ui/AxisSettings.h"
#include "views/ui/DataChart.h"
#include "views/ui/DataGrid.h"
#include "views/ui/GMTChartTemplateDialog.h"
#include "views/ui/HistogramDialog.h"
#include "views/ui/ReportProject.h"
#include "recorder/Recorder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetricsF>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <optional>
#include <qcustomplot.h>
#include <vector>

namespace {


int DataLineCount(const QString& FileName) {
    int count = 0;
    for (const QString& l : QString::fromLatin1(ReadFileBytes(FileName)).split(QStringLiteral("\r\n")))
        if (!l.isEmpty() && !l.startsWith(u'#'))
            ++count;
    return count;
}

class ChartToolsEndToEndTest : public WindowTest {
protected:
    void TearDown() override {
        TReportProject::SetOutputChooser({});
        AxisSettingsDlg().SetRunner({});
        WindowTest::TearDown();
    }

    // Start, model 2, the port, Connect with the automatic retrieval: one chart window.
    void ConnectAndRetrieve() {
        recsim::PresetOptions options = RecorderOptions();
        options.memoryBytes = 3000;
        UseSimulatedRecorder(recsim::Preset::Measuring, options);
        OpenProgram(QStringLiteral("/dev/simulated"));
        ASSERT_FALSE(HasFatalFailure());
        Connect();
        ASSERT_TRUE(CurrentRecorder().RecorderOnline);
        ASSERT_EQ(Charts().size(), 1u);
    }
};

TEST_F(ChartToolsEndToEndTest, HistogramTemplatesAxisAndSeriesListAfterARetrieval) {
    VirtualClockScope clock;
    ConnectAndRetrieve();
    TDataChart* chart = Charts().front();
    const QString mid = Form().State.Files.MidFileName;
    const int rows = DataLineCount(mid.left(mid.size() - 4) + ".DAT");
    ASSERT_GT(rows, 0);
    for (QToolButton* b : {chart->SeriesBtn, chart->HistogramButton, chart->TemplatesButton})
        EXPECT_TRUE(b->isEnabled()) << b->toolTip().toStdString();
    chart->Unzoom();

    // "Histogram Window": every converted row, bars adding up to 100 %, and a printout.
    const QString pdf = dir.filePath("histogram.pdf");
    TReportProject::SetOutputChooser([pdf](QWidget*) -> std::optional<TReportOutput> {
        TReportOutput out;
        out.Destination = TReportOutput::File;
        out.FileName = pdf;
        return out;
    });
    bool shown = false;
    chart->SetHistogramRunner([&](THistogramDialog1& d) -> int {
        shown = true;
        const int channel = d.SelectedSeries() - 1;
        EXPECT_EQ(d.PointsLabel->text(),
                  "Points: " + QString::number(rows - chart->Data()->GetMissingCount(channel)));
        double sum = 0;
        for (auto it = d.Series1->data()->constBegin(); it != d.Series1->data()->constEnd(); ++it)
            sum += it->value;
        EXPECT_NEAR(sum, 100, 1e-9);
        d.PrintButton->click();
        const QString artifacts = qEnvironmentVariable("PANTRELL_ARTIFACTS");
        if (!artifacts.isEmpty() && QGuiApplication::platformName() != u"offscreen") {
            QDir().mkpath(artifacts);
            d.show();
            QCoreApplication::processEvents();
            d.Chart1->replot(QCustomPlot::rpImmediateRefresh);
            EXPECT_TRUE(d.grab().save(artifacts + "/histogram-dialog.png"));
        }
        return QDialog::Accepted;
    });
    chart->HistogramButton->click();
    ASSERT_TRUE(shown);
    EXPECT_EQ(chart->Data()->RowCount(), rows);
    EXPECT_TRUE(ReadFileBytes(pdf).startsWith("%PDF"));

    // An axis click: a new title, the axis fixed.
    QCPAxis* axis = chart->CustomAxis(0);
    ASSERT_NE(axis, nullptr);
    AxisSettingsDlg().SetRunner([](TAxisSettingsDlg& d) -> int {
        d.TitleEdit->setText("From the end-to-end test");
        d.AutomaticCheck->click();
        d.OkBtnClick();
        return d.result();
    });
    chart->AxisClicked(axis);
    EXPECT_FALSE(chart->AxisAutomatic(axis));
    EXPECT_EQ(chart->Setup().Axes[0].Caption, "From the end-to-end test");

    // Templates: saved here ...
    chart->SetTemplatesRunner([](TGMTChartTemplates& d) -> int {
        d.SaveRunner = [](TChartTemplateSaveDialog1& s) -> int {
            s.DescriptionInputEdit->setText("End to end");
            return QDialog::Accepted;
        };
        d.SaveButtonClick();
        EXPECT_EQ(d.TemplateListBox->count(), 1);
        return QDialog::Accepted;
    });
    chart->TemplatesButton->click();

    // ... and loaded on a second window of the same file (View > Data Trend and Table > "Current").
    OpenMenu("DataTrend1");
    QAction* current = Action("ViewCurrentDAT");
    ASSERT_NE(current, nullptr);
    current->trigger();
    ASSERT_EQ(Charts().size(), 2u);
    TDataChart* second = Charts().back();
    EXPECT_NE(second->Setup().Axes[0].Caption, "From the end-to-end test");
    second->SetTemplatesRunner([](TGMTChartTemplates& d) -> int {
        EXPECT_EQ(d.TemplateListBox->count(), 1);
        d.Select(0);
        EXPECT_EQ(d.DescriptionLabel->text(), "Description: End to end");
        d.LoadButtonClick();
        return QDialog::Accepted;
    });
    second->TemplatesButton->click();
    EXPECT_EQ(second->Setup().Axes[0].Caption, "From the end-to-end test");
    EXPECT_EQ(second->Data()->RowCount(), rows);

    // The series list hides the column of a series switched off.
    second->SetSeriesListRunner([](TActiveSeriesListForm& f) -> int {
        f.ChartListBox1->item(0)->setCheckState(Qt::Unchecked);
        f.LockColumnsChk->setChecked(true);
        return QDialog::Accepted;
    });
    second->SeriesBtn->click();
    EXPECT_FALSE(second->Setup().Series[0].Active);
    EXPECT_TRUE(second->Table()->IsColumnHidden(3));
}

// File > Print with the chart window active opens the previewer; its Print writes the chart to a
// PDF at 1200 dpi whose texts have their on-screen point size. Under a display with
// PANTRELL_ARTIFACTS set, the previewer is kept as a picture and the PDF beside it.
TEST_F(ChartToolsEndToEndTest, FilePrintPreviewsThenPrintsTheChartToPdf) {
    VirtualClockScope clock;
    ConnectAndRetrieve();
    TDataChart* chart = Charts().front();
    for (QMdiSubWindow* w : Form().Workspace->subWindowList())
        if (w->widget() == chart) {
            Form().Workspace->setActiveSubWindow(w);
            w->resize(900, 600);
        }
    // The table hidden (once the window has settled), so that the chart is wider than tall.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    chart->TableHideBtn->click();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    ASSERT_GT(chart->Chart()->width(), chart->Chart()->height());
    ASSERT_TRUE(Action("Print1")->isEnabled());
    const QString artifacts = qEnvironmentVariable("PANTRELL_ARTIFACTS");
    const bool keep = !artifacts.isEmpty() && QGuiApplication::platformName() != u"offscreen";
    if (keep)
        QDir().mkpath(artifacts);
    const QString pdf = keep ? artifacts + "/chart-print.pdf" : dir.filePath("chart-print.pdf");
    QFile::remove(pdf);

    bool previewed = false;
    bool printed = false;
    AnswerModalWhen(
        QString(), [](QWidget* w) { return qobject_cast<QPrintPreviewDialog*>(w) != nullptr; },
        [&](QWidget* w) {
            auto* preview = qobject_cast<QPrintPreviewDialog*>(w);
            previewed = true;
            QPrinter* printer = preview->printer();
            EXPECT_EQ(printer->pageLayout().orientation(), QPageLayout::Landscape) << "the chart is wider than tall";
            for (int i = 0; i < 10; ++i)
                QCoreApplication::processEvents();
            if (keep) {
                EXPECT_TRUE(preview->grab().save(artifacts + "/chart-print-preview.png"));
            }
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setResolution(1200);
            printer->setOutputFileName(pdf);
            // The previewer's Print opens the print dialog, set to the PDF file: its Print.
            AnswerModalWhen(
                QString(), [](QWidget* d) { return qobject_cast<QPrintDialog*>(d) != nullptr; },
                [&printed](QWidget* d) {
                    printed = true;
                    qobject_cast<QDialog*>(d)->accept();
                });
            QAction* print = nullptr;
            for (QAction* a : preview->findChildren<QAction*>())
                if (a->text() == u"Print")
                    print = a;
            ASSERT_NE(print, nullptr);
            print->trigger();
        },
        30000, true);
    Action("Print1")->trigger();
    ASSERT_TRUE(previewed);
    ASSERT_TRUE(printed);

    QString error;
    const std::vector<TPdfPage> pages = ReadPdfWords(pdf, error);
    ASSERT_EQ(pages.size(), 1u) << error.toStdString();
    const TPdfPage& page = pages[0];
    EXPECT_GT(page.Size.width(), page.Size.height());
    const QRectF paper(QPointF(0, 0), page.Size);
    for (const TPdfWord& w : page.Words)
        EXPECT_TRUE(paper.contains(w.Box)) << w.Text.toStdString();
    // The bottom axis title at its point size: ascent and descent of its font in points.
    const QFont font = chart->Chart()->xAxis->labelFont();
    QFont probe = font;
    probe.setPixelSize(1000);
    const double height = font.pointSizeF() * QFontMetricsF(probe).height() / 1000.0;
    const QRectF title = PdfTextBox(page, chart->Chart()->xAxis->label().section(u' ', 0, 1));
    ASSERT_FALSE(title.isEmpty()) << chart->Chart()->xAxis->label().toStdString();
    EXPECT_NEAR(title.height(), height, 0.1 * height);
    EXPECT_FALSE(PdfTextBox(page, QStringLiteral("Pasteurisation results (PU):")).isEmpty()) << "the box is printed";
}

} // namespace
