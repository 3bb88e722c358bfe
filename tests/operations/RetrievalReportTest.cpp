// The retrieval report (.MIT): whole reports after a connect against hand-written fixtures
// (first, second with statistics, stopped by the user, a sleeping recorder), the model-specific
// parts (model 13's table, the GPS hemispheres, the logic-level limit), the group lines, and
// what must not go wrong (no division by a zero capacity, a failed write).
#include "ReportFixture.h"
#include "core/ConnectionOptions.h"
#include "core/EstimateRecords.h"
#include "core/LoggerType.h"
#include "platform/Extended.h"

#include "conversion/CalibrationConstants.h"
#include "conversion/Conv.h"
#include "core/GroupUtils.h"
#include "core/LoggerGroup.h"
#include "core/Statistics.h"
#include "operations/Data2PC.h"
#include "recorder/RegisterDumps.h"
#include "operations/RetrievalReport.h"
#include "platform/TextFile.h"
#include "support/ImageBuilder.h"
#include "recorder/Recorder.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QString>
#include <cstdint>
#include <vector>

namespace {

using recsim::Preset;

// The report writer reads process-wide state: the current recorder, the conversion results, the
// channel statistics, the data file format and the current group. A test therefore sets those up,
// calls WriteMitFile and reads the file back from disk.
class RetrievalReportTest : public ReportFixture {
protected:
    void SetUp() override {
        ReportFixture::SetUp();
        // Numbers of the statistics with a decimal point.
        DataFileFormatSettings().DP = 1;
        ApplyDateTimeFormat();
    }
    // The current group, conversion results, statistics and format outlive a test, so they are
    // cleared here before the base fixture is taken down. Without this, a group or statistics left
    // by one test could show up in the report of the next.
    void TearDown() override {
        TLoggerGroup::SetCurrent(nullptr);
        ResetConversionResults();
        ResetChannelStatistics();
        ResetDataFileFormat();
        ResetRetrievalReport();
        ResetData2PC();
        ReportFixture::TearDown();
    }

    QByteArray Report() const { return ReadFileBytes(CurrentRecorder().MidBase + ".MIT"); }
    // Latin-1 turns each byte into one character, so a byte such as 0xB0 survives the decoding.
    // Tests index these lines from zero: index 27 is the 28th line of the report.
    QStringList ReportLines() const { return QString::fromLatin1(Report()).split("\r\n"); }

    // The measuring recorder connected, and a download of its 3000 bytes in 12 blocks, one of
    // them asked for again.
    void ConnectAndRetrieve() {
        Form2.ComBaudRate = 4800;
        MakeRecorder(Preset::Measuring);
        // On failure ASSERT_TRUE leaves only this helper, not the calling test, and the download
        // values below then stay unset.
        ASSERT_TRUE(Connect());
        CurrentRecorder().RetrieveUserDefined = false;
        CurrentRecorder().RequestedByteCount = 3000;
        CurrentRecorder().RetrievedBytes = 3000;
        // The byte count is held both as a number and as text. A test that changes one must change
        // the other, as StoppedByTheUser does with 1216.
        CurrentRecorder().RetrievedBytesText = "3000";
        Form2.Download.TotalBlocks = 12;
        Form2.Download.LastGoodBlock = 12;
        Form2.Download.ResentBlocksTotal = 1;
        Form2.Download.EmptyBlockCount = 0;
        Form2.Download.BlockErrorCount = 1;
        Form2.LastComError = rceOk;
    }

    // A conversion of two channels, 1000 measurements each (1500 bytes of 65214: 2.30 %).
    static void FillStatistics() {
        TConversionResults& res = ConversionResults();
        res.Valid = true;
        res.Captions.DatChannelCount = 2;
        // Captions count from 0 but the statistics below count from 1, so ChannelCaptions[0] and
        // BinChannelCaptions[0] belong to Channel[1].
        res.Captions.ChannelCaptions[0] = QStringLiteral("Temperature(°C)");
        res.Captions.ChannelCaptions[1] = QStringLiteral("Pressure(Bar)");
        res.Captions.BinChannelCaptions[0] = QStringLiteral("Temp-bin");
        res.Captions.BinChannelCaptions[1] = QStringLiteral("Press-bin");
        TChannelStatisticsSet& stats = ChannelStatistics();
        stats.ChannelCount = 2;
        // Takes the 1-based channel number. Both channels get the same count and bytes; the values
        // and raw numbers differ, so a row printed from the wrong channel shows up against the
        // fixture.
        auto set = [&stats](int c, Extended vmin, Extended vmax, Extended mean, Extended mid, uint16_t rmin,
                            uint16_t rmax, uint16_t rmean, uint16_t rmid) {
            TChannelStatistics& s = stats.Channel[static_cast<std::size_t>(c)];
            s.Count = 1000;
            s.BytesUsed = 1500;
            s.ValueMin = vmin, s.ValueMax = vmax, s.ValueMean = mean, s.ValueMid = mid;
            s.RawMin = rmin, s.RawMax = rmax, s.RawMean = rmean, s.RawMid = rmid;
        };
        set(1, 2.25L, 21.75L, 12.345L, 12.0L, 812, 3107, 1960, 1955);
        set(2, -1.5L, 19.625L, 10.0L, 9.75L, 400, 3600, 2100, 2090);
    }

    // A model's images and recorder without a connect.
    void UseModel(TLoggerType model, uint8_t firmware, std::vector<uint8_t> mid, uint16_t serial = Serial) {
        // The model is selected first, because the lines below write into CurrentLogger. The
        // recorder name is refreshed only after firmware, serial and sequence number are in place.
        UseModels({model}, model);
        CurrentLogger->Firmware = firmware;
        CurrentLogger->SetSerialNumber(serial);
        CurrentLogger->SetSequenceNumber(Sequence);
        CurrentLogger->UpdateRecorderName();
        CurrentRecorder().MidImage = std::move(mid);
        // Copied from MidImage and not from the parameter, which the line above has moved from.
        // The two images start equal but are separate copies, so a test can change a register in
        // one of them alone.
        CurrentRecorder().RidImage = CurrentRecorder().MidImage;
        // Both reports share one base name and differ only in the extension, .MIT or .RIT.
        CurrentRecorder().MidBase = dir.path() + "/model";
        CurrentRecorder().RidBase = dir.path() + "/model";
        // No connect has run here, so the estimate is given a fixed result. Tests that need other
        // numbers overwrite single fields after calling UseModel.
        EstimateResultsBase().NmsCalcResult = FixedEstimateServices::FixedResult();
    }

    // The bytes of the report between the end of the line starting with `from` and the start
    // of the line starting with `to` (to the end when `to` is empty).
    QByteArray Between(const QByteArray& from, const QByteArray& to) const {
        const QByteArray r = Report();
        const qsizetype a = r.indexOf(from);
        // When a marker is not found, the result is a text naming it, so the comparison in the
        // test fails with the reason visible instead of with an empty string.
        if (a < 0)
            return "<no " + from + ">";
        const qsizetype start = r.indexOf("\r\n", a) + 2;
        // The search for the end begins after the first line, so an earlier occurrence of the same
        // text does not cut the span short. The returned bytes keep the line end before the
        // closing marker.
        const qsizetype end = to.isEmpty() ? r.size() : r.indexOf(to, start);
        return end < 0 ? "<no " + to + ">" : r.mid(start, end - start);
    }
};

// Both reports go to the same file, so the first has to be compared before the second is written.
// The flag of WriteMitFile tells them apart: false for the report after the download, true for the
// one with statistics.
TEST_F(RetrievalReportTest, FirstAndSecondReportOfARetrieval) {
    ConnectAndRetrieve();
    ASSERT_TRUE(WriteMitFile(CurrentRecorder(), false));
    ExpectSameText(Report(), Fixture("mit-model2-first.MIT"));

    FillStatistics();
    ASSERT_TRUE(WriteMitFile(CurrentRecorder(), true));
    ExpectSameText(Report(), Fixture("mit-model2-second.MIT"));
    // The share printed is kept with the channel.
    EXPECT_NEAR(static_cast<double>(ChannelStatistics().Channel[1].MemPercent), 150000.0 / 65214, 1e-9);
}

// Only what was received changes: 1216 bytes and last good block 5. The requested 3000 bytes and
// the total of 12 blocks stay as ConnectAndRetrieve set them, so the report has to show both sides
// of a partial download.
TEST_F(RetrievalReportTest, StoppedByTheUser) {
    ConnectAndRetrieve();
    CurrentRecorder().RetrieveUserDefined = true;
    CurrentRecorder().RetrievedBytes = 1216;
    CurrentRecorder().RetrievedBytesText = "1216";
    Form2.Download.LastGoodBlock = 5;
    Form2.Download.ResentBlocksTotal = 0;
    Form2.Download.BlockErrorCount = 0;
    Form2.LastComError = rceCancelled;
    ASSERT_TRUE(WriteMitFile(CurrentRecorder(), false));
    ExpectSameText(Report(), Fixture("mit-model2-stopped.MIT"));
}

TEST_F(RetrievalReportTest, SleepingRecorderStillListsStatusAndCounts) {
    ConnectAndRetrieve();
    // Register 45 selects the recorder mode lines. Value 1 is checked here against a whole report,
    // while ModeLines covers 2, 3 and 4.
    CurrentRecorder().MidImage[45] = 1;
    ASSERT_TRUE(WriteMitFile(CurrentRecorder(), false));
    ExpectSameText(Report(), Fixture("mit-model2-asleep.MIT"));
}

TEST_F(RetrievalReportTest, ErrorLineOfTheDownload) {
    ConnectAndRetrieve();
    const std::pair<TRecorderComError, QString> cases[] = {
        {rceDataTimeout, "\t\tError message    : Timeout on Data"},
        {rceCrcErrors, "\t\tError message    : Receive CRC-errors > 30"},
        {rceReceiveError, "\t\tError message    : Receive error"},
        {rceCancelled, "\t\tRetrieval of data stopped by user"},
        {rceOk, "\t" + QString(46, u'-')},
    };
    for (const auto& [error, line] : cases) {
        Form2.LastComError = error;
        ASSERT_TRUE(WriteMitFile(CurrentRecorder(), false));
        const QStringList lines = ReportLines();
        // The error count of 1 comes from BlockErrorCount in ConnectAndRetrieve and serves as the
        // anchor: the message is expected directly below it. For rceOk there is no message, so the
        // closing dashes follow at once.
        const qsizetype errors = lines.indexOf("\t\tNumber of errors : 1");
        ASSERT_GE(errors, 0);
        // Only the beginning of the line is compared, cut to the length of the expected text, so
        // anything printed after the message does not matter.
        EXPECT_EQ(lines[errors + 1].left(line.size()), line);
    }
}

TEST_F(RetrievalReportTest, StatusLines) {
    ConnectAndRetrieve();
    const std::pair<int, QString> cases[] = {
        {0, "\tStatus (0)               : Initiated without starting"},
        {1, "\tStatus (1)               : Started but no meas. taken"},
        {2, "\tStatus (2)               : Eeprom data memory full"},
        {3, "\tStatus 3               : Unknown"},
        {7, "\tStatus (7)               : Measuring OK"},
        {8, "\tStatus (8)               : Fatal address write error"},
        {9, "\tStatus (9)               : Initiation fault in SNMS"},
        {10, "\tStatus (10)              : Restart fault: CLK error"},
        {11, "\tStatus (11)              : POR before start measuring"},
        {12, "\tStatus 12               : Unknown"},
    };
    for (const auto& [value, line] : cases) {
        // Register 47 holds the status. Values without a text of their own, such as 3 and 12,
        // print as Unknown and without the parentheses around the number.
        CurrentRecorder().MidImage[47] = static_cast<uint8_t>(value);
        ASSERT_TRUE(WriteMitFile(CurrentRecorder(), false));
        EXPECT_EQ(ReportLines()[27], line);
    }
}

TEST_F(RetrievalReportTest, ModeLines) {
    ConnectAndRetrieve();
    const std::pair<int, QStringList> cases[] = {
        {2, {"\tRecorder mode            : Sleep mode", "\t                         : Data already retrieved"}},
        {3, {"\tRecorder mode            : Sleep mode", "\t                         : Data NOT retrieved"}},
        {4, {"\tRecorder mode            : Measurement mode", "\tMeasurements           Number    Mem.used(%)"}},
    };
    for (const auto& [value, lines] : cases) {
        CurrentRecorder().MidImage[45] = static_cast<uint8_t>(value);
        ASSERT_TRUE(WriteMitFile(CurrentRecorder(), false));
        // These two lines come right after the status line at index 27. Sleep mode needs a second
        // line saying whether the data was retrieved; measurement mode has none, so the heading of
        // the measurements table is already next.
        EXPECT_EQ(ReportLines().mid(28, 2), lines);
    }
}

TEST_F(RetrievalReportTest, PowerDownLines) {
    struct Case {
        const char* name;
        uint8_t firmware;
        uint8_t count; // register 57 of the measurement's image
        uint8_t atPc;  // register 39
        bool ramOnly;
        QStringList lines;
    };
    // The ID memory's pointers 33-35 (0x01:0xF4 = 500) and 36-38 (0x03:0xE8 = 1000):
    // (500 - 1 - 319) / 3 = 60 and (1000 - 1 - 319) / 3 = 226.67, rounded 227.
    const Case cases[] = {
        {"one, with position",
         14,
         1,
         0,
         false,
         {"\tPower-down count     : 1", "\t Possibly caused by   : Expired battery",
          "\t\tOccured before measurement nr: 60"}},
        {"two, with positions",
         14,
         2,
         0,
         false,
         {"\tPower-down count     : 2", "\t Possibly caused by   : Bad battery connection",
          "\t\tOccured first before meas. nr: 60", "\t\tOccured last before meas. nr.: 227"}},
        {"one, firmware without positions",
         10,
         1,
         0,
         false,
         {"\tPower-down count     : 1", "\t Possibly caused by   : Expired battery"}},
        {"RAM only", 14, 0, 0, true, {"\tPower-down occured   : RAM detection"}},
        {"at connecting",
         14,
         0,
         3,
         false,
         {"\tPower-down when connecting to PC", "\t   Possibly caused by   : Expired battery"}},
    };
    // Each case sets exactly one source of a power-down: the count in register 57, register 39, or
    // the RAM detection flag. The lines printed can therefore be traced to that source.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recsim::PresetOptions options;
        options.firmware = c.firmware;
        MakeRecorder(Preset::Measuring, options);
        // The simulated recorder is made only for its register image, with no connect. UseModel
        // puts the same image in MidImage and RidImage; the counts are then changed in the first
        // and the pointers in the second.
        UseModel(KvoBrivoNr, c.firmware, engine->State().rid);
        // UseModel sets only the firmware number of the logger. The text form is a separate field
        // of the recorder and has to be set to match.
        CurrentRecorder().FirmwareText = QString::number(c.firmware);
        CurrentRecorder().MidImage[57] = c.count;
        CurrentRecorder().MidImage[39] = c.atPc;
        // The pointers are three bytes each, high byte first. They are filled in for all cases, so
        // when firmware 10 prints no position, that is due to the firmware and not to empty
        // pointers.
        CurrentRecorder().RidImage[33] = 0, CurrentRecorder().RidImage[34] = 0x01, CurrentRecorder().RidImage[35] = 0xF4;
        CurrentRecorder().RidImage[36] = 0, CurrentRecorder().RidImage[37] = 0x03, CurrentRecorder().RidImage[38] = 0xE8;
        CurrentRecorder().PowerDownRegistered = c.ramOnly;
        ASSERT_TRUE(WriteMitFile(CurrentRecorder(), false));
        const QStringList lines = ReportLines();
        const qsizetype errors = lines.indexOf("\t\tNumber of errors : 0");
        ASSERT_GE(errors, 0);
        // One line more than expected is fetched and must be the closing dashes. This proves that
        // no further power-down line was printed, for example a position where none belongs.
        EXPECT_EQ(lines.mid(errors + 1, c.lines.size() + 1), QStringList(c.lines) << "\t" + QString(46, u'-'));
    }
}

TEST_F(RetrievalReportTest, IdMemoryCheckLines) {
    ConnectAndRetrieve();
    // The count of 4 is set for all three cases but may appear only where the CRC test is off and
    // the MDD file was found. In the other two it must stay out of the report.
    CurrentRecorder().MedMddMismatchCount = 4;
    const std::tuple<bool, bool, QStringList> cases[] = {
        {true, false, {"\tCRC test on MID          : Enabled"}},
        {false, true, {"\tCRC test on MID          : Disabled", "\tMID v.s. MDD mismatches  : 4"}},
        {false, false, {"\tCRC test on MID          : Disabled", "\t                         : MDD file not found"}},
    };
    for (const auto& [crcTest, mddFound, expected] : cases) {
        RidCrcTest = crcTest;
        CurrentRecorder().MddFileFound = mddFound;
        ASSERT_TRUE(WriteMitFile(CurrentRecorder(), false));
        const QStringList lines = ReportLines();
        const qsizetype first = lines.indexOf(expected.first());
        ASSERT_GE(first, 0);
        EXPECT_EQ(lines.mid(first, expected.size() + 1), QStringList(expected) << "\t" + QString(46, u'-'));
    }
}

TEST_F(RetrievalReportTest, SonicRecorderTableAndLevelReference) {
    // Register 60 holds the level reference, here 42, which the firmware 7 report prints after the
    // closing dashes of the ID memory check.
    UseModel(KvoSonicNr, 7, ImageBuilder::ForModel(KvoSonicNr).Byte(60, 42).Take());
    EstimateResultsBase().NmsCalcResult.Name1 = "Temperature";
    EstimateResultsBase().NmsCalcResult.Count1 = 500;
    EstimateResultsBase().NmsCalcResult.Percent1 = 3;
    EstimateResultsBase().NmsCalcResult.Name2 = "Depth";
    EstimateResultsBase().NmsCalcResult.Count2 = 250;
    EstimateResultsBase().NmsCalcResult.SonicCount = 12;
    EstimateResultsBase().NmsCalcResult.Percent2 = 40;
    ASSERT_TRUE(WriteMitFile(CurrentRecorder(), false));
    EXPECT_EQ(Between("\tRecorder mode ", "\tMeasurement time"), Fixture("mit-model13-table.txt"));
    EXPECT_TRUE(Report().contains("\r\n\t" + QByteArray(46, '-') +
                                  "\r\n\r\n\tLevel referance number        : 42\r\n\r\n"));

    // Up to firmware 6 there is no level reference.
    CurrentLogger->Firmware = 6;
    ASSERT_TRUE(WriteMitFile(CurrentRecorder(), false));
    // The image still holds 42 in register 60 and only the firmware number has changed, so it is
    // the firmware that decides whether the line is printed. The table must stay the same as
    // before.
    EXPECT_FALSE(Report().contains("Level referance"));
    EXPECT_EQ(Between("\tRecorder mode ", "\tMeasurement time"), Fixture("mit-model13-table.txt"));
}

TEST_F(RetrievalReportTest, GpsRecorderHemispheres) {
    // The counts are stored low byte first: registers 161 and 162 hold 0x2C and 0x01, giving
    // 0x012C, and 191 to 193 give 0x0F4240. Reading them in the order of the power-down pointers
    // would give quite different numbers.
    UseModel(KvoGPSNr, 9,
             ImageBuilder::ForModel(KvoGPSNr)
                 .Byte(25, 1)
                 .Byte(26, 0)
                 .Byte(29, 1)
                 .Byte(59, 1)
                 .Byte(161, 0x2C)
                 .Byte(162, 0x01)
                 .Byte(163, 200)
                 .Byte(191, 0x40)
                 .Byte(192, 0x42)
                 .Byte(193, 0x0F)
                 .Take(),
             646);
    ASSERT_TRUE(WriteMitFile(CurrentRecorder(), false));
    // An empty end marker takes everything to the end of the file, so the fixture also fixes what
    // closes the report.
    EXPECT_EQ(Between(" Measurement interval sequence:", ""), Fixture("mit-model7-hemispheres.txt"));
    // 0x0F4240 = 1000000; 0x012C = 300.
    const QStringList lines = ReportLines();
    const qsizetype td = lines.indexOf("\tNumber of TD measurements     : 1000000");
    ASSERT_GE(td, 0);
    // Taking five lines in a row checks the order as well as the text: the two GPS counts, the
    // table heading, then the estimate rows of both groups with nothing in between.
    EXPECT_EQ(lines.mid(td + 1, 5),
              QStringList({"\tNumber of GPS measurements    : 300", "\tNumber of GOOD GPS meas.      : 200",
                           "\tMeasurements           Number    Mem.used(%)", EstimateGroupLine(1),
                           EstimateGroupLine(2)}));
}

TEST_F(RetrievalReportTest, LogicLevelPressureLimit) {
    struct Case {
        TLoggerType model;
        int factoryReg;
        float depthAtMin; // m
        QStringList lines;
    };
    // BinMin 400, factor 33. Used 0x01:0x90 = 400: 0 steps; factory 0x0E:0x10 = 3600:
    // |3600 - 400| x 33 div 100 = 1056. DepthAtMin 1.25 m gives 12.5 dm, 12 by halves to even;
    // 6600 m gives 66000, which a 16-bit word holds as 66000 - 65536 = 464.
    const Case cases[] = {
        {KvoLogicNr,
         324,
         1.25f,
         {"", "\tPressure logic limit:   (bin) / (dm)", "\t                Used:     400 / 12",
          "\t             Factory:     3600 / 1068", ""}},
        {KvoLogicCTDNr,
         654,
         1.35f,
         {"", "\tPressure logic limit:   (bin) / (dm)", "\t                Used:     400 / 14",
          "\t             Factory:     3600 / 1070", ""}},
        {KvoLogicPRNr,
         334,
         6600.0f,
         {"", "\tPressure logic limit:   (bin) / (dm)", "\t                Used:     400 / 464",
          "\t             Factory:     3600 / 1520", ""}},
    };
    // The factory depth is the depth at the minimum plus 1056 dm: 12 + 1056 = 1068, 14 + 1056 =
    // 1070 and 464 + 1056 = 1520. The used limit sits in registers 59 and 60 for all three models,
    // while the factory register differs per model.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.model));
        UseModel(c.model, 5,
                 ImageBuilder::ForModel(c.model)
                     .Byte(59, 0x01)
                     .Byte(60, 0x90)
                     .Byte(c.factoryReg, 0x0E)
                     .Byte(c.factoryReg + 1, 0x10)
                     .Take());
        // BinMin equals the used limit of 400, so the used depth is the depth at the minimum alone
        // and shows its rounding or wrapping directly.
        CurrentRecorder().PressCalRange.BinMin = 400;
        CurrentRecorder().PressCalRange.DepthAtMin = c.depthAtMin;
        // Taken and saved counts come from different places, the estimate and the recorder. They
        // are given different values so that a mix-up of the two would be noticed.
        EstimateResultsBase().NmsCalcResult.TakenCount = 1234;
        CurrentRecorder().MeasurementCount = 1200;
        ASSERT_TRUE(WriteMitFile(CurrentRecorder(), false));
        const QStringList lines = ReportLines();
        EXPECT_TRUE(lines.contains("\tNumber of measurements taken  : 1234"));
        EXPECT_TRUE(lines.contains("\tNumber of measurements saved  : 1200"));
        EXPECT_TRUE(lines.contains("\tPressure limit (decimal)      : 400"));
        // QStringList::indexOf with a regular expression matches the whole string, so the trailing
        // .* is needed to accept whatever follows the colon.
        const qsizetype sequence = lines.indexOf(QRegularExpression("^ Measurement interval sequence:.*"));
        ASSERT_GE(sequence, 0);
        EXPECT_EQ(lines.mid(sequence + 1, c.lines.size()), c.lines);
        // The pressure block, including its closing empty line, is the last thing before the form
        // feed, which stands on a line of its own.
        EXPECT_EQ(lines[sequence + 1 + c.lines.size()], "\f");
    }
}

TEST_F(RetrievalReportTest, NoCapacityGivesZeroShareNotADivisionByZero) {
    // Model 28 has neither a capacity nor a memory size.
    UseModel(ltHoarim, 1, ImageBuilder::ForModel(ltHoarim).Take());
    // These two checks guard the premise of the test. If the model were given a capacity or a
    // memory size, the share would no longer have a zero divisor and the checks below would prove
    // nothing.
    ASSERT_EQ(GetMemoryCapacityBytes(), 0);
    ASSERT_EQ(LoggerTypeTable[ltHoarim].MemoryBytes, 0);
    FillStatistics();
    // Starts at a value that cannot be the result, so the 0 found at the end must have been stored
    // by the report.
    ChannelStatistics().Channel[1].MemPercent = 99;
    ASSERT_TRUE(WriteMitFile(CurrentRecorder(), true));
    // The degree sign is the single byte 0xB0 in the file. The literal is split after it because C
    // is a hex digit and would otherwise be read as part of the escape.
    EXPECT_TRUE(Report().contains(QByteArray("\tTemperature(\xB0" "C)") + QByteArray(11, ' ') + "1000" +
                                  QByteArray(9, ' ') + "0.00" + QByteArray(6, ' ')));
    EXPECT_EQ(ChannelStatistics().Channel[1].MemPercent, 0);
}

TEST_F(RetrievalReportTest, StatisticsOverTheDataFileChannelsOnly) {
    ConnectAndRetrieve();
    FillStatistics();
    // Statistics of a third channel that the data file does not have are not printed.
    ChannelStatistics().Channel[3].Count = 7;
    ConversionResults().Captions.ChannelCaptions[2] = "Extra";
    // With one channel left in the data file, the second must disappear too, although its
    // statistics are complete. That holds for the value rows and for the bin rows.
    ConversionResults().Captions.DatChannelCount = 1;
    ASSERT_TRUE(WriteMitFile(CurrentRecorder(), true));
    const QByteArray r = Report();
    EXPECT_TRUE(r.contains("\tTemperature(\xB0" "C)"));
    EXPECT_TRUE(r.contains("\tTemp-bin"));
    EXPECT_FALSE(r.contains("Pressure(Bar)"));
    EXPECT_FALSE(r.contains("Press-bin"));
    EXPECT_FALSE(r.contains("Extra"));
}

TEST_F(RetrievalReportTest, GroupLinesOfAMember) {
    const auto group = std::make_shared<TLoggerGroup>(dir.path() + "/Groups/Harbour.GRP", TGroupListeners{});
    // The members differ in name and sequence number. Index 2 is the last one added, since members
    // count from 0.
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(group->AddMember(QStringLiteral("Buoy %1").arg(i), QString(), KvoTarvoRFNr, Serial,
                                   Sequence + i, 0),
                  nullptr);
    TGroupMember& member = *group->GetMember(2);
    member.Alias = "Buoy A";
    member.RfInterval = 15;
    member.MinutesShift = 4;
    member.SecondsShift = 30;
    const std::pair<int, const char*> cases[] = {{0, "mit-group-minutes-off.txt"}, {1, "mit-group-minutes-on.txt"}};
    for (const auto& [on, fixture] : cases) {
        // The minutes setting belongs to the group and not to the member, so the same member is
        // written twice and only this switch decides which fixture applies.
        group->MinutesIntervalOn = static_cast<uint8_t>(on);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        TextWriter writer;
        writer.open(&buffer);
        WriteMitGroupInfo(member, writer);
        // The writer is closed before the buffer is read, so that text it may still hold reaches
        // the buffer, and the result of closing shows whether the writing succeeded.
        ASSERT_TRUE(writer.close());
        EXPECT_EQ(buffer.data(), Fixture(fixture)) << fixture;
    }
}

TEST_F(RetrievalReportTest, RadioRecorderReportsItsGroupInBothReports) {
    UseModel(KvoTarvoRFNr, 5, ImageBuilder::ForModel(KvoTarvoRFNr).Take());
    auto group = std::make_shared<TLoggerGroup>(dir.path() + "/Groups/Harbour.GRP", TGroupListeners{});
    // The first two members are decoys: one shares the serial number but not the sequence number,
    // the other the reverse. Only the third matches the recorder in both, so a lookup by one
    // number alone would print the wrong member.
    group->AddMember("Other", QString(), KvoTarvoRFNr, Serial, Sequence + 1, 0);
    group->AddMember("Other", QString(), KvoTarvoRFNr, Serial + 1, Sequence, 0);
    group->AddMember("Buoy A", QString(), KvoTarvoRFNr, Serial, Sequence, 0);
    group->GetMember(2)->RfInterval = 15;
    group->GetMember(2)->MinutesShift = 4;
    group->GetMember(2)->SecondsShift = 30;
    TLoggerGroup::SetCurrent(group);

    ASSERT_TRUE(WriteMitFile(CurrentRecorder(), false));
    const QByteArray lines = Fixture("mit-group-minutes-off.txt");
    // After the ID-memory check's closing dashes and empty line, before the sequence block.
    EXPECT_TRUE(Report().contains("\t" + QByteArray(46, '-') + "\r\n\r\n" + lines + " Measurement start time"));

    // The recorder report prints the same lines once they are wired.
    ASSERT_TRUE(WriteRitFile(CurrentRecorder(), false));
    // This has to be checked before the install call below, because afterwards the recorder report
    // does contain the group lines.
    EXPECT_FALSE(ReadFileBytes(CurrentRecorder().RidBase + ".RIT").contains("In Group"));
    InstallRecorderReportGroupLines();
    ASSERT_TRUE(WriteRitFile(CurrentRecorder(), false));
    EXPECT_TRUE(ReadFileBytes(CurrentRecorder().RidBase + ".RIT").contains(lines));

    // A recorder that is not a radio model has no group lines.
    UseModel(KvoBrivoNr, 14, ImageBuilder::ForModel(KvoBrivoNr).Take());
    // The recorder is made a member of the current group on purpose. The group lines are then
    // absent because of its model and not because no member was found.
    group->AddMember("Kvo", QString(), KvoBrivoNr, Serial, Sequence, 0);
    ASSERT_TRUE(WriteMitFile(CurrentRecorder(), false));
    EXPECT_FALSE(Report().contains("In Group"));
}

// The values the recorder still held in RAM are converted as one more measurement of each
// channel: the unit and decimal rows count the pending temperature in the temperature row and
// the pending pressure in the pressure row.
TEST_F(RetrievalReportTest, PendingValuesCountInTheirOwnRows) {
    MakeRecorder(Preset::Measuring);
    ASSERT_TRUE(Connect());
    TIgnoreDataStats stats;
    // Here the data really is downloaded from the simulated recorder and converted below, so the
    // statistics are computed and FillStatistics is not used.
    ASSERT_TRUE(RetrieveBlocksToFile(CurrentRecorder().MemoryUsedBytes, CurrentRecorder().MidBase + ".DAD", KvoBrivoNr, stats));
    CurrentRecorder().RequestedByteCount = CurrentRecorder().MemoryUsedBytes;
    CurrentRecorder().RetrievedBytesText = QString::number(Form2.Download.BytesReceived);

    // The first word of each statistics row and its count.
    const auto rows = [this](bool pending) {
        // Each call converts the same downloaded file again and writes a new report. Only the
        // pending fields differ between the two calls, so any difference in the counts comes from
        // them.
        CurrentRecorder().PendingValid1 = CurrentRecorder().PendingValid2 = pending;
        CurrentRecorder().PendingValue1 = CurrentRecorder().PendingValue2 = pending ? 1234 : 0; // valid between 100 and 4000
        TConversionOorRecords oor;
        TConvertDataArgs args;
        args.MeasurementFileName = CurrentRecorder().MidBase + ".MID";
        // EXPECT_TRUE and not ASSERT_TRUE, because a fatal assertion returns without a value and
        // this lambda returns the rows.
        EXPECT_TRUE(ConvertData(CurrentRecorder(), args, oor));
        EXPECT_TRUE(WriteMitFile(CurrentRecorder(), true));
        std::vector<std::pair<QString, int>> out;
        const QStringList lines = ReportLines();
        const qsizetype head = lines.indexOf("\t    Statistical Data");
        // Matches a tab, a word without spaces, spaces, a number and at least three more spaces. A
        // row beginning with Temp-bin and a count of 1000 gives the pair Temp-bin and 1000; the
        // column heading is skipped by its first word.
        static const QRegularExpression row(QStringLiteral("^\\t(\\S+) +(\\d+)   "));
        for (qsizetype i = std::max<qsizetype>(head, 0); i < lines.size(); ++i)
            if (const auto m = row.match(lines[i]); m.hasMatch() && !lines[i].startsWith("\tParameter"))
                out.emplace_back(m.captured(1), m.captured(2).toInt());
        return out;
    };
    const auto without = rows(false);
    const auto with = rows(true);
    // Two channels give four rows, first the two in units and then the two in bins. The size is
    // checked first because the loop below indexes all four.
    ASSERT_EQ(without.size(), 4u);
    ASSERT_EQ(with.size(), 4u);
    EXPECT_TRUE(without[0].first.startsWith("Temperature"));
    EXPECT_TRUE(without[1].first.startsWith("Pressure"));
    EXPECT_EQ(without[2].first, "Temp-bin");
    EXPECT_EQ(without[3].first, "Press-bin");
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(with[k].first, without[k].first);
        // Each row must rise by exactly one. If both pending values landed in the temperature, its
        // rows would rise by two and those of the pressure not at all.
        EXPECT_EQ(with[k].second, without[k].second + 1) << with[k].first.toStdString();
    }
}

TEST_F(RetrievalReportTest, FailedWriteKeepsTheEarlierReport) {
    ConnectAndRetrieve();
    ASSERT_TRUE(WriteMitFile(CurrentRecorder(), false));
    const QByteArray before = Report();
    {
        FileSizeLimit limit(100);
        // Without an active limit the write would succeed and the test would show nothing about
        // failure.
        ASSERT_TRUE(limit.Active());
        FillStatistics();
        // The report is longer than 100 bytes, so writing it fails partway. The block ends right
        // after, which keeps the limit away from the checks that follow.
        EXPECT_FALSE(WriteMitFile(CurrentRecorder(), true));
    }
    EXPECT_TRUE(RetrievalReportErrorText().contains("7M1234.MIT"));
    // The earlier report must be unchanged byte for byte, so a failed write may neither shorten
    // the existing file nor leave part of the new text in it.
    EXPECT_EQ(Report(), before);
}

} // namespace
