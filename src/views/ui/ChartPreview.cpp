#include "views/ui/ChartPreview.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <qcustomplot.h>

bool PrintChart(QCustomPlot* Chart, QPrinter& Printer) {
    if (!Chart)
        return false;
    Printer.setPageOrientation(QPageLayout::Landscape);
    QCPPainter painter;
    if (!painter.begin(&Printer))
        return false;
    const QRect page = Printer.pageLayout().paintRectPixels(Printer.resolution());
    const int w = Chart->width() > 10 ? Chart->width() : 1000;
    const int h = Chart->height() > 10 ? Chart->height() : 700;
    const double scale = std::min(page.width() / static_cast<double>(w), page.height() / static_cast<double>(h));
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    painter.scale(scale, scale);
    Chart->toPainter(&painter, w, h);
    return painter.end();
}

void ShowChartPreview(QCustomPlot* Chart, QWidget* Parent) {
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, Parent);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [Chart](QPrinter* p) { PrintChart(Chart, *p); });
    preview.exec();
}
