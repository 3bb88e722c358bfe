#pragma once
// Calibrated measurement memory of the P&R (model 11) and compass (model 12) recorders: known
// temperatures and pressures (the Brivo calibration, Calibration.h) with pitch and roll, or with
// a heading, become the records the recorder stores, so that a conversion can be checked
// against them.
//
// Every record is full: (temperature, pressure) and then the axis group (X, Y), each a 12-bit
// pair; the banks are the model's (BankLayoutFor), a bank end may fall between the two groups.
// Axis ranges 1048..3048 (origin 2048, 1000 counts per unit) at registers 324 (X) and 327 (Y),
// register 15 = 2 so that the program reads them.
//
// Inversion: pitch and roll p become the count 2048 - 1000 sin p (the conversion's
// -arcsin((count - 2048) / 1000)); a heading H the counts 2048 + 800 cos H and
// 2048 - 800 sin H (from firmware 2 the compass gives 360 - arctan(y / x) and its quadrants).
// The conversion gives pitch and roll back within 0.1 degree (a count at 60 degrees) plus half
// the last decimal, headings within half a degree plus 0.1.
#include "recsim/Calibration.h"

#include <cstdint>
#include <span>
#include <vector>

namespace recsim {

inline constexpr int kTiltRangeMin = 1048;
inline constexpr int kTiltRangeMax = 3048;

bool IsTiltCompassModel(int model);

// The Brivo sets and ranges, the axis ranges and register 15 into an ID-memory image.
void WriteTiltCalibration(std::span<uint8_t> rid);

CalibratedMemory GenerateTiltMemory(int model, int firmware, uint32_t byteCount, uint64_t seed,
                                    std::vector<PhysicalValue>* values = nullptr);

} // namespace recsim
