// The tilt, compass, 3-axis and inner-temperature formats end to end through ConvertData: the
// data and raw-value files, the companions and angle files (and the raw listing of the
// one-line-a-record recorders) of a small raw file, byte for byte, against files made by hand
// from the header rules and the conversion formulas (tests/data/README: format5* to format17*).
// The set-ups and records are those of MotionFixtures.h.
#include "MotionFixtures.h"

#include "conversion/ConversionSettings.h"
#include "core/Formatting.h"
#include "operations/Connect.h"
#include "recorder/Recorder.h"

#include <QFile>

#include <utility>

namespace {

using namespace motionfixture;

class MotionFilesTest : public MotionRecordsTest {};

} // namespace

// Model 8 at firmware 4 (format 5), X and Z with 1 decimal, Y with 2: first group (T1, Z),
// angle group (Y, X); angle = arcsin((count - 2048) / 1000) + 90:
//   X 2548, Y 2048, Z 1548 -> 120.0, 90.00, 60.0;   X 2048, Y 2548, Z 2048 -> 90.0, 120.00, 90.0.
TEST_F(MotionFilesTest, Format5FilesByteForByte) {
    useMoorlin3D(4);
    writeDad(tilt3DRecords());
    ASSERT_TRUE(convert());
    EXPECT_EQ(ConversionResults().ConversionFormat, 5);
    expectFilesAsFixtures(QStringLiteral("format5."), {"DAT", "DAB", "DAC"});
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("BPD")))); // the recorder keeps no data set
}

// The out-of-range report of format 5 (tests/data/README: format5.OOR): full-scale angle limits
// 1..4094, axis 2's unit limits 100..180, no corrections; one record (T1, Z) = (960, 0),
// (Y, X) = (2048, 4095):
//   X 4095 > 4094: DV line; s = 2047 / 1000 held to 1 -> 180, within 0..180;
//   Y 2048 -> 90, below 100: UV line "90.00";   Z 0 < 1: DV line; s held to -1 -> 0, in range.
// Summary: temperature, then X-, Y- and Z-angle blocks (no pressure channel).
TEST_F(MotionFilesTest, Format5OutOfRangeReportByteForByte) {
    ImageBuilder b = useRecorder(Moorlin3DNr, 4);
    useImage(b);
    ConversionSettings().UvLimits[OorUvChannel::Axis2] = {100, 180};
    writeDad(groups({{960, 0}, {2048, 4095}}));
    ASSERT_TRUE(convert());
    expectOorAsFixture(QStringLiteral("format5.OOR"));
}

// Below firmware 4 each axis goes through its own polynomials: angle 0.05 * c (X at 270, Y at
// 210, Z at 150), the temperature correction c = raw - (2 T - 2 Tref) with the reference code
// 640 of each axis (X at 450, Y at 390, Z at 330): Tref = -10 + 640 / 32 = 10 °C, T = 20 °C, so
// c = raw - 20: X 2000 -> 1980 -> 99.0, Y 1000 -> 980 -> 49.00, Z 3000 -> 2980 -> 149.0.
TEST_F(MotionFilesTest, Format5PolynomialFilesByteForByte) {
    useMoorlin3D(3);
    writeDad(tilt3DPolynomialRecord());
    ASSERT_TRUE(convert());
    EXPECT_EQ(ConversionResults().ConversionFormat, 5);
    EXPECT_EQ(presenter->CallCount(), 0u);
    expectFilesAsFixtures(QStringLiteral("format5-fw3."), {"DAT", "DAB", "DAC"});
    expectQuietOor({"Temperature", "", "X-angle", "Y-angle", "Z-angle"});
}

// Model 11 (format 6): pitch = -arcsin((X - 2048) / 1000), roll likewise from Y:
//   X 2548 -> -30.00, Y 1648 -> arcsin(-0.4) = -23.578 -> 23.58; X 4000 -> s 1.952 held to 1
//   -> -90.00, Y 2048 -> 0.00.
TEST_F(MotionFilesTest, Format6FilesByteForByte) {
    usePressureImage(KvoPRNr, 1);
    writeDad(pitchRollRecords());
    ASSERT_TRUE(convert());
    EXPECT_EQ(ConversionResults().ConversionFormat, 6);
    expectFilesAsFixtures(QStringLiteral("format6."), {"DAT", "DAB", "DAC", "BPD"});
}

// The logic P&R (model 14) writes format-6 records in its channel cycle: the record of channel
// 8 before the first channel-flag byte, then the flag byte 0b101 and one record for channel 1
// and one for channel 3; the absent channels take their number and minute:
//   1: format6's first record;  2: X 4000 -> -90.00, Y 2048 -> 0.00;
//   4: T 1120 -> 25.00, P 1536 / 512 = 3.000, X 2048 -> 0.00, Y 2448 -> -arcsin(0.4) = -23.58.
TEST_F(MotionFilesTest, Format6LogicChannelsFilesByteForByte) {
    usePressureImage(KvoLogicPRNr, 1);
    writeDad(logicPitchRollCycle());
    ASSERT_TRUE(convert());
    EXPECT_EQ(ConversionResults().ConversionFormat, 6);
    expectFilesAsFixtures(QStringLiteral("format6-logic."), {"DAT", "DAB", "DAC", "BPD"});
    expectQuietOor({"Temperature", "", "Pressure", "", "X-angle", "Y-angle"});
}

// The end of a memory bank next to a channel-flag byte. The logic P&R's first bank ends at count
// F - 2 with F = 32418 (firmware 1) or 65186 (from firmware 3, the 64K map); the two bank-end
// bytes (here 170 and 85) follow the byte at count F - 2, whether that is a flag byte (not the
// first channel's group: they must not be read as its bytes) or a record's last byte. The
// memory: channel 8's record (6 bytes), cycles of the flag byte 1 and channel 1's record
// (7 bytes; in the first case the first cycle is 3, channels 1 and 2, 13 bytes):
//   flag byte at F - 2, firmware 1: 6 + 13 + 4628 x 7 = 32415 bytes before it; measurements
//     1 + 8 + 4628 x 8 = 37033
//   flag byte at F - 2, firmware 3: 6 + 9311 x 7 = 65183 bytes; measurements 1 + 9311 x 8 = 74489
//   record ending at F - 2, firmware 1: 6 + 4630 x 7 = 32416 bytes; measurements 1 + 4630 x 8 =
//     37041
// then the flag byte 1 and the bank-end bytes in their order and channel 1's record (1120, 1536)
// + (2048, 2448): measurement 37034 (74490, 37042), 25.00 °C, 3.000 bar, pitch 0.00, roll -23.58
// (as format6-logic). Its time: 12:01:00 + 37033 min = + 25 d 17 h 13 min -> 27.05.24 05:14:00;
// + 74489 min = + 51 d 17 h 29 min -> 22.06.24 05:30:00; + 37041 min = + 25 d 17 h 21 min ->
// 27.05.24 05:22:00.
// The listing (tests/data/README: format6-logic.DAC): the bank-end bytes and the end mark close
// the open line, of the flag byte or of the record, then the section line of bank 2. After a
// flag byte the record's groups stand on a line of their own; after a record the flag byte's line
// end leaves an empty line, then the flag byte's line (position 32416 + 2 + 1 = 32419) takes the
// record's groups.
TEST_F(MotionFilesTest, Format6LogicBankEndNextToAFlagByte) {
    struct Case {
        uint8_t Firmware;
        bool FlagEndsBank;
        int Cycles;
        const char* LastLine;
        const char* ListingTail;
    };
    for (const Case& c : {Case{1, true, 4628, "37034\t27.05.24 05:14:00\t25.00\t3.000\t0.00\t-23.58",
                               "    192   0  83    160   0 143\r\n"
                               "\t      1\t37033   32416    170     85  ------------\r\n"
                               "------------  2  -----------------------------------\r\n"
                               "     96   0 100      0 144 152"},
                          Case{3, true, 9311, "74490\t22.06.24 05:30:00\t25.00\t3.000\t0.00\t-23.58",
                               "    192   0  83    160   0 143\r\n"
                               "\t      1\t74489   65184    170     85  ------------\r\n"
                               "------------  2  -----------------------------------\r\n"
                               "     96   0 100      0 144 152"},
                          Case{1, false, 4630, "37042\t27.05.24 05:22:00\t25.00\t3.000\t0.00\t-23.58",
                               "    192   0  83    160   0 143    170     85  ------------\r\n"
                               "------------  2  -----------------------------------\r\n"
                               "\r\n"
                               "\t      1\t37041   32419     96   0 100      0 144 152"}}) {
        SCOPED_TRACE(QStringLiteral("firmware %1, %2")
                         .arg(c.Firmware)
                         .arg(c.FlagEndsBank ? "flag byte" : "record")
                         .toStdString());
        ImageBuilder b = usePressureRecorder(KvoLogicPRNr, c.Firmware);
        useImage(b);
        std::vector<uint8_t> d = groups({{960, 1280}, {2548, 1648}});
        const auto record = groups({{960, 1280}, {4000, 2048}});
        if (c.FlagEndsBank && c.Firmware == 1) {
            d.push_back(0b11);
            d.insert(d.end(), record.begin(), record.end());
            d.insert(d.end(), record.begin(), record.end());
        }
        for (int i = 0; i < c.Cycles; ++i) {
            d.push_back(1);
            d.insert(d.end(), record.begin(), record.end());
        }
        if (c.FlagEndsBank)
            d.insert(d.end(), {1, 170, 85});
        else
            d.insert(d.end(), {170, 85, 1});
        const auto last = groups({{1120, 1536}, {2048, 2448}});
        d.insert(d.end(), last.begin(), last.end());
        writeDad(d);
        ASSERT_TRUE(convert());
        ASSERT_FALSE(dataLines(QStringLiteral("DAT")).isEmpty());
        EXPECT_EQ(dataLines(QStringLiteral("DAT")).last(), QString::fromUtf8(c.LastLine));
        const QByteArray listing = ReadFileBytes(path(QStringLiteral("DAC")));
        EXPECT_TRUE(listing.endsWith(c.ListingTail)) << listing.right(300).toStdString();
    }
}

// The out-of-range report of format 6 (tests/data/README: format6.OOR): full-scale angle
// limits 1..4094, the pitch's unit limits 70..180 on the angle + 90 scale, no corrections.
//   1: X 4095 > 4094: DV line, s 2.047 held to 1 -> -90.00, tested 0 < 70: UV line "-90.00";
//   2: X 2548 -> -30.00, tested 60 < 70: UV line "-30.00"; Y 0 < 1: DV line, s -2.048 held to
//      -1 -> roll 90.00, tested 180 within the default 0..180 of axis 2.
// Summary: temperature and pressure blocks empty, X-angle DV 1 and UV 2, Y-angle DV 1.
TEST_F(MotionFilesTest, Format6OutOfRangeReportByteForByte) {
    usePressureImage(KvoPRNr, 1);
    ConversionSettings().UvLimits[OorUvChannel::Axis1] = {70, 180};
    writeDad(groups({{960, 1280}, {4095, 1648}, {960, 1280}, {2548, 0}}));
    ASSERT_TRUE(convert());
    expectOorAsFixture(QStringLiteral("format6.OOR"));
}

// Model 12 at firmware 2 (format 7), no tilt compensation, eight sectors: a = (X - 2048) / 1000,
// b = (Y - 2048) / 1000:
//   X 2914, Y 2548: a 0.866, b 0.5, both > 0: 360 - arctan(0.5 / 0.866) = 329.9993 -> 330, "315"
//   X 1548, Y 2548: a < 0: 180 - arctan(0.5 / -0.5) = 225, "225" (203 < 225 <= 246).
// Firmware 1, x = X - 2048, y = Y - 2048, span ratio 1:
//   (866, 500): x > 0: Round(90 - arctan(500 / 866)) + 90 = Round(59.9993) + 90 = 150, "135"
//   (-500, 500): x < 0: Round(270 - arctan(-1)) + 90 = 315 + 90 = 405 -> 45, "45".
TEST_F(MotionFilesTest, Format7FilesByteForByte) {
    for (const auto& [firmware, prefix] :
         {std::pair{uint8_t{2}, "format7."}, std::pair{uint8_t{1}, "format7-fw1."}}) {
        SCOPED_TRACE(prefix);
        usePressureImage(KvoCompassNr, firmware);
        writeDad(compassRecords());
        ASSERT_TRUE(convert());
        EXPECT_EQ(ConversionResults().ConversionFormat, 7);
        expectFilesAsFixtures(QString::fromLatin1(prefix), {"DAT", "DAB"});
        expectFilesAsFixtures(QStringLiteral("format7."), {"DAC", "BPD"});
        expectQuietOor({"Temperature", "", "Pressure", "", "X-angle", "Y-angle"}, true);
    }
}

// The compass's out-of-range report (tests/data/README: format7.OOR): its axes are DV-tested
// only, so X 4095 (> 4094) and Y 0 (< 1) give one "Compass-X" and one "Compass-Y" DV line and
// the X- and Y-angle blocks of the summary hold their two DV lines alone.
TEST_F(MotionFilesTest, Format7OutOfRangeReportByteForByte) {
    usePressureImage(KvoCompassNr, 2);
    writeDad(groups({{960, 1280}, {4095, 2548}, {960, 1280}, {1548, 0}}));
    ASSERT_TRUE(convert());
    expectOorAsFixture(QStringLiteral("format7.OOR"));
}

// Model 1 at firmware 1 (format 11): pairs (T2, T1) = (1280, 960), (P2, P1) = (1536, 1280),
// (Ti2, Ti1) = (1120, 960), the first sample in the high nibbles; inner temperature
// -10 + code / 32 (register 270), the pressure's reference code 960 on that scale (20 °C):
//   1: T 20.00, P 1280 / 512 = 2.500, Ti 20.00;   2: T 30.00, P 1536 / 512 = 3.000, Ti 25.00.
// The pressure's reference set is a constant, so its temperature correction is 0: BPD rows
// (Pcorbin, Pcorbin - P) = (1280, 0) and (1536, 0) (the recorder has no BPI or VOH set).
TEST_F(MotionFilesTest, Format11FilesByteForByte) {
    useInnerTempGt();
    writeDad(gtRecord());
    ASSERT_TRUE(convert());
    EXPECT_EQ(ConversionResults().ConversionFormat, 11);
    expectFilesAsFixtures(QStringLiteral("format11."), {"DAT", "DAB", "DAC", "BPD"});
    expectQuietOor({"Temperature", "", "Pressure"});
}

// Model 19 at firmware 5 (format 9, signed magnetometer axes), field reference 50000 nT, the
// magnetic temperature correction in the recorder but off for the run (an empty .BMD).
// Record 1, level: accelerometer (16384, 16384, 26384) -> a = (0, 0, 1) g: angles 0, 0, 90;
//   9.8222812 m/s² -> "9.82"; TNR 1000, |d| 10000, mg 0 0 1000, d 0 0 10000.
//   Magnetometer 0x01E0, 0xFE98, 0xFD44 = 480, -360, -700 -> counts 2528, 1688, 1348; V and W
//   change sign: n = (0.48, 0.36, 0.70), Bn = sqrt(0.85) = 0.92195 -> 922, |d| 922; Hx 0.48,
//   Hy 0.36, Hh 0.6; heading 360 - arctan(0.36 / 0.48) = 323.13 -> 323, sector "315";
//   inclination arccos(0.6 / 0.92195) = 49.4 -> 49; F = 0.92195 * 50000 = 46097.7: DAT Floor
//   46097, MAG 46098 24000 18000 35000.
// Record 2, tilted: accelerometer (21384, 16384, 25044) -> a = (0.5, 0, 0.866):
//   X -arctan(0.5 / 0.866) = -30.00, Y 0.00, Z arctan(0.866 / 0.5) = 60.00, sum 90 (rule idle);
//   total sqrt(0.999956) = 0.99998 g -> 9.82, 0.5 g -> 4.91, 0.866 g -> 8.51; TNR 1000,
//   sqrt(5000² + 8660²) = 9999.8 -> 10000, mg 500 0 866, d 5000 0 8660.
//   Magnetometer at the origins (words 0): every component 0, heading 0, which the round-off
//   with window 0 after the last heading 323 (>= 180) makes 360, sector "0"; inclination 0.
// A90: X Y Z Xc Yc Zc Sum SumCor as whole numbers.
TEST_F(MotionFilesTest, Format9FilesByteForByte) {
    useMagnetic();
    CurrentRecorder().MagBinTempCorrection = true;
    ConversionSettings().MotionSettings.MagTempCorrectionOn = false;
    writeDad(magneticRecords());
    ASSERT_TRUE(convert());
    EXPECT_EQ(ConversionResults().ConversionFormat, 9);
    EXPECT_EQ(presenter->CallCount(), 0u);
    expectFilesAsFixtures(QStringLiteral("format9."),
                          {"DAT", "DAB", "DAC", "TNR", "ACC", "MNR", "MHN", "MAG", "BMD", "A90", "BPD"});
}

// A full three-axis record writes its temperature and pressure out-of-range lines once
// (tests/data/README: format9.OOR): T 2240 -> -10 + 2240 / 32 = 60.00 above 55 gives one UV
// line and one count; the summary has the temperature and pressure blocks alone.
TEST_F(MotionFilesTest, Format9OutOfRangeReportByteForByte) {
    useMagnetic();
    writeDad(join({groups({{2240, 1280}}), words({16384, 16384, 26384, 0x01E0, 0xFE98, 0xFD44})}));
    ASSERT_TRUE(convert());
    expectOorAsFixture(QStringLiteral("format9.OOR"));
}

// The Kvo comp-tilt (model 18, firmware 4): two magnetometer axes, unsigned, and the third
// component from the total of 1: one level record (accelerometer as format9's record 1),
// words U 2528, V 2408 -> n = (0.48, 0.36), nW = sqrt(|1 - (0.2304 + 0.1296)|) = 0.8 (the Z
// angle 90 is not below -15), dW = 0.8 / 0.001 = 800: |d| = sqrt(480² + 360² + 800²) = 1000,
// Bn = 1 (MNR 1000 1000 480 360 800 480 360 800); level: Hx 0.48, Hy 0.36, Hh 0.6 (MHN 600 480
// 360), heading 360 - arctan(0.75) = 323.13 -> 323, sector "315"; the field on the constant
// reference 52379 nT: 52379, 0.48 x 52379 = 25141.92 -> 25142, 18856.44 -> 18856, 41903.2 ->
// 41903. No inclination or field column in the DAT; no BMD.
TEST_F(MotionFilesTest, Format9TwoMagnetometerAxesFilesByteForByte) {
    useThreeAxisRecorder(KvoCompTiltNr);
    writeDad(compTiltRecord());
    ASSERT_TRUE(convert());
    EXPECT_EQ(ConversionResults().ConversionFormat, 9);
    EXPECT_EQ(presenter->CallCount(), 0u);
    expectFilesAsFixtures(QStringLiteral("format9-comptilt."),
                          {"DAT", "DAB", "DAC", "TNR", "ACC", "MNR", "MHN", "MAG", "A90", "BPD"});
    expectQuietOor({"Temperature", "", "Pressure"});
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("BMD"))));
}

// The Kvo Orsolt (model 20): signed axes, the origins corrected for the temperature (zero
// correction sets: no shift, BMD 480 360 700 0 0 0) and the field from its own polynomials of
// the counts, here 25 nT a count from 2048 (690, 750, 810): U 2528 -> 12000, V 1688 -> -9000,
// W 1348 -> -17500, total sqrt(12000² + 9000² + 17500²) = sqrt(531250000) = 23048.86: MAG
// 23049, DAT Floor 23048. The normalised values, heading, sector and inclination as format9's
// record 1. The acceleration differences chosen: a .BAD with its header alone.
TEST_F(MotionFilesTest, Format9FieldPolynomialsFilesByteForByte) {
    useOrsolt();
    ConversionSettings().MotionSettings.AccTempCorrectionChoice = true;
    writeDad(levelMagneticRecord());
    ASSERT_TRUE(convert());
    EXPECT_EQ(ConversionResults().ConversionFormat, 9);
    EXPECT_EQ(presenter->CallCount(), 0u);
    expectFilesAsFixtures(QStringLiteral("format9-orsolt."), {"DAT", "DAB", "DAC", "TNR", "ACC", "MNR", "MHN",
                                                              "MAG", "BMD", "BAD", "A90", "BPD"});
    expectQuietOor({"Temperature", "", "Pressure"});
}

// The Kvo tilt (model 17, firmware 4) reads the accelerometer alone: the two records above
// without their magnetometer groups give the same angles, TNR, ACC and A90 rows.
TEST_F(MotionFilesTest, Format9AccelerometerOnlyFilesByteForByte) {
    useThreeAxisRecorder(KvoTiltNr);
    writeDad(tiltRecords());
    ASSERT_TRUE(convert());
    EXPECT_EQ(ConversionResults().ConversionFormat, 9);
    EXPECT_EQ(presenter->CallCount(), 0u);
    expectFilesAsFixtures(QStringLiteral("format9-tilt."), {"DAT", "DAB", "DAC", "TNR", "ACC", "A90", "BPD"});
    expectQuietOor({"Temperature", "", "Pressure"});
    for (const char* ext : {"MNR", "MHN", "MAG", "BMD"})
        EXPECT_FALSE(QFile::exists(path(QString::fromLatin1(ext)))) << ext;
}

// Model 30 (format 16) with its tic constants: Ttic and Ptic 0 (no inner-temperature
// correction), Ti -10 + code / 32 (190), Paine a5 14.5037744 psi a volt = 1 bar a volt (250),
// T2ohm ohm = code / 2 (340), P2volt 0.001 V a code (380), Pt1000 -250 + ohm / 4 (400); pairs
// (T2, T1), (P2, P1), (Ti2, Ti1), the first measurement in the high nibbles:
//   1: T 2160 -> 1080 ohm -> 20.00, P 2500 -> 2.5 V -> 2.500 bar, Ti 960 -> 20.00; BTD 2160 0
//   2: T 2240 -> 1120 ohm -> 30.00, P 3000 -> 3.000 bar, Ti 1120 -> 25.00; BTD 2240 0.
// With Ptic 0 the corrected pressure count is the raw one: BPD and BPI rows (2500, 0) and
// (3000, 0); VOH rows (ohm, volt) = (1080, 2.5) and (1120, 3.0).
// The Moorlin GT from firmware 2 keeps the same sets at the same registers; it has a BPD set
// alone.
TEST_F(MotionFilesTest, Format16FilesByteForByte) {
    struct Case {
        TLoggerType Model;
        uint8_t Firmware;
        const char* Prefix;
    };
    // The GT first: the ES's BPI and VOH would stay in the folder.
    for (const Case& c : {Case{MoorlinGTnr, 2, "format16-gt."}, Case{MoorlinESnr, 1, "format16."}}) {
        SCOPED_TRACE(c.Prefix);
        useTicRecorder(c.Model, c.Firmware);
        writeDad(ticRecord());
        ASSERT_TRUE(convert());
        EXPECT_EQ(ConversionResults().ConversionFormat, 16);
        EXPECT_EQ(presenter->CallCount(), 0u);
        expectFilesAsFixtures(QString::fromLatin1(c.Prefix), {"DAT", "DAB", "BTD", "BPD"});
        expectFilesAsFixtures(QStringLiteral("format16."), {"DAC"});
        expectQuietOor({"Temperature", "", "Pressure"});
        if (c.Model == MoorlinESnr) {
            expectFilesAsFixtures(QStringLiteral("format16."), {"BPI", "VOH"});
        } else {
            EXPECT_FALSE(QFile::exists(path(QStringLiteral("BPI"))));
            EXPECT_FALSE(QFile::exists(path(QStringLiteral("VOH"))));
        }
    }
}

// Model 31 (format 17), its start in registers 24..29 (01.05.24 12:01:00) and a 60-second word
// interval; words Ti, T, P; temperature and pressure as format6, Ti -10 + code / 32 (770), the
// tic sets 0:
//   1: 960, 960, 1280 -> T 20.00, P 2.500, Ti 20.00; BTD 960 0
//   2: 1120, 1280, 1536 -> T 30.00, P 3.000, Ti 25.00; BTD 1280 0.
// The reference set of the pressure is a constant (c1..c5 0) and the tic sets 0, so neither
// correction moves the count: BPD rows (CorrP, CorrP - P) and BPI rows (Ti-corrected count,
// its difference) both (1280, 0) and (1536, 0); no VOH set.
TEST_F(MotionFilesTest, Format17FilesByteForByte) {
    useTd();
    writeDad(tdRecords());
    ASSERT_TRUE(convert());
    EXPECT_EQ(ConversionResults().ConversionFormat, 17);
    EXPECT_EQ(presenter->CallCount(), 0u);
    expectFilesAsFixtures(QStringLiteral("format17."), {"DAT", "DAB", "BTD", "DAC", "BPD", "BPI"});
    expectQuietOor({"Temperature", "", "Pressure"});
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("VOH"))));
}
