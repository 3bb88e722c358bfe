#pragma once
// The tilt recorders: the Moorlin 3D (model 8, format 5: temperature and the X, Y, Z angles)
// and the P&R recorders (models 11 and 14, format 6: temperature, pressure, pitch and roll).
//
// Both converters are TRecordConverters (RecordFormats.h). The pass has read the record's
// first group and converted T1; the converter reads the angle group itself (after the bank
// step between groups of a format-6 full record), converts the axes and writes the lines.
// The raw data ending inside the angle group ends the record without a line.
//
// Axis calibration: AxisOrigin and AxisSpan (X, Y, Z) of the recorder, or with
// Ctx.AngleSwitches.NewOrigin the user's origins and ranges ("N_Xmin" ..); a span or range of
// 0 counts as 1 (and is written back). Angle out-of-range tests: DV on the count (the
// replacement converts in its place), UV on the angle. Pitch and roll run from -90 to 90 but
// their UV limits from 0 to 180: they are tested as angle + 90 and a replacement comes back
// less 90; the out-of-range line shows the angle as converted.
#include "conversion/RecordFormats.h"

// -arcsin((V - Origin) * 2 / Span) in degrees, the ratio held to [-1, 1]; Span 0 counts as 1.
Extended PitchRollAngle(Extended V, Extended Origin, Extended Span);
// arcsin(d / h) in degrees + 90, with d = (V - Origin) * 2500 / 4095 and the half-span
// h = (Max - Min) * 2500 / 4095 / 2 (0 counts as 1), the ratio held to [-1, 1].
Extended Tilt3DAngle(Extended V, Extended Origin, int32_t Min, int32_t Max);

// Pitch and roll of State.Motion.Axis[0] and [1] (their Raw set by the caller).
void Convert2DTilt(TConversionState& State, TRecordContext& Ctx);
// X, Y and Z angles of State.Motion.Axis[0..2]: from firmware 4 Tilt3DAngle, below it the
// axis polynomials at the temperature-corrected count (not corrected with
// NoAxisTempCorrection).
void Convert3DTilt(TConversionState& State, const TPassRecord& Rec, TRecordContext& Ctx);

// Format 5.
void ConvertTilt3DRecord(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx);
// Format 6 (angle-only pairs, temperature-and-pressure records, full records).
void ConvertTilt2DRecord(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx);

// Angle decimals of axis 0..2 of the current recorder: model 8's X and Z AngleDecimals, every
// other AngleUnitSetting.Decimals (as the data file's header gives them).
int AxisDecimals(int Axis);
