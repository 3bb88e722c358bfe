#pragma once
// The battery and memory estimate: replays the sequence programmed in an ID-memory image one
// measurement at a time, from its start until the simulated bytes reach what the recorder has
// filled, and leaves the charge used, the battery left and the battery register in
// NmsCalcResult.
//
// The replay keeps time in whole seconds (an added day fraction drifts) and allocates, reads
// and calls nothing inside its loop. It always ends: a pass of the interval order that adds
// no byte stops it.
#include "core/EstimateRecords.h"
#include "core/LoggerType.h"
#include "core/SequenceServices.h"
#include "platform/DateTime.h"
#include "platform/Extended.h"
#include "sequence/NmsDefinition.h"

#include <array>
#include <optional>
#include <cstdint>
#include <span>

// B0..B7 (charges) and A0..A2 (bytes) of a model, with the edition's and firmware's changes.
struct TEstimateCharges {
    std::array<Extended, 8> B{};
    std::array<Extended, 3> A{};
    Extended StandbyPerHour = 0; // StandbyChargeA + StandbyChargeB
    Extended WakeUp = 0;         // per timer wake-up
};

// 8, 6.4, 16/3, 4, 8/3, 2, 1.6, 4/3, 8/7, 1 for sampling rows 1..10; a row outside reads as 1.
Extended HeartSamplingFactor(int Row);

// The model's table rows: B divided by 1000, with its family's changes (recorder/families,
// EstimateRules.h): B0..B2 doubled from a firmware on in edition 2, the older figures while the
// old ID layout (OldLayout) is in use, B1 scaled by the heart sampling.
TEstimateCharges EstimateCharges(TLoggerType Model, uint8_t Firmware, int Edition, bool OldLayout,
                                 int HeartSampling);

// Everything one replay reads.
struct TEstimateInput {
    TLoggerType Model = KvoBrivoNr;
    uint8_t Source = 1; // 0 connected recorder, 1 ID image, 2 measurement image
    TNmsEstimateParams Params;
    std::array<TNmsReportInterval, 7> Intervals{};
    std::array<uint8_t, 14> Sequence{};
    TEstimateCharges Charges;
    bool Type0Burst = false;
    bool ExtraMeasurements = false; // heart models: the pre-charge of ExtraCount measurements
    uint16_t ExtraCount = 0;        // RidImage bytes 14-15
    int32_t RecordingMemorySize = 0; // sonic recordings stop there (NmsCalcData.MemorySize)
    // The bytes of MemoryUsed that hold measurements (bank-end bytes left out): the run stops
    // there, so it never counts a measurement the memory has no room for. Unset: MemoryUsed.
    std::optional<int32_t> MeasurementBytes;
    TDateTime Now = 0;
    uint8_t SourceRegister16 = 255; // the image's battery register, kept for unsupported models
    uint8_t SourceRegister17 = 255;
};

enum class TEstimateOutcome {
    Done,
    Unsupported, // models 28, 34, 35: no estimate
    NoBytes,     // a pass of the order added no byte before the stop
};

// The models the replay has a rule for.
bool EstimateSupported(TLoggerType Model);

// The replay itself; Result starts from its initial values.
TEstimateOutcome ReplayEstimate(const TEstimateInput& In, TMBC_RES& Result);

// Intervals, order and SecondaryInUse from a settings image, by CurrentLogger's model and firmware.
void LoadEstimateIntervals(std::span<const uint8_t> Image, std::array<TNmsReportInterval, 7>& Intervals,
                           std::array<uint8_t, 14>& Sequence, uint8_t& SecondaryInUse);

// Loads the parameters from RidImage (Sources 0, 1; Source 0 also IoBuffer) or MidImage (2).
TEstimateInput LoadEstimateParameters(uint8_t Source);

// Load, replay, store in NmsCalcResult and the parameters in NmsEstimateParameters (both in
// EstimateResults(), sequence/EstimateReport.h); the "Batt. calc. Error" box for an unsupported model.
void EstimateNmsDuration(uint8_t Source);
