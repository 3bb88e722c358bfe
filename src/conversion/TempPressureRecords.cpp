#include "conversion/TempPressureRecords.h"

#include "conversion/ConversionSettings.h"
#include "conversion/Data.h"
#include "conversion/DataFileHeaders.h"
#include "conversion/MeasurementTime.h"
#include "recorder/IdDecoding.h"
#include "core/Statistics.h"
#include "core/UnitSettings.h"
#include "platform/Extended.h"
#include "platform/TextFile.h"

#include "conversion/RecordLines.h"
#include "conversion/UnitConversions.h"
#include "recorder/Recorder.h"

#include <QString>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>

namespace {

constexpr uint8_t ChannelTemperature = 1;
constexpr uint8_t ChannelPressure = 2;

const TDataFileFormat& format(const TConversionState& State) {
    return State.Time.Format;
}

// Length of the interval in force once the measurement is stamped: the gap to the next
// measurement, which the temperature is taken to hold for. Stamping the last measurement of an
// interval has already moved on to the next interval, whose length that gap is.
int32_t currentIntervalSeconds(const TConversionState& State) {
    uint8_t i = State.Time.CurrentInterval;
    if (i < 1 || i > 7)
        i = 1;
    return State.Time.IntervalSeconds[i];
}

// Whether the measurement is written (it is inside the convert window); counts it when it is.
bool openLine(TConversionState& State, TPassRecord& Rec, const TRecordContext& Ctx) {
    return OpenRecordLine(State, Rec, Ctx);
}

void temperatureOorLine(const TPassRecord& Rec, const TRecordContext& Ctx, const TPassSample& S) {
    if (Ctx.OorLines && (S.DvCode || S.UvCode))
        Ctx.OorLines->WriteTempOorLine(Rec.MeasurementNumber, S.DvCode, S.UvCode, S.DvText, S.UvValue, S.Raw,
                                       S.Value);
}

// The pressure lines name the temperature-corrected code.
void pressureOorLine(const TPassRecord& Rec, const TRecordContext& Ctx, const TPassSample& S) {
    if (Ctx.OorLines && (S.DvCode || S.UvCode))
        Ctx.OorLines->WritePressOorLine(Rec.MeasurementNumber, S.DvCode, S.UvCode, S.DvText, S.UvValue,
                                        static_cast<uint16_t>(Rec.Pressure.CorrectedCode), S.Value);
}

void addRow(TData* Set, const TConversionState& State, const TPassRecord& Rec,
            std::initializer_list<std::optional<double>> Values) {
    if (Set)
        Set->AddRow(static_cast<uint32_t>(Rec.MeasurementNumber), std::span(Values.begin(), Values.size()),
                    MeasurementDateTime(State.Time));
}

void bpdRow(const TConversionState& State, const TPassRecord& Rec, const TRecordContext& Ctx) {
    addRow(
        Ctx.BpdSet, State, Rec,
        {static_cast<double>(Rec.Pressure.CorrectedCode), static_cast<double>(Rec.Pressure.CodeCorrection)});
}

void startLine(const TConversionState& State, TPassRecord& Rec) {
    StartDataLine(Rec.Line, Rec.MeasurementNumber, format(State).FieldSeparator, State.Time.DateTimeText);
}

// The .DAT line of a measurement starts as its .DAB line does: number and date-time are built
// once, and the line is cut back to them for the second file.
void restartLine(TPassRecord& Rec, std::size_t Prefix) {
    Rec.Line.resize(Prefix);
}

void writeLine(TextWriter* File, const std::string& Line) {
    if (File)
        File->writeEncodedLine(Line);
}

void appendValue(const TConversionState& State, TPassRecord& Rec, int Decimals, Extended Value) {
    AppendValueFixed(Rec.Line, format(State).FieldSeparator, Decimals, Value, format(State).DecimalSeparator);
}

void appendTemperature(const TConversionState& State, TPassRecord& Rec, Extended Value) {
    appendValue(State, Rec, TempUnitSetting.Decimals, Value);
}

void appendPressure(const TConversionState& State, TPassRecord& Rec, Extended Value) {
    appendValue(State, Rec, PressUnitSetting.Decimals, Value);
}

void appendMissing(const TConversionState& State, TPassRecord& Rec) {
    AppendDataValue(Rec.Line, format(State).FieldSeparator, MissingValueText);
}

// The pasteurisation columns of a measurement with a temperature (Rec.PuText; empty unless
// the recorder is the pasteurisation recorder).
void pasteurisation(TConversionState& State, TPassRecord& Rec, int32_t Seconds, Extended TempC,
                    std::optional<Extended> PressureBar) {
    UpdatePasteurisation(State.Time, !PressureBar.has_value(), Rec.PuText, State.Pasteurisation, Seconds,
                         PressureBar.value_or(0), TempC, format(State));
}

// ... and of one with the pressure only: no temperature at or above the limit, so no PU step
// (the total repeated) and the end of a time above the limit; no CO2 without a temperature.
void pasteurisationWithoutTemperature(TConversionState& State, TPassRecord& Rec, Extended PressureBar) {
    constexpr Extended noTemperature = -std::numeric_limits<Extended>::infinity();
    UpdatePasteurisation(State.Time, true, Rec.PuText, State.Pasteurisation, currentIntervalSeconds(State),
                         PressureBar, noTemperature, format(State));
}

// The lines and statistics of one temperature measurement of formats 1 and 15 and of the
// temperature-only pair that is written (openLine). Columns the record does not hold (Missing)
// follow the temperature; WithPu adds the pasteurisation columns.
void temperatureLine(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx, const TPassSample& S,
                     int Missing, bool WithPu) {
    temperatureOorLine(Rec, Ctx, S);
    ComposeDateTimeText(State.Time);
    startLine(State, Rec);
    const std::size_t prefix = Rec.Line.size();
    AppendRawValue(Rec.Line, format(State).FieldSeparator, S.Raw);
    for (int i = 0; i < Missing; ++i)
        appendMissing(State, Rec);
    writeLine(Ctx.Dab, Rec.Line);

    restartLine(Rec, prefix);
    appendTemperature(State, Rec, S.Value);
    for (int i = 0; i < Missing; ++i)
        appendMissing(State, Rec);
    if (WithPu)
        Rec.Line += Rec.PuText;
    writeLine(Ctx.Dat, Rec.Line);
    AccumulateChannelStatistics(ChannelTemperature, S.StatRaw, S.StatValue);
}

// The same for a pressure measurement of format 2 (MissingBefore 0) and of the pressure-only
// pair (1, with the pasteurisation columns).
void pressureLine(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx, const TPassSample& S,
                  int MissingBefore, bool WithPu) {
    pressureOorLine(Rec, Ctx, S);
    bpdRow(State, Rec, Ctx);
    ComposeDateTimeText(State.Time);
    startLine(State, Rec);
    const std::size_t prefix = Rec.Line.size();
    for (int i = 0; i < MissingBefore; ++i)
        appendMissing(State, Rec);
    AppendRawValue(Rec.Line, format(State).FieldSeparator, S.Raw);
    writeLine(Ctx.Dab, Rec.Line);

    restartLine(Rec, prefix);
    for (int i = 0; i < MissingBefore; ++i)
        appendMissing(State, Rec);
    appendPressure(State, Rec, S.Value);
    if (WithPu)
        Rec.Line += Rec.PuText;
    writeLine(Ctx.Dat, Rec.Line);
    AccumulateChannelStatistics(ChannelPressure, S.StatRaw, S.StatValue);
}

// A temperature measurement with its pasteurisation, counted only when it is written: the
// totals, maxima and statistics of a pass cover exactly the rows it writes.
void pasteurisedTemperature(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx,
                            const TPassSample& S, Extended Celsius, int Missing) {
    if (!openLine(State, Rec, Ctx))
        return;
    pasteurisation(State, Rec, currentIntervalSeconds(State), Celsius, std::nullopt);
    temperatureLine(State, Rec, Ctx, S, Missing, true);
}

// The interval-sample counting of a pair: the first sample counts unless it closed its
// interval; when it did, the pair is the first two measurements of the new interval.
void countPairSample(TConversionState& State, bool Second, bool FirstSwitched) {
    TMeasurementTimeState& t = State.Time;
    if (!Second) {
        if (!FirstSwitched)
            ++t.IntervalSampleCounter;
    } else if (FirstSwitched) {
        // An interval of one measurement has moved on once more: the count starts afresh there.
        if (!t.IntervalSwitched) {
            t.CountInInterval = 2;
            t.IntervalSampleCounter = static_cast<uint16_t>(t.IntervalSampleCounter + 2);
        }
    } else if (!t.IntervalSwitched) {
        ++t.IntervalSampleCounter;
    }
}

} // namespace

void ConvertPressureSample(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx, uint16_t P,
                           Extended T, bool TempOutside, TPassSample& Sample) {
    const Extended tcorr =
        TUtilConv::LimitTemperature(Rec.MeasurementNumber, PassSettings().FreezeDef.UseFreeze, T, State);
    TOOR& oor = *Ctx.PressOor;
    // Every field of Rec.Pressure is set by the conversion.
    TUtilConv::ConvertPressure(TempOutside, State.PressTrefCoeffs, P, State.ReferenceTemperature, tcorr,
                               State.PressCoeffs, Ctx.Reconversion, Ctx.PressOffsetOn, oor, Rec.Pressure,
                               State);
    Sample.Raw = P;
    Sample.StatRaw = P;
    Sample.DvCode = Rec.Pressure.DvResult;
    Sample.UvCode = Rec.Pressure.UvResult;
    Sample.DvText = Rec.Pressure.DvResult ? oor.Dv.ValueText : QString();
    Sample.UvValue = oor.Uv.Value;
    Sample.Value = Rec.Pressure.Value;
    Sample.StatValue = Rec.Pressure.Result;
    Sample.CorrValue = Rec.Pressure.PressureBar;
}

void ConvertTemperatureOnly(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx) {
    // T1, converted by the pass.
    BeginMeasurement(State, Rec);
    pasteurisedTemperature(State, Rec, Ctx, Rec.T1, Rec.T1Sample.Celsius, 0);

    DoTemperatureSample2(State, Rec, Ctx);
    BeginMeasurement(State, Rec);
    pasteurisedTemperature(State, Rec, Ctx, Rec.T2, Rec.T2Sample.Celsius, 0);
    EndRecord(Rec);
}

void ConvertPressureOnly(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx) {
    const Extended t =
        PassSettings().TempCorPonly ? PassSettings().FixedPressureTemperature : State.ReferenceTemperature;
    for (TPassSample* s : {&Rec.P1, &Rec.P2}) {
        // Stamped first: the freeze window and the drift go by this sample's number and time.
        BeginMeasurement(State, Rec);
        ConvertPressureSample(State, Rec, Ctx, s->Raw, t, false, *s);
        if (openLine(State, Rec, Ctx))
            pressureLine(State, Rec, Ctx, *s, 0, false);
    }
    EndRecord(Rec);
}

void ConvertTemperatureWord(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx) {
    BeginMeasurement(State, Rec);
    if (openLine(State, Rec, Ctx))
        temperatureLine(State, Rec, Ctx, Rec.T1, 0, false);
    EndRecord(Rec);
}

void ConvertTempPressure(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx) {
    if (Rec.TOnlyPair) {
        ConvertTemperaturePair(State, Rec, Ctx);
        return;
    }
    if (Rec.POnlyPair) {
        ConvertPressurePair(State, Rec, Ctx);
        return;
    }

    if (CurrentIntervalChannel(State, Ctx).OptionFlag)
        BeginBurstMeasurement(State, Rec, 10, 100);
    else
        BeginPlainMeasurement(State, Rec);

    ConvertPressureSample(State, Rec, Ctx, Rec.P1.Raw, Rec.KeptTemperature, Rec.TempOutsideCalRange1, Rec.P1);

    if (openLine(State, Rec, Ctx)) {
        pasteurisation(State, Rec, currentIntervalSeconds(State), Rec.T1Sample.Celsius, Rec.P1.CorrValue);
        temperatureOorLine(Rec, Ctx, Rec.T1);
        pressureOorLine(Rec, Ctx, Rec.P1);
        bpdRow(State, Rec, Ctx);
        ComposeDateTimeText(State.Time);
        const QChar sep = format(State).FieldSeparator;
        std::size_t prefix = 0; // of a line already started, else 0
        if (Ctx.DabSet) {
            addRow(Ctx.DabSet, State, Rec, {double(Rec.T1.Raw), double(Rec.P1.Raw)});
        } else {
            startLine(State, Rec);
            prefix = Rec.Line.size();
            AppendRawValue(Rec.Line, sep, Rec.T1.Raw);
            AppendRawValue(Rec.Line, sep, Rec.P1.Raw);
            writeLine(Ctx.Dab, Rec.Line);
        }
        if (Ctx.DatSet) {
            addRow(Ctx.DatSet, State, Rec, {double(Rec.T1.Value), double(Rec.P1.Value)});
        } else {
            if (prefix > 0)
                restartLine(Rec, prefix);
            else
                startLine(State, Rec);
            appendTemperature(State, Rec, Rec.T1.Value);
            appendPressure(State, Rec, Rec.P1.Value);
            Rec.Line += Rec.PuText;
            writeLine(Ctx.Dat, Rec.Line);
        }
        AccumulateChannelStatistics(ChannelTemperature, Rec.T1.StatRaw, Rec.T1.StatValue);
        AccumulateChannelStatistics(ChannelPressure, Rec.P1.StatRaw, Rec.P1.StatValue);
    }
    State.Time.IntervalSampleCounter = 0;
    EndRecord(Rec);
}

void ConvertTemperaturePair(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx) {
    BeginMeasurement(State, Rec);
    const bool firstSwitched = State.Time.IntervalSwitched;
    countPairSample(State, false, firstSwitched);
    pasteurisedTemperature(State, Rec, Ctx, Rec.T1, Rec.T1Sample.Celsius, 1);

    DoTemperatureSample2(State, Rec, Ctx);
    BeginMeasurement(State, Rec);
    countPairSample(State, true, firstSwitched);
    pasteurisedTemperature(State, Rec, Ctx, Rec.T2, Rec.T2Sample.Celsius, 1);
    EndRecord(Rec);
}

void ConvertPressurePair(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx) {
    bool firstSwitched = false;
    for (TPassSample* s : {&Rec.P1, &Rec.P2}) {
        const bool second = s == &Rec.P2;
        BeginMeasurement(State, Rec);
        if (!second)
            firstSwitched = State.Time.IntervalSwitched;
        countPairSample(State, second, firstSwitched);
        // Pass 1 of the dive shift keeps one raw temperature per measurement: these
        // measurements have none of their own, so the last one stands in and the history
        // stays in step with the measurement numbers.
        if (Ctx.RecordHistory && Ctx.History &&
            Ctx.History->size() == static_cast<std::size_t>(Rec.MeasurementNumber - 1))
            Ctx.History->push_back(Rec.T1.Raw);
        ConvertPressureSample(State, Rec, Ctx, s->Raw, Rec.KeptTemperature, Rec.TempOutsideCalRange1, *s);
        if (openLine(State, Rec, Ctx)) {
            pasteurisationWithoutTemperature(State, Rec, s->CorrValue);
            pressureLine(State, Rec, Ctx, *s, 1, true);
        }
    }
    EndRecord(Rec);
}
