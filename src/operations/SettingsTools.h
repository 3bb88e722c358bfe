#pragma once
// Small routines shared by every operation that writes to a recorder (start, connect, the
// retrieval's write-back, sleep mode, backup restore): whole-image copies between the memory
// images and IoBuffer, the settings block the write command sends and its read-back check,
// the PC clock in the forms the clock commands and the settings image want, the identity-reply
// and ID-generation tests, the clock register test, the clock drift of a retrieved sequence
// and the settings image as a binary file.
//
// Images are indexed by register from 1 and reached through the checked accessors, so a
// register an image does not hold is never read or written. No lock: one recorder operation
// runs at a time.
#include "platform/DateTime.h"
#include "recorder/FumaroTiltLimits.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <span>

inline constexpr uint16_t HeartRateWriteLength = 117;
inline constexpr uint16_t ClockCommandDelayMs = 500;

// CompareSettingsWithReadBack leaves the first register that differed in the recorder value's
// CompareErrorPosition (0 for none).

// --- Whole-image copies: registers 1..RidLength of the current model ------------------------
// Always the model's RidLength, never the older, shorter layout's length.

void CopyIoBufferToRidReadImage();
void CopySettingsImageToIoBuffer();
void CopyRidImageToSettingsImage();
void CopyRidReadImageToSettingsImage();
void CopyRbdImageToSettingsImage();

// --- The settings block ---------------------------------------------------------------------

// IoBuffer[1..SettingsLength] := the registers the model's write command sends: from 16 on
// (model 32: from 15); for the heart-rate layout (models 26, 29, and 23 unless it has the old
// layout) registers 16..132 and then 201..RidLength.
void CopyWritableSettingsToIoBuffer();
// SettingsImage against RidReadImage, leaving out register 9 (the firmware version), for the
// heart-rate layout registers 205..207 and for models 13 and 21 everything above 319. False at
// the first difference, whose register goes to CompareErrorPosition; a register either image
// lacks counts as a difference.
bool CompareSettingsWithReadBack();
// Zeroes the memory and elapsed counters of SettingsImage.
void ClearSettingsMemoryCounters();

// --- PC clock -------------------------------------------------------------------------------
// "Now" is read once per call, so all six values belong to the same moment even across midnight.

// IoBuffer[1..6] := day, month, year, second, minute, hour in packed BCD for the set-clock
// command: the hour in the 12-hour code (midnight 0x12, noon 0x32, 13 h 0x21) for recorders
// without firmware feature A and for model 22 below firmware 7; the year byte 0x02 for models
// 24 below firmware 7 and 4 at firmware 17 when they have feature B.
void PutPcClockInIoBuffer();
// SettingsImage 18..23 := day, month, year mod 100, second, minute, hour as plain binary, 24-hour.
void PutNowInSettingsImage();

// --- Identity -------------------------------------------------------------------------------

// The identity reply in IoBuffer[1..4] (type code, firmware, serial low, serial high) belongs
// to the expected recorder: the type code is one of the model's, and on-line the prefix and
// serial give CurrentLogger's recorder name, off-line the serial is that of SettingsImage 4/5.
bool CheckRecorderIdReply();
// Compares the ID generation (serial below 550: old) of the backup in SettingsImage with that of
// the recorder's reply in IoBuffer; sets LegacyProtocol when they differ. True when both are of
// the same generation.
bool DescribeIdGenerations(QString& Text);

// --- Model-specific settings ----------------------------------------------------------------

// Model 7: the programmed receive-code format into registers 25..29.
void PutGpsCodeSettings();
// Model 7: registers 133..193 cleared, the secondary interval into 165..171 and the receive
// codes of the single-interval sequence (133..136) or of each of the seven intervals (133..160).
void PutGpsSettingsSingle();
void PutGpsSettingsMulti();
// The same on another image (the estimate report builds on a copy).
void PutGpsSettingsSingle(std::span<uint8_t> Image);
void PutGpsSettingsMulti(std::span<uint8_t> Image);

// --- Clock values ---------------------------------------------------------------------------

// One packed-BCD byte as a number (0x59 -> 59).
constexpr uint8_t BcdToByte(uint8_t B) {
    return static_cast<uint8_t>((B & 15) + (B >> 4) * 10);
}
// The start date and time stored in MidImage 18..23. Out-of-range fields are replaced and
// reported with a box; a date no calendar has is reported and, as the measurement's schedule
// takes it (DecodeStartDate), starts on the 1st of its month.
void DecodeMidStartDateTime(TDateTime& Date, TDateTime& Time);
// The elapsed count of the RAM image in IoBuffer (never negative).
int64_t ReadIoBufferElapsedCount();
// Sets ClockDriftValid and the two drift texts (ClockFiles.h) for the retrieved sequence.
// The drift is only computed when the sequence ran without interruption, its .MED loads and the
// RAM's interval unit is a known one; otherwise ClockDriftValid is false and both texts "0".
void CalcRecorderClockDrift();

// --- Clock register test --------------------------------------------------------------------

using TProgressLineProc = std::function<void(const QString&)>;
// Writes two pattern bytes with command 24 and reads them back with command 25. AddLine appends
// a progress line, ReplaceLast replaces the last one. 0: the read-back differs, 1: communication
// fault, 2: passed.
uint8_t TestRecorderClock(const TProgressLineProc& AddLine, const TProgressLineProc& ReplaceLast);

// --- File -----------------------------------------------------------------------------------

// SettingsImage[1..GetRidLength] as raw bytes (.RDD, .MDD, .RBN). The file is replaced only once
// the new one is complete; false, an earlier file untouched, otherwise (SettingsToolsErrorText).
bool WriteSettingsImageFile(const QString& FileName);
QString SettingsToolsErrorText();

// Every variable of this module back to its start value. For tests.
void ResetSettingsTools();
