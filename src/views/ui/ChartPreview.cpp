#include "views/ui/ChartPreview.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <qcustomplot.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// A painter resolves a point-sized font against its device, so on a printer a world scale would
// enlarge the text a second time. While the chart is painted its fonts are pixel sizes of the
// screen resolution the layout is made in; the scale then brings them to their point size.
class TScreenPixelFonts {
public:
    TScreenPixelFonts(QCustomPlot* Chart, double ScreenDpi) : dpi_(ScreenDpi) {
        for (QCPAxisRect* rect : Chart->axisRects())
            for (QCPAxis* a : rect->axes()) {
                convert([a] { return a->labelFont(); }, [a](const QFont& f) { a->setLabelFont(f); });
                convert([a] { return a->selectedLabelFont(); }, [a](const QFont& f) { a->setSelectedLabelFont(f); });
                convert([a] { return a->tickLabelFont(); }, [a](const QFont& f) { a->setTickLabelFont(f); });
                convert([a] { return a->selectedTickLabelFont(); },
                        [a](const QFont& f) { a->setSelectedTickLabelFont(f); });
            }
        for (QCPLayoutElement* e : Chart->plotLayout()->elements(true)) {
            if (auto* t = qobject_cast<QCPTextElement*>(e)) {
                convert([t] { return t->font(); }, [t](const QFont& f) { t->setFont(f); });
                convert([t] { return t->selectedFont(); }, [t](const QFont& f) { t->setSelectedFont(f); });
            } else if (auto* l = qobject_cast<QCPAbstractLegendItem*>(e)) {
                convert([l] { return l->font(); }, [l](const QFont& f) { l->setFont(f); });
                convert([l] { return l->selectedFont(); }, [l](const QFont& f) { l->setSelectedFont(f); });
            }
        }
        for (int i = 0; i < Chart->itemCount(); ++i)
            if (auto* t = qobject_cast<QCPItemText*>(Chart->item(i))) {
                convert([t] { return t->font(); }, [t](const QFont& f) { t->setFont(f); });
                convert([t] { return t->selectedFont(); }, [t](const QFont& f) { t->setSelectedFont(f); });
            }
    }
    ~TScreenPixelFonts() {
        for (auto it = restore_.rbegin(); it != restore_.rend(); ++it)
            (*it)();
    }
    TScreenPixelFonts(const TScreenPixelFonts&) = delete;
    TScreenPixelFonts& operator=(const TScreenPixelFonts&) = delete;

private:
    void convert(const std::function<QFont()>& Get, const std::function<void(const QFont&)>& Set) {
        const QFont old = Get();
        if (old.pointSizeF() <= 0)
            return;  // already in pixels
        QFont font = old;
        font.setPixelSize(std::max(1, qRound(old.pointSizeF() * dpi_ / 72.0)));
        Set(font);
        restore_.push_back([Set, old] { Set(old); });
    }

    double dpi_;
    std::vector<std::function<void()>> restore_;
};

// On paper, pens are given in points, as the paper's reader sees them: curves as many points wide
// as their screen pixels, grid lines thinner. The page is laid out in screen pixels, so a width of
// P points is P * dpi / 72 of them. Screen-only items (the cursor) are hidden. All is put back
// afterwards.
class TPrintedLook {
public:
    TPrintedLook(QCustomPlot* Chart, double ScreenDpi) : pixelsPerPoint_(ScreenDpi / 72.0) {
        for (int i = 0; i < Chart->plottableCount(); ++i) {
            QCPAbstractPlottable* p = Chart->plottable(i);
            const QPen old = p->pen();
            const double points = std::max(old.widthF() > 0 ? old.widthF() : 1.0, PrintedMinimumCurveWidth);
            p->setPen(printed(old, points));
            restore_.push_back([p, old] { p->setPen(old); });
        }
        for (QCPAxisRect* rect : Chart->axisRects())
            for (QCPAxis* a : rect->axes()) {
                QCPGrid* g = a->grid();
                const QPen pen = g->pen(), sub = g->subGridPen();
                g->setPen(printed(pen, PrintedGridWidth));
                g->setSubGridPen(printed(sub, PrintedGridWidth));
                restore_.push_back([g, pen, sub] {
                    g->setPen(pen);
                    g->setSubGridPen(sub);
                });
            }
        for (int i = 0; i < Chart->itemCount(); ++i) {
            QCPAbstractItem* item = Chart->item(i);
            if (item->property(ScreenOnlyProperty).toBool() && item->visible()) {
                item->setVisible(false);
                restore_.push_back([item] { item->setVisible(true); });
            }
        }
    }
    ~TPrintedLook() {
        for (auto it = restore_.rbegin(); it != restore_.rend(); ++it)
            (*it)();
    }
    TPrintedLook(const TPrintedLook&) = delete;
    TPrintedLook& operator=(const TPrintedLook&) = delete;

private:
    QPen printed(QPen Pen, double Points) const {
        Pen.setCosmetic(false);
        Pen.setWidthF(Points * pixelsPerPoint_);
        return Pen;
    }

    double pixelsPerPoint_;
    std::vector<std::function<void()>> restore_;
};

QPageLayout::Orientation orientationOf(const QCustomPlot* Chart) {
    // A chart never shown yet has no shape of its own: the usual landscape one.
    const QSize onScreen = Chart->width() > 10 && Chart->height() > 10 ? Chart->size() : QSize(1000, 700);
    return onScreen.width() >= onScreen.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
}

// The chart on the printer's page as the page is set (the previewer lets the user turn it).
bool paintChart(QCustomPlot* Chart, QPrinter& Printer) {
    if (!Chart)
        return false;
    QCPPainter painter;
    if (!painter.begin(&Printer))
        return false;
    // The chart is laid out in screen pixels on the printable area, then scaled to the printer's
    // dots: a point on paper is a point on screen, a one-pixel pen is 1/96 inch at 96 dpi.
    const double screenDpi = Chart->logicalDpiY() > 0 ? Chart->logicalDpiY() : 96.0;
    const double scale = Printer.resolution() / screenDpi;
    const QRect page = Printer.pageLayout().paintRectPixels(Printer.resolution());
    const int width = std::max(1, static_cast<int>(page.width() / scale));
    const int height = std::max(1, static_cast<int>(page.height() / scale));
    {
        TScreenPixelFonts fonts(Chart, screenDpi);
        TPrintedLook look(Chart, screenDpi);
        painter.setMode(QCPPainter::pmVectorized);
        painter.setMode(QCPPainter::pmNoCaching);
        // Hairlines would vanish at a printer's resolution: every pen scales with the page.
        painter.setMode(QCPPainter::pmNonCosmetic);
        painter.scale(scale, scale);
        Chart->toPainter(&painter, width, height);
    }
    const bool ended = painter.end();
    // The screen's layout was made for the page: lay it out for the window again.
    Chart->replot(QCustomPlot::rpQueuedReplot);
    return ended;
}

} // namespace

bool PrintChart(QCustomPlot* Chart, QPrinter& Printer) {
    if (!Chart)
        return false;
    Printer.setPageOrientation(orientationOf(Chart));
    return paintChart(Chart, Printer);
}

void ShowChartPreview(QCustomPlot* Chart, QWidget* Parent) {
    QPrinter printer(QPrinter::HighResolution);
    if (Chart)
        printer.setPageOrientation(orientationOf(Chart));
    QPrintPreviewDialog preview(&printer, Parent);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [Chart](QPrinter* p) { paintChart(Chart, *p); });
    preview.exec();
}
