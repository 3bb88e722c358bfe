#pragma once
// Live samples to engineering values, as the online windows show them: pure functions over a
// TConversionState loaded as a conversion pass loads it (CheckCalibrationConstants). Unlike a
// pass they apply no out-of-range test, offset or estimation line: an online value is what
// the polynomials give.
#include "conversion/ConversionState.h"
#include "platform/Extended.h"

#include <array>
#include <cstdint>
#include <span>

// The 16-bit word at At of an answer, low byte first.
inline uint16_t OnlineAnswerWord(std::span<const uint8_t> Answer, std::size_t At) {
    return static_cast<uint16_t>(Answer[At] | (Answer[At + 1] << 8));
}

// Temperature in °C: TempCoeffs (degree 5) at the raw code.
Extended OnlineTemperatureC(uint16_t Raw, const TConversionState& State);
// The freeze variant: the raw code through PressCoeffs of degree 2 first, then TempCoeffs.
Extended OnlineFreezeTemperatureC(uint16_t Raw, const TConversionState& State);
// °C in the temperature unit (0 °C, 1 °F).
Extended OnlineTemperatureInUnit(Extended Celsius, uint8_t TempUnit);

// Load in kg: PressCoeffs at the raw code.
Extended OnlineLoadKg(uint16_t Raw, const TConversionState& State);

struct TOnlinePressureSwitches {
    uint8_t Unit = 0;          // 0 bar, 1 m, 2 fathoms, 3 psi
    bool Seawater = false;     // "Recorder measures in seawater"
    bool ZeroNegative = false; // "Set pressure to zero if negative"
};
// The pressure of a raw code at TempC °C in the unit: the code corrected with PressTrefCoeffs
// between the reference temperature (TempCoeffs at its c0) and TempC, held at 0 below,
// PressCoeffs to bar, then the unit.
Extended OnlinePressure(uint16_t Raw, Extended TempC, const TConversionState& State,
                        const TOnlinePressureSwitches& Switches);

// Light of a raw code at TempC °C: lux (LightUnit 0) or foot-candles.
Extended OnlineLight(uint16_t Raw, Extended TempC, const TConversionState& State, uint8_t LightUnit);

// Angle of tilt axis Axis (0 X, 1 Y, 2 Z). From firmware 4: arcsin of the count's distance
// from the axis origin over the half range (AxisOrigin, AxisMin, AxisMax of the calibration
// ranges, set by SetTiltRangeOrigins), + 90. Below: the axis polynomial at the count corrected
// between the axis's reference temperature and TempC.
Extended OnlineTiltAngle(int Axis, uint16_t Raw, Extended TempC, uint8_t Firmware, const TConversionState& State);

// The five words of a Moorlin CTD answer (bytes 1..10, low byte first), in answer order
// (Ti, T, C, Cr, P). Below firmware 6 words 2 and 5 lose base 7768 and words 3 and 4 base
// 32768 with their sign bit flipped.
std::array<int32_t, 5> OnlineMoorlinCtdWords(std::span<const uint8_t, 10> Answer, uint8_t Firmware);
