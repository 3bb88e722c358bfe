#pragma once
// Calibrated measurement memory of the Moorlin TD (model 31, format 17): known temperatures,
// pressures and inner temperatures become the 16-bit words Ti, T, P of its 6-byte records.
//
// The words go through the Brivo calibration (Calibration.h) at the same registers (140, 200,
// 260: the TD's temperature, pressure and pressure-reference sets), with no tic corrections
// (the sets at 850 and 910 stay 0), so that the conversion's corrected temperature word is the
// word itself and its corrected pressure word the Brivo correction at that temperature; the
// inner temperature is -10 + word / 32 (the set at 770). Memory is one stream (flash, no banks).
// A conversion gives temperature and pressure back within half a code step (pressure: a whole
// one, the corrected word being rounded) plus half the last decimal, the inner temperature
// within 1/64 °C plus half the last decimal.
#include "recsim/Calibration.h"

#include <cstdint>
#include <span>
#include <vector>

namespace recsim {

inline constexpr int kTdTiCalReg = 770;

void WriteTdCalibration(std::span<uint8_t> rid);
CalibratedMemory GenerateTdMemory(uint32_t byteCount, uint64_t seed,
                                  std::vector<PhysicalValue>* values = nullptr);

} // namespace recsim
