/*
 * Turns the records of the heart-rate recorders, formats 13 and 14, into raw and converted lines,
 * with an ECG burst where one is due. A converter first decides whether the record is a heart
 * record or a temperature pair. That test goes by the measurement number and the interval's state,
 * so it has to run before the record is counted. Heart records set IntervalSampleCounter to 0 and
 * pairs raise it, which leads on to the next heart record. A failed read or burst raises the stop
 * flag shared through Ctx.Sensors.
 */
#include "conversion/HeartRecords.h"

#include "conversion/ConversionSettings.h"
#include "conversion/RawReader.h"
#include "conversion/RecordLines.h"
#include "conversion/SensorLines.h"
#include "recorder/IdDecoding.h"
#include "core/Statistics.h"
#include "core/UnitSettings.h"
#include "recorder/Recorder.h"

#include <algorithm>
#include <optional>

using namespace sensorlines;

namespace {

// MeasurementNumber still holds the count before this record, so 0 marks the first one. After
// BeginMeasurement the same call could give another answer.
bool isHeartRecord(const TConversionState& State, const TPassRecord& Rec, const TRecordContext& Ctx) {
    return Rec.MeasurementNumber == 0 || !CurrentIntervalChannel(State, Ctx).Active || Rec.HeartBurstDue;
}

void stop(TRecordContext& Ctx) {
    if (Ctx.Sensors->StopFlag)
        *Ctx.Sensors->StopFlag = true;
}

// A failed read raises the stop flag here, so callers only return; they do so without EndRecord.
bool readGroup(TRecordContext& Ctx) {
    if (Ctx.Sensors->Reader->ReadRawGroup3(false))
        return true;
    stop(Ctx);
    return false;
}

// DoTemperatureSample of a measurement already counted: the dive-shift history is indexed by
// the number before the count.
void temperatureOfCounted(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx, bool Second) {
    // The number is put back below, so the lines and the listing still get the counted one.
    --Rec.MeasurementNumber;
    if (Second)
        DoTemperatureSample2(State, Rec, Ctx);
    else
        DoTemperatureSample(State, Rec, Ctx);
    ++Rec.MeasurementNumber;
}

// Copies number, calendar and time text out of State, so BeginMeasurement and ComposeDateTimeText
// must have run for this record first; otherwise the burst would carry the previous record's
// stamp.
bool burst(TConversionState& State, const TPassRecord& Rec, TRecordContext& Ctx) {
    THeartBurstContext b;
    b.MeasurementNumber = Rec.MeasurementNumber;
    const TMeasurementCalendar& c = State.Time.Calendar;
    b.Year = c.Year;
    b.Month = c.Month;
    b.Day = c.Day;
    b.Hour = c.Hour;
    b.Minute = c.Minute;
    b.Second = c.Second;
    b.DateTimeText = State.Time.DateTimeText;
    b.Format = State.Time.Format;
    b.Hat = Ctx.Sensors->Hat;
    b.Has = Ctx.Sensors->Has;
    if (Ctx.Sensors->Reader->ConvertHeartBurst(b))
        return true;
    stop(Ctx);
    return false;
}

// The lines of a heart record (number and time composed).
// Hr: the rate written (none: the missing-value text).
void heartLines(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx, uint16_t H,
                std::optional<uint16_t> Hr) {
    // Without an open line nothing is written and no statistics are gathered, but the caller still
    // completes the record.
    if (!openLine(State, Rec, Ctx))
        return;
    tempOorLine(Rec, Ctx, Rec.T1);
    const std::size_t prefix = startLine(State, Rec);
    appendRaw(State, Rec, Rec.T1.Raw);
    appendRaw(State, Rec, H);
    writeLine(Ctx.Dab, Rec.Line);
    // Cuts the raw columns off again, so the converted line reuses the same number and time
    // prefix.
    Rec.Line.resize(prefix);
    appendValue(State, Rec, TempUnitSetting.Decimals, Rec.T1.Value);
    if (Hr)
        appendRaw(State, Rec, *Hr);
    else
        appendMissing(State, Rec);
    appendRaw(State, Rec, QualityIndexOf(H));
    writeLine(Ctx.Dat, Rec.Line);
    AccumulateChannelStatistics(1, Rec.T1.StatRaw, Rec.T1.StatValue);
    AccumulateChannelStatistics(2, H, HeartRateOf(H));
}

// One temperature of a pair (counted, time composed).
void pairLine(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx, const TPassSample& T) {
    if (!openLine(State, Rec, Ctx))
        return;
    tempOorLine(Rec, Ctx, T);
    const std::size_t prefix = startLine(State, Rec);
    appendRaw(State, Rec, T.Raw);
    appendMissing(State, Rec);
    writeLine(Ctx.Dab, Rec.Line);
    Rec.Line.resize(prefix);
    appendValue(State, Rec, TempUnitSetting.Decimals, T.Value);
    appendMissing(State, Rec);
    appendMissing(State, Rec);
    writeLine(Ctx.Dat, Rec.Line);
    AccumulateChannelStatistics(1, T.StatRaw, T.StatValue);
}

// A pair measurement counts towards the interval's N unless it started a new interval.
void countPairMeasurement(TConversionState& State) {
    // Example: three pairs without an interval change add six, as pair() calls this once for each
    // of its two temperatures.
    TMeasurementTimeState& t = State.Time;
    if (t.IntervalSwitched)
        t.IntervalSampleCounter = 1;
    else
        ++t.IntervalSampleCounter;
}

// The pair: T1 then T2 as measurements of their own.
void pair(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx, uint16_t T1, uint16_t T2) {
    Rec.T1.Raw = T1;
    Rec.T2.Raw = T2;
    for (const bool second : {false, true}) {
        // The sample is converted before BeginMeasurement, since the dive-shift history is indexed
        // by the number before the count.
        if (second)
            DoTemperatureSample2(State, Rec, Ctx);
        else
            DoTemperatureSample(State, Rec, Ctx);
        BeginMeasurement(State, Rec);
        countPairMeasurement(State);
        ComposeDateTimeText(State.Time);
        pairLine(State, Rec, Ctx, second ? Rec.T2 : Rec.T1);
    }
    // Both measurements came from one group, so the listing's line is ended once, with the second
    // one's number.
    Ctx.Sensors->Reader->EndDacLine(Rec.MeasurementNumber);
    EndRecord(Rec);
}

bool outsideLimits(uint16_t Hr) {
    // Rates have ten bits and reach 1023 at most, so a high limit of 1024 or more rejects nothing.
    // The limits themselves count as outside: with 30 and 200, the rates 30 and 200 fail while 31
    // and 199 pass.
    const uint16_t high = std::min<uint16_t>(PassSettings().HrHighLimit, 1024);
    const uint16_t low = std::min<uint16_t>(PassSettings().HrLowLimit, 1024);
    return Hr >= high || Hr <= low;
}

// The rate the filter writes; none: the missing-value text.
std::optional<uint16_t> filteredHeartRate(uint16_t Hr, uint8_t Qi, bool First, THeartFilterState& F) {
    const uint16_t own = Hr;
    // A mode outside its items acts as item 0.
    const uint16_t option = PassSettings().HrFilterOption <= 2 ? PassSettings().HrFilterOption : 0;
    const uint16_t output = PassSettings().HrFilterOutput <= 1 ? PassSettings().HrFilterOutput : 0;
    const uint16_t withQi = PassSettings().HrLimitsWithQi <= 2 ? PassSettings().HrLimitsWithQi : 0;
    const bool badQi = option == 1 ? Qi >= 2 : Qi == 3;
    const bool outside = outsideLimits(Hr);

    if (output == 1) {
        if (First)
            return own;
        bool reject = false;
        if (option == 2)
            reject = outside;
        else if (withQi == 0)
            reject = badQi;
        else if (withQi == 1)
            reject = badQi && outside;
        else
            reject = badQi || outside;
        return reject ? std::nullopt : std::optional<uint16_t>(own);
    }

    // The limit filter and the quality filter keep separate last good rates, so each falls back
    // only on a rate that passed its own test.
    if (option == 2) {
        if (!outside) {
            F.LastGoodLimitHr = Hr;
            F.LimitHrValid = true;
        } else if (F.LimitHrValid && !First) {
            return F.LastGoodLimitHr;
        }
        return own;
    }
    // Stricter than the rejection below: with withQi 1, a rate failing just one test is written as
    // it is but not remembered. With limits 30 and 200 and last good rate 72, rate 90 with index 3
    // stays 90, while 250 with index 3 becomes 72.
    const bool good = !badQi && (withQi == 0 || !outside);
    if (good) {
        F.LastGoodQiHr = Hr;
        F.QiHrValid = true;
        return own;
    }
    if (First || !F.QiHrValid)
        return own;
    if (badQi && (withQi != 1 || outside))
        return F.LastGoodQiHr;
    // "OR": a good quality index whose rate is outside the limits.
    if (!badQi && withQi == 2 && outside)
        return F.LastGoodQiHr;
    return own;
}

} // namespace

QString FilterHeartRate(uint16_t Hr, uint8_t Qi, bool First, THeartFilterState& F) {
    const std::optional<uint16_t> v = filteredHeartRate(Hr, Qi, First, F);
    return v ? QString::number(*v) : MissingValueText;
}

namespace {

// Ctx with the out-of-range tests off.
void convertRecord13(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx) {
    const bool heart = isHeartRecord(State, Rec, Ctx);
    if (!readGroup(Ctx))
        return;
    const auto& b = State.RawReader.RawBytes;
    if (!heart) {
        pair(State, Rec, Ctx, pairX(b), pairY(b));
        return;
    }
    Rec.T1.Raw = pairX(b);
    const uint16_t h = pairY(b);
    DoTemperatureSample(State, Rec, Ctx);
    BeginMeasurement(State, Rec);
    ComposeDateTimeText(State.Time);
    heartLines(State, Rec, Ctx, h, HeartRateOf(h));
    State.Time.IntervalSampleCounter = 0;
    Ctx.Sensors->Reader->EndDacLine(Rec.MeasurementNumber);
    EndRecord(Rec);
    // The record is already counted, so "> 1" leaves out the first one. The result can be ignored
    // because burst() raises the stop flag itself and the record has ended.
    if (Rec.MeasurementNumber > 1 && Ctx.Recorder->HeartBurstFirst)
        burst(State, Rec, Ctx);
}

} // namespace

void ConvertHeartRecord13(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx) {
    // Format 13 makes no out-of-range tests: no .OOR line, and no correction of a temperature.
    TRecordContext untested = Ctx;
    // Only the copy is changed, so the caller's context keeps its setting; the stop flag and the
    // reader are still shared through the Sensors pointer.
    untested.OutOfRangeTests = false;
    convertRecord13(State, Rec, untested);
}

void ConvertHeartRecord14(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx) {
    const bool heart = isHeartRecord(State, Rec, Ctx);
    THeartFilterState& filter = State.Sensors.Heart;
    const bool filterOn = PassSettings().HrCorrectionOn && Ctx.Reconversion;
    if (!heart) {
        if (!readGroup(Ctx))
            return;
        const auto& b = State.RawReader.RawBytes;
        // Format 14 keeps the earlier sample in the high nibbles.
        pair(State, Rec, Ctx, pairY(b), pairX(b));
        return;
    }
    const bool first = Rec.MeasurementNumber == 0;
    if (first) {
        if (!readGroup(Ctx))
            return;
        Rec.T1.Raw = pairX(State.RawReader.RawBytes);
        DoTemperatureSample(State, Rec, Ctx);
        BeginMeasurement(State, Rec);
    } else {
        // Later heart records are counted and timed before their group is read, because the burst
        // precedes the group and needs this record's number and time.
        BeginMeasurement(State, Rec);
        ComposeDateTimeText(State.Time);
        if (CurrentIntervalChannel(State, Ctx).HeartBurst && !burst(State, Rec, Ctx))
            return;
        if (!readGroup(Ctx))
            return;
        Rec.T1.Raw = pairX(State.RawReader.RawBytes);
        // The record is already counted here, unlike in the first-record branch, hence the call
        // that steps the number back.
        temperatureOfCounted(State, Rec, Ctx, false);
    }
    const uint16_t h = pairY(State.RawReader.RawBytes);
    const uint16_t hr = HeartRateOf(h);
    if (first) {
        // Starts the filter afresh, so no rate kept from earlier records can replace one of this
        // run.
        filter = THeartFilterState{};
        filter.LastGoodQiHr = hr;
        filter.LastGoodLimitHr = hr;
    }
    const std::optional<uint16_t> written =
        filterOn ? filteredHeartRate(hr, QualityIndexOf(h), first, filter) : std::optional<uint16_t>(hr);
    ComposeDateTimeText(State.Time);
    heartLines(State, Rec, Ctx, h, written);
    State.Time.IntervalSampleCounter = 0;
    Ctx.Sensors->Reader->EndDacLine(Rec.MeasurementNumber);
    EndRecord(Rec);
}
