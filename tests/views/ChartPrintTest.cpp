// The chart printed to PDF at a printer's resolutions, read back as its reader sees it: the words
// on the page with their boxes (pdftotext) and the lines its content stream strokes. The page
// holds the whole chart, laid out on it, every text at the point size it has on screen, curves as
// wide as on screen under thinner grid lines, the boxes the screen shows and no cursor.
#include "views/ui/ChartPreview.h"
#include "views/ui/DataChart.h"

#include "ViewsTestData.h"
#include "app/DataFileReader.h"
#include "core/Formatting.h"
#include "support/PdfStrokes.h"
#include "support/PdfWords.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QPrinter>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>
#include <qcustomplot.h>

using namespace ViewsTest;

namespace {

void settle() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// The height pdftotext gives a word of Font is the font's ascent plus descent at its point size.
double WordHeightInPoints(const QFont& Font) {
    QFont probe = Font;
    probe.setPixelSize(1000);
    return Font.pointSizeF() * QFontMetricsF(probe).height() / 1000.0;
}

QCPTextElement* TitleOf(QCustomPlot* Chart) {
    for (QCPLayoutElement* e : Chart->plotLayout()->elements(true))
        if (auto* t = qobject_cast<QCPTextElement*>(e))
            return t;
    return nullptr;
}

QCPItemText* BoxOf(QCustomPlot* Chart) {
    for (int i = 0; i < Chart->itemCount(); ++i)
        if (auto* t = qobject_cast<QCPItemText*>(Chart->item(i)))
            return t;
    return nullptr;
}

TEST(ChartPrintTest, PageHoldsTheWholeChartWithItsTextsAtTheirPointSize) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        int Dpi;
        QSize Window;
        bool Landscape;
    };
    // Shapes of the chart widget once the table is hidden: wider than tall, then taller.
    const Case cases[] = {{300, {900, 500}, true}, {1200, {900, 500}, true}, {1200, {420, 800}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Dpi << " dpi, window " << c.Window.width() << "x" << c.Window.height());
        std::vector<double> temperature, pressure;
        for (int r = 0; r < 60; ++r) {
            temperature.push_back(20 + r * 0.75);
            pressure.push_back(1000 + (r % 7));
        }
        TDataChart chart(MakeTable({temperature, pressure}), false);
        chart.resize(c.Window);
        chart.show();
        settle();
        chart.TableHideBtn->click();
        chart.SetTitle(QStringLiteral("Printed chart title"), QString());
        chart.SetPuSettings(QStringLiteral("70,0"), QStringLiteral("12,5"), QStringLiteral("3,0"), QString());
        settle();
        QCustomPlot* plot = chart.Chart();
        QCPAxis* valueAxis = chart.CustomAxis(0);
        ASSERT_NE(valueAxis, nullptr);
        valueAxis->setLabel(QStringLiteral("Pressure (mbar)"));
        plot->replot(QCustomPlot::rpImmediateRefresh);
        ASSERT_EQ(plot->width() > plot->height(), c.Landscape) << plot->width() << "x" << plot->height();

        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(c.Dpi);
        const QString pdf = dir.filePath(QStringLiteral("chart-%1.pdf").arg(c.Dpi));
        printer.setOutputFileName(pdf);
        ASSERT_TRUE(PrintChart(plot, printer));
        QString error;
        const std::vector<TPdfPage> pages = ReadPdfWords(pdf, error);
        ASSERT_EQ(pages.size(), 1u) << error.toStdString();
        const TPdfPage& page = pages[0];
        EXPECT_EQ(page.Size.width() > page.Size.height(), c.Landscape);

        // Nothing cut at the paper's edge, and the chart spread over the page, not in a corner.
        const QRectF paper(QPointF(0, 0), page.Size);
        QRectF all;
        for (const TPdfWord& w : page.Words) {
            EXPECT_TRUE(paper.contains(w.Box)) << w.Text.toStdString();
            all = all.united(w.Box);
        }
        EXPECT_GT(all.width(), 0.75 * page.Size.width());
        EXPECT_GT(all.height(), 0.75 * page.Size.height());

        // Title, axis titles, a tick label and the pasteurisation box, each at its point size.
        QCPTextElement* title = TitleOf(plot);
        QCPItemText* box = BoxOf(plot);
        ASSERT_TRUE(title && box);
        const QString bottomTitle = plot->xAxis->label().section(u' ', 0, 1);
        const std::pair<QString, QFont> texts[] = {
            {QStringLiteral("Printed chart title"), title->font()},
            {bottomTitle, plot->xAxis->labelFont()},
            {valueAxis->label(), valueAxis->labelFont()},
            {QStringLiteral("00:00:30"), plot->xAxis->tickLabelFont()},
            {QStringLiteral("Pasteurisation results (PU): 12,5"), box->font()},
        };
        for (const auto& [text, font] : texts) {
            const QRectF found = PdfTextBox(page, text);
            ASSERT_FALSE(found.isEmpty()) << "not on the page: " << text.toStdString();
            // A value axis title runs upwards: its height is across the line.
            const double across = std::min(found.width(), found.height());
            EXPECT_NEAR(across, WordHeightInPoints(font), 0.1 * WordHeightInPoints(font))
                << text.toStdString() << " at " << font.pointSizeF() << " pt";
        }
        const QRectF titleBox = PdfTextBox(page, QStringLiteral("Printed chart title"));
        EXPECT_LT(titleBox.top(), all.top() + 5) << "the title heads the page";

        // The box keeps to the plot's upper right corner and covers a small part of it.
        const QRectF boxText = PdfTextBox(page, QStringLiteral("Reference temperature (\u00B0C): 70,0"))
                                   .united(PdfTextBox(page, QStringLiteral("Pasteurisation time (min): 3,0")));
        EXPECT_GT(boxText.left(), page.Size.width() / 2);
        EXPECT_LT(boxText.bottom(), page.Size.height() / 3);
        EXPECT_LT(boxText.width() * boxText.height(), 0.1 * all.width() * all.height());
    }
}

// A table whose curves and axes have colours of their own: a 1-pixel red curve on a green axis
// and a blue curve on an olive axis (3 pixels wide once the look says so).
std::shared_ptr<TData> ColouredTable() {
    std::vector<double> temperature, pressure;
    for (int r = 0; r < 60; ++r) {
        temperature.push_back(20 + r * 0.75);
        pressure.push_back(1000 + (r % 7));
    }
    auto data = MakeTable({temperature, pressure});
    data->AddHeaderLine(QStringLiteral("##\tAxis\t0\tTemp\tclGreen\tFalse"));
    data->AddHeaderLine(QStringLiteral("##\tAxis\t1\tPress\tclOlive\tFalse"));
    data->AddHeaderLine(QStringLiteral("##\tSeries\t0\tTemp\tclRed\t0\tTemp\t1"));
    data->AddHeaderLine(QStringLiteral("##\tSeries\t1\tPress\tclBlue\t1\tPress\t0"));
    return data;
}

// Pens as the PDF's content stream strokes them, through every transformation: each curve as many
// points wide as it is pixels on screen (a 1-pixel curve 1 pt, above the 0.25 mm least; a 3-pixel
// one 3 pt), the dotted grid lines (the time grid and the first value axis's) half a point, thinner
// than any curve; the cursor, navy on screen, not on paper.
TEST(ChartPrintTest, CurvesAsWideAsOnScreenOverThinnerGridLinesAndNoCursor) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const int dpi : {300, 1200}) {
        SCOPED_TRACE(testing::Message() << dpi << " dpi");
        TDataChart chart(ColouredTable(), false);
        chart.resize(900, 500);
        chart.show();
        settle();
        TChartLook look = chart.ExportLook();
        ASSERT_EQ(look.Series.size(), 2u);
        look.Series[1].PenWidth = 3;
        chart.ApplyLook(look);
        settle();
        ASSERT_TRUE(chart.CursorActive()) << "the cursor is on screen";
        ASSERT_TRUE(chart.CustomAxis(0)->grid()->visible());
        ASSERT_TRUE(chart.Chart()->xAxis->grid()->visible());

        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(dpi);
        const QString pdf = dir.filePath(QStringLiteral("pens-%1.pdf").arg(dpi));
        printer.setOutputFileName(pdf);
        ASSERT_TRUE(PrintChart(chart.Chart(), printer));
        QString error;
        const std::vector<TPdfStroke> strokes = ReadPdfStrokes(pdf, error);
        ASSERT_FALSE(strokes.empty()) << error.toStdString();
        // The cursor stays on screen after the printout.
        EXPECT_TRUE(chart.CursorActive());

        const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255), navy = qRgb(0, 0, 128);
        int redCurve = 0, blueCurve = 0, grid = 0;
        double widestGrid = 0;
        for (const TPdfStroke& s : strokes) {
            const QRgb c = s.Color.rgb();
            EXPECT_NE(c, navy) << "a cursor line on paper";
            EXPECT_GT(s.WidthPoints, 0.1) << "a hairline in " << s.Color.name().toStdString();
            if (s.Dashed) {
                ++grid;
                widestGrid = std::max(widestGrid, s.WidthPoints);
                EXPECT_NEAR(s.WidthPoints, PrintedGridWidth, 0.01);
            } else if (c == red) {
                ++redCurve;
                EXPECT_NEAR(s.WidthPoints, 1.0, 0.01);
                EXPECT_GE(s.WidthPoints, 0.25 / 25.4 * 72);
            } else if (c == blue) {
                ++blueCurve;
                EXPECT_NEAR(s.WidthPoints, 3.0, 0.01);
            }
        }
        EXPECT_GT(redCurve, 0);
        EXPECT_GT(blueCurve, 0);
        EXPECT_GE(grid, 8) << "vertical and horizontal grid lines";
        EXPECT_LT(widestGrid, 1.0) << "grid lines thinner than the thinnest curve";
    }
}

// A data file imported from anywhere prints the pasteurisation box its window shows: a file with
// its own set-up lines, and a file without any whose box comes from the conversion's results.
TEST(ChartPrintTest, AnImportedFilePrintsThePasteurisationBoxItShows) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray withSetUp = ReadFileBytes(QStringLiteral(PANTRELL_TEST_DATA "/datafile-saved.DAT"));
    const qsizetype rows = withSetUp.indexOf("#D\t");
    ASSERT_GT(rows, 0);
    withSetUp.insert(rows, "##\tPU Settings\t60\t36,67\t12,0\t\r\n");
    WriteFileBytes(dir.filePath(QStringLiteral("7M1234.DAT")), withSetUp);
    WriteFileBytes(dir.filePath(QStringLiteral("8M1234.DAT")),
                   "1\t05.03.24 10:00:00\t21,500\t1,25\r\n2\t05.03.24 10:10:00\t21,625\t1,30\r\n");
    struct Case {
        const char* File;
        bool FromResults;
        const char* Box;
    };
    const Case cases[] = {{"7M1234.DAT", false, "Pasteurisation results (PU): 36,67"},
                          {"8M1234.DAT", true, "Pasteurisation results (PU): 14,25"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        TDataFileRequest request;
        request.FileName = dir.filePath(QString::fromLatin1(c.File));
        if (c.FromResults) {
            request.Pasteurisation.PuFound = true;
            request.Pasteurisation.PuReferenceText = QStringLiteral("60");
            request.Pasteurisation.PuValueText = QStringLiteral("14,25");
            request.Pasteurisation.PuTimeAboveLimitText = QStringLiteral("  3,5");
        }
        const TDataFileLoad load = LoadDataFile(request);
        ResetDataFileFormat();
        ASSERT_TRUE(load.Data) << load.ErrorText.toStdString();
        TDataChart chart(load.Data, false);
        chart.resize(900, 500);
        chart.show();
        settle();
        QCPItemText* box = BoxOf(chart.Chart());
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->visible()) << "the screen shows the box";
        ASSERT_TRUE(box->text().contains(QString::fromLatin1(c.Box))) << box->text().toStdString();

        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(300);
        const QString pdf = dir.filePath(QStringLiteral("imported.pdf"));
        printer.setOutputFileName(pdf);
        ASSERT_TRUE(PrintChart(chart.Chart(), printer));
        QString error;
        const std::vector<TPdfPage> pages = ReadPdfWords(pdf, error);
        ASSERT_EQ(pages.size(), 1u) << error.toStdString();
        const QRectF text = PdfTextBox(pages[0], QString::fromLatin1(c.Box));
        ASSERT_FALSE(text.isEmpty()) << "no box on paper";
        // In the plot's upper right corner, as on screen; framed by black lines around its text.
        EXPECT_GT(text.left(), pages[0].Size.width() / 2);
        EXPECT_LT(text.bottom(), pages[0].Size.height() / 3);
        const std::vector<TPdfStroke> strokes = ReadPdfStrokes(pdf, error);
        bool framed = false;
        for (const TPdfStroke& s : strokes) {
            // The stream's y runs up from the page's bottom, the words' down from its top.
            const QRectF b(s.Bounds.left(), pages[0].Size.height() - s.Bounds.bottom(), s.Bounds.width(),
                           s.Bounds.height());
            framed = framed || (s.Color.rgb() == qRgb(0, 0, 0) && !s.Dashed && b.contains(text));
        }
        EXPECT_TRUE(framed);
    }
}

} // namespace
