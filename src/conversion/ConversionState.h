#pragma once
// The state of one conversion pass: coefficient slots, estimation lines and their counters,
// schedule and calendar, raw reader, captions. The pass owns one and hands it by reference to
// the routines it calls; nothing here is program-wide.
//
// Each module keeps its own block below (its types may live in its own header).
#include "conversion/RawReader.h" // raw reader: TRawReaderState
#include "conversion/MeasurementTime.h" // time stamps: TMeasurementTimeState
#include "conversion/DataFileHeaders.h" // data file headers: TDataFileCaptions
#include "conversion/SensorRecords.h" // light, conductivity, heart rate: TSensorPassState
#include "conversion/MotionState.h" // tilt, compass, 3-axis: TMotionState
#include "platform/Extended.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

// One calibration polynomial c0..c11, and the 6-Double set ("Pcor").
using TCalibCoeffs = std::array<Extended, 12>;
using TCalibCoeffsD = std::array<double, 6>;

// A raw-code-to-value line used outside the calibration range.
struct TLinearLine {
    Extended Intercept = 0;
    Extended Slope = 1;
};

// Unit conversions: pasteurisation and CO2 of one pass (the pasteurisation recorder only).
struct TPasteurisationState {
    Extended PuTotal = 0;
    int64_t SecondsAbove = 0;  // time at or above PuLimit; a long interval over a full memory passes 2^31
    double StartTime = 0;      // first measurement at or above the limit (TDateTime); 0: none
    double EndTime = 0;        // first measurement below it after that; 0: none
    QString PuValueText;       // PuTotal as the data lines show it
    // PuValueText as characters, and the total, decimals and decimal separator it was made
    // from: a measurement that leaves the total as it was reuses its text.
    std::array<char, 32> PuChars{};
    int PuCharsLength = -1; // none yet
    Extended PuCharsTotal = 0;
    int PuCharsDecimals = 0;
    char16_t PuCharsSeparator = 0;
    Extended Co2Max = 0;
    QString Co2MaxText;
};

struct TConversionState {
    // --- Calibration constants (filled from the image chosen as calibration source) ---------
    TCalibCoeffs TempCoeffs{};
    TCalibCoeffs PressCoeffs{};
    TCalibCoeffs PressTrefCoeffs{};
    TCalibCoeffs CondCoeffs{};
    TCalibCoeffs CondTrefCoeffs{};
    TCalibCoeffs SalTrefCoeffs{};
    TCalibCoeffs TiCoeffs{};
    TCalibCoeffs LightCoeffs{};
    TCalibCoeffs LightTrefCoeffs{};
    TCalibCoeffs OrsoltCoeffs1{}, OrsoltCoeffs2{}, OrsoltCoeffs3{};
    TCalibCoeffs XAngleCoeffs{}, XAngleTrefCoeffs{}, YAngleCoeffs{}, YAngleTrefCoeffs{}, ZAngleCoeffs{},
        ZAngleTrefCoeffs{};
    TCalibCoeffs LcccCoeffs{};
    TCalibCoeffs TticCoeffs{}, PticCoeffs{}, T2ohmCoeffs{}, P2voltCoeffs{};
    TCalibCoeffsD PcorCoeffs{};
    std::array<TCalibCoeffs, 6> MagneticCoeffs{}; // MagneticCoeffs1..6 at index 0..5
    // First pair (upper, lower) and second pair (upper, lower) of raw calibration range points.
    std::array<uint16_t, 4> CalRangePoints{};
    Extended ReferenceTemperature = 0;
    Extended CondReferenceTemperature = 27;
    std::array<Extended, 3> MagRefTemps{};
    uint16_t MagRefRaw = 0;
    // Reference temperatures of the X, Y and Z tilt axes (Moorlin 3D below firmware 4).
    std::array<Extended, 3> AngleRefTemps{};
    // Sets found corrupted while loading (the user has been told of each); the constants of
    // such a set are 0.
    int32_t CorruptedConstantSets = 0;

    // --- Estimation outside the calibration range -------------------------------------------
    // None: no usable line, the channel converts as with estimation off.
    std::optional<TLinearLine> TempLinearLine;
    std::optional<TLinearLine> TiLinearLine;
    int32_t TempLinearEstimates = 0;
    int32_t TiLinearEstimates = 0;
    // DV limit set used in this pass.
    uint8_t PassDvSource = 0;

    // --- Unit conversions -------------------------------------------------------------------
    // Pressure estimation line (bar); none: pressure converts as with estimation off.
    std::optional<TLinearLine> PressLinearLine;
    int32_t PressLinearEstimates = 0;
    // Temperatures replaced by a limit of the temperature calibration range.
    int32_t LimitTempCorrections = 0;
    TPasteurisationState Pasteurisation;

    // --- Raw reader -------------------------------------------------------------------------
    // Byte cells, bank position, listing text and ECG-burst clock of the raw data reader.
    TRawReaderState RawReader;

    // --- Measurement time stamps ------------------------------------------------------------
    // Interval schedule, running clock and date/time texts of the pass.
    TMeasurementTimeState Time;

    // --- Data file headers ------------------------------------------------------------------
    // Channel captions and the channel count of the converted data file, for the reports.
    TDataFileCaptions Captions;

    // --- Light, conductivity, heart rate -----------------------------------------------------
    // Light estimation line (code to lux) of model 22; none: light converts as with it off.
    std::optional<TLinearLine> LightLinearLine;
    TSensorPassState Sensors;
    // --- Tilt, compass and 3-axis records ---------------------------------------------------
    // Axis samples, heading and the accelerometer and magnetometer results kept between records.
    TMotionState Motion;
};
