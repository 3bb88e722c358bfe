#pragma once
// The 3-axis recorders (models 17 to 20, format 9): a three-axis accelerometer turned into
// acceleration (g, m/s²) and the X, Y, Z tilt angles with the optional 90-degree sum rule, the
// .A90 angle rows, the five-sample burst of model 17, and the record flow of format 9 with the
// magnetometer steps of models 18 to 20 (MagHeading.h).
//
// ConvertThreeAxisRecord is a TRecordConverter (RecordFormats.h) that reads its whole record:
// the first group (T1, P) unless the record holds the axes only, the 6-byte accelerometer
// group, the magnetometer group (4 bytes for model 18, 6 for 19 and 20). A record the raw
// data ends inside writes nothing; a burst cut short keeps the samples written.
//
// Lines: .TNR (accelerations in thousandths of g and counts), .ACC (m/s²), .DAB and .DAT,
// and for the magnetometer models .MNR, .MHN, .MAG and (models 19, 20 with the magnetic
// temperature correction) .BMD. The temperature and pressure out-of-range lines are written
// once per record; no out-of-range test is made on the axes.
#include "conversion/RecordFormats.h"

// V held to [-1, 1].
Extended ClampUnit(Extended V);
// One step of the 90-degree sum rule: D = 90 - (|X| + |Y| + |Z|), each v + v * D / 90; Sum the
// magnitudes of the results.
void NormalizeAngleSum(Extended X, Extended Y, Extended Z, Extended& Xc, Extended& Yc, Extended& Zc,
                       Extended& Sum);
// The whole rule on A (X, Y, Z): one step, up to three more while the sum is not exactly 90,
// then a remainder whose rounded sum is not 90 goes to the largest magnitude (a tie to Z).
// Returns the sum of the magnitudes after it.
Extended ApplySumCorrection90(std::array<Extended, 3>& A);
// X, Y, Z in degrees of accelerations in g: -arctan(aX / sqrt(aY² + aZ²)), -arctan(aY / ..),
// +arctan(aZ / ..); where the root is 0, the arcsine of the component held to [-1, 1].
std::array<Extended, 3> AccelerationAngles(Extended AX, Extended AY, Extended AZ);
// The gravity gain at the current measurement: 1 while no deployment time is set
// (DeploymentSeconds exactly 1.0) or before it, else ((t - DeploymentSeconds) * GravitySlope
// + DeploymentGravity) / 9.80665 with t the measurement time in seconds.
Extended AccGainFactor(const TMotionSettings& Settings, const TMeasurementTimeState& Time);

// Converts the X, Y, Z words of State.Motion.Axis[0..2].Raw: the kept results, the output
// angles and texts, an .A90 row (the file made at the first call) and, when the measurement
// is Written, statistics channels 3 to 5.
void Convert3DAccelerometer(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx, bool Written);
// The remaining samples of a model-17 burst. False when the raw data ended inside it.
bool Convert3DBurst(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx);

// Format 9.
void ConvertThreeAxisRecord(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx);
