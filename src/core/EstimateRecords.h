#pragma once
// The battery and memory estimate's settings and result, and the last forecast's weekly
// charge: filled by the estimate, read by the reports, the start and the battery-life window.
// They are the core's part of the estimate's results (sequence/EstimateReport.h,
// TEstimateResults), reached here through EstimateResultsBase().
#include "platform/DateTime.h"
#include "platform/Extended.h"

#include <QString>
#include <cstdint>

// Settings of the battery and memory estimate.
struct TCD_SET {
    int32_t MemorySize = 0;   // bytes
    Extended BatteryFull = 0; // full battery capacity of the model
    int32_t BatteryLeft = 0;  // capacity available
    TDateTime CalcStart = 0;  // start of the sequence
    uint16_t TableValue = 0;  // the model's start-register value, the report's reference period
    uint8_t VariantCode = 0;  // VariantIndex for the temperature-only variant, else 0
    uint8_t DeckPercent = 0;  // 0..100
    uint16_t GpsCount = 0;    // 0..9999
    uint16_t StdiRuns = 0;
    uint32_t StdiSeconds = 0;
    uint16_t StdiCount = 0;
    QString ColumnCaption;
    QString Caption1;
    QString Caption2;
    QString Caption3;
};

// Result of the battery and memory estimate. The estimate's own names are given where they
// differ (TotalMeasurements is TakenCount, MemoryUsed UsedBytes, and so on).
struct TMBC_RES {
    TDateTime MeasurementStart = 0; // initiation time plus the programmed start delay
    TDateTime EndTime = 0;          // last simulated measurement
    int32_t Days = 0;               // whole days from MeasurementStart to EndTime
    uint16_t Hours = 0;             // and the whole hours left over
    Extended BatteryUsed = 0;       // simulated charge plus the standby charge of the start delay
    Extended EnergyLeftAtEnd = 0;
    Extended EnergyLeftNow = 0;
    int32_t TakenCount = 0;  // TotalMeasurements
    int32_t UsedBytes = 0;   // MemoryUsed
    uint16_t UsedPercent = 0; // MemoryUsedPercent
    int32_t Count1 = 0;      // PrimaryCount: measurements of the first channel group
    int32_t Count2 = 0;      // SecondaryCount
    int32_t GpsCount = 0;
    int32_t PrimaryBytes = 0;
    int32_t SecondaryBytes = 0;
    int32_t GpsBytes = 0;
    int32_t SonicCount = 0; // Recordings
    int32_t Analyses = 0;
    uint16_t BatteryAtStart = 100;      // BatteryAtStartPercent: per cent left at initiation
    uint16_t BatteryAtConnection = 100; // BatteryAtEndPercent: at the last measurement
    uint16_t BatteryNow = 100;          // BatteryNowPercent
    QString Name1; // Description1, Description2: the two group names
    QString Name2;
    QString CountText;     // MeasurementsText: the measurement count as text
    uint16_t Percent1 = 0; // PrimaryMemoryPercent, SecondaryMemoryPercent, GpsMemoryPercent
    uint16_t Percent2 = 0;
    uint16_t GpsPercent = 0;
    // Battery value left for settings registers 17 (high) and 16 (low).
    uint8_t BatteryRegisterHigh = 255;
    uint8_t BatteryRegisterLow = 255;
};

// The part of the estimate's results that the layers below the sequence read. TEstimateResults
// derives from it, and the sequence layer hands its one value to EstimateResultsBase(). No lock:
// the estimate and the forecast run on the GUI thread or in a worker its caller joins.
struct TEstimateResultsBase {
    TCD_SET NmsCalcData;
    TMBC_RES NmsCalcResult; // the one TMBC_RES the estimate fills
    // Battery charge per week of the last forecast (the battery-life window reads it).
    Extended NmsWeeklyUsage = 0;
};

// The sequence layer's EstimateResults() once it has registered it (before main), else a value
// of its own for a program without the sequence layer.
TEstimateResultsBase& EstimateResultsBase();
// Called once by the sequence layer with its one value.
void SetEstimateResultsBase(TEstimateResultsBase& Value);
