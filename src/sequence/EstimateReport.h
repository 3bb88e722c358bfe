#pragma once
// The forecast of a defined sequence before it runs: replayed from its start until the memory
// is full, with the battery-calculation parameters as assumptions, and written as the ".NMS"
// report in the NMS folder. The figures stay in NmsReportData for the start report.
//
// The estimate's results are one program-wide value, TEstimateResults (EstimateResults()): the
// core's part (NmsCalcData, NmsCalcResult, NmsWeeklyUsage) and what only the sequence layer reads.
#include "core/EstimateRecords.h"
#include "core/LoggerType.h"
#include "platform/DateTime.h"
#include "platform/Extended.h"
#include "sequence/Estimate.h"
#include "sequence/NmsDefinition.h"
#include "recorder/Recorder.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <span>

struct TRecorder;

// Where the battery ran out or the memory filled.
struct TNmsReportPoint {
    uint8_t Reached = 0;
    TDateTime Time = 0;
    int32_t Days = 0;
    uint16_t Hours = 0;
    Extended BatteryUsed = 0;
    int32_t MemoryUsed = 0;   // battery out only
    int32_t MemoryLeft = 0;   // battery out only
    Extended BatteryLeft = 0; // memory full only
    uint8_t Step = 0;         // 1..14
    uint8_t Interval = 0;     // 1..7
    int32_t Cycle = 0;
    int32_t Measurement = 0;  // within the step
    int32_t Total = 0;
    int32_t PrimaryTotal = 0;
    int32_t SecondaryTotal = 0;
};

// One table line: the end of a step of the first four cycles.
struct TNmsReportLine {
    TDateTime Time = 0;
    uint16_t BatteryPercent = 0;
    uint16_t MemoryPercent = 0;
    int32_t Total = 0;
    int32_t PrimaryTotal = 0;
    int32_t SecondaryTotal = 0;
    uint8_t Step = 0;     // step within the cycle
    uint8_t Interval = 0; // interval type of that step
};

struct TNmsReportData {
    TNmsReportPoint BatteryOut;
    TNmsReportPoint MemoryFull;
    std::array<TNmsReportLine, 56> Lines{};
    uint8_t LineCount = 0;
    int32_t SavedTotal = 0; // logic measurements saved
    int32_t Recordings = 0;
    int32_t Analyses = 0;
    // Edition 3: the end of the experiment period.
    bool ExperimentReached = false;
    TDateTime ExperimentTime = 0;
    int32_t ExperimentTotal = 0;
    Extended ExperimentBatteryPercent = 0;
    // Radio models: what they do after the memory filled until the battery is empty.
    TDateTime BatteryEmptyTime = 0;
    int32_t ExtraMeasurements = 0;
    int32_t ExtraTransmissions = 0;
    bool EndedWithoutBytes = false; // a pass of the order stored no byte
};

// Everything one forecast reads.
struct TForecastInput {
    TLoggerType Model = KvoBrivoNr;
    uint8_t Firmware = 0;
    int Edition = 2;
    bool Type0Burst = false;
    TEstimateCharges Charges;
    std::array<TNmsReportInterval, 7> Intervals{};
    std::array<uint8_t, 14> Sequence{};
    TCD_SET Calc;             // MemorySize, BatteryLeft, CalcStart, TableValue, VariantCode, ...
    Extended Capacity = 0;    // full battery of the model
    uint16_t ExperimentDays = 0;
};

// The estimate's results: what the last estimate and forecast left, and what they read from the
// dialogs.
struct TEstimateResults : TEstimateResultsBase {
    // The parameters of the last EstimateNmsDuration.
    TNmsEstimateParams NmsEstimateParameters;
    TNmsReportData NmsReportData;
    // The experiment length in days the primary/secondary dialogs set (edition 3).
    uint16_t NmsExperimentDays = 0;
    // What the last CalcNmsBatteryUsage forecast from: the start report prints its table again
    // with EstimateReportTableLines(NmsReportInput, NmsReportData).
    TForecastInput NmsReportInput;
};

// The program's one value; EstimateResultsBase() reaches its core part.
TEstimateResults& EstimateResults();

// The models the forecast has a rule for (all but 28 and those outside the table).
bool ForecastSupported(TLoggerType Model);
// The forecast itself; Data starts cleared. Its result for the weekly charge.
Extended ForecastSequence(const TForecastInput& In, TNmsReportData& Data);

// The "Recorder measures" text and the bytes per measurement of the memory line that the .NMS
// and the start report give a temperature-only variant (Variant 1 to 4), as the forecast stores
// a measurement: a conductivity variant takes its model's secondary bytes (model 6's 3, model
// 25's 8), the other variants 1.5.
struct TVariantReportFigures {
    QString Sensors;
    Extended BytesPerMeasurement = 1.5L;
};
TVariantReportFigures VariantReportFigures(TLoggerType Model, uint8_t Variant);

// The battery capacity the report's percentages use.
Extended ReportCapacity(TLoggerType Model, uint8_t Firmware);

// The report's lines from "Measurement starts" on.
QStringList EstimateReportTableLines(const TForecastInput& In, const TNmsReportData& Data,
                                     const FormatSettings& Format = FormatSettings::System());
// Its parts the start report prints again: the table (with the blank line closing it), the
// battery-out block (none when the battery lasted) and the memory-full block. StartReport:
// "Battery runs out", the memory left bounded to 0..100, model 21's shorter recordings line.
QStringList EstimateTableLines(const TForecastInput& In, const TNmsReportData& Data,
                               const FormatSettings& Format = FormatSettings::System());
QStringList EstimateBatteryOutLines(const TForecastInput& In, const TNmsReportData& Data, bool StartReport,
                                    const FormatSettings& Format = FormatSettings::System());
QStringList EstimateMemoryFullLines(const TForecastInput& In, const TNmsReportData& Data, bool StartReport,
                                    const FormatSettings& Format = FormatSettings::System());

// The ".NMS" file of the current model: NmsDir + "/" + name + ".NMS" (the recorder's name while
// Recorder is online, else the model's short name).
QString EstimateReportFileName(const TRecorder& Recorder);

// Builds the settings image of the defined sequence on a copy of Recorder's, forecasts it and
// replaces the report atomically; NmsReportData and NmsWeeklyUsage hold the figures. The boxes
// of an unsupported model and of a report that cannot be replaced (the old file then stays).
void CalcNmsBatteryUsage(const TRecorder& Recorder);

// The whole of the estimate's results back to the start values (the core's part, which
// ResetGlobalVariables also resets, included). For tests.
void ResetEstimateReport();
