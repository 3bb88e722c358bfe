#include "views/ui/ValueAxisTicker.h"

#include "core/Formatting.h"

QString TValueAxisTicker::getTickLabel(double Tick, const QLocale& Locale, QChar FormatChar, int Precision) {
    QString text = QCPAxisTicker::getTickLabel(Tick, Locale, FormatChar, Precision);
    // Read when drawn: a change of the format shows at the next draw.
    const QChar separator = DataFileFormat().DecimalSeparator;
    if (separator != Locale.decimalPoint().front())
        text.replace(Locale.decimalPoint(), QString(separator));
    return text;
}
