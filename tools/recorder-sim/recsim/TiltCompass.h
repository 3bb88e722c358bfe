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
// 2048 - 800 sin H (from firmware 2 the compass gives 360 - arctan(y / x) and its quadrants);
// below firmware 2, whose compass gives 180 - arctan(y / x) (x > 0) or 360 - arctan(y / x)
// (x < 0), that is H + 180, the counts of H - 180, off the X origin (where it gives 0 or 180).
// The conversion gives pitch and roll back within 0.1 degree (a count at 60 degrees) plus half
// the last decimal, headings within half a degree plus 0.1.
//
// The logic P&R (model 14) stores the same full records in its channel cycle: a channel-flag
// byte (bit k: channel k + 1 measured) and then a full record per channel present, the first
// record of the memory being channel 8's, before any flag byte. An absent channel still takes
// its measurement number. The bank ends are those of StepBanks (a step between the groups of
// a record, and one after the flag byte, which may close a bank by itself).
//
// The Moorlin 3D (model 8, format 5) stores (T, Z) and then (Y, X) as 12-bit pairs, the
// temperature through the Brivo temperature set at register 90 (its range at 85). Its X, Y, Z
// angles a (0..180, level 90) become, from firmware 4, the counts 2048 + 1000 sin(a - 90)
// (ranges 1048..3048 at registers 510, 513, 516); below firmware 4 the count of the angle
// polynomial a = 0.09 (count - 1048) at registers 270 (X), 210 (Y), 150 (Z), with temperature
// correction sets of zeros at 450, 390, 330. Angles come back within 0.06 degree (a count at
// 60 degrees from level; 0.045 by the polynomial) plus half the last decimal.
#include "recsim/Calibration.h"

#include <cstdint>
#include <span>
#include <vector>

namespace recsim {

inline constexpr int kTiltRangeMin = 1048;
inline constexpr int kTiltRangeMax = 3048;

bool IsTiltCompassModel(int model); // 8, 11, 12, 14

// The Brivo sets and ranges, the axis ranges and register 15 into an ID-memory image (model 8:
// its temperature set and range, the axis ranges or polynomials of the firmware).
void WriteTiltCalibration(std::span<uint8_t> rid, int model = 11, int firmware = 14);

CalibratedMemory GenerateTiltMemory(int model, int firmware, uint32_t byteCount, uint64_t seed,
                                    std::vector<PhysicalValue>* values = nullptr);

} // namespace recsim
