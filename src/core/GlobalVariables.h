#pragma once
// Program-wide plain data: the memory images, paths, unit settings, channel titles, the
// estimate records and the flags the connect sequence derives from a recorder.
// No lock: one recorder operation runs at a time, and its caller joins the worker before it
// reads what the worker left here.
#include "core/LoggerType.h"
#include "platform/DateTime.h"
#include "platform/Extended.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// One unit choice: the unit's index in the unit-name tables and the decimals written.
struct TUnitSetting {
    uint8_t Unit = 0;
    int Decimals = 0;
};

// One channel description of an opened data file.
struct TChT {
    QString Caption;
    QString ShortCaption;
    uint8_t Decimals = 0;
    bool Inverted = false;
    uint8_t ColorIndex = 0; // index into the chart's channel colours
};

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

// --- Program, paths and options ---------------------------------------------------------

extern uint8_t EditionIndex; // 1 to 7, index into EditionNames; 0 before start-up
extern bool ProductionMode;
extern QString TypeDataDir;   // data folder of the current model, without trailing separator
extern QString StartBasePath; // base path of the sequence just started

// Command-layer options.
extern bool VornComCable;     // "Using a VornCom cable"
extern bool DataEchoCheck;    // compare each data echo of an acknowledged write
extern bool DataEchoReadBack; // compare the second echo copy

// USB identifiers of the recorder device.
inline constexpr uint16_t RecorderUsbVendorId = 0x04D8;
inline constexpr uint16_t RecorderUsbProductId = 0xF647;

// --- Units and channel titles -----------------------------------------------------------

extern TUnitSetting TempUnitSetting;  // 0 °C, 1 °F
extern TUnitSetting TiUnitSetting;    // inner temperature, same units
extern TUnitSetting PressUnitSetting; // 0 Bar, 1 m, 2 fthm, 3 psi
extern TUnitSetting LightUnitSetting; // 0 Lux, 1 FootCandle
extern TUnitSetting AngleUnitSetting; // 0 "Comp.4p", 1 "Comp.8p", 2 "Comp16p"
extern TUnitSetting SalUnitSetting;   // 0 salinity in psu, else conductivity in mS/cm
// Pasteurisation: Unit holds the PU decimals, Decimals the CO2 decimals (units are fixed).
extern TUnitSetting PuUnitSetting;
extern int AngleDecimals;

extern std::array<TChT, 9> ChannelTitles;

// --- Estimate records -------------------------------------------------------------------

extern TCD_SET NmsCalcData;
extern TMBC_RES NmsCalcResult; // the one TMBC_RES the estimate fills
// Battery charge per week of the last forecast (the battery-life window reads it).
extern Extended NmsWeeklyUsage;

// --- Memory images ----------------------------------------------------------------------
// Register n of an image is index n; index 0 is not used. Empty until sized for a model.

// Sizes every image to the model's RidLength + 1. Existing bytes are kept, new ones are 0.
void ResizeMemoryImages(TLoggerType model);

// Register reg of an image; no value for register 0 or a register beyond the image.
std::optional<uint8_t> ImageByte(std::span<const uint8_t> image, int reg);
// Stores value in register reg; false, image unchanged, when the register is not there.
[[nodiscard]] bool SetImageByte(std::span<uint8_t> image, int reg, uint8_t value);
// Registers reg (low byte) and reg + 1 (high byte); no value unless both are there.
std::optional<uint16_t> ImageWordLE(std::span<const uint8_t> image, int reg);

// Every variable back to its start value (images empty). For tests.
void ResetGlobalVariables();

// --- Connection options -------------------------------------------------------------------

// "Perform CRC test when retrieving RID"
extern bool RidCrcTest;
// "Perform Comparison test on  RID in SNMS"
extern bool RidCompareTest;
// When the connected recorder holds data: 0 retrieve at once, 1 do not retrieve, 2 ask.
// Settings key "AutoDataRetrieve" of section "Def".
extern uint8_t AutoDataRetrieve;

// --- What to show after a conversion (application settings, section "Def") -----------------

struct TViewAfterConversion {
    bool AfterRetrieval = true;          // "After DR View"
    bool AfterReconversionDat = true;    // "After Recon View DAT"
    bool AfterReconversionTsd = false;   // "After Recon View TSD"
    bool AfterReconversionRoc = false;   // "After Recon View ROC"
    bool AfterSequenceSelection = true;  // "After SS View"
};
extern TViewAfterConversion ViewAfterConversion;
// "After DR": kept in the settings and read back; nothing else uses it.
extern bool AfterDataRetrieval;
