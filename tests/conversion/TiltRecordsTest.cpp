// Tilt (formats 5 and 6) and compass (format 7) records through a small pass over real raw
// files. Axis calibration of every fixture: range 1048..3048, origin 2048, span 2000.
//
// Format 6 (pitch and roll): s = (count - 2048) * 2 / 2000, angle = -arcsin(s):
//   X 2548: s = 0.5  -> -30.00;   Y 1648: s = -0.4 -> arcsin = -23.578 -> 23.58;
//   X 4000: s = 1.952, held to 1  -> -90.00;   2048 -> 0.00.
// Format 5 (from firmware 4): h = 2000 * 2500 / 4095 / 2, d = (count - 2048) * 2500 / 4095,
//   angle = arcsin(d / h) + 90: X 2548 -> 30 + 90 = 120.00; 2048 -> 90.00.
// Format 7 (firmware 2, no tilt compensation): a = x * 2 / 2000, b = y * 2 / 2000:
//   X 2914, Y 2548: a = 0.866, b = 0.5, both > 0: 360 - arctan(0.5 / 0.866) = 329.9993 -> 330;
//     sectors: four "0" (> 315), eight "315" (316..336), sixteen "338" (327..348)
//   X 1548, Y 2548: a < 0: 180 - arctan(0.5 / -0.5) = 180 + 45 = 225
//   X 3048, Y 2135: 360 - arctan(0.087) = 355.03 -> 355; +10 -> 365 -> 5
//   firmware 1, X 2914, Y 2548: x > 0: Round(90 - 30.0007) + 90 = 150
//   firmware 1, X = Y = 2048: no heading, "1000", sector "0" (also with an offset)
#include "conversion/TiltRecords.h"
#include "conversion/CompassRecords.h"
#include "core/UnitSettings.h"

#include "MotionPassFixture.h"
#include "recorder/CalibRanges.h"
#include "conversion/ConversionSettings.h"
#include "recorder/Recorder.h"

using namespace motionpass;

namespace {

class TiltRecordsTest : public MotionPassTest {
protected:
    void SetUp() override { freshAxes(); }
    void freshAxes() {
        fresh();
        CurrentRecorder().AxisMin = {1048, 1048, 1048};
        CurrentRecorder().AxisMax = {3048, 3048, 3048};
        CurrentRecorder().AxisOrigin = {2048, 2048, 2048};
        CurrentRecorder().AxisSpan = {2000, 2000, 2000};
    }

    static std::vector<uint8_t> fullP(uint16_t X, uint16_t Y) {
        return cat({pair12(960, 1280), pair12(X, Y)});
    }

    static void interval(bool Primary, uint8_t N) {
        TIntervalChannel& c = CurrentRecorder().IntervalChannels[1];
        c.Active = true;
        c.Primary = Primary;
        c.Secondary = !Primary;
        c.Channel = N;
    }
};

} // namespace

// --- Format 6 -----------------------------------------------------------------------------------

TEST_F(TiltRecordsTest, PitchAndRollGoldenRecords) {
    useModel(KvoPRNr, 1);
    pass->run(6, &ConvertTilt2DRecord, true, cat({fullP(2548, 1648), fullP(4000, 2048)}));

    EXPECT_EQ(pass->dat.lines(), (QStringList{"1\t01.05.24 12:01:00\t20.00\t2.500\t-30.00\t23.58",
                                              "2\t01.05.24 12:02:00\t20.00\t2.500\t-90.00\t0.00"}));
    EXPECT_EQ(pass->dab.lines(), (QStringList{"1\t01.05.24 12:01:00\t960\t1280\t2548\t1648",
                                              "2\t01.05.24 12:02:00\t960\t1280\t4000\t2048"}));
    EXPECT_TRUE(pass->oor.lines().isEmpty());
    EXPECT_EQ(pass->bpd.RowCount(), 2);
    EXPECT_EQ(stats(3).Count, 2);
    EXPECT_EQ(stats(3).RawMax, 4000);
    EXPECT_NEAR(double(stats(4).ValueMax), 23.578, 1e-3);
    // The angle group is listed with its record.
    EXPECT_TRUE(pass->dac.lines().join('\n').contains(QStringLiteral("    192   0  83    244 112 105")))
        << pass->dac.lines().join('\n').toStdString();
}

// Pitch and roll run from -90 to 90 and their UV limits from 0 to 180: the test looks at the
// angle + 90, the line shows the angle, a replacement comes back less 90.
TEST_F(TiltRecordsTest, PitchUvTestOnTheLimitsScale) {
    struct Case {
        int32_t Min;
        uint8_t Correction;
        QStringList Oor;
        QString Pitch;
    };
    const std::vector<Case> cases{
        {0, OorNoCorrection, {}, "-30.00"},
        {70, OorNoCorrection, {"\t1\t01.05.24 12:01:00\tPitch\t-30.00\tUV-min  \t"}, "-30.00"},
        {70, OorLimitValue, {"\t1\t01.05.24 12:01:00\tPitch\t-30.00\tUV-min  \t-20.00"}, "-20.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Min * 10 + c.Correction);
        freshAxes();
        useModel(KvoPRNr, 1);
        ConversionSettings().UvLimits[OorUvChannel::Axis1] = {c.Min, 180};
        ConversionSettings().OorUvCorrection = c.Correction;
        pass->run(6, &ConvertTilt2DRecord, true, fullP(2548, 2048));
        EXPECT_EQ(pass->oor.lines(), c.Oor);
        EXPECT_EQ(pass->dat.lines().value(0).section('\t', 4, 4), c.Pitch);
        EXPECT_EQ(pass->angleOor[0].Uv.Detected, c.Oor.isEmpty() ? 0 : 1);
    }
}

// A count met again converts as the first time, its limit test included: the replacement of
// an angle below its limit is made for every record, not kept as the count's angle.
TEST_F(TiltRecordsTest, RepeatedCountsMeetTheirLimitsEachTime) {
    useModel(KvoPRNr, 1);
    ConversionSettings().UvLimits[OorUvChannel::Axis1] = {70, 180};
    ConversionSettings().OorUvCorrection = OorLimitValue;
    pass->run(6, &ConvertTilt2DRecord, true, cat({fullP(2548, 1648), fullP(2048, 1648), fullP(2548, 1648)}));
    EXPECT_EQ(pass->dat.lines(), (QStringList{"1\t01.05.24 12:01:00\t20.00\t2.500\t-20.00\t23.58",
                                              "2\t01.05.24 12:02:00\t20.00\t2.500\t0.00\t23.58",
                                              "3\t01.05.24 12:03:00\t20.00\t2.500\t-20.00\t23.58"}));
    EXPECT_EQ(pass->oor.lines(), (QStringList{"\t1\t01.05.24 12:01:00\tPitch\t-30.00\tUV-min  \t-20.00",
                                              "\t3\t01.05.24 12:03:00\tPitch\t-30.00\tUV-min  \t-20.00"}));
    EXPECT_EQ(pass->angleOor[0].Uv.Detected, 2);
}

TEST_F(TiltRecordsTest, UserOriginAdjustmentAndZeroSpan) {
    useModel(KvoPRNr, 1);
    // User range 1500..2500: origin 2000, span 1000; X 2250: s = 0.5 -> -30, + 5 -> -25.00.
    ConversionSettings().AngleSwitches.NewOrigin = true;
    ConversionSettings().AngleSwitches.Adjust2D = true;
    ConversionSettings().AngleAxisSettings.Adjust = {5, -1, 0};
    pass->run(6, &ConvertTilt2DRecord, true, fullP(2250, 2000));
    EXPECT_EQ(pass->dat.lines().value(0),
              QStringLiteral("1\t01.05.24 12:01:00\t20.00\t2.500\t-25.00\t-1.00"));

    // A recorder whose minimum equals its maximum converts with span 1: one count is past the
    // end of the scale.
    freshAxes();
    useModel(KvoPRNr, 1);
    CurrentRecorder().AxisSpan = {0, 0, 0};
    pass->run(6, &ConvertTilt2DRecord, true, fullP(2049, 2047));
    EXPECT_EQ(pass->dat.lines().value(0),
              QStringLiteral("1\t01.05.24 12:01:00\t20.00\t2.500\t-90.00\t90.00"));
    EXPECT_EQ(CurrentRecorder().AxisSpan[0], 1);
}

// Interval with the temperature and pressure sensor primary every third record, then with the
// angles alone.
TEST_F(TiltRecordsTest, TemperaturePressureAndAngleOnlyRecords) {
    useModel(KvoPRNr, 1);
    interval(true, 3);
    pass->run(6, &ConvertTilt2DRecord, true,
              cat({fullP(2548, 1648), pair12(960, 1280), pair12(960, 1280), fullP(2548, 1648)}));
    EXPECT_EQ(pass->dat.lines(), (QStringList{"1\t01.05.24 12:01:00\t20.00\t2.500\t-30.00\t23.58",
                                              "2\t01.05.24 12:02:00\t20.00\t2.500\t____\t____",
                                              "3\t01.05.24 12:03:00\t20.00\t2.500\t____\t____",
                                              "4\t01.05.24 12:04:00\t20.00\t2.500\t-30.00\t23.58"}));
    EXPECT_EQ(pass->dab.lines().value(1), QStringLiteral("2\t01.05.24 12:02:00\t960\t1280\t____\t____"));
    EXPECT_EQ(stats(3).Count, 2);
    EXPECT_EQ(stats(1).Count, 4);

    freshAxes();
    useModel(KvoPRNr, 1);
    interval(false, 0);
    pass->run(6, &ConvertTilt2DRecord, true, cat({fullP(2548, 1648), pair12(2548, 1648)}));
    EXPECT_EQ(pass->dat.lines().value(1), QStringLiteral("2\t01.05.24 12:02:00\t____\t____\t-30.00\t23.58"));
    EXPECT_EQ(pass->dab.lines().value(1), QStringLiteral("2\t01.05.24 12:02:00\t____\t____\t2548\t1648"));
    EXPECT_EQ(stats(1).Count, 1);
    EXPECT_EQ(stats(4).Count, 2);
}

TEST_F(TiltRecordsTest, DataEndingInsideTheAngleGroupWritesNothingOfThatRecord) {
    useModel(KvoPRNr, 1);
    std::vector<uint8_t> raw = cat({fullP(2548, 1648), pair12(960, 1280)});
    raw.push_back(7);
    pass->run(6, &ConvertTilt2DRecord, true, raw);
    EXPECT_EQ(pass->dat.lines().size(), 1);
    EXPECT_EQ(pass->rec.MeasurementNumber, 1);
}

TEST_F(TiltRecordsTest, AngleDvOutOfRangeShowsTheCountAndItsReplacement) {
    useModel(KvoPRNr, 1);
    ConversionSettings().OorDvCorrection = OorLimitValue; // full scale 1..4094: 4095 becomes 4094
    pass->run(6, &ConvertTilt2DRecord, true, fullP(4095, 2048));
    EXPECT_EQ(pass->oor.lines(), (QStringList{"\t1\t01.05.24 12:01:00\tPitch\t4095\tDV-max  \t4094"}));
    EXPECT_EQ(pass->dab.lines().value(0).section('\t', 4, 4), QStringLiteral("4095"));
    EXPECT_EQ(pass->dat.lines().value(0).section('\t', 4, 4), QStringLiteral("-90.00"));
}

// --- Format 5 -----------------------------------------------------------------------------------

TEST_F(TiltRecordsTest, ThreeAnglesFromFirmware4) {
    useModel(Moorlin3DNr, 4);
    AngleDecimals = 1;             // X and Z
    AngleUnitSetting.Decimals = 2; // Y, as the header gives it
    // First group (T1, Z), angle group (Y low, X high).
    pass->run(5, &ConvertTilt3DRecord, true, cat({pair12(960, 2048), pair12(2048, 2548)}));
    EXPECT_EQ(pass->dat.lines(), (QStringList{"1\t01.05.24 12:01:00\t20.00\t120.0\t90.00\t90.0"}));
    EXPECT_EQ(pass->dab.lines(), (QStringList{"1\t01.05.24 12:01:00\t960\t2548\t2048\t2048"}));
    EXPECT_EQ(stats(2).RawMax, 2548);
    EXPECT_EQ(stats(4).Count, 1);
}

// The same angles with two decimals on every axis: X 2548 -> 120.00, Y and Z 2048 -> 90.00.
TEST_F(TiltRecordsTest, ThreeAnglesWithTwoDecimals) {
    useModel(Moorlin3DNr, 4);
    AngleDecimals = 2;
    pass->run(5, &ConvertTilt3DRecord, true, cat({pair12(960, 2048), pair12(2048, 2548)}));
    EXPECT_EQ(pass->dat.lines(), (QStringList{"1\t01.05.24 12:01:00\t20.00\t120.00\t90.00\t90.00"}));
}

// Below firmware 4 each axis goes through its polynomial at the temperature-corrected count:
// X angle = 0.05 * c, correction 2 * t: at 20 °C against 10 °C, c = 2000 - (40 - 20) = 1980
// -> 99.00; without the correction 100.00.
TEST_F(TiltRecordsTest, PolynomialAnglesBelowFirmware4) {
    for (bool noCorrection : {false, true}) {
        SCOPED_TRACE(noCorrection);
        freshAxes();
        useModel(Moorlin3DNr, 3);
        pass->state.XAngleCoeffs[1] = 0.05L;
        pass->state.XAngleTrefCoeffs[1] = 2;
        pass->state.AngleRefTemps[0] = 10;
        ConversionSettings().MotionSettings.NoAxisTempCorrection = noCorrection;
        pass->run(5, &ConvertTilt3DRecord, true, cat({pair12(960, 2048), pair12(2048, 2000)}));
        EXPECT_EQ(pass->dat.lines().value(0).section('\t', 3, 3),
                  noCorrection ? QStringLiteral("100.00") : QStringLiteral("99.00"));
    }
}

// Below firmware 4 the angle polynomial has six terms (c0..c5), and the count that is DV-tested
// is the temperature-corrected one, rounded and held to 0..65535 (replacement: the limit); the
// line shows the raw word. UV limits 0..360 keep these angles in range.
// X angle 0.05 * c (+ c5 * c^5), correction c1 * (20 - 10) at 20 °C against 10 °C:
//   c5 1e-15, X 1000: c 1000 -> 50 + 1e-15 * 1e15 = 51.00
//   c1 2, X 10: c = 10 - 20 = -10, held to 0 < 1: DV line, replaced by 1 -> 0.05
//   c1 -40000, X 4000: c = 4000 + 400000, held to 65535 > 4094: DV line, 4094 -> 204.70
//   c1 0.02, X 4095: c = 4094.8, rounded 4095 > 4094: DV line, 4094 -> 204.70
//   c1 0.02, X 4094: c = 4093.8, rounded 4094 in range: 0.05 * 4093.8 = 204.69
TEST_F(TiltRecordsTest, PolynomialOfDegreeFiveAndTheCorrectedCountsDvTest) {
    struct Case {
        Extended C5, TrefC1;
        uint16_t X;
        QString Angle, Oor;
    };
    const QString line = QStringLiteral("\t1\t01.05.24 12:01:00\tX-angle\t");
    const std::vector<Case> cases{
        {1e-15L, 0, 1000, "51.00", {}},
        {0, 2, 10, "0.05", line + "10\tDV-min  \t1"},
        {0, -40000, 4000, "204.70", line + "4000\tDV-max  \t4094"},
        {0, 0.02L, 4095, "204.70", line + "4095\tDV-max  \t4094"},
        {0, 0.02L, 4094, "204.69", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.X);
        freshAxes();
        useModel(Moorlin3DNr, 3);
        ConversionSettings().OorDvCorrection = OorLimitValue;
        ConversionSettings().UvLimits[OorUvChannel::Axis1] = {0, 360};
        pass->state.XAngleCoeffs[1] = 0.05L;
        pass->state.XAngleCoeffs[5] = c.C5;
        pass->state.XAngleTrefCoeffs[1] = c.TrefC1;
        pass->state.AngleRefTemps[0] = 10;
        pass->run(5, &ConvertTilt3DRecord, true, cat({pair12(960, 2048), pair12(2048, c.X)}));
        EXPECT_EQ(pass->dat.lines().value(0).section('\t', 3, 3), c.Angle);
        EXPECT_EQ(pass->oor.lines(), c.Oor.isEmpty() ? QStringList{} : QStringList{c.Oor});
    }
}

// --- Format 7 -----------------------------------------------------------------------------------

TEST_F(TiltRecordsTest, CompassHeadingsAndSectors) {
    struct Case {
        uint8_t Firmware;
        uint16_t X, Y;
        uint8_t Unit;
        bool Adjust;
        QString Heading, Sector;
    };
    const std::vector<Case> cases{
        {2, 2914, 2548, 0, false, "330", "0"},   {2, 2914, 2548, 1, false, "330", "315"},
        {2, 2914, 2548, 2, false, "330", "338"}, {2, 1548, 2548, 1, false, "225", "225"},
        {2, 3048, 2135, 1, false, "355", "0"},   {2, 3048, 2135, 1, true, "5", "0"},
        {2, 3048, 2048, 2, false, "0", "0"},     {2, 2048, 2548, 0, false, "270", "270"},
        {1, 2914, 2548, 1, false, "150", "135"}, {1, 2048, 2048, 2, true, "1000", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("fw %1 X %2 Y %3 unit %4 adjust %5")
                         .arg(c.Firmware)
                         .arg(c.X)
                         .arg(c.Y)
                         .arg(c.Unit)
                         .arg(c.Adjust)
                         .toStdString());
        freshAxes();
        useModel(KvoCompassNr, c.Firmware);
        AngleUnitSetting.Unit = c.Unit;
        ConversionSettings().AngleSwitches.Adjust2D = c.Adjust;
        ConversionSettings().MagneticAxisSettings.Adjust[0] = 10;
        pass->run(7, &ConvertCompassRecord, true, fullP(c.X, c.Y));
        EXPECT_EQ(pass->dat.lines(), (QStringList{QStringLiteral("1\t01.05.24 12:01:00\t20.00\t2.500\t") +
                                                  c.Heading + u'\t' + c.Sector}));
        EXPECT_EQ(stats(3).ValueMax, c.Heading.toInt());
        EXPECT_EQ(stats(4).ValueMax, c.Sector.toInt());
    }
}

// One measurement number and one time step per record, also for the angle-only records.
TEST_F(TiltRecordsTest, CompassRecordAdvancesOnce) {
    useModel(KvoCompassNr, 2);
    interval(false, 0);
    pass->run(7, &ConvertCompassRecord, true,
              cat({fullP(2914, 2548), pair12(1548, 2548), pair12(2914, 2548)}));
    EXPECT_EQ(pass->dat.lines(), (QStringList{"1\t01.05.24 12:01:00\t20.00\t2.500\t330\t315",
                                              "2\t01.05.24 12:02:00\t____\t____\t225\t225",
                                              "3\t01.05.24 12:03:00\t____\t____\t330\t315"}));
    EXPECT_EQ(pass->dab.lines().value(1), QStringLiteral("2\t01.05.24 12:02:00\t____\t____\t1548\t2548"));
    EXPECT_EQ(pass->rec.MeasurementNumber, 3);
}

TEST(CompassHeadingTest, EdgesOfTheFormulas) {
    // xh > 0, yh = 0: 0; xh = 0, yh > 0: 270; xh = 0, yh < 0: 90; xh = yh = 0: 0.
    EXPECT_EQ(CompassHeading(0.5L, 0, false, 0, 0), 0);
    EXPECT_EQ(CompassHeading(0, 0.5L, false, 0, 0), 270);
    EXPECT_EQ(CompassHeading(0, -0.5L, false, 0, 0), 90);
    EXPECT_EQ(CompassHeading(0, 0, false, 0, 0), 0);
    // xh > 0, yh < 0: -arctan(-1) = 45.
    EXPECT_EQ(CompassHeading(0.5L, -0.5L, false, 0, 0), 45);
    // Fixed tilt with pitch = roll = 0 changes nothing.
    EXPECT_EQ(CompassHeading(0.866L, 0.5L, true, 0, 0), 330);
    // Pitch 90: xh = -z (z = sqrt(1 - 0.25 - 0) = 0.866), yh = b = 0 -> 180 - arctan(0) = 180.
    EXPECT_EQ(CompassHeading(0.5L, 0, true, 90, 0), 180);
    EXPECT_EQ(CompassHeadingBelowFw2(0, 5, 1), 0);
    EXPECT_EQ(CompassHeadingBelowFw2(0, -5, 1), 180);
    EXPECT_EQ(CompassHeadingBelowFw2(0, 0, 1), 1000);
    // x < 0: Round(270 - arctan(1)) + 90 = 225 + 90 = 315.
    EXPECT_EQ(CompassHeadingBelowFw2(-5, -5, 1), 315);
    EXPECT_EQ(AdjustHeading(355, 10), 5);
    EXPECT_EQ(AdjustHeading(5, -10), 355);
    EXPECT_EQ(AdjustHeading(360, 0), 360);
}
