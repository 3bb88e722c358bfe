#pragma once
// The magnetometer of models 18 (axes U, V), 19 and 20 (U, V, W): normalised field
// components, the field in nT, the tilt-compensated horizontal components, the inclination, the
// heading in whole degrees with its sector, and the values of the .MNR, .MHN, .MAG and .BMD
// lines. Runs after Convert3DAccelerometer of the same record and uses its corrected X and Y
// angles, its Z count difference and its total acceleration.
//
// Guards: a span or range of 0 counts as 1 (written back); the arctangents are taken only where
// their divisor is not 0; a zero field gives inclination 0; every integer result saturates.
#include "conversion/RecordFormats.h"

// 0xF000 gives 0; otherwise |s + 2048| with s the word read as a signed 16-bit integer.
uint16_t SignedToOffsetCount(uint16_t W);
// X - (P(T) - P(Tref)), P the set's c1..c5 polynomial and T the record's temperature (°C, the
// limit when beyond the calibration range and the limit correction is on); X itself when the
// temperature is outside its calibration range and TocrMode says no correction. Held to
// 0..65535 and rounded.
uint16_t TempCorrectAxis(uint16_t X, const TCalibCoeffs& Coeffs, Extended Tref, TConversionState& State,
                         const TPassRecord& Rec);
// The field at the measurement time over 52379: 1 while no deployment time is set
// (FieldBaseSeconds exactly 1.0).
Extended MagFieldDriftFactor(const TMotionSettings& Settings, const TMeasurementTimeState& Time);
// H brought into 0..360 by one turn; within Window of 0 or 360 it becomes 0 when Last is below
// 180, else 360. Last := the result.
int64_t HeadingBoundaryRoundOff(int64_t& Last, int32_t Window, int64_t H);

// Converts State.Motion.MagRaw (the words as read; U, V and, with ThreeAxes, W) into
// State.Motion: the words as the .DAB shows them, heading, sector and inclination texts, the
// kept values; F the total field in nT. Statistics channels 6 to 8 when the measurement is
// Written.
void ConvertMagnetometerHeading(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx,
                                bool ThreeAxes, bool Written, Extended& F);
