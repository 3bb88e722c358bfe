/*
 * Picks time ticks that fit the axis's length in pixels and makes them again when the layout
 * changes that length. generate notes the length it worked with in madeForLength_. The afterLayout
 * handler compares that with the length now laid out and, if they differ, has the axis rect run
 * its preparation again.
 */
#include "views/ui/TimeAxisTicker.h"

#include <QFontMetrics>

QSharedPointer<TTimeAxisTicker> TTimeAxisTicker::Install(QCPAxis* Axis) {
    auto ticker = QSharedPointer<TTimeAxisTicker>::create();
    ticker->axis_ = Axis;
    Axis->setTicker(ticker);
    // A weak pointer, so that the plot's connection does not keep a replaced ticker alive.
    const QWeakPointer<TTimeAxisTicker> weak = ticker;
    QObject::connect(Axis->parentPlot(), &QCustomPlot::afterLayout, Axis, [Axis, weak] {
        const QSharedPointer<TTimeAxisTicker> t = weak.toStrongRef();
        if (t && Axis->ticker() == t && Axis->axisRect() && t->madeForLength_ != t->axisLength())
            Axis->axisRect()->update(QCPLayoutElement::upPreparation);
    });
    return ticker;
}

double TTimeAxisTicker::LabelWidth(const QFont& Font, const QString& Text) {
    // As the axis measures its labels: a point size a little above the exact one.
    QFont font = Font;
    // A font sized in pixels reports a point size of -1 and is measured as it is.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() + 0.05);
    return QFontMetrics(font).boundingRect(0, 0, 0, 0, Qt::TextDontClip, Text).width();
}

double TTimeAxisTicker::axisLength() const {
    if (!axis_ || !axis_->axisRect())
        return 0;
    const QRect r = axis_->axisRect()->rect();
    return axis_->orientation() == Qt::Horizontal ? r.width() : r.height();
}

void TTimeAxisTicker::generate(const QCPRange& Range, const QLocale&, QChar, int, QVector<double>& Ticks,
                               QVector<double>* SubTicks, QVector<QString>* TickLabels) {
    Ticks.clear();
    if (SubTicks)
        SubTicks->clear();
    if (TickLabels)
        TickLabels->clear();
    // Noted before the early return for an empty axis; otherwise the handler would find a
    // difference after every layout.
    madeForLength_ = axisLength();
    every_ = 1;
    if (empty_)
        return;
    const QFont font = axis_ ? axis_->tickLabelFont() : QFont();
    const TTimeAxisTicks ticks = TimeAxisTicks(Range.lower, Range.upper, step_, madeForLength_,
                                               [&font](const QString& Text) { return LabelWidth(font, Text); });
    every_ = ticks.Every;
    Ticks = QVector<double>(ticks.Ticks.begin(), ticks.Ticks.end());
    if (SubTicks)
        *SubTicks = QVector<double>(ticks.SubTicks.begin(), ticks.SubTicks.end());
    if (TickLabels)
        *TickLabels = QVector<QString>(ticks.Labels.begin(), ticks.Labels.end());
}
