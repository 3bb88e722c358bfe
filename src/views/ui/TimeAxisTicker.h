#pragma once
// The chart's time-axis ticker: ticks and labels from a time step (views/TimeAxis).
#include "views/TimeAxis.h"

#include <qcustomplot.h>

class TTimeAxisTicker : public QCPAxisTicker {
public:
    void SetStep(const TTimeStep& Step) { step_ = Step; }
    const TTimeStep& Step() const { return step_; }

    void generate(const QCPRange& Range, const QLocale& Locale, QChar FormatChar, int Precision, QVector<double>& Ticks,
                  QVector<double>* SubTicks, QVector<QString>* TickLabels) override;

private:
    TTimeStep step_ = AutoTimeStep(1);
};
