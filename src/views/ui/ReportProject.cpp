/*
 * Draws two reports, a paged memo text and a one-page histogram with statistics, and sends them to
 * a preview, a PDF file or a printer. The Run methods pass a render function to runReport, which
 * asks for the destination, prepares a QPrinter and calls it; the Render methods know nothing of
 * the destination and can be called on their own. Positions are in inches from the paper's corner
 * and turned into device units by Page. Failures come back as false with a text in Error.
 */
#include "views/ui/ReportProject.h"

#include "core/VornMessage.h"
#include "platform/DateTime.h"

#include <QFileDialog>
#include <algorithm>
#include <QFont>
#include <QInputDialog>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextLayout>

namespace {

// One chooser for the whole program, empty until SetOutputChooser is called. While it is set,
// AskOutput opens no dialogs and runReport skips the print dialog as well.
std::function<std::optional<TReportOutput>(QWidget*)>& Chooser() {
    static std::function<std::optional<TReportOutput>(QWidget*)> chooser;
    return chooser;
}

// Families missing on the system fall back to one of the same kind.
QFont ReportFont(const QString& Family, int Points, bool Bold = false, bool Italic = false) {
    QFont f(Family, Points, Bold ? QFont::Bold : QFont::Normal, Italic);
    f.setStyleHint(Family.contains(QStringLiteral("Console")) ? QFont::Monospace : QFont::SansSerif);
    return f;
}

// Turns inches into painter units: at 600 dpi a width of 7.1 becomes 4260. The painter is held by
// reference and must outlive the Page.
struct Page {
    QPainter& P;
    double Dpi;
    QRectF In(double Left, double Top, double Width, double Height) const {
        return {Left * Dpi, Top * Dpi, Width * Dpi, Height * Dpi};
    }
    void Text(double Left, double Top, double Width, const QFont& Font, const QString& Text,
              Qt::Alignment Align = Qt::AlignLeft) const {
        P.setFont(Font);
        // The height is that of one line in this font, measured on the painter's own device
        // because a printer's resolution differs from the screen's, plus 0.05 inch of slack.
        const double height = QFontMetricsF(Font, P.device()).height() / Dpi + 0.05;
        P.drawText(In(Left, Top, Width, height), static_cast<int>(Align | Qt::AlignTop), Text);
    }
    void Rule(double Left, double Top, double Width) const {
        // One 96th of an inch, 6.25 units at 600 dpi, so the rule looks equally thick at any
        // resolution.
        P.setPen(QPen(Qt::black, Dpi / 96.0));
        P.drawLine(QPointF(Left * Dpi, Top * Dpi), QPointF((Left + Width) * Dpi, Top * Dpi));
    }
};

std::optional<TReportOutput> AskOutput(QWidget* Parent) {
    if (Chooser())
        return Chooser()(Parent);
    const QStringList items{QStringLiteral("Printer"), QStringLiteral("File (PDF)"), QStringLiteral("Report Preview")};
    bool ok = false;
    // The 2 preselects "Report Preview", and false keeps the user from typing another text.
    const QString item = QInputDialog::getItem(Parent, QStringLiteral("Output Options"), QStringLiteral("Destination:"),
                                               items, 2, false, &ok);
    if (!ok)
        return std::nullopt;
    TReportOutput out;
    if (item == items[0]) {
        out.Destination = TReportOutput::Printer;
        out.Copies = QInputDialog::getInt(Parent, QStringLiteral("Output Options"), QStringLiteral("Copies:"), 1, 1,
                                          99, 1, &ok);
        if (!ok)
            return std::nullopt;
    } else if (item == items[1]) {
        out.Destination = TReportOutput::File;
        out.FileName = QFileDialog::getSaveFileName(Parent, QStringLiteral("Output Options"), QString(),
                                                    QStringLiteral("PDF files (*.pdf)"));
        if (out.FileName.isEmpty())
            return std::nullopt;
    }
    // For "Report Preview" neither branch has touched out, so that choice rests on the default
    // values of TReportOutput.
    return out;
}

// "Output Options", then Render to the chosen destination: the previewer, a PDF or the printer.
void runReport(QWidget* Parent, const std::function<bool(QPrinter&, const QString&, QString&)>& Render) {
    const std::optional<TReportOutput> out = AskOutput(Parent);
    if (!out)
        return;
    // Taken once, so that the pages carry the same date each time the preview asks for them.
    const QString date = ReportPrintDate();
    if (out->Destination == TReportOutput::Preview) {
        QPrinter printer(QPrinter::HighResolution);
        QPrintPreviewDialog preview(&printer, Parent);
        preview.setWindowTitle(QStringLiteral("Report Preview"));
        // The preview emits this whenever it needs its pages again, for example after a change of
        // the page setup, so Render must be repeatable. The captured references hold because
        // exec() blocks until the window is closed.
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter* p) {
            QString e;
            Render(*p, date, e);
        });
        preview.setWindowState(Qt::WindowMaximized);
        preview.exec();
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    if (out->Destination == TReportOutput::File) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out->FileName);
    } else {
        // Set before the dialog opens, so that it starts from the number already entered.
        // Cancelling the dialog returns before anything is drawn.
        printer.setCopyCount(out->Copies);
        QPrintDialog dialog(&printer, Parent);
        if (!Chooser() && dialog.exec() != QDialog::Accepted)
            return;
    }
    QString error;
    if (!Render(printer, date, error))
        VornMessageBox(error, QString(), MB_OK | MB_ICONERROR);
}


// Each memo line broken where it would leave the band; an empty line stays one line.
QStringList breakMemo(const QString& Memo, const QFont& Font, QPaintDevice* Device, double Width) {
    QStringList lines;
    const QStringList paragraphs = Memo.split(u'\n');
    for (const QString& paragraph : paragraphs) {
        if (paragraph.isEmpty()) {
            lines << QString();
            continue;
        }
        // Laid out with the metrics of the target device, so the breaks fit what is printed there
        // and may differ between printers.
        QTextLayout layout(paragraph, Font, Device);
        QTextOption option;
        // Breaks between words, and inside a word just when it is too long for a line of its own.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Must come before textStart and textLength are read: setting the width is what
            // decides how much text the line takes.
            line.setLineWidth(Width);
            lines << paragraph.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
    }
    // A memo ending in a line feed has no further line to print.
    if (lines.size() > 1 && lines.constLast().isEmpty() && Memo.endsWith(u'\n'))
        lines.removeLast();
    return lines;
}

bool beginReport(QPrinter& Printer, QPainter& Painter, QString& Error) {
    // The page settings are made before begin, while the printer is still idle. Full page puts the
    // origin at the corner of the paper instead of the printable area; the inch positions count on
    // that.
    Printer.setPageSize(QPageSize(QPageSize::Letter));
    Printer.setFullPage(true);
    Printer.setDocName(QStringLiteral("Rave Report"));
    if (Painter.begin(&Printer))
        return true;
    Error = QStringLiteral("Unable to print to ") +
            (Printer.outputFileName().isEmpty() ? Printer.printerName() : Printer.outputFileName());
    return false;
}

} // namespace

bool TReportProject::RenderGeneralPrinting(QPrinter& Printer, const TGeneralPrintingData& Data, const QString& PrintDate,
                                           QString& Error, int* Pages) {
    QPainter painter;
    if (!beginReport(Printer, painter, Error))
        return false;
    const double dpi = Printer.resolution();
    const Page page{painter, dpi};
    const QFont memoFont = ReportFont(QStringLiteral("Lucida Console"), 9);
    // The width has to match the 7.1 inches of the drawing rectangle below, or lines would be cut
    // off or broken too early.
    const QStringList lines = breakMemo(Data.MemoText, memoFont, &Printer, 7.1 * dpi);
    const double lineHeight = QFontMetricsF(memoFont, &Printer).lineSpacing();
    // Whole lines that fit into the detail band: at 600 dpi it is 4080 units high, so a line
    // height of 75 gives 54. The lower limit of 1 protects the division that follows.
    const int perPage = std::max(1, static_cast<int>(6.8 * dpi / lineHeight));
    // Rounds up: 109 lines at 54 a page give (109 + 53) / 54 = 3 pages.
    const int total = std::max<int>(1, (static_cast<int>(lines.size()) + perPage - 1) / perPage);
    for (int n = 1; n <= total; ++n) {
        // begin has already opened the first page, so newPage is called from the second on.
        if (n > 1 && !Printer.newPage()) {
            Error = QStringLiteral("Unable to start page ") + QString::number(n);
            painter.end();
            return false;
        }
        if (!Data.AppIcon.isNull())
            painter.drawImage(page.In(1.1, 0.8, 0.4, 0.4), Data.AppIcon);
        page.Text(1.6, 0.9, 2.5, ReportFont(QStringLiteral("Arial"), 18, true, true), Data.AppTitle);
        page.Text(4.3, 1.1, 3.6, ReportFont(QStringLiteral("Arial"), 11), PrintDate, Qt::AlignRight);
        page.Rule(0.8, 1.3, 7.1);
        // Region at 0.8, 1.8: the title band (0.7), then the detail band (6.8).
        page.Text(0.8, 1.8, 7.1, ReportFont(QStringLiteral("Arial"), 16, true), Data.PrintTitle);
        // Needed on each page, since Page::Text leaves its own font set in the painter.
        painter.setFont(memoFont);
        const double top = 2.5 * dpi;
        for (int i = 0; i < perPage; ++i) {
            // With 54 lines a page, page 2 starts at index 54; the last page stops early when the
            // lines run out.
            const int index = (n - 1) * perPage + i;
            if (index >= lines.size())
                break;
            painter.drawText(QRectF(0.8 * dpi, top + i * lineHeight, 7.1 * dpi, lineHeight),
                             static_cast<int>(Qt::AlignLeft | Qt::AlignTop), lines[index]);
        }
        // The detail band ends at 2.5 + 6.8 = 9.3 inches, so the footer stays clear of the text.
        page.Rule(0.8, 10.0, 7.1);
        page.Text(4.4, 10.1, 3.5, ReportFont(QStringLiteral("Arial"), 12),
                  QStringLiteral("Page ") + QString::number(n) + u'/' + QString::number(total), Qt::AlignRight);
    }
    if (Pages)
        *Pages = total;
    // Ended by hand rather than by the destructor, so that a failure to finish the output can be
    // reported.
    if (!painter.end()) {
        Error = QStringLiteral("Unable to finish the report");
        return false;
    }
    return true;
}

void TReportProject::RunGeneralPrinting(QWidget* Parent, const TGeneralPrintingData& Data) {
    runReport(Parent, [&Data](QPrinter& P, const QString& Date, QString& Error) {
        return RenderGeneralPrinting(P, Data, Date, Error);
    });
}

QString ReportPrintDate() {
    return FormatDateTime(u"ddddd tt", Now(), FormatSettings::System());
}

// An empty function brings the dialogs back.
void TReportProject::SetOutputChooser(std::function<std::optional<TReportOutput>(QWidget*)> Chooser_) {
    Chooser() = std::move(Chooser_);
}

bool TReportProject::RenderHistogramReport(QPrinter& Printer, const THistogramReportData& Data,
                                           const QString& PrintDate, QString& Error) {
    Printer.setPageSize(QPageSize(QPageSize::Letter));
    Printer.setFullPage(true);
    Printer.setDocName(QStringLiteral("Rave Report"));
    QPainter painter;
    if (!painter.begin(&Printer)) {
        Error = QStringLiteral("Unable to print to ") +
                (Printer.outputFileName().isEmpty() ? Printer.printerName() : Printer.outputFileName());
        return false;
    }
    const Page page{painter, static_cast<double>(Printer.resolution())};
    const THistogramReportRow& row = Data.Row;
    // One region at 0.8, 0.5; its bands one under the other.
    const double x = 0.8;
    // y runs down the page by the band heights: title at 1.5, information at 2.1, chart at 3.0,
    // statistics title at 7.6 and the figures from 8.1. A changed band height moves what lies
    // below it.
    double y = 0.5;
    // Header band (1.0).
    if (!Data.AppIcon.isNull())
        painter.drawImage(page.In(x + 0.3, y, 0.4, 0.4), Data.AppIcon);
    page.Text(x + 0.8, y + 0.1, 2.5, ReportFont(QStringLiteral("Arial"), 18, true, true), row.AppTitle);
    page.Text(x + 3.5, y + 0.3, 3.6, ReportFont(QStringLiteral("Arial"), 11), PrintDate, Qt::AlignRight);
    page.Rule(x, y + 0.5, 7.1);
    y += 1.0;
    // Title band (0.6).
    page.Text(x + 0.3, y, 6.8, ReportFont(QStringLiteral("Arial"), 16, true), QStringLiteral("Histogram and Statistics"));
    y += 0.6;
    // Information band (0.9).
    const QFont info = ReportFont(QStringLiteral("Arial"), 12);
    page.Text(x + 0.3, y, 6.8, info, row.FileName);
    page.Text(x + 0.3, y + 0.3, 6.8, info, row.TimeRange);
    page.Text(x + 0.3, y + 0.6, 6.8, info,
              QStringLiteral("Measurements: ") + row.DataRangeFrom + QStringLiteral(" to ") + row.DataRangeTo);
    y += 0.9;
    // Chart band (4.6).
    if (!Data.HistoChart.isNull())
        painter.drawImage(page.In(x + 0.2, y + 0.2, 6.1, 3.6), Data.HistoChart);
    // The picture is stretched into a box from 3.2 to 6.8 inches, which leaves 0.8 free below it
    // in the band.
    y += 4.6;
    // Statistics title band (0.5) and statistics band (1.1).
    page.Text(x + 0.3, y, 6.8, ReportFont(QStringLiteral("Arial"), 14, true, true), QStringLiteral("Data Statistics"));
    y += 0.5;
    const THistogramLabels& l = row.Labels;
    // The same arrangement of the nine figures as in the dialog's statistics box.
    const QString cells[3][3] = {{l.Min, l.Max, l.Range}, {l.Mean, l.Median, l.Points}, {l.StdDev, l.Variance, l.Mode}};
    // The columns touch without overlapping: 0.3 to 2.5, 2.5 to 4.8 and 4.8 to 7.1, where the
    // header's rule ends too.
    const double lefts[3] = {0.3, 2.5, 4.8};
    const double widths[3] = {2.2, 2.3, 2.3};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            page.Text(x + lefts[c], y + 0.3 * r, widths[c], info, cells[r][c]);
    if (!painter.end()) {
        Error = QStringLiteral("Unable to finish the report");
        return false;
    }
    return true;
}

void TReportProject::RunHistogramReport(QWidget* Parent, const THistogramReportData& Data) {
    // Data is captured by reference, which holds because runReport does not return before the
    // rendering or the preview is over.
    runReport(Parent, [&Data](QPrinter& P, const QString& Date, QString& Error) {
        return RenderHistogramReport(P, Data, Date, Error);
    });
}
