#pragma once
// Calibrated measurement memory of the 3-axis recorders (models 17 to 20): known temperatures,
// pressures, tilt angles and, for the magnetometer models, headings, inclinations and fields
// become the words the recorder stores, so that a conversion can be checked against them.
//
// Every record is full: (temperature, pressure) as a 12-bit pair through the Brivo calibration
// (Calibration.h, the same registers), the accelerometer's X, Y, Z and the magnetometer's U, V
// (model 18) or U, V, W (19, 20) as 16-bit words low byte first. The recorder is tilted about
// one axis at a time (X in one record, Y in the next), so that the three angles add up to 90
// degrees and the conversion's sum rule leaves them as they are.
//
// Calibration written into the ID memory: accelerometer ranges 6384..26384 (16384 counts at
// level, 10000 counts per g) at registers 326..336, magnetometer ranges 1048..3048 (1000
// counts per unit of the normalised field) at 344..354, the field reference 50000 nT at 510.
// From firmware 5, model 19 (and model 20) store the magnetometer words signed around 2048.
//
// Inversion, in closed form: gravity a = (-sin X, -sin Y, sqrt(1 - sin²X - sin²Y)) g; the field
// n = R^T (Bn cos I cos H, -Bn cos I sin H, Bn sin I) with R the conversion's tilt compensation
// at (X, Y) (a rotation while one of them is 0) and Bn = F / 50000; each word the nearest count.
// Conversion gives the values back within a count's worth (about 0.01 degree of tilt, 0.1 degree
// of heading and inclination, 25 nT of field) plus half the last decimal.
#include "recsim/Calibration.h"

#include <cstdint>
#include <span>
#include <vector>

namespace recsim {

inline constexpr int kAccRangeMin = 6384;
inline constexpr int kAccRangeMax = 26384;
inline constexpr int kMagRangeMin = 1048;
inline constexpr int kMagRangeMax = 3048;
inline constexpr int kFieldReference = 50000;

bool IsThreeAxisModel(int model);

// The Brivo sets and ranges, the axis ranges and the field reference into an ID-memory image.
void WriteThreeAxisCalibration(std::span<uint8_t> rid, int model);

// byteCount bytes of the model's memory at the firmware, laid into its banks as the
// conversion's 3-axis bank step expects them (the bytes closing a bank wherever a group of a
// record reaches its end); values, when given, receives every measurement of a whole record.
CalibratedMemory GenerateThreeAxisMemory(int model, int firmware, uint32_t byteCount, uint64_t seed,
                                         std::vector<PhysicalValue>* values = nullptr);

} // namespace recsim
