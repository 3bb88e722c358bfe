#pragma once
// Calibrated measurement memory of the Moorlin LC (model 35, format 19): known loads become the
// 12-bit codes of its three-byte groups, two measurements a group, the second sample first
// (the group's Y count is the earlier measurement, X the later).
//
// The LCCC set at the model's pressure register (140) is linear: load = c0 + c1 * code with
// c0 = kLoadOffset and c1 = kLoadPerCode, both exact binary fractions, so a load becomes the
// nearest code and a conversion gives it back within half a code step (1/32) plus half the
// last decimal. The memory lies in the model's banks (BankLayoutFor).
#include "recsim/Calibration.h"

#include <cstdint>
#include <span>
#include <vector>

namespace recsim {

inline constexpr int kLcccReg = 140;
inline constexpr long double kLoadOffset = -20.0L;
inline constexpr long double kLoadPerCode = 0.0625L;

// The code (1..4094) whose load is nearest to load.
uint16_t LoadCode(long double load);
// The load of a code.
inline long double LoadOfCode(uint16_t code) {
    return kLoadOffset + kLoadPerCode * code;
}

// The LCCC set (c0, c1) into a model-35 ID-memory image.
void WriteLoadCalibration(std::span<uint8_t> rid);
// byteCount bytes of model-35 memory at the firmware; values, when given, receives the loads
// of the whole groups in measurement order (PhysicalValue::load).
CalibratedMemory GenerateLoadMemory(int firmware, uint32_t byteCount, uint64_t seed,
                                    std::vector<PhysicalValue>* values = nullptr);

} // namespace recsim
