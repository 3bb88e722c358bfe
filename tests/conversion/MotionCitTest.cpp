// The conversion reports (.CIT) of the tilt, compass, 3-axis and inner-temperature recorders,
// byte for byte against reports worked by hand line by line from the report rules
// (tests/data/README has the arithmetic of each: totals, memory, statistics). Each conversion
// reuses the records of the recorder's data file fixture (MotionFixtures.h); where a case
// switches on limits or adjustments, its statistics follow the adjusted values.
#include "MotionFixtures.h"

#include "conversion/ConversionSettings.h"
#include "operations/Connect.h"
#include "recorder/Recorder.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <utility>

namespace {

using namespace motionfixture;

class MotionReport : public MotionRecordsTest {
public:
    struct Case {
        const char* Fixture;
        std::function<void(MotionReport&)> Arrange;
    };

    // Each case from a fresh program state.
    void expectReports(std::initializer_list<Case> Cases) {
        for (const Case& c : Cases) {
            SCOPED_TRACE(c.Fixture);
            TearDown();
            SetUp();
            c.Arrange(*this);
            expectReportAsFixture(c.Fixture);
        }
    }

    // Limits as the ID memory gave them: temperature 101..4001, pressure 102..4002, the angle
    // axes 1001..4051, 1002..4052, 1003..4053; every record of the fixtures lies inside them.
    static void useRidLimits() {
        setLimits(DvSourceRid, {{{101, 4001}, {102, 4002}, {1001, 4051}, {1002, 4052}, {1003, 4053}}});
        ConversionSettings().OorRidLimitsAvailable = true;
    }
    // Limits as the backup image gave them, which a conversion prefers: temperature 111..4011,
    // pressure 112..4012, the angle axes 901..4091, 902..4092, 903..4093.
    static void useRbdLimits() {
        setLimits(DvSourceRbd, {{{111, 4011}, {112, 4012}, {901, 4091}, {902, 4092}, {903, 4093}}});
        ConversionSettings().OorRbdLimitsAvailable = true;
    }

private:
    // Minimum and maximum of the temperature, pressure and the three angle axes.
    static void setLimits(uint8_t Source, const std::array<std::pair<uint16_t, uint16_t>, 5>& Limits) {
        const int rows[] = {OorDvChannel::Temp, OorDvChannel::Press, OorDvChannel::Axis1, OorDvChannel::Axis2,
                            OorDvChannel::Axis3};
        for (std::size_t i = 0; i < Limits.size(); ++i) {
            ConversionSettings().DvLimitMin[static_cast<std::size_t>(rows[i])][Source] = Limits[i].first;
            ConversionSettings().DvLimitMax[static_cast<std::size_t>(rows[i])][Source] = Limits[i].second;
        }
    }
};

// Moorlin 3D at firmware 4 with the ID memory's limits and the offsets X +1.5, Y -2.5, Z +0.5
// (the X, Y, Z limit lines, the three offset lines, statistics of the adjusted angles); at
// firmware 3 with the axis circuit correction off (its "Disabled" line, angles 0.05 * raw) and
// the limits of both the backup image and the ID memory (both sets of lines, the backup
// image's used).
// The P&R with the ID memory's limits and pitch +10, roll -3.5 (pitch and roll limit and offset
// lines); the logic P&R's channel cycle (measurements 1, 2 and 4 written and in the
// statistics, 3 an absent channel: 3 saved, 4 read and converted) with the backup image's
// limits. The compass at firmware 2 with the ID memory's limits and the declination +10
// (headings 340 and 235), and at firmware 1 with the backup image's limits and no declination;
// its angle blocks hold all four counters.
TEST_F(MotionReport, TiltAndCompassReportsByteForByte) {
    expectReports({
        {"format5.CIT",
         [](MotionReport& t) {
             t.useMoorlin3D(4);
             useRidLimits();
             CurrentRecorder().RetrieveSwitches.Adjust3D = true;
             ConversionSettings().AngleAxisSettings.Adjust = {1.5L, -2.5L, 0.5L};
             t.writeDad(tilt3DRecords());
         }},
        {"format5-fw3.CIT",
         [](MotionReport& t) {
             t.useMoorlin3D(3);
             useRbdLimits();
             useRidLimits();
             ConversionSettings().MotionSettings.NoAxisTempCorrection = true;
             t.writeDad(tilt3DPolynomialRecord());
         }},
        {"format6.CIT",
         [](MotionReport& t) {
             t.usePressureImage(KvoPRNr, 1);
             useRidLimits();
             CurrentRecorder().RetrieveSwitches.Adjust2D = true;
             ConversionSettings().AngleAxisSettings.Adjust = {10.0L, -3.5L, 0};
             t.writeDad(pitchRollRecords());
         }},
        {"format6-logic.CIT",
         [](MotionReport& t) {
             t.usePressureImage(KvoLogicPRNr, 1);
             useRbdLimits();
             t.writeDad(logicPitchRollCycle());
         }},
        {"format7.CIT",
         [](MotionReport& t) {
             t.usePressureImage(KvoCompassNr, 2);
             useRidLimits();
             CurrentRecorder().RetrieveSwitches.Adjust2D = true;
             ConversionSettings().MagneticAxisSettings.Adjust[0] = 10.0L;
             t.writeDad(compassRecords());
         }},
        {"format7-fw1.CIT",
         [](MotionReport& t) {
             t.usePressureImage(KvoCompassNr, 1);
             useRbdLimits();
             t.writeDad(compassRecords());
         }},
    });
}

// The 3-axis recorders with the records of their data file fixtures: the angle block, the
// compass lines of the magnetometer models (model 19 with both last-heading options, which
// change none of its headings), the X, Y limits and the U, V (model 18) or U, V, W limits;
// statistics of the three angles, the heading and sector, the inclination in channel 8 (models
// 19 and 20) and a field channel without samples. With the user's axis ranges the report names
// them ("New (X,Y)", the user's U, V) and the statistics follow them: the tilt's X range
// 11384..21384 makes record 2 a = (1, 0, 0.866): X -arctan(1 / 0.866) = -49.107, Z
// arctan(0.866) = 40.893; the comp-tilt's U origin 2528 leaves Hx = 0, Hy 0.36: heading 270.
TEST_F(MotionReport, ThreeAxisReportsByteForByte) {
    expectReports({
        {"format9.CIT",
         [](MotionReport& t) {
             t.useMagnetic();
             CurrentRecorder().MagBinTempCorrection = true;
             ConversionSettings().MotionSettings.MagTempCorrectionOn = false;
             ConversionSettings().MotionSettings.KeepHeadingOnBigTilt = true;
             ConversionSettings().MotionSettings.KeepHeadingOnBadG = true;
             t.writeDad(magneticRecords());
         }},
        {"format9-tilt.CIT",
         [](MotionReport& t) {
             t.useThreeAxisRecorder(KvoTiltNr);
             t.writeDad(tiltRecords());
         }},
        {"format9-comptilt.CIT",
         [](MotionReport& t) {
             t.useThreeAxisRecorder(KvoCompTiltNr);
             t.writeDad(compTiltRecord());
         }},
        {"format9-tilt-user.CIT",
         [](MotionReport& t) {
             t.useThreeAxisRecorder(KvoTiltNr);
             CurrentRecorder().RetrieveSwitches.TiltNewOrigin = true;
             ConversionSettings().AngleAxisSettings.UserMin = {11384, 6384, 6384};
             ConversionSettings().AngleAxisSettings.UserMax = {21384, 26384, 26384};
             DeriveAxisOrigins(ConversionSettings().AngleAxisSettings);
             t.writeDad(tiltRecords());
         }},
        {"format9-comptilt-user.CIT",
         [](MotionReport& t) {
             t.useThreeAxisRecorder(KvoCompTiltNr);
             CurrentRecorder().RetrieveSwitches.NewOrigin = true;
             ConversionSettings().MagneticAxisSettings.UserMin = {1528, 1048, 1048};
             ConversionSettings().MagneticAxisSettings.UserMax = {3528, 3048, 3048};
             DeriveAxisOrigins(ConversionSettings().MagneticAxisSettings);
             t.writeDad(compTiltRecord());
         }},
        {"format9-orsolt.CIT",
         [](MotionReport& t) {
             t.useOrsolt();
             ConversionSettings().MotionSettings.AccTempCorrectionChoice = true;
             t.writeDad(levelMagneticRecord());
         }},
    });
}

// The inner-temperature recorders: two measurements each, with temperature, pressure and inner
// temperature statistics and no angle lines.
TEST_F(MotionReport, InnerTemperatureReportsByteForByte) {
    expectReports({
        {"format11.CIT",
         [](MotionReport& t) {
             t.useInnerTempGt();
             t.writeDad(gtRecord());
         }},
        {"format16.CIT",
         [](MotionReport& t) {
             t.useTicRecorder(MoorlinESnr, 1);
             t.writeDad(ticRecord());
         }},
        {"format17.CIT",
         [](MotionReport& t) {
             t.useTd();
             t.writeDad(tdRecords());
         }},
    });
}

} // namespace
