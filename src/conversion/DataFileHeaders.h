#pragma once
// The header blocks of the text files a conversion writes (.DAT, .DAB, the companion files of
// the 3-axis models, the ECG files and the out-of-range report), the layout of the data lines
// that follow them, and the channel captions the reports read after the pass.
//
// Header lines are "#" + tag, then TAB-separated fields. A channel line reads
// "#" tag TAB "Channel " k ":" TAB Caption TAB ShortCaption TAB Decimals TAB Inversion, with
// Inversion 2 for an axis drawn downwards (depth) and 1 otherwise. The main window and the
// sibling analysis programs read these headers back, so every text is kept exactly.
//
// The writers read the current recorder (CurrentLogger, VariantIndex, MidSequenceText), the
// unit settings and the conversion settings; they only append lines to a file the pass has
// opened. Each returns False when the file is not open or a write failed; the writer's
// errorText() then says why (path and reason). The date of writing comes from the
// replaceable Now() in the fixed system format ("yyyy-mm-dd hh:nn:ss").
#include "core/Formatting.h"
#include "platform/Extended.h"

#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <string>

class TextWriter;

// Captions of the converted data file, kept for the retrieval and conversion reports. A pass
// owns one (in TConversionState); the header writers fill the entries of the channels they
// write, the others stay as they were.
struct TDataFileCaptions {
    std::array<QString, 9> ChannelCaptions;    // long caption per channel, "Temperature(°C)"
    std::array<QString, 9> BinChannelCaptions; // its raw value, "Temp-bin"
    int DatChannelCount = 0;                   // channels of the converted data file
};

// Heart-rate burst: samples per burst and the sample spacing in ms (firmware 1 ECG: 25000).
inline constexpr int HeartBurstLength = 600;
inline constexpr int HeartMsInterval = 750;
inline constexpr int HeartMsIntervalFirmware1 = 25000;

// VariantIndex as the conversion reads it: a temperature-only recorder whose variant is not
// known (a sequence template leaves VariantIndex 0) counts as the "-T" variant, 1. Only
// meaningful while CurrentLogger->IsTVariant(); 0 without a current recorder.
uint8_t EffectiveVariantIndex();

// --- Number forms of header values ------------------------------------------------------------

// Three decimals and ".", right-aligned in at least 5 characters: 0.5 "0.500", -1.25 "-1.250".
QString HeaderFixed53(Extended Value);
// Decimal integer right-aligned in at least 5 characters: 30 "   30".
QString HeaderInteger5(int64_t Value);
// Scientific notation: one mantissa digit, ".", one more digit (rounded half away from zero),
// "E", the exponent's sign and four digits: 30 "3.0E+0001", 0.25 "2.5E-0001", 0 "0.0E+0000".
QString HeaderScientific5(Extended Value);

// --- Header writers ---------------------------------------------------------------------------
// Formats: the "Formats" indexes the data lines are written with (a worker passes the copy it
// took at its start).

// Converted data file (.DAT). The offset flags are the pass's; Captions receives the channel
// captions and DatChannelCount.
bool WriteDatHeader(TextWriter& File, TDataFileCaptions& Captions, bool Reconversion, bool TempOffsetOn,
                    bool PressOffsetOn, bool SalOffsetOn,
                    const TDataFileFormatSettings& Formats = DataFileFormatSettings());

// Converted data file of the pasteurisation recorder (model 2 in the pasteurisation edition):
// temperature, pressure (or depth, labelled by its real unit), PU and CO2; the temperature-only
// variant temperature and PU. Keeps the captions of the channels with raw values (temperature,
// pressure) and DatChannelCount 2 (temperature-only 1). The pressure-only variant has neither
// PU nor CO2: it gets WriteDatHeader's header.
bool WritePuDatHeader(TextWriter& File, TDataFileCaptions& Captions, bool Reconversion, bool TempOffsetOn,
                      bool PressOffsetOn, const TDataFileFormatSettings& Formats = DataFileFormatSettings());

// Decimal raw-value file (.DAB).
bool WriteDabHeader(TextWriter& File, const TDataFileFormatSettings& Formats = DataFileFormatSettings());

// Companion files of the 3-axis models.
enum class TDab8Kind { Tilt = 1, Magnetic = 2 };           // .TNR, .MNR
enum class TTrend8Kind { Acceleration = 1, Magnetic = 2 }; // .ACC, .MAG
bool WriteDab8Header(TextWriter& File, TDab8Kind Kind,
                     const TDataFileFormatSettings& Formats = DataFileFormatSettings());
// The horizontal magnetic file (.MHN), the only kind of this form.
bool WriteTrend2Header(TextWriter& File, const TDataFileFormatSettings& Formats = DataFileFormatSettings());
bool WriteTrend8Header(TextWriter& File, TTrend8Kind Kind,
                       const TDataFileFormatSettings& Formats = DataFileFormatSettings());
// .BMD and .BAD announce 8 channels and describe 6; their readers expect exactly that.
bool WriteBmdHeader(TextWriter& File, const TDataFileFormatSettings& Formats = DataFileFormatSettings());
bool WriteBadHeader(TextWriter& File, const TDataFileFormatSettings& Formats = DataFileFormatSettings());

// Bin-correction files: corrected temperature (.BTD) and corrected conductivity (.BCD).
bool WriteBtdHeader(TextWriter& File, const TDataFileFormatSettings& Formats = DataFileFormatSettings());
bool WriteBcdHeader(TextWriter& File, const TDataFileFormatSettings& Formats = DataFileFormatSettings());

// Either ECG file (.HAT, .HAS) of the heart-rate models.
bool WriteEcgHeader(TextWriter& File, const TDataFileFormatSettings& Formats = DataFileFormatSettings());

// Out-of-range report (.OOR). FileName is the report's final path (the pass may be writing a
// temporary); PassDvSource the DV limit set of the pass (DvSourceFullScale..DvSourceUser). A
// correction mode outside 0..2 is named as no correction, which is what the tests do with it.
// The GPS conversion's report has column captions of its own, spaced otherwise.
enum class TOorReportKind { General, Gps };
bool WriteOorReportHeader(TextWriter& File, const QString& FileName, uint8_t PassDvSource,
                          TOorReportKind Kind = TOorReportKind::General);
// The names the out-of-range report and the conversion report give the DV limit set
// ("Full Scale (1-4094)" .. "User definition"; empty beyond 3) and a correction mode
// ("No correction", "Last value before", "Max/Min DV-limits" or, for the unit values,
// "Max/Min UV-limits"; a mode outside 0..2 is no correction).
QString OorDvSourceName(uint8_t Source);
QString OorCorrectionName(uint8_t Mode, bool UnitValues);

// --- Data lines -------------------------------------------------------------------------------
// A data line is the measurement number, then the field separator and the date-time text
// (date, then the field separator in two-column mode or a blank, then the time), then per
// channel the field separator and the value: in the .DAT the unit value (or MissingValueText),
// in the .DAB and its companions the raw value as a decimal integer. "#3" counts these fields.

// The field separator the "Formats" indexes give: a blank for FS 1, else TAB.
QChar DataFieldSeparator(const TDataFileFormatSettings& Formats);
// Date and time are written as two fields (D&TT 1, or forced by a blank field separator).
bool DateTimeInTwoColumns(const TDataFileFormatSettings& Formats);

// Line := MeasurementNumber, Separator, DateTimeText (the line is cleared first, its capacity
// kept, so a converter can reuse one buffer for every measurement).
void StartDataLine(QString& Line, int64_t MeasurementNumber, QChar Separator, QStringView DateTimeText);
// Separator and a value text.
void AppendDataValue(QString& Line, QChar Separator, QStringView Value);
// Separator and a raw value in decimal.
void AppendRawValue(QString& Line, QChar Separator, int64_t Raw);

// The same three as Windows-1252 bytes (the characters without a byte become "?"), for
// TextWriter::writeEncodedLine: the converters build each line of a pass in one reused buffer,
// encoded once.
void StartDataLine(std::string& Line, int64_t MeasurementNumber, QChar Separator, QStringView DateTimeText);
void AppendDataValue(std::string& Line, QChar Separator, QStringView Value);
void AppendRawValue(std::string& Line, QChar Separator, int64_t Raw);
// Text that brings its own separators (the pasteurisation columns).
void AppendDataText(std::string& Line, QStringView Text);
