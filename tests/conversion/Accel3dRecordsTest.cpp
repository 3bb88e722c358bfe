// The 3-axis records (format 9) and the magnetometer heading through a small pass over real
// raw files.
//
// Accelerometer axes: 16-bit ranges 6384..26384, origin 16384, span 20000, k = 2 / 20000:
//   X 21384, Y 16384, Z 25044: a = (0.5, 0, 0.866) g
//   X = -arctan(0.5 / 0.866) = -30.0007 -> "-30.00"; Y = 0; Z = arctan(0.866 / 0.5) = 59.9993
//   -> "60.00"; |X| + |Y| + |Z| = 90 (the sum rule changes nothing), A90 sums 90 and 90
//   total = sqrt(0.25 + 0.749956) = 0.999978 g -> 1000 mg, 9.8220 m/s² -> "9.82";
//   X 0.5 * 9.8222812 = 4.911 -> "4.91", Z 0.866 * 9.8222812 = 8.506 -> "8.51"
//   counts: sqrt(5000² + 8660²) = 9999.78 -> 10000
// Magnetometer (model 19, firmware 5: signed axes): origins 2048, spans 2000, k = 0.001,
// field reference 50000 nT, temperature correction off, level accelerometer (Z = 26384):
//   words 0x01E0 = 480, 0xFE98 = -360, 0xFD44 = -700 -> offset counts 2528, 1688, 1348
//   d = (480, -360, -700), V and W change sign: (480, 360, 700); n = (0.48, 0.36, 0.7)
//   Bn = sqrt(0.85) = 0.92195 -> 922; counts sqrt(480² + 360² + 700²) = 921.95 -> 922
//   field 0.92195 * 50000 = 46097.6 -> "46098", floor "46097"; U 24000, V 18000, W 35000
//   level, nW >= 0: Hx = 0.48, Hy = 0.36, Hh = 0.6 -> 600; heading 360 - arctan(0.75) =
//   323.13 -> 323, eight sectors "315"; inclination arccos(0.6 / 0.92195) = 49.39 -> 49
#include "conversion/Accel3dRecords.h"
#include "conversion/ConversionSettings.h"
#include "conversion/MagHeading.h"
#include "conversion/RecordLines.h"
#include "core/UnitSettings.h"

#include "MotionPassFixture.h"
#include "recorder/CalibRanges.h"
#include "operations/Connect.h"
#include "recorder/Recorder.h"

#include <cmath>

using namespace motionpass;

namespace {

class Accel3dRecordsTest : public MotionPassTest {
protected:
    void SetUp() override { freshAxes(); }
    void freshAxes() {
        fresh();
        CurrentRecorder().AxisMin = {6384, 6384, 6384};
        CurrentRecorder().AxisMax = {26384, 26384, 26384};
        CurrentRecorder().AxisOrigin = {16384, 16384, 16384};
        CurrentRecorder().AxisSpan = {20000, 20000, 20000};
        CurrentRecorder().MagAxisOrigin = {2048, 2048, 2048};
        CurrentRecorder().MagAxisSpan = {2000, 2000, 2000};
    }
    void run(const std::vector<uint8_t>& Raw) { pass->run(9, &ConvertThreeAxisRecord, false, Raw); }

    static std::vector<uint8_t> tp() { return pair12(960, 1280); }
    static std::vector<uint8_t> golden() { return words({21384, 16384, 25044}); }
    static std::vector<uint8_t> level() { return words({16384, 16384, 26384}); }
    static std::vector<uint8_t> magnetic() { return words({0x01E0, 0xFE98, 0xFD44}); }

    void useMagnetic() {
        useModel(KvoMagneticNr, 5);
        CurrentRecorder().MagBinTempCorrection = true;
        ConversionSettings().MotionSettings.MagTempCorrectionOn = false;
        pass->state.MagRefRaw = 50000;
    }
    // Origins corrected for temperature: c1 = 1 and reference temperature 2 at 10 °C move each
    // origin by -(T - 10) counts.
    void useCorrectedOrigins() {
        useMagnetic();
        ConversionSettings().MotionSettings.MagTempCorrectionOn = true;
        for (auto& c : pass->state.MagneticCoeffs)
            c[1] = 1;
        pass->state.MagRefTemps = {0, 10, 0};
    }
};

} // namespace

TEST_F(Accel3dRecordsTest, TiltRecordGolden) {
    useModel(KvoTiltNr, 4);
    run(cat({tp(), golden()}));
    EXPECT_EQ(pass->dat.lines(), (QStringList{"1\t01.05.24 12:01:00\t20.00\t2.500\t-30.00\t0.00\t60.00"}));
    EXPECT_EQ(pass->dab.lines(), (QStringList{"1\t01.05.24 12:01:00\t960\t1280\t21384\t16384\t25044"}));
    EXPECT_EQ(pass->acc.lines(), (QStringList{"1\t01.05.24 12:01:00\t9.82\t4.91\t0.00\t8.51"}));
    EXPECT_EQ(pass->tnr.lines(),
              (QStringList{"1\t01.05.24 12:01:00\t1000\t10000\t500\t0\t866\t5000\t0\t8660"}));
    EXPECT_EQ(pass->bpd.RowCount(), 1);
    EXPECT_TRUE(pass->oor.lines().isEmpty());
    ASSERT_TRUE(pass->a90.File);
    EXPECT_EQ(pass->a90.File->RowCount(), 1);
    ASSERT_TRUE(pass->a90.File->SaveToFile(pass->dir.filePath("a.A90")));
    QStringList a90 = QString::fromLatin1(ReadFileBytes(pass->dir.filePath("a.A90"))).split("\r\n");
    EXPECT_EQ(a90.value(18), QStringLiteral("1\t01.05.24 12:01:00\t-30\t0\t60\t-30\t0\t60\t90\t90"));
    EXPECT_EQ(a90.value(1), QStringLiteral("#1\tRecorder:\t3") + CurrentLogger->RecorderName);
    EXPECT_EQ(stats(5).Count, 1);
    EXPECT_NEAR(double(stats(5).ValueMax), 60.0, 1e-3);
    EXPECT_EQ(stats(1).Count, 1);
}

TEST_F(Accel3dRecordsTest, SumRule) {
    // (30, 30, 20): S = 80, one step scales each by 1 + 10/90: S' = 800/9 = 88.888...
    Extended x = 0, y = 0, z = 0, s = 0;
    NormalizeAngleSum(30, 30, 20, x, y, z, s);
    EXPECT_NEAR(double(s), 800.0 / 9, 1e-12);
    EXPECT_NEAR(double(x), 100.0 / 3, 1e-12);
    // The error squares at each step (e' = e² / 90): four steps bring it below 1e-12.
    std::array<Extended, 3> a{30, 30, 20};
    EXPECT_NEAR(double(ApplySumCorrection90(a)), 90.0, 1e-12);
    // Nothing to scale: the remainder goes to the largest magnitude, a tie to Z.
    std::array<Extended, 3> zero{0, 0, 0};
    EXPECT_EQ(ApplySumCorrection90(zero), 90);
    EXPECT_EQ(zero[2], 90);
    EXPECT_EQ(zero[0], 0);
    // Signs are kept: (-30, 30, 20) scales as (30, 30, 20).
    std::array<Extended, 3> b{-30, 30, 20};
    ApplySumCorrection90(b);
    EXPECT_LT(b[0], 0);
    EXPECT_NEAR(double(b[0]), -double(a[0]), 1e-12);
}

TEST_F(Accel3dRecordsTest, AnglesOfAxisAlignedAccelerations) {
    // aY = aZ = 0: the arcsine of the held component.
    EXPECT_EQ(AccelerationAngles(1.2L, 0, 0)[0], -90);
    EXPECT_EQ(AccelerationAngles(-1.5L, 0, 0)[0], 90);
    EXPECT_EQ(AccelerationAngles(0, 0, 1)[2], 90);
    EXPECT_EQ(AccelerationAngles(0, 0, 0)[0], 0);
    EXPECT_EQ(ClampUnit(2), 1);
    EXPECT_EQ(ClampUnit(-2), -1);
    EXPECT_EQ(ClampUnit(0.25L), 0.25L);
}

// With no deployment time set the gain is 1 (the formula would give some 4e8); with one set,
// ((t - t0) * slope + g0) / 9.80665.
TEST_F(Accel3dRecordsTest, GravityGain) {
    TMotionSettings o;
    TMeasurementTimeState t;
    EXPECT_EQ(AccGainFactor(o, t), 1);
    const Extended start = static_cast<Extended>(RecorderDateTimeToDateTime(CurrentRecorder().MidSchedule.Start)) * 86400;
    o.DeploymentSeconds = start;
    o.GravitySlope = 0.001L;
    o.DeploymentGravity = 9.80665L;
    t.Elapsed = 1000;
    EXPECT_NEAR(double(AccGainFactor(o, t)), (1000 * 0.001 + 9.80665) / 9.80665, 1e-12);
    o.DeploymentSeconds = start + 5000; // later than the measurement
    EXPECT_EQ(AccGainFactor(o, t), 1);

    // The golden record with position correction on and its defaults is the golden record.
    useModel(KvoTiltNr, 4);
    ConversionSettings().MotionSettings.UsePositionCorrection = true;
    run(cat({tp(), golden()}));
    EXPECT_EQ(pass->acc.lines(), (QStringList{"1\t01.05.24 12:01:00\t9.82\t4.91\t0.00\t8.51"}));
}

// Model 17 from firmware 5 with the burst flag: the record that opens the burst takes the
// interval, the four samples after it take no time and show 200 ms steps, in the data lines
// as in the angle file.
TEST_F(Accel3dRecordsTest, FiveSampleBurst) {
    useModel(KvoTiltNr, 5);
    CurrentRecorder().IntervalChannels[1].OptionFlag = true;
    run(cat({tp(), golden(), tp(), golden(), golden(), golden(), golden(), golden(), tp(), golden()}));
    const QStringList dat = pass->dat.lines();
    ASSERT_EQ(dat.size(), 7);
    EXPECT_EQ(dat[0].section('\t', 0, 1), QStringLiteral("1\t01.05.24 12:01:00"));
    EXPECT_EQ(dat[1], QStringLiteral("2\t01.05.24 12:02:00.000\t20.00\t2.500\t-30.00\t0.00\t60.00"));
    EXPECT_EQ(dat[2], QStringLiteral("3\t01.05.24 12:02:00.200\t____\t____\t-30.00\t0.00\t60.00"));
    EXPECT_EQ(dat[5].section('\t', 0, 1), QStringLiteral("6\t01.05.24 12:02:00.800"));
    EXPECT_EQ(dat[6].section('\t', 0, 1), QStringLiteral("7\t01.05.24 12:03:00.000"));
    EXPECT_EQ(pass->dab.lines().value(3),
              QStringLiteral("4\t01.05.24 12:02:00.400\t____\t____\t21384\t16384\t25044"));
    EXPECT_EQ(pass->tnr.lines().size(), 7);
    EXPECT_EQ(pass->acc.lines().value(4).section('\t', 0, 1), QStringLiteral("5\t01.05.24 12:02:00.600"));
    ASSERT_TRUE(pass->a90.File->SaveToFile(pass->dir.filePath("a.A90")));
    const QStringList a90 = QString::fromLatin1(ReadFileBytes(pass->dir.filePath("a.A90"))).split("\r\n");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a90.value(19 + i).section('\t', 1, 1),
                  QStringLiteral("01.05.24 12:02:00.%1").arg(i * 200, 3, 10, QLatin1Char('0')));
    EXPECT_EQ(pass->rec.MeasurementNumber, 7);
}

TEST_F(Accel3dRecordsTest, BurstCutAfterTheThirdSample) {
    useModel(KvoTiltNr, 5);
    CurrentRecorder().IntervalChannels[1].OptionFlag = true;
    std::vector<uint8_t> raw = cat({tp(), golden(), tp(), golden(), golden(), golden()});
    raw.push_back(1);
    raw.push_back(2);
    run(raw);
    const QStringList dat = pass->dat.lines();
    ASSERT_EQ(dat.size(), 4);
    EXPECT_EQ(dat[3].section('\t', 0, 1), QStringLiteral("4\t01.05.24 12:02:00.400"));
    EXPECT_EQ(pass->rec.MeasurementNumber, 4);
}

TEST_F(Accel3dRecordsTest, MagneticRecordGolden) {
    useMagnetic();
    AngleUnitSetting.Unit = 1;
    run(cat({tp(), level(), magnetic()}));
    EXPECT_EQ(pass->dat.lines(),
              (QStringList{"1\t01.05.24 12:01:00\t20.00\t2.500\t0.00\t0.00\t90.00\t323\t315\t49\t46097"}));
    EXPECT_EQ(pass->dab.lines(),
              (QStringList{"1\t01.05.24 12:01:00\t960\t1280\t16384\t16384\t26384\t2528\t1688\t1348"}));
    EXPECT_EQ(pass->mnr.lines(),
              (QStringList{"1\t01.05.24 12:01:00\t922\t922\t480\t360\t700\t480\t360\t700"}));
    EXPECT_EQ(pass->mhn.lines(), (QStringList{"1\t01.05.24 12:01:00\t600\t480\t360"}));
    EXPECT_EQ(pass->mag.lines(), (QStringList{"1\t01.05.24 12:01:00\t46098\t24000\t18000\t35000"}));
    EXPECT_TRUE(pass->bmd.lines().isEmpty());
    // Statistics: heading, sector, and the inclination on channel 8 (channel 5 keeps the Z angle).
    EXPECT_EQ(stats(6).ValueMax, 323);
    EXPECT_EQ(stats(7).ValueMax, 315);
    EXPECT_EQ(stats(8).ValueMax, 49);
    EXPECT_EQ(stats(8).RawMax, 1348);
    EXPECT_EQ(stats(5).Count, 1);
    EXPECT_NEAR(double(stats(5).ValueMax), 90.0, 1e-9);
}

// With the temperature correction the origins move by the set's polynomial between the
// record's temperature (20 °C) and reference temperature 2 (10 °C): c1 = 1 moves each origin
// by -(20 - 10) = -10 counts; the .BMD line holds the count differences and the shifts.
TEST_F(Accel3dRecordsTest, TemperatureCorrectedOriginsAndTheBmdLine) {
    useCorrectedOrigins();
    run(cat({tp(), level(), magnetic()}));
    // Ur, Vr, Wr (V, W with their sign changed), Ud, Vd, Wd.
    EXPECT_EQ(pass->bmd.lines(), (QStringList{"1\t01.05.24 12:01:00\t480\t360\t700\t-10\t-10\t-10"}));
    // d = U - (origin - 10): 490, and for V, W (-350, -690) with their signs changed.
    EXPECT_EQ(pass->mnr.lines().value(0).section('\t', 7, 9), QStringLiteral("490\t350\t690"));
}

// The corrected origins are kept per temperature for the pass: a temperature met again gives
// its shift again, another temperature its own. 25 °C is code 1120 (-10 + 1120/32): shift
// -(25 - 10) = -15.
TEST_F(Accel3dRecordsTest, CorrectedOriginsFollowEachRecordsTemperature) {
    useCorrectedOrigins();
    const std::vector<uint8_t> at25 = pair12(1120, 1280);
    run(cat({tp(), level(), magnetic(), tp(), level(), magnetic(), at25, level(), magnetic(), tp(), level(),
             magnetic()}));
    QStringList shifts;
    for (const QString& line : pass->bmd.lines())
        shifts << line.section('\t', 5);
    EXPECT_EQ(shifts, (QStringList{"-10\t-10\t-10", "-10\t-10\t-10", "-15\t-15\t-15", "-10\t-10\t-10"}));
}

TEST_F(Accel3dRecordsTest, ZeroMagneticVector) {
    useMagnetic();
    // Offset counts equal to the origins: every component 0, no field, no inclination.
    run(cat({tp(), level(), words({0, 0, 0})}));
    EXPECT_EQ(pass->dat.lines().value(0).section('\t', 7), QStringLiteral("0\t0\t0\t0"));
    EXPECT_EQ(pass->mag.lines().value(0).section('\t', 2), QStringLiteral("0\t0\t0\t0"));
    EXPECT_EQ(pass->mnr.lines().value(0).section('\t', 2, 3), QStringLiteral("0\t0"));
}

// Model 18 (two axes): a temperature-and-pressure record repeats in its .MNR and .MHN lines
// the values of the last magnetometer record; before any they are 1000 and zeros.
TEST_F(Accel3dRecordsTest, CompTiltTpOnlyLinesRepeatTheKeptValues) {
    useModel(KvoCompTiltNr, 1);
    pass->rec.TPOnly3DRecord = true; // the first record of this pass
    CurrentRecorder().IntervalChannels[1] = TIntervalChannel{};
    CurrentRecorder().IntervalChannels[1].Active = true;
    CurrentRecorder().IntervalChannels[1].Primary = true;
    CurrentRecorder().IntervalChannels[1].Channel = 0;
    run(tp());
    EXPECT_EQ(pass->dat.lines(),
              (QStringList{"1\t01.05.24 12:01:00\t20.00\t2.500\t____\t____\t____\t____\t____"}));
    EXPECT_EQ(pass->dab.lines(),
              (QStringList{"1\t01.05.24 12:01:00\t960\t1280\t____\t____\t____\t____\t____"}));
    EXPECT_EQ(pass->mnr.lines(), (QStringList{"1\t01.05.24 12:01:00\t1000\t0\t0\t0\t0\t0\t0\t0"}));
    EXPECT_EQ(pass->mhn.lines(), (QStringList{"1\t01.05.24 12:01:00\t1000\t0\t0"}));
    EXPECT_TRUE(pass->tnr.lines().isEmpty());
}

TEST(MagHeadingTest, SignedToOffsetCount) {
    const std::vector<std::pair<uint16_t, uint16_t>> cases{{0x0000, 2048}, {0x07FF, 4095}, {0xF800, 0},
                                                           {0xFFFF, 2047}, {0xF000, 0},    {0xF001, 2047}};
    for (auto [w, expected] : cases)
        EXPECT_EQ(SignedToOffsetCount(w), expected) << w;
}

TEST(MagHeadingTest, HeadingBoundaryRoundOff) {
    struct Case {
        int64_t Last;
        int32_t Window;
        int64_t H;
        int64_t Expected;
    };
    const std::vector<Case> cases{
        {200, 20, 10, 360}, {100, 20, 10, 0}, {100, 20, 345, 0},  {100, 20, 200, 200}, {100, 20, 370, 0},
        {100, 0, 0, 0},     {200, 0, 0, 360}, {100, 0, 359, 359}, {100, 20, -5, 0},    {300, 20, 21, 21},
    };
    for (const Case& c : cases) {
        int64_t last = c.Last;
        EXPECT_EQ(HeadingBoundaryRoundOff(last, c.Window, c.H), c.Expected) << c.Last << " " << c.H;
        EXPECT_EQ(last, c.Expected);
    }
}

TEST(MagHeadingTest, FieldDriftFactor) {
    TMotionSettings o;
    TMeasurementTimeState t;
    EXPECT_EQ(MagFieldDriftFactor(o, t), 1);
    o.FieldBaseSeconds = static_cast<Extended>(RecorderDateTimeToDateTime(CurrentRecorder().MidSchedule.Start)) * 86400;
    o.FieldSlope = 2;
    o.DeploymentField = 50000;
    t.Elapsed = 100;
    EXPECT_NEAR(double(MagFieldDriftFactor(o, t)), (100 * 2 + 50000) / 52379.0, 1e-12);
}

// Options no settings file keeps are held inside their ranges before a pass uses them.
TEST(MotionSettingsTest, CheckedRanges) {
    ResetMotionSettings();
    ConversionSettings().MotionSettings.CompassBoundary = 60;
    ConversionSettings().MotionSettings.CompassPitch = -120;
    ConversionSettings().MotionSettings.CompassRoll = 91;
    ConversionSettings().MotionSettings.UserFieldReference = 19999;
    ConversionSettings().MotionSettings.FieldSlope = std::nan("");
    TMotionSettings c = CheckedMotionSettings();
    EXPECT_EQ(c.CompassBoundary, 45);
    EXPECT_EQ(c.CompassPitch, -90);
    EXPECT_EQ(c.CompassRoll, 90);
    EXPECT_EQ(c.UserFieldReference, 52379);
    EXPECT_EQ(c.FieldSlope, 1);
    ConversionSettings().MotionSettings.UserFieldReference = 65535;
    ConversionSettings().MotionSettings.CompassBoundary = -1;
    c = CheckedMotionSettings();
    EXPECT_EQ(c.UserFieldReference, 65535);
    EXPECT_EQ(c.CompassBoundary, 0);
    ResetMotionSettings();
    EXPECT_TRUE(ConversionSettings().MotionSettings.TiltCompensationOn);
    EXPECT_TRUE(ConversionSettings().MotionSettings.SumCorrection90);
    EXPECT_EQ(ConversionSettings().MotionSettings.DeploymentSeconds, 1);
}

// Full records write the temperature and pressure out-of-range lines once.
TEST_F(Accel3dRecordsTest, TemperatureOutOfRangeLineOnce) {
    useModel(KvoTiltNr, 4);
    // 60 °C (code 2240) is above the temperature's UV limit of 55 °C.
    run(cat({pair12(2240, 1280), golden()}));
    EXPECT_EQ(pass->oor.lines(), (QStringList{"\t1\t01.05.24 12:01:00\tTemp\t60.00\tUV-max  \t"}));
}

// A record's pressure is tested before the window is asked: the row written keeps its count
// and the rows left out give theirs back. Range 1 to 1 over three records; pressure code 0 in
// the first two is below the backup image's DV limits 50..4050 (DV-min; 0 bar is inside the
// UV limits), temperature 960 and pressure 1280 are inside.
TEST_F(Accel3dRecordsTest, PressureCountsOfTheRowWrittenOnly) {
    useModel(KvoTiltNr, 4);
    TOorTally tally({&pass->tempOor, &pass->pressOor});
    pass->ctx.OorTally = &tally;
    pass->window = {true, 1, 1};
    pass->state.PassDvSource = DvSourceRbd;
    run(cat({pair12(960, 0), golden(), pair12(960, 0), golden(), tp(), golden()}));
    EXPECT_EQ(pass->oor.lines(), (QStringList{"\t1\t01.05.24 12:01:00\tPress\t0\tDV-min  \t"}));
    EXPECT_EQ(pass->pressOor.Dv.Detected, 1);
}

// Hx = 0 with the field's horizontal part along V: heading 270; a span of 0 counts as 1.
TEST_F(Accel3dRecordsTest, HeadingAlongVAndZeroSpan) {
    useMagnetic();
    // U at its origin (word 0: offset count 2048), V count 1648 (word -400), W at its origin:
    // n = (0, 0.4, 0).
    run(cat({tp(), level(), words({0x0000, 0xFE70, 0x0000})}));
    EXPECT_EQ(pass->dat.lines().value(0).section('\t', 7, 7), QStringLiteral("270"));

    freshAxes();
    useModel(KvoTiltNr, 4);
    CurrentRecorder().AxisSpan = {0, 0, 0};
    run(cat({tp(), words({16385, 16384, 16384})})); // one count off the origin: 2 g with span 1
    EXPECT_EQ(CurrentRecorder().AxisSpan[0], 1);
    EXPECT_EQ(pass->dat.lines().value(0).section('\t', 4, 6), QStringLiteral("-90.00\t0.00\t0.00"));
}

TEST(SectorTextTest, EveryBound) {
    struct Case {
        uint8_t Mode;
        std::vector<std::pair<int, const char*>> Headings;
    };
    const std::vector<Case> cases{
        {0,
         {{0, "0"},
          {45, "0"},
          {46, "90"},
          {135, "90"},
          {136, "180"},
          {225, "180"},
          {226, "270"},
          {315, "270"},
          {316, "0"},
          {360, "0"},
          {361, "0"},
          {-1, "0"}}},
        {1,
         {{23, "0"},
          {24, "45"},
          {66, "45"},
          {67, "90"},
          {113, "90"},
          {114, "135"},
          {156, "135"},
          {157, "180"},
          {203, "180"},
          {204, "225"},
          {246, "225"},
          {247, "270"},
          {293, "270"},
          {294, "315"},
          {336, "315"},
          {337, "0"},
          {360, "0"}}},
        {2, {{11, "0"},    {12, "23"},   {33, "23"},   {34, "45"},   {56, "45"},   {57, "68"},   {78, "68"},
             {79, "90"},   {101, "90"},  {102, "113"}, {123, "113"}, {124, "135"}, {146, "135"}, {147, "157"},
             {168, "157"}, {169, "180"}, {191, "180"}, {192, "203"}, {213, "203"}, {214, "225"}, {236, "225"},
             {237, "248"}, {258, "248"}, {259, "270"}, {281, "270"}, {282, "293"}, {303, "293"}, {304, "315"},
             {326, "315"}, {327, "338"}, {348, "338"}, {349, "0"},   {360, "0"}}},
    };
    for (const Case& c : cases)
        for (auto [h, text] : c.Headings)
            EXPECT_EQ(SectorTextOf(c.Mode, h), QLatin1String(text)) << int(c.Mode) << " " << h;
}
