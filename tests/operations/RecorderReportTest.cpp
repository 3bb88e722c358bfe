// The recorder report (.RIT): whole reports against hand-written fixtures, after a connect and
// from an opened ID file, and its variable lines on small images.
#include "ReportFixture.h"
#include "core/ConnectionOptions.h"
#include "core/EstimateRecords.h"
#include "core/LoggerType.h"
#include "core/RecorderBase.h"

#include "core/Checksums.h"
#include "recorder/RegisterDumps.h"
#include "support/ImageBuilder.h"
#include "recorder/Recorder.h"

#include <QFileDevice>
#include <QString>
#include <cstdint>
#include <vector>

namespace {

using recsim::Preset;

// Writes the recorder report and compares the .RIT file with what is expected. Two tests compare
// the whole text with a fixture, one after a connect and one after loading an ID file; the others
// set registers or flags of the current recorder, call WriteRitFile and look at the lines that
// depend on them. The report draws on global state in CurrentRecorder(), CurrentLogger and Form2,
// which therefore has to be filled before the write. RidBase decides where the file goes, so it
// must match the path the test reads back.
class RecorderReportTest : public ReportFixture {
protected:
    QByteArray Report() const { return ReadFileBytes(DataFile(RecorderName() + ".RIT")); }
    QStringList ReportLines() const { return QString::fromLatin1(Report()).split("\r\n"); }

    // A model-2 state without a connect: the standard recorder's ID memory in RidImage.
    void UseImage(recsim::Preset preset, uint8_t firmware = 14) {
        recsim::PresetOptions options;
        options.firmware = firmware;
        MakeRecorder(preset, options);
        // Firmware, serial and name are entered by hand because no connect runs to read them from
        // the recorder.
        CurrentLogger->Firmware = firmware;
        CurrentLogger->SetSerialNumber(Serial);
        CurrentLogger->UpdateRecorderName();
        CurrentRecorder().FirmwareText = QString::number(firmware);
        // The image starts as the simulated recorder's registers; tests then edit single registers
        // here, without a link or a new checksum.
        CurrentRecorder().RidImage = engine->State().rid;
        CurrentRecorder().MidSequenceNumber = Sequence;
        CurrentRecorder().MidSequenceText = QString::number(Sequence);
        // A path without extension. Report reads the same folder and name with .RIT added, so the
        // two must stay in step.
        CurrentRecorder().RidBase = DataFolder() + "/" + RecorderName();
        QDir().mkpath(DataFolder());
        // A fixed estimate in place of a calculated one, so that what the report takes from it
        // does not vary.
        EstimateResultsBase().NmsCalcResult = FixedEstimateServices::FixedResult();
    }
};

TEST_F(RecorderReportTest, AfterAConnect) {
    struct Case {
        const char* fixture;
        Preset preset;
        int status; // register 47, -1: as the preset has it
    };
    const Case cases[] = {
        {"rit-model2-measuring.RIT", Preset::Measuring, -1},
        {"rit-model2-sleeping.RIT", Preset::Idle, -1},
        {"rit-model2-unknown-status.RIT", Preset::Measuring, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        // Each case connects from the start, so window, baud rate and recorder are set again after
        // this reset.
        ResetConnect();
        SetF10Window(&window);
        Form2.ComBaudRate = 4800;
        MakeRecorder(c.preset);
        if (c.status >= 0) {
            engine->State().rid[47] = static_cast<uint8_t>(c.status);
            // Changing register 47 makes the stored checksum stale. It is worked out again for
            // model 2, firmware 14, or the connect would read an ID memory with a wrong CRC.
            recsim::StoreRidCrc(engine->State().rid, 2, 14);
        }
        ASSERT_TRUE(Connect());
        // The test never calls WriteRitFile here: the connect itself must have left the report in
        // the data folder.
        ExpectSameText(Report(), Fixture(c.fixture));
    }
}

TEST_F(RecorderReportTest, FromAnOpenedFileWithItsOwnSequenceNumber) {
    // A measurement of sequence 7 was loaded before.
    UseImage(Preset::Measuring);
    CurrentRecorder().MidImage = CurrentRecorder().RidImage;
    ApplyMidVersionFlags();
    // Makes sure the old number really is in place, so that the 12 at the end can have come from
    // the file alone.
    ASSERT_EQ(CurrentRecorder().MidSequenceText, "7");

    // The ID file of the recorder, sequence 12, stopped and not retrieved.
    std::vector<uint8_t> image = engine->State().rid;
    // Register 43 is the low byte of the sequence number; the high byte in 44 stays as it was.
    image[43] = 12;
    image[45] = 3;
    const QString file = DataFile(RecorderName() + ".RID");
    // Registers count from 1 and index 0 of the image is no register, so the file begins with
    // register 1.
    WriteFileBytes(file, std::vector<uint8_t>(image.begin() + 1, image.end()));
    {
        // The fixture is a fixed text, so the file's time is pinned too. The inner block closes
        // the file before LoadRidImage opens it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            f.setFileTime(QDateTime(QDate(2024, 3, 10), QTime(8, 0, 0)), QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(LoadRidImage(file));
    ApplyRidVersionFlags();
    CurrentLogger->UpdateRecorderName();

    // True goes with an image loaded from a file; the tests that set up the image in memory pass
    // false.
    ASSERT_TRUE(WriteRitFile(CurrentRecorder(), true));

    ExpectSameText(Report(), Fixture("rit-model2-from-file.RIT"));
    EXPECT_EQ(CurrentRecorder().MidSequenceNumber, 12);
}

TEST_F(RecorderReportTest, StatusLines) {
    UseImage(Preset::Measuring);
    // Known codes are padded so that the colon keeps its column: 20 blanks after (7), 19 after
    // (10). Codes without a text get a fixed gap of 10 blanks, so there the colon moves with the
    // number of digits.
    const std::pair<int, QString> cases[] = {
        {0, "\tStatus (0)                    : Initiated without starting"},
        {1, "\tStatus (1)                    : Started but no meas. taken"},
        {2, "\tStatus (2)                    : Eeprom data memory full"},
        {3, "\tStatus (3)          : Unknown"},
        {6, "\tStatus (6)          : Unknown"},
        {7, "\tStatus (7)                    : Measuring OK"},
        {8, "\tStatus (8)                    : Fatal address write error"},
        {9, "\tStatus (9)                    : Initiation fault in SNMS"},
        {10, "\tStatus (10)                   : Restart fault: CLK error"},
        {11, "\tStatus (11)                   : POR before start measuring"},
        {12, "\tStatus (12)          : Unknown"},
        {255, "\tStatus (255)          : Unknown"},
    };
    for (const auto& [value, line] : cases) {
        CurrentRecorder().RidImage[47] = static_cast<uint8_t>(value);
        ASSERT_TRUE(WriteRitFile(CurrentRecorder(), false));
        // The status is the sixteenth line of the report; a line added above it shifts this index.
        EXPECT_EQ(ReportLines()[15], line);
    }
}

TEST_F(RecorderReportTest, VersionLine) {
    struct Case {
        uint8_t firmware;
        int32_t baud;
        QString line;
    };
    // Model 2: 64K banks and CRC-16 blocks from firmware 16, no feature A or B level.
    const Case cases[] = {
        {14, 4800, "\tRecorder version           : 14  CRC8/4800"},
        {16, 2400, "\tRecorder version           : 16  DM/CRC16/2400"},
        {8, 4800, "\tRecorder version           : 8  CRC8/4800"},
    };
    for (const Case& c : cases) {
        UseImage(Preset::Idle, c.firmware);
        // The baud rate in the version line comes from the port settings and not from the image,
        // so it is set apart from the firmware.
        Form2.ComBaudRate = c.baud;
        ASSERT_TRUE(WriteRitFile(CurrentRecorder(), false));
        EXPECT_EQ(ReportLines()[6], c.line);
    }
}

TEST_F(RecorderReportTest, PowerDownLines) {
    struct Case {
        const char* name;
        uint8_t firmware;
        uint8_t count; // register 57
        uint8_t atPc;  // register 39
        bool ramOnly;  // registered by the RAM alone
        QStringList lines;
    };
    // Register 33-35 (bank 0, address 0x01:0xF4 = 500) and 36-38 (bank 0, 0x03:0xE8 = 1000):
    // (500 - 1 - 319) / 3 = 60 and (1000 - 1 - 319) / 3 = 226.67, rounded 227.
    const Case cases[] = {
        {"one, with position",
         14,
         1,
         0,
         false,
         {"\tPower-down count     : 1", "\tPossibly caused by   : Expired battery",
          "\tOccured after measurement nr: 60"}},
        {"two, with positions",
         14,
         2,
         0,
         false,
         {"\tPower-down count     : 2", "\tPossibly caused by   : Bad battery connection",
          "\tOccured first after meas. nr: 60", "\tOccured last after meas. nr : 227"}},
        {"one, old firmware without position",
         10,
         1,
         0,
         false,
         {"\tPower-down count     : 1", "\tPossibly caused by   : Expired battery"}},
        {"RAM only", 14, 0, 0, true, {"\tPower-down occured   : RAM detection"}},
        // A power-down at connecting also registers one, so the RAM line comes too.
        {"at connecting",
         14,
         0,
         3,
         false,
         {"\tPower-down occured   : RAM detection", "\tPower-down when connecting to PC",
          "\t   Possibly caused by   : Expired battery"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseImage(Preset::Measuring, c.firmware);
        CurrentRecorder().RidImage[57] = c.count;
        CurrentRecorder().RidImage[39] = c.atPc;
        // The positions are filled in for every case, also for firmware 10 and for a count of 0.
        // Where the expected lines have none, the report must have left them out by itself.
        CurrentRecorder().RidImage[33] = 0, CurrentRecorder().RidImage[34] = 0x01, CurrentRecorder().RidImage[35] = 0xF4;
        CurrentRecorder().RidImage[36] = 0, CurrentRecorder().RidImage[37] = 0x03, CurrentRecorder().RidImage[38] = 0xE8;
        // No connect has set this flag, so it is derived here. With a count of 1 or 2 the count
        // line appears and no RAM line; with a count of 0 the flag alone brings the RAM line, as
        // in the last two cases.
        CurrentRecorder().PowerDownRegistered = c.count > 0 || c.ramOnly || c.atPc > 0;
        ASSERT_TRUE(WriteRitFile(CurrentRecorder(), false));
        const QStringList lines = ReportLines();
        const int crc = static_cast<int>(lines.indexOf("\tCRC test on RID          : Enabled"));
        const int battery = static_cast<int>(lines.indexOf("\t            Remaining now (%) : 94"));
        ASSERT_GT(crc, battery);
        EXPECT_EQ(lines.mid(battery + 1, crc - battery - 1), c.lines);
    }
}

TEST_F(RecorderReportTest, IdMemoryCheckLines) {
    UseImage(Preset::Idle);
    struct Case {
        bool crcTest;
        bool readsEqual;
        bool mddFound;
        QStringList lines;
    };
    // Stays 4 in all four cases but may appear only in the third, where the CRC test is off and
    // the MDD file was found.
    CurrentRecorder().MedMddMismatchCount = 4;
    const Case cases[] = {
        {true, false, false, {"\tCRC test on RID          : Enabled"}},
        {true, true, false, {"\tCRC test on RID          : Enabled", "\tCRC fault, passed on compare 2xRID"}},
        {false, false, true, {"\tCRC test on RID          : Disabled", "\tRID v.s. MDD mismatches  : 4"}},
        {false,
         false,
         false,
         {"\tCRC test on RID          : Disabled", "\t                         : MDD file not found"}},
    };
    for (const Case& c : cases) {
        RidCrcTest = c.crcTest;
        CurrentRecorder().CrcFailButReadsEqual = c.readsEqual;
        CurrentRecorder().MddFileFound = c.mddFound;
        ASSERT_TRUE(WriteRitFile(CurrentRecorder(), false));
        const QStringList lines = ReportLines();
        const int first = static_cast<int>(lines.indexOf(c.lines.first()));
        ASSERT_GE(first, 0);
        // Reads one line more than expected. These lines close the report, and splitting after the
        // last line end leaves an empty string, so one expected line is compared as that line and
        // "". Anything printed after it fails.
        EXPECT_EQ(lines.mid(first, static_cast<int>(c.lines.size()) + 1), QStringList(c.lines) << "");
    }
}

TEST_F(RecorderReportTest, GpsReceiveCodeLines) {
    // Model 7: register 59 the good-code filter, 25/26 the hemispheres, 27/28 the sector,
    // 29 the receive code; serial 645 and below always show the global position.
    struct Case {
        uint16_t serial;
        uint8_t code;
        QStringList tail;
    };
    // Code 2 gives the global position for serial 645 but the sector for 646. The two global texts
    // differ by a blank, "1220 (m)" and "1220(m)", and are compared as they are. Code 5 adds no
    // line.
    const Case cases[] = {
        {645, 2, {"\tPrim. receive code: Global position", "\tResolution approx.: 1220 (m)"}},
        {646, 0, {"\tPrim. receive code: Global position", "\tResolution approx.: 1220(m)"}},
        {646,
         1,
         {"\tPrim. receive code  : FPS-1. Known N/S and E/W", "\tResolution approx.  : 610(m)",
          "\tLatitude hemisphere : N", "\tLongitude hemisphere: W"}},
        {646,
         2,
         {"\tPrim. receive code  : FPS-2. Known N/S, E/W and sector", "\tResolution approx.  : 70(m)",
          "\tLatitude hemisphere : N", "\tLongitude hemisphere: W", "\tSector:", "\t   Latitude         : 17",
          "\t   Longitude        : 42"}},
        {646, 3, {"\tPrim. receive code: Fixed FPS-ID code"}},
        {646, 5, {}},
    };
    for (const Case& c : cases) {
        // Serial and code in one number: 645 and 2 show as 64502.
        SCOPED_TRACE(c.serial * 100 + c.code);
        UseModels({KvoGPSNr}, KvoGPSNr);
        CurrentLogger->Firmware = 9;
        CurrentLogger->SetSerialNumber(c.serial);
        CurrentLogger->UpdateRecorderName();
        // Register 25 = 1 and 26 = 0 come out as N and W, 27 and 28 as sector 17 and 42. They are
        // set for every code, so the code alone decides which of them are printed.
        CurrentRecorder().RidImage = ImageBuilder::ForModel(KvoGPSNr)
                       .Byte(45, 1)
                       .Byte(59, 3)
                       .Byte(25, 1)
                       .Byte(26, 0)
                       .Byte(27, 17)
                       .Byte(28, 42)
                       .Byte(29, c.code)
                       .Take();
        CurrentRecorder().RidBase = dir.path() + "/gps";
        ASSERT_TRUE(WriteRitFile(CurrentRecorder(), false));
        QStringList lines = QString::fromLatin1(ReadFileBytes(CurrentRecorder().RidBase + ".RIT")).split("\r\n");
        lines.removeLast(); // after the last line end
        const int filter = static_cast<int>(lines.indexOf("\tDigital filter : "));
        ASSERT_GE(filter, 0);
        EXPECT_EQ(lines[filter + 1], "\tGood definition: Three equal codes");
        // Everything after the filter lines must equal the tail, so an empty tail means that the
        // report ends there.
        EXPECT_EQ(lines.mid(filter + 2), c.tail);
    }
}

TEST_F(RecorderReportTest, ModelWithoutBytesPerMeasurementCountsZero) {
    // Model 28 stores nothing per measurement: a non-zero data address must count 0, never
    // divide by 0.
    UseModels({ltHoarim}, ltHoarim);
    CurrentLogger->Firmware = 1;
    ResizeMemoryImages(ltHoarim);
    // Its images hold no register; the RAM address lies in a buffer a longer read grew.
    Form2.IoBuffer.assign(350, 0);
    // Bank 0, address 0x40:0x40 = 64 x 256 + 64 = 16448. That leaves used bytes above 0, so the
    // count cannot be 0 merely because the memory is empty.
    Form2.IoBuffer[48] = 0, Form2.IoBuffer[49] = 0x40, Form2.IoBuffer[50] = 0x40;
    CalcMeasCountBanked();
    EXPECT_GT(CurrentRecorder().MemoryUsedBytes, 0);
    EXPECT_EQ(CurrentRecorder().MeasurementCount, 0);
    CurrentRecorder().RidBase = dir.path() + "/hoarim";
    EXPECT_TRUE(WriteRitFile(CurrentRecorder(), false));
    EXPECT_TRUE(ReadFileBytes(CurrentRecorder().RidBase + ".RIT").contains("\tMemory capacity (Meas/Byte): 0 / 0\r\n"));
}

TEST_F(RecorderReportTest, FailedWriteKeepsTheEarlierReport) {
    UseImage(Preset::Idle);
    ASSERT_TRUE(WriteRitFile(CurrentRecorder(), false));
    const QByteArray before = Report();
    {
        FileSizeLimit limit(100);
        // Without a working limit the write would succeed and the test would say nothing about a
        // failed one.
        ASSERT_TRUE(limit.Active());
        // A changed status makes the new report differ from the earlier one, so equal bytes at the
        // end show that the old file was kept.
        CurrentRecorder().RidImage[47] = 8;
        EXPECT_FALSE(WriteRitFile(CurrentRecorder(), false));
    }
    EXPECT_TRUE(RecorderReportErrorText().contains(RecorderName() + ".RIT"));
    EXPECT_EQ(Report(), before);
}

} // namespace
