/*
 * Formats the sequence definitions held by the registered sequence services as display text. Each
 * function fetches the definition anew through SequenceServices() and keeps nothing, so a text
 * reflects the values at the moment of the call. The time parts go through the shared hms helper.
 */
#include "core/SequenceDefinitionTexts.h"

#include "core/Formatting.h"
#include "core/SequenceServices.h"

#include <QStringList>

namespace {

QString twoDigits(int64_t value) {
    QString s = QString::number(value);
    PadLeftZeros(2, s);
    return s;
}

// Joins the fields as they are, without carrying: 1, 5, 0 gives "01:05:00", and 90 seconds stay 90
// instead of becoming a minute and a half.
QString hms(int64_t hours, int64_t minutes, int64_t seconds) {
    return twoDigits(hours) + u':' + twoDigits(minutes) + u':' + twoDigits(seconds);
}

} // namespace

QString IntervalLineText(uint8_t Index) {
    if (Index < 1 || Index > 2)
        return {};
    // Index is 1-based for the user and the array 0-based; the check above also keeps index 0 from
    // wrapping below the array.
    const TIntervalDefinition& d = SequenceServices().TwoIntervalDefinitions().Interval[Index - 1];
    return QString::number(Index) + QStringLiteral(". Measurement interval : ") + hms(d.Hours, d.Minutes, d.Seconds) +
           QStringLiteral("      ") + QString::number(d.Count) + u'\r';
}

QString SequenceIntervalLineText(uint8_t Index) {
    if (Index < 1 || Index > 7)
        return {};
    const TSequenceIntervalDefinition& d = SequenceServices().CurrentSequenceDefinition().Intervals[Index - 1];
    return QString::number(Index) + QStringLiteral(". Measurement interval : ") + hms(d.Hours, d.Minutes, d.Seconds) +
           QStringLiteral("      ") + QString::number(d.Count) + u'\r';
}

QString SequenceCodesText() {
    QStringList parts;
    // Entries of 0 are written too, so the text has the same number of parts however much of the
    // order is filled in.
    for (const uint8_t entry : SequenceServices().CurrentSequenceDefinition().Order)
        parts << QString::number(entry);
    return parts.join(u'-');
}

QString MakeNmsIntervalText() {
    const TIntervalDefinition& d = SequenceServices().CurrentSequenceDefinition().SingleInterval;
    return hms(d.Hours, d.Minutes, d.Seconds);
}
