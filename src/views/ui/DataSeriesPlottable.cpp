/*
 * Draws one channel of a table as a line with gaps at missing values, and reports its time and
 * value ranges to the plot. With few rows in view, or times out of order, draw() has drawRows plot
 * row by row; otherwise drawEnvelope plots a summary per pixel column. Both gather points in a run
 * that flush() paints and empties at each gap, and both collect markers that draw() paints last.
 */
#include "views/ui/DataSeriesPlottable.h"

#include "conversion/Data.h"
#include "views/SeriesEnvelope.h"

#include <algorithm>
#include <cmath>

namespace {

// Far beyond the widget: kept finite and small enough for the painter.
double clampPixel(double p) {
    // A NaN or infinite position becomes pixel 0, since std::clamp would let NaN through.
    return std::isfinite(p) ? std::clamp(p, -1e6, 1e6) : 0.0;
}

} // namespace

TDataSeriesPlottable::TDataSeriesPlottable(QCPAxis* KeyAxis, QCPAxis* ValueAxis, std::shared_ptr<const TData> Data,
                                           const TSeriesEnvelope& Envelope, int Channel)
    : QCPAbstractPlottable(KeyAxis, ValueAxis), data_(std::move(Data)), envelope_(Envelope), channel_(Channel) {
    setBrush(Qt::NoBrush);
    setSelectable(QCP::stNone);
    setAntialiased(false);
}

// A negative distance means no hit to QCustomPlot, so a click does not pick the series.
double TDataSeriesPlottable::selectTest(const QPointF&, bool, QVariant*) const {
    return -1;
}

QCPRange TDataSeriesPlottable::getKeyRange(bool& FoundRange, QCP::SignDomain) const {
    double lo = 0, hi = 0;
    FoundRange = envelope_.TimeRange(lo, hi);
    return QCPRange(lo, hi);
}

QCPRange TDataSeriesPlottable::getValueRange(bool& FoundRange, QCP::SignDomain, const QCPRange& InKeyRange) const {
    int first = 0, last = envelope_.RowCount() - 1;
    // A default range stands for no restriction: the statistics then cover every row of the
    // envelope.
    if (InKeyRange != QCPRange())
        envelope_.RowRange(*data_, InKeyRange.lower, InKeyRange.upper, first, last);
    const TRangeStats s = envelope_.Stats(*data_, channel_, first, last);
    FoundRange = s.Count > 0;
    return QCPRange(s.Min, s.Max);
}

// Ends the current run. Both drawing methods also call it after their loop, without which the
// final run would be lost.
void TDataSeriesPlottable::flush(QCPPainter* Painter, QVector<QPointF>& Line) {
    if (Line.size() == 1) {
        // A lone value between gaps still shows.
        Painter->fillRect(QRectF(Line[0].x() - 1, Line[0].y() - 1, 2, 2), mPen.color());
    } else if (Line.size() > 1) {
        Painter->drawPolyline(Line.constData(), static_cast<int>(Line.size()));
    }
    lastPoints_ += static_cast<int>(Line.size());
    Line.clear();
}

void TDataSeriesPlottable::drawRows(QCPPainter* Painter, int First, int Last) {
    QCPAxis* key = mKeyAxis.data();
    QCPAxis* value = mValueAxis.data();
    const auto& times = data_->GetTimes();
    const auto& values = data_->GetChannelValues(channel_);
    // Rows the envelope has not counted yet are left out, and the sizes of both columns bound the
    // indexing below. The caller may pass one row too many at either end.
    Last = std::min({Last, envelope_.RowCount() - 1, static_cast<int>(times.size()) - 1,
                     static_cast<int>(values.size()) - 1});
    QVector<QPointF> line;
    line.reserve(std::max(0, Last - First + 1));
    for (int r = std::max(First, 0); r <= Last; ++r) {
        // Values 1, 2, missing, 4 give a segment from 1 to 2 and then a lone square for 4.
        if (IsMissingRow(*data_, channel_, r)) {
            flush(Painter, line);
            continue;
        }
        const QPointF p(clampPixel(key->coordToPixel(times[static_cast<std::size_t>(r)])),
                        clampPixel(value->coordToPixel(values[static_cast<std::size_t>(r)])));
        line.append(p);
        if (showPoints_)
            markers_.append(p);
    }
    flush(Painter, line);
}

void TDataSeriesPlottable::drawEnvelope(QCPPainter* Painter, double KeyLo, double KeyHi, int Width, double Left) {
    QCPAxis* key = mKeyAxis.data();
    QCPAxis* value = mValueAxis.data();
    const auto& times = data_->GetTimes();
    const std::vector<TEnvelopeColumn> columns = envelope_.Columns(*data_, channel_, KeyLo, KeyHi, Width);
    QVector<QPointF> line;
    line.reserve(static_cast<qsizetype>(columns.size()) * 4);
    for (const TEnvelopeColumn& c : columns) {
        if (c.Count == 0) {
            flush(Painter, line);
            continue;
        }
        if (c.BreakBefore)
            flush(Painter, line);
        // A column outside 0 to Width - 1 takes the x of its first row's time; the others use the
        // pixel's centre, so Left 40 and column 3 give 43.5.
        const double x = c.Column < 0 || c.Column >= Width
                             ? clampPixel(key->coordToPixel(times[static_cast<std::size_t>(c.FirstRow)]))
                             : Left + c.Column + 0.5;
        const double yFirst = clampPixel(value->coordToPixel(c.First));
        const double yMin = clampPixel(value->coordToPixel(c.Min));
        const double yMax = clampPixel(value->coordToPixel(c.Max));
        const double yLast = clampPixel(value->coordToPixel(c.Last));
        // All points of a column share one x, so the stroke covers its full height and ends at the
        // last value, from where the line goes on to the next column. First 3, min 1, max 9 and
        // last 5 are drawn as 3, 1, 9, 5.
        line.append(QPointF(x, yFirst));
        if (c.Min != c.Max) {
            line.append(QPointF(x, yMin));
            line.append(QPointF(x, yMax));
        }
        line.append(QPointF(x, yLast));
        if (showPoints_) {
            // Markers on the distinct pixels of the column only.
            double ys[] = {std::round(yFirst), std::round(yMin), std::round(yMax), std::round(yLast)};
            // Sorted first, as std::unique drops only equal neighbours: 10, 25, 10, 25 would stay
            // four markers instead of two.
            std::sort(std::begin(ys), std::end(ys));
            const double* end = std::unique(std::begin(ys), std::end(ys));
            for (const double* y = std::begin(ys); y != end; ++y)
                markers_.append(QPointF(x, *y));
        }
        if (c.BreakAfter)
            flush(Painter, line);
    }
    flush(Painter, line);
}

void TDataSeriesPlottable::draw(QCPPainter* Painter) {
    // Reset before the early return, so that a series with nothing to draw does not keep the count
    // and markers of an earlier paint.
    lastPoints_ = 0;
    markers_.clear();
    QCPAxis* key = mKeyAxis.data();
    QCPAxis* value = mValueAxis.data();
    if (!key || !value || !data_ || envelope_.RowCount() == 0 || channel_ >= envelope_.ChannelCount())
        return;
    applyDefaultAntialiasingHint(Painter);
    // A copy, so that the cosmetic flag chosen for this painter does not stick to mPen.
    QPen pen = mPen;
    // One screen pixel whatever the transformation, but on paper as wide as the printout asks.
    pen.setCosmetic(!Painter->modes().testFlag(QCPPainter::pmNonCosmetic));
    Painter->setPen(pen);
    Painter->setBrush(Qt::NoBrush);
    const int rows = envelope_.RowCount();
    if (!envelope_.TimesAscending()) {
        // Times out of order: a plain polyline, clipped by the plot.
        drawRows(Painter, 0, rows - 1);
    } else {
        const QRect rect = key->axisRect()->rect();
        const int width = std::max(rect.width(), 1);
        const QCPRange range = key->range();
        int first = 0, last = -1;
        const bool any = envelope_.RowRange(*data_, range.lower, range.upper, first, last);
        const int inView = any ? last - first + 1 : 0;
        // At 800 pixels, up to 1600 rows are drawn one by one and more go through the envelope.
        // The extra row at each side lets the line run on to the plot's edge; with no row in view,
        // rows first - 1 and first are used.
        if (inView <= 2 * width)
            drawRows(Painter, first - 1, any ? last + 1 : first);
        else
            drawEnvelope(Painter, range.lower, range.upper, width, rect.left());
    }
    if (showPoints_ && !markers_.isEmpty()) {
        Painter->setBrush(mPen.color());
        for (const QPointF& p : std::as_const(markers_))
            Painter->drawRect(QRectF(p.x() - 1, p.y() - 1, 2, 2));
        Painter->setBrush(Qt::NoBrush);
    }
}

void TDataSeriesPlottable::drawLegendIcon(QCPPainter* Painter, const QRectF& Rect) const {
    Painter->setPen(mPen);
    Painter->drawLine(QLineF(Rect.left(), Rect.center().y(), Rect.right(), Rect.center().y()));
}
