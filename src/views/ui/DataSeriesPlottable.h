#pragma once
// One data column drawn straight from the data table: per pixel column the envelope (first,
// min, max, last) from the min/max pyramid, the points as they are when there are few, the line
// broken at missing values. No copy of the rows is made.
#include <qcustomplot.h>

#include <memory>

class TData;
class TSeriesEnvelope;

class TDataSeriesPlottable : public QCPAbstractPlottable {
    Q_OBJECT
public:
    TDataSeriesPlottable(QCPAxis* KeyAxis, QCPAxis* ValueAxis, std::shared_ptr<const TData> Data,
                         const TSeriesEnvelope& Envelope, int Channel);

    int Channel() const { return channel_; }
    void SetShowPoints(bool On) { showPoints_ = On; }
    bool ShowPoints() const { return showPoints_; }
    // Points drawn by the last draw (line vertices and single points).
    int LastDrawnPoints() const { return lastPoints_; }

    double selectTest(const QPointF& Pos, bool OnlySelectable, QVariant* Details = nullptr) const override;
    QCPRange getKeyRange(bool& FoundRange, QCP::SignDomain InSignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool& FoundRange, QCP::SignDomain InSignDomain = QCP::sdBoth,
                           const QCPRange& InKeyRange = QCPRange()) const override;

protected:
    void draw(QCPPainter* Painter) override;
    void drawLegendIcon(QCPPainter* Painter, const QRectF& Rect) const override;

private:
    void drawRows(QCPPainter* Painter, int First, int Last);
    void drawEnvelope(QCPPainter* Painter, double KeyLo, double KeyHi, int Width, double Left);
    void flush(QCPPainter* Painter, QVector<QPointF>& Line);

    std::shared_ptr<const TData> data_;
    const TSeriesEnvelope& envelope_;
    int channel_ = 0;
    bool showPoints_ = false;
    int lastPoints_ = 0;
    QVector<QPointF> markers_;
};
