/*
 * Turns two magnetic axis counts into a whole-degree heading and a sector, and writes them beside
 * temperature and pressure. ConvertCompassRecord obtains the axis counts, begins the measurement,
 * converts the pressure and calls Convert2DCompass, which picks the heading formula by firmware
 * and leaves its results in State.Motion. The lines and statistics are then made from State.Motion
 * and the record, but only if OpenRecordLine agrees. The raw axis counts must therefore be in
 * State.Motion before the conversion runs.
 */
#include "conversion/CompassRecords.h"

#include "conversion/ConversionSettings.h"
#include "conversion/MeasurementTime.h"
#include "conversion/RecordLines.h"
#include "conversion/TempPressureRecords.h"
#include "conversion/UnitConversions.h"
#include "core/CurrentLogger.h"
#include "core/Statistics.h"
#include "recorder/CalibRanges.h"
#include "core/UnitSettings.h"
#include "platform/Extended.h"
#include "recorder/Recorder.h"

#include <QString>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

constexpr Extended Pi = std::numbers::pi_v<long double>;
// Lies outside 0..360, so it cannot be mistaken for a heading.
constexpr int64_t NoHeading = 1000;

Extended degrees(Extended Radians) {
    return Radians * 180 / Pi;
}

// The arctangent in double: several times faster than in long double. A heading is rounded to
// whole degrees, and the arctangent of a ratio of counts lies far further from a half degree
// than the two differ (in the 16th digit).
Extended atanOf(Extended X) {
    return std::atan(static_cast<double>(X));
}

// Corrects by one turn at most, which is enough for -360..720. Both ends of the circle stay as
// they are: 405 becomes 45 and -10 becomes 350, but 360 remains 360.
int64_t wrapOnce(int64_t H) {
    if (H > 360)
        return H - 360;
    if (H < 0)
        return H + 360;
    return H;
}

} // namespace

int64_t CompassHeadingBelowFw2(Extended X, Extended Y, Extended R) {
    if (X == 0) {
        if (Y > 0)
            return 0;
        if (Y < 0)
            return 180;
        return NoHeading;
    }
    // R = span X / span Y brings both counts to the same scale, since (Y / span Y) / (X / span X)
    // = R * Y / X.
    const Extended h = degrees(atanOf(R * Y / X));
    // The arctangent covers only half a circle, so the sign of X picks the half. The sum lies in
    // 90..450 before wrapping: X = -100, Y = 100, R = 1 gives h = -45, then 315 + 90 = 405,
    // wrapped to 45.
    const int64_t H = (X > 0 ? RoundToInt64(90 - h) : RoundToInt64(270 - h)) + 90;
    return wrapOnce(H);
}

int64_t CompassHeading(Extended A, Extended B, bool Tilt, int32_t Pitch, int32_t Roll) {
    Extended xh = A;
    Extended yh = B;
    if (Tilt) {
        const Extended sq = A * A + B * B;
        // The vertical part is not measured; it is what a vector of length 1 has left beside A and
        // B. Noise can push the squares to 1 or more, and 0 then avoids the root of a negative
        // number.
        const Extended z = sq < 1 ? std::sqrt(1 - sq) : 0;
        const Extended p = Pitch * Pi / 180;
        const Extended q = Roll * Pi / 180;
        xh = A * std::cos(p) - B * std::sin(p) * std::sin(q) - z * std::sin(p) * std::cos(q);
        yh = B * std::cos(q) - z * std::sin(q);
    }
    // Stays 0 when both components are 0 and when yh = 0 with xh > 0, so this formula does not
    // return NoHeading. The branches turn the arctangent into a full circle: (0.5, -0.5) gives 45,
    // (-0.5, 0.5) gives 180 + 45 = 225 and (0.5, 0.5) gives 360 - 45 = 315.
    Extended h = 0;
    if (xh == 0 && yh > 0)
        h = 270;
    else if (xh == 0 && yh < 0)
        h = 90;
    else if (xh < 0)
        h = 180 - degrees(atanOf(yh / xh));
    else if (xh > 0 && yh > 0)
        h = 360 - degrees(atanOf(yh / xh));
    else if (xh > 0 && yh < 0)
        h = -degrees(atanOf(yh / xh));
    return wrapOnce(RoundToInt64(h));
}

// The offset is rounded before it is added. 350 with 15 gives 365 and so 5, 10 with -20 gives 350,
// and 345 with 15 stays 360. For H in 0..360 the result keeps that range as long as the rounded
// offset is within one turn.
int64_t AdjustHeading(int64_t H, Extended Offset) {
    H += RoundToInt64(Offset);
    if (H < 0)
        H += 360;
    else if (H > 360)
        H -= 360;
    return H;
}

void Convert2DCompass(TConversionState& State, TRecordContext& Ctx) {
    TMotionState& m = State.Motion;
    const bool user = Ctx.AngleSwitches.CompassNewOrigin;
    std::array<Extended, 2> d{};
    std::array<Extended, 2> span{};
    for (std::size_t i = 0; i < 2; ++i) {
        TAxisSample& s = m.Axis[i];
        TOOR& oor = (*Ctx.AngleOor)[i];
        s.DvCode = TestAngleDvOOR(s.Raw, static_cast<uint8_t>(i + 1), State.PassDvSource, oor.Dv);
        if (s.DvCode)
            s.DvText = oor.Dv.ValueText;
        else if (!s.DvText.isNull())
            s.DvText = QString();
        s.UvCode = 0;
        // When the DV test reports a code, the heading is computed from the test's value; Raw
        // itself stays unchanged for the raw line and the statistics.
        const uint16_t v = s.DvCode ? oor.Dv.Value : s.Raw;
        if (user) {
            // The spans are divisors below, so a 0 is replaced by 1, in the pass's settings and in
            // the stored ones alike.
            if (PassSettings().MagneticAxisSettings.UserSpan[i] == 0)
                ConversionSettings().MagneticAxisSettings.UserSpan[i] =
                    PassSettings().MagneticAxisSettings.UserSpan[i] = 1;
            span[i] = PassSettings().MagneticAxisSettings.UserSpan[i];
            d[i] = static_cast<Extended>(v) - PassSettings().MagneticAxisSettings.UserOrigin[i];
        } else {
            if (CurrentRecorder().AxisSpan[i] == 0)
                CurrentRecorder().AxisSpan[i] = 1;
            span[i] = CurrentRecorder().AxisSpan[i];
            d[i] = static_cast<Extended>(v) - CurrentRecorder().AxisOrigin[i];
        }
    }

    int64_t h = 0;
    if (CurrentLogger && CurrentLogger->Firmware < 2) {
        h = CompassHeadingBelowFw2(d[0], d[1], span[0] / span[1]);
    } else {
        // Half a span from the origin becomes 1: with origin 2000 and span 800, a count of 2200
        // gives 200 * 2 / 800 = 0.5. Without a current logger this branch applies too.
        h = CompassHeading(d[0] * 2 / span[0], d[1] * 2 / span[1], Ctx.Motion.CompassTiltOn,
                           Ctx.Motion.CompassPitch, Ctx.Motion.CompassRoll);
    }
    // The marker has to bypass the adjustment: even an offset of 0 would turn 1000 into 640, which
    // no longer reads as the marker.
    if (Ctx.AngleSwitches.Adjust2D && h != NoHeading)
        h = AdjustHeading(h, PassSettings().MagneticAxisSettings.Adjust[0]);
    m.Heading = h;
    m.SectorValue = SectorNumberOf(AngleUnitSetting.Unit, h);
    m.Axis[0].Value = static_cast<Extended>(h);
    m.Axis[1].Value = static_cast<Extended>(m.SectorValue);
    // The axes' texts serve their out-of-range lines only; the data line writes the numbers.
    if (m.Axis[0].DvCode)
        m.Axis[0].Text = QString::number(h);
    if (m.Axis[1].DvCode)
        m.Axis[1].Text = SectorTextOf(AngleUnitSetting.Unit, h);
}

// Handles three record kinds: a pair of axis counts alone, temperature and pressure alone, and the
// full record with both. Columns a kind lacks are written as missing, so the others keep their
// places.
void ConvertCompassRecord(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx) {
    TMotionState& m = State.Motion;
    const bool anglesOnly = Rec.AngleOnlyPair;
    const bool full = !anglesOnly && !Rec.TPOnlyRecord;
    if (anglesOnly) {
        RecordGroupPair(State, m.Axis[0].Raw, m.Axis[1].Raw);
    } else if (full) {
        // The axis group follows the first group: a bank may end between them.
        if (Ctx.Reader)
            Ctx.Reader->BankStep();
        // Leaving here comes before BeginMeasurement, so a record whose axis group cannot be read
        // takes no measurement number or time step.
        if (!ReadRecordGroup3(Ctx))
            return;
        RecordGroupPair(State, m.Axis[0].Raw, m.Axis[1].Raw);
    }
    // One measurement number and one time step for the whole record.
    BeginMeasurement(State, Rec);
    if (!anglesOnly)
        ConvertPressureSample(State, Rec, Ctx, Rec.P1.Raw, Rec.KeptTemperature, Rec.TempOutsideCalRange1,
                              Rec.P1);
    if (anglesOnly || full)
        Convert2DCompass(State, Ctx);

    if (OpenRecordLine(State, Rec, Ctx)) {
        if (!anglesOnly) {
            WriteTempOor(Rec, Ctx, Rec.T1);
            WritePressOor(Rec, Ctx, Rec.P1);
        }
        if (anglesOnly || full) {
            WriteAxisOor(Rec, Ctx, QStringLiteral("Compass-X"), m.Axis[0]);
            WriteAxisOor(Rec, Ctx, QStringLiteral("Compass-Y"), m.Axis[1]);
        }
        if (!anglesOnly)
            AddBpdRow(State, Rec, Ctx);
        ComposeDateTimeText(State.Time);
        TMeasurementLine line(State, Rec);
        if (anglesOnly) {
            line.Missing(2);
        } else {
            line.Raw(Rec.T1.Raw);
            line.Raw(Rec.P1.Raw);
        }
        if (anglesOnly || full) {
            line.Raw(m.Axis[0].Raw);
            line.Raw(m.Axis[1].Raw);
        } else {
            line.Missing(2);
        }
        line.Write(Ctx.Dab);
        if (anglesOnly) {
            line.Missing(2);
        } else {
            line.Value(TempUnitSetting.Decimals, Rec.T1.Value);
            line.Value(PressUnitSetting.Decimals, Rec.P1.Value);
        }
        if (anglesOnly || full) {
            // Every sector text is the decimal text of its number.
            line.Raw(m.Heading);
            line.Raw(m.SectorValue);
        } else {
            line.Missing(2);
        }
        line.Write(Ctx.Dat);
        if (!anglesOnly) {
            AccumulateChannelStatistics(1, Rec.T1.StatRaw, Rec.T1.StatValue);
            AccumulateChannelStatistics(2, Rec.P1.StatRaw, Rec.P1.StatValue);
        }
        if (anglesOnly || full) {
            // Each raw axis count is paired with a result of both axes: channel 3 holds raw X with
            // the heading, channel 4 raw Y with the sector.
            AccumulateChannelStatistics(3, m.Axis[0].Raw, static_cast<Extended>(m.Heading));
            AccumulateChannelStatistics(4, m.Axis[1].Raw, static_cast<Extended>(m.SectorValue));
        }
    }
    // A full record restarts the count; the partial kinds add one, unless the interval has just
    // been switched.
    if (full)
        State.Time.IntervalSampleCounter = 0;
    else if (!State.Time.IntervalSwitched)
        ++State.Time.IntervalSampleCounter;
    EndRecord(Rec);
}
