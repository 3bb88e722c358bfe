/*
 * Feeds hand-made answer bytes to an online run and compares the listed lines and the finished
 * files with exact text, without a recorder or a window. A run takes its setup on construction,
 * then goes through Start with file names and header lines, AddSample or AddFailure for each poll,
 * and Finish, after which the files are read. The shared setup has round coefficients, so expected
 * values can be worked out by hand. The last test needs no run: it checks the rules for polling,
 * RAM clearing and column labels directly.
 */
#include "live/OnlineMeasurement.h"

#include "recorder/CalibRanges.h"
#include "support/TestFiles.h"
#include "recorder/Recorder.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Day, month, hour, minute and second are all different (4, 3, 5, 6, 7), so swapped fields show up
// in the expected text.
const TDateTime t0 = EncodeDate(2026, 3, 4) + EncodeTime(5, 6, 7, 0);
// A TDateTime counts days, so a second has to be added as a fraction of one.
const TDateTime oneSecond = EncodeTime(0, 0, 1, 0);

// Temperature -10 + 0.01 x (code 3500 is 25 °C); pressure reference code 3000 (20 °C) with
// correction c1 2, PressCoeffs -1 + 0.002 r; at 25 °C, r = raw + 40 - 50.
TOnlineRunSetup setup(TOnlineRoutine r) {
    TOnlineRunSetup s;
    s.Routine = r;
    s.Units.TempUnit = 0;
    s.Units.TempDecimals = 2;
    s.Units.PressUnit = 0;
    s.Units.PressDecimals = 3;
    s.Units.AngleDecimals = 1;
    // Separators and patterns are fixed here so that the expected text does not depend on the
    // machine's locale.
    s.Format.DecimalSeparator = u'.';
    s.Format.Settings.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    s.Format.Settings.DateSeparator = u'.';
    s.Format.Settings.LongTimeFormat = QStringLiteral("hh:nn:ss");
    s.Calibration.TempCoeffs[0] = -10;
    s.Calibration.TempCoeffs[1] = 0.01L;
    // The correction is c1 times the distance from the reference temperature: at 25 °C, raw 1010
    // becomes 1010 + 2 x 20 - 2 x 25 = 1000, and -1 + 0.002 x 1000 = 1 bar.
    s.Calibration.PressTrefCoeffs[0] = 3000;
    s.Calibration.PressTrefCoeffs[1] = 2;
    s.Calibration.PressCoeffs[0] = -1;
    s.Calibration.PressCoeffs[1] = 0.002L;
    s.Firmware = 4;
    return s;
}

class OnlineRunTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override { ResetCalibRanges(); }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

// Good samples and failures have separate counters: the sequence good, failed, failed, good is
// listed as 1, 1, 2, 2.
TEST_F(OnlineRunTest, TempDepthNumbersGoodSamplesAndFailuresApartAndPacksRawBytes) {
    TOnlineRun run(setup(TOnlineRoutine::TempDepth));
    const TOnlineFileNames names{path("0T0123.ONL"), path("0T0123.DAD")};
    ASSERT_TRUE(run.Start(names, {QStringLiteral("#H")}));
    bool ok = false;
    // T 3500 = 0x0DAC (25 °C), P 1010 = 0x03F2: r = 1000, 1 bar.
    const uint8_t a1[] = {0xAC, 0x0D, 0xF2, 0x03};
    EXPECT_EQ(run.AddSample(a1, t0, ok), QStringLiteral("1\t\t05:06:07\t  25.00\t1.000"));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(run.LastPollGood());
    EXPECT_EQ(run.AddFailure(), QStringLiteral("1\tCom. Fault."));
    EXPECT_FALSE(run.LastPollGood());
    // A short answer is a failure too, never half a sample.
    EXPECT_EQ(run.AddSample(std::span(a1, 3), t0 + oneSecond, ok), QStringLiteral("2\tCom. Fault."));
    // T 3000 (20 °C), P 1020: r = 1020 + 40 - 40 = 1020, 1.04 bar.
    const uint8_t a2[] = {0xB8, 0x0B, 0xFC, 0x03};
    EXPECT_EQ(run.AddSample(a2, t0 + 2 * oneSecond, ok), QStringLiteral("2\t\t05:06:09\t  20.00\t1.040"));
    EXPECT_TRUE(run.Finish());
    // Failures are listed but not written, so the numbers in the file run on without a gap. The
    // file adds the date, which the listed line leaves out.
    EXPECT_EQ(ReadFileBytes(names.Onl), QByteArray("#H\r\n"
                                                   "    1\t04.03.2026 05:06:07\t  25.00\t1.000\r\n"
                                                   "    2\t04.03.2026 05:06:09\t  20.00\t1.040\r\n"));
    // 0xAC = 172, 0xF2 = 242, (0x3 shl 4) or 0xD = 61; 0xB8 = 184, 0xFC = 252, (0x3 shl 4) or 0xB = 59.
    EXPECT_EQ(ReadFileBytes(names.Dad), QByteArray("172\r\n242\r\n61\r\n184\r\n252\r\n59\r\n"));
}

TEST_F(OnlineRunTest, RawCodesWhenViewedAsBin) {
    struct Row {
        TOnlineRoutine routine;
        std::vector<uint8_t> answer;
        QString line;
    };
    // Codes are low byte first, 0x0DAC = 3500. The one- and two-channel routines write them
    // unpadded, the CTD in width 7.
    const Row rows[] = {
        {TOnlineRoutine::Temp, {0xAC, 0x0D}, QStringLiteral("    1\t04.03.2026 05:06:07\t3500")},
        {TOnlineRoutine::TempDepth, {0xAC, 0x0D, 0xF2, 0x03}, QStringLiteral("    1\t04.03.2026 05:06:07\t3500\t1010")},
        {TOnlineRoutine::Ctd,
         {0xAC, 0x0D, 0xF2, 0x03, 0x07, 0x00},
         QStringLiteral("    1\t04.03.2026 05:06:07\t   3500\t   1010\t      7")},
        // 3D ignores the option: converted values (see below for the angles).
    };
    for (const Row& r : rows) {
        TOnlineRunSetup s = setup(r.routine);
        s.Units.AsBin = true;
        TOnlineRun run(s);
        const QString onl = path("bin.ONL");
        // All rows share one file name. A file left from the previous row would be kept as
        // 1-bin.ONL, so both names are cleared to give each run the same start.
        QFile::remove(onl);
        ASSERT_TRUE(run.Start({onl, QString()}, {QStringLiteral("#H")}));
        bool ok = false;
        run.AddSample(r.answer, t0, ok);
        ASSERT_TRUE(run.Finish());
        EXPECT_EQ(ReadFileBytes(onl), QByteArray("#H\r\n") + r.line.toLatin1() + "\r\n");
        QFile::remove(path("1-bin.ONL"));
    }
}

// At 12 bits a code, three channels take four and a half bytes, so only a pair of samples fills
// whole bytes: nine of them. A single sample has to wait for its partner.
TEST_F(OnlineRunTest, CtdWritesTheCountAsIntegerAndLeavesAnOddLastSampleOutOfTheRawFile) {
    TOnlineRun run(setup(TOnlineRoutine::Ctd));
    const TOnlineFileNames names{path("0K0001.ONL"), path("0K0001.DAD")};
    ASSERT_TRUE(run.Start(names, {QStringLiteral("#H")}));
    bool ok = false;
    // The last word, 0x0456 = 1110, is expected back as the plain count in width 7, while
    // temperature and pressure are converted.
    const uint8_t a[] = {0xAC, 0x0D, 0xF2, 0x03, 0x56, 0x04};
    EXPECT_EQ(run.AddSample(a, t0, ok), QStringLiteral("1\t\t05:06:07\t  25.00\t1.000\t   1110"));
    run.AddSample(a, t0, ok);
    run.AddSample(a, t0, ok);
    ASSERT_TRUE(run.Finish());
    // Two samples packed (nine lines), the third held back.
    EXPECT_EQ(ReadFileBytes(names.Dad).count('\n'), 9);
}

TEST_F(OnlineRunTest, ThreeDAnglesAndMemo) {
    // The angle is 90° plus the arcsine of the distance from the origin over half the range: (1500
    // - 2000) / 1000 = -0.5 gives 60°, and 2500 gives 120°. The setup's firmware 4 selects these
    // axis counts.
    for (int i = 0; i < 3; ++i) {
        CurrentRecorder().AxisMin[std::size_t(i)] = 1000;
        CurrentRecorder().AxisMax[std::size_t(i)] = 3000;
        CurrentRecorder().AxisOrigin[std::size_t(i)] = 2000;
    }
    TOnlineRun run(setup(TOnlineRoutine::ThreeD));
    ASSERT_TRUE(run.Start({path("T.ONL"), QString()}, {QStringLiteral("#H")}));
    bool ok = false;
    // T 3500, Z 1500 (60°), Y 2000 (90°), X 2500 (120°).
    const uint8_t a[] = {0xAC, 0x0D, 0xDC, 0x05, 0xD0, 0x07, 0xC4, 0x09};
    // The answer brings Z, Y, X after the temperature, but both outputs show X, Y, Z. Three
    // different angles make a wrong order visible.
    EXPECT_EQ(run.AddSample(a, t0, ok),
              QStringLiteral("1          ") + QStringLiteral("  25.00") + QStringLiteral("         ") +
                  QStringLiteral("  120.0") + QStringLiteral("       ") + QStringLiteral("   90.0") +
                  QStringLiteral("      ") + QStringLiteral("   60.0"));
    ASSERT_TRUE(run.Finish());
    EXPECT_EQ(ReadFileBytes(path("T.ONL")), QByteArray("#H\r\n    1\t04.03.2026 05:06:07\t  25.00\t  120.0\t   90.0\t   60.0\r\n"));
}

TEST_F(OnlineRunTest, MoorlinCtdColumnsInFileOrder) {
    TOnlineRunSetup s = setup(TOnlineRoutine::MoorlinCtd);
    // Firmware 5 sends based words: temperature 0 and pressure 8192 each come back 25000 higher.
    // Firmware 6 sends plain ones, so the expected numbers hold for this setting only.
    s.Firmware = 5;
    TOnlineRun run(s);
    ASSERT_TRUE(run.Start({path("0M.ONL"), path("0M.DAD")}, {QStringLiteral("#H")}));
    bool ok = false;
    // Ti 0x1234 = 4660, T 0 -> 25000, C 0x8000 -> 0, Cr 0xFFFF -> 0, P 0x2000 -> 33192.
    const uint8_t a[] = {0x34, 0x12, 0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0x00, 0x20};
    // The list keeps the order of the answer (Ti, T, C, Cr, P), while the file below has T, P, C,
    // Ti, Cr.
    EXPECT_EQ(run.AddSample(a, t0, ok),
              QStringLiteral("1               05:06:07     4660   25000       0       0   33192"));
    ASSERT_TRUE(run.Finish());
    EXPECT_EQ(ReadFileBytes(path("0M.ONL")), QByteArray("#H\r\n    1\t04.03.2026 05:06:07\t25000\t33192\t0\t4660\t0\r\n"));
    EXPECT_EQ(ReadFileBytes(path("0M.DAD")), QByteArray()); // created, left empty
}

TEST(OnlineRunRulesTest, PollSpecsRamClearAndLabels) {
    // The three probes pin the limit from both sides, 549 and 550 for model 0, and show that model
    // 2 keeps the acknowledgement even at 100.
    EXPECT_EQ(OnlinePollSpec(TOnlineRoutine::Temp, 0, 549).NoAck, true);
    EXPECT_EQ(OnlinePollSpec(TOnlineRoutine::Temp, 0, 550).NoAck, false);
    EXPECT_EQ(OnlinePollSpec(TOnlineRoutine::Temp, 2, 100).NoAck, false);
    const TOnlinePollSpec ctd = OnlinePollSpec(TOnlineRoutine::Ctd, 6, 1);
    EXPECT_EQ(ctd.Command, 2);
    EXPECT_EQ(ctd.AnswerBytes, 6u);
    EXPECT_TRUE(ctd.ForceWait);
    const TOnlinePollSpec m = OnlinePollSpec(TOnlineRoutine::MoorlinCtd, 25, 1);
    // The period is zero because the 2400 ms wait for the data already paces the polls.
    EXPECT_EQ(m.PeriodMs, 0u);
    EXPECT_EQ(m.DataDelayMs, 2400u);
    EXPECT_EQ(OnlinePollSpec(TOnlineRoutine::ThreeD, 8, 1).PeriodMs, 2000u);

    // Walks through the unmarked models too, such as 4, 8 and 22 to 24, so a range widened by
    // mistake fails with the model's number.
    for (int model = 0; model <= 35; ++model) {
        const bool marked = (model >= 1 && model <= 3) || model == 5 || model == 6 || model == 7 ||
                            (model >= 9 && model <= 21) || model == 25 || (model >= 30 && model <= 32);
        EXPECT_EQ(OnlineClearsRam(TOnlineRoutine::TempDepth, model), marked) << model;
        EXPECT_FALSE(OnlineClearsRam(TOnlineRoutine::Temp, model)) << model;
    }
    // The first call is the one case that holds; each of the next three changes a single argument,
    // so every condition is tested by itself.
    EXPECT_TRUE(OnlineRamClearUnacked(TOnlineRoutine::TempDepth, 2, 999, 7));
    EXPECT_FALSE(OnlineRamClearUnacked(TOnlineRoutine::TempDepth, 2, 1000, 7));
    EXPECT_FALSE(OnlineRamClearUnacked(TOnlineRoutine::TempDepth, 2, 999, 8));
    EXPECT_FALSE(OnlineRamClearUnacked(TOnlineRoutine::MoorlinCtd, 2, 999, 7));

    // The same units object serves all three checks and its settings add up.
    TOnlineUnits u;
    u.PressUnit = 2;
    EXPECT_EQ(OnlineColumnLabels(TOnlineRoutine::TempDepth, u),
              (QStringList{QStringLiteral("Temp(°C)"), QStringLiteral("Depth(fthm)")}));
    u.LightUnit = 1;
    u.TempUnit = 1;
    EXPECT_EQ(OnlineColumnLabels(TOnlineRoutine::TempLight, u),
              (QStringList{QStringLiteral("Temp(°F)"), QStringLiteral("Light()")}));
    // Raw view overrides the units: °F is still set from the check before, yet the labels name
    // plain codes.
    u.AsBin = true;
    EXPECT_EQ(OnlineColumnLabels(TOnlineRoutine::Ctd, u),
              (QStringList{QStringLiteral("Temp-bin"), QStringLiteral("Press-bin"), QStringLiteral("Cond-bin")}));
}

} // namespace
