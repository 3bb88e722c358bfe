#include "conversion/LightRecords.h"

#include "conversion/ConversionSettings.h"
#include "conversion/OffsetSettings.h"
#include "conversion/RawReader.h"
#include "conversion/RecordLines.h"
#include "conversion/SensorLines.h"
#include "conversion/UnitConversions.h"
#include "conversion/UtilConv.h"
#include "core/Statistics.h"
#include "core/UnitSettings.h"

#include <algorithm>
#include <cmath>

using namespace sensorlines;

namespace {

constexpr uint16_t LightCodes = 1024;

TLightCodeState& codeTables(TConversionState& State) {
    TLightCodeState& l = State.Sensors.Light;
    if (l.Known.empty()) {
        l.AtReference.resize(LightCodes);
        l.Calibrated.resize(LightCodes);
        l.Known.assign(LightCodes, 0);
        l.TrefTermsZero = std::all_of(State.LightTrefCoeffs.begin() + 1, State.LightTrefCoeffs.begin() + 6,
                                      [](Extended c) { return c == 0; });
    }
    return l;
}

// The code plus the correction polynomial at the reference temperature (PolySum's bits).
Extended atReference(TConversionState& State, uint16_t Raw) {
    if (Raw >= LightCodes)
        return TUtilConv::PolySum(State.LightTrefCoeffs, 5, State.ReferenceTemperature, Raw);
    TLightCodeState& l = codeTables(State);
    if (!(l.Known[Raw] & 1)) {
        l.AtReference[Raw] = TUtilConv::PolySum(State.LightTrefCoeffs, 5, State.ReferenceTemperature, Raw);
        l.Known[Raw] |= 1;
    }
    return l.AtReference[Raw];
}

// The calibration polynomial at a code, from its table.
Extended calibratedCode(TConversionState& State, uint16_t Code) {
    TLightCodeState& l = codeTables(State);
    if (!(l.Known[Code] & 2)) {
        l.Calibrated[Code] = EvalCalibPolynomial(State.LightCoeffs, 5, static_cast<Extended>(Code));
        l.Known[Code] |= 2;
    }
    return l.Calibrated[Code];
}

uint16_t limited(uint16_t W) {
    return std::min<uint16_t>(W, 1023);
}

void stop(TRecordContext& Ctx) {
    if (Ctx.Sensors->StopFlag)
        *Ctx.Sensors->StopFlag = true;
}

void lightOorLine(const TPassRecord& Rec, const TRecordContext& Ctx, const TLightResult& L) {
    if (Ctx.OorLines && (L.DvCode || L.UvCode))
        Ctx.OorLines->WriteLightOorLine(Rec.MeasurementNumber, L.DvCode, L.UvCode, L.DvText, L.UvValue, L.Raw,
                                        L.Value);
}

// One line: a temperature (T converted), a light, or both.
void measurementLine(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx, bool HasT,
                     const TLightResult* L) {
    BeginMeasurement(State, Rec);
    if (openLine(State, Rec, Ctx)) {
        if (HasT)
            tempOorLine(Rec, Ctx, Rec.T1);
        if (L)
            lightOorLine(Rec, Ctx, *L);
        ComposeDateTimeText(State.Time);
        const TDataFileFormat& f = format(State);
        TMeasurementLine line(Rec, State.Time.DateTimeText, f.FieldSeparator, f.DecimalSeparator);
        if (HasT)
            line.Raw(Rec.T1.Raw);
        else
            line.Missing();
        if (L)
            line.Raw(L->Raw);
        else
            line.Missing();
        line.Write(Ctx.Dab);
        if (HasT)
            line.Value(TempUnitSetting.Decimals, Rec.T1.Value);
        else
            line.Missing();
        if (L)
            line.Value(LightUnitSetting.Decimals, L->Value);
        else
            line.Missing();
        line.Write(Ctx.Dat);
        if (HasT)
            AccumulateChannelStatistics(1, Rec.T1.StatRaw, Rec.T1.StatValue);
        if (L)
            AccumulateChannelStatistics(2, L->Raw, L->Value);
    }
}

void temperatureOnly(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx, uint16_t W) {
    Rec.T1.Raw = W;
    DoTemperatureSample(State, Rec, Ctx);
    measurementLine(State, Rec, Ctx, true, nullptr);
}

void lightOnly(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx, uint16_t W) {
    const TLightResult l = ConvertLight(State, Rec, Ctx, W, Rec.KeptTemperature);
    measurementLine(State, Rec, Ctx, false, &l);
}

void full(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx, uint16_t T, uint16_t L) {
    Rec.T1.Raw = T;
    DoTemperatureSample(State, Rec, Ctx);
    const TLightResult l = ConvertLight(State, Rec, Ctx, L, Rec.KeptTemperature);
    measurementLine(State, Rec, Ctx, true, &l);
}

// Single-channel lines for the words; an interval switch drops the rest of the group. False
// when it did.
template <typename F>
bool singles(TConversionState& State, std::initializer_list<uint16_t> Words, F Line, bool CountEach) {
    for (const uint16_t w : Words) {
        Line(w);
        if (State.Time.IntervalSwitched) {
            State.Time.IntervalSampleCounter = 0;
            return false;
        }
        if (CountEach)
            ++State.Time.IntervalSampleCounter;
    }
    return true;
}

} // namespace

TLightResult ConvertLight(TConversionState& State, const TPassRecord& Rec, const TRecordContext& Ctx,
                          uint16_t Raw, Extended T) {
    TSensorContext& s = *Ctx.Sensors;
    TOOR& oor = *s.LightOor;
    TLightResult r;
    r.Raw = Raw;
    const Extended tcorr = TUtilConv::LimitTemperature(Rec.MeasurementNumber, false, T, State);
    // PolyDifference's two sums: with terms all 0 the second is +0 for any finite temperature.
    Extended c = atReference(State, Raw);
    if (!(State.Sensors.Light.TrefTermsZero && std::fabs(tcorr) < 1e100L))
        c -= TUtilConv::PolySum(State.LightTrefCoeffs, 5, tcorr, 0);
    TUtilConv::Clamp(c, 0, 1023);
    if (PassSettings().NoLightTempCorrection ||
        (Rec.TempOutsideCalRange1 && PassSettings().TocrMode.NoCorrection))
        c = Raw;

    // The code itself (no correction, or one of nothing): no rounding, and its table. Compared
    // as numbers, since turning a long double into an integer changes the FPU's rounding twice.
    const bool asCode = c == static_cast<Extended>(Raw) && Raw < LightCodes && !std::signbit(c);
    r.DvCode = TestLightDvOOR(asCode ? Raw : static_cast<uint16_t>(std::trunc(c)), State.PassDvSource, oor.Dv);
    Extended l = 0;
    if (r.DvCode != OorInRange) {
        r.DvText = oor.Dv.ValueText;
        if (State.LightLinearLine) {
            // The line runs from code to lux: its value is the light.
            l = State.LightLinearLine->Slope * c + State.LightLinearLine->Intercept;
        } else {
            l = EvalCalibPolynomial(State.LightCoeffs, 5, oor.Dv.Value);
        }
    } else {
        l = asCode ? calibratedCode(State, Raw) : EvalCalibPolynomial(State.LightCoeffs, 5, c);
    }
    if (s.LightOffsetOn)
        l -= PassSettings().LightOffset.Value;
    if (PassSettings().LightDrift.On)
        l += ConvertedTime.Seconds * PassSettings().LightDrift.Rate;
    r.UvCode = TestLightUvOOR(l, oor.Uv);
    r.UvValue = oor.Uv.Value;
    if (l < 0)
        l = 0;
    if (LightUnitSetting.Unit == 1)
        l *= LuxToFootcandle;
    r.Value = l;
    return r;
}

void ConvertLightRecord(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx) {
    TRawReader& reader = *Ctx.Sensors->Reader;
    const auto& b = State.RawReader.RawBytes;
    if (Rec.MeasurementNumber == 0) {
        if (!reader.ReadRawGroup3(false)) {
            stop(Ctx);
            return;
        }
        const uint16_t t = limited(pairX(b));
        const uint16_t l = limited(pairY(b));
        Rec.T2.Raw = 0;
        full(State, Rec, Ctx, t, l);
        State.Time.IntervalSampleCounter = 0;
        EndRecord(Rec);
        return;
    }
    if (!reader.ReadRawGroup5(false)) {
        stop(Ctx);
        return;
    }
    const uint16_t w1 = static_cast<uint16_t>((b[0] & 255) + ((b[4] & 0xC0) >> 6) * 256);
    const uint16_t w2 = static_cast<uint16_t>((b[1] & 255) + ((b[4] & 0x30) >> 4) * 256);
    const uint16_t w3 = static_cast<uint16_t>((b[2] & 255) + ((b[4] & 0x0C) >> 2) * 256);
    const uint16_t w4 = static_cast<uint16_t>((b[3] & 255) + (b[4] & 3) * 256);
    auto tLine = [&](uint16_t w) { temperatureOnly(State, Rec, Ctx, w); };
    auto lLine = [&](uint16_t w) { lightOnly(State, Rec, Ctx, w); };

    if (Rec.LightTempPrimary) {
        singles(State, {w1, w2, w3, w4}, tLine, true);
    } else if (Rec.LightLevelPrimary) {
        singles(State, {w1, w2, w3, w4}, lLine, true);
    } else if (Rec.LightTempFull) {
        if (singles(State, {w1, w2}, tLine, false))
            full(State, Rec, Ctx, w3, w4);
        State.Time.IntervalSampleCounter = 0;
    } else if (Rec.LightLevelFull) {
        if (singles(State, {w1, w2}, lLine, false))
            full(State, Rec, Ctx, w3, w4);
        State.Time.IntervalSampleCounter = 0;
    } else {
        full(State, Rec, Ctx, w1, w2);
        if (!State.Time.IntervalSwitched)
            full(State, Rec, Ctx, w3, w4);
        State.Time.IntervalSampleCounter = 0;
    }
    EndRecord(Rec);
}
