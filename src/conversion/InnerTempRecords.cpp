/*
 * Converts the records that carry an inner temperature beside temperature and pressure. Each
 * converter reads its codes, turns them into values, counts the measurement and fills a TTicLine,
 * which writeTicLine sends to the data sets, the text files and the statistics. Formats 11 and 16
 * do this twice per record, format 17 once. Inner temperature comes before pressure in format 11,
 * because the pressure conversion takes it as input. A failed read returns before a measurement is
 * counted and without EndRecord.
 */
#include "conversion/InnerTempRecords.h"

#include "conversion/MeasurementTime.h"
#include "conversion/OorLines.h"
#include "conversion/RecordLines.h"
#include "conversion/TempPressureRecords.h"
#include "conversion/UnitConversions.h"
#include "core/Statistics.h"
#include "core/UnitSettings.h"
#include "platform/Extended.h"

#include <QString>
#include <cstdint>

namespace {

// The inner-temperature sample of a measurement.
struct TTiSample {
    uint16_t Raw = 0;
    Extended Value = 0; // in the Ti unit
    Extended Celsius = 0;
    // A code of 0 means that there is nothing to report, and a sample with both codes 0 gets no
    // out-of-range line.
    uint8_t DvCode = 0;
    uint8_t UvCode = 0;
    QString DvText;
    Extended UvValue = 0;
};

// One measurement of a two-sample record as the lines show it.
struct TTicLine {
    uint16_t RawT = 0, RawP = 0;
    // The values where the conversion left them: an Extended copied through the FPU costs a
    // slow store.
    const Extended* T = nullptr;
    const Extended* TStat = nullptr;
    const Extended* P = nullptr;
    const Extended* PStat = nullptr;
    const TTiSample* Ti = nullptr;
    // Out-of-range lines (format 11), else the VOH row and the .BTD line (format 16).
    bool OorLines = false;
    // Needed only when OorLines is set; writeTicLine then dereferences both without a test, so the
    // two must be filled together with that flag.
    const TPassSample* TSample = nullptr;
    const TPassSample* PSample = nullptr;
    bool VohBtd = false;
    const Extended* Ohm = nullptr;
    const Extended* Volt = nullptr;
    int64_t Tcorbin = 0, TcorbinDiff = 0;
    int64_t Pcorbin = 0, PcorbinDiff = 0;
    int64_t Picorbin = 0, PicorbinDiff = 0; // the BPI pair (formats 11, 16: the BPD pair)
};

void convertTi(TConversionState& State, TRecordContext& Ctx, uint16_t Raw, TTiSample& S) {
    TOOR& oor = *Ctx.TiOor;
    S.Raw = Raw;
    S.Value = ConvertTiSample(Raw, S.Celsius, State.TiCoeffs, Ctx.TiLinearEstimationOn, Ctx.TiOffsetOn,
                              S.UvCode, S.DvCode, oor, Ctx.Reconversion, State);
    // The text is copied into the sample because the TOOR record is shared by the samples of a
    // record. It is taken only when a Dv code was set, so no older text slips in.
    S.DvText = S.DvCode ? oor.Dv.ValueText : QString();
    S.UvValue = oor.Uv.Value;
}

void tiOorLine(const TPassRecord& Rec, const TRecordContext& Ctx, const TTiSample& S) {
    if (Ctx.OorLines && (S.DvCode || S.UvCode))
        Ctx.OorLines->WriteTiOorLine(Rec.MeasurementNumber, S.DvCode, S.UvCode, S.DvText, S.UvValue, S.Raw,
                                     S.Value);
}

// Everything of one measurement inside the convert window: out-of-range lines, data-set rows,
// the .DAB, .DAT and .BTD lines and the statistics.
void writeTicLine(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx, const TTicLine& L) {
    AddRecordRow(Ctx.BpdSet, State, Rec, {double(L.Pcorbin), double(L.PcorbinDiff)});
    AddRecordRow(Ctx.BpiSet, State, Rec, {double(L.Picorbin), double(L.PicorbinDiff)});
    if (L.OorLines) {
        WriteTempOor(Rec, Ctx, *L.TSample);
        tiOorLine(Rec, Ctx, *L.Ti);
        // The pressure line receives the corrected code, whereas the inner-temperature line
        // receives the raw one.
        if (Ctx.OorLines && (L.PSample->DvCode || L.PSample->UvCode))
            Ctx.OorLines->WritePressOorLine(Rec.MeasurementNumber, L.PSample->DvCode, L.PSample->UvCode,
                                            L.PSample->DvText, L.PSample->UvValue,
                                            static_cast<uint16_t>(L.Pcorbin), L.PSample->Value);
    }
    ComposeDateTimeText(State.Time);
    TMeasurementLine line(State, Rec);
    line.Raw(L.RawT);
    line.Raw(L.RawP);
    line.Raw(L.Ti->Raw);
    line.Write(Ctx.Dab);
    line.Value(TempUnitSetting.Decimals, *L.T);
    line.Value(PressUnitSetting.Decimals, *L.P);
    line.Value(TiUnitSetting.Decimals, L.Ti->Value);
    line.Write(Ctx.Dat);
    if (L.VohBtd) {
        if (L.Ohm && L.Volt) // format 17 has none
            AddRecordRow(Ctx.VohSet, State, Rec, {double(*L.Ohm), double(*L.Volt)});
        line.Raw(L.Tcorbin);
        line.Raw(L.TcorbinDiff);
        line.Write(Ctx.Btd);
    }
    // The T and P statistics take their own values, which the converter may point elsewhere than
    // the printed ones; Ti uses the printed value.
    AccumulateChannelStatistics(1, L.RawT, *L.TStat);
    AccumulateChannelStatistics(2, L.RawP, *L.PStat);
    AccumulateChannelStatistics(3, L.Ti->Raw, L.Ti->Value);
}

// The (x, y) pair of the group just read: x = b0 + (b2 and 15) * 256, y = b1 + (b2 shr 4) * 256.
bool readPair(TConversionState& State, TRecordContext& Ctx, bool Append, uint16_t& X, uint16_t& Y) {
    if (!Ctx.Reader || !Ctx.Reader->ReadRawGroup3(Append))
        return false;
    RecordGroupPair(State, X, Y);
    return true;
}

// The tic measurement of one sample of a format-16 record.
void ticSample(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx, uint16_t Ti, uint16_t T,
               uint16_t P) {
    TTicRecord tic;
    // One call converts all three words, and it runs before the measurement is counted, unlike the
    // pressure conversion of format 11.
    ConvertTicRecord(Ti, T, P, tic, Ctx.TiLinearEstimationOn, Ctx.TiOffsetOn, Ctx.PressOffsetOn,
                     Ctx.TempOffsetOn, Ctx.Reconversion, *Ctx.TiOor, *Ctx.PressOor, *Ctx.TempOor, State);
    BeginMeasurement(State, Rec);
    // The measurement stays counted even if no line is opened; only its output is left out.
    if (!OpenRecordLine(State, Rec, Ctx))
        return;
    TTiSample ti;
    ti.Raw = Ti;
    ti.Value = tic.Ti;
    ti.Celsius = tic.TiCelsius;
    TTicLine l;
    l.RawT = T;
    l.RawP = P;
    l.T = &tic.T;
    l.TStat = &tic.T;
    l.P = &tic.Pressure.Value;
    l.PStat = &tic.Pressure.Result;
    l.Ti = &ti;
    l.VohBtd = true;
    l.Ohm = &tic.TOhm;
    l.Volt = &tic.PVolt;
    l.Tcorbin = tic.CorrTRound;
    l.TcorbinDiff = tic.CorrTDelta;
    // Both data sets show the same corrected pressure code here, while format 17 has a pair for
    // each.
    l.Pcorbin = l.Picorbin = tic.Pressure.CorrectedCode;
    l.PcorbinDiff = l.PicorbinDiff = tic.Pressure.CodeCorrection;
    writeTicLine(State, Rec, Ctx, l);
}

} // namespace

void ConvertTwoSampleRecord(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx) {
    uint16_t p2 = 0, p1 = 0, ti2 = 0, ti1 = 0;
    // T1 and T2 came with the group read earlier, so both reads continue that record. They are
    // finished before anything is counted, so a failed read cannot leave half a record behind.
    if (!readPair(State, Ctx, true, p2, p1) || !readPair(State, Ctx, true, ti2, ti1))
        return;
    for (int n = 0; n < 2; ++n) {
        const bool first = n == 0;
        // T1 is already converted on entry, so only the second round converts a temperature. This
        // comes before BeginMeasurement and thus sees the number before the count.
        if (!first)
            DoTemperatureSample2(State, Rec, Ctx);
        // Stamped before the pressure: its freeze window and drift go by this sample.
        BeginMeasurement(State, Rec);
        TTiSample ti;
        // Must precede the pressure, which is compensated with ti.Celsius.
        convertTi(State, Ctx, first ? ti1 : ti2, ti);
        TPassSample& p = first ? Rec.P1 : Rec.P2;
        ConvertPressureSample(State, Rec, Ctx, first ? p1 : p2, ti.Celsius,
                              first ? Rec.TempOutsideCalRange1 : Rec.TempOutsideCalRange2, p);
        // The conversions above run whether or not a line is opened; this test governs the output
        // alone.
        if (OpenRecordLine(State, Rec, Ctx)) {
            const TPassSample& t = first ? Rec.T1 : Rec.T2;
            TTicLine l;
            l.RawT = t.Raw;
            l.RawP = p.Raw;
            l.T = &t.Value;
            l.TStat = &t.StatValue;
            l.P = &p.Value;
            l.PStat = &p.StatValue;
            l.Ti = &ti;
            l.OorLines = true;
            l.TSample = &t;
            l.PSample = &p;
            l.Pcorbin = l.Picorbin = Rec.Pressure.CorrectedCode;
            l.PcorbinDiff = l.PicorbinDiff = Rec.Pressure.CodeCorrection;
            writeTicLine(State, Rec, Ctx, l);
        }
    }
    State.Time.IntervalSampleCounter = 0;
    EndRecord(Rec);
}

void DoTicRecord(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx) {
    uint16_t t2 = 0, t1 = 0, p2 = 0, p1 = 0, ti2 = 0, ti1 = 0;
    // The first read passes false because it starts the record, and the others append to it. The
    // groups arrive as T, P, Ti, whereas ticSample takes Ti, T, P.
    if (!readPair(State, Ctx, false, t2, t1) || !readPair(State, Ctx, true, p2, p1) ||
        !readPair(State, Ctx, true, ti2, ti1))
        return;
    ticSample(State, Rec, Ctx, ti1, t1, p1);
    ticSample(State, Rec, Ctx, ti2, t2, p2);
    State.Time.IntervalSampleCounter = 0;
    EndRecord(Rec);
}

void DoTdTicRecord(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx) {
    // Set before the read, so that the value found afterwards tells whether this record holds
    // data.
    State.RawReader.RecordFilled = true;
    if (!Ctx.Reader || !Ctx.Reader->ReadRawRecord6())
        return;
    const auto& b = State.RawReader.RawBytes;
    const auto word = [&](std::size_t i) {
        // Low byte first: bytes 16 and 39 give 16 + 39 * 256 = 10000. The masks make each element
        // count as 0 to 255.
        return static_cast<uint16_t>((b[i] & 0xFF) + (b[i + 1] & 0xFF) * 256);
    };
    const uint16_t rawTi = word(0), rawT = word(2), rawP = word(4);
    const bool filled = State.RawReader.RecordFilled;

    TTdTicRecord td;
    // An erased record skips the conversion and leaves td unfilled; the output block below tests
    // the same flag before it reads td.
    if (filled)
        ConvertTdTicRecord(rawTi, rawT, rawP, td, Ctx.TiLinearEstimationOn, Ctx.TempLinearEstimationOn,
                           Ctx.TiOffsetOn, Ctx.PressOffsetOn, Ctx.TempOffsetOn, Ctx.History,
                           Ctx.RecordHistory, *Ctx.TiOor, *Ctx.PressOor, *Ctx.TempOor, Ctx.Reconversion,
                           Rec.MeasurementNumber, Ctx.Reconversion, State);

    // Time, with the burst suffix after the first measurement of the file.
    uint8_t interval = State.Time.CurrentInterval;
    // Keeps the index within 1 to 7; an interval of 0 or 8, for instance, uses the settings of
    // interval 1.
    if (interval < 1 || interval > 7)
        interval = 1;
    const TNmsInterval& o = Rec.NmsIntervals[interval];
    if (Rec.MeasurementNumber >= 1 && (o.Burst5 || o.Burst10 || o.Burst15)) {
        // The flags are tested in rising order, so Burst5 wins if more than one is set.
        if (o.Burst5)
            BeginBurstMeasurement(State, Rec, 5, 200);
        else if (o.Burst10)
            BeginBurstMeasurement(State, Rec, 10, 100);
        else
            BeginBurstMeasurement(State, Rec, 15, 67);
    } else {
        BeginPlainMeasurement(State, Rec);
    }
    // This model's listing has a line per measurement, ended here rather than by the pass.
    if (Ctx.Reader)
        Ctx.Reader->EndDacLine(Rec.MeasurementNumber);

    if (filled && OpenRecordLine(State, Rec, Ctx)) {
        TPassSample t;
        t.Raw = rawT;
        t.DvCode = td.Temperature.DvResult;
        t.UvCode = td.Temperature.UvResult;
        // The context's TOOR records still hold the results of the conversion above; the texts are
        // taken only where a code was set.
        t.DvText = t.DvCode ? Ctx.TempOor->Dv.ValueText : QString();
        t.UvValue = Ctx.TempOor->Uv.Value;
        t.Value = td.Temperature.Value;
        TPassSample p;
        p.Raw = rawP;
        p.DvCode = td.Pressure.DvResult;
        p.UvCode = td.Pressure.UvResult;
        p.DvText = p.DvCode ? Ctx.PressOor->Dv.ValueText : QString();
        p.UvValue = Ctx.PressOor->Uv.Value;
        p.Value = td.Pressure.Value;
        TTiSample ti;
        ti.Raw = rawTi;
        ti.Value = td.Ti;
        ti.Celsius = td.TiCelsius;
        ti.DvCode = td.TiDvResult;
        ti.UvCode = td.TiUvResult;
        ti.DvText = ti.DvCode ? Ctx.TiOor->Dv.ValueText : QString();
        ti.UvValue = Ctx.TiOor->Uv.Value;
        TTicLine l;
        l.RawT = rawT;
        l.RawP = rawP;
        l.T = &td.Temperature.Value;
        l.TStat = &td.Temperature.Value2;
        l.P = &td.Pressure.Value;
        l.PStat = &td.Pressure.Result;
        l.Ti = &ti;
        l.OorLines = true;
        l.TSample = &t;
        l.PSample = &p;
        l.VohBtd = true;
        l.Tcorbin = td.CorrTRound;
        l.TcorbinDiff = td.CorrTDelta;
        // The BPD pair is corrected with the temperature, the BPI pair with the inner temperature.
        l.Pcorbin = td.CorrPRound;
        l.PcorbinDiff = td.CorrPDelta;
        l.Picorbin = td.PCount;
        l.PicorbinDiff = td.PCountDelta;
        TData* voh = Ctx.VohSet;
        Ctx.VohSet = nullptr; // format 17 has no VOH row
        writeTicLine(State, Rec, Ctx, l);
        // Ctx belongs to the caller, so the data set is put back for the records that follow.
        Ctx.VohSet = voh;
    }
    State.Time.IntervalSampleCounter = 0;
    EndRecord(Rec);
}
