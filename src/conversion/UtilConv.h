#pragma once
// Shared engineering-unit routines of the conversion: the polynomial sums every calibration
// uses, the clamp, the temperature that drives the temperature corrections, the conductivity
// and salinity chain, the pressure and depth chain, and the packing of 12-bit raw words.
//
// Nothing is kept here: besides their arguments the routines read the conversion settings
// (ConversionSettings.h, OffsetSettings.h, the unit settings of core/GlobalVariables) and the
// pass state, and change only the channel's TOOR record and the pass counters.
#include "conversion/ConversionState.h"
#include "conversion/OutOfRange.h"
#include "platform/Extended.h"

#include <cstdint>
#include <span>

struct TConductivityResult {
    Extended Conductivity = 0; // mS/cm after every correction
    Extended Salinity = 0;     // PSU, 0..100
    uint8_t DvResult = 0;      // DV test of the corrected code
    uint8_t CondUvResult = 0;  // set only when conductivity is the output unit
    uint8_t SalUvResult = 0;   // set only when salinity is the output unit
    int32_t CorrectedCode = 0; // raw code after the circuit temperature correction and clamp
    int32_t CodeCorrection = 0;
};

struct TPressureResult {
    int32_t CorrectedCode = 0;  // raw code after the temperature correction and clamp
    int64_t CodeCorrection = 0; // CorrectedCode minus the raw code
    uint8_t DvResult = 0;
    Extended Value = 0;       // at exit the pressure or depth in the chosen unit
    Extended Result = 0;      // a copy of the final value
    Extended PressureBar = 0; // bar after offset and drift, before the unit
    uint8_t UvResult = 0;
    Extended SalinityPressure = 0; // dbar for the salinity (PressureBar, or CtReferencePressure, x 10)
};

// The two points of PolyDifference: (A1 + P(X1)) - (A2 + P(X2)).
struct TPolyDifferenceArgs {
    Extended X1 = 0;
    Extended A1 = 0;
    Extended X2 = 0;
    Extended A2 = 0;
};

// Pressure units of PressUnitSetting.
inline constexpr uint8_t PressUnitBar = 0;
inline constexpr uint8_t PressUnitMetre = 1;
inline constexpr uint8_t PressUnitFathom = 2;
inline constexpr uint8_t PressUnitPsi = 3;
// Units of SalUnitSetting.
inline constexpr uint8_t SalUnitSalinity = 0;
inline constexpr uint8_t SalUnitConductivity = 1;

// Largest degree a coefficient set holds.
inline constexpr uint8_t MaxCalibDegree = 11;

class TUtilConv {
public:
    TUtilConv() = delete;

    // A + sum over i = 1..N of Coeffs[i] * X^i (Coeffs[0] unused; N above 11 counts as 11).
    // Inline: the conversion evaluates several a measurement, mostly of a constant degree.
    static Extended PolySum(const TCalibCoeffs& Coeffs, uint8_t N, Extended X, Extended A) {
        const uint8_t n = N < MaxCalibDegree ? N : MaxCalibDegree;
        Extended sum = A;
        Extended power = 1;
        for (uint8_t i = 1; i <= n; ++i) {
            power *= X;
            sum += Coeffs[i] * power;
        }
        return sum;
    }
    // PolySum(X1, A1) - PolySum(X2, A2). With A1 the raw code and A2 = 0: the code plus the
    // change of the correction polynomial between X1 and X2.
    static Extended PolyDifference(const TCalibCoeffs& Coeffs, uint8_t N, const TPolyDifferenceArgs& P) {
        return PolySum(Coeffs, N, P.X1, P.A1) - PolySum(Coeffs, N, P.X2, P.A2);
    }
    // Below Lo (or NaN): Lo; above Hi: Hi.
    static void Clamp(Extended& X, int32_t Lo, int32_t Hi) {
        if (!(X >= Lo))
            X = Lo;
        else if (X > Hi)
            X = Hi;
    }

    // The temperature for the corrections of measurement N: the freeze temperature inside the
    // freeze definition (bounds included) when UseFreeze; else the limit of the temperature
    // calibration range when ClampToOorLimits substitutes one; else T.
    static Extended LimitTemperature(int32_t N, bool UseFreeze, Extended T, TConversionState& State);
    // False when the user switched the pressure temperature correction off, or when the
    // temperature is outside its range and TocrMode says "No correction".
    static bool UseTempCorrection(bool TempOutside);

    // Conductivity and salinity of one code. Set A is State.CondTrefCoeffs, set B
    // State.SalTrefCoeffs, the calibration State.CondCoeffs. Equal reference codes give no
    // interpolation (the set-A result, as SingleSet). The drift runs on the seconds of
    // ConvertedTime (since the first converted measurement).
    static void ConvertConductivity(bool SingleSet, uint16_t RefCode1, Extended RefTemp, Extended RawCode,
                                    Extended Temp1, Extended Temp2, uint16_t RefCode2,
                                    bool DisableCircuitCorrection, uint8_t DvSource, uint8_t Degree,
                                    int32_t MeasurementNo, Extended Pressure, bool OffsetOn, TOOR& Oor,
                                    TConductivityResult& Res, const TConversionState& State);

    // Pressure or depth of one code in PressUnitSetting's unit: temperature correction with
    // CorrCoeffs between RefTemp and Temp, clamp, DV test (State.PassDvSource), the estimation
    // line (State.PressLinearLine) or the degree-5 polynomial Coeffs (bar), offset, drift
    // over the seconds of ConvertedTime, unit, UV test, negative to zero.
    static void ConvertPressure(bool TempOutside, const TCalibCoeffs& CorrCoeffs, Extended RawCode,
                                Extended RefTemp, Extended Temp, const TCalibCoeffs& Coeffs,
                                bool Reconversion, bool OffsetOn, TOOR& Oor, TPressureResult& Res,
                                TConversionState& State);

    // W1 = B1 + 256 * (B2 shr 4), W2 = B0 + 256 * (B2 and 15).
    static void Unpack12Bit(uint8_t B0, uint8_t B1, uint8_t B2, uint16_t& W1, uint16_t& W2);
    // Dst = (Src[1], Src[2] shr 4, Src[0], Src[2] and 15): two little-endian words.
    static void Split12Bit(std::span<const uint8_t, 3> Src, std::span<uint8_t, 4> Dst);
    // (lo1, hi1, lo2, hi2) to (lo2, lo1, hi1 shl 4 or hi2).
    static void Pack12Bit(std::span<const uint8_t, 4> Src, std::span<uint8_t, 3> Dst);
    // (lo1, hi1, lo2, hi2) to (lo1, lo2, hi2 shl 4 or hi1).
    static void Pack12BitB(std::span<const uint8_t, 4> Src, std::span<uint8_t, 3> Dst);
};

// With TocrMode's limit correction on and Value at or beyond a whole-degree end of the
// temperature calibration range (TempCalRange), Replacement := that end,
// State.LimitTempCorrections + 1 and True; otherwise Replacement := Value and False.
bool ClampToOorLimits(Extended Value, Extended& Replacement, TConversionState& State);
