#pragma once
// Raw recorder counts to engineering values: the calibration polynomials, the temperature,
// inner-temperature and tic-record converters, practical salinity, pasteurisation and CO2,
// compass sectors, and the value formatter that gives every number its decimals.
//
// The converters read the coefficient slots, estimation lines and counters of the pass state
// (TConversionState, by reference), the conversion settings and the unit settings, and test
// the channel's TOOR record. Estimation lines map a raw code straight to °C (or bar): a code
// converted on the line does not go through the polynomial again.
#include "conversion/ConversionState.h"
#include "conversion/OutOfRange.h"
#include "conversion/UtilConv.h"
#include "core/Formatting.h"
#include "platform/DateTime.h"
#include "platform/Extended.h"

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// --- Polynomials ---------------------------------------------------------------------------

// c0 + sum over i = 1..Degree of ci * X^i (Degree above 11 counts as 11).
Extended EvalCalibPolynomial(const TCalibCoeffs& Coeffs, uint8_t Degree, Extended X);
// The same over the 6 Double coefficients (Degree above 5 counts as 5), summed in Extended.
Extended EvalCalibPolynomialD(const TCalibCoeffsD& Coeffs, uint8_t Degree, Extended X);

// --- Temperature -----------------------------------------------------------------------------

Extended CelsiusToFahrenheit(Extended X);

// --- Light -----------------------------------------------------------------------------------

// Footcandles per lux (light unit 1); the conversion and the online light both use it.
inline constexpr Extended LuxToFootcandle = 0.09290226681531029L;

// Result of ConvertTemperatureSample.
struct TTemperatureSample {
    uint8_t DvResult = 0;
    uint8_t UvResult = 0;  // not set for the freeze variant
    bool DvOut = false;    // DvResult is not 0
    uint16_t Raw = 0;      // the raw count used (after the dive shift)
    Extended RawValue = 0; // the count given to the polynomial
    Extended Value = 0;    // in the temperature unit
    Extended Value2 = 0;
    Extended Tref = 0;    // FixedTref when asked for, else the Celsius value
    Extended Celsius = 0; // °C after the offset
    Extended Celsius2 = 0;
};

// TempCoeffs of degree 4 at X, minus TempOffset when SubtractOffset, UV-tested; Value in the
// temperature unit.
void ConvertTemperatureValue(TOOR& Oor, Extended& Value, Extended& Celsius, bool SubtractOffset,
                             uint8_t& UvResult, Extended X, const TConversionState& State);

// One temperature code. RawList (may be null) is the dive-shift list: with RecordRaw the
// code is appended when Index equals its size (first pass); without RecordRaw a code inside
// the DiveShift window is taken Shift entries later (second pass). A DV hit goes on the
// estimation line (State.TempLinearLine) when LinearEstimation and a line exist, else to the
// test's replacement. Without OutOfRangeTests the code and its value are taken as they are:
// no DV or UV test, so nothing is counted or replaced.
void ConvertTemperatureSample(bool RecordRaw, std::vector<uint16_t>* RawList, int32_t Index,
                              TTemperatureSample& Sample, bool LinearEstimation, bool SubtractOffset,
                              TOOR& Oor, bool UseFixedTref, uint16_t Raw, TConversionState& State,
                              bool OutOfRangeTests = true);

// One inner-temperature code with Coeffs (degree 5); the result in the Ti unit. TiCelsius is
// FixedTref when UseFixedTref, the model has pressure and FixedTrefOn, else the °C value.
Extended ConvertTiSample(uint16_t Raw, Extended& TiCelsius, const TCalibCoeffs& Coeffs, bool LinearEstimation,
                         bool SubtractOffset, uint8_t& UvResult, uint8_t& DvResult, TOOR& Oor,
                         bool UseFixedTref, TConversionState& State);

// --- Pressure of the tic models ----------------------------------------------------------------

// The temperature-compensated sensor: psi from the nine PressCoeffs at TempF (°F) and Volt,
// then bar, the Pcor correction (the ES model from serial number 6), offset, drift over the seconds of
// ConvertedTime, unit and UV test. Fills Value, Result, PressureBar and UvResult.
void ConvertPressureValue(TPressureResult& Pressure, bool AllowUserGravity, TOOR& Oor, bool SubtractOffset,
                          Extended TempF, Extended Volt, const TConversionState& State);

struct TTicRecord {
    Extended Ti = 0;        // in the Ti unit
    Extended TiCelsius = 0; // °C, or FixedTref
    Extended RawT = 0;
    Extended CorrT = 0;
    int64_t CorrTRound = 0;
    int64_t CorrTDelta = 0;
    Extended CorrP = 0;
    TPressureResult Pressure; // CorrectedCode, CodeCorrection, Value, Result, UvResult
    Extended T = 0;           // in the temperature unit
    Extended TCelsius = 0;
    uint8_t TUvResult = 0;
    Extended PVolt = 0;
    Extended TOhm = 0;
    uint8_t TiDvResult = 0;
    uint8_t TiUvResult = 0;
};

struct TTdTicRecord {
    uint16_t RawWord = 0; // the temperature sample's RawValue rounded
    Extended Ti = 0;
    Extended RawT = 0;
    Extended TiCelsius = 0;
    Extended CorrT = 0;
    int64_t CorrTRound = 0;
    int64_t CorrTDelta = 0;
    int64_t PCount = 0;
    int64_t PCountDelta = 0;
    Extended CorrP = 0;
    int64_t CorrPRound = 0;
    int64_t CorrPDelta = 0;
    TTemperatureSample Temperature;
    TPressureResult Pressure;
    uint8_t TiDvResult = 0;
    uint8_t TiUvResult = 0;
};

// Inner temperature, temperature and pressure of a tic record (Ti, T, P counts).
void ConvertTicRecord(uint16_t RawTi, uint16_t RawT, uint16_t RawP, TTicRecord& Rec, bool TiLinear,
                      bool TiOffset, bool POffset, bool TOffset, bool ApplyPressureDefinitions, TOOR& TiOor,
                      TOOR& POor, TOOR& TOor, TConversionState& State);
void ConvertTdTicRecord(uint16_t RawTi, uint16_t RawT, uint16_t RawP, TTdTicRecord& Rec, bool TiLinear,
                        bool TLinear, bool TiOffset, bool POffset, bool TOffset,
                        std::vector<uint16_t>* RawList, bool RecordRaw, TOOR& TiOor, TOOR& POor, TOOR& TOor,
                        bool AllowUserGravity, int32_t Index, bool ApplyPressureDefinitions,
                        TConversionState& State);

// W1 = B0 + 256 B1, W2 = B2 + 256 B3 (low byte first), W3 = 256 B4 + B5 (high byte first).
void UnpackThreeWords(uint8_t B0, uint8_t B1, uint8_t B2, uint8_t B3, uint8_t B4, uint8_t B5, uint16_t& W1,
                      uint16_t& W2, uint16_t& W3);

// --- Salinity ----------------------------------------------------------------------------------

// C / 42.914.
Extended ConductivityRatio(Extended C);
// Practical salinity (PSS-78) of conductivity ratio R at T °C and P dbar (the pressure term
// only with PressureCorrection); T15 is the 15 of the temperature term. 0 when the arithmetic
// fails (a negative ratio, a result that is not finite).
Extended PracticalSalinity(bool PressureCorrection, Extended P, Extended T15, Extended T, Extended R);
// PracticalSalinity(true, P, 15, T, ConductivityRatio(C)), the same bits: what depends on T
// alone, on P alone, and the whole result are kept per thread, keyed by the exact inputs.
Extended SalinityOfConductivity(Extended P, Extended T, Extended C);

// --- Pasteurisation ----------------------------------------------------------------------------

// One measurement of the pasteurisation recorder (model 2 in edition 2; for any other the
// fragment is empty): at or above PuLimit the PU step 1.393^(TempC - 60) * IntervalSeconds / 60
// is added; the start and end of the time above the limit are noted at Time; Fragment :=
// separator + the PU total and, unless the recorder is its temperature-only variant,
// separator + CO2 (g/l; "____" when NoCo2), with the decimals of PuUnitSetting and the
// separators of Format. The pressure-only variant has no pasteurisation: its fragment is
// empty.
void UpdatePasteurisation(TDateTime Time, bool NoCo2, QString& Fragment, TPasteurisationState& Pu,
                          int32_t IntervalSeconds, Extended PressureBar, Extended TempC,
                          const TDataFileFormat& Format);
// The same at the current measurement of a pass: its time (MeasurementDateTime) is only
// worked out where the time above the limit starts or ends.
void UpdatePasteurisation(const TMeasurementTimeState& Time, bool NoCo2, QString& Fragment,
                          TPasteurisationState& Pu, int32_t IntervalSeconds, Extended PressureBar,
                          Extended TempC, const TDataFileFormat& Format);
// The same with the fragment as the Windows-1252 bytes a data line is written as.
void UpdatePasteurisation(const TMeasurementTimeState& Time, bool NoCo2, std::string& Fragment,
                          TPasteurisationState& Pu, int32_t IntervalSeconds, Extended PressureBar,
                          Extended TempC, const TDataFileFormat& Format);

// CO2 in g/l at TempC °C and PressureBar.
Extended Co2GramsPerLitre(Extended TempC, Extended PressureBar);

// --- Compass -----------------------------------------------------------------------------------

// Sector text of a heading in whole degrees: Mode 0 four sectors, 1 eight, any other sixteen;
// "0" for a heading below 0 or above 360.
void HeadingSectorText(uint8_t Mode, QString& S, int64_t Heading);

// --- Formatting --------------------------------------------------------------------------------

// Largest number of decimals written.
inline constexpr int MaxValueDecimals = 5;
// Values beyond this (either sign) are written as MissingValueText.
inline constexpr Extended MaxFormattedValue = 1000000;

// Value rounded half-even at 10^Decimals (Decimals above 5 count as 5, below 0 as 0) and
// written with "." and no blanks. A value beyond +-1,000,000, NaN or infinity gives
// MissingValueText: no channel reads that far out, only corrupted constants do.
void FormatValue(int Decimals, QString& S, Extended Value);
QString FormatValue(int Decimals, Extended Value);
// FormatValue, then the decimal separator of the data-file format (or the one given).
void FormatValueFixed(int Decimals, QString& S, Extended Value);
void FormatValueFixed(int Decimals, QString& S, Extended Value, QChar DecimalSeparator);
// What FormatValueFixed gives with the separator given, as bytes into Out (at least
// MaxValueChars of room); returns their count. The data lines of a pass are built with it.
inline constexpr int MaxValueChars = 32;
int FormatValueChars(int Decimals, Extended Value, QChar DecimalSeparator, char* Out);
// Appends the field separator and those bytes to a data line built as bytes (StartDataLine's
// byte form).
void AppendValueFixed(std::string& Line, QChar Separator, int Decimals, Extended Value, QChar DecimalSeparator);

// FormatValueFixed with the decimals of the quantity's unit setting.
void FormatTemperatureText(QString& S, Extended Value);
void FormatTiText(QString& S, Extended Value);
void FormatPressureText(QString& S, Extended Value);
void FormatSalinityText(QString& S, Extended Value);
void FormatLightText(QString& S, Extended Value);
