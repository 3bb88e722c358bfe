#include "views/ui/ReportProject.h"

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

int pdfPageObjects(const QByteArray& bytes) {
    return static_cast<int>(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "));
}

struct Printed {
    bool ok = false;
    int pages = 0;
    QByteArray pdf;
};

Printed print(const QString& memo) {
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("memo.pdf"));
    TGeneralPrintingData data{"3M0123.MIT", "Pantrell", QImage(), memo};
    QString error;
    Printed p;
    p.ok = TReportProject::RenderGeneralPrinting(printer, data, "2026-01-02 03:04:05", error, &p.pages);
    QFile f(dir.filePath("memo.pdf"));
    if (f.open(QIODevice::ReadOnly))
        p.pdf = f.readAll();
    return p;
}

QString numberedLines(int count) {
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QString("line %1").arg(i);
    return lines.join('\n');
}

TEST(GeneralPrintingTest, ShortMemoIsOnePage) {
    const Printed p = print("one line");
    ASSERT_TRUE(p.ok);
    EXPECT_TRUE(p.pdf.startsWith("%PDF"));
    EXPECT_EQ(p.pages, 1);
    EXPECT_EQ(pdfPageObjects(p.pdf), 1);
    // An empty memo still prints its header page.
    EXPECT_EQ(print("").pages, 1);
}

TEST(GeneralPrintingTest, LongMemoContinuesOnFurtherPages) {
    // A 6.8-inch band in a 9-point face holds well under 100 lines: 400 lines need several
    // pages, and twice as many lines need about twice as many pages.
    const Printed p = print(numberedLines(400));
    ASSERT_TRUE(p.ok);
    EXPECT_GE(p.pages, 4);
    EXPECT_EQ(pdfPageObjects(p.pdf), p.pages);
    const Printed twice = print(numberedLines(800));
    EXPECT_GE(twice.pages, 2 * p.pages - 1);
    EXPECT_LE(twice.pages, 2 * p.pages);
}

TEST(GeneralPrintingTest, LongLineBreaksAtTheBandWidth) {
    // 40000 characters in one line: at 9 points (at least ~5 characters per inch over 7.1
    // inches) that is hundreds of printed lines, so more than one page when broken, and a
    // single clipped line otherwise.
    const Printed p = print(QString(40000, 'x'));
    ASSERT_TRUE(p.ok);
    EXPECT_GE(p.pages, 2);
    EXPECT_EQ(pdfPageObjects(p.pdf), p.pages);
}

TEST(GeneralPrintingTest, UnwritableFileIsAnError) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName("/nonexistent-folder/x/memo.pdf");
    QString error;
    EXPECT_FALSE(TReportProject::RenderGeneralPrinting(printer, {"t", "a", QImage(), "m"}, "d", error));
    EXPECT_TRUE(error.contains("/nonexistent-folder/x/memo.pdf"));
}

} // namespace
