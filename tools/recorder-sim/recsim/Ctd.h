#pragma once
// Calibrated memory of the Kvo CTD (model 6; model 10 below): known temperatures, pressures and salinities
// become the codes the recorder stores. Temperature and pressure use the Brivo calibration
// (same registers: 140, 200, 260; the calibration ranges at 443 and 440). The conductivity is
// linear, kCondPerCode mS/cm per code, without circuit temperature correction (the correction
// sets are zero), so a salinity becomes the conductivity the practical salinity scale gives at
// the recorder's own temperature and pressure readings (found by bisection), and that the code
// nearest to it.
//
// Records come in cycles of three groups: (T1, P1), (T2, P2) as 12-bit pairs, then the two
// conductivity codes with their nibbles the other way (C = b1 + (b2 and 15) * 256, C2 = b0 +
// (b2 shr 4) * 256). A memory whose last group is a cycle's first leaves that measurement's
// conductivity to the RAM's pending value 3.
#include "recsim/Calibration.h"
#include "recsim/ModelFacts.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace recsim {

inline constexpr long double kCondPerCode = 1.0L / 64;
inline constexpr int kCtdTempRangeReg = 443;
inline constexpr int kCtdPressRangeReg = 440;

// The practical salinity of conductivity c (mS/cm) at celsius and dbar (the 1978 scale, its
// reference conductivity 42.914 mS/cm).
long double Salinity78(long double c, long double celsius, long double dbar);
// The conductivity (mS/cm) whose salinity at celsius and dbar is salinity.
long double ConductivityOf(long double salinity, long double celsius, long double dbar);
// The conductivity code nearest to c.
uint16_t ConductivityCode(long double c);
// Half the salinity step of the conductivity code at celsius and dbar.
long double SalinityHalfStep(uint16_t code, long double celsius, long double dbar);

// Temperature, pressure and conductivity sets, the ranges and the conductivity range points
// into a model-6 ID-memory image.
void WriteCtdCalibration(std::span<uint8_t> rid);

// byteCount bytes of model-6 memory at the firmware, laid into its banks. values, when given,
// receives the known values of every measurement of a whole cycle and, when the memory ends
// with a cycle's first group and pendingConductivity is given, of that measurement with the
// pending code (measurement numbers in order). ctVariant: the temperature-and-conductivity
// variant, one group (T, C) a measurement, each salinity at the reference pressure 0.
CalibratedMemory GenerateCtdMemory(int firmware, uint32_t byteCount, uint64_t seed,
                                   std::vector<PhysicalValue>* values = nullptr,
                                   std::optional<uint16_t> pendingConductivity = std::nullopt,
                                   bool ctVariant = false);

// Model 10, the logic CTD: the same cycles and constants, a flag byte of all eight channels
// after the first group of every fourth cycle (channel 8 first, then slots 1..8 a flag byte,
// three a cycle), only whole cycles, in the model's banks: a group starts while fewer than the
// bank's last two bytes are used, what is left of the bank are its bank-end bytes.
CalibratedMemory GenerateLogicCtdMemory(int firmware, uint32_t byteCount, uint64_t seed,
                                        std::vector<PhysicalValue>* values = nullptr);

// Model 25, the Moorlin CTD: one stream of 10-byte records of five words, low byte first
// (plain from firmware 6; below it T and P are stored as their code + 7768 with bit 15 inverted,
// C and the reference word as their code + 32768 with bit 15 inverted, that is as they are):
// inner temperature Ti (-10 + code / 32 at 770), T and P (the
// model-2 sets at 140, 200, 260; the pressure reference holds the inner code of its
// temperature), C (1/64 mS/cm a code, twelve constants at 530; correction sets at 650 and 710
// with only their reference code; range points at 841, 845) and the reference word 9200.
// Codes stay within 12 bits, inside the full-scale limits. The salinity is taken at Ti and the
// fixed reference pressure (0 by default), as the conversion takes it. The start in registers
// 24..29. The temperature-and-conductivity variant (ctVariant; register 1 = 64) stores no P:
// 8-byte records, its values without a pressure.
long double MoorlinInnerCelsius(uint16_t code);
uint16_t MoorlinInnerCode(long double celsius);
void WriteMoorlinCtdCalibration(std::span<uint8_t> rid);
CalibratedMemory GenerateMoorlinCtdMemory(uint32_t byteCount, uint64_t seed,
                                          std::vector<PhysicalValue>* values = nullptr, int firmware = 6,
                                          bool ctVariant = false);

} // namespace recsim
