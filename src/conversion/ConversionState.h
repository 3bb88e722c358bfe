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
#include "recorder/CalibrationData.h" // coefficient slots: TCalibConstants

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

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

// The calibration constants (filled from the image chosen as calibration source) are the base
// part, the same record the recorder value keeps of the connected recorder.
struct TConversionState : TCalibConstants {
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
