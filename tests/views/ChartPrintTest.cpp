// The chart printed to PDF at a printer's resolutions, read back as its reader sees it: the words
// on the page with their boxes (pdftotext). The page holds the whole chart, laid out on it, and
// every text at the point size it has on screen.
#include "views/ui/ChartPreview.h"
#include "views/ui/DataChart.h"

#include "ViewsTestData.h"
#include "support/PdfWords.h"

#include <QApplication>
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

} // namespace
