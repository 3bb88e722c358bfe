#pragma once
// The battery and memory estimate's rules of a model: how its measurements are charged and
// stored when the replay of a programmed sequence (sequence/Estimate) or the forecast of a
// defined one (sequence/EstimateReport) steps through them, and what their results show.
// Each family file fills them for its own models; the estimate itself names no model.
#include "core/LoggerType.h"
#include "platform/Extended.h"

#include <cstdint>
#include <optional>

// The ways a measurement is charged and stored (sequence/EstimateStep.h holds the rule of each).
enum class TEstimateGroup {
    Moorlin,       // one kind of measurement; the burst firmware changes the step
    Brivo,         // temperature and pressure; the one-sensor variants take one kind twice
    Radio,         // one kind; a transmission with each secondary measurement
    Heart,         // heartbeat with each secondary measurement, buffer saves
    Tx,            // the transmitter: every charge with each measurement
    Ctd,           // storage charged with every measurement
    PeriodicStore, // storage charged every StorePeriod measurements
    Logic,         // on deck and in water: the caller's rule
    Tilt,          // a primary and a secondary kind, each with its own count
    Gps,           // fixes with the secondary measurement: the caller's rule
    Sonic,         // recordings with the secondary measurement
    None,          // no estimate
};

struct TEstimateRules {
    TEstimateGroup Replay = TEstimateGroup::None;   // the replay of a programmed sequence
    TEstimateGroup Forecast = TEstimateGroup::None; // the forecast, which knows a few models more

    // --- Charges ---
    std::optional<uint8_t> DoubleChargesFromFirmware;   // edition 2: B0..B2 doubled from this firmware on
    bool OldLayoutCharges = false;                      // the older figures while the old ID layout is in use
    bool ChargeScalesWithSampling = false;              // B1 scaled by the heart sampling row
    std::optional<uint8_t> SmallerBatteryBelowFirmware; // below this firmware the battery is smaller:
    int32_t SmallerBatteryCapacity = 0;                 // this one

    // --- Stepping ---
    bool BurstFirmware = false; // the burst firmware changes a measurement (without it a step takes two)
    std::optional<uint8_t> TenFoldBurstAboveFirmware; // forecast: above it primary-0 steps ten at a time
    bool RadioHeart = false; // the heart model with a radio: intervals carry the radio flag
    bool ConductivityVariantStoresSecondary = false; // the conductivity variants store the secondary bytes
    int RecordingsPerStep = 1;                       // Sonic
    bool EveryStepNewCycle = false;                  // each step of the order is a cycle of its own
    uint32_t StorePeriod = 0;                        // PeriodicStore
    uint8_t FixedReferencePeriod = 0;        // replay: the reference period, not the image's register (0)
    Extended ReplayStartBytes = 0;           // replay: bytes the memory holds before the first measurement
    bool IgnoresStopPosition = false;        // replay: runs on past where the recorder reports it stopped
    bool TransmitsUntilBatteryEmpty = false; // forecast: transmits on after the memory filled
    // Logic: the tilt measurement charged with each saved record; the I/O register of the record
    // count; the bytes of one record.
    bool LogicWithTilt = false;
    int LogicCountIoRegister = 0;
    Extended LogicBytesPerRecord = 0;

    // --- What the results show ---
    bool ReplayTotalsOnly = false; // the replay shows the measurements taken and the memory used only
    // The replay's two channel names; none: left empty.
    const char* ChannelName1 = nullptr;
    const char* ChannelName2 = nullptr;
    bool ForecastChannelCounts = false; // the forecast counts primary and secondary apart
    // The forecast table's kind of a primary-1 and of a primary-2 interval.
    const char* PrimaryKind = "  TD   ";
    const char* SecondaryKind = "       ";
    bool FourteenStepHeadings = false; // a heading every 14 lines, as the box family's tables
    bool ForecastRecordings = false;   // the forecast's "Total recordings taken" line
    bool ShortRecordingsLineInStartReport = false;
    bool ForecastAnalyses = false; // the forecast's "Total analysis meas. taken" line

    int32_t BatteryCapacity(int32_t TableCapacity, uint8_t Firmware) const {
        return SmallerBatteryBelowFirmware && Firmware < *SmallerBatteryBelowFirmware ? SmallerBatteryCapacity
                                                                                      : TableCapacity;
    }
};

// The rules of a model, from its family.
TEstimateRules EstimateRulesOf(TLoggerType Model);
