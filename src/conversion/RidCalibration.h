#pragma once
// Calibration of the connected recorder from its ID memory (RidImage): the coefficient sets
// of the current model into CalibSlots, one box per corrupted set, and the calibration range
// of each channel, taken from the ID memory or, when that range is missing or implausible, from
// the backup image (RbdImage, when RbdLoaded), valued with the channel's polynomial. A valid
// range also becomes the channel's DV limits: entry 2 of DvLimitMin/DvLimitMax from the ID
// memory, entry 1 from the backup image; nothing else here touches those tables. The ranges, the
// pairs and the axis origins as the images hold them are in recorder/CalibRanges.
//
// Called by the connect sequence and when a recorder's ID file is opened. No lock: one
// recorder operation runs at a time.
#include "conversion/CalibrationConstants.h"
#include "recorder/CalibRanges.h"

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

// --- Whole calibration --------------------------------------------------------------------------

// The sets of the current model from RidImage into CalibSlots (a corrupted set: one box,
// its values 0, loading goes on), then the model's ranges, origins and conductivity range
// points, then UpdateConstantSourceFlags. Ranges of channels the model does not load go
// back to their defaults, so nothing of a recorder connected earlier is left in them.
void LoadRidCalibration();
