#pragma once
// The value axes' ticker: the chart library's numbers with the decimal separator of the data-file
// format, as the value table and the statistics write them.
#include <qcustomplot.h>

class TValueAxisTicker : public QCPAxisTicker {
protected:
    QString getTickLabel(double Tick, const QLocale& Locale, QChar FormatChar, int Precision) override;
};
