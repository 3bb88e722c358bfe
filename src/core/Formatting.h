#pragma once
// Fixed-width number and text formatters whose widths the reports and data files rely on,
// and the program-wide data-file format (separators, date order, decimal) that the data
// files are written and read with.
//
// Fixed-decimal text rounds halves away from zero on the exact binary value (0.125 with two
// decimals gives "0.13", 2.5 with none gives "3"); widths are minimums, never truncating.
#include "platform/DateTime.h"
#include "platform/Extended.h"

#include <QChar>
#include <QString>
#include <cstdint>

// Decimals beyond this are written as this many: the count may come from a settings file.
inline constexpr int MaxFixedDecimals = 27;
// Widths beyond this are treated as this width, for the same reason.
inline constexpr int MaxFixedWidth = 255;

// Value right-aligned in at least Width characters.
QString Int64ToStrWidth(int Width, int64_t Value);
QString IntToStrW4(int64_t Value);
QString IntToStrW5(int64_t Value);

// Value with Decimals decimals and "." right-aligned in at least Width characters, then
// FixDecimalSeparator by the data-file format.
QString FloatToStrFixed(int Width, int Decimals, Extended Value);
// The same with the decimal separator given (for writers holding their own format copy).
QString FloatToStrFixed(int Width, int Decimals, Extended Value, QChar DecimalSeparator);
// Appends what FloatToStrFixed(Width, Decimals, Value, DecimalSeparator) returns, without a
// temporary string: the data-file writers call it for every value.
void AppendFloatFixed(QString& Out, int Width, int Decimals, Extended Value, QChar DecimalSeparator);

// Value with Decimals decimals and ".", as wide as it needs to be (a minus sign widens it),
// then left-padded with blanks to 7 characters.
QString FloatToStrW7(uint8_t Decimals, double Value);

// Prefix "0" / prefix blanks / append blanks until S has at least Width characters.
void PadLeftZeros(uint8_t Width, QString& S);
void PadLeftSpaces(uint8_t Width, QString& S);
void PadRightSpaces(uint8_t Width, QString& S);

QString SpaceString(uint8_t Count);
// Two upper-case hexadecimal digits.
QString ByteToHex(uint8_t Value);

// Decimal "." : the first "," of S becomes "."; decimal "," : the first "." becomes ",".
void FixDecimalSeparator(QString& S);  // by the data-file format's decimal separator
void FixDecimalSeparator(QString& S, QChar DecimalSeparator);

// --- Data-file format ---------------------------------------------------------------------

// The "Formats" indexes of the application settings that describe the data files.
struct TDataFileFormatSettings {
    int DP = 0;   // decimal point: 0 ",", else "."
    int DF = 0;   // date order: 1 month first, else day first
    int DS = 0;   // date separator: 1 "/", 2 "-", else "."
    int TS = 0;   // time separator: 1 ".", else ":"
    int FS = 0;   // field separator: 1 blank, else TAB
    int DTT = 0;  // key "D&TT": 1 date and time in separate columns, 0 in one column
};

// Layout of the data files in use and the shared number and date formats they are written
// and read with.
struct TDataFileFormat {
    uint16_t ChannelCount = 0;
    QChar FieldSeparator = u'\t';
    QChar DecimalSeparator = u',';
    QChar DateSeparator = u'.';
    QChar TimeSeparator = u':';
    QString DateOrder = QStringLiteral("dd.mm.yy");  // the short date pattern
    bool Joined = true;  // date and time in one field
    FormatSettings Settings;
};

// The settings the application settings file fills (GUI thread).
TDataFileFormatSettings& DataFileFormatSettings();

// The format the settings describe (a blank field separator forces separate columns).
TDataFileFormat MakeDataFileFormat(const TDataFileFormatSettings& s);

// Replaces the program-wide data-file format by MakeDataFileFormat(DataFileFormatSettings()),
// keeping its channel count.
void ApplyDateTimeFormat();

// The program-wide data-file format. Read on the GUI thread; a worker takes a copy when it
// starts writing or reading a file.
const TDataFileFormat& DataFileFormat();
TDataFileFormat CopyDataFileFormat();
void SetDataFileFormat(const TDataFileFormat& format);

// Settings and format back to their start values (all indexes 0, applied). For tests.
void ResetDataFileFormat();
