#pragma once
// The chart's time-axis ticker: ticks and labels from a time step (views/TimeAxis), every n-th
// step labelled where the labels of every step would overlap on the axis's length in its font.
#include "views/TimeAxis.h"

#include <QPointer>
#include <QSharedPointer>
#include <qcustomplot.h>

class TTimeAxisTicker : public QCPAxisTicker {
public:
    // A ticker for the horizontal Axis, installed on it. The axis learns its length only when the
    // chart is laid out, after its ticks were made: once laid out at another length, the ticks are
    // made again before anything is drawn (on screen and on paper alike).
    static QSharedPointer<TTimeAxisTicker> Install(QCPAxis* Axis);

    void SetStep(const TTimeStep& Step) { step_ = Step; }
    const TTimeStep& Step() const { return step_; }
    // An axis without times (a table without rows) shows no ticks.
    void SetEmpty(bool Empty) { empty_ = Empty; }
    // How many steps lie between two labels in the last ticks made.
    int LabelEvery() const { return every_; }

    // The width the axis gives Text as a tick label in Font, in pixels.
    static double LabelWidth(const QFont& Font, const QString& Text);

    void generate(const QCPRange& Range, const QLocale& Locale, QChar FormatChar, int Precision, QVector<double>& Ticks,
                  QVector<double>* SubTicks, QVector<QString>* TickLabels) override;

private:
    double axisLength() const;

    QPointer<QCPAxis> axis_;
    TTimeStep step_ = AutoTimeStep(1);
    bool empty_ = false;
    int every_ = 1;
    double madeForLength_ = -1;
};
