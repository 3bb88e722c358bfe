#pragma once
// Calibrated measurement memory of the Kvo bird recorder (model 22, format 10): known
// temperatures and light levels become its 10-bit words. The first record is a three-byte
// group (T as X, light as Y); every later one a five-byte group of four words (T, L, T, L)
// with their two high bits packed into the fifth byte, as a recorder without light flags
// stores full measurements.
//
// The sets, all exact binary fractions: temperature -10 + code / 32 at register 140 (10-bit
// codes: -10..21.97 °C), light 2 code + code^2 / 256 lux at 200, and the light's temperature
// correction at 260 with only its reference code (c0 = code of 20 °C), so the correction is
// nil. A value becomes its nearest code; a conversion gives it back within half a code step
// at that value plus half the last decimal. The memory lies in the first bank (a larger one
// is refused).
#include "recsim/Calibration.h"

#include <cstdint>
#include <span>
#include <vector>

namespace recsim {

inline constexpr int kLightTempReg = 140;
inline constexpr int kLightReg = 200;
inline constexpr int kLightTrefReg = 260;

long double BirdCelsius(uint16_t code);
long double BirdLux(uint16_t code);
uint16_t BirdTemperatureCode(long double celsius);
uint16_t BirdLightCode(long double lux);
// Half the light step at the code nearest to lux.
long double BirdLightHalfStep(long double lux);

void WriteLightCalibration(std::span<uint8_t> rid);
// byteCount bytes of model-22 memory; values, when given, receives the temperature and light
// (PhysicalValue::lux) of every measurement of the whole records. Throws std::invalid_argument
// when the memory would reach past the first bank.
CalibratedMemory GenerateLightMemory(int firmware, uint32_t byteCount, uint64_t seed,
                                     std::vector<PhysicalValue>* values = nullptr);

} // namespace recsim
