#pragma once
// Identity, texts, calibration and conversion: where a model's ID memory keeps its calibration
// sets and ranges, which record format its memory converts with, and which lines its reports
// carry. A family fills one TDecodingRules for a model at a firmware level; the conversion, the
// calibration loaders and the reports ask DecodingRulesOf instead of comparing model numbers.
#include "core/LoggerType.h"
#include "core/RecorderBase.h"

#include <array>
#include <cstdint>
#include <optional>

// The calibration sets and ranges beyond temperature and pressure that the ID memory holds.
enum class TCalibLayout : uint8_t {
    Basic,                   // temperature, and pressure where the model has it
    KvoConductivity,         // conductivity sets at 320 and 380, range at 446; the newer layout adds
                             // the salinity set at 460 and the range points
    MoorlinConductivity,     // inner temperature set and range, the conductivity constants, a 16-bit
                             // conductivity range at 837, reference sets at 650 and 710
    Tilt3D,                  // X, Y and Z angle ranges (angle sets while AngleSets)
    TiltXY,                  // X and Y angle ranges
    AccelerationMagnetic,    // acceleration and magnetic ranges, taken without a test
    InnerTemperature,        // the inner temperature set at InnerTemperatureSetRegister and its range
    InnerTemperatureDoubles, // a set of doubles at 345 (checked only) and the inner range
    Light,                   // light sets at the pressure registers, the light range
};

// How the temperature range is packed.
enum class TRangeWidth : uint8_t {
    Bits12,
    Bits16,
    Bits16WithBurstFirmware, // 16-bit on the burst firmware, else 12-bit
};

// The conductivity circuit's second set (at 460) and the 12 conductivity constants.
enum class TCondCircuitB : uint8_t {
    None,
    Always,
    UnlessOldLayout, // unless the ID memory has the older layout
};

// The angle and heading channels a model converts.
enum class TMotionKind : uint8_t {
    None,
    Tilt3D,       // X, Y and Z angles
    PitchRoll,    // pitch and roll
    Compass,      // compass X and Y, tested against DV limits only
    Tilt,         // 3-axis acceleration
    CompassTilt,  // 3-axis acceleration, magnetic U and V
    MagneticTilt, // 3-axis acceleration, magnetic U, V and W, a tilt-compensated heading
};

// Angles in degrees (3D, pitch-roll and the 3-axis kinds).
constexpr bool MotionHasAngles(TMotionKind k) {
    return k == TMotionKind::Tilt3D || k == TMotionKind::PitchRoll || k == TMotionKind::Tilt ||
           k == TMotionKind::CompassTilt || k == TMotionKind::MagneticTilt;
}
// A compass heading.
constexpr bool MotionHasHeading(TMotionKind k) {
    return k == TMotionKind::Compass || k == TMotionKind::CompassTilt || k == TMotionKind::MagneticTilt;
}
// The magnetic axes of the 3-axis kinds: U and V, or U, V and W.
constexpr int MotionMagneticAxes(TMotionKind k) {
    return k == TMotionKind::CompassTilt ? 2 : k == TMotionKind::MagneticTilt ? 3 : 0;
}

// The correction of the magnetic and acceleration values by temperature.
enum class TBinTempCorrection : uint8_t {
    None,
    ByRecorder, // when the recorder says it has the constants (MagBinTempCorrection)
    Always,
};

// How the logic-level recorders step through their channels in the conversion loop.
enum class TLogicChannels : uint8_t {
    None,
    StepAfterEachRecord,
    StepAfterSkippedRecord,
};

// The measurement table of the retrieval and recorder reports.
enum class TRetrievalTable : uint8_t { Estimate, Sonic, Gps, Logic };

// Which models keep channel flags per interval definition in their settings (where the model
// table gives them a channel per interval).
enum class TIntervalChannelFlags : uint8_t {
    None,
    Always,
    UnlessTVariant, // not in the temperature-only variants
};

// The option columns the reports' sequence block prints after each interval definition.
enum class TOptionColumns : uint8_t {
    None,
    // The primary/secondary kinds: printed only where the model has interval channel flags.
    TdPs,           // "x" secondary, the primary/secondary mode
    LightPs,        // as TdPs, headed TL-P/S
    TdPsBurst,      // as TdPs, "10x" burst (bit 5)
    TdPsNoAcc,      // as TdPs, "x" unfiltered acceleration (bit 5)
    TdPsNoAccBurst, // as TdPs, "x" unfiltered (bit 5), "5x" burst (bit 6)
    // Printed whatever the flags.
    Heart,      // secondary counter, mode, "x" save buffer (bit 4), "x" blink (bit 7)
    HeartRf,    // the same with "x" RF (bit 5)
    Gps,        // secondary counter, the GPS options
    Rf,         // "x" primary (bit 3), "x" blink (bit 7)
    BurstBlink, // "5x"/"10x"/"15x" (bits 4-5), "x" blink
    Blink,      // "x" blink (bit 7)
};

constexpr bool OptionColumnsNeedIntervalFlags(TOptionColumns c) {
    return c == TOptionColumns::TdPs || c == TOptionColumns::LightPs || c == TOptionColumns::TdPsBurst ||
           c == TOptionColumns::TdPsNoAcc || c == TOptionColumns::TdPsNoAccBurst;
}

// A memory size in measurements and bytes.
struct TMemoryCapacity {
    int32_t Measurements = 0;
    int32_t Bytes = 0;

    bool operator==(const TMemoryCapacity&) const = default;
};

// What the memory capacity depends on beyond model and firmware, as the connect found it.
struct TMemoryFacts {
    std::array<bool, 5> EepromExt{}; // the extended-memory flags (EepromExtModel5 ...)
    bool OldRidLayout = false;       // the model's older ID-memory layout flag
    bool TVariant = false;           // a temperature-only variant
    bool CtVariant = false;          // one of the two conductivity-temperature variants
};

// The memory of the model table at a firmware level: the 64K-bank map from the model's
// bank firmware on, else the older map.
TMemoryCapacity TableMemoryCapacity(TLoggerType model, uint8_t firmware);
// A temperature-only variant stores twice the measurements in the same bytes; the
// conductivity-temperature variants have a fixed count by the bank map.
TMemoryCapacity TVariantMemoryCapacity(TMemoryCapacity c, TLoggerType model, uint8_t firmware,
                                       const TMemoryFacts& facts);
// The two above: the capacity of a model without rows of its own.
TMemoryCapacity PlainMemoryCapacity(TLoggerType model, uint8_t firmware, const TMemoryFacts& facts);

struct TDecodingRules {
    // --- The calibration in the ID memory ---
    TCalibLayout CalibLayout = TCalibLayout::Basic;
    TRangeWidth TempRange = TRangeWidth::Bits12;
    uint16_t TempRange16Register = 0; // the model table's TRangeReg unless the model moves it
    bool PressureRange16 = false;
    uint16_t InnerTemperatureSetRegister = 0; // 0: none
    uint16_t InnerTemperatureRangeRegister = 38;
    bool TicSetsInIdMemory = false; // the Ttic and Ptic sets at 850 and 910
    uint16_t TiltXRangeRegister = 324;
    uint16_t TiltYRangeRegister = 327;
    bool AngleSets = false;     // angle sets and polynomials (older firmware of the 3D recorder)
    bool OrsoltSets = false;    // the U, V and W sets, and a third magnetic reference temperature
    bool RangePoints16 = false; // conductivity range points as 16-bit words at 841 and 845
    TCondCircuitB CondCircuitB = TCondCircuitB::None;
    // The pressure's reference temperature, and the conductivity's reference text, from the
    // inner temperature set instead of the temperature set.
    bool PressureTrefFromInnerSet = false;
    bool CondTrefTextFromInnerSet = false;

    // --- The conversion ---
    uint8_t Format = 20;                       // the record format of the model at this firmware
    uint8_t TVariantFormat = 0;                // of its T variants other than 1 and 2; 0: none
    bool BurstFirmware = false;                // the model has the burst firmware (format 15, 16-bit ranges)
    bool TicSets = false;                      // converts with the Tic sets (LoadTicCalibration)
    std::array<uint16_t, 3> TicSetRegisters{}; // Ttic, Ptic and Ti sets
    std::optional<uint32_t> PcorMinSerial;     // the Pcor set from this serial number
    bool LcSets = false;                       // converts with the load-cell sets
    bool BtdFile = false;
    bool Conductivity = false; // conductivity and salinity channels
    TMotionKind Motion = TMotionKind::None;
    TBinTempCorrection BinTempCorrection = TBinTempCorrection::None;
    bool SignedMagneticAxes = false;     // the magnetometer's words are signed
    bool RecorderFieldReference = false; // the recorder keeps a magnetic field reference value
    TLogicChannels LogicChannels = TLogicChannels::None;
    uint8_t PasteurisationEdition = 0; // the edition in which the model reports PU; 0: none
    bool WrappingMemory = false;       // the memory wraps; the conversion reads it rotated
    bool PassEndsListingLine = true;   // false where the record converter ends the line itself

    // --- The reports ---
    TRetrievalTable RetrievalTable = TRetrievalTable::Estimate;
    TRetrievalTable RecorderReportTable = TRetrievalTable::Estimate; // of the recorder report
    uint16_t LogicLimitRegister = 0;        // the factory pressure logic limit; 0: none
    bool PowerDownPositionsReadable = true; // where LoggerPowerDownPosition says they are kept
    bool ArticProgram = false;
    bool SoundLevelReference = false;
    bool GpsCodes = false;      // GPS receive codes and counters
    bool GpsConversion = false; // the positions convert by the GPS conversion (at this firmware)

    // --- The connect ---
    uint32_t ConnectFallbackBaud = 0; // a rate tried after each failed attempt but the last; 0: none
    bool OldIdLayout = false;         // the older ID-memory layout (at this firmware)
    bool TiltLimitsInIdMemory = false;
    uint8_t UnrecognisedInEdition = 0; // the edition that does not know this firmware; 0: none
    // --- The programmed sequence and the estimate's settings (IdDecoding) ---
    TIntervalChannelFlags IntervalFlags = TIntervalChannelFlags::None;
    // The bits of a definition's flag byte: bit 4 is the heart burst and every active
    // definition is primary (the heart-rate models), else bit 4 marks the secondary.
    bool HeartIntervalFlags = false;
    uint8_t IntervalRfMask = 0;       // the radio bit; 0: none
    uint8_t IntervalOptionMask = 0;   // the burst (option) bit; 0: none
    uint8_t IntervalInvertedMask = 0; // the inverted-mounting bit; 0: none
    uint8_t IntervalMarkedMask = 0;   // the blink (mark) bit; 0: none
    // Measurements at a memory address: two per 9 bytes (one per 3 bytes in the temperature-only
    // variant) instead of the model table's bytes per measurement.
    bool ConductivityAddressCount = false;
    int32_t BatteryFull = 0; // the model table's battery capacity unless the firmware has less
    // The estimate's two channel captions; nullptr keeps the ones set before.
    const char* EstimateCaption1 = nullptr;
    const char* EstimateCaption2 = nullptr;
    // The edition in which the estimate's defaults take the temperature-only variant; 0: none.
    uint8_t EstimateTVariantEdition = 0;

    // --- The sequence block of the reports (SequenceTexts) ---
    TOptionColumns OptionColumns = TOptionColumns::TdPs;
    // What the model prints instead with the older ID-memory layout; none: the same.
    std::optional<TOptionColumns> OldLayoutOptionColumns;
    // The interval mode texts: bit 3 clear, first channel primary, second channel primary
    // (nullptr: the pair has no second-channel form and bit 4 prints the first).
    const char* PrimaryNormalText = "TD normal";
    const char* FirstPrimaryText = "Temperature as primary";
    const char* SecondPrimaryText = "Pressure/Depth as primary";
    bool TransmissionTimeLine = false; // the transmission time under the start time
    bool SpecialIntervalLine = false;  // the GPS special interval (registers 166-171)
};

// The defaults for a model: the registers its table row gives.
TDecodingRules BaseDecodingRules(TLoggerType model);

// The rules of a model at a firmware level; AppError for a number outside the model table.
TDecodingRules DecodingRulesOf(long long model, uint8_t firmware);
