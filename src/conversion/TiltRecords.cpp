/*
 * Turns the raw axis counts of the tilt recorders into angles and writes one measurement per
 * record. A record converter puts the counts into State.Motion.Axis; Convert2DTilt or
 * Convert3DTilt then takes each axis through the same chain: DV test on the count, conversion, UV
 * test on the angle, text for the out-of-range line. Where the angle depends on the count alone, a
 * memo per axis saves the arcsine for counts met before. State.Motion outlives the record, so an
 * axis that a record does not hold still carries earlier values. Lines and statistics depend on
 * OpenRecordLine; conversion and counters do not.
 */
#include "conversion/TiltRecords.h"

#include "conversion/ConversionSettings.h"
#include "conversion/MeasurementTime.h"
#include "conversion/RecordLines.h"
#include "conversion/TempPressureRecords.h"
#include "conversion/UnitConversions.h"
#include "conversion/UtilConv.h"
#include "core/CurrentLogger.h"
#include "core/Statistics.h"
#include "recorder/CalibRanges.h"
#include "core/LoggerType.h"
#include "core/UnitSettings.h"
#include "platform/Extended.h"
#include "recorder/Recorder.h"

#include <QString>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

constexpr Extended Pi = std::numbers::pi_v<long double>;

// Takes a reference because the 1 is stored in the caller's own field: after the first call a span
// of 0 reads as 1 for later users too. A non-const reference binds only to its exact type, hence
// one overload for each width of span.
uint16_t oneIfZero(uint16_t& V) {
    if (V == 0)
        V = 1;
    return V;
}
int32_t oneIfZero(int32_t& V) {
    if (V == 0)
        V = 1;
    return V;
}

// The DV test of axis 1..3 on Count; the count to convert (the replacement when out of range).
Extended dvTest(TConversionState& State, TRecordContext& Ctx, int Axis, uint16_t Count, TAxisSample& S) {
    // Axis is the 0-based index here, while the range tests take the axis number from 1, hence
    // Axis + 1 in the calls.
    TOOR& oor = (*Ctx.AngleOor)[static_cast<std::size_t>(Axis)];
    S.DvCode = TestAngleDvOOR(Count, static_cast<uint8_t>(Axis + 1), State.PassDvSource, oor.Dv);
    // Assigned only when it changes: a record in range keeps the null text it had.
    if (S.DvCode)
        S.DvText = oor.Dv.ValueText;
    else if (!S.DvText.isNull())
        S.DvText = QString();
    // S.Raw is left alone, so the raw column and the statistics still get the recorded count when
    // the replacement is converted in its place.
    return S.DvCode ? oor.Dv.Value : Count;
}

// UV test of an angle; Shift moves it onto the scale of its limits and back.
void uvTest(TRecordContext& Ctx, int Axis, Extended Shift, TAxisSample& S) {
    TOOR& oor = (*Ctx.AngleOor)[static_cast<std::size_t>(Axis)];
    // Kept before the test, because S.Value may become the replacement below.
    S.UvValue = S.Value;
    Extended v = S.Value + Shift;
    S.UvCode = TestAngleUvOOR(v, oor.Uv, static_cast<uint8_t>(Axis + 1));
    // Moved back only after a replacement: an angle in range keeps its exact value instead of
    // going through + 90 - 90, which could change its last digits.
    if (S.UvCode)
        S.Value = v - Shift;
}

// The angle's text, which its out-of-range line shows (the data line writes the value itself).
void oorText(const TConversionState& State, int Axis, TAxisSample& S) {
    // An axis in range is not formatted and keeps whatever text it had, so the codes have to be
    // looked at before S.Text is used.
    if (S.DvCode || S.UvCode)
        FormatValueFixed(AxisDecimals(Axis), S.Text, S.Value, RecordDecimalSeparator(State));
}

// The memo entry of the axis's count; none for a count beyond the table.
TAngleMemo::TEntry* memoEntry(TAngleMemo& Memo, int Axis, const TAxisSample& S) {
    if (S.Raw >= TAngleMemo::Counts)
        return nullptr;
    std::vector<TAngleMemo::TEntry>& entries = Memo.Axis[static_cast<std::size_t>(Axis)];
    // The table gets its full size at the axis's first lookup and is not resized again here, so
    // the returned pointer holds while the record is converted.
    if (entries.empty())
        entries.resize(TAngleMemo::Counts);
    return &entries[S.Raw];
}

// The angle of the axis's count (Convert is called the first time the count is met), or of
// the DV replacement, which is converted every time.
template <typename F>
Extended memoAngle(TAngleMemo::TEntry* E, const TAxisSample& S, Extended V, F Convert) {
    // A replacement must stay out of the memo: the entry belongs to the recorded count, but V is
    // then another value. The count is the whole key, so origin, span and adjustment must stay the
    // same for as long as the memo's entries are used.
    if (S.DvCode || !E)
        return Convert(V);
    if (!E->ValueMet) {
        E->Value = Convert(V);
        E->ValueMet = true;
    }
    return E->Value;
}

} // namespace

int AxisDecimals(int Axis) {
    if (CurrentLogger && CurrentLogger->GetLoggerType() == Moorlin3DNr && Axis != 1)
        return AngleDecimals;
    return AngleUnitSetting.Decimals;
}

// With Origin 2000 and Span 2000 a count of 2500 gives s = 500 * 2 / 2000 = 0.5, whose arcsine is
// 30 degrees, so the result is -30. With a positive span, counts above the origin give negative
// angles.
Extended PitchRollAngle(Extended V, Extended Origin, Extended Span) {
    if (Span == 0)
        Span = 1;
    Extended s = (V - Origin) * 2 / Span;
    // A count beyond the calibrated span would take the ratio outside [-1, 1], where asin returns
    // NaN.
    TUtilConv::Clamp(s, -1, 1);
    return -(std::asin(s) * 180 / Pi);
}

// With Min 1000, Max 3000 and Origin 2000 a count of 2500 gives d / h = 500 / 1000 = 0.5, so 30 +
// 90 = 120 degrees. The factor 2500 / 4095 cancels out of that ratio except when Max equals Min,
// where h is set to 1 after the scaling.
Extended Tilt3DAngle(Extended V, Extended Origin, int32_t Min, int32_t Max) {
    Extended h = static_cast<Extended>(Max - Min) * 2500 / 4095 / 2;
    if (h == 0)
        h = 1;
    const Extended d = (V - Origin) * 2500 / 4095;
    Extended s = d / h;
    TUtilConv::Clamp(s, -1, 1);
    return std::asin(s) * 180 / Pi + 90;
}

void Convert2DTilt(TConversionState& State, TRecordContext& Ctx) {
    // One switch selects origin and span together, so a user's origin is not combined with the
    // recorder's span.
    const bool user = Ctx.AngleSwitches.NewOrigin;
    for (int a = 0; a < 2; ++a) {
        const auto i = static_cast<std::size_t>(a);
        TAxisSample& s = State.Motion.Axis[i];
        const Extended span =
            user ? oneIfZero(PassSettings().AngleAxisSettings.UserSpan[i]) : oneIfZero(CurrentRecorder().AxisSpan[i]);
        const Extended origin = user ? PassSettings().AngleAxisSettings.UserOrigin[i] : CurrentRecorder().AxisOrigin[i];
        const Extended v = dvTest(State, Ctx, a, s.Raw, s);
        TAngleMemo::TEntry* e = memoEntry(State.Motion.AngleMemo, a, s);
        s.Value = memoAngle(e, s, v, [&](Extended c) {
            Extended angle = PitchRollAngle(c, origin, span);
            // The adjustment belongs to the memoised angle and is in place before the UV test.
            if (Ctx.AngleSwitches.Adjust2D)
                angle += PassSettings().AngleAxisSettings.Adjust[i];
            return angle;
        });
        uvTest(Ctx, a, 90, s);
        oorText(State, a, s);
    }
}

void Convert3DTilt(TConversionState& State, const TPassRecord& Rec, TRecordContext& Ctx) {
    // Without a current logger this is false and the origin-and-range formula is used.
    const bool polynomials = CurrentLogger && CurrentLogger->Firmware < 4;
    const std::array<const TCalibCoeffs*, 3> angle{&State.XAngleCoeffs, &State.YAngleCoeffs,
                                                   &State.ZAngleCoeffs};
    const std::array<const TCalibCoeffs*, 3> tref{&State.XAngleTrefCoeffs, &State.YAngleTrefCoeffs,
                                                  &State.ZAngleTrefCoeffs};
    for (int a = 0; a < 3; ++a) {
        const auto i = static_cast<std::size_t>(a);
        TAxisSample& s = State.Motion.Axis[i];
        // No memo in this branch: the corrected count depends on the kept temperature too, so the
        // same raw count can give different angles.
        if (polynomials) {
            Extended c = s.Raw;
            if (!Ctx.Motion.NoAxisTempCorrection)
                c = TUtilConv::PolyDifference(
                    *tref[i], 5, {State.AngleRefTemps[i], Extended(s.Raw), Rec.KeptTemperature, 0});
            // Must come before the cast below, since converting a floating value outside the range
            // of uint16_t is undefined.
            TUtilConv::Clamp(c, 0, 65535);
            const auto code = static_cast<uint16_t>(std::nearbyint(c));
            const Extended v = dvTest(State, Ctx, a, code, s);
            // The DV test needs a whole count, but the angle is computed from the unrounded one: a
            // corrected count of 1999.6 is tested as 2000 and converted as 1999.6.
            s.Value = EvalCalibPolynomial(*angle[i], 5, s.DvCode ? v : c);
            if (Ctx.AngleSwitches.Adjust3D)
                s.Value += PassSettings().AngleAxisSettings.Adjust[i];
            uvTest(Ctx, a, 0, s);
            oorText(State, a, s);
        } else {
            const Extended v = dvTest(State, Ctx, a, s.Raw, s);
            TAngleMemo::TEntry* e = memoEntry(State.Motion.AngleMemo, a, s);
            s.Value = memoAngle(e, s, v, [&](Extended c) {
                Extended angle = Tilt3DAngle(c, CurrentRecorder().AxisOrigin[i], CurrentRecorder().AxisMin[i], CurrentRecorder().AxisMax[i]);
                if (Ctx.AngleSwitches.Adjust3D)
                    angle += PassSettings().AngleAxisSettings.Adjust[i];
                return angle;
            });
            uvTest(Ctx, a, 0, s);
            oorText(State, a, s);
        }
    }
}

void ConvertTilt3DRecord(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx) {
    TMotionState& m = State.Motion;
    uint16_t t = 0, z = 0;
    // Z has to be taken before the next group is read, because the same call then yields the angle
    // group. The variable t only receives the other half of the pair; Rec.T1 already holds the
    // temperature.
    RecordGroupPair(State, t, z);
    m.Axis[2].Raw = z;
    if (!ReadRecordGroup3(Ctx))
        return;
    // The angle group holds Y in the low nibbles, X in the high.
    RecordGroupPair(State, m.Axis[1].Raw, m.Axis[0].Raw);
    BeginMeasurement(State, Rec);
    Convert3DTilt(State, Rec, Ctx);
    if (OpenRecordLine(State, Rec, Ctx)) {
        WriteTempOor(Rec, Ctx, Rec.T1);
        WriteAxisOor(Rec, Ctx, QStringLiteral("X-angle"), m.Axis[0]);
        WriteAxisOor(Rec, Ctx, QStringLiteral("Y-angle"), m.Axis[1]);
        WriteAxisOor(Rec, Ctx, QStringLiteral("Z-angle"), m.Axis[2]);
        ComposeDateTimeText(State.Time);
        // One object makes both lines: the raw values go out to .DAB first, then the converted
        // values are collected in the same column order for .DAT.
        TMeasurementLine line(State, Rec);
        line.Raw(Rec.T1.Raw);
        for (const TAxisSample& s : m.Axis)
            line.Raw(s.Raw);
        line.Write(Ctx.Dab);
        line.Value(TempUnitSetting.Decimals, Rec.T1.Value);
        for (int a = 0; a < 3; ++a)
            line.Value(AxisDecimals(a), m.Axis[static_cast<std::size_t>(a)].Value);
        line.Write(Ctx.Dat);
        AccumulateChannelStatistics(1, Rec.T1.StatRaw, Rec.T1.StatValue);
        // With no pressure on this model, X, Y and Z take channels 2, 3 and 4.
        for (uint8_t a = 0; a < 3; ++a)
            AccumulateChannelStatistics(static_cast<uint8_t>(a + 2), m.Axis[a].Raw, m.Axis[a].Value);
    }
    EndRecord(Rec);
}

void ConvertTilt2DRecord(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx) {
    TMotionState& m = State.Motion;
    if (Rec.AngleOnlyPair) {
        // The two counts of a pair are in the first group, so no angle group is read.
        RecordGroupPair(State, m.Axis[0].Raw, m.Axis[1].Raw);
        Convert2DTilt(State, Ctx);
        BeginMeasurement(State, Rec);
        if (!State.Time.IntervalSwitched)
            ++State.Time.IntervalSampleCounter;
        if (OpenRecordLine(State, Rec, Ctx)) {
            WriteAxisOor(Rec, Ctx, QStringLiteral("Pitch"), m.Axis[0]);
            WriteAxisOor(Rec, Ctx, QStringLiteral("Roll"), m.Axis[1]);
            ComposeDateTimeText(State.Time);
            TMeasurementLine line(State, Rec);
            // The pair holds no temperature or pressure; two missing columns keep pitch and roll
            // in the third and fourth, in line with their channels 3 and 4.
            line.Missing(2);
            line.Raw(m.Axis[0].Raw);
            line.Raw(m.Axis[1].Raw);
            line.Write(Ctx.Dab);
            line.Missing(2);
            line.Value(AxisDecimals(0), m.Axis[0].Value);
            line.Value(AxisDecimals(1), m.Axis[1].Value);
            line.Write(Ctx.Dat);
            AccumulateChannelStatistics(3, m.Axis[0].Raw, m.Axis[0].Value);
            AccumulateChannelStatistics(4, m.Axis[1].Raw, m.Axis[1].Value);
        }
        EndRecord(Rec);
        return;
    }

    const bool full = !Rec.TPOnlyRecord;
    if (full) {
        // The angle group follows the first group: a bank may end between them.
        if (Ctx.Reader)
            Ctx.Reader->BankStep();
        if (!ReadRecordGroup3(Ctx))
            return;
        RecordGroupPair(State, m.Axis[0].Raw, m.Axis[1].Raw);
    }
    BeginMeasurement(State, Rec);
    // The sample is converted for the measurement in Rec.MeasurementNumber, so BeginMeasurement
    // has to come first.
    ConvertPressureSample(State, Rec, Ctx, Rec.P1.Raw, Rec.KeptTemperature, Rec.TempOutsideCalRange1, Rec.P1);
    // Without an angle group the axes still hold the counts and angles of an earlier record, so
    // each use of them below depends on full as well.
    if (full)
        Convert2DTilt(State, Ctx);
    if (OpenRecordLine(State, Rec, Ctx)) {
        WriteTempOor(Rec, Ctx, Rec.T1);
        WritePressOor(Rec, Ctx, Rec.P1);
        if (full) {
            WriteAxisOor(Rec, Ctx, QStringLiteral("Pitch"), m.Axis[0]);
            WriteAxisOor(Rec, Ctx, QStringLiteral("Roll"), m.Axis[1]);
        }
        AddBpdRow(State, Rec, Ctx);
        ComposeDateTimeText(State.Time);
        TMeasurementLine line(State, Rec);
        line.Raw(Rec.T1.Raw);
        line.Raw(Rec.P1.Raw);
        if (full) {
            line.Raw(m.Axis[0].Raw);
            line.Raw(m.Axis[1].Raw);
        } else {
            line.Missing(2);
        }
        line.Write(Ctx.Dab);
        line.Value(TempUnitSetting.Decimals, Rec.T1.Value);
        line.Value(PressUnitSetting.Decimals, Rec.P1.Value);
        if (full) {
            line.Value(AxisDecimals(0), m.Axis[0].Value);
            line.Value(AxisDecimals(1), m.Axis[1].Value);
        } else {
            line.Missing(2);
        }
        line.Write(Ctx.Dat);
        AccumulateChannelStatistics(1, Rec.T1.StatRaw, Rec.T1.StatValue);
        AccumulateChannelStatistics(2, Rec.P1.StatRaw, Rec.P1.StatValue);
        if (full) {
            AccumulateChannelStatistics(3, m.Axis[0].Raw, m.Axis[0].Value);
            AccumulateChannelStatistics(4, m.Axis[1].Raw, m.Axis[1].Value);
        }
    }
    // The counter gives the samples since the last full record: a full record sets it to 0, the
    // others add 1 unless the interval has just switched.
    if (full)
        State.Time.IntervalSampleCounter = 0;
    else if (!State.Time.IntervalSwitched)
        ++State.Time.IntervalSampleCounter;
    EndRecord(Rec);
}
