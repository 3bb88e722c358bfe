#pragma once
// Calibration of the connected recorder from its ID memory (RidImage): the coefficient sets
// of the current model into CalibSlots, one box per corrupted set, and the calibration range
// of each channel (the TCalRange instances of conversion/CalibrationConstants.h), taken from
// the ID memory or, when that range is missing or implausible, from the backup image
// (RbdImage, when RbdLoaded). A valid range also becomes the channel's DV limits: entry 2 of
// DvLimitMin/DvLimitMax from the ID memory, entry 1 from the backup image; nothing else here
// touches those tables. The tilt, compass and magnetic models derive axis origins and spans
// from their ranges. Also the GPS receive-code format of model 7.
//
// Called by the connect sequence and when a recorder's ID file is opened. No lock: one
// recorder operation runs at a time.
//
// Packed pairs in an image, from register R:
//   12-bit (three bytes): Max = R + 256 * (R+1 and 15), Min = R+2 + 256 * (R+1 shr 4);
//   16-bit (four bytes):  Min = R, R+1 and Max = R+2, R+3, low byte first; the 16-bit
//                         conductivity range has Max first.
// A register the image does not hold reads as 0, which no range test accepts.
#include "conversion/CalibrationConstants.h"
#include "conversion/ConversionState.h"
#include "recorder/Recorder.h"

#include <array>
#include <cstdint>
#include <span>

// What this module fills is held by the recorder value (recorder/Recorder.h): CalibSlots,
// CondRangeSource, the axis values (AxisMin ... MagAxisSpan), GpsHemisphereFromFormat and the
// calibration ranges with their flags.

// --- Range tests ------------------------------------------------------------------------------

// 0 < Min < Max < 4096.
bool IsValid12BitRange(uint16_t Min, uint16_t Max);
// 0 < Min < Max < 1020.
bool IsValid10BitRange(uint16_t Min, uint16_t Max);
// Low < Min < Max < Limit and Low < Max - Min < Limit.
bool IsValid16BitRange(uint16_t Min, uint16_t Max, uint16_t Low, uint16_t Limit);

// --- Range loaders ----------------------------------------------------------------------------
// Each starts from its channel's defaults with RangeInRid and RangeInRbd of the channel
// False, and returns True when it took a range from either image. The ends become values
// with the channel's polynomial in CalibSlots, rounded half to even and held within the
// 32-bit range (pressure and light keep them unrounded, within the Single range).
//
// "Gated" loaders read the ID memory only when Firmware reaches the model's
// LoggerCalRangeMinFirmware or register 15 (the calibration number) is 2 or more; the backup
// image is read whatever the gate says. The conductivity and tilt loaders try the backup
// image when the temperature range was not found in the ID memory (not their own).

bool LoadTempCalibRange();       // gated, 12-bit at TRangeReg, TempCoeffs
bool LoadTempCalibRange16();     // 16-bit at TRangeReg (84 for model 0)
bool LoadTiCalibRange();         // gated, 12-bit at 38 (830 for models 25, 31), TiCoeffs;
                                 // values from the ID memory held to 0..1000
bool LoadPressureCalibRange();   // gated, 12-bit at PRangeReg, PressCoeffs, depths too
bool LoadPressureCalibRange16(); // 16-bit at PRangeReg
bool LoadLightCalibRange();      // gated, 12-bit at PRangeReg with the 10-bit test
bool LoadCondCalibRange();       // gated, 12-bit at 446, CondCoeffs (degree 11 or 5)
bool LoadCondCalibRange16();     // 16-bit Max first at 837, tested as a 12-bit pair
bool LoadTiltXCalibRange();      // gated, 12-bit at 324 (510 for model 8)
bool LoadTiltYCalibRange();      // gated, 12-bit at 327 (513 for model 8)
bool LoadTiltZCalibRange();      // gated, 12-bit at 516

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

// --- Whole calibration --------------------------------------------------------------------------

// The sets of the current model from RidImage into CalibSlots (a corrupted set: one box,
// its values 0, loading goes on), then the model's ranges, origins and conductivity range
// points, then UpdateConstantSourceFlags. Ranges of channels the model does not load go
// back to their defaults, so nothing of a recorder connected earlier is left in them.
void LoadRidCalibration();

// NS, EW, BK, LK, Tmode of SequenceServices().GpsCodeFormat() from registers 25..29 of the
// image when the serial number is above 645 and register 29 is below 4, else 1, 0, 60, 20, 0.
// Both clear GpsHemisphereFromFormat.
void LoadGpsCodeFormatFromRid();
void LoadGpsCodeFormatFromMid();

// Every member of the recorder value this module fills back to its start value, the ranges to
// their defaults. ResetRecorder() does the same with the whole value. For tests.
void ResetCalibRanges();
