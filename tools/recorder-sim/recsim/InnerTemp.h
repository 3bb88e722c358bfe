#pragma once
// Calibrated measurement memory of the Moorlin GT (model 1) and ES (model 30): known
// temperatures, pressures and inner temperatures become the records of two measurements each
// ((T2, T1), (P2, P1), (Ti2, Ti1) as 12-bit pairs, the second sample first), so that a
// conversion can be checked against them. Banks as StepBanks has them (a step after a record).
//
// The GT below firmware 2 converts with the Brivo sets (Calibration.h): temperature at register
// 90, pressure at 150, its temperature reference at 210, whose c0 is the inner-temperature code
// of the Brivo reference temperature, because this recorder corrects the pressure with its inner
// temperature; inner temperature -10 + code / 32 at 270. Ranges at 32 (T), 35 (P), 38 (Ti).
//
// The GT from firmware 2 and the ES convert through their resistance and voltage sets, read at
// their own registers, no inner-temperature correction (the sets at 90 and 140 are 0):
//     ohm = 0.5 code + 1e-6 code^2 (T2ohm, 340),  °C = -250 + ohm / 4 (Pt1000, 400),
//     volt = 0.001 code (P2volt, 380),
//     psi = -0.2 + 14.5037744 volt + 0.05 volt^2 (the nine pressure terms at 250),
//     bar = psi / 14.5037744, and for the ES from serial 6 bar + 0.01 + 0.002 bar (two doubles
//     at 455);
// inner temperature -10 + code / 32 at 190. Codes come from the known values by bisection over
// these formulas. Values come back within half a code step plus half the last decimal:
// temperature 0.07 °C, pressure 0.0006 bar, inner temperature 1/64 °C.
#include "recsim/Calibration.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace recsim {

bool IsInnerTempModel(int model); // 1, 30

void WriteInnerTempCalibration(std::span<uint8_t> rid, int model, int firmware, uint16_t serial);
CalibratedMemory GenerateInnerTempMemory(int model, int firmware, uint16_t serial, uint32_t byteCount,
                                         uint64_t seed, std::vector<PhysicalValue>* values = nullptr);

// The codes (T, P, Ti) of one measurement of the recorder: the Brivo sets, the pressure read at
// the inner temperature (GT below firmware 2), or the resistance and voltage sets; a value
// beyond a set's codes takes the end code (the ES's sensor ends at about 4.14 bar).
std::array<uint16_t, 3> InnerTempCodes(int model, int firmware, uint16_t serial, double celsius, double bar,
                                       double inner);

// The forward formulas of the resistance and voltage sets (GT from firmware 2, ES).
long double TicCelsius(long double code);
long double TicBar(long double code, bool pcor);

} // namespace recsim
