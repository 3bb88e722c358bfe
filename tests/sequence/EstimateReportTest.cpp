#include "core/EditionNames.h"
#include "core/EstimateRecords.h"
#include "core/GlobalVariablesReset.h"
#include "core/RecorderBase.h"
#include "platform/DateTime.h"
#include "sequence/EstimateReport.h"

#include "core/CurrentLogger.h"
#include "recorder/IdDecoding.h"
#include "core/LoggerType.h"
#include "core/ProgramTitle.h"
#include "platform/AppPaths.h"
#include "sequence/CalcData.h"
#include "sequence/NmsDefinition.h"
#include "sequence/SequenceServicesImpl.h"
#include "support/RecordingPresenter.h"
#include "support/TestFiles.h"
#include "recorder/Recorder.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

const TDateTime kStart = EncodeDateTime(2026, 5, 10, 12, 0, 0, 0);
const TDateTime kNow = EncodeDateTime(2026, 5, 9, 8, 30, 0, 0);

TDateTime hoursAfter(int h) {
    return kStart + h / 24.0;
}

void expectLines(const QStringList& got, const QStringList& want) {
    ASSERT_EQ(got.size(), want.size());
    for (qsizetype i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i].toStdString(), want[i].toStdString()) << "line " << i;
}

QString when(TDateTime t) {
    return FormatDateTime(u"ddddd tt", t);
}

class EstimateReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        AppPaths::setRoot(dir.path());
        SetNowFunction([] { return kNow; });
        ResetNmsDefinition();
        ResetEstimateReport();
        ResetBattCalcMemory();
        EditionIndex = 2;
    }
    void TearDown() override {
        ResetNowFunction();
        ResetNmsDefinition();
        ResetEstimateReport();
        ResetBattCalcMemory();
        ResetSequenceServices();
        ResetCurrentLogger();
        ResetGlobalVariables();
        ResetLoggerTypeTables();
        AppPaths::reset();
    }
    static void useModel(TLoggerType model, uint8_t firmware) {
        CreateCurrentLogger({model});
        CurrentLogger->SetLoggerType(model);
        CurrentLogger->Firmware = firmware;
        CurrentLogger->SetSerialNumber(1234);
        CurrentLogger->UpdateRecorderName();
        ResizeMemoryImages(model);
        CurrentRecorder().SettingsImage.assign(LoggerImageSize(model), 0);
    }
    // Model 2 at firmware 14, every interval type 1 h x 2 measurements, both channels (Primary 0),
    // 30 bytes of memory, 5 charge units of battery.
    static void model2Sequence() {
        useModel(KvoBrivoNr, 14);
        CurrentRecorder().RecorderOnline = true;
        for (TNmsReportInterval& iv : NmsDefinition().NmsReportIntervals) {
            iv = {};
            iv.Count = 2;
            iv.HmsSum = 1;
            iv.LengthSeconds = 3600;
        }
        NmsDefinition().NmsReportSequence.fill(1);
        TCD_SET& c = EstimateResults().NmsCalcData;
        c.MemorySize = 30;
        c.BatteryLeft = 5;
        c.CalcStart = kStart;
        c.TableValue = 10;
        c.VariantCode = 0;
        c.ColumnCaption = " Temp   Depth";
        c.Caption1 = "  Temp.";
        c.Caption2 = "  Depth";
    }

    QTemporaryDir dir;
};

TEST_F(EstimateReportTest, Model2ForecastByHand) {
    model2Sequence();
    const std::vector<uint8_t> before = CurrentRecorder().SettingsImage;
    InstallSequenceServices();
    SequenceServices().CalcNmsBatteryUsage(); // the seam reaches the report
    EXPECT_EQ(CurrentRecorder().SettingsImage, before); // the forecast builds on its own copy

    // Model 2: B0 = B1 = 0.0193, B3 = 0.0028, B6 = 0.0088; A0 = A1 = 1.5; standby 0.126 + 1 per
    // hour, wake-up 0.002. One measurement of 1 h: I = 1.126 + 0.002 = 1.128; a both step
    // E += I + B0 + B3 = 1.1501, M += 3. Step end (every 2nd) E += B6; reference (10th) E += B6.
    //   k = 5 (17:00, step 3, n 1): E = 5 x 1.1501 + 2 x 0.0088 = 5.7681 >= 5: battery out,
    //         M = 15, left 15 (50.0 %).
    //   k = 10 (22:00, step 5, n 2): M = 30: memory full; E = 11.501 + 4 x 0.0088 + 0.0088 = 11.545,
    //         battery left 5 - 11.545 = -6.545 (-0.014 % of 46750).
    // Lines at k = 2, 4, 6, 8: memory 6, 12, 18, 24 of 30 bytes = 20, 40, 60, 80 %; battery 0 %.
    const TNmsReportData& d = EstimateResults().NmsReportData;
    EXPECT_EQ(d.LineCount, 4);
    // (The charge table holds single-precision figures: compared to 1e-6.)
    EXPECT_NEAR(static_cast<double>(d.BatteryOut.BatteryUsed), 5.7681, 1e-6);
    EXPECT_NEAR(static_cast<double>(d.MemoryFull.BatteryUsed), 11.545, 1e-6);
    // Weekly charge from the battery-out point: 5.7681 / 5 h x 24 x 7 = 193.80816.
    EXPECT_NEAR(static_cast<double>(EstimateResults().NmsWeeklyUsage), 193.80816, 1e-5);

    const QString name = CurrentLogger->RecorderName;
    const QString fileName = dir.path() + "/NMS/" + name + ".NMS";
    ASSERT_TRUE(QFile::exists(fileName));
    QStringList lines = QString::fromLatin1(ReadFileBytes(fileName)).split("\r\n");
    ASSERT_EQ(lines.last(), ""); // every line ends with CR LF
    lines.removeLast();

    const QString dashes = "\t----------------------------------------------------";
    const QStringList head = {
        "\tFilename: " + fileName,
        "\t" + ProgramTitle(),
        "\tFile creation Date & Time  : " + when(kNow),
        dashes,
        "\tRecorder type              : " + LoggerTypeTable[KvoBrivoNr].DisplayName,
        "\tRecorder version           : 14", // model 2 has neither firmware level A nor B
        "\tRecorder number            : " + name,
        "\tRecorder measures          : " + LoggerSensorNames[KvoBrivoNr],
        "\tRecorder memory(byte/meas.): 30 / 10", // 30 / 3 bytes per measurement
    };
    ASSERT_GT(lines.size(), head.size());
    expectLines(lines.mid(0, head.size()), head);

    auto row = [&](const char* seqInr, int hour, int mem, int count) {
        QString t = when(hoursAfter(hour));
        t = QString(19 - t.size(), ' ') + t;
        return QString("\t ") + seqInr + "   " + t + "     " + "  0" + "         " + QString("%1").arg(mem, 3) +
               "      " + QString("%1").arg(count, 7) + "  " + QString("%1").arg(count, 7) + "   " + " Normal" +
               "    " + "0";
    };
    const QStringList tail = {
        dashes,
        "",
        "\tEstimated time duration and battery usage for NMS",
        dashes,
        "\tMeasurement starts         : " + when(kStart),
        "\tBattery energy at start (%):   0.0", // 5 x 100 / 46750 = 0.0107
        dashes,
        "",
        "\tCycle 1                                                    Meas.taken   Interval Def.",
        "\tSeq/Inr      Date&Time      Batt.used(%)  Mem.used(%)    Temp   Depth   Primary   Sec-CNT",
        row(" 1/1", 2, 20, 2),
        row(" 2/1", 4, 40, 4),
        row(" 3/1", 6, 60, 6),
        row(" 4/1", 8, 80, 8),
        "",
        "\tBattery ran out            : " + when(hoursAfter(5)),
        "\t    After (days:hours)     : 0:5",
        "\t    In Cycle               : 1",
        "\t    In sequence            : 3",
        "\t    In Interval            : 1",
        "\t    In measurement         : 1",
        "\t    Total   Temp. taken    : 5",
        "\t    Total   Depth taken    : 5",
        "\t    Memory left (%)        :  50.0",
        "\t    Battery used (%)       :   0.0", // 5.7681 x 100 / 46750 = 0.0123
        "",
        "\tMemory full                : " + when(hoursAfter(10)),
        "\t    After (days:hours)     : 0:10",
        "\t    In Cycle               : 1",
        "\t    In sequence            : 5",
        "\t    In Interval            : 1",
        "\t    In measurement         : 2",
        "\t    Total   Temp. taken    : 10",
        "\t    Total   Depth taken    : 10",
        "\t    Battery used (%)       :   0.0", // 11.545 x 100 / 46750 = 0.0247
        "\t    Battery left (%)       :   0.0", // -6.545 x 100 / 46750 = -0.014: no sign on a zero
    };
    ASSERT_GT(lines.size(), head.size() + tail.size());
    expectLines(lines.mid(lines.size() - tail.size()), tail);
    // The start report prints the same table again from what the forecast kept.
    const QStringList again =
        EstimateReportTableLines(EstimateResults().NmsReportInput, EstimateResults().NmsReportData);
    expectLines(again, tail.mid(4));
    // Between them the sequence description of the image.
    EXPECT_GT(lines.size(), head.size() + tail.size());
}

TEST_F(EstimateReportTest, EdgeCases) {
    struct Case {
        const char* what;
        int32_t memorySize;
        uint16_t count;
        int32_t batteryLeft;
        uint8_t lines;
        bool batteryOut;
    } cases[] = {
        // No memory: full at the first measurement, no line, 0 %.
        {"memory 0", 0, 2, 5, 0, false},
        // Count 0 ends the step after every measurement: one line each, 4 cycles of 14 = 56.
        {"count 0", 300, 0, 100000, 56, false},
        // A battery that outlasts the memory: no battery-out point.
        {"battery lasts", 30, 2, 100000, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model2Sequence();
        for (TNmsReportInterval& iv : NmsDefinition().NmsReportIntervals)
            iv.Count = c.count;
        EstimateResults().NmsCalcData.MemorySize = c.memorySize;
        EstimateResults().NmsCalcData.BatteryLeft = c.batteryLeft;
        CalcNmsBatteryUsage(CurrentRecorder());
        EXPECT_EQ(EstimateResults().NmsReportData.LineCount, c.lines);
        EXPECT_EQ(EstimateResults().NmsReportData.BatteryOut.Reached != 0, c.batteryOut);
        EXPECT_EQ(EstimateResults().NmsReportData.MemoryFull.Reached, 1);
    }
    // Memory 0: one measurement, E = 1.1501 over 1 h: weekly 1.1501 x 168 = 193.2168.
    model2Sequence();
    EstimateResults().NmsCalcData.MemorySize = 0;
    CalcNmsBatteryUsage(CurrentRecorder());
    EXPECT_NEAR(static_cast<double>(EstimateResults().NmsWeeklyUsage), 193.2168, 1e-5);
    for (int k = 0; k < EstimateResults().NmsReportData.LineCount; ++k)
        EXPECT_EQ(EstimateResults().NmsReportData.Lines[static_cast<std::size_t>(k)].MemoryPercent, 0);
}

TEST_F(EstimateReportTest, HeadingsPerCycleAndAReportThatCannotBeReplaced) {
    // Count 0: a line per measurement, four cycles of 14; headings before lines 1, 15, 29, 43.
    model2Sequence();
    for (TNmsReportInterval& iv : NmsDefinition().NmsReportIntervals)
        iv.Count = 0;
    EstimateResults().NmsCalcData.MemorySize = 300;
    EstimateResults().NmsCalcData.BatteryLeft = 100000;
    CalcNmsBatteryUsage(CurrentRecorder());
    const QString fileName = dir.path() + "/NMS/" + CurrentLogger->RecorderName + ".NMS";
    const QByteArray old = ReadFileBytes(fileName);
    const QStringList lines = QString::fromLatin1(old).split("\r\n");
    QStringList cycles;
    for (const QString& l : lines)
        if (l.startsWith("\tCycle "))
            cycles << l.left(8);
    EXPECT_EQ(cycles, QStringList({"\tCycle 1", "\tCycle 2", "\tCycle 3", "\tCycle 4"}));
    const qsizetype second = lines.indexOf(
        "\tCycle 2                                                    Meas.taken   Interval Def.");
    ASSERT_GT(second, 0);
    EXPECT_EQ(lines[second - 1], ""); // a blank line before each later heading pair
    EXPECT_TRUE(lines[second - 2].startsWith("\t 14/1"));

    // A full disk: the box, and the earlier report as it was.
    auto boxes = RecordingPresenter::Install();
    EstimateResults().NmsCalcData.MemorySize = 30;
    {
        FileSizeLimit limit(64);
        ASSERT_TRUE(limit.Active());
        CalcNmsBatteryUsage(CurrentRecorder());
    }
    ResetMessagePresenter();
    EXPECT_EQ(ReadFileBytes(fileName), old);
    ASSERT_EQ(boxes->CallCount(), 1u);
    EXPECT_EQ(boxes->Calls()[0].Caption, "File handle error");
    EXPECT_EQ(boxes->Calls()[0].Text, fileName + " is beeing used (by another program)\rTerminating Calculation");
}

TEST_F(EstimateReportTest, LogicRecorderAlwaysOnDeckStillEnds) {
    // On deck all the time no measurement is saved: a pass of the order that stores nothing
    // ends the forecast instead of running on.
    useModel(KvoLogicNr, 1);
    TForecastInput in;
    in.Model = KvoLogicNr;
    in.Charges = EstimateCharges(KvoLogicNr, 1, 2, false, 1);
    for (TNmsReportInterval& iv : in.Intervals) {
        iv.Count = 1;
        iv.HmsSum = 1;
        iv.LengthSeconds = 60;
    }
    in.Sequence.fill(1);
    in.Calc.MemorySize = 1000;
    in.Calc.BatteryLeft = 1000000;
    in.Calc.DeckPercent = 100;
    in.Calc.CalcStart = kStart;
    in.Capacity = 153000;
    TNmsReportData d;
    ForecastSequence(in, d);
    EXPECT_TRUE(d.EndedWithoutBytes);
    EXPECT_EQ(d.SavedTotal, 0);

    // In water all the time (0 % on deck): every measurement is saved.
    // Model 9: A0 = 3.125 per measurement, A1 = 1 more when the phase restarts (measurements 1,
    // 101, 201, 301): 318 x 3.125 + 4 = 997.75, 319 x 3.125 + 4 = 1000.875 >= 1000.
    in.Calc.DeckPercent = 0;
    ForecastSequence(in, d);
    EXPECT_FALSE(d.EndedWithoutBytes);
    EXPECT_EQ(d.SavedTotal, 319);
    EXPECT_EQ(d.MemoryFull.Total, 319);
}

TEST_F(EstimateReportTest, UnsupportedModelWritesNothing) {
    useModel(ltHoarim, 1);
    CurrentRecorder().RecorderOnline = true;
    CalcNmsBatteryUsage(CurrentRecorder());
    EXPECT_FALSE(QFile::exists(dir.path() + "/NMS/" + CurrentLogger->RecorderName + ".NMS"));
    EXPECT_EQ(EstimateResults().NmsReportData.MemoryFull.Reached, 0);
}

// The .NMS's sensors and memory line: MemorySize / bytes per measurement rounded half to even,
// and a temperature-only variant with the bytes its own forecast stores (types 6 and 25 store
// their A1 with a conductivity variant: 3 and 8).
TEST_F(EstimateReportTest, MemoryLineTakesTheForecastsBytesPerMeasurement) {
    const struct {
        TLoggerType model;
        uint8_t firmware;
        uint8_t variant;
        int32_t size;
        QString sensors, memory;
        bool burst = false; // model 0's burst firmware
    } cases[]{
        // Model 8, 6 bytes: 523551 / 6 = 87258.5 and 21 / 6 = 3.5, each to the even neighbour.
        {Moorlin3DNr, 3, 0, 523551, LoggerSensorNames[Moorlin3DNr], "523551 / 87258"},
        {Moorlin3DNr, 3, 0, 21, LoggerSensorNames[Moorlin3DNr], "21 / 4"},
        // Model 25's conductivity variant: 33554432 / 8 = 4194304 (the forecast's own count).
        {MoorlinCTDnr, 1, 4, 33554432, "Temperature and Conductivity", "33554432 / 4194304"},
        // Model 6's: 195871 / 3 = 65290.33.
        {KvoCTDNr, 8, 3, 195871, "Temperature and Conductivity", "195871 / 65290"},
        // Model 2's pressure-only variant: 30 / 1.5 = 20.
        {KvoBrivoNr, 14, 2, 30, "Pressure only", "30 / 20"},
        // Model 0 with the burst firmware, 2 bytes: 524063 / 2 = 262031.5, to the even 262032;
        // the forecast's memory is full at that measurement (262032 x 2 = 524064 >= 524063).
        {MoorlinMiniNr, 22, 0, 524063, LoggerSensorNames[MoorlinMiniNr], "524063 / 262032", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.model) + " variant " + std::to_string(c.variant));
        model2Sequence();
        useModel(c.model, c.firmware);
        CurrentRecorder().Type0BurstFirmware = c.burst;
        CurrentRecorder().RecorderOnline = true;
        EstimateResults().NmsCalcData.MemorySize = c.size;
        EstimateResults().NmsCalcData.VariantCode = c.variant;
        EstimateResults().NmsCalcData.BatteryLeft = 1000000000;
        CalcNmsBatteryUsage(CurrentRecorder());
        const QString fileName = dir.path() + "/NMS/" + CurrentLogger->RecorderName + ".NMS";
        const QStringList lines = QString::fromLatin1(ReadFileBytes(fileName)).split("\r\n");
        ASSERT_GT(lines.size(), 8);
        EXPECT_EQ(lines[7].toStdString(), ("\tRecorder measures          : " + c.sensors).toStdString());
        EXPECT_EQ(lines[8].toStdString(), ("\tRecorder memory(byte/meas.): " + c.memory).toStdString());
        EXPECT_EQ(EstimateResults().NmsReportData.MemoryFull.Reached, 1);
        if (c.model == MoorlinCTDnr) // M += 8 a measurement fills 33554432 bytes at exactly the count the line gives
            EXPECT_EQ(EstimateResults().NmsReportData.MemoryFull.Total, 4194304);
        if (c.burst)
            EXPECT_EQ(EstimateResults().NmsReportData.MemoryFull.Total, 262032);
    }
    CurrentRecorder().Type0BurstFirmware = false;
}

TEST_F(EstimateReportTest, ChosenMemorySizeFollowsTheModel) {
    // Without a recorder on line the report takes the chosen memory size; it starts as the
    // model's and returns to it when the model changes.
    useModel(KvoBrivoNr, 14);
    EXPECT_EQ(CurrentBattCalcMemorySize(), 65214);
    SetBattCalcMemoryChoice(2, BattCalcItemBytes(KvoBrivoNr, 2));
    EXPECT_EQ(CurrentBattCalcMemorySize(), 261821);
    useModel(KvoCTDNr, 8);
    EXPECT_EQ(CurrentBattCalcMemorySize(), GetMemoryCapacityBytes());
    EXPECT_EQ(BattCalcMemoryIndex, -1);
    // The offline report's file is named by the short code and uses the chosen size.
    useModel(KvoBrivoNr, 14);
    model2Sequence();
    CurrentRecorder().RecorderOnline = false;
    SetBattCalcMemoryChoice(0, BattCalcItemBytes(KvoBrivoNr, 0));
    CalcNmsBatteryUsage(CurrentRecorder());
    EXPECT_EQ(EstimateResults().NmsCalcData.MemorySize, 65214);
    EXPECT_TRUE(QFile::exists(dir.path() + "/NMS/" + LoggerShortNames[KvoBrivoNr] + ".NMS"));
}

// The core and the operations read the estimate's results through EstimateResultsBase(); the
// sequence layer must write the same value, and its reset must reach both parts.
TEST_F(EstimateReportTest, CoreAndSequenceShareOneValueOfResults) {
    EXPECT_EQ(static_cast<TEstimateResultsBase*>(&EstimateResults()), &EstimateResultsBase());
    EstimateResults().NmsCalcResult.BatteryNow = 7;
    EstimateResultsBase().NmsWeeklyUsage = 2.5;
    EXPECT_EQ(EstimateResultsBase().NmsCalcResult.BatteryNow, 7);
    EXPECT_EQ(EstimateResults().NmsWeeklyUsage, 2.5);

    EstimateResults().NmsReportData.SavedTotal = 99;
    EstimateResults().NmsExperimentDays = 30;
    EstimateResults().NmsEstimateParameters.MemoryUsed = 1000;
    EstimateResults().NmsReportInput.ExperimentDays = 30;
    ResetEstimateReport();
    EXPECT_EQ(EstimateResultsBase().NmsCalcResult.BatteryNow, 100);
    EXPECT_EQ(EstimateResultsBase().NmsWeeklyUsage, 0);
    EXPECT_EQ(EstimateResults().NmsReportData.SavedTotal, 0);
    EXPECT_EQ(EstimateResults().NmsExperimentDays, 0);
    EXPECT_EQ(EstimateResults().NmsEstimateParameters.MemoryUsed, 0);
    EXPECT_EQ(EstimateResults().NmsReportInput.ExperimentDays, 0);

    // The core's reset sets back its part only.
    EstimateResults().NmsCalcData.GpsCount = 5;
    EstimateResults().NmsExperimentDays = 30;
    ResetGlobalVariables();
    EXPECT_EQ(EstimateResults().NmsCalcData.GpsCount, 0);
    EXPECT_EQ(EstimateResults().NmsExperimentDays, 30);
}

TEST(ForecastRules, ByModelWithRoundCharges) {
    // Charges B0..B7 = 1, 2, 4, 8, 16, 32, 64, 128; bytes A0..A2 = 1, 2, 100; no standby or
    // wake-up charge (I = 0); one 60 s interval of 65535 measurements (no step end).
    TEstimateCharges charges;
    charges.B = {1, 2, 4, 8, 16, 32, 64, 128};
    charges.A = {1, 2, 100};
    struct Case {
        const char* what;
        TLoggerType model;
        uint8_t firmware;
        uint8_t primary, secondary, variant;
        bool burst10;
        int32_t memory, batteryLeft;
        int32_t total, p, q;
        double used;
        int32_t extraMeasurements = 0, extraTransmissions = 0;
    } cases[] = {
        // Type 25: E += B0, M += A0; every 25th E += B3. 50 bytes: 50 + 2 x 8 = 66.
        {"25", MoorlinCTDnr, 1, 0, 0, 0, false, 50, 100000, 50, 0, 0, 66},
        // Variant 4 stores A1: 25 measurements, 25 + 8 = 33.
        {"25 CT", MoorlinCTDnr, 1, 0, 0, 4, false, 50, 100000, 25, 0, 0, 33},
        // Type 31: every 42nd E += B3. 84 bytes: 84 + 2 x 8 = 100.
        {"31", MoorlinTDNr, 1, 0, 0, 0, false, 84, 100000, 84, 0, 0, 100},
        // Type 5 above firmware 13 with 10x: P, Q += 10, E += 10 x (B0 + B3) = 90, M += 30.
        {"5 burst", KvoPelorNr, 14, 0, 0, 0, true, 60, 100000, 2, 20, 20, 180},
        // Firmware 13 ignores the burst: both steps of E 9, M 3: 20 of them.
        {"5 no burst", KvoPelorNr, 13, 0, 0, 0, true, 60, 100000, 20, 20, 20, 180},
        // Type 23, Primary 1, every 2nd secondary: P += 1, M += 1, E += B0, even P + B3; the
        // secondary Q += 1, E += B1 + B7 + B4 = 146. 4 bytes: 4 + 2 x 8 + 2 x 146 = 312.
        {"23", KvoHeartNr, 1, 1, 2, 0, false, 4, 400, 4, 4, 2, 312},
        // Type 26 adds the radio B2 (4) to each secondary: 320; then on with the last interval
        // until 400: 321, then a transmission 1 + B1 + B2 + B7 = 135: 456.
        {"26", KvoHeartRFnr, 1, 1, 2, 0, false, 4, 400, 4, 4, 2, 320, 2, 1},
        // Type 7, GPS primary (1), secondary 2, one fix, one special run of 3 measurements:
        //   1: E 146 (B1 B4 B7), M 2, Q 1; fix: M 100, N + 19, E + 100 (B2 B5 B6);
        //      run: E + 3 x 65, M + 3, N + 3, P + 3: E 441, M 105, N 23.
        //   2: E + 146, M + 2, Q 2; no more fixes; secondary: E + 73, M + 1, N + 1, P 4:
        //      E 660, M 108, N 25.
        {"7", KvoGPSNr, 1, 1, 2, 0, false, 108, 100000, 25, 4, 2, 660},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TForecastInput in;
        in.Model = c.model;
        in.Firmware = c.firmware;
        in.Charges = charges;
        for (TNmsReportInterval& iv : in.Intervals) {
            iv.Primary = c.primary;
            iv.Secondary = c.secondary;
            iv.Count = 65535;
            iv.HmsSum = 1;
            iv.LengthSeconds = 60;
            iv.Burst10 = c.burst10;
        }
        in.Sequence.fill(1);
        in.Calc.MemorySize = c.memory;
        in.Calc.BatteryLeft = c.batteryLeft;
        in.Calc.VariantCode = c.variant;
        in.Calc.CalcStart = kStart;
        in.Calc.GpsCount = 1;
        in.Calc.StdiRuns = 1;
        in.Calc.StdiCount = 3;
        in.Calc.StdiSeconds = 30;
        in.Capacity = 1000;
        TNmsReportData d;
        ForecastSequence(in, d);
        ASSERT_EQ(d.MemoryFull.Reached, 1);
        EXPECT_EQ(d.MemoryFull.Total, c.total);
        EXPECT_EQ(d.MemoryFull.PrimaryTotal, c.p);
        EXPECT_EQ(d.MemoryFull.SecondaryTotal, c.q);
        EXPECT_NEAR(static_cast<double>(d.MemoryFull.BatteryUsed), c.used, 1e-9);
        EXPECT_EQ(d.BatteryOut.Reached, 0);
        EXPECT_EQ(d.ExtraMeasurements, c.extraMeasurements);
        EXPECT_EQ(d.ExtraTransmissions, c.extraTransmissions);
    }
}

TEST(BattCalcMemoryTable, ItemsByModel) {
    struct Case {
        TLoggerType model;
        int item;
        const char* text; // normal / temperature only
        const char* tempOnly;
        int32_t bytes;
    } cases[] = {
        {MoorlinMiniNr, 0, "130 kb / 87 kmeas", "130 kb / 174 kmeas", 130859},
        {KvoBrivoNr, 2, "260 kb / 87 kmeas", "260 kb / 174 kmeas", 261821},
        {KvoBrivoFNr, 1, "2100 kb / 700 kmeas", "2100 kb / 1400 kmeas", 2096640},
        {KvoVeskNr, 1, "128 kb / 5 kmeas", "128 kb / 10 kmeas", 16064},
        {KvoHeartNr, 1, "130 kb / 43 kmeas", "130 kb / 86 kmeas", 131070},
        {MoorlinCTDnr, 1, "66000 kb / 6600 kmeas", "66000 kb / 8250 kmeas", 67108864},
    };
    for (const Case& c : cases) {
        const TBattCalcMemoryList l = BattCalcMemoryList(c.model);
        ASSERT_LT(static_cast<std::size_t>(c.item), l.Items.size()) << c.model;
        const TBattCalcMemoryItem& i = l.Items[static_cast<std::size_t>(c.item)];
        EXPECT_EQ(BattCalcItemText(i, false), c.text);
        EXPECT_EQ(BattCalcItemText(i, true), c.tempOnly);
        EXPECT_EQ(BattCalcItemBytes(c.model, c.item), c.bytes);
    }
    EXPECT_EQ(BattCalcMemoryList(MoorlinMiniNr).DefaultItem, 2); // 525 kb
    EXPECT_TRUE(BattCalcMemoryList(KvoTarvoNr).AlwaysDefault);
    EXPECT_TRUE(BattCalcMemoryList(KvoTiltNr).Items.size() == 2);
    EXPECT_TRUE(BattCalcMemoryList(MoorlinTDNr).Items.empty());
    EXPECT_EQ(BattCalcMemoryList(KvoBrivoFNr).Items[0].Firmware, 13);
}

} // namespace
