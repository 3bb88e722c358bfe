#pragma once
// The recorder's clock as read at a connection, kept with the PC time of that moment in
// one-record files beside the recorder's and the sequence's ID files (.CLK), and the text
// reports written from it: connection time (.CCT), connection and drift (.CCD) and the
// measurement's connection and drift (.MCD). The file names are RidBase or MidBase
// (MemoryImages.h) plus the extension.
//
// Every file is replaced only when the new one is complete; nothing here raises. A reader
// refuses a damaged .CLK (anything but 24 bytes with a PC time in the years 1900..9999) and
// anything but a regular file at its name (a link, a FIFO, a folder, a device: never taken as
// missing), leaves its record as it was and writes an event-log line naming the file.
#include "platform/DateTime.h"
#include "recorder/Recorder.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

inline constexpr int ClkRecordSize = 24;

// The file layout: the ten byte fields, six zero bytes, PcTime as a little-endian IEEE double.
std::array<uint8_t, ClkRecordSize> EncodeClkRecord(const TClkRecord& Record);
// No value unless the PC time is a finite date in the years 1900..9999.
std::optional<TClkRecord> DecodeClkRecord(const std::array<uint8_t, ClkRecordSize>& Bytes);

// <RidBase>.CLK / <MidBase>.CLK into CurrentClk; false (record unchanged) when the file is
// missing, damaged or no regular file.
bool ReadRidClkFile();
bool ReadMidClkFile();
// The same into PreviousClk.
bool ReadPrevRidClkFile();
bool ReadPrevMidClkFile();

// ToMid false: CurrentClk to <RidBase>.CLK, replacing the old one. ToMid true: to
// <MidBase>.CLK only when that file does not exist (false, nothing written, when it does).
// False on any write failure; an earlier file then stays as it was.
bool WriteClkFile(bool ToMid);

// The text files; each returns false when its file could not be written.
bool WriteRidCctFile();
bool WriteMidCctFile();
// <RidBase>.CCD; with AlsoMid then <MidBase>.CCD when that file does not exist. When the RID
// file cannot be written, neither is.
bool WriteCcdFiles(bool AlsoMid);
bool WriteMcdFile();

// The report texts, one entry per line (every line ends with CR LF in the file).
QStringList CctText(const QString& FileName, bool Mid);
QStringList CcdText(const QString& FileName, bool AlsoMid);
QStringList McdText(const QString& FileName);

// Reason of the last failure: path and cause.
QString ClockFilesErrorText();

// Every variable of this module back to its start value. For tests.
void ResetClockFiles();
