#pragma once
// One measurement of the battery and memory estimate at a time: the per-model rules that the
// replay of a programmed sequence (Estimate) and the forecast of a defined one (EstimateReport)
// share, with the step and cycle bookkeeping around them. Each caller keeps only what is its
// own (its stop test, the logic and GPS rules, what it records).
//
// Inline and without allocation, I/O or virtual calls: the callers' loops run millions of
// measurements for a large memory.
#include "core/LoggerType.h"
#include "platform/Extended.h"
#include "recorder/families/EstimateRules.h"
#include "sequence/Estimate.h"
#include "sequence/NmsDefinition.h"

#include <algorithm>
#include <array>
#include <cstdint>

// The group of a model: the replay's, or the forecast's (Forecast).
inline TEstimateGroup EstimateGroupOf(TLoggerType Model, bool Forecast) {
    const TEstimateRules rules = EstimateRulesOf(Model);
    return Forecast ? rules.Forecast : rules.Replay;
}

// The conductivity variants of the CTD models (variant 3 or 4: the only values their variant
// registers give) store the secondary bytes with every measurement. The replay and the forecast
// both take it from here so that an estimate and its report count the same measurements.
inline bool CtdStoresSecondaryBytes(TLoggerType Model, uint8_t Variant) {
    return EstimateRulesOf(Model).ConductivityVariantStoresSecondary && Variant >= 3;
}

// Bytes a measurement of model 0's burst firmware stores; without that firmware a step stores
// A0 for its two measurements.
inline constexpr Extended Type0BurstBytesPerMeasurement = 2;

// Bytes per measurement beside the memory size in the .NMS and the start report (without a
// temperature-only variant): the forecast's own, so that the measurement count they print is
// the one the forecast fills the memory with.
inline Extended ForecastBytesPerMeasurement(TLoggerType Model, bool Type0Burst) {
    if (EstimateRulesOf(Model).BurstFirmware && Type0Burst)
        return Type0BurstBytesPerMeasurement;
    return LoggerBytesPerMeasurement[Model];
}

// What stays fixed for a run.
struct TEstimateStepRules {
    TEstimateGroup Group = TEstimateGroup::None;
    std::array<Extended, 8> B{}; // charges B0..B7
    std::array<Extended, 3> A{}; // bytes A0..A2
    Extended StandbyPerHour = 0;
    Extended WakeUp = 0;
    const std::array<TNmsReportInterval, 7>* Intervals = nullptr;
    const std::array<uint8_t, 14>* Sequence = nullptr;
    uint32_t ReferencePeriod = 0;
    uint32_t StorePeriod = 0;         // PeriodicStore
    uint8_t Variant = 0;              // Brivo: the temperature-only, pressure-only or CT variant
    bool SecondaryBytes = false;      // Ctd, PeriodicStore: each measurement stores A1, not A0
    bool BurstFirmware = false;       // Moorlin: the model whose burst firmware changes the step
    bool Type0Burst = false;          // ... and that firmware is in the recorder
    bool Burst10 = false;             // Brivo: primary-0 steps ten at a time
    bool HeartCountsSecondary = false;
    bool RadioHeart = false;          // Heart: the model with a radio
    bool HeartRfOrRadio = false;      // B2 with Rf or on the radio model; else with Rf on it only
    int RecordingsPerStep = 1;        // Sonic
    Extended RecordingLimit = 0;      // Sonic: recordings only while M stays below it
    int WrapAt = 15;                  // the step after the last of the order
    bool AlwaysWrap = false;          // every step is a new cycle
};

// The rules both runs set alike: the model's group, charges, order and wrapping.
inline TEstimateStepRules EstimateStepRules(TLoggerType Model, bool Forecast, const TEstimateCharges& Charges,
                                            const std::array<TNmsReportInterval, 7>& Intervals,
                                            const std::array<uint8_t, 14>& Sequence) {
    const TEstimateRules model = EstimateRulesOf(Model);
    TEstimateStepRules r;
    r.Group = Forecast ? model.Forecast : model.Replay;
    r.B = Charges.B;
    r.A = Charges.A;
    r.StandbyPerHour = Charges.StandbyPerHour;
    r.WakeUp = Charges.WakeUp;
    r.Intervals = &Intervals;
    r.Sequence = &Sequence;
    r.BurstFirmware = model.BurstFirmware;
    r.RadioHeart = model.RadioHeart;
    r.RecordingsPerStep = model.RecordingsPerStep;
    r.WrapAt = LoggerMoorlinLayout[Model] ? 3 : 15;
    r.AlwaysWrap = model.EveryStepNewCycle;
    return r;
}

// The state of a run and the rules that move it. The rules are a copy: a store to the state
// can then never alias them, and they stay in registers.
struct TEstimateStepper {
    enum class Rule { NotShared, ReferenceCheck, NoReferenceCheck };

    explicit TEstimateStepper(const TEstimateStepRules& Rules)
        : R(Rules), StoredBytes(Rules.SecondaryBytes ? Rules.A[1] : Rules.A[0]) {}
    const TEstimateStepRules R;
    const Extended StoredBytes; // Ctd, PeriodicStore: the bytes of one measurement

    // --- State ---
    Extended E = 0; // charge used
    Extended M = 0; // bytes stored
    Extended MP = 0, MQ = 0;
    int64_t T = 0; // seconds from the start
    int32_t Cycle = 1;
    int Step = 1;
    int Interval = 1;
    const TNmsReportInterval* Iv = nullptr;
    uint32_t n = 0; // measurements in this step
    uint32_t r = 0; // reference counter
    uint32_t s = 0; // secondary counter
    int64_t N = 0, P = 0, Q = 0;
    int64_t Recordings = 0;
    // Of a measurement of the current interval.
    Extended I = 0;
    uint32_t Len = 0;

    static constexpr Extended BlinkCharge = 0.152L;

    int IntervalAt(int step) const {
        return std::clamp<int>((*R.Sequence)[static_cast<std::size_t>(step - 1)], 1, 7);
    }
    // The first step's interval.
    void Begin() {
        Step = 1;
        Enter();
    }
    // The interval of the current step, with the standby and wake-up charge of one of its
    // measurements (worked out once a step, not once a measurement).
    void Enter() {
        Interval = IntervalAt(Step);
        Iv = &(*R.Intervals)[static_cast<std::size_t>(Interval - 1)];
        Len = Iv->LengthSeconds;
        I = R.StandbyPerHour * Len / 3600 + R.WakeUp * Iv->HmsSum;
    }
    void Count() {
        ++n, ++N, ++r;
        T += Len;
    }
    bool SecondaryDue() const {
        const uint8_t prim = Iv->Primary;
        const uint32_t sec = Iv->Secondary;
        return prim == 0 || ((prim == 1 || prim == 2) && sec != 0 && s == sec);
    }
    void ReferenceCheck() {
        if (r == R.ReferencePeriod) {
            E += R.B[6];
            r = 0;
        }
    }
    bool StepDone() const { return n >= Iv->Count; }
    // After the step's charge B6: the next step; true when the order starts again. Enter()
    // then takes its interval.
    bool Advance() {
        n = 0;
        s = 0;
        ++Step;
        if (Step >= R.WrapAt || R.AlwaysWrap) {
            Step = 1;
            ++Cycle;
            return true;
        }
        return false;
    }

    // The group's rule for a measurement already counted (Count()).
    Rule Apply() {
        const uint8_t prim = Iv->Primary;
        const uint32_t sec = Iv->Secondary;
        switch (R.Group) {
        case TEstimateGroup::Moorlin:
            E += I + R.B[0];
            if (R.BurstFirmware && !R.Type0Burst) {
                // Without the burst firmware a step takes two measurements.
                ++n, ++N, ++r;
                E += I + R.B[0];
                T += Len;
            }
            if (R.BurstFirmware && R.Type0Burst) {
                M += Type0BurstBytesPerMeasurement;
                E += 7 * R.B[0];
            } else {
                M += R.A[0];
            }
            E += R.B[3];
            return Rule::ReferenceCheck;
        case TEstimateGroup::Brivo:
            ++s;
            if (R.Variant != 0) {
                if (R.Variant == 1) {
                    P += 2;
                    MP += 2 * R.A[0];
                } else {
                    Q += 2;
                    MQ += 2 * R.A[1];
                }
                ++n, ++N, ++r;
                T += Len;
                E += 2 * I + R.B[0] + R.B[1] + R.B[3];
                M += R.A[0] + R.A[1];
            } else if (prim == 0 && R.Burst10 && Iv->Burst10) {
                s = 0;
                P += 10, Q += 10;
                MP += 10 * R.A[0];
                MQ += 10 * R.A[1];
                E += 10 * (I + R.B[0] + R.B[3]);
                M += 10 * (R.A[0] + R.A[1]);
            } else if (N == 1 || prim == 0 || (s == sec && sec != 0)) {
                s = 0;
                ++P, ++Q;
                MP += R.A[0];
                MQ += R.A[1];
                E += I + R.B[0] + R.B[3];
                M += R.A[0] + R.A[1];
            } else {
                // Otherwise two measurements of one kind.
                ++n, ++N, ++r, ++s;
                T += Len;
                if (prim == 1) {
                    P += 2;
                    MP += 2 * R.A[0];
                    E += 2 * I + 2 * R.B[0] + R.B[3];
                    M += 2 * R.A[0];
                } else if (prim == 2) {
                    Q += 2;
                    MQ += 2 * R.A[1];
                    E += 2 * I + 2 * R.B[1] + R.B[4];
                    M += 2 * R.A[1];
                }
            }
            return Rule::ReferenceCheck;
        case TEstimateGroup::Radio:
        case TEstimateGroup::Heart:
            ++s;
            ++P;
            M += R.A[0];
            MP = M;
            E += I + R.B[0];
            if (P % 2 == 0)
                E += R.B[3];
            if (SecondaryDue()) {
                s = 0;
                if (R.Group == TEstimateGroup::Radio) {
                    E += R.B[2];
                    if (Iv->Blink)
                        E += BlinkCharge;
                } else {
                    if (R.HeartCountsSecondary)
                        ++Q;
                    E += R.B[1] + R.B[7] + R.B[4];
                    if (Iv->Blink)
                        E += BlinkCharge;
                    if (Iv->SaveBuffer) {
                        E += R.B[5];
                        M += R.A[2];
                    }
                    if (R.HeartRfOrRadio ? (Iv->Rf || R.RadioHeart) : (Iv->Rf && R.RadioHeart))
                        E += R.B[2];
                }
            }
            return Rule::NoReferenceCheck;
        case TEstimateGroup::Tx:
            s = 0;
            ++P;
            M += R.A[0];
            MP = M;
            E += I + R.B[0] + R.B[1] + R.B[3] + R.B[4] + R.B[5];
            if (Iv->Blink)
                E += BlinkCharge;
            return Rule::ReferenceCheck;
        case TEstimateGroup::Ctd:
            E += I + R.B[0] + R.B[3];
            M += StoredBytes;
            return Rule::ReferenceCheck;
        case TEstimateGroup::PeriodicStore:
            E += I + R.B[0];
            M += StoredBytes;
            if (r >= R.StorePeriod) {
                E += R.B[3];
                r = 0;
            }
            return Rule::NoReferenceCheck;
        case TEstimateGroup::Tilt:
            ++s;
            if (SecondaryDue()) {
                s = 0;
                ++P, ++Q;
                MP += R.A[0];
                MQ += R.A[1];
                E += I + R.B[0] + R.B[1] + R.B[3] + R.B[4];
                M += R.A[0] + R.A[1];
            } else if (prim == 1) {
                ++P;
                MP += R.A[0];
                E += I + R.B[0] + R.B[3];
                M += R.A[0];
            } else if (prim == 2) {
                ++Q;
                MQ += R.A[1];
                E += I + R.B[1] + R.B[4];
                M += R.A[1];
            }
            return Rule::ReferenceCheck;
        case TEstimateGroup::Sonic: {
            ++s;
            bool record = false;
            if (SecondaryDue()) {
                s = 0;
                ++P, ++Q;
                MP += R.A[0];
                E += I + R.B[0] + R.B[3];
                M += R.A[0];
                record = true;
            } else if (prim == 1) {
                ++P;
                MP += R.A[0];
                E += I + R.B[0] + R.B[3];
                M += R.A[0];
            } else if (prim == 2) {
                ++Q;
                record = true;
            }
            if (record)
                for (int k = 0; k < R.RecordingsPerStep && M < R.RecordingLimit; ++k) {
                    E += R.B[1] + R.B[4] + R.B[7];
                    M += R.A[1] + 1;
                    ++Recordings;
                    MQ += R.A[1];
                }
            return Rule::ReferenceCheck;
        }
        case TEstimateGroup::Logic:
        case TEstimateGroup::Gps:
        case TEstimateGroup::None:
            break;
        }
        return Rule::NotShared;
    }
};
