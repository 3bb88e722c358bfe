#pragma once
// The online data file (.ONL) of the polling windows, its data and memo lines, and the raw
// companion file (.DAD) that holds the samples packed as the recorder's own memory holds them,
// so that it converts like a retrieved raw file.
//
// Texts are built by pure functions over a copy of the unit settings (TOnlineUnits) and the
// data-file format a run takes at its start; TOnlineFiles writes them, flushing every sample to
// the system so that a crash loses nothing already shown.
#include "core/Formatting.h"
#include "platform/DateTime.h"
#include "platform/Extended.h"
#include "platform/TextFile.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

// The seven polling routines of the online windows.
enum class TOnlineRoutine : uint8_t { Temp, Load, ThreeD, TempDepth, TempLight, MoorlinCtd, Ctd };

// The unit settings the online texts are written with.
struct TOnlineUnits {
    uint8_t TempUnit = 0; // 0 °C, 1 °F
    int TempDecimals = 1;
    uint8_t PressUnit = 0; // 0 bar, 1 m, 2 fathoms, 3 psi
    int PressDecimals = 1;
    uint8_t LightUnit = 0; // 0 lux, else foot-candles
    int LightDecimals = 0;
    uint8_t SalUnit = 0; // 0 salinity, else conductivity
    int AngleDecimals = 1;
    bool AsBin = false; // "View Online data as BIN"

    // The program-wide unit settings and OnlineAsBin now.
    static TOnlineUnits Current();
};

// "#3" column count of the routine's file.
int OnlineColumnCount(TOnlineRoutine Routine);
// "#30" trend type of the routine's file.
int OnlineTrendType(TOnlineRoutine Routine);

// The header lines (without line ends). Created is written "ddddd tt" with Settings;
// RecorderText is the sequence number text followed by the recorder name; Channels the
// model's channel count.
QStringList OnlineHeaderLines(TOnlineRoutine Routine, const TOnlineUnits& Units,
                              const TDataFileFormatSettings& Formats, const FormatSettings& Settings,
                              TDateTime Created, const QString& RecorderText, int Channels);

// The seven header writers of the routines: the current recorder, unit settings, data-file
// format and time. False with File's error text when a write failed.
bool WriteOnlTempHeader(TextWriter& File);
bool WriteOnlLoadHeader(TextWriter& File);
bool WriteOnl3DHeader(TextWriter& File);
bool WriteOnlTempDepthHeader(TextWriter& File);
bool WriteOnlTempLightHeader(TextWriter& File);
bool WriteOnlMoorlinCtdHeader(TextWriter& File);
bool WriteOnlCtdHeader(TextWriter& File);
bool WriteOnlineHeader(TextWriter& File, TOnlineRoutine Routine);

// --- Value texts ----------------------------------------------------------------------------
// Every text has its decimal point turned to DecimalSeparator.

// Temperatures and the load: Decimals decimals, left-padded with blanks to 7.
QString OnlineWidth7Text(Extended Value, int Decimals, QChar DecimalSeparator);
// Angles: FormatValue with Decimals, left-padded to 7.
QString OnlineAngleText(Extended Value, int Decimals, QChar DecimalSeparator);
// Pressures and light: FormatValue with Decimals, unpadded.
QString OnlinePlainText(Extended Value, int Decimals, QChar DecimalSeparator);
// A raw count (OnlineAsBin, the Moorlin CTD words), optionally left-padded to 7.
QString OnlineRawText(int64_t Raw, bool Pad7);

// Sample number left-padded to 5, TAB, PC date and time (short date, blank, long time of
// Settings), then TAB and each value.
QString OnlineDataLine(int Number, TDateTime PcTime, const FormatSettings& Settings,
                       std::span<const QString> Values);

// --- Memo lines -----------------------------------------------------------------------------

// k, TAB, "Com. Fault." for the k-th failed poll.
QString OnlineFailureMemoLine(int FailureNumber);
// Temp, Load: number, TAB, TAB, value.
QString OnlineSingleMemoLine(int Number, const QString& Value);
// TempDepth, TempLight, Ctd: number, TAB, TAB, time, TAB, value (TAB value ...).
QString OnlineTimedMemoLine(int Number, const QString& TimeText, std::span<const QString> Values);
// 3D: n, 10 blanks, temperature, 9 blanks, X, 7 blanks, Y, 6 blanks, Z.
QString Online3DMemoLine(int Number, const QString& T, const QString& X, const QString& Y, const QString& Z);
// Moorlin CTD: number, 15 blanks, time, 5 blanks, Ti in 4, then T, C, Cr, P in 5 each, 3 blanks
// between.
QString OnlineMoorlinMemoLine(int Number, const QString& TimeText, int Ti, int T, int C, int Cr, int P);
// The column title a temperature-unit change shows ("   Temperature(°F)"; the 3D form) and
// the unit's column label.
QString OnlineTempColumnTitle(bool ThreeD, uint8_t TempUnit);

// --- Raw companion file ---------------------------------------------------------------------

// Two 12-bit channels of one sample (low byte first each) as the three bytes of the memory:
// low of channel 1, low of channel 2, (high of 2 shl 4) or high of 1.
std::array<uint8_t, 3> PackTwoChannels(uint16_t Channel1, uint16_t Channel2);
// Three channels (T, P, C) of two samples as nine bytes.
std::array<uint8_t, 9> PackThreeChannelPair(std::array<uint16_t, 3> First, std::array<uint16_t, 3> Second);

// The ".DAD" lines of a run: one decimal byte per line. The CTD keeps an odd sample until its
// pair arrives (a last odd sample is left out, as a memory would not hold it).
class TDadPacker {
public:
    // Temperature and pressure (or light) of one sample: three lines.
    void AddTwoChannel(uint16_t T, uint16_t P, std::vector<uint8_t>& Out) const;
    // T, P, C of one sample: nine lines after every second sample, none after the first.
    void AddThreeChannel(std::array<uint16_t, 3> Sample, std::vector<uint8_t>& Out);
    // The temperature-only recorder's memory: two samples in three bytes, second low, first
    // low, (first high shl 4) or second high; nothing after the first of a pair.
    void AddTemperature(uint16_t T, std::vector<uint8_t>& Out);
    bool HasPending() const { return pending_; }

private:
    std::array<uint16_t, 3> held_{};
    bool pending_ = false;
};

// --- Files of one run ---------------------------------------------------------------------------

// Where a routine writes: the main window's measurement file with ".ONL" (Temp, Load, 3D,
// TempLight), or "0" + the recorder file's name beside it (TempDepth, Ctd, MoorlinCtd, which
// also write a ".DAD"). Empty when the name it derives from is empty.
struct TOnlineFileNames {
    QString Onl;
    QString Dad; // empty: the routine writes none
};
TOnlineFileNames OnlineFileNames(TOnlineRoutine Routine, const QString& MidFileName, const QString& RidFileName);

// The open files of one run. Earlier files of the same names are kept under their numbered
// backup names; every line reaches the system at once. The first failure (backup, create or
// write) leaves ErrorText naming the file and the reason, and every later write is refused.
class TOnlineFiles {
public:
    bool Open(const TOnlineFileNames& Names);
    bool WriteHeader(TOnlineRoutine Routine);
    bool WriteHeaderLines(const QStringList& Lines);
    bool AppendLine(const QString& Line);
    bool AppendDadBytes(std::span<const uint8_t> Bytes);
    // Closes both; false when either close failed.
    bool Close();
    bool Failed() const { return !error_.isEmpty(); }
    QString ErrorText() const { return error_; }
    const TOnlineFileNames& Names() const { return names_; }

private:
    bool check(TextWriter& File);

    TOnlineFileNames names_;
    TextWriter onl_;
    TextWriter dad_;
    QString error_;
};
