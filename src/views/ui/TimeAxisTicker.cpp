#include "views/ui/TimeAxisTicker.h"

void TTimeAxisTicker::generate(const QCPRange& Range, const QLocale&, QChar, int, QVector<double>& Ticks,
                               QVector<double>* SubTicks, QVector<QString>* TickLabels) {
    const std::vector<double> ticks = TimeTicks(Range.lower, Range.upper, step_, 100);
    Ticks = QVector<double>(ticks.begin(), ticks.end());
    if (SubTicks)
        SubTicks->clear();
    if (TickLabels) {
        TickLabels->clear();
        TickLabels->reserve(Ticks.size());
        for (double t : ticks)
            TickLabels->append(FormatDateTime(step_.Format, t, FormatSettings::System()));
    }
}
