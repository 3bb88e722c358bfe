#include "conversion/Accel3dRecords.h"

#include "conversion/ChannelFile.h"
#include "conversion/ConversionSettings.h"
#include "conversion/MagHeading.h"
#include "conversion/MeasurementTime.h"
#include "conversion/RecordLines.h"
#include "conversion/TempPressureRecords.h"
#include "conversion/UnitConversions.h"
#include "core/CurrentLogger.h"
#include "recorder/IdDecoding.h"
#include "core/Statistics.h"
#include "recorder/CalibRanges.h"
#include "recorder/Recorder.h"
#include "recorder/families/DecodingRules.h"
#include "platform/TextFile.h"
#include "core/LoggerType.h"
#include "core/UnitSettings.h"
#include "platform/Extended.h"

#include <QString>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>

namespace {

constexpr Extended Pi = std::numbers::pi_v<long double>;
constexpr Extended StandardGravity = 9.80665L;
constexpr Extended Gravity = 9.8222812L;

Extended degrees(Extended Radians) {
    return Radians * 180 / Pi;
}

TLoggerType currentModel() {
    return CurrentLogger ? CurrentLogger->GetLoggerType() : KvoTiltNr;
}

// Reads the accelerometer group into the axis words.
bool readAccelerometer(TConversionState& State, TRecordContext& Ctx, bool Append) {
    if (!Ctx.Reader || !Ctx.Reader->ReadRawGroup6(Append))
        return false;
    const auto& b = State.RawReader.RawBytes;
    for (std::size_t i = 0; i < 3; ++i)
        State.Motion.Axis[i].Raw = static_cast<uint16_t>((b[2 * i] & 0xFF) + (b[2 * i + 1] & 0xFF) * 256);
    return true;
}

// Reads the magnetometer group (two or three words) into MagRaw.
bool readMagnetometer(TConversionState& State, TRecordContext& Ctx, bool ThreeAxes) {
    if (!Ctx.Reader || !(ThreeAxes ? Ctx.Reader->ReadRawGroup6(true) : Ctx.Reader->ReadRawGroup4(true)))
        return false;
    const auto& b = State.RawReader.RawBytes;
    const std::size_t n = ThreeAxes ? 3 : 2;
    for (std::size_t i = 0; i < n; ++i)
        State.Motion.MagRaw[i] = static_cast<uint16_t>((b[2 * i] & 0xFF) + (b[2 * i + 1] & 0xFF) * 256);
    return true;
}

// The .TNR and .ACC lines of the accelerometer group just converted.
void accelerometerLines(const TConversionState& State, TMeasurementLine& Line, const TRecordContext& Ctx) {
    const TMotionState& m = State.Motion;
    Line.Raw(m.AccTotalMg);
    Line.Raw(m.AccRawMagnitude);
    for (int32_t v : m.AccMg)
        Line.Raw(v);
    for (int32_t v : m.AccDiff)
        Line.Raw(v);
    Line.Write(Ctx.Tnr);
    for (Extended v : m.AccValues)
        Line.Value(2, v);
    Line.Write(Ctx.Acc);
}

// The .MNR and .MHN lines of the values kept from the last magnetometer group.
void magneticNormLines(const TConversionState& State, TMeasurementLine& Line, const TRecordContext& Ctx) {
    const TMotionState& m = State.Motion;
    Line.Raw(m.MagTotalScaled);
    Line.Raw(m.MagRawMagnitude);
    for (int32_t v : m.MagNormScaled)
        Line.Raw(v);
    for (int32_t v : m.MagDiff)
        Line.Raw(v);
    Line.Write(Ctx.Mnr);
    Line.Raw(m.MagHorizontalScaled);
    for (int32_t v : m.MagHorizontal)
        Line.Raw(v);
    Line.Write(Ctx.Mhn);
}

// .MNR, .MHN, .MAG and, for models 19 and 20 with the magnetic temperature correction, .BMD.
void magneticLines(const TConversionState& State, TMeasurementLine& Line, const TRecordContext& Ctx,
                   bool ThreeAxes) {
    const TMotionState& m = State.Motion;
    magneticNormLines(State, Line, Ctx);
    for (Extended v : m.MagField)
        Line.Value(0, v);
    Line.Write(Ctx.Mag);
    if (ThreeAxes &&
        (Ctx.Recorder->MagBinTempCorrection || Ctx.Rules.BinTempCorrection == TBinTempCorrection::Always) &&
        Ctx.Motion.MagTempCorrectionOn) {
        for (int32_t v : m.MagCountDiff)
            Line.Raw(v);
        for (int32_t v : m.MagOriginShift)
            Line.Raw(v);
        Line.Write(Ctx.Bmd);
    }
}

// Floor of the total field as a whole number.
int64_t fieldFloor(Extended F) {
    return RoundToInt64(std::floor(F));
}

// The .DAB and .DAT lines of a record with the axes (TP: with the temperature and pressure),
// the magnetometer columns by model.
void axisDataLines(const TConversionState& State, const TPassRecord& Rec, TMeasurementLine& Line,
                   const TRecordContext& Ctx, bool TP, int MagAxes) {
    const TMotionState& m = State.Motion;
    if (TP) {
        Line.Raw(Rec.T1.Raw);
        Line.Raw(Rec.P1.Raw);
    } else {
        Line.Missing(2);
    }
    for (const TAxisSample& s : m.Axis)
        Line.Raw(s.Raw);
    for (int i = 0; i < MagAxes; ++i)
        Line.Raw(m.MagRaw[static_cast<std::size_t>(i)]);
    Line.Write(Ctx.Dab);

    if (TP) {
        Line.Value(TempUnitSetting.Decimals, Rec.T1.Value);
        Line.Value(PressUnitSetting.Decimals, Rec.P1.Value);
    } else {
        Line.Missing(2);
    }
    for (const TAxisSample& s : m.Axis)
        Line.Value(AngleUnitSetting.Decimals, s.Value);
    if (MagAxes > 0) {
        Line.Raw(m.Heading);
        Line.Raw(m.SectorValue); // every sector text is the decimal text of its number
    }
    if (MagAxes == 3) {
        Line.Raw(m.Inclination);
        Line.Raw(fieldFloor(m.Field));
    }
    Line.Write(Ctx.Dat);
}

// What follows the accelerometer group of a record with axes, by model: the magnetometer or
// (model 17) the rest of a burst. Line: the measurement's lines, null when it is not written.
// False when the raw data ends there.
bool afterAccelerometer(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx, bool TP,
                        TMeasurementLine* Line) {
    const TMotionKind motion = Ctx.Rules.Motion;
    if (motion == TMotionKind::Tilt) {
        if (Line)
            axisDataLines(State, Rec, *Line, Ctx, TP, 0);
        return !State.Time.BurstActive || Convert3DBurst(State, Rec, Ctx);
    }
    const bool three = motion != TMotionKind::CompassTilt;
    Extended f = 0;
    ConvertMagnetometerHeading(State, Rec, Ctx, three, Line != nullptr, f);
    if (Line) {
        axisDataLines(State, Rec, *Line, Ctx, TP, three ? 3 : 2);
        magneticLines(State, *Line, Ctx, three);
    }
    return true;
}

} // namespace

Extended ClampUnit(Extended V) {
    if (V > 1)
        return 1;
    if (V < -1)
        return -1;
    return V;
}

void NormalizeAngleSum(Extended X, Extended Y, Extended Z, Extended& Xc, Extended& Yc, Extended& Zc,
                       Extended& Sum) {
    const Extended d = 90 - (std::fabs(X) + std::fabs(Y) + std::fabs(Z));
    Xc = X + X * d / 90;
    Yc = Y + Y * d / 90;
    Zc = Z + Z * d / 90;
    Sum = std::fabs(Xc) + std::fabs(Yc) + std::fabs(Zc);
}

Extended ApplySumCorrection90(std::array<Extended, 3>& A) {
    Extended sum = 0;
    NormalizeAngleSum(A[0], A[1], A[2], A[0], A[1], A[2], sum);
    for (int i = 0; i < 3 && sum != 90.0L; ++i)
        NormalizeAngleSum(A[0], A[1], A[2], A[0], A[1], A[2], sum);
    if (RoundToInt64(sum) != 90) {
        const Extended r = 90 - sum;
        const Extended x = std::fabs(A[0]), y = std::fabs(A[1]), z = std::fabs(A[2]);
        Extended& v = (x > y && x > z) ? A[0] : (y > x && y > z) ? A[1] : A[2];
        v = v >= 0 ? v + r : v - r;
        sum = std::fabs(A[0]) + std::fabs(A[1]) + std::fabs(A[2]);
    }
    return sum;
}

std::array<Extended, 3> AccelerationAngles(Extended AX, Extended AY, Extended AZ) {
    const Extended yz = AY * AY + AZ * AZ;
    const Extended xz = AX * AX + AZ * AZ;
    const Extended xy = AX * AX + AY * AY;
    // arctan in double: several times faster than in long double, and apart from it only in the
    // 16th digit, far below the hundredths written. The arcsine of a held axis stays exact:
    // +-90 degrees then sum to 90 exactly.
    const auto atanOf = [](Extended V) -> Extended { return std::atan(static_cast<double>(V)); };
    return {yz == 0 ? -degrees(std::asin(ClampUnit(AX))) : -degrees(atanOf(AX / std::sqrt(yz))),
            xz == 0 ? -degrees(std::asin(ClampUnit(AY))) : -degrees(atanOf(AY / std::sqrt(xz))),
            xy == 0 ? degrees(std::asin(ClampUnit(AZ))) : degrees(atanOf(AZ / std::sqrt(xy)))};
}

Extended AccGainFactor(const TMotionSettings& Settings, const TMeasurementTimeState& Time) {
    if (Settings.DeploymentSeconds == 1.0L)
        return 1.0L;
    const Extended t =
        static_cast<Extended>(RecorderDateTimeToDateTime(CurrentRecorder().MidSchedule.Start)) * 86400 + Time.Elapsed;
    if (t < Settings.DeploymentSeconds)
        return 1.0L;
    return ((t - Settings.DeploymentSeconds) * Settings.GravitySlope + Settings.DeploymentGravity) /
           StandardGravity;
}

void Convert3DAccelerometer(TConversionState& State, [[maybe_unused]] TPassRecord& Rec, TRecordContext& Ctx,
                            bool Written) {
    TMotionState& m = State.Motion;
    // 1. The angle row, at the measurement's own time.
    TA90File* a90 = nullptr;
    if (Ctx.A90) {
        if (!Ctx.A90->File)
            Ctx.A90->File = std::make_unique<TA90File>(Ctx.A90->Recorder);
        a90 = Ctx.A90->File.get();
        a90->AddRow(State.Time.DateText, State.Time.TimeText);
    }

    // 2-4. Accelerations in g.
    const bool user = Ctx.AngleSwitches.NewOrigin;
    const Extended gain = Ctx.Motion.UsePositionCorrection ? AccGainFactor(Ctx.Motion, State.Time) : 1.0L;
    std::array<Extended, 3> d{};
    std::array<Extended, 3> a{};
    for (std::size_t i = 0; i < 3; ++i) {
        if (PassSettings().AngleAxisSettings.UserSpan[i] == 0)
            ConversionSettings().AngleAxisSettings.UserSpan[i] =
                PassSettings().AngleAxisSettings.UserSpan[i] = 1;
        if (CurrentRecorder().AxisSpan[i] == 0)
            CurrentRecorder().AxisSpan[i] = 1;
        const Extended k =
            2 / static_cast<Extended>(user ? PassSettings().AngleAxisSettings.UserSpan[i] : CurrentRecorder().AxisSpan[i]) *
            gain;
        const Extended origin = user ? PassSettings().AngleAxisSettings.UserOrigin[i] : CurrentRecorder().AxisOrigin[i];
        d[i] = static_cast<Extended>(m.Axis[i].Raw) - origin;
        a[i] = d[i] * k;
    }

    // 5-6. Kept results.
    const Extended total = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    m.AccRawMagnitude = RoundToInt32(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
    m.AccTotalMg = RoundToInt32(total * 1000);
    for (std::size_t i = 0; i < 3; ++i) {
        m.AccDiff[i] = RoundToInt32(d[i]);
        m.AccMg[i] = RoundToInt32(a[i] * 1000);
    }
    m.AccTotal = total * Gravity;
    m.AccValues[0] = m.AccTotal;
    for (std::size_t i = 0; i < 3; ++i)
        m.AccValues[i + 1] = a[i] * Gravity;

    // 7-8. Angles and the sum rule.
    m.Angles = AccelerationAngles(a[0], a[1], a[2]);
    const Extended sum = std::fabs(m.Angles[0]) + std::fabs(m.Angles[1]) + std::fabs(m.Angles[2]);
    m.CorrectedAngles = m.Angles;
    Extended corrected = sum;
    if (Ctx.Motion.SumCorrection90)
        corrected = ApplySumCorrection90(m.CorrectedAngles);

    // 9. The angle row's values.
    if (a90) {
        for (int i = 0; i < 3; ++i) {
            a90->SetValue(i, m.Angles[static_cast<std::size_t>(i)]);
            a90->SetValue(i + 3, m.CorrectedAngles[static_cast<std::size_t>(i)]);
        }
        a90->SetValue(6, static_cast<Extended>(RoundToInt64(sum)));
        a90->SetValue(7, static_cast<Extended>(RoundToInt64(corrected)));
    }

    // 11-12. Output angles, and the statistics of a written measurement.
    for (std::size_t i = 0; i < 3; ++i) {
        TAxisSample& s = m.Axis[i];
        s.Value = m.CorrectedAngles[i];
        if (Ctx.AngleSwitches.Adjust3D)
            s.Value += PassSettings().AngleAxisSettings.Adjust[i];
        if (Written)
            AccumulateChannelStatistics(static_cast<uint8_t>(i + 3), s.Raw, s.Value);
    }
}

bool Convert3DBurst(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx) {
    const QString base = State.Time.TimeText.left(8);
    const QChar sep = RecordDecimalSeparator(State);
    while (State.Time.BurstActive) {
        if (!readAccelerometer(State, Ctx, true))
            return false;
        ++Rec.MeasurementNumber;
        ++Rec.LineCounter;
        ++Rec.BurstStep;
        // Each sample keeps its own time, in the angle file as in the data lines.
        const int ms = Rec.BurstStep * 200;
        State.Time.TimeText = base + sep + QStringLiteral("%1").arg(ms, 3, 10, QLatin1Char('0'));
        const bool written = OpenRecordLine(State, Rec, Ctx);
        Convert3DAccelerometer(State, Rec, Ctx, written);
        if (written) {
            ComposeDateTimeText(State.Time);
            TMeasurementLine line(State, Rec);
            accelerometerLines(State, line, Ctx);
            axisDataLines(State, Rec, line, Ctx, false, 0);
        }
        if (Rec.BurstStep >= 4) {
            Rec.BurstStep = 0;
            State.Time.BurstActive = false;
        }
    }
    return true;
}

void ConvertThreeAxisRecord(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx) {
    const TLoggerType model = currentModel();
    const uint8_t firmware = CurrentLogger ? CurrentLogger->Firmware : 0;
    const bool axesOnly = Rec.AxesOnlyRecord;
    const bool tpOnly = !axesOnly && Rec.TPOnly3DRecord;
    const TMotionKind motion = Ctx.Rules.Motion;
    const bool magnetometer = motion != TMotionKind::Tilt;
    const bool threeMag = motion == TMotionKind::MagneticTilt;

    // The record's groups first: a record the raw data ends inside writes nothing.
    if (!axesOnly) {
        if (!Ctx.Reader || !Ctx.Reader->ReadRawGroup3(false))
            return;
        UnpackFirstGroup(9, model, State.RawReader.RawBytes, Rec);
        DoTemperatureSample(State, Rec, Ctx);
    }
    if (!tpOnly) {
        if (!axesOnly && Ctx.Reader)
            Ctx.Reader->BankStep(); // between the first group and the accelerometer's
        if (!readAccelerometer(State, Ctx, !axesOnly))
            return;
        if (magnetometer && !readMagnetometer(State, Ctx, threeMag))
            return;
    }

    // 1. Time, with the first sample of a model-17 burst.
    const bool burst = CurrentIntervalChannel(State, Ctx).OptionFlag && Rec.MeasurementNumber > 0 &&
                       motion == TMotionKind::Tilt && firmware >= 5 && !tpOnly;
    BeginPlainMeasurement(State, Rec);
    if (burst) {
        State.Time.BurstActive = true;
        Rec.BurstStep = 0;
        State.Time.TimeText += RecordDecimalSeparator(State);
        State.Time.TimeText += QStringLiteral("000");
    }

    // 3. Temperature and pressure, their out-of-range lines once per record. The pressure is
    // tested before the window is asked, which keeps or gives back the measurement's counts.
    if (!axesOnly)
        ConvertPressureSample(State, Rec, Ctx, Rec.P1.Raw, Rec.KeptTemperature, Rec.TempOutsideCalRange1,
                              Rec.P1);
    const bool written = OpenRecordLine(State, Rec, Ctx);
    if (!axesOnly) {
        if (written) {
            WriteTempOor(Rec, Ctx, Rec.T1);
            WritePressOor(Rec, Ctx, Rec.P1);
            AccumulateChannelStatistics(1, Rec.T1.StatRaw, Rec.T1.StatValue);
            AccumulateChannelStatistics(2, Rec.P1.StatRaw, Rec.P1.StatValue);
            AddBpdRow(State, Rec, Ctx);
        }
    }

    if (tpOnly) {
        // 4. Temperature and pressure alone.
        if (written) {
            ComposeDateTimeText(State.Time);
            const int missing = motion == TMotionKind::Tilt ? 3 : motion == TMotionKind::CompassTilt ? 5 : 6;
            TMeasurementLine line(State, Rec);
            line.Raw(Rec.T1.Raw);
            line.Raw(Rec.P1.Raw);
            line.Missing(missing);
            line.Write(Ctx.Dab);
            line.Value(TempUnitSetting.Decimals, Rec.T1.Value);
            line.Value(PressUnitSetting.Decimals, Rec.P1.Value);
            line.Missing(missing);
            line.Write(Ctx.Dat);
            if (motion == TMotionKind::CompassTilt)
                magneticNormLines(State, line, Ctx);
        }
        if (!State.Time.IntervalSwitched)
            ++State.Time.IntervalSampleCounter;
        EndRecord(Rec);
        return;
    }

    // 2 and 5. The accelerometer (and what follows it).
    Convert3DAccelerometer(State, Rec, Ctx, written);
    std::optional<TMeasurementLine> line;
    if (written) {
        ComposeDateTimeText(State.Time);
        line.emplace(State, Rec);
        accelerometerLines(State, *line, Ctx);
    }
    // A burst cut short by the end of the raw data keeps its samples; the pass then ends.
    afterAccelerometer(State, Rec, Ctx, !axesOnly, line ? &*line : nullptr);
    if (axesOnly) {
        if (!State.Time.IntervalSwitched)
            ++State.Time.IntervalSampleCounter;
    } else {
        State.Time.IntervalSampleCounter = 0;
    }
    EndRecord(Rec);
}
