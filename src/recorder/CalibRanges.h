#pragma once
// The calibration ranges of the connected recorder as its images hold them: the range tests, the
// packed pairs, the raw ranges of the acceleration and magnetic axes, the axis origins and spans
// the tilt, compass and magnetic models derive from their ranges, and the GPS receive-code format
// of model 7. What this fills is held by the recorder value (recorder/Recorder.h): the
// calibration ranges and their flags, the axis values (AxisMin ... MagAxisSpan) and
// GpsHemisphereFromFormat. The loaders that value a range with the channel's polynomial and make
// it the channel's DV limits are in conversion/RidCalibration.
//
// No lock: one recorder operation runs at a time.
//
// Packed pairs in an image, from register R:
//   12-bit (three bytes): Max = R + 256 * (R+1 and 15), Min = R+2 + 256 * (R+1 shr 4);
//   16-bit (four bytes):  Min = R, R+1 and Max = R+2, R+3, low byte first; the 16-bit
//                         conductivity range has Max first.
// A register the image does not hold reads as 0, which no range test accepts.
#include "recorder/CalibrationData.h"

#include <cstdint>
#include <span>

// --- Range tests ------------------------------------------------------------------------------

// 0 < Min < Max < 4096.
bool IsValid12BitRange(uint16_t Min, uint16_t Max);
// 0 < Min < Max < 1020.
bool IsValid10BitRange(uint16_t Min, uint16_t Max);
// Low < Min < Max < Limit and Low < Max - Min < Limit.
bool IsValid16BitRange(uint16_t Min, uint16_t Max, uint16_t Low, uint16_t Limit);

// --- Packed pairs -----------------------------------------------------------------------------

enum class TRangeLayout { Pair12, Pair16, Pair16MaxFirst };

struct TRangePair {
    uint16_t Min = 0;
    uint16_t Max = 0;
};

// The two ends packed at Register of Image.
TRangePair ReadRangePair(std::span<const uint8_t> Image, int Register, TRangeLayout Layout);

// --- Raw ranges and axis origins ----------------------------------------------------------------

// Models 17 to 20: the three acceleration ranges (into TiltX/Y/ZCalRange, values -90..90)
// and the magnetic ranges, taken from the ID memory without a test. Neither touches the
// flags or the DV limits.
void LoadAccRangesFromRid();
void LoadMagRangesFromRid();

// AxisMin/AxisMax from each axis range whose BinMin is below its BinMax (others keep their
// previous values), then span |Max - Min| and origin Min + trunc(span / 2).
void SetTiltRangeOrigins();    // X, Y and Z
void SetCompassRangeOrigins(); // X and Y
// MagAxisMin/MagAxisMax from the magnetic ranges unconditionally, then span and origin.
void SetMagRangeOrigins();

// --- GPS receive-code format ------------------------------------------------------------------

// NS, EW, BK, LK, Tmode of SequenceServices().GpsCodeFormat() from registers 25..29 of the
// image when the serial number is above 645 and register 29 is below 4, else 1, 0, 60, 20, 0.
// Both clear GpsHemisphereFromFormat.
void LoadGpsCodeFormatFromRid();
void LoadGpsCodeFormatFromMid();

// --- Resets -----------------------------------------------------------------------------------

// Every range back to its (12-bit) default, every flag False.
void ResetCalRanges();
// Every member of the recorder value the calibration fills (the ranges and flags, CalibSlots,
// CondRangeSource, the axis values, GpsHemisphereFromFormat) back to its start value, as
// ResetRecorder() does with the whole value. For tests.
void ResetCalibRanges();
