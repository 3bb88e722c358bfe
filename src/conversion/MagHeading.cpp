/*
 * Turns the magnetometer words of one record into normalised components, field strength,
 * inclination and a whole-degree heading, all left in State.Motion. ConvertMagnetometerHeading
 * runs the chain in a fixed order, each numbered step using the results of those before it.
 * Temperature correction comes in two forms built on the same polynomial difference: a memoised
 * one for the axis origins and TempCorrectAxis for raw counts. The last heading is carried from
 * record to record, so records must be converted in their sequence.
 */
#include "conversion/MagHeading.h"

#include "conversion/ConversionSettings.h"
#include "conversion/RecordLines.h"
#include "conversion/UnitConversions.h"
#include "conversion/UtilConv.h"
#include "core/CurrentLogger.h"
#include "recorder/IdDecoding.h"
#include "core/Statistics.h"
#include "recorder/CalibRanges.h"
#include "recorder/Recorder.h"
#include "recorder/families/DecodingRules.h"
#include "core/LoggerType.h"
#include "core/UnitSettings.h"
#include "platform/Extended.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

constexpr Extended Pi = std::numbers::pi_v<long double>;
constexpr Extended ReferenceField = 52379;
constexpr Extended Gravity = 9.8222812L;

Extended degrees(Extended Radians) {
    return Radians * 180 / Pi;
}

// The angle functions in double: several times faster than in long double, and apart from
// them only in the 16th digit, far below the whole degrees written.
Extended atanOf(Extended X) {
    return std::atan(static_cast<double>(X));
}

// The measurement time in seconds (the sequence start plus the elapsed time).
Extended measurementSeconds(const TMeasurementTimeState& Time) {
    // The start is a day number, hence the 86400. FieldBaseSeconds is subtracted from this sum and
    // so has to be on the same scale.
    return static_cast<Extended>(RecorderDateTimeToDateTime(CurrentRecorder().MidSchedule.Start)) * 86400 + Time.Elapsed;
}

} // namespace

uint16_t SignedToOffsetCount(uint16_t W) {
    if (W == 0xF000)
        return 0;
    // Without the test above, 0xF000 (-4096) would give 2048. Other examples: 0x0000 gives 2048,
    // 0xFFFF (-1) gives 2047, and -3000 gives 952. The sum is formed in 32 bits and its absolute
    // value fits 16.
    const int32_t s = static_cast<int16_t>(W);
    return static_cast<uint16_t>(std::abs(s + 2048));
}

namespace {

// The temperature an axis is corrected for: the record's, held inside the calibration range
// when the limit correction is on (counted).
Extended correctionTemperature(TConversionState& State, const TPassRecord& Rec) {
    Extended t = Rec.T1Sample.Celsius2;
    Extended limit = t;
    if (ClampToOorLimits(t, limit, State))
        t = limit;
    return t;
}

uint16_t correctAxisAt(uint16_t X, const TCalibCoeffs& Coeffs, Extended Tref, Extended T) {
    Extended c = TUtilConv::PolyDifference(Coeffs, 5, {Tref, static_cast<Extended>(X), T, 0});
    // Clamped before the cast, because converting a value outside 0..65535 to uint16_t is
    // undefined.
    TUtilConv::Clamp(c, 0, 65535);
    return static_cast<uint16_t>(RoundHalfEven(c));
}

// TempCorrectAxis of axis I's origin, kept by temperature in the pass's memo.
uint16_t correctedOrigin(std::size_t I, uint16_t Origin, TConversionState& State, const TPassRecord& Rec) {
    // Worked out before the memo is consulted, so a clamped temperature is counted on a memo hit
    // as well.
    const Extended t = correctionTemperature(State, Rec);
    if (Rec.TempOutsideCalRange1 && PassSettings().TocrMode.NoCorrection)
        return Origin;
    // Each slot holds one entry, and a temperature that falls on a used slot replaces it. The key
    // holds neither the coefficients nor the reference temperature, so the memo is valid only
    // while both stay unchanged.
    std::vector<TOriginMemo::TEntry>& entries = State.Motion.OriginMemo.Axis[I];
    if (entries.empty())
        entries.resize(TOriginMemo::Slots);
    const auto bits = std::bit_cast<uint64_t>(static_cast<double>(t));
    TOriginMemo::TEntry& e = entries[((bits >> 32) ^ (bits >> 12)) % TOriginMemo::Slots];
    // Equal and of the same sign: the same bits (a NaN never matches and is worked out).
    if (e.Met && e.Origin == Origin && e.Temperature == t && std::signbit(e.Temperature) == std::signbit(t))
        return e.Corrected;
    const uint16_t c = correctAxisAt(Origin, State.MagneticCoeffs[I], State.MagRefTemps[1], t);
    e = {t, Origin, c, true};
    return c;
}

} // namespace

uint16_t TempCorrectAxis(uint16_t X, const TCalibCoeffs& Coeffs, Extended Tref, TConversionState& State,
                         const TPassRecord& Rec) {
    const Extended t = correctionTemperature(State, Rec);
    // Outside the calibrated range with "no correction": the count as it is.
    if (Rec.TempOutsideCalRange1 && PassSettings().TocrMode.NoCorrection)
        return X;
    return correctAxisAt(X, Coeffs, Tref, t);
}

Extended MagFieldDriftFactor(const TMotionSettings& Settings, const TMeasurementTimeState& Time) {
    if (Settings.FieldBaseSeconds == 1.0L)
        return 1.0L;
    // A straight line through the deployment field: 1000 s after the base, a slope of 0.001 adds
    // 1, so a deployment field of 52378 gives a factor of exactly 1.
    return ((measurementSeconds(Time) - Settings.FieldBaseSeconds) * Settings.FieldSlope +
            Settings.DeploymentField) /
           ReferenceField;
}

int64_t HeadingBoundaryRoundOff(int64_t& Last, int32_t Window, int64_t H) {
    int64_t h = H;
    if (H > 360)
        h = H - 360;
    else if (H < 0)
        h = H + 360;
    // Keeps a heading near north on the side it came from, so that a curve does not jump between 0
    // and 360. With Window 5, Last 350 and H 2 the result is 360; with Last 10 and H 357 it is 0.
    // Even with Window 0 an exact 0 or 360 takes the side of Last.
    if (h <= Window || h >= 360 - Window)
        h = Last < 180 ? 0 : 360;
    Last = h;
    return h;
}

void ConvertMagnetometerHeading(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx,
                                bool ThreeAxes, bool Written, Extended& F) {
    TMotionState& m = State.Motion;
    const TMotionSettings& o = Ctx.Motion;
    const TDecodingRules& rules = Ctx.Rules;
    const bool magBinTempCorrection = Ctx.Recorder->MagBinTempCorrection;
    const bool signedAxes = rules.SignedMagneticAxes;

    // 1. Words as the .DAB shows them.
    if (!ThreeAxes)
        m.MagRaw[2] = 1;
    // The words are replaced in place, so a second call on the same record would shift them twice.
    if (signedAxes)
        for (uint16_t& w : m.MagRaw)
            w = SignedToOffsetCount(w);

    // 2. Origins and scales.
    std::array<Extended, 3> origin{};
    std::array<Extended, 3> k{};
    const bool user = Ctx.AngleSwitches.CompassNewOrigin;
    for (std::size_t i = 0; i < 3; ++i) {
        // A span of 0 would divide by zero below; the 1 goes into the pass settings and the
        // conversion settings alike.
        if (PassSettings().MagneticAxisSettings.UserSpan[i] == 0)
            ConversionSettings().MagneticAxisSettings.UserSpan[i] =
                PassSettings().MagneticAxisSettings.UserSpan[i] = 1;
        if (CurrentRecorder().MagAxisSpan[i] == 0)
            CurrentRecorder().MagAxisSpan[i] = 1;
        origin[i] = user ? PassSettings().MagneticAxisSettings.UserOrigin[i] : CurrentRecorder().MagAxisOrigin[i];
        // Half a span is scaled to 1: with a span of 4000 the factor is 0.0005, and a difference
        // of 2000 counts becomes 1.0.
        k[i] = 2 /
               static_cast<Extended>(user ? PassSettings().MagneticAxisSettings.UserSpan[i] : CurrentRecorder().MagAxisSpan[i]);
    }
    const std::array<Extended, 3> raw{Extended(m.MagRaw[0]), Extended(m.MagRaw[1]), Extended(m.MagRaw[2])};

    // 3-5. Differences, with the origins corrected for the temperature.
    std::array<int32_t, 3> r{};
    // r is taken from the uncorrected origins and ends in MagCountDiff; d, below, uses the
    // corrected ones and ends in MagDiff.
    for (std::size_t i = 0; i < 3; ++i) {
        r[i] = RoundToInt32(raw[i] - origin[i]);
        m.MagOriginShift[i] = 0;
    }
    std::array<Extended, 3> d{};
    const bool alwaysCorrected = rules.BinTempCorrection == TBinTempCorrection::Always;
    // The Always rule applies to two-axis models too, but either way the user's switch must be on.
    // With two axes the d[2] found here is replaced once nW is known.
    if (((ThreeAxes && magBinTempCorrection) || alwaysCorrected) && o.MagTempCorrectionOn) {
        for (std::size_t i = 0; i < 3; ++i) {
            // The correction works on a 16-bit count, so the origin is clamped and loses its
            // fraction first. The shift is still measured from the full origin.
            const auto o16 = static_cast<uint16_t>(std::clamp<Extended>(origin[i], 0, 65535));
            const Extended c = correctedOrigin(i, o16, State, Rec);
            m.MagOriginShift[i] = RoundToInt32(c - origin[i]);
            d[i] = raw[i] - c;
        }
    } else {
        for (std::size_t i = 0; i < 3; ++i)
            d[i] = raw[i] - origin[i];
        if (!ThreeAxes)
            d[2] = 0;
    }
    if (signedAxes) {
        // V and W change sign in both sets of differences, so the kept counts agree with the
        // components.
        d[1] = -d[1];
        d[2] = -d[2];
        r[1] = -r[1];
        r[2] = -r[2];
    }
    m.MagCountDiff = r;

    // 6-7. Normalised components.
    const Extended g = o.UsePositionCorrection ? MagFieldDriftFactor(o, State.Time) : 1.0L;
    const Extended nU = k[0] * d[0];
    const Extended nV = k[1] * d[1];
    Extended nW = 0;
    if (ThreeAxes) {
        nW = k[2] * d[2];
    } else {
        // Two axes give no W, so its size is derived from the expected total: with g = 1, nU 0.6
        // and nV 0 it is 0.8. The fabs keeps the root real when U and V alone exceed the total.
        nW = std::sqrt(std::fabs(g - (nU * nU + nV * nV)));
        // The root carries no sign; it is taken from the accelerometer result of the same record.
        if (m.Axis[2].Value < -15.0L)
            nW = -nW;
        // Back into counts with the U scale: 0.8 at a factor of 0.0005 is 1600.
        d[2] = nW / k[0];
    }
    m.MagRawMagnitude = RoundToInt32(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
    const Extended bn = std::sqrt(nU * nU + nV * nV + nW * nW);
    m.MagTotalScaled = RoundToInt32(bn * 1000);

    // 8. Field in nT.
    std::array<Extended, 4> field{};
    // Each branch stores the total first, then U, V and W. The first and the last scale the
    // normalised components and include the drift factor g; the middle one evaluates polynomials
    // on the corrected words and does not use g.
    if (ThreeAxes && magBinTempCorrection) {
        const Extended ref = o.UseUserFieldReference ? o.UserFieldReference : State.MagRefRaw;
        field = {bn * ref * g, nU * ref * g, nV * ref * g, nW * ref * g};
    } else if (rules.OrsoltSets) {
        const std::array<const TCalibCoeffs*, 3> orsolt{&State.OrsoltCoeffs1, &State.OrsoltCoeffs2,
                                                        &State.OrsoltCoeffs3};
        for (std::size_t i = 0; i < 3; ++i)
            field[i + 1] = EvalCalibPolynomial(
                *orsolt[i], 5,
                TempCorrectAxis(m.MagRaw[i], State.MagneticCoeffs[i], State.MagRefTemps[2], State, Rec));
        field[0] = std::sqrt(field[1] * field[1] + field[2] * field[2] + field[3] * field[3]);
    } else {
        const Extended ref = o.UseUserFieldReference ? o.UserFieldReference : ReferenceField;
        field = {bn * ref * g, nU * ref * g, nV * ref * g, nW * ref * g};
    }
    // Only F and m.Field turn a non-finite total into 0; m.MagField keeps the result as computed.
    F = std::isfinite(field[0]) ? field[0] : 0;
    m.Field = F;
    m.MagField = field;

    // 9-11. Tilt-compensated horizontal components.
    Extended p = m.CorrectedAngles[0] * Pi / 180;
    Extended q = m.CorrectedAngles[1] * Pi / 180;
    Extended hx = nU;
    Extended hy = nV;
    // Without compensation nU and nV themselves count as the horizontal part. With it the vector
    // is turned level by both tilt angles; at zero tilt the formulas reduce to nU and nV.
    if (o.TiltCompensationOn) {
        if (nW < 0) {
            p = -p;
            q = -q;
        }
        const Extended sp = std::sin(static_cast<double>(p)), cp = std::cos(static_cast<double>(p));
        const Extended sq = std::sin(static_cast<double>(q)), cq = std::cos(static_cast<double>(q));
        hx = nU * cp - nV * sq * sp + nW * cq * sp;
        hy = nV * cq - nW * sq;
    }
    const Extended hh = std::sqrt(hx * hx + hy * hy);
    m.MagHorizontalScaled = RoundToInt32(hh * 1000);

    // 12. Inclination.
    Extended incl = 0;
    // The ratio test keeps acos inside its domain when rounding lifts hh to bn or above. A ratio
    // of 0.5 gives 60 degrees.
    if (bn > 0 && hh / bn < 1)
        incl = degrees(std::acos(static_cast<double>(hh / bn)));
    int64_t inclination = RoundToInt64(incl);
    if (m.AccDiff[2] >= 0 && nW < 0)
        inclination = -inclination;
    m.Inclination = inclination;

    // 13. Heading.
    Extended h = 0;
    // The arctangent covers half a circle only, so the signs of hx and hy choose the quadrant. The
    // two halves mirror each other: hx = hy = 1 gives 45 when nW is negative and 315 otherwise. A
    // positive or zero hx with hy = 0 matches no case and leaves 0.
    if (nW < 0) {
        if (hx == 0 && hy < 0)
            h = 270;
        else if (hx == 0 && hy > 0)
            h = 90;
        else if (hx < 0)
            h = degrees(atanOf(hy / hx)) + 180;
        else if (hx > 0 && hy < 0)
            h = degrees(atanOf(hy / hx)) + 360;
        else if (hx > 0 && hy > 0)
            h = degrees(atanOf(hy / hx));
    } else {
        if (hx == 0 && hy > 0)
            h = 270;
        else if (hx == 0 && hy < 0)
            h = 90;
        else if (hx < 0)
            h = 180 - degrees(atanOf(hy / hx));
        else if (hx > 0 && hy > 0)
            h = 360 - degrees(atanOf(hy / hx));
        else if (hx > 0 && hy < 0)
            h = -degrees(atanOf(hy / hx));
    }
    int64_t heading = RoundToInt64(h);

    // 14-16. Offset, kept heading, boundary.
    if (Ctx.AngleSwitches.Adjust2D) {
        // One turn at most is taken out afterwards: 350 with an offset of 20 gives 370 and then
        // 10, while exactly 360 stays.
        heading += RoundToInt64(PassSettings().MagneticAxisSettings.Adjust[0]);
        if (heading < 0)
            heading += 360;
        else if (heading > 360)
            heading -= 360;
    }
    // A LastHeading of -1 means that no heading has been kept yet, so there is nothing to hold on
    // to.
    if (o.TiltCompensationOn && rules.Motion == TMotionKind::MagneticTilt && m.LastHeading != -1) {
        // p and q are still in radians here; the limit is 45 degrees, and the sign change made for
        // negative nW does not matter to it.
        if (o.KeepHeadingOnBigTilt && (std::fabs(p) > Pi / 4 || std::fabs(q) > Pi / 4))
            heading = m.LastHeading;
        // The band is about 7.86 to 11.79. Outside it the total is not gravity alone, and tilt
        // angles taken from it would mislead the heading.
        if (o.KeepHeadingOnBadG && (m.AccTotal > 1.2L * Gravity || m.AccTotal < 0.8L * Gravity))
            heading = m.LastHeading;
    }
    if (m.LastHeading != -1)
        heading = HeadingBoundaryRoundOff(m.LastHeading, o.CompassBoundary, heading);
    else
        m.LastHeading = heading;

    // 17-18. Kept values.
    m.Heading = heading;
    m.SectorValue = SectorNumberOf(AngleUnitSetting.Unit, heading);
    for (std::size_t i = 0; i < 3; ++i)
        m.MagDiff[i] = RoundToInt32(d[i]);
    m.MagNormScaled = {RoundToInt32(nU * 1000), RoundToInt32(nV * 1000), RoundToInt32(nW * 1000)};
    m.MagHorizontal = {RoundToInt32(hx * 1000), RoundToInt32(hy * 1000)};

    // 19. Statistics of a written measurement: the inclination has a channel of its own (8) on
    // the models that show it.
    if (!Written)
        return;
    // Everything above is done for unwritten measurements too, so the kept heading stays
    // continuous; only the statistics depend on Written.
    AccumulateChannelStatistics(6, m.MagRaw[0], static_cast<Extended>(heading));
    AccumulateChannelStatistics(7, m.MagRaw[1], static_cast<Extended>(m.SectorValue));
    if (ThreeAxes)
        AccumulateChannelStatistics(8, m.MagRaw[2], static_cast<Extended>(inclination));
}
