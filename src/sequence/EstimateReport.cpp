/*
 * Plays a programmed sequence forward until the simulated bytes fill the recorder's memory, notes
 * where the battery would have run out, and turns both points into a text report.
 * CalcNmsBatteryUsage drives it: it collects the inputs, ForecastSequence fills a TNmsReportData,
 * and the line builders format that record for the file. Inputs and results live in the one object
 * behind EstimateResults(). NmsCalcData in it has to be filled before the run, and NmsReportInput,
 * NmsReportData and NmsWeeklyUsage stay there afterwards for later readers.
 */
#include "sequence/EstimateReport.h"

#include "core/CurrentLogger.h"
#include "core/EditionNames.h"
#include "core/EstimateRecords.h"
#include "core/EventLog.h"
#include "core/Formatting.h"
#include "core/LoggerType.h"
#include "core/ProgramTitle.h"
#include "recorder/SequenceTexts.h"
#include "core/VornMessage.h"
#include "platform/DateTime.h"
#include "platform/Extended.h"
#include "platform/FileAccess.h"
#include "recorder/MemoryImages.h"
#include "sequence/CalcData.h"
#include "sequence/EstimateStep.h"
#include "sequence/NmsDefinition.h"
#include "sequence/StartImage.h"

#include <QByteArray>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <vector>
#include <span>
#include <QString>
#include <cstdint>

#include "platform/TextFile.h"
#include "recorder/Recorder.h"

// The object is built on the first call, so an initializer that runs before main can already use
// it, whatever the order in which source files are initialized.
TEstimateResults& EstimateResults() {
    static TEstimateResults results;
    return results;
}

namespace {

// Rounds down, so 2.5 of 200 (1.25 %) gives 1. A battery overdrawn in the replay gives more than
// 100; the cap at 65535 keeps the cast in range.
uint16_t truncPercent(Extended part, Extended whole) {
    // Keeps the division away from a zero capacity or memory size, and a negative part away from
    // the unsigned result.
    if (whole <= 0 || part <= 0)
        return 0;
    return static_cast<uint16_t>(std::min<Extended>(std::trunc(part * 100 / whole), 65535));
}

const QString kDashes = QStringLiteral("\t----------------------------------------------------");

// Where the battery ran out or the memory filled.
inline void capturePoint(TNmsReportPoint& p, const TEstimateStepper& st, TDateTime start) {
    p.Reached = 1;
    p.Time = start + static_cast<TDateTime>(st.T) / 86400;
    // Days and hours are cut, not rounded: T = 93784 s gives 1 day and 7384 s over, hence 2 hours.
    // The remaining 184 s show in Time alone.
    p.Days = static_cast<int32_t>(st.T / 86400);
    p.Hours = static_cast<uint16_t>((st.T % 86400) / 3600);
    p.BatteryUsed = st.E;
    p.Step = static_cast<uint8_t>(st.Step);
    p.Interval = static_cast<uint8_t>(st.Interval);
    p.Cycle = st.Cycle;
    p.Measurement = static_cast<int32_t>(st.n);
    p.Total = static_cast<int32_t>(st.N);
    p.PrimaryTotal = static_cast<int32_t>(st.P);
    p.SecondaryTotal = static_cast<int32_t>(st.Q);
}

} // namespace

// CalcNmsBatteryUsage asks this before it builds an image or opens the file, so an unsupported
// model leaves an earlier report on disk as it was.
bool ForecastSupported(TLoggerType Model) {
    return EstimateGroupOf(Model, true) != TEstimateGroup::None;
}

// Any code below 2 falls through to the temperature figures, 0 included, so writeReportHead calls
// this for a non-zero code alone. The bytes set the measurement count in the head: 30000 bytes at
// 1.5 give 20000.
TVariantReportFigures VariantReportFigures(TLoggerType Model, uint8_t Variant) {
    if (Variant >= 3) {
        const Extended bytes = CtdStoresSecondaryBytes(Model, Variant)
                                   ? static_cast<Extended>(LoggerEstimateMemory[Model][1])
                                   : 3.0L;
        return {QStringLiteral("Temperature and Conductivity"), bytes};
    }
    if (Variant == 2)
        return {QStringLiteral("Pressure only"), 1.5L};
    return {QStringLiteral("Temperature only"), 1.5L};
}

// The percentages of the table and of both result blocks are taken of this figure: the table's
// capacity after the model family's rule for the firmware.
Extended ReportCapacity(TLoggerType Model, uint8_t Firmware) {
    return EstimateRulesOf(Model).BatteryCapacity(LoggerTypeTable[Model].BatteryCapacity, Firmware);
}

// Takes one measurement per turn of the loop, then tests battery, experiment period, memory and
// end of step in that order. Returns the charge used per week, or 0 with an empty D for a model
// without a forecast group.
Extended ForecastSequence(const TForecastInput& In, TNmsReportData& D) {
    // Clears what an earlier run left: the Reached flags and counters below are built up from
    // their initial values.
    D = TNmsReportData{};
    const TCD_SET& c = In.Calc;
    const TLoggerType type = In.Model;
    const TEstimateRules model = EstimateRulesOf(type);
    const TEstimateGroup group = model.Forecast;
    if (group == TEstimateGroup::None)
        return 0;
    // The stepper is made from these rules, so the model's own settings are filled in before st is
    // constructed.
    TEstimateStepRules rules = EstimateStepRules(type, true, In.Charges, In.Intervals, In.Sequence);
    rules.ReferencePeriod = c.TableValue;
    rules.StorePeriod = model.StorePeriod;
    rules.Variant = c.VariantCode;
    rules.SecondaryBytes = CtdStoresSecondaryBytes(type, c.VariantCode);
    rules.Type0Burst = In.Type0Burst;
    // The limit itself is excluded: with a limit of 20, firmware 20 stays without the burst and 21
    // has it. A model with no limit does not get it at all.
    rules.Burst10 = model.TenFoldBurstAboveFirmware && In.Firmware > *model.TenFoldBurstAboveFirmware;
    rules.HeartCountsSecondary = true;
    rules.HeartRfOrRadio = true;
    rules.RecordingLimit = c.MemorySize;
    TEstimateStepper st(rules);
    st.Begin();

    const auto& B = rules.B;
    const auto& A = rules.A;
    const Extended memorySize = c.MemorySize;
    const Extended batteryLeft = c.BatteryLeft;
    // ExperimentDays is looked at in edition 3 alone.
    const bool experiment = In.Edition == 3;
    const bool logic = group == TEstimateGroup::Logic;

    int32_t gpsFixes = 0, stdiRuns = 0;
    // Logic models: the phase counter and whether the recorder is in water.
    const int32_t deck = c.DeckPercent;
    // Turns are counted in measurements, with the percentages as their lengths: a DeckPercent of
    // 30 gives 70 measurements in water, then 30 on deck, and so on. From 100 up, the water turn
    // is 0 and the recorder stays on deck.
    const int32_t water = deck >= 100 ? 0 : 100 - deck;
    // The replay begins in water unless the whole time is spent on deck.
    bool inWater = deck < 100;
    int32_t phase = 0;
    // Bytes stored when the current pass of the order began; compared at the end of the pass to
    // see whether it added anything.
    Extended passStart = 0;
    const auto at = [&](int64_t seconds) { return c.CalcStart + static_cast<TDateTime>(seconds) / 86400; };
    // A function, not a closure over the state: the state then stays in registers.
    const auto capture = [&c](TNmsReportPoint& p, const TEstimateStepper& st) { capturePoint(p, st, c.CalcStart); };

    for (;;) {
        // Logic models advance n, N and T in their own branch below, so the shared count is left
        // out for them.
        if (!logic)
            st.Count();
        // Apply handles the rules shared with the other replay. NotShared hands the measurement
        // back, and the Logic or GPS branch here must then book its charge and bytes.
        TEstimateStepper::Rule rule = st.Apply();
        if (rule == TEstimateStepper::Rule::NotShared) {
            rule = TEstimateStepper::Rule::NoReferenceCheck;
            const Extended I = st.I;
            if (logic) {
                // Time on deck and in water by turns: the recorder saves only in water.
                ++st.n, ++st.N;
                st.E += I + B[0];
                st.T += st.Len;
                // Phase 0 marks the first measurement of a turn, in water or on deck. It adds A[1]
                // bytes, so memory grows a little even during a long time on deck.
                if (phase == 0) {
                    st.M += A[1];
                    st.E += B[4] + B[7];
                }
                ++phase;
                // A[0] bytes and SavedTotal are added in water alone, while N above counts the
                // deck measurements too.
                if (inWater) {
                    st.M += A[0];
                    st.E += model.LogicWithTilt ? B[1] + B[3] + B[4] + B[6] : B[3] + B[6];
                    ++D.SavedTotal;
                    // The phase has already been raised, so with water = 70 the turn ends on its
                    // 70th measurement and the next one starts at phase 0. Without deck time the
                    // phase still restarts, but inWater stays true.
                    if (phase >= water) {
                        phase = 0;
                        if (deck > 0)
                            inWater = false;
                    }
                } else {
                    st.E += B[7];
                    // Mirror of the water turn: at 100 percent deck time water is 0, so the
                    // recorder does not switch over.
                    if (phase >= deck) {
                        phase = 0;
                        if (water > 0)
                            inWater = true;
                    }
                }
            } else {
                // The GPS model: a fix with each secondary measurement, each followed by a run
                // of the special interval while there are runs left.
                const uint8_t prim = st.Iv->Primary;
                const uint32_t sec = st.Iv->Secondary;
                // Counted up before the comparisons below, so s is at least 1 there and a
                // Secondary of 0 does not bring in the second channel.
                ++st.s;
                bool fix = false;
                // Primary channel at each measurement, secondary at every sec-th. With sec = 5,
                // five measurements give P + 5 and Q + 1, and N gets one extra for the added
                // secondary.
                if (prim == 0 || prim > 1) {
                    st.E += I + B[0] + B[3] + B[6];
                    st.M += A[0];
                    ++st.P;
                    if (st.s == sec) {
                        st.s = 0;
                        st.E += B[1] + B[4] + B[7];
                        st.M += A[1];
                        ++st.N, ++st.Q;
                        fix = true;
                    }
                } else {
                    // The roles are swapped for a Primary of 1: the secondary channel runs at each
                    // measurement and the primary joins at every sec-th. Since each measurement
                    // here has a secondary, each one asks for a fix.
                    st.E += I + B[1] + B[4] + B[7];
                    st.M += A[1];
                    ++st.Q;
                    fix = true;
                    if (st.s == sec) {
                        st.s = 0;
                        st.E += B[0] + B[3] + B[6];
                        st.M += A[0];
                        ++st.N, ++st.P;
                    }
                }
                if (fix) {
                    st.r = 0;
                    // Once GpsCount fixes are used up, further secondary measurements cost no fix
                    // charge or bytes; just r is still set back.
                    if (gpsFixes < c.GpsCount) {
                        ++gpsFixes;
                        st.M += A[2];
                        st.N += 19;
                        st.E += B[2] + B[5] + B[6];
                        // Sits inside the fix test, so runs are limited by fixes as well: with 10
                        // fixes and 15 runs programmed, 10 runs take place.
                        if (stdiRuns < c.StdiRuns) {
                            ++stdiRuns;
                            st.E += c.StdiCount * (B[0] + B[6]);
                            // The whole run is booked at once, so T jumps by its full length and
                            // the tests below see the time after it.
                            st.T += c.StdiSeconds;
                            st.M += c.StdiCount * A[0];
                            st.N += c.StdiCount;
                            st.P += c.StdiCount;
                        }
                    }
                }
            }
        }
        // Done before the tests below, so that whatever the check adds belongs to this
        // measurement.
        if (rule == TEstimateStepper::Rule::ReferenceCheck)
            st.ReferenceCheck();
        // Captured once, at the first measurement that reaches the limit. The replay then goes on
        // to fill the memory, so E can end well above batteryLeft.
        if (!D.BatteryOut.Reached && st.E >= batteryLeft) {
            capture(D.BatteryOut, st);
            D.BatteryOut.MemoryUsed = static_cast<int32_t>(std::trunc(st.M));
            // Can come out below zero when the same measurement also overfills the memory: 1003
            // bytes against 1000 give -3.
            D.BatteryOut.MemoryLeft = static_cast<int32_t>(std::trunc(memorySize - st.M));
        }
        // Caught at the first measurement on or after the end of the period, so ExperimentTime can
        // lie somewhat later than the exact day. If the memory fills earlier, ExperimentReached
        // stays false.
        if (experiment && !D.ExperimentReached && st.T / 86400 >= In.ExperimentDays) {
            D.ExperimentReached = true;
            D.ExperimentTime = at(st.T);
            D.ExperimentTotal = static_cast<int32_t>(st.N);
            const Extended cap = LoggerTypeTable[type].BatteryCapacity;
            D.ExperimentBatteryPercent = cap > 0 ? st.E * 100 / cap : 0;
        }
        // Tested after battery and experiment, so that both can still be recorded on the last
        // measurement.
        if (st.M >= memorySize) {
            capture(D.MemoryFull, st);
            // Negative when the battery ran out before the memory was full.
            D.MemoryFull.BatteryLeft = batteryLeft - st.E;
            break;
        }
        if (st.StepDone()) {
            // Added before the table line is taken, so the line includes it. The battery test sees
            // it at the next measurement.
            st.E += B[6];
            // Table lines stop at cycle 5 or when the array is full; the replay itself goes on
            // without them.
            if (st.Cycle < 5 && D.LineCount < D.Lines.size()) {
                TNmsReportLine& l = D.Lines[D.LineCount++];
                l.Time = at(st.T);
                l.BatteryPercent = truncPercent(st.E, In.Capacity);
                l.MemoryPercent = truncPercent(st.M, memorySize);
                l.Total = static_cast<int32_t>(st.N);
                l.PrimaryTotal = static_cast<int32_t>(st.P);
                l.SecondaryTotal = static_cast<int32_t>(st.Q);
                l.Step = static_cast<uint8_t>(st.Step);
                l.Interval = static_cast<uint8_t>(st.Interval);
            }
            if (st.Advance()) {
                // A pass of the order that stores nothing would never fill the memory.
                if (st.M == passStart) {
                    // The loop has to end here, as further passes would add nothing either. The
                    // point goes into MemoryFull although the memory is not full, so the report
                    // blocks and the weekly figure still have an end to work from; the flag tells
                    // the two cases apart.
                    D.EndedWithoutBytes = true;
                    capture(D.MemoryFull, st);
                    D.MemoryFull.BatteryLeft = batteryLeft - st.E;
                    break;
                }
                passStart = st.M;
            }
            // Has to follow Advance, as it enters the step that Advance has selected.
            st.Enter();
        }
    }
    D.Recordings = static_cast<int32_t>(st.Recordings);

    // The radio models go on transmitting with the last interval until the battery is empty.
    if (model.TransmitsUntilBatteryEmpty && !D.BatteryOut.Reached) {
        // Charge of one transmission; radio heart models pay B[1] and B[7] on top of B[2].
        const Extended transmission = model.RadioHeart ? B[1] + B[2] + B[7] : B[2];
        // Each turn must use some charge or the loop would not end. With 10 units left, 0.5 per
        // measurement and no transmission, it takes 20 turns.
        if (st.I + B[0] > 0) {
            while (st.E < batteryLeft) {
                ++D.ExtraMeasurements;
                // s and T carry on from the replay, so the first transmission falls where the
                // running interval would have placed it. MemoryFull was captured earlier and is
                // not touched.
                ++st.s;
                st.T += st.Len;
                st.E += st.I + B[0];
                if (st.SecondaryDue()) {
                    st.s = 0;
                    st.E += transmission;
                    ++D.ExtraTransmissions;
                    if (st.Iv->Blink)
                        st.E += TEstimateStepper::BlinkCharge;
                }
            }
            D.BatteryEmptyTime = at(st.T);
        }
    }

    // The battery's end sets the weekly figure if it came first, otherwise the end of the replay
    // does.
    const TNmsReportPoint& w = D.BatteryOut.Reached ? D.BatteryOut : D.MemoryFull;
    const int64_t h = static_cast<int64_t>(w.Days) * 24 + w.Hours;
    // Worked out from whole hours: 30 units over 2 days and 12 hours are 30 / 60 * 24 * 7 = 84 a
    // week. Below one hour the plain charge is returned, which avoids dividing by zero.
    return h == 0 ? w.BatteryUsed : w.BatteryUsed / h * 24 * 7;
}

namespace {

// Holds references, so it must not outlive the arguments of the builder that creates it.
struct TBlockFormat {
    const TForecastInput& In;
    const TNmsReportData& D;
    const FormatSettings& Format;
    QString when(TDateTime t) const { return FormatDateTime(u"ddddd tt", t, Format); }
    // The decimal point is fixed here and does not follow Format, unlike the dates.
    static QString pct(Extended v) { return FloatToStrFixed(5, 1, v, u'.'); }
    static QString pctOf(Extended part, Extended whole) { return pct(whole > 0 ? part * 100 / whole : 0); }
    // Whether primary and secondary measurements are listed apart. Table and totals both ask here,
    // so their columns and lines agree; a variant code other than 0 turns it off.
    bool ps() const { return EstimateRulesOf(In.Model).ForecastChannelCounts && In.Calc.VariantCode == 0; }

    // From "After (days:hours)" to the recordings lines.
    void totals(QStringList& out, const TNmsReportPoint& p, bool StartReport) const {
        const TCD_SET& c = In.Calc;
        const TEstimateRules model = EstimateRulesOf(In.Model);
        out << QStringLiteral("\t    After (days:hours)     : ") + QString::number(p.Days) + u':' + QString::number(p.Hours);
        out << QStringLiteral("\t    In Cycle               : ") + QString::number(p.Cycle);
        out << QStringLiteral("\t    In sequence            : ") + QString::number(p.Step);
        out << QStringLiteral("\t    In Interval            : ") + QString::number(p.Interval);
        out << QStringLiteral("\t    In measurement         : ") + QString::number(p.Measurement);
        if (!ps()) {
            out << QStringLiteral("\t    Total meas. taken      : ") + QString::number(p.Total);
        } else {
            out << QStringLiteral("\t    Total ") + c.Caption1 + QStringLiteral(" taken    : ") + QString::number(p.PrimaryTotal);
            out << QStringLiteral("\t    Total ") + c.Caption2 + QStringLiteral(" taken    : ") + QString::number(p.SecondaryTotal);
        }
        // The two branches print the same number and differ in the label's spacing.
        if (model.ForecastRecordings && !(StartReport && model.ShortRecordingsLineInStartReport))
            out << QStringLiteral("\t    Total recordings taken    : ") + QString::number(D.Recordings);
        else if (model.ForecastRecordings)
            out << QStringLiteral("\t    Total recordings taken : ") + QString::number(D.Recordings);
        if (model.ForecastAnalyses)
            out << QStringLiteral("\t    Total analysis meas. taken: ") + QString::number(D.Analyses);
    }
};

} // namespace

// Gives no lines at all, not even headings, when no step was completed before the replay ended.
QStringList EstimateTableLines(const TForecastInput& In, const TNmsReportData& D, const FormatSettings& Format) {
    QStringList out;
    if (D.LineCount == 0)
        return out;
    const TBlockFormat f{In, D, Format};
    const TCD_SET& c = In.Calc;
    const TLoggerType type = In.Model;
    const TEstimateRules model = EstimateRulesOf(type);
    const bool variant = c.VariantCode != 0;
    const bool box = LoggerBoxFamily[type];
    const bool moorlin = LoggerMoorlinLayout[type];
    const bool ps = f.ps();
    QString columnCaption = c.ColumnCaption;
    if (c.VariantCode == 3)
        columnCaption = QStringLiteral("    CT    ");
    // Without the interval columns the headings are shorter; the lines below leave the same
    // columns out or blank.
    const bool plainHeadings = moorlin || variant;
    auto headings = [&](int cycleNr) {
        out << QStringLiteral("\tCycle %1                                                    Meas.taken").arg(cycleNr) +
                   (plainHeadings ? QString() : QStringLiteral("   Interval Def."));
        out << QStringLiteral("\tSeq/Inr      Date&Time      Batt.used(%)  Mem.used(%)   ") + columnCaption +
                   (plainHeadings ? QString() : QStringLiteral("   Primary   Sec-CNT"));
    };
    // Declared outside the loop because a Primary other than 0, 1 or 2 leaves both unchanged, and
    // the line then repeats the text of the one before.
    QString kind, count;
    for (int k = 1; k <= std::min<int>(D.LineCount, static_cast<int>(D.Lines.size())); ++k) {
        const TNmsReportLine& l = D.Lines[static_cast<std::size_t>(k - 1)];
        if (k == 1) {
            headings(1);
        } else if ((box || model.FourteenStepHeadings) && (k == 15 || k == 29 || k == 43)) {
            out << QString();
            // These models get a heading every 14 lines: k = 15, 29 and 43 give cycles 2, 3 and 4.
            headings((k - 1) / 14 + 1);
        } else if (moorlin && (k == 3 || k == 5 || k == 7)) {
            out << QString();
            // Two lines to a cycle in this layout: k = 3, 5 and 7 give cycles 2, 3 and 4.
            headings((k - 1) / 2 + 1);
        }
        QString line = QStringLiteral("\t ");
        if (box) {
            line += Int64ToStrWidth(2, l.Step) + u'/' + QString::number(l.Interval);
            // Interval numbers start at 1, the array at 0. The clamp makes a number outside 1..7
            // read the nearest entry instead of memory beyond the array.
            const TNmsReportInterval& iv = In.Intervals[static_cast<std::size_t>(std::clamp<int>(l.Interval, 1, 7) - 1)];
            switch (iv.Primary) {
            case 0:
                kind = QStringLiteral(" Normal"), count = QStringLiteral("0");
                break;
            case 1:
                kind = QString::fromLatin1(model.PrimaryKind);
                count = QString::number(iv.Secondary);
                break;
            case 2:
                kind = QString::fromLatin1(model.SecondaryKind);
                count = QString::number(iv.Secondary);
                break;
            default:
                break;
            }
        } else {
            line += k % 2 == 1 ? QStringLiteral("1/1") : QStringLiteral("2/2");
            kind.clear(), count.clear();
        }
        QString time = f.when(l.Time);
        // The system's date format varies in length; padding to 19 keeps the columns after it
        // aligned.
        PadLeftSpaces(19, time);
        line += QStringLiteral("   ") + time + QStringLiteral("     ") + Int64ToStrWidth(3, l.BatteryPercent) +
                QStringLiteral("         ") + Int64ToStrWidth(3, l.MemoryPercent);
        if (ps)
            line += QStringLiteral("      ") + Int64ToStrWidth(7, l.PrimaryTotal) + QStringLiteral("  ") +
                    Int64ToStrWidth(7, l.SecondaryTotal);
        else
            line += QStringLiteral("         ") + Int64ToStrWidth(7, l.Total);
        if (!variant)
            line += QStringLiteral("   ") + kind + QStringLiteral("    ") + count;
        out << line;
    }
    out << QString();
    return out;
}

// Empty when the battery outlasts the replay. StartReport changes the wording and limits the
// memory percentage.
QStringList EstimateBatteryOutLines(const TForecastInput& In, const TNmsReportData& D, bool StartReport,
                                    const FormatSettings& Format) {
    QStringList out;
    if (!D.BatteryOut.Reached)
        return out;
    const TBlockFormat f{In, D, Format};
    const TNmsReportPoint& p = D.BatteryOut;
    const Extended size = In.Calc.MemorySize;
    out << (StartReport ? QStringLiteral("\tBattery runs out           : ") : QStringLiteral("\tBattery ran out            : ")) +
               f.when(p.Time);
    f.totals(out, p, StartReport);
    // MemoryLeft may be slightly negative: -4 of 1000 bytes gives -0.4, which the start report
    // shows as 0.
    Extended left = size > 0 ? static_cast<Extended>(p.MemoryLeft) * 100 / size : 0;
    if (StartReport)
        left = std::clamp<Extended>(left, 0, 100);
    out << QStringLiteral("\t    Memory left (%)        : ") + TBlockFormat::pct(left);
    out << QStringLiteral("\t    Battery used (%)       : ") + TBlockFormat::pctOf(p.BatteryUsed, In.Capacity);
    out << QString();
    return out;
}

// Needs no Reached test, since both ways out of the replay loop capture this point.
QStringList EstimateMemoryFullLines(const TForecastInput& In, const TNmsReportData& D, bool StartReport,
                                    const FormatSettings& Format) {
    QStringList out;
    const TBlockFormat f{In, D, Format};
    const TNmsReportPoint& p = D.MemoryFull;
    out << QStringLiteral("\tMemory full                : ") + f.when(p.Time);
    f.totals(out, p, StartReport);
    // The totals above include measurements on deck; this line gives those that were stored. At 30
    // percent deck time, 70 of each full 100 are saved.
    if (EstimateRulesOf(In.Model).Forecast == TEstimateGroup::Logic)
        out << QStringLiteral("\t    Total meas. saved      : ") + QString::number(D.SavedTotal);
    out << QStringLiteral("\t    Battery used (%)       : ") + TBlockFormat::pctOf(p.BatteryUsed, In.Capacity);
    // Used and left add up to the energy at the start, not to 100: starting at 80 % and using 95 %
    // prints -15.0 here.
    out << QStringLiteral("\t    Battery left (%)       : ") + TBlockFormat::pctOf(p.BatteryLeft, In.Capacity);
    return out;
}

QStringList EstimateReportTableLines(const TForecastInput& In, const TNmsReportData& D,
                                     const FormatSettings& Format) {
    QStringList out;
    const TBlockFormat f{In, D, Format};
    const TCD_SET& c = In.Calc;
    out << QStringLiteral("\tMeasurement starts         : ") + f.when(c.CalcStart);
    out << QStringLiteral("\tBattery energy at start (%): ") + TBlockFormat::pctOf(c.BatteryLeft, In.Capacity);
    out << kDashes << QString();
    out << EstimateTableLines(In, D, Format);
    out << EstimateBatteryOutLines(In, D, false, Format);
    out << EstimateMemoryFullLines(In, D, false, Format);
    // Shown for radio models that still had charge when the memory was full and got at least one
    // more transmission out of it.
    if (D.ExtraTransmissions > 0) {
        out << QString();
        out << QStringLiteral("\tBattery empty              : ") + f.when(D.BatteryEmptyTime);
        out << QStringLiteral("\t  Extra measurements taken : ") + QString::number(D.ExtraMeasurements);
        out << QStringLiteral("\t  Extra RF transmissions   : ") + QString::number(D.ExtraTransmissions);
        out << QString();
    }
    if (D.ExperimentReached) {
        out << QString();
        out << QStringLiteral("\tExperiment period (") + QString::number(In.ExperimentDays) +
                   QStringLiteral(" days) ended : ") + f.when(D.ExperimentTime);
        out << QStringLiteral("\t    Meas. taken      : ") + Int64ToStrWidth(6, D.ExperimentTotal);
        out << QStringLiteral("\t    Battery used (%) :  ") + TBlockFormat::pct(D.ExperimentBatteryPercent);
    }
    return out;
}

QString EstimateReportFileName(const TRecorder& Recorder) {
    QString name;
    // Without a connected recorder the model's short name is used, so a new calculation for the
    // same model goes to the same file name.
    if (CurrentLogger)
        name = Recorder.RecorderOnline ? CurrentLogger->RecorderName : LoggerShortNames[CurrentLogger->GetLoggerType()];
    return NmsDir() + u'/' + name + QStringLiteral(".NMS");
}

namespace {

// Everything of the report above the forecast (items 1 to 13), with the sequence description
// of Settings.
bool writeReportHead(TextWriter& F, const QString& FileName, const TForecastInput& In,
                     std::span<const uint8_t> Settings, const FormatSettings& Format) {
    const TCD_SET& c = In.Calc;
    const TLoggerType type = In.Model;
    const TEstimateRules model = EstimateRulesOf(type);
    F.writeLine(QStringLiteral("\tFilename: ") + FileName);
    F.writeLine(QStringLiteral("\t") + ProgramTitle());
    F.writeLine(QStringLiteral("\tFile creation Date & Time  : ") + FormatDateTime(u"ddddd tt", Now(), Format));
    F.writeLine(kDashes);
    F.writeLine(QStringLiteral("\tRecorder type              : ") + LoggerTypeTable[type].DisplayName);
    QString version = QString::number(In.Firmware);
    // Each suffix has its own minimum firmware and is tested separately, so a version may carry
    // both, as in 12/MSO/RST.
    if (FirmwareAtLeast(In.Firmware, LoggerFirmwareMinA[type]))
        version += QStringLiteral("/MSO");
    if (FirmwareAtLeast(In.Firmware, LoggerFirmwareMinB[type]))
        version += QStringLiteral("/RST");
    if (model.BurstFirmware && In.Type0Burst)
        version += QStringLiteral(" /HighRes");
    F.writeLine(QStringLiteral("\tRecorder version           : ") + version);
    F.writeLine(QStringLiteral("\tRecorder number            : ") + (CurrentLogger ? CurrentLogger->RecorderName : QString()));
    QString sensors;
    // Starting figure for the model; a variant code replaces it below, as fewer channels take
    // fewer bytes.
    Extended bytesPerMeasurement = ForecastBytesPerMeasurement(type, In.Type0Burst);
    if (c.VariantCode != 0) {
        const TVariantReportFigures v = VariantReportFigures(type, c.VariantCode);
        sensors = v.Sensors;
        bytesPerMeasurement = v.BytesPerMeasurement;
    } else {
        sensors = LoggerSensorNames[type];
    }
    F.writeLine(QStringLiteral("\tRecorder measures          : ") + sensors);
    // Rounded to the nearest whole measurement: 1000 bytes at 1.5 give 667. A figure of 0 bytes
    // prints 0 instead of dividing by it.
    const int64_t measurements = bytesPerMeasurement > 0 ? RoundHalfEven(c.MemorySize / bytesPerMeasurement) : 0;
    F.writeLine(QStringLiteral("\tRecorder memory(byte/meas.): ") + QString::number(c.MemorySize) + QStringLiteral(" / ") +
                QString::number(measurements));
    // A failure here ends the head, and the caller then neither adds the table nor closes the
    // file.
    if (!WriteSequenceDescription(F, Settings, c.CalcStart, Now(), Format))
        return false;
    if (model.Forecast == TEstimateGroup::Gps) {
        F.writeLine(QStringLiteral("\tGPS mesurements scheduled  : ") + QString::number(c.GpsCount));
        F.writeLine(QStringLiteral("\tSI Scheduled               : ") + QString::number(c.StdiRuns));
    }
    if (model.Forecast == TEstimateGroup::Logic)
        F.writeLine(QStringLiteral("\tScheduled time (%) in water: ") + QString::number(100 - c.DeckPercent));
    F.writeLine(kDashes);
    F.writeLine();
    F.writeLine(QStringLiteral("\tEstimated time duration and battery usage for NMS"));
    F.writeLine(kDashes);
    return true;
}

} // namespace

void CalcNmsBatteryUsage(const TRecorder& Recorder) {
    // Cleared before the first return, so a run that stops early leaves no forecast of a previous
    // one behind.
    EstimateResults().NmsReportData = TNmsReportData{};
    if (!CurrentLogger)
        return;
    const TLoggerType type = CurrentLogger->GetLoggerType();
    // With a recorder online, the memory size already in NmsCalcData is kept. This has to come
    // before the copies of NmsCalcData below, which carry the size into the forecast.
    if (!Recorder.RecorderOnline)
        EstimateResults().NmsCalcData.MemorySize = CurrentBattCalcMemorySize();
    // The start report prints from these: never the figures of an earlier model.
    EstimateResults().NmsReportInput = TForecastInput{};
    EstimateResults().NmsReportInput.Model = type;
    EstimateResults().NmsReportInput.Firmware = CurrentLogger->Firmware;
    EstimateResults().NmsReportInput.Calc = EstimateResults().NmsCalcData;
    EstimateResults().NmsReportInput.Capacity = ReportCapacity(type, CurrentLogger->Firmware);
    if (!ForecastSupported(type)) {
        VornMessageBox(QStringLiteral("This is not supported in battery calculation\rTerminating battery calculation"),
                       QStringLiteral("Batt. calc. Error"), MB_ICONSTOP);
        return;
    }
    // The image just written to the recorder stays as it is: the forecast builds its own.
    std::vector<uint8_t> image = Recorder.SettingsImage;
    // Grown with zeros to the model's image size if too short; a longer image keeps its length.
    if (image.size() < LoggerImageSize(type))
        image.resize(LoggerImageSize(type), 0);
    BuildSettingsImage(Recorder, image, CurrentLogger->SequenceNumber);

    TForecastInput in;
    in.Model = type;
    in.Firmware = CurrentLogger->Firmware;
    in.Edition = EditionIndex;
    in.Type0Burst = Recorder.Type0BurstFirmware;
    const auto oldLayout = OldRidLayoutIndex(type);
    // For a model without an old layout the optional is empty, and the && keeps it from being
    // dereferenced.
    in.Charges =
        EstimateCharges(type, in.Firmware, EditionIndex,
                        oldLayout && Recorder.OldRidLayoutFlags[static_cast<std::size_t>(*oldLayout)],
                        NmsDefinition().NmsOptionFlags.HeartSampling);
    in.Intervals = NmsDefinition().NmsReportIntervals;
    in.Sequence = NmsDefinition().NmsReportSequence;
    // Set in the shared data before the copy into in.Calc, so both hold the same caption.
    if (EstimateResults().NmsCalcData.VariantCode == 3)
        EstimateResults().NmsCalcData.ColumnCaption = QStringLiteral("    CT    ");
    in.Calc = EstimateResults().NmsCalcData;
    in.Capacity = ReportCapacity(type, in.Firmware);
    in.ExperimentDays = EstimateResults().NmsExperimentDays;
    // Replaces the partial input stored above with the full one, charges, intervals and order
    // included, so that the saved input matches the saved forecast.
    EstimateResults().NmsReportInput = in;
    EstimateResults().NmsWeeklyUsage = ForecastSequence(in, EstimateResults().NmsReportData);
    if (EstimateResults().NmsReportData.EndedWithoutBytes)
        EventLog::Write(QStringLiteral("Estimate report ended: a pass of the interval order stored no byte"));

    const QString fileName = EstimateReportFileName(Recorder);
    TextWriter F;
    // The folder is taken as it is, one kept elsewhere through a link included.
    QString folderFault;
    // The folder is created just when it is not there yet, and the file is opened only if the
    // folder exists or could be made.
    bool ok = (QFileInfo(NmsDir()).isDir() || MakeFolder(NmsDir(), folderFault)) &&
              F.open(fileName, TextWriter::Mode::Atomic);
    if (ok) {
        const FormatSettings& format = FormatSettings::System();
        ok = writeReportHead(F, fileName, in, image, format);
        if (ok)
            for (const QString& line : EstimateReportTableLines(in, EstimateResults().NmsReportData, format))
                F.writeLine(line);
        // A failed close counts as a failed report, so the message below appears for it too.
        ok = ok && F.close();
    }
    if (!ok) {
        // folderFault is still empty when the folder was there, which tells a file error from a
        // folder error. The forecast in EstimateResults() remains usable in both cases.
        EventLog::Write(QStringLiteral("Estimate report not written: ") +
                        (folderFault.isEmpty() ? F.errorText()
                                               : QStringLiteral("Cannot create ") + NmsDir() + QStringLiteral(": ") + folderFault));
        VornMessageBox(fileName + QStringLiteral(" is beeing used (by another program)\rTerminating Calculation"),
                       QStringLiteral("File handle error"), MB_ICONSTOP);
    }
}

void ResetEstimateReport() {
    // Assigns into the existing object, so references to it, such as the one registered below,
    // stay valid. NmsCalcData is reset with the rest and must be filled again before the next
    // calculation.
    EstimateResults() = TEstimateResults{};
}

namespace {

// The core and the operations see the same value from before main on.
[[maybe_unused]] const bool baseRegistered = (SetEstimateResultsBase(EstimateResults()), true);

} // namespace
