// The chart's time labels as drawn: for spans of the increment table and the online chart's first
// seconds, on plots from 300 pixels to a full screen, the label rectangles the axis draws (its
// ticks, its labels and the font metrics it measures them with) never intersect; on a page printed
// at 300 dpi every label is a word of its own to the PDF's reader, apart from its neighbours.
#include "views/ui/ChartPreview.h"
#include "views/ui/DataChart.h"
#include "views/ui/TimeAxisTicker.h"

#include "ViewsTestData.h"
#include "support/PdfWords.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QGuiApplication>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>
#include <qcustomplot.h>

using namespace ViewsTest;

namespace {

constexpr double Second = 1.0 / 86400;
constexpr double Minute = 1.0 / 1440;

void settle() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

struct Span {
    const char* Name;
    double Days;
    int Rows;
};

// Rows evenly over the span from an uneven start; values whole numbers, so that no value label
// reads like a time.
std::shared_ptr<TData> Rows(const Span& S) {
    auto d = std::make_shared<TData>();
    d->SetChannelCount(1);
    const TDateTime start = EncodeDateTime(2024, 3, 1, 13, 7, 23, 0);
    for (int r = 0; r < S.Rows; ++r) {
        const std::optional<double> v = 1000.0 + (r * 37) % 900;
        d->AddRow(static_cast<uint32_t>(r + 1), std::span(&v, 1), start + S.Days * r / (S.Rows - 1));
    }
    return d;
}

const Span spans[] = {
    {"the online chart's first 16 seconds", 16 * Second, 17},
    {"39 seconds", 39 * Second, 40},
    {"3 minutes", 3 * Minute, 100},
    {"35 minutes", 35 * Minute, 200},
    {"a few hours", 3.8 / 24, 300},
    {"11 hours", 11.0 / 24, 300},
    {"20 hours", 20.0 / 24, 300},
    {"1.5 days", 1.5, 300},
    {"2.5 days", 2.5, 300},
    {"15 days", 15, 300},
    {"80 days", 80, 300},
    {"a year", 365, 300},
    {"5 years", 5 * 365.25, 300},
};

// The rectangle the axis gives each of its labels: centred on its tick, as wide and high as the
// axis measures the text in its tick-label font.
std::vector<QRectF> LabelRects(QCPAxis* Axis) {
    QFont font = Axis->tickLabelFont();
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() + 0.05);
    const QFontMetrics metrics(font);
    std::vector<QRectF> rects;
    const QVector<double> ticks = Axis->tickVector();
    const QVector<QString> labels = Axis->tickVectorLabels();
    for (qsizetype i = 0; i < ticks.size(); ++i) {
        const QRect bounds = metrics.boundingRect(0, 0, 0, 0, Qt::TextDontClip, labels[i]);
        const double x = Axis->coordToPixel(ticks[i]);
        rects.emplace_back(x - bounds.width() / 2.0, 0, bounds.width(), bounds.height());
    }
    return rects;
}

// The box of the first words of Page that read Text (one word or several in a row) and begin right
// of From: labels repeat ("01.03" of one year and the next), so each is looked for after the one
// before. Empty when there are none.
QRectF TextBoxAfter(const TPdfPage& Page, const QString& Text, double From) {
    const QStringList wanted = Text.split(u' ', Qt::SkipEmptyParts);
    std::vector<TPdfWord> words = Page.Words;
    std::stable_sort(words.begin(), words.end(),
                     [](const TPdfWord& a, const TPdfWord& b) { return a.Box.left() < b.Box.left(); });
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i].Box.left() <= From || words[i].Text != wanted.value(0))
            continue;
        // The next parts: the nearest words to the right on the same line.
        QRectF box = words[i].Box;
        bool all = true;
        for (qsizetype k = 1; k < wanted.size() && all; ++k) {
            all = false;
            for (std::size_t j = 0; j < words.size(); ++j)
                if (words[j].Text == wanted[k] && words[j].Box.left() > box.right() &&
                    std::abs(words[j].Box.center().y() - box.center().y()) < 1 &&
                    words[j].Box.left() - box.right() < box.height()) {
                    box = box.united(words[j].Box);
                    all = true;
                    break;
                }
        }
        if (all)
            return box;
    }
    return {};
}

} // namespace

TEST(TimeAxisLabelsTest, LabelRectanglesNeverIntersectOnScreen) {
    for (const Span& s : spans) {
        TDataChart chart(Rows(s), false);
        chart.resize(900, 500);
        chart.show();
        settle();
        chart.TableHideBtn->click();
        settle();
        QCustomPlot* plot = chart.Chart();
        plot->replot(QCustomPlot::rpImmediateRefresh);
        const int besidePlot = chart.width() - plot->axisRect()->width();
        // Narrower each time, drawn only as the resize draws it: ticks made for the width
        // before would crowd the narrower axis.
        for (int width : {1920, 1366, 1000, 700, 450, 300}) {
            SCOPED_TRACE(testing::Message() << s.Name << ", plot " << width << " px");
            chart.resize(width + besidePlot, 500);
            settle();
            ASSERT_NEAR(plot->axisRect()->width(), width, 20);
            const QCPRange range = plot->xAxis->range();
            const TTimeStep step = AutoTimeStep(range.size());
            const QVector<double> ticks = plot->xAxis->tickVector();
            const QVector<QString> labels = plot->xAxis->tickVectorLabels();
            ASSERT_EQ(ticks.size(), labels.size());
            ASSERT_GE(ticks.size(), 2) << "an axis with times has labels";
            for (qsizetype i = 0; i < ticks.size(); ++i) {
                EXPECT_EQ(labels[i], FormatDateTime(step.Format, ticks[i]));
                const double steps = ticks[i] / step.Increment;
                EXPECT_NEAR(steps, std::round(steps), 1e-3) << "on the table's steps";
            }
            const std::vector<QRectF> rects = LabelRects(plot->xAxis);
            for (std::size_t i = 1; i < rects.size(); ++i)
                EXPECT_FALSE(rects[i - 1].intersects(rects[i]))
                    << labels[static_cast<qsizetype>(i) - 1].toStdString() << " and "
                    << labels[static_cast<qsizetype>(i)].toStdString();
        }
    }
}

// A few hours on a full screen: labels every 10 minutes, the table's step, where they fit.
TEST(TimeAxisLabelsTest, TheTablesStepIsKeptWhereLabelsFit) {
    TDataChart chart(Rows({"four hours", 4.0 / 24, 241}), false);
    chart.resize(2000, 700);
    chart.show();
    settle();
    chart.TableHideBtn->click();
    settle();
    chart.Chart()->replot(QCustomPlot::rpImmediateRefresh);
    ASSERT_GT(chart.Chart()->axisRect()->width(), 1800);
    const QVector<double> ticks = chart.Chart()->xAxis->tickVector();
    ASSERT_GE(ticks.size(), 20);
    for (qsizetype i = 1; i < ticks.size(); ++i)
        EXPECT_NEAR((ticks[i] - ticks[i - 1]) * 1440, 10, 1e-6);
}

TEST(TimeAxisLabelsTest, PrintedLabelsAreWordsApart) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Span& s : spans) {
        SCOPED_TRACE(s.Name);
        TDataChart chart(Rows(s), false);
        chart.resize(700, 450);
        chart.show();
        settle();
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(300);
        const QString pdf = dir.filePath(QStringLiteral("labels.pdf"));
        printer.setOutputFileName(pdf);
        ASSERT_TRUE(PrintChart(chart.Chart(), printer));
        // The axis keeps the page's ticks until the window is drawn again.
        const QVector<QString> labels = chart.Chart()->xAxis->tickVectorLabels();
        ASSERT_GE(labels.size(), 2);
        QString error;
        const std::vector<TPdfPage> pages = ReadPdfWords(pdf, error);
        ASSERT_EQ(pages.size(), 1u) << error.toStdString();
        // No word of the page holds a label and more: labels that ran together would.
        for (const TPdfWord& w : pages[0].Words)
            for (const QString& label : labels)
                if (w.Text.contains(label.trimmed())) {
                    EXPECT_EQ(w.Text, label.trimmed()) << "labels run together";
                }
        // Each label a word (or words) of its own; the axis leaves out only a label at either
        // end that would cross the page's edge.
        std::vector<QRectF> boxes;
        for (qsizetype i = 0; i < labels.size(); ++i) {
            const QRectF box = TextBoxAfter(pages[0], labels[i].trimmed(), boxes.empty() ? -1 : boxes.back().left());
            if (box.isEmpty() && (i == 0 || i == labels.size() - 1))
                continue;
            ASSERT_FALSE(box.isEmpty()) << labels[i].toStdString() << " is not on the page";
            boxes.push_back(box);
        }
        ASSERT_GE(boxes.size(), 2u);
        for (std::size_t i = 1; i < boxes.size(); ++i) {
            EXPECT_FALSE(boxes[i - 1].intersects(boxes[i])) << i;
            EXPECT_LT(boxes[i - 1].right(), boxes[i].left());
        }
    }
}

// Under a display with PANTRELL_ARTIFACTS set (scripts/test.sh): a few hours of a pasteurisation
// run in a full-width window with its table, kept as a picture, and its printed page, kept as the
// PDF and, with poppler's pdftoppm, as a picture of the page: to be looked at.
TEST(TimeAxisLabelsTest, PicturesOfAFewHourChartAndItsPage) {
    const QString artifacts = qEnvironmentVariable("PANTRELL_ARTIFACTS");
    if (artifacts.isEmpty() || QGuiApplication::platformName() == u"offscreen")
        GTEST_SKIP() << "PANTRELL_ARTIFACTS not set or no display";
    ASSERT_TRUE(QDir().mkpath(artifacts));
    // Four hours, a row every 30 seconds: the product heated to 72 degrees and cooled again while
    // the pressure rises.
    auto data = std::make_shared<TData>();
    data->SetChannelCount(2);
    const TDateTime start = EncodeDateTime(2024, 3, 1, 13, 4, 30, 0);
    for (int r = 0; r <= 480; ++r) {
        const double phase = r / 480.0;
        const double temperature = 20 + 52 * std::sin(3.14159265 * phase) * std::sin(3.14159265 * phase);
        const std::optional<double> v[] = {std::round(temperature * 100) / 100,
                                           std::round((1.2 + 0.3 * phase) * 1000) / 1000};
        data->AddRow(static_cast<uint32_t>(r + 1), v, start + r * 30 * Second);
    }
    data->AddChartLine(QStringLiteral("Pasteurisation run"), QStringLiteral("M1234"));
    data->AddAxisLine(0, QStringLiteral("Temperature(\u00B0C)"), ChannelColors[1], false);
    data->AddAxisLine(1, QStringLiteral("Pressure(bar)"), ChannelColors[2], false);
    data->AddSeriesLine(0, QStringLiteral("Temperature(\u00B0C)"), ChannelColors[1], 0, QStringLiteral("Temp(\u00B0C)"), 2);
    data->AddSeriesLine(1, QStringLiteral("Pressure(bar)"), ChannelColors[2], 1, QStringLiteral("Press(bar)"), 3);
    data->AddPUSettingsLine(QStringLiteral("60"), QStringLiteral("36,67"), QStringLiteral("95,5"), QString());
    TDataChart chart(data, false);
    chart.resize(1600, 900);
    chart.show();
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    chart.Chart()->replot(QCustomPlot::rpImmediateRefresh);
    const std::vector<QRectF> rects = LabelRects(chart.Chart()->xAxis);
    ASSERT_GE(rects.size(), 2u);
    for (std::size_t i = 1; i < rects.size(); ++i)
        EXPECT_FALSE(rects[i - 1].intersects(rects[i]));
    EXPECT_TRUE(chart.grab().save(artifacts + "/few-hour-chart.png"));

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(300);
    const QString pdf = artifacts + "/few-hour-chart-print.pdf";
    QFile::remove(pdf);
    printer.setOutputFileName(pdf);
    ASSERT_TRUE(PrintChart(chart.Chart(), printer));
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty())
        GTEST_SKIP() << "pdftoppm not found (package poppler-utils, scripts/install-deps.sh)";
    QProcess render;
    // pdftoppm names the single page's picture after the given root: few-hour-chart-print.png.
    render.start(pdftoppm, {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("100"),
                            QStringLiteral("-singlefile"), pdf, artifacts + "/few-hour-chart-print"});
    ASSERT_TRUE(render.waitForFinished(60000));
    EXPECT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
    EXPECT_TRUE(QFileInfo(artifacts + "/few-hour-chart-print.png").size() > 0);
}

