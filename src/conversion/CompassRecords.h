#pragma once
// The compass recorder (model 12, format 7): two magnetic axes X and Y beside temperature and
// pressure, turned into a heading in whole degrees and a compass-sector text.
//
// ConvertCompassRecord is a TRecordConverter (RecordFormats.h); the record flow is format 6's
// (TiltRecords.h) with the heading and sector in place of pitch and roll, one measurement
// number and time step per record, and DV tests only.
#include "conversion/RecordFormats.h"

// The heading of firmware below 2: x, y the counts from their origins, R the ratio of the X
// and Y spans. 1000 when x = y = 0 (no heading).
int64_t CompassHeadingBelowFw2(Extended X, Extended Y, Extended R);
// The heading from firmware 2 of the normalised components A, B; with Tilt the fixed pitch
// and roll (whole degrees) compensate them first.
int64_t CompassHeading(Extended A, Extended B, bool Tilt, int32_t Pitch, int32_t Roll);
// H + Round(Offset), brought back into 0..360 by one turn.
int64_t AdjustHeading(int64_t H, Extended Offset);

// Heading, sector text and sector value of State.Motion.Axis[0] and [1] (Raw set by the
// caller) into State.Motion. A no-heading result (1000) is not adjusted; its sector is "0".
void Convert2DCompass(TConversionState& State, TRecordContext& Ctx);

// Format 7.
void ConvertCompassRecord(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx);
