/*
 * Converts conductivity records of several recorder layouts, with the temperature and pressure
 * that belong to them, into raw, value and corrected-code lines. Each converter unpacks its
 * counts, gets temperature and pressure first because the conductivity depends on them, and calls
 * conductivity(). If openLine allows it, the out-of-range lines are written, then the zeroing rule
 * is applied, then the data lines. Rec.Line is one shared buffer, cut back to the number and stamp
 * between the lines of a measurement. The CTD cycle spreads over several calls and keeps its place
 * in Rec.CtdPhase.
 */
#include "conversion/CondRecords.h"

#include "conversion/ConversionSettings.h"
#include "conversion/SensorLines.h"
#include "conversion/TempPressureRecords.h"
#include "conversion/UnitConversions.h"
#include "conversion/UtilConv.h"
#include "core/Statistics.h"
#include "core/UnitSettings.h"

using namespace sensorlines;

namespace {

// The conductivity of one measurement: Temp is the measurement's temperature, FirstTemp the
// record's first (both °C); NoCorrection the circuit correction is off for it.
TConductivityResult conductivity(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx, uint16_t Raw,
                                 Extended Temp, Extended FirstTemp, bool TempOutside, Extended Pressure,
                                 int32_t MeasurementNo, bool SingleSet) {
    TSensorContext& s = *Ctx.Sensors;
    // The correction is off either for the whole pass or, under that out-of-range mode, just for
    // measurements whose temperature lies outside the calibrated range.
    const bool noCorrection =
        PassSettings().NoCondTempCorrection || (TempOutside && PassSettings().TocrMode.NoCorrection);
    TConductivityResult r;
    TUtilConv::ConvertConductivity(SingleSet, State.CalRangePoints[0], State.CondReferenceTemperature, Raw,
                                   Temp, FirstTemp, State.CalRangePoints[3], noCorrection, State.PassDvSource,
                                   s.ConductivityDegree, MeasurementNo, Pressure, s.SalOffsetOn, *s.CondOor,
                                   r, State);
    (void)Rec;
    return r;
}

bool salinityReported() {
    return SalUnitSetting.Unit == SalUnitSalinity;
}

// The one place that chooses between salinity and conductivity for output, so the data lines and
// the statistics report the same quantity.
Extended reported(const TConductivityResult& R) {
    return salinityReported() ? R.Salinity : R.Conductivity;
}

void condStatistics(uint8_t Channel, uint16_t Raw, const TConductivityResult& R) {
    AccumulateChannelStatistics(Channel, Raw, reported(R));
}

// The out-of-range line of the reported quantity, then the zeroing rule.
void condOorLineAndZeroing(TConversionState& State, const TPassRecord& Rec, const TRecordContext& Ctx,
                           uint16_t Raw, TConductivityResult& R) {
    const TOOR& oor = *Ctx.Sensors->CondOor;
    const QString dvText = R.DvResult ? oor.Dv.ValueText : QString();
    if (Ctx.OorLines) {
        if (salinityReported()) {
            if (R.DvResult || R.SalUvResult)
                Ctx.OorLines->WriteSalinityOorLine(Rec.MeasurementNumber, R.DvResult, R.SalUvResult, dvText,
                                                   oor.Uv.Value, Raw, R.Salinity);
        } else if (R.DvResult || R.CondUvResult) {
            Ctx.OorLines->WriteConducOorLine(Rec.MeasurementNumber, R.DvResult, R.CondUvResult, dvText,
                                             oor.Uv.Value, Raw, R.Conductivity);
        }
    }
    // Comes after the out-of-range line, which has to show the value as converted. R is changed in
    // place, so a data line formatted afterwards shows 0; the codes in R are left alone.
    if (ZeroesConductivity(R.CorrectedCode, Raw, State.PassDvSource)) {
        R.Conductivity = 0;
        R.Salinity = 0;
    }
}

// Prefix: the length of the number and date-time the measurement's lines began with, so the
// stamp is not made again.
void bcdLine(const TConversionState& State, TPassRecord& Rec, const TRecordContext& Ctx,
             const TConductivityResult& R, std::size_t Prefix) {
    if (!Ctx.Sensors->Bcd)
        return;
    // Overwrites whatever values followed the stamp in Rec.Line, so the caller must have finished
    // with its previous line.
    Rec.Line.resize(Prefix);
    appendRaws(State, Rec, {R.CorrectedCode, R.CodeCorrection});
    writeLine(Ctx.Sensors->Bcd, Rec.Line);
}

// Takes the corrected code from Rec.Pressure, which describes the latest pressure conversion only.
// It therefore has to run before the next sample is converted.
void pressOorLine(const TPassRecord& Rec, const TRecordContext& Ctx, const TPassSample& S) {
    if (Ctx.OorLines && (S.DvCode || S.UvCode))
        Ctx.OorLines->WritePressOorLine(Rec.MeasurementNumber, S.DvCode, S.UvCode, S.DvText, S.UvValue,
                                        static_cast<uint16_t>(Rec.Pressure.CorrectedCode), S.Value);
}

// One measurement of the CTD cycle: T (converted), P, C; Second: T2, P2, C2 with T1 as the
// record's first temperature. Lines and statistics inside the window.
void ctdMeasurement(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx, bool Second, uint16_t C) {
    const TPassSample& t = Second ? Rec.T2 : Rec.T1;
    const bool outside = Second ? Rec.TempOutsideCalRange2 : Rec.TempOutsideCalRange1;
    TPassSample& p = Second ? Rec.P2 : Rec.P1;
    // Must precede the conductivity, which reads Rec.Pressure.SalinityPressure. The temperature
    // passed is that of the same measurement, T1 or T2, and has to be converted already.
    ConvertPressureSample(State, Rec, Ctx, p.Raw, t.CorrValue, outside, p);
    TConductivityResult r =
        conductivity(State, Rec, Ctx, C, t.CorrValue, Rec.T1.CorrValue, outside,
                     Rec.Pressure.SalinityPressure, Rec.MeasurementNumber, Ctx.Sensors->OldCtdLayout);
    if (openLine(State, Rec, Ctx)) {
        // Before the zeroing rule: the statistics keep the value converted.
        condStatistics(3, C, r);
        tempOorLine(Rec, Ctx, t);
        pressOorLine(Rec, Ctx, p);
        condOorLineAndZeroing(State, Rec, Ctx, C, r);
        addRow(Ctx.BpdSet, State, Rec,
               {static_cast<double>(Rec.Pressure.CorrectedCode),
                static_cast<double>(Rec.Pressure.CodeCorrection)});
        ComposeDateTimeText(State.Time);
        // The length of the line with only number and stamp in it. Cutting back to it lets the
        // raw, value and corrected-code lines share one stamp.
        const std::size_t prefix = startLine(State, Rec);
        appendRaws(State, Rec, {t.Raw, p.Raw, C});
        writeLine(Ctx.Dab, Rec.Line);
        Rec.Line.resize(prefix);
        appendValues(State, Rec,
                     {{TempUnitSetting.Decimals, t.Value},
                      {PressUnitSetting.Decimals, p.Value},
                      {SalUnitSetting.Decimals, reported(r)}});
        writeLine(Ctx.Dat, Rec.Line);
        bcdLine(State, Rec, Ctx, r, prefix);
        AccumulateChannelStatistics(1, t.StatRaw, t.StatValue);
        AccumulateChannelStatistics(2, p.StatRaw, p.StatValue);
    }
}

// Runs through nine values, 0 to 8, and returns to 0 after 8.
void stepLogicIndex(TPassRecord& Rec) {
    Rec.LogicChannelIndex = Rec.LogicChannelIndex >= 8 ? 0 : static_cast<uint8_t>(Rec.LogicChannelIndex + 1);
}

// Phase 3 of the cycle: the two measurements of the record.
void ctdPhase3(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx, uint16_t C, uint16_t C2) {
    const bool logic = Ctx.Sensors->Model == KvoLogicCTDNr;
    TLogicCtdState& lc = State.Sensors.LogicCtd;
    TMeasurementTimeState& t = State.Time;
    // The logic CTD's clock stays where the other channels took it: only the first
    // measurement's stamp is the one of phase 1. Kept only there: a copy of the texts would
    // make the next stamp reallocate them.
    TMeasurementCalendar calendar;
    QString dateText;
    QString timeText;
    if (logic) {
        calendar = t.Calendar;
        dateText = t.DateText;
        timeText = t.TimeText;
        // Number, calendar and both texts are exchanged as a set. If phase 1 took number 10 and
        // the count has since reached 14, the first lines carry 10 and the second measurement
        // continues from 14.
        lc.ResumeNumber = Rec.MeasurementNumber;
        Rec.MeasurementNumber = lc.Number;
        t.Calendar = lc.Calendar;
        t.DateText = lc.DateText;
        t.TimeText = lc.TimeText;
    } else {
        // Without a stored stamp the first measurement takes its number and time step here.
        BeginMeasurement(State, Rec);
    }
    ctdMeasurement(State, Rec, Ctx, false, C);

    if (logic) {
        // Has to happen before BeginMeasurement below, or the second measurement would continue
        // from the number and time of phase 1.
        Rec.MeasurementNumber = lc.ResumeNumber;
        t.Calendar = calendar;
        t.DateText = std::move(dateText);
        t.TimeText = std::move(timeText);
    }
    DoTemperatureSample2(State, Rec, Ctx);
    BeginMeasurement(State, Rec);
    ctdMeasurement(State, Rec, Ctx, true, C2);
    EndRecord(Rec);
    // The next record then starts a new cycle at phase 1.
    Rec.CtdPhase = 0;
}

} // namespace

// With the setting on, either of two limits is enough: the corrected code reaching the DV maximum
// of its source, or a raw count of 4094 or more whatever the corrected code is.
bool ZeroesConductivity(int32_t CorrectedCode, uint16_t RawCode, uint8_t DvSource) {
    if (!PassSettings().CondZeroOnDvOor)
        return false;
    // DvSource is an index into the limits, so a value outside the table uses the full-scale entry
    // instead of reading past the end.
    const uint8_t source = DvSource < DvSourceCount ? DvSource : DvSourceFullScale;
    return CorrectedCode >= PassSettings().DvLimitMax[OorDvChannel::Cond][source] || RawCode > 4093;
}

// Expects Rec.T1 to be converted already and takes the conductivity from the second count of the
// group. With one temperature per record, T1 serves as both the measurement's and the record's
// first.
void ConvertCtRecord(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx) {
    const uint16_t c = pairY(State.RawReader.RawBytes);
    // The salinity of the variant is taken at its fixed pressure.
    TConductivityResult r = conductivity(State, Rec, Ctx, c, Rec.T1.CorrValue, Rec.T1.CorrValue,
                                         Rec.TempOutsideCalRange1, PassSettings().CtReferencePressure * 10,
                                         Rec.MeasurementNumber + 1, Ctx.Sensors->OldCtdLayout);
    // Follows the conversion, which is why that call was given MeasurementNumber + 1: the number
    // this measurement is about to get.
    BeginMeasurement(State, Rec);
    if (openLine(State, Rec, Ctx)) {
        // Taken before the zeroing rule, so the statistics keep the converted value even where the
        // data line shows 0.
        condStatistics(2, c, r);
        tempOorLine(Rec, Ctx, Rec.T1);
        condOorLineAndZeroing(State, Rec, Ctx, c, r);
        ComposeDateTimeText(State.Time);
        const std::size_t prefix = startLine(State, Rec);
        appendValues(State, Rec,
                     {{TempUnitSetting.Decimals, Rec.T1.Value}, {SalUnitSetting.Decimals, reported(r)}});
        writeLine(Ctx.Dat, Rec.Line);
        Rec.Line.resize(prefix);
        appendRaws(State, Rec, {Rec.T1.Raw, c});
        writeLine(Ctx.Dab, Rec.Line);
        bcdLine(State, Rec, Ctx, r, prefix);
        AccumulateChannelStatistics(1, Rec.T1.StatRaw, Rec.T1.StatValue);
    }
    EndRecord(Rec);
}

// Collects one cycle from three groups of three bytes: T1 with P1, T2 with P2, then both
// conductivities. Nothing is written before the third, since each measurement needs a count from
// it. The ordinary CTD gets one group per call; the logic CTD reads the third itself during the
// second call.
void ConvertCtdRecord(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx) {
    TSensorContext& s = *Ctx.Sensors;
    const bool logic = s.Model == KvoLogicCTDNr;
    // A reference, not a copy: after the read in phase 2 the same name has to show the bytes of
    // the third group.
    const auto& b = State.RawReader.RawBytes;
    Rec.CtdPhase = static_cast<uint8_t>(Rec.CtdPhase + 1);
    if (Rec.CtdPhase == 1) {
        Rec.T1.Raw = pairX(b);
        Rec.P1.Raw = pairY(b);
        // T1 once a cycle: converting it again in phases 2 and 3 would count its
        // out-of-range events three times.
        DoTemperatureSample(State, Rec, Ctx);
        if (logic) {
            stepLogicIndex(Rec);
            BeginMeasurement(State, Rec);
            TLogicCtdState& lc = State.Sensors.LogicCtd;
            // Kept for phase 3, where the first measurement of the cycle is written under this
            // number and time.
            lc.Number = Rec.MeasurementNumber;
            lc.Calendar = State.Time.Calendar;
            lc.DateText = State.Time.DateText;
            lc.TimeText = State.Time.TimeText;
        }
        return;
    }
    if (Rec.CtdPhase == 2) {
        Rec.T2.Raw = pairX(b);
        Rec.P2.Raw = pairY(b);
        // The ordinary CTD's third group arrives with the next call, which raises the phase to 3.
        if (!logic)
            return;
        stepLogicIndex(Rec);
        // The logic CTD's phase 3 follows at once, after its bank step.
        TRawReader& reader = *s.Reader;
        // The bank step depends on the recorder's memory map and has to come before the end test
        // and the read.
        if (UsesBank64KMap(reader.Setup()))
            reader.BankStepLogic64K();
        else
            reader.BankStepLogic();
        // With no third group the cycle cannot be completed: the stop flag is raised where there
        // is one, and neither measurement is written.
        if (reader.AtEnd() || !reader.ReadRawGroup3(false)) {
            if (s.StopFlag)
                *s.StopFlag = true;
            return;
        }
        Rec.CtdPhase = 3;
    } else if (logic) {
        stepLogicIndex(Rec);
    }
    // Phase 3: the nibbles pair the other way.
    const uint16_t c = static_cast<uint16_t>((b[1] & 255) + (b[2] & 15) * 256);
    const uint16_t c2 = static_cast<uint16_t>((b[0] & 255) + ((b[2] >> 4) & 15) * 256);
    ctdPhase3(State, Rec, Ctx, c, c2);
}

// Writes a single measurement for a conductivity count the caller already holds. It uses what Rec
// has as first sample, so T1 must be converted and P1.Raw set; the pressure is converted here.
void ConvertPendingConductivity(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx,
                                uint16_t Conductivity) {
    BeginMeasurement(State, Rec);
    ctdMeasurement(State, Rec, Ctx, false, Conductivity);
    EndRecord(Rec);
}

void ConvertMoorlinCtdRecord(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx) {
    TSensorContext& s = *Ctx.Sensors;
    TRawReader& reader = *s.Reader;
    // Set before the read and tested again before the lines are written. A record no longer marked
    // as filled is still converted and counted, but gets no lines.
    State.RawReader.RecordFilled = true;
    const bool plain = s.Firmware > 5;
    if (!(s.CtVariant ? reader.ReadRawRecord8() : reader.ReadRawRecord10())) {
        if (s.StopFlag)
            *s.StopFlag = true;
        return;
    }
    const std::array<uint16_t, 5> w =
        UnpackBytePairs(State.RawReader.RawBytes, s.CtVariant, plain, MoorlinCtdBaseA, MoorlinCtdBaseB);
    BeginMeasurement(State, Rec);
    // Needs the number BeginMeasurement has just assigned, so it cannot move above that call.
    reader.EndDacLine(Rec.MeasurementNumber);
    Rec.T1.Raw = w[1];
    // The history of the dive shift is indexed by the sample's number - 1.
    --Rec.MeasurementNumber;
    DoTemperatureSample(State, Rec, Ctx);
    // Restores the number before the remaining conversions and the lines use it.
    ++Rec.MeasurementNumber;

    Extended tiCelsius = 0;
    TOOR& tiOor = *s.TiOor;
    uint8_t tiUv = 0;
    uint8_t tiDv = 0;
    // Two results come back: ti is the value for the out-of-range line, tiCelsius the temperature
    // the conductivity is computed with.
    const Extended ti = ConvertTiSample(w[0], tiCelsius, State.TiCoeffs, s.TiLinearEstimationOn, s.TiOffsetOn,
                                        tiUv, tiDv, tiOor, Ctx.Reconversion, State);
    const uint16_t c = w[2];
    const uint16_t ref = w[3];
    // The CT variant has no pressure word, so w[4] is used only in the other layout.
    if (!s.CtVariant) {
        Rec.P1.Raw = w[4];
        ConvertPressureSample(State, Rec, Ctx, w[4], Rec.T1.CorrValue, Rec.TempOutsideCalRange1, Rec.P1);
    }
    // Here the temperature comes from w[0], not from T1, and stands for both temperature
    // arguments. The out-of-range flag is still that of T1.
    TConductivityResult r =
        conductivity(State, Rec, Ctx, c, tiCelsius, tiCelsius, Rec.TempOutsideCalRange1,
                     PassSettings().CtReferencePressure * 10, Rec.MeasurementNumber, false);
    int32_t diff = 0;
    int32_t reference = 0;
    SplitReference(c, ref, diff, reference);
    // Replaces the codes left by the conversion with the two parts split from c and ref. The
    // zeroing rule and the corrected-code line below work with these.
    r.CorrectedCode = diff;
    r.CodeCorrection = reference;

    if (State.RawReader.RecordFilled && openLine(State, Rec, Ctx)) {
        tempOorLine(Rec, Ctx, Rec.T1);
        if (Ctx.OorLines && (tiDv || tiUv))
            Ctx.OorLines->WriteTiOorLine(Rec.MeasurementNumber, tiDv, tiUv,
                                         tiDv ? tiOor.Dv.ValueText : QString(), tiOor.Uv.Value, w[0], ti);
        condOorLineAndZeroing(State, Rec, Ctx, c, r);
        ComposeDateTimeText(State.Time);
        if (!s.CtVariant) {
            pressOorLine(Rec, Ctx, Rec.P1);
            // Naming the list keeps its values alive to the end of the block, so the same row can
            // go to both sets.
            const std::initializer_list<std::optional<double>> row = {
                static_cast<double>(Rec.Pressure.CorrectedCode),
                static_cast<double>(Rec.Pressure.CodeCorrection)};
            addRow(Ctx.BpdSet, State, Rec, row);
            addRow(s.BpiSet, State, Rec, row);
        }
        std::size_t prefix = startLine(State, Rec);
        // The CT variant leaves the pressure column out altogether, here and in the raw line
        // below.
        if (s.CtVariant)
            appendValues(State, Rec,
                         {{TempUnitSetting.Decimals, Rec.T1.Value}, {SalUnitSetting.Decimals, reported(r)}});
        else
            appendValues(State, Rec,
                         {{TempUnitSetting.Decimals, Rec.T1.Value},
                          {PressUnitSetting.Decimals, Rec.P1.Value},
                          {SalUnitSetting.Decimals, reported(r)}});
        writeLine(Ctx.Dat, Rec.Line);
        Rec.Line.resize(prefix);
        if (s.CtVariant)
            appendRaws(State, Rec, {Rec.T1.Raw, c, w[0], ref});
        else
            appendRaws(State, Rec, {Rec.T1.Raw, Rec.P1.Raw, c, w[0], ref});
        writeLine(Ctx.Dab, Rec.Line);
        bcdLine(State, Rec, Ctx, r, prefix);
    }
    EndRecord(Rec);
}

// Each group holds two samples of one channel, and each sample is a measurement with its own
// number, time step and pair of lines. The record ends once, after both.
void ConvertLcRecord(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx) {
    const auto& b = State.RawReader.RawBytes;
    // The second sample of the group comes first.
    for (const uint16_t raw : {pairY(b), pairX(b)}) {
        BeginMeasurement(State, Rec);
        // Evaluated outside the line check, but used only inside it: a sample outside the window
        // still advances number and time, without lines or statistics.
        const Extended v = EvalCalibPolynomial(State.LcccCoeffs, 1, raw);
        if (openLine(State, Rec, Ctx)) {
            ComposeDateTimeText(State.Time);
            const std::size_t prefix = startLine(State, Rec);
            appendRaw(State, Rec, raw);
            writeLine(Ctx.Dab, Rec.Line);
            Rec.Line.resize(prefix);
            appendValue(State, Rec, 2, v);
            writeLine(Ctx.Dat, Rec.Line);
            AccumulateChannelStatistics(1, raw, v);
        }
    }
    EndRecord(Rec);
}
