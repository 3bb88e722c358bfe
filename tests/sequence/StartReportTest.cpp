// The start report's lines after the sequence description, each expected line written by hand
// from the report's layout.
#include "core/EstimateRecords.h"
#include "core/GlobalVariablesReset.h"
#include "core/RecorderBase.h"
#include "platform/DateTime.h"
#include "sequence/StartReports.h"

#include "conversion/CalibrationConstants.h"
#include "core/CurrentLogger.h"
#include "core/GlobalVariables.h"
#include "recorder/IdDecoding.h"
#include "core/LoggerGroup.h"
#include "core/LoggerType.h"
#include "core/SequenceServices.h"
#include "core/VornMessage.h"
#include "recorder/MemoryImages.h"
#include "platform/AppPaths.h"
#include "platform/TextFile.h"
#include "sequence/EstimateReport.h"
#include "sequence/NMS.h"
#include "sequence/NmsDefinition.h"
#include "support/RecordingPresenter.h"
#include "support/TestFiles.h"
#include "recorder/Recorder.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const TDateTime kStart = EncodeDateTime(2026, 5, 10, 12, 0, 0, 0);

void expectLines(const QStringList& got, const QStringList& want) {
    EXPECT_EQ(got.size(), want.size()) << got.join(QLatin1Char('|')).toStdString();
    for (qsizetype i = 0; i < std::min(got.size(), want.size()); ++i)
        EXPECT_EQ(got[i].toStdString(), want[i].toStdString()) << "line " << i;
}

class StartReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        AppPaths::setRoot(dir.path());
        ResetNmsDefinition();
        ResetEstimateReport();
    }
    void TearDown() override {
        TLoggerGroup::SetCurrent(nullptr);
        ResetMessagePresenter();
        ResetNmsDefinition();
        ResetEstimateReport();
        ResetNMS();
        ResetSequenceServices();
        ResetCurrentLogger();
        ResetGlobalVariables();
        ResetLoggerTypeTables();
        CurrentRecorder().PressCalRange = PressCalRangeDefault;
        AppPaths::reset();
    }
    static void useModel(TLoggerType model, uint8_t firmware, uint16_t serial = 1234) {
        CreateCurrentLogger({model});
        CurrentLogger->SetLoggerType(model);
        CurrentLogger->Firmware = firmware;
        CurrentLogger->SetSerialNumber(serial);
        CurrentLogger->UpdateRecorderName();
        ResizeMemoryImages(model);
    }
    static std::vector<uint8_t> image(TLoggerType model) {
        return std::vector<uint8_t>(LoggerImageSize(model), 0);
    }

    QTemporaryDir dir;
};

// The GPS receive settings, the logic limits and the erased flash, by model.
TEST_F(StartReportTest, ModelLinesAfterTheDescription) {
    struct Gps {
        const char* name;
        uint16_t serial;
        uint8_t filter, good, kind, lat, lon, sectorLat, sectorLon;
        QStringList want;
    };
    const Gps cases[] = {
        {"FPS-2 above serial 645", 700, 5, 0x03, 2, 1, 0, 12, 34,
         {"\tDigital filter :  5", "\tGood definition: Three equal codes",
          "\tPrim. receive code  : FPS-2. Known N/S, E/W and sector", "\tResolution approx.  : 70(m)",
          "\tLatitude hemisphere : N", "\tLongitude hemisphere: E", "\tSector:", "\t   Latitude         : 12",
          "\t   Longitude        : 34"}},
        {"FPS-1, southern and western", 646, 123, 0x01, 1, 0, 7, 0, 0,
         {"\tDigital filter : 123", "\tGood definition: Two equal codes",
          "\tPrim. receive code  : FPS-1. Known N/S and E/W", "\tResolution approx.  : 610(m)",
          "\tLatitude hemisphere : S", "\tLongitude hemisphere: W"}},
        {"global position", 800, 10, 0, 0, 0, 0, 0, 0,
         {"\tDigital filter : 10", "\tGood definition: Sync and parity OK", "\tPrim. receive code: Global position",
          "\tResolution approx.: 1220(m)"}},
        {"fixed code", 800, 0, 0, 3, 0, 0, 0, 0,
         {"\tDigital filter :  0", "\tGood definition: Sync and parity OK", "\tPrim. receive code: Fixed FPS-ID code"}},
        {"kind 4 names no code", 800, 0, 0, 4, 0, 0, 0, 0,
         {"\tDigital filter :  0", "\tGood definition: Sync and parity OK"}},
        // Serial 645 and below know one code, written with a blank before "(m)".
        {"old recorder", 645, 2, 0x02, 2, 1, 1, 1, 1,
         {"\tDigital filter :  2", "\tGood definition: Three equal codes", "\tPrim. receive code: Global position",
          "\tResolution approx.: 1220 (m)"}},
    };
    for (const Gps& c : cases) {
        SCOPED_TRACE(c.name);
        useModel(KvoGPSNr, 10, c.serial);
        std::vector<uint8_t> img = image(KvoGPSNr);
        img[60] = c.filter, img[59] = c.good, img[29] = c.kind;
        img[25] = c.lat, img[26] = c.lon, img[27] = c.sectorLat, img[28] = c.sectorLon;
        expectLines(MdtReportModelLines(img), c.want);
    }

    // Logic limits: offset 100, factor 33 (the seam's), lower end 1.26 m: Round(12.6) = 13.
    // Used 0x01F4 = 500: |500 - 100| x 33 div 100 + 13 = 13200 div 100 + 13 = 145.
    // Factory 0x03E8 = 1000 at 324-325 for model 9: 900 x 33 div 100 + 13 = 297 + 13 = 310.
    useModel(KvoLogicNr, 10);
    NmsDefinition().NmsOptionFlags.LogicLevelOffset = 100;
    CurrentRecorder().PressCalRange.DepthAtMin = 1.26f;
    std::vector<uint8_t> img = image(KvoLogicNr);
    img[59] = 0x01, img[60] = 0xF4, img[324] = 0x03, img[325] = 0xE8;
    expectLines(MdtReportModelLines(img), {"", "\tPressure logic limit:   (bin) / (dm)",
                                           "\t          To be used:     500 / 145",
                                           "\t             Factory:     1000 / 310", ""});
    // Model 14 reads its factory pair at 334-335; 16-bit arithmetic: offset 0,
    // 65535 x 33 div 100 + 13 = 21626 + 13 = 21639; 0 x 33 + 13 = 13.
    useModel(KvoLogicPRNr, 10);
    NmsDefinition().NmsOptionFlags.LogicLevelOffset = 0;
    img = image(KvoLogicPRNr);
    img[59] = 0xFF, img[60] = 0xFF, img[324] = 0x12, img[334] = 0, img[335] = 0;
    expectLines(MdtReportModelLines(img), {"", "\tPressure logic limit:   (bin) / (dm)",
                                           "\t          To be used:     65535 / 21639",
                                           "\t             Factory:     0 / 13", ""});
    // A lower end of -2000 m: Round(-20000) = -20000; 0 + (-20000) wraps to 65536 - 20000 = 45536.
    CurrentRecorder().PressCalRange.DepthAtMin = -2000.0f;
    EXPECT_EQ(MdtLogicLevelDm(0), 45536);

    // Flash models: the erase counters reached.
    SequenceServices().EraseCounters().ErasePage = 17;
    SequenceServices().EraseCounters().EraseSector = 3;
    useModel(KvoBrivoFNr, 14);
    expectLines(MdtReportModelLines(image(KvoBrivoFNr)),
                {"\tErased data memory in recorder:", "\t     Pages:   17", "\t     Sectors: 3"});
    useModel(MoorlinTDNr, 3);
    expectLines(MdtReportModelLines(image(MoorlinTDNr)), {"\tErased data memory in recorder:", "\t     Sectors: 3"});
    useModel(KvoBrivoNr, 14);
    EXPECT_TRUE(MdtReportModelLines(image(KvoBrivoNr)).isEmpty());
}

// The sensors and the memory line: MemorySize / bytes per measurement rounded half to even (as
// the .NMS rounds it), and a temperature-only variant with the bytes the forecast stores.
TEST_F(StartReportTest, MemoryLineRoundsHalfToEvenAndTakesTheForecastsBytes) {
    const struct {
        TLoggerType model;
        uint8_t firmware;
        int variant; // -1: not the temperature-only variant
        int32_t size;
        QString sensors, memory;
        bool burst = false; // model 0's burst firmware
    } cases[]{
        // Model 8, 6 bytes: 523551 / 6 = 87258.5, even below; 21 / 6 = 3.5, even above; 15 / 6 = 2.5.
        {Moorlin3DNr, 3, -1, 523551, LoggerSensorNames[Moorlin3DNr], "523551 / 87258"},
        {Moorlin3DNr, 3, -1, 21, LoggerSensorNames[Moorlin3DNr], "21 / 4"},
        {Moorlin3DNr, 3, -1, 15, LoggerSensorNames[Moorlin3DNr], "15 / 2"},
        // Model 25's conductivity variant (4) stores 8 bytes (its A1): 33554432 / 8 = 4194304.
        {MoorlinCTDnr, 1, 4, 33554432, "Temperature and Conductivity", "33554432 / 4194304"},
        // Model 6's (3) stores 3 (its A1): 195871 / 3 = 65290.33.
        {KvoCTDNr, 8, 3, 195871, "Temperature and Conductivity", "195871 / 65290"},
        // Model 2's temperature-only and pressure-only variants, 1.5: 65214 / 1.5 = 43476.
        {KvoBrivoNr, 14, 1, 65214, "Temperature only", "65214 / 43476"},
        {KvoBrivoNr, 14, 2, 65214, "Pressure only", "65214 / 43476"},
        // Model 0 stores 3 bytes for the two measurements of a step (1.5 each): 524063 / 1.5 =
        // 349375.33; with the burst firmware one measurement stores 2, as in the forecast and
        // the .NMS: 524063 / 2 = 262031.5, to the even 262032.
        {MoorlinMiniNr, 21, -1, 524063, LoggerSensorNames[MoorlinMiniNr], "524063 / 349375"},
        {MoorlinMiniNr, 22, -1, 524063, LoggerSensorNames[MoorlinMiniNr], "524063 / 262032", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.model) + " variant " + std::to_string(c.variant) + " size " +
                     std::to_string(c.size));
        useModel(c.model, c.firmware);
        CurrentRecorder().Type0BurstFirmware = c.burst;
        CurrentLogger->ConnectedTVariant = c.variant >= 0;
        CurrentRecorder().VariantIndex = static_cast<uint8_t>(std::max(c.variant, 0));
        EstimateResults().NmsCalcData.MemorySize = c.size;
        const QStringList head = MdtReportHeadLines(QStringLiteral("X.MDT"), image(c.model));
        ASSERT_GT(head.size(), 7);
        EXPECT_EQ(head[6].toStdString(), ("\tRecorder measures           : " + c.sensors).toStdString());
        EXPECT_EQ(head[7].toStdString(), ("\tRecorder memory(byte/meas.) : " + c.memory).toStdString());
    }
    CurrentRecorder().VariantIndex = 0;
    CurrentRecorder().Type0BurstFirmware = false;
}

// The battery at start and the forecast the start made, printed again from hand-made figures
// (capacity 200 charge units, memory 30 bytes).
TEST_F(StartReportTest, BatteryAndForecastLines) {
    useModel(KvoBrivoNr, 14);
    // 9350 of model 2's 46750: 20.0 %, no warning.
    EstimateResults().NmsCalcData.BatteryLeft = 9350;
    TForecastInput& in = EstimateResults().NmsReportInput;
    in.Model = KvoBrivoNr;
    in.Firmware = 14;
    in.Capacity = 200;
    in.Calc.MemorySize = 30;
    in.Calc.CalcStart = kStart;
    in.Calc.ColumnCaption = " Temp   Depth";
    in.Calc.Caption1 = "  Temp.";
    in.Calc.Caption2 = "  Depth";
    in.Intervals[0].Primary = 0;
    TNmsReportData& d = EstimateResults().NmsReportData;
    d.LineCount = 2;
    d.Lines[0] = {kStart + 1 / 24.0, 10, 20, 2, 2, 2, 1, 1};
    d.Lines[1] = {kStart + 2 / 24.0, 25, 40, 4, 4, 4, 2, 1};
    TNmsReportPoint& out = d.BatteryOut;
    out.Reached = 1, out.Time = kStart + 2 / 24.0, out.Days = 0, out.Hours = 2;
    out.BatteryUsed = 5; // 5 x 100 / 200 = 2.5
    out.MemoryUsed = 12, out.MemoryLeft = 18; // 18 x 100 / 30 = 60.0
    out.Step = 2, out.Interval = 1, out.Cycle = 1, out.Measurement = 2, out.Total = 4, out.PrimaryTotal = 4,
    out.SecondaryTotal = 4;
    TNmsReportPoint& full = d.MemoryFull;
    full.Reached = 1, full.Time = kStart + 5 / 24.0, full.Days = 0, full.Hours = 5;
    full.BatteryUsed = 13;  // 6.5
    full.BatteryLeft = -8;  // -4.0
    full.Step = 5, full.Interval = 1, full.Cycle = 1, full.Measurement = 2, full.Total = 10, full.PrimaryTotal = 10,
    full.SecondaryTotal = 9;

    const auto presenter = RecordingPresenter::Install();
    const QString dashes = QStringLiteral("\t----------------------------------------------------");
    expectLines(MdtReportBatteryLines(dir.path() + "/K1234.MDT"),
                {"\tBattery energy at start (%):  20.0",
                 dashes,
                 "",
                 "\tCycle 1                                                    Meas.taken   Interval Def.",
                 "\tSeq/Inr      Date&Time      Batt.used(%)  Mem.used(%)    Temp   Depth   Primary   Sec-CNT",
                 "\t  1/1   2026-05-10 13:00:00      10          20            2        2    Normal    0",
                 "\t  2/1   2026-05-10 14:00:00      25          40            4        4    Normal    0",
                 "",
                 "\tBattery runs out           : 2026-05-10 14:00:00",
                 "\t    After (days:hours)     : 0:2",
                 "\t    In Cycle               : 1",
                 "\t    In sequence            : 2",
                 "\t    In Interval            : 1",
                 "\t    In measurement         : 2",
                 "\t    Total   Temp. taken    : 4",
                 "\t    Total   Depth taken    : 4",
                 "\t    Memory left (%)        :  60.0",
                 "\t    Battery used (%)       :   2.5",
                 "",
                 "\tMemory full                : 2026-05-10 17:00:00",
                 "\t    After (days:hours)     : 0:5",
                 "\t    In Cycle               : 1",
                 "\t    In sequence            : 5",
                 "\t    In Interval            : 1",
                 "\t    In measurement         : 2",
                 "\t    Total   Temp. taken    : 10",
                 "\t    Total   Depth taken    : 9",
                 "\t    Battery used (%)       :   6.5",
                 "\t    Battery left (%)       :  -4.0",
                 QString(QChar(12))});
    EXPECT_EQ(presenter->CallCount(), 0u);

    // Model 21: memory left beyond the memory reads 100 in the start report (25 of 10 bytes:
    // 250 % in the .NMS), and its recordings line is the shorter one.
    in.Model = KvoYelkaNr;
    in.Calc.MemorySize = 10;
    out.MemoryLeft = 25;
    d.Recordings = 3;
    const QStringList start = EstimateBatteryOutLines(in, d, true);
    const QStringList nms = EstimateBatteryOutLines(in, d, false);
    ASSERT_EQ(start.size(), 12);
    ASSERT_EQ(nms.size(), 12);
    EXPECT_EQ(start[0], "\tBattery runs out           : 2026-05-10 14:00:00");
    EXPECT_EQ(nms[0], "\tBattery ran out            : 2026-05-10 14:00:00");
    EXPECT_EQ(start[8], "\t    Total recordings taken : 3");
    EXPECT_EQ(nms[8], "\t    Total recordings taken    : 3");
    EXPECT_EQ(start[9], "\t    Memory left (%)        : 100.0");
    EXPECT_EQ(nms[9], "\t    Memory left (%)        : 250.0");
    // No memory: 0 %; a negative figure is bounded to 0.
    in.Calc.MemorySize = 0;
    EXPECT_EQ(EstimateBatteryOutLines(in, d, true)[9], "\t    Memory left (%)        :   0.0");
    in.Calc.MemorySize = 10;
    out.MemoryLeft = -5;
    EXPECT_EQ(EstimateBatteryOutLines(in, d, true)[9], "\t    Memory left (%)        :   0.0");
    // The battery lasted: no battery-out block.
    out.Reached = 0;
    EXPECT_TRUE(EstimateBatteryOutLines(in, d, true).isEmpty());
}

// A radio recorder names the group member of the sequence it was just started with.
TEST_F(StartReportTest, RadioRecorderNamesItsNewGroupMember) {
    useModel(KvoTarvoRFNr, 5);
    NmsDefinition().NewSequenceNumber = 9;
    auto group = std::make_shared<TLoggerGroup>(dir.path() + "/Groups/Harbour.GRP", TGroupListeners{});
    ASSERT_NE(group->AddMember("Old", QString(), KvoTarvoRFNr, 1234, 8, 0), nullptr);
    ASSERT_NE(group->AddMember("Buoy A", QString(), KvoTarvoRFNr, 1234, 9, 0), nullptr);
    group->GetMember(1)->RfInterval = 15;
    group->GetMember(1)->SecondsShift = 30;
    group->MinutesIntervalOn = 0;
    TLoggerGroup::SetCurrent(group);
    const auto written = [] {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        TextWriter F;
        F.open(&buffer);
        WriteMdtGroupLines(F);
        EXPECT_TRUE(F.close());
        return buffer.data();
    };
    EXPECT_EQ(written(), QByteArray("\r\n\tIn Group : Harbour\r\n\t   Member: 2Alias: Buoy A\r\n"
                                    "\tRF interval (min): 15\r\n\tMinutes int. ON: False\r\n\tSeconds shift: 30\r\n"));
    // Not a radio model: nothing.
    useModel(KvoBrivoNr, 14);
    EXPECT_TRUE(written().isEmpty());
}

// Before any start there is no sequence path: the error report is not written into the
// working folder, the attempt is still logged.
TEST_F(StartReportTest, ErrorReportWithoutASequencePath) {
    useModel(KvoBrivoNr, 14);
    StartBasePath.clear();
    CurrentRecorder().RidBase = dir.path() + "/K1234";
    // A working folder of its own, so that nothing left by an earlier run can hide the fault.
    QTemporaryDir working;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(working.path()));
    WriteSnmsErrorReport(15);
    const bool stray = QFileInfo::exists(working.path() + "/.MDT");
    QDir::setCurrent(previous);
    EXPECT_FALSE(stray);
    EXPECT_FALSE(QFileInfo::exists(CurrentRecorder().RidBase + ".RDT"));
    EXPECT_TRUE(ReadFileBytes(SnmsLogFileName()).contains("Error   Communication fault\r\n"));
}

// Each failure code's report lines and log text, written out from the code table.
TEST_F(StartReportTest, ErrorCodeLinesAndLogTexts) {
    useModel(KvoBrivoFNr, 14);
    SequenceServices().EraseCounters().EraseSector = 3;
    SequenceServices().EraseCounters().EraseLastSector = 15;
    const QString comm = QStringLiteral("\t   A communication error occured when");
    struct Case {
        uint8_t code;
        QStringList lines;
        QString log;
    };
    const Case cases[] = {
        {0, {}, "OK"},
        {9, {comm, "\t   retrieving the new RID from the recorder"}, "Error   Communication fault"},
        {10, {"\t   The RID comparison test failed !"}, "Error   RID Comparison test failed"},
        {13, {"\t   Invalid Start Time"}, "Error   Invalid start time"},
        {14, {"\t   Start delay interrupted"}, "Error   Invalid start time"},
        {16, {"\t   The ID comparison test failed"}, "Error   ID Comparison test failed"},
        {18, {"\t   The CLK comparison test failed"}, "Error   CLK Comparison test failed"},
        {20, {"\t   The Sector Erase operation failed", "\t   on sector 3 / 15"}, "Error   Sector Erase failed"},
        {21, {"\t   The Flash-1 Block Erase operation failed", "\t   on Block 5 / 127"}, ""},
        {22, {"\t   The Flash-1 Total Erase operation failed"}, ""},
        {23, {"\t   The Flash-2 Block Erase operation failed", "\t   on Block 5 / 127"}, ""},
        {24, {"\t   The Flash-2 Total Erase operation failed"}, ""},
        {25, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.code));
        expectLines(SnmsErrorCodeLines(c.code, 5, 127), c.lines);
        EXPECT_EQ(SnmsLogResultText(c.code), c.log);
    }
}

// The table of a box-family recorder printed again: four cycles of 14 lines at most, a heading
// pair before each and a blank line between them.
TEST_F(StartReportTest, FullTableOfFourCycles) {
    useModel(KvoBrivoNr, 14);
    TForecastInput& in = EstimateResults().NmsReportInput;
    in.Model = KvoBrivoNr;
    in.Capacity = 100;
    in.Calc.MemorySize = 100;
    in.Calc.ColumnCaption = "X";
    TNmsReportData& d = EstimateResults().NmsReportData;
    d.LineCount = 56;
    for (int k = 0; k < 56; ++k)
        d.Lines[static_cast<std::size_t>(k)] = {kStart, 0, 0, k, k, 0, static_cast<uint8_t>(k % 14 + 1), 1};
    d.MemoryFull.Reached = 1;
    const QStringList l = MdtReportBatteryLines(dir.path() + "/K1234.RDT");
    // 3 lines of the battery at start, 56 + 4 x 2 headings + 3 blanks + the closing blank, the
    // memory-full block (10 lines with the two totals), the form feed.
    ASSERT_EQ(l.size(), 3 + 68 + 10 + 1);
    const QString heading = QStringLiteral("\tCycle %1                                                    Meas.taken   Interval Def.");
    EXPECT_EQ(l[3], heading.arg(1));
    EXPECT_EQ(l[18], "\t 14/1   2026-05-10 12:00:00       0           0           13        0    Normal    0");
    EXPECT_EQ(l[19], "");
    EXPECT_EQ(l[20], heading.arg(2));
    EXPECT_EQ(l[54], heading.arg(4));
    EXPECT_EQ(l[70], "");
    EXPECT_TRUE(l[71].startsWith("\tMemory full"));
}

} // namespace
