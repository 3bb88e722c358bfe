#pragma once
// What the recorder report (.RIT) and the retrieval report (.MIT) share: their small line
// builders, the lines both print alike, and the writing of a report file. The two reports
// align their labels at different widths (LabelWidth), so the shared lines take it.
#include "core/LoggerType.h"
#include "recorder/families/DecodingRules.h"
#include "platform/DateTime.h"
#include "platform/TextFile.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <span>

class TextWriter;

namespace ReportLines {

QString Num(long long Value);
// A tab and N dashes.
QString Dashes(int N);
QString PadRight(const QString& Text, uint8_t Width);
// The reports' date and time.
QString TimeText(TDateTime Time);
// "\t<Label padded to LabelWidth>: <Value>".
QString Labelled(const QString& Label, uint8_t LabelWidth, const QString& Value);

// The status register's line (register 47); a code without a text is left to the caller,
// as each report words that one its own way: empty then.
QString StatusLine(uint8_t Value, uint8_t LabelWidth);
// The lines of the recorder's mode (register 45): sleeping, sleep mode with or without
// data retrieved, or measuring.
void WriteModeLines(TextWriter& F, uint8_t Mode, TDateTime Initiation, uint8_t LabelWidth);

// The report's head: the file name, the program's title, the time written under DateLabel, a
// rule of RuleLength dashes, then the recorder's type, number, version and what it measures
// with their labels padded to IdLabelWidth.
void WriteReportHead(TextWriter& F, const QString& FileName, const QString& DateLabel, int RuleLength,
                     uint8_t IdLabelWidth);

// Which measurement table a report prints.
enum class TMeasurementTable { Sonic, Gps, Logic, Estimate };
// The table a model family names for its reports.
TMeasurementTable MeasurementTableOf(TRetrievalTable Table);
// The measurement table from Image's counts under the "Measurements" head; dashes follow the
// head always when DashesUnderEveryHead, else only for the estimate's groups.
void WriteMeasurementTable(TextWriter& F, TMeasurementTable Table, std::span<const uint8_t> Image,
                           bool DashesUnderEveryHead);

// The GPS recorder's TD, GPS and good GPS measurement counts from Image.
void WriteGpsCountLines(TextWriter& F, std::span<const uint8_t> Image);
// The logic-level recorders' taken and saved counts and the pressure limit from Image.
void WriteLogicCountLines(TextWriter& F, std::span<const uint8_t> Image);
// The second group and the sonic recordings of the sonic recorder's table.
void WriteSonicLines(TextWriter& F);
// Model 3's memory recycles and current measurement.
void WriteRecycleLines(TextWriter& F);
// The estimate's measurement time and memory use.
void WriteMeasurementTimeLines(TextWriter& F);
// The power-down lines after the count: the RAM detection, and the box recorder's power-down
// when it was connected (register 39 of Image).
void WritePowerDownTail(TextWriter& F, TLoggerType Model, std::span<const uint8_t> Image);
// "CRC test on <ImageName>": enabled, or disabled with the MDD comparison's result. True when
// enabled.
bool WriteCrcTestLines(TextWriter& F, const QString& ImageName);

// Lines in one go (platform/TextFile).
using ::WriteLinesAtomically;

// Writes a report through Write and replaces FileName only once it is complete; false (an
// earlier file untouched) with the reason in Error when it cannot be written.
bool WriteReportFile(const QString& FileName, const std::function<void(TextWriter&)>& Write, QString& Error);

} // namespace ReportLines
