/*
 * Works out how much memory and battery a measurement sequence has used by replaying it one
 * measurement at a time. EstimateNmsDuration drives it: LoadEstimateParameters gathers the figures
 * from a memory image or the interface buffer, with LoadEstimateIntervals and EstimateCharges
 * supplying intervals and charges, and ReplayEstimate plays them and fills the result. The loading
 * half depends on the connected recorder's state and on the order of its calls, while the replay
 * takes its figures from its input and the model tables. Parameters and result end up in the
 * shared EstimateResults.
 */
#include "sequence/Estimate.h"

#include "core/CurrentLogger.h"
#include "core/EditionNames.h"
#include "core/EstimateRecords.h"
#include "core/EventLog.h"
#include "recorder/IdDecoding.h"
#include "core/ImageBytes.h"
#include "core/VornMessage.h"
#include "link/Com4.h"
#include "operations/Connect.h"
#include "platform/DateTime.h"
#include "platform/Extended.h"
#include "recorder/MemoryImages.h"
#include "sequence/EstimateReport.h"
#include "sequence/EstimateStep.h"
#include "sequence/NmsDefinition.h"
#include "sequence/StartImage.h"
#include "recorder/Recorder.h"
#include "core/LoggerType.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>


namespace {

// Rounds a tie to the even number, so 1 of 8 (12.5) gives 12. Values above 100 are kept up to the
// 16-bit limit; a whole of 0 or less gives 0.
uint16_t percentOf(Extended part, Extended whole) {
    if (whole <= 0)
        return 0;
    const int64_t v = RoundHalfEven(part / whole * 100);
    return static_cast<uint16_t>(std::clamp<int64_t>(v, 0, 65535));
}

// Unlike percentOf, this stops at 100, and overdrawn energy shows as 0.
uint16_t batteryPercent(Extended energy, Extended capacity) {
    if (energy < 0 || capacity <= 0)
        return 0;
    return static_cast<uint16_t>(std::min<int64_t>(RoundHalfEven(energy / capacity * 100), 100));
}

} // namespace

// Rows count from 1, and a row out of range is treated as row 1. The factor is relative to row 10:
// by the times in the sampling list, row 1 takes 6 s against 0.75 s, hence 8.
Extended HeartSamplingFactor(int Row) {
    static constexpr Extended f[10] = {8, 6.4L, 16.0L / 3, 4, 8.0L / 3, 2, 1.6L, 4.0L / 3, 8.0L / 7, 1};
    if (Row < 1 || Row > 10)
        Row = 1;
    return f[Row - 1];
}

// The adjustments build on each other in this order: doubling, then the old layout's values, then
// the sampling factor. The old layout's values are therefore not doubled, but B[1] is still
// scaled. Model indexes the tables directly and must be a valid type.
TEstimateCharges EstimateCharges(TLoggerType Model, uint8_t Firmware, int Edition, bool OldLayout,
                                 int HeartSampling) {
    const TEstimateRules rules = EstimateRulesOf(Model);
    TEstimateCharges c;
    const TEstimateParams& b = LoggerEstimateParams[Model];
    const TEstimateMemory& a = LoggerEstimateMemory[Model];
    for (std::size_t i = 0; i < 8; ++i)
        c.B[i] = static_cast<Extended>(b[i]) / 1000;
    for (std::size_t i = 0; i < 3; ++i)
        c.A[i] = a[i];
    // A model without a firmware limit has no value here and is not doubled; the test for it must
    // stay ahead of the dereference.
    if (Edition == 2 && rules.DoubleChargesFromFirmware && Firmware >= *rules.DoubleChargesFromFirmware)
        for (std::size_t i = 0; i < 3; ++i)
            c.B[i] *= 2;
    // Replaces five of the eight charges; B[2], B[5] and B[7] keep their values from above.
    if (rules.OldLayoutCharges && OldLayout) {
        Extended A = 0, B = 0, C = 0, D = 0, E = 0;
        SetMagneticBatteryConstants(A, B, C, D, E);
        c.B[0] = A;
        c.B[1] = B;
        c.B[3] = C;
        c.B[4] = D;
        c.B[6] = E;
    }
    if (rules.ChargeScalesWithSampling)
        c.B[1] *= HeartSamplingFactor(HeartSampling);
    const TRec& rec = LoggerTypeTable[Model];
    c.StandbyPerHour = static_cast<Extended>(rec.StandbyDrainA) + static_cast<Extended>(rec.StandbyDrainB);
    c.WakeUp = rec.DrainPerMeasurement;
    return c;
}

bool EstimateSupported(TLoggerType Model) {
    return EstimateGroupOf(Model, false) != TEstimateGroup::None;
}

// R is cleared first, so a figure that is not reached below reads as 0 and nothing remains of an
// earlier estimate.
TEstimateOutcome ReplayEstimate(const TEstimateInput& In, TMBC_RES& R) {
    const TNmsEstimateParams& p = In.Params;
    const TLoggerType type = In.Model;
    R = TMBC_RES{};
    R.MeasurementStart = p.MeasurementStart;
    R.EndTime = p.MeasurementStart;
    R.EnergyLeftAtEnd = p.EnergyAtStart;
    R.EnergyLeftNow = p.EnergyAtStart;
    const TEstimateRules model = EstimateRulesOf(type);
    const TEstimateGroup group = model.Replay;
    if (group == TEstimateGroup::None) {
        // No estimate: the recorder keeps the battery register it has.
        R.BatteryRegisterLow = In.SourceRegister16;
        R.BatteryRegisterHigh = In.SourceRegister17;
        return TEstimateOutcome::Unsupported;
    }

    TEstimateStepRules rules = EstimateStepRules(type, false, In.Charges, In.Intervals, In.Sequence);
    rules.ReferencePeriod = p.ReferencePeriod;
    rules.Variant = p.Variant;
    rules.SecondaryBytes = CtdStoresSecondaryBytes(type, p.Variant);
    rules.Type0Burst = In.Type0Burst;
    rules.RecordingLimit = In.RecordingMemorySize;
    const bool moorlin = LoggerMoorlinLayout[type];
    TEstimateStepper st(rules);
    st.M = model.ReplayStartBytes;
    st.Begin();

    const auto& B = rules.B;
    const auto& A = rules.A;
    const Extended standby = rules.StandbyPerHour;
    const bool logic = group == TEstimateGroup::Logic;
    // Where the stop position does not apply, the replay ends on the number of bytes or, for the
    // logic group, on the number of readings.
    const bool stopAtPosition = In.Source != 1 && !moorlin && !model.IgnoresStopPosition;
    // The loop compares against the measurement bytes when they are known, while the result
    // further down still reports the full MemoryUsed.
    const Extended memoryUsed = In.MeasurementBytes.value_or(p.MemoryUsed);
    const uint32_t stopCount = static_cast<uint32_t>(std::max(p.StopCount, 0));

    int64_t G = 0;
    Extended MG = 0;
    // Eight logic readings per byte: 100 bytes left give L = 800. The product is formed in
    // Extended so that it cannot overflow 32 bits. Other groups do not use L.
    const int64_t L = logic ? static_cast<int64_t>(static_cast<Extended>(p.LogicBytesLeft) * 8) : 1000000;
    bool logicLimit = false;
    // Extra measurements cost energy but are not added to the bytes or the counts. They are
    // charged once, before the loop.
    if (group == TEstimateGroup::Heart && In.ExtraMeasurements)
        st.E += (B[1] + B[4] + B[7]) * In.ExtraCount;
    Extended passStart = st.M;
    TEstimateOutcome outcome = TEstimateOutcome::Done;

    // One turn plays one measurement and then tests for the end, so the measurement that reaches
    // the limit is included. Moving to the next step comes after that test.
    for (;;) {
        if (!logic) {
            // The GPS data is put in as a block while N is still 0, not spread over the sequence.
            // With GpsCount 10 and GpsCodeCount 40 it takes 36 x 10 + 3 x 40 = 480 bytes.
            if (group == TEstimateGroup::Gps && st.N == 0) {
                G = p.GpsCount;
                MG = 36.0L * G + 3.0L * p.GpsCodeCount;
                st.M += MG;
                st.E += G * (st.I + B[2] + B[5] + B[6]);
            }
            st.Count();
        }
        TEstimateStepper::Rule rule = st.Apply();
        // Apply hands back the measurements it does not cover itself, and this block plays them.
        // The rule is replaced first, so they get no reference check.
        if (rule == TEstimateStepper::Rule::NotShared) {
            rule = TEstimateStepper::Rule::NoReferenceCheck;
            const Extended I = st.I;
            // Only the interval's own charge and its length are added here. The charges for
            // readings, bytes and records follow after the loop from the totals.
            if (logic) {
                ++st.n;
                ++st.N;
                st.E += I;
                st.T += st.Len;
                if (st.N >= L)
                    logicLimit = true;
            } else {
                // The GPS model: a fix with the secondary measurement.
                const uint8_t prim = st.Iv->Primary;
                const uint32_t sec = st.Iv->Secondary;
                // Primary 0 takes both channels at the same measurement, so the secondary counter
                // s stays at 0.
                if (prim == 0) {
                    st.s = 0;
                    ++st.P, ++st.Q;
                    st.MP += A[0];
                    st.MQ += A[1];
                    st.E += I + B[0] + B[1] + B[3] + B[4] + B[6];
                    st.M += A[0] + A[1];
                } else if (prim == 1) {
                    // The first channel is measured each time and the second joins at every sec-th
                    // measurement: with sec = 5, five measurements store 5 x A[0] + A[1]. s must
                    // be able to reach sec; LoadEstimateIntervals sets primary 1 or 2 on the GPS
                    // model only for a nonzero secondary.
                    ++st.s;
                    ++st.P;
                    st.MP += A[0];
                    st.E += I + B[0] + B[3] + B[6];
                    st.M += A[0];
                    if (st.s == sec) {
                        st.s = 0;
                        ++st.N, ++st.Q;
                        st.MQ += A[1];
                        st.E += B[1] + B[4] + B[7];
                        st.M += A[1];
                    }
                } else {
                    // The mirror case: the second channel each time, the first at every sec-th
                    // measurement.
                    ++st.s;
                    ++st.Q;
                    st.MQ += A[1];
                    st.E += I + B[1] + B[4] + B[7];
                    st.M += A[1];
                    if (st.s == sec) {
                        st.s = 0;
                        ++st.N, ++st.P;
                        st.MP += A[0];
                        st.E += B[0] + B[3] + B[6];
                        st.M += A[0];
                    }
                }
            }
        }
        if (rule == TEstimateStepper::Rule::ReferenceCheck)
            st.ReferenceCheck();
        // Ends on the bytes, on the logic readings, or on the stop position, which needs cycle and
        // step to match and n to have reached the stop count. A stop count of 0 is met as soon as
        // that step is played.
        if (st.M >= memoryUsed || logicLimit ||
            (stopAtPosition && p.StopCycle == st.Cycle && p.StopStep == st.Step && stopCount <= st.n))
            break;
        if (st.StepDone()) {
            st.E += B[6];
            // Advance has to run for the logic group too, so it stands first in the condition. For
            // the others, a whole pass that added no byte would never reach memoryUsed, and the
            // loop would not end on memory; it is left with NoBytes instead.
            if (st.Advance() && !logic) {
                if (st.M == passStart) {
                    outcome = TEstimateOutcome::NoBytes;
                    break;
                }
                passStart = st.M;
            }
            st.Enter();
        }
    }

    Extended E = st.E;
    const int64_t T = st.T;
    const int64_t N = st.N, P = st.P, Q = st.Q, recordings = st.Recordings;
    const Extended MP = st.MP, MQ = st.MQ;
    // Adds what the loop left out: B[0] for each of the L readings, and the other charges per byte
    // and per record. Models with tilt spread these over different entries of B.
    if (logic) {
        const Extended lbl = p.LogicBytesLeft;
        const Extended rc = p.RecordCount;
        if (model.LogicWithTilt)
            E += L * B[0] + lbl * (B[5] + B[7]) + rc * (B[1] + B[3] + B[4] + B[6]);
        else
            E += L * B[0] + lbl * (B[4] + B[7]) + rc * (B[3] + B[6]);
    }
    const Extended capacityBytes = p.MemoryCapacity;
    // The loop plays at least one measurement even when the memory is empty. Without this test
    // that measurement would be reported as taken.
    if (p.MemoryUsed > 0) {
        R.TakenCount = static_cast<int32_t>(N);
        R.UsedBytes = p.MemoryUsed;
        R.UsedPercent = percentOf(p.MemoryUsed, capacityBytes);
        R.Count1 = static_cast<int32_t>(P);
        R.Count2 = static_cast<int32_t>(Q);
        R.GpsCount = static_cast<int32_t>(G);
        R.PrimaryBytes = static_cast<int32_t>(MP);
        R.SecondaryBytes = static_cast<int32_t>(MQ);
        R.GpsBytes = static_cast<int32_t>(MG);
        R.Percent1 = percentOf(MP, capacityBytes);
        R.Percent2 = percentOf(MQ, capacityBytes);
        R.GpsPercent = percentOf(MG, capacityBytes);
        R.SonicCount = static_cast<int32_t>(recordings);
    }
    // T is in seconds, TDateTime in days. T = 100000 gives 1 day and 3 hours, from the remainder
    // 13600 / 3600.
    R.EndTime = p.MeasurementStart + static_cast<TDateTime>(T) / 86400;
    R.Days = static_cast<int32_t>(T / 86400);
    R.Hours = static_cast<uint16_t>((T % 86400) / 3600);
    // The recorder also draws standby current between initiation and the first measurement; the
    // difference is in days, hence the factor 24.
    const Extended delayHours = (p.MeasurementStart - p.InitiationTime) * 24;
    R.BatteryUsed = E + standby * delayHours;
    R.EnergyLeftAtEnd = p.EnergyAtStart - R.BatteryUsed;
    // From the end of the measurements until Now only standby is deducted.
    R.EnergyLeftNow = R.EnergyLeftAtEnd - standby * (In.Now - R.EndTime) * 24;
    const Extended capacity = p.BatteryCapacity;
    R.BatteryAtStart = batteryPercent(p.EnergyAtStart, capacity);
    R.BatteryAtConnection = batteryPercent(R.EnergyLeftAtEnd, capacity);
    R.BatteryNow = batteryPercent(R.EnergyLeftNow, capacity);
    if (R.EnergyLeftNow > 0 && capacity > 0) {
        // The same scale LoadEstimateParameters reads: 65535 is a full battery, split into high
        // and low byte. Half the capacity is 32767.5, rounded to 32768 and stored as 128 and 0.
        const int64_t v = std::clamp<int64_t>(RoundHalfEven(R.EnergyLeftNow / capacity * 65535), 0, 65535);
        R.BatteryRegisterHigh = static_cast<uint8_t>(v / 256);
        R.BatteryRegisterLow = static_cast<uint8_t>(v % 256);
    } else {
        R.BatteryRegisterHigh = 0;
        R.BatteryRegisterLow = 0;
    }
    // Sums are formed in 64 bits, because two 32-bit counts together can exceed the range of one.
    if (logic)
        R.CountText = QString::number(p.RecordCount);
    else if (group == TEstimateGroup::Gps)
        R.CountText = QString::number(static_cast<int64_t>(p.RecordCount) + p.GpsCount);
    else if (group == TEstimateGroup::Sonic)
        R.CountText = QString::number(static_cast<int64_t>(R.TakenCount) + R.SonicCount);
    else
        R.CountText = QString::number(R.TakenCount);

    R.Name1.clear();
    R.Name2.clear();
    // A variant has one name and takes precedence; the group kind decides the names only when
    // there is no variant.
    if (p.Variant != 0) {
        R.Name1 = p.Variant == 1   ? QStringLiteral("Temperature")
                  : p.Variant == 2 ? QStringLiteral("Pressure")
                                   : QStringLiteral("Temp. & Salinity");
    } else {
        switch (p.GroupKind) {
        case 3:
            R.Name1 = QStringLiteral("Temp. & Pressure ");
            R.Name2 = QStringLiteral("GPS auscultations");
            break;
        case 4:
            R.Name1 = QStringLiteral("Temp. & Pressure   ");
            R.Name2 = QStringLiteral("Sonic auscultations");
            break;
        case 1:
            R.Name1 = QStringLiteral("\tMeasurements taken: ");
            R.Name2 = QStringLiteral("\tMemory used (%)   : ");
            break;
        case 2:
            // A model without channel names leaves both names empty.
            if (model.ChannelName1) {
                R.Name1 = QString::fromLatin1(model.ChannelName1);
                R.Name2 = QString::fromLatin1(model.ChannelName2);
            }
            break;
        default:
            break;
        }
    }
    return outcome;
}

// A register the image does not hold reads as 0. Without a recorder the intervals come back
// cleared, but Sequence keeps what the caller had in it.
void LoadEstimateIntervals(std::span<const uint8_t> Image, std::array<TNmsReportInterval, 7>& Intervals,
                           std::array<uint8_t, 14>& Sequence, uint8_t& SecondaryInUse) {
    auto at = [&](int reg) { return static_cast<unsigned>(ImageByte(Image, reg).value_or(0)); };
    Intervals = {};
    SecondaryInUse = 0;
    if (!CurrentLogger)
        return;
    const TLoggerType m = CurrentLogger->GetLoggerType();
    const uint8_t fw = CurrentLogger->Firmware;
    const TFirmwareLevels lv = FirmwareLevels(m, fw);
    const TEstimateRules model = EstimateRulesOf(m);
    const bool gps = model.Replay == TEstimateGroup::Gps;
    // This layout has two intervals of 8 registers, at 67 and 75, and simply alternates them.
    // Capping the hours at 60000 keeps HmsSum within 16 bits: 60000 + 255 + 255 = 60510.
    if (LoggerMoorlinLayout[m]) {
        for (int i = 0; i < 2; ++i) {
            const int b = 67 + 8 * i;
            TNmsReportInterval& iv = Intervals[static_cast<std::size_t>(i)];
            const unsigned h = std::min(at(b) + 256 * at(b + 1), 60000u);
            const unsigned mi = at(b + 2), s = at(b + 3);
            iv.Count = std::min(at(b + 4) + 256 * at(b + 5), 60000u);
            iv.HmsSum = static_cast<uint16_t>(h + mi + s);
            iv.LengthSeconds = h * 3600 + mi * 60 + s;
        }
        for (int k = 0; k < 14; ++k)
            Sequence[static_cast<std::size_t>(k)] = static_cast<uint8_t>(k % 2 == 0 ? 1 : 2);
        return;
    }
    // Seven blocks of 7 registers from 66: the last starts at 108 and ends at 114, directly before
    // the sequence order at 115.
    for (int i = 1; i <= 7; ++i) {
        const int b = 66 + 7 * (i - 1);
        TNmsReportInterval& iv = Intervals[static_cast<std::size_t>(i - 1)];
        iv.Count = at(b + 5) + 256 * at(b + 6);
        const unsigned flag = at(b);
        unsigned h = 0, mi = 0, s = 0;
        if (lv.C && (flag & 0x01)) {
            s = at(b + 1); // the newest layout keeps seconds in offset 1
        } else if (lv.A) {
            // Offsets 1 and 2 form one total in minutes, low byte first: 130 becomes 2 h 10 min.
            // At level C seconds come only through the flagged form above, so they are 0 here.
            const unsigned t = at(b + 2) * 256 + at(b + 1);
            h = t < 60 ? 0 : t / 60;
            mi = t - h * 60;
            s = lv.C ? 0 : at(b + 4);
        } else {
            h = at(b + 1);
            mi = at(b + 3);
            s = at(b + 4);
        }
        iv.HmsSum = static_cast<uint16_t>(h + mi + s);
        iv.LengthSeconds = h * 3600 + mi * 60 + s;
        if (model.Replay == TEstimateGroup::Heart)
            iv.SaveBuffer = (flag & 0x10) ? 1 : 0;
        if (model.RadioHeart)
            iv.Rf = (flag & 0x20) ? 1 : 0;
        if (FirmwareAtLeast(fw, LoggerBlinkMinFirmware[m]))
            iv.Blink = (flag & 0x80) ? 1 : 0;
        // A secondary of 0 means both channels at each measurement. Otherwise bit 0x08 tells which
        // channel leads.
        if (gps) {
            iv.Secondary = static_cast<uint8_t>(at(b + 2));
            iv.Primary = iv.Secondary == 0 ? 0 : ((flag & 0x08) ? 2 : 1);
            if (iv.Secondary != 0)
                SecondaryInUse = 1;
        }
    }
    // Entries are capped at 7, the number of the last interval.
    for (int k = 1; k <= 14; ++k)
        Sequence[static_cast<std::size_t>(k - 1)] = static_cast<uint8_t>(std::min(at(114 + k), 7u));
    if (!gps && HasIntervalChannelFlags()) {
        // The order is passed on as the registers hold it, without the cap applied to Sequence.
        std::array<uint8_t, 14> order{};
        for (int k = 0; k < 14; ++k)
            order[static_cast<std::size_t>(k)] = static_cast<uint8_t>(at(115 + k));
        SecondaryInUse = CheckIntervalChannels(CurrentRecorder(), Image, order) ? 1 : 0;
        for (int i = 1; i <= 7; ++i) {
            // IntervalChannels is read from index 1, so channel entry i belongs to Intervals[i -
            // 1].
            const TIntervalChannel& c = CurrentRecorder().IntervalChannels[static_cast<std::size_t>(i)];
            TNmsReportInterval& iv = Intervals[static_cast<std::size_t>(i - 1)];
            iv.Secondary = c.Channel;
            iv.Primary = !c.Active ? 0 : (c.Primary ? 1 : 2);
        }
    }
}

// Source 2 works on MidImage, the others on RidImage. Source 0 also takes record counts from the
// interface buffer, and the stop position comes from that buffer for everything but source 1.
// Without a recorder only Source and the current time are filled in.
TEstimateInput LoadEstimateParameters(uint8_t Source) {
    TEstimateInput in;
    in.Source = Source;
    in.Now = Now();
    if (!CurrentLogger)
        return in;
    TNmsEstimateParams& p = in.Params;
    std::vector<uint8_t>& image = Source == 2 ? CurrentRecorder().MidImage : CurrentRecorder().RidImage;
    auto at = [&](const std::vector<uint8_t>& img, int reg) {
        return static_cast<int32_t>(ImageByte(img, reg).value_or(0));
    };
    TLoggerType m = CurrentLogger->GetLoggerType();
    const TRec& rec0 = LoggerTypeTable[m];
    p.ReferencePeriod = rec0.StartValue;
    p.GroupKind = EstimateRulesOf(m).Replay == TEstimateGroup::Logic ? 1 : 2;

    in.SourceRegister16 = static_cast<uint8_t>(at(image, 16));
    in.SourceRegister17 = static_cast<uint8_t>(at(image, 17));
    // Has to run before MemoryUsedBytes is read. Source 0 skips it and uses the figure the
    // recorder object already has.
    if (Source == 1 || Source == 2)
        CalcMeasCountFromImage(image);
    p.MemoryUsed = CurrentRecorder().MemoryUsedBytes;
    TDateTime start = 0;
    p.InitiationTime = GetStartTimes(Source == 2 ? SourceMidImage : SourceRidImage, false, start);
    p.MeasurementStart = start;
    if (Source == 2)
        ApplyMidVersionFlags();
    else
        ApplyRidVersionFlags();
    // The type is read again after the version flags are applied, and the model-dependent values
    // below must use this one. The reference period and group kind set above are provisional.
    m = CurrentLogger->GetLoggerType();
    const uint8_t fw = CurrentLogger->Firmware;
    const TRec& rec = LoggerTypeTable[m];
    const TEstimateRules model = EstimateRulesOf(m);
    p.BatteryCapacity = model.BatteryCapacity(rec.BatteryCapacity, fw);
    // The battery register holds a share of 65535: high byte 128 and low byte 0 mean 32768 /
    // 65535, about half the capacity.
    p.EnergyAtStart = (at(image, 17) * 256 + at(image, 16)) / 65535.0 * p.BatteryCapacity;
    p.ReferencePeriod = model.FixedReferencePeriod != 0 ? model.FixedReferencePeriod : at(image, rec.StartReg);

    const bool fromIo = Source == 0;
    // An index outside the buffer reads as 0, like a missing image register.
    auto io = [&](int i) {
        return static_cast<int32_t>(i >= 0 && static_cast<std::size_t>(i) < Form2.IoBuffer.size()
                                        ? Form2.IoBuffer[static_cast<std::size_t>(i)]
                                        : 0);
    };
    // Three bytes, lowest first: 1, 2, 3 give 1 + 512 + 196608 = 197121.
    auto triple = [&](int reg, int ioReg) {
        return fromIo ? io(ioReg) + 256 * io(ioReg + 1) + 65536 * io(ioReg + 2)
                      : at(image, reg) + 256 * at(image, reg + 1) + 65536 * at(image, reg + 2);
    };
    p.MemoryCapacity = GetMemoryCapacityBytes();
    if (model.Replay == TEstimateGroup::Logic) {
        p.RecordCount = triple(27, model.LogicCountIoRegister);
        const Extended k = model.LogicBytesPerRecord;
        // What remains of the used memory after the records' share: 1000 bytes used and 50 records
        // of 4 bytes leave 800. The absolute value keeps the figure from going negative when the
        // records' share is the larger.
        p.LogicBytesLeft = static_cast<int32_t>(std::fabs(static_cast<Extended>(p.MemoryUsed) - p.RecordCount * k));
    }
    if (model.Replay == TEstimateGroup::Gps) {
        p.RecordCount = triple(191, 324);
        p.GpsCount = fromIo ? io(231) + 256 * io(232) : at(image, 161) + 256 * at(image, 162);
        p.GpsCodeCount = fromIo ? io(233) + 256 * io(234) : at(image, 163) + 256 * at(image, 164);
    }
    if (Source == 1) {
        p.StopCycle = static_cast<uint8_t>(at(image, 54));
        p.StopStep = static_cast<uint8_t>(at(image, 53));
        p.StopCount = at(image, 51) + 256 * at(image, 52);
    } else {
        p.StopCycle = static_cast<uint8_t>(io(54));
        p.StopStep = static_cast<uint8_t>(io(53));
        p.StopCount = io(51) + 256 * io(52);
    }
    // Figures beyond the memory map come from a damaged image: bound them.
    if (p.MemoryCapacity > 0) {
        // Changes the parameter in place and writes to the log only when a value had to be moved.
        // With a capacity of 0 there is no limit to apply, so the step is skipped.
        auto bound = [&](int32_t& v, const char* name) {
            if (v > p.MemoryCapacity || v < 0) {
                EventLog::Write(QStringLiteral("Estimate: %1 %2 bounded to %3").arg(QLatin1String(name)).arg(v).arg(p.MemoryCapacity));
                v = std::clamp(v, 0, p.MemoryCapacity);
            }
        };
        bound(p.MemoryUsed, "MemoryUsed");
        bound(p.RecordCount, "RecordCount");
        bound(p.LogicBytesLeft, "LogicBytesLeft");
    }
    // Taken after the bounds, so the replay's end is derived from the bounded MemoryUsed.
    in.MeasurementBytes = static_cast<int32_t>(MeasurementBytesOf(p.MemoryUsed));
    const bool tVariant = CurrentLogger->IsTVariant();
    // Models that match none of these cases keep the kind set above: 1 for the logic group,
    // otherwise 2.
    if (model.Replay == TEstimateGroup::Gps)
        p.GroupKind = 3;
    else if (model.Replay == TEstimateGroup::Sonic)
        p.GroupKind = 4;
    else if (model.ReplayTotalsOnly || tVariant)
        p.GroupKind = 1;
    // Also sets SecondaryInUse, which the choice of group kind below depends on.
    LoadEstimateIntervals(image, in.Intervals, in.Sequence, p.SecondaryInUse);
    if (tVariant && CurrentRecorder().VariantIndex > 0) {
        p.Variant = CurrentRecorder().VariantIndex;
        p.GroupKind = 1;
    } else {
        // A model reported by totals changes to the two-channel kind once an interval uses the
        // secondary.
        p.Variant = 0;
        if (HasIntervalChannelFlags() && p.SecondaryInUse)
            p.GroupKind = 2;
    }
    in.Model = m;
    const auto oldLayout = OldRidLayoutIndex(m);
    in.Charges = EstimateCharges(
        m, fw, EditionIndex,
        oldLayout && CurrentRecorder().OldRidLayoutFlags[static_cast<std::size_t>(*oldLayout)],
        NmsDefinition().NmsOptionFlags.HeartSampling);
    in.Type0Burst = CurrentRecorder().Type0BurstFirmware;
    in.ExtraMeasurements = NmsDefinition().NmsOptionFlags.ExtraMeasurements;
    // Read from RidImage for every source, also when the rest comes from MidImage; register 14 is
    // the low byte.
    in.ExtraCount = static_cast<uint16_t>(ImageByte(CurrentRecorder().RidImage, 14).value_or(0) + 256 * ImageByte(CurrentRecorder().RidImage, 15).value_or(0));
    in.RecordingMemorySize = EstimateResults().NmsCalcData.MemorySize;
    return in;
}

// The parameters are published before the replay, so they are there whatever its outcome.
// Unsupported tells the user, with the old battery register kept in the result. NoBytes is only
// logged, and the result holds the figures reached up to that point.
void EstimateNmsDuration(uint8_t Source) {
    const TEstimateInput in = LoadEstimateParameters(Source);
    EstimateResults().NmsEstimateParameters = in.Params;
    const TEstimateOutcome outcome = ReplayEstimate(in, EstimateResults().NmsCalcResult);
    if (outcome == TEstimateOutcome::Unsupported)
        VornMessageBox(QStringLiteral("This is not supported in battery calculation\rTerminating battery calculation"),
                       QStringLiteral("Batt. calc. Error"), MB_ICONSTOP);
    else if (outcome == TEstimateOutcome::NoBytes)
        EventLog::Write(QStringLiteral("Estimate ended: a pass of the interval order stored no byte"));
}
