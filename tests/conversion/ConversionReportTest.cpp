/*
 * Checks the text report that CreateConversionReport writes beside a converted data file: its
 * wording, line order, encoding, file name and behaviour when writing fails. The report draws on
 * global state (current logger, recorder, settings, results, channel statistics) and on the args
 * and oor passed in. The state therefore has to be reset first, then filled with the fixture's
 * values, then altered by a test, and only then reported. One test replaces the hand-set results
 * with those of a real ConvertData run, which ties the fixture's figures to the conversion itself.
 */
#include "conversion/ConversionReport.h"
#include "core/GlobalVariablesReset.h"
#include "core/UnitSettings.h"

#include "conversion/Conv.h"
#include "conversion/ConversionSettings.h"
#include "conversion/DataFileHeaders.h"
#include "conversion/LinearEstimationSettings.h"
#include "conversion/MeasurementTime.h"
#include "conversion/OffsetSettings.h"
#include "conversion/GpsConversion.h"
#include "core/CurrentLogger.h"
#include "core/EditionNames.h"
#include "core/Formatting.h"
#include "core/LoggerType.h"
#include "core/MB.h"
#include "core/Statistics.h"
#include "core/VornMessage.h"
#include "core/VornUtils.h"
#include "link/Com4.h"
#include "recorder/MemoryImages.h"
#include "platform/Cp1252.h"
#include "platform/DateTime.h"
#include "platform/TextFile.h"
#include "support/FakeWaitSink.h"
#include "support/ImageBuilder.h"
#include "support/RawFileBuilder.h"
#include "support/RecordingPresenter.h"
#include "support/TestFiles.h"
#include "recorder/Recorder.h"

#include <QString>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>

namespace {

// The report of the model-2 fixture: four measurements 20, 60, 65, 20 °C at 2.5 bar from
// 01.05.24 12:01:00, one a minute (initiation 12:00:00, one minute's delay). Two of them at or
// above the 55 °C user limit, 2 minutes at or above the 60 °C PU limit, 1 + 1.393^5 = 6.25 PU,
// CO2 5.75 g/l at 20 °C and 2.5 bar.
TDateTime conversionTime() {
    // A fixed clock makes the report's time of conversion predictable: it must read 02.05.24
    // 10:00:00.
    return EncodeDateTime(2024, 5, 2, 10, 0, 0, 0);
}

// Holds a known finished conversion in the globals and a temporary folder for the report files.
// GoogleTest builds a new object for each test, so dir, args and oor start fresh there, while the
// globals survive from test to test and need resetAll().
class ConversionReportTest : public ::testing::Test {
protected:
    // The reset comes before fixture(), because fixture() sets just the values it cares about and
    // relies on defaults for the rest.
    void SetUp() override {
        resetAll();
        SetNowFunction(conversionTime);
        fixture();
    }
    // Resets again after the test, so that the changed globals and the fixed clock do not reach
    // other tests in the same program.
    void TearDown() override {
        resetAll();
        ResetNowFunction();
    }

    // Puts the global state the tests touch back to its defaults. The clock is not part of it and
    // has its own pair of calls in SetUp and TearDown. A test that changes a further global needs
    // its reset added here, or the cases of the table test will influence one another.
    static void resetAll() {
        ResetCurrentLogger();
        ResetGlobalVariables();
        ResetLoggerTypeTables();
        ResetConversionSettings();
        ResetDataFileFormat();
        ResetConversionResults();
        ResetChannelStatistics();
        ResetMemoryImages();
        CurrentRecorder().MidSequenceText.clear();
        // Differs from the 4800 that fixture() sets, so the 4800 in the recorder version line
        // shows that the rate is read from Form2.
        Form2.ComBaudRate = 9600;
        ResetMessagePresenter();
        ResetWaitWindowSink();
    }

    // Sets up the finished conversion by hand, without running ConvertData. It expects resetAll()
    // to have run, and args and oor to be cleared already, since its last step writes into oor.
    void fixture() {
        // The GPS test depends on this index too: its last counter line starts with
        // EditionName(2).
        EditionIndex = 2;
        ApplyEditionModelOverrides(2);
        // The logger has to exist before the following lines set its members through
        // CurrentLogger.
        CreateCurrentLogger({KvoBrivoNr});
        CurrentLogger->SetLoggerType(KvoBrivoNr);
        CurrentLogger->Firmware = 12;
        CurrentLogger->SetSerialNumber(123);
        // Follows the serial number, from which the name is formed: 123 appears in the report as
        // M0123.
        CurrentLogger->UpdateRecorderName();
        CurrentRecorder().MidSequenceText = QStringLiteral("3");
        Form2.ComBaudRate = 4800;
        // The report has to turn this image into the initiation time 01.05.24 12:00:00 and, with
        // the delay of one minute, the measurement start 12:01:00.
        CurrentRecorder().MidImage = ImageBuilder::ForModel(KvoBrivoNr)
                       .Byte(18, 1)
                       .Byte(19, 5)
                       .Byte(20, 24)
                       .Byte(23, 12)
                       .Byte(64, 1) // start delay: one minute
                       .Take();
        CurrentRecorder().MeasurementCount = 4;

        // The first member 1 gives the decimal dot; the zeros give day-month-year, dots in dates,
        // colons in times and Tab between fields. The first case of the settings table flips all
        // six.
        DataFileFormatSettings() = TDataFileFormatSettings{1, 0, 0, 0, 0, 0};
        // Has to follow a change of the format settings for dates and times to be written in the
        // new form; the table cases that change them repeat this call.
        ApplyDateTimeFormat();
        // These pairs hold the unit and then the number of decimals: {0, 2} is reported as °C with
        // 2 decimals, {0, 3} as bar with 3, and {2, 2} as PU with 2.
        TempUnitSetting = {0, 2};
        PressUnitSetting = {0, 3};
        PuUnitSetting = {2, 2};

        TConversionResults& r = ConversionResults();
        r.Valid = true;
        // False yields "Upload conversion" in the report. It also makes the report pass over
        // settings that belong to a reconversion, such as a chosen range.
        r.Reconversion = false;
        r.ConversionFormat = 20;
        r.PassDvSource = DvSourceFullScale;
        r.TotalUvOorCount = 2;
        // Read, converted and saved are all 4 here, so this fixture cannot show a mix-up between
        // them. The table case that sets the saved count to 0 tells saved from read.
        r.MeasurementsRead = 4;
        r.MeasurementsConverted = 4;
        r.MeasurementsSaved = 4;
        r.Pasteurisation.PuFound = true;
        r.Pasteurisation.Co2Found = true;
        r.Pasteurisation.PuValueText = QStringLiteral("6.25");
        // The leading blanks are part of the text and reach the report unchanged, which is why
        // three blanks follow the colon in the expected line.
        r.Pasteurisation.PuTimeAboveLimitText = QStringLiteral("  2.0");
        r.Pasteurisation.PuReferenceText = QStringLiteral("60");
        r.Pasteurisation.Co2Max = 5.75L;
        r.Pasteurisation.Co2MaxText = QStringLiteral("5.75");
        // The captions as the data-file header of the conversion keeps them.
        QBuffer sink;
        // The header text itself is thrown away with this buffer. The call is made for r.Captions,
        // which it fills and which the statistics rows of the report use as their names.
        sink.open(QIODevice::WriteOnly);
        TextWriter header;
        header.open(&sink);
        // A failed ASSERT leaves fixture() alone, not its caller. During SetUp GoogleTest then
        // skips the test body, but in the table loop the case would carry on with a half-filled
        // fixture.
        ASSERT_TRUE(WritePuDatHeader(header, r.Captions, false, false, false));

        ResetChannelStatistics();
        // The first element names std::pair so that the braced list has a type to deduce; the
        // others convert to it. The raw codes belong to the temperatures by -10 + code / 32, for
        // example 2240 / 32 - 10 = 60.
        for (const auto& [raw, celsius] :
             {std::pair{960, 20.0L}, {2240, 60.0L}, {2400, 65.0L}, {960, 20.0L}}) {
            AccumulateChannelStatistics(1, static_cast<uint16_t>(raw), celsius);
            // Channel 2 gets the same pressure each time, 1280 / 512 = 2.5 bar, so its minimum,
            // maximum, average and middle must all be equal.
            AccumulateChannelStatistics(2, 1280, 2.5L);
        }
        // Closes the statistics once the last value is in; the averages and middles in the report
        // are read after this.
        FinishChannelStatistics();

        // From the initiation at 12:00:00 to the last measurement at 12:04:00.
        ElapsedTime = {240, 4, 0, 0};
        // Stands for the 60 and 65 °C measurements, both at or above the user limit of 55. The
        // report's temperature line "UV-OORS detected :  2" rests on it.
        oor.TempOor.Uv.Detected = 2;
    }

    // The name joins the sequence number 3 and the recorder name M0123. This file is never created
    // by the tests; its path serves to name the report and to fill the "Filename" line.
    QString datName() const { return dir.filePath(QStringLiteral("3M0123.DAT")); }
    QString citName() const { return dir.filePath(QStringLiteral("3M0123.CIT")); }

    // Writes the report and reads it back as lines (CR LF split, Windows-1252).
    QStringList report() {
        // The message is printed when the call fails, so a failing test tells the reason. EXPECT
        // is used because ASSERT needs a function that returns void, and this one returns the
        // lines.
        QString error;
        EXPECT_TRUE(CreateConversionReport(CurrentRecorder(), datName(), args, oor, &error)) << error.toStdString();
        const QByteArray bytes = ReadFileBytes(citName());
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        QStringList lines = Cp1252::toUnicode(bytes).split(QStringLiteral("\r\n"));
        // The file ends with CR LF, so splitting leaves an empty string at the end that is not a
        // report line.
        lines.removeLast();
        return lines;
    }

    // Each of Expected appears, in this order (other lines may stand between them).
    static void expectInOrder(const QStringList& Lines, const QStringList& Expected) {
        // The search resumes behind the last match, so a text that occurs more than once has to be
        // found again further down. That lets a list check "UV-OORS detected" first under the
        // temperature heading and then under the pressure heading.
        qsizetype from = 0;
        for (const QString& e : Expected) {
            // Compares whole lines, not beginnings, so blanks and padding in the expected text
            // count.
            const qsizetype at = Lines.indexOf(e, from);
            // Ends this helper at the first missing line; the calling test continues with its next
            // statement.
            ASSERT_GE(at, 0) << "missing or out of order: \"" << e.toStdString() << "\"\nreport:\n"
                             << Lines.join(u'\n').toStdString();
            from = at + 1;
        }
    }

    // Deletes the folder and its files when the test object goes. The table test uses one folder
    // for all its cases, so each case there also replaces the report of the one before.
    QTemporaryDir dir;

public:
    // What the conversion was called with; the table's cases change them.
    TConvertDataArgs args;
    // Public, like args, because the table's lambdas reach the members through a
    // ConversionReportTest reference. Inside a TEST_F body, which belongs to a derived class, C++
    // refuses protected access through a reference to the base.
    TConversionOorRecords oor;
};

// Compares the complete report, so an added, dropped or reworded line fails here even if no other
// test looks at it.
TEST_F(ConversionReportTest, FixtureReportHoldsEveryLineInOrder) {
    // Spelling, padding and empty lines are compared exactly as they stand. The path and the
    // version text come from calls because they vary with the machine and the build.
    const QStringList expected{
        " Filename: " + datName(),
        " Pantrell " + GetFileVersionText(),
        " Description: ",
        " ----------------------------------------------",
        " Recorder type                  : Kvo Brivo PU",
        " Recorder number                : M0123",
        " Recorder version               : 12  CRC8/4800",
        " Recorder measures              : Temperature & Pressure",
        " Memory capacity                : 65214",
        " Memory capacity(Meas/Byte)     : 21738 / 65214",
        " Measurement sequence number    : 3",
        " Convertion number              : 0",
        " Recorder initiation time       : 01.05.24 12:00:00",
        " Measurement start time         : 01.05.24 12:01:00",
        " Time of conversion             : 02.05.24 10:00:00",
        " ----------------------------------------------",
        "",
        " #Pasteurisation data",
        " --------------------",
        " Pasteurisation total value(PU)       : 6.25",
        " Pasteurisation time above 60(°C)(min):   2.0",
        " Pasteurisation Temperature Ref.(°C)  : 60",
        " ----------------------------------------------",
        "",
        " #Co2 data",
        " --------------------",
        " Max Co2 (g/l)                  : 5.75",
        " ---------------------------------------------",
        "",
        " Conversion type                : Upload conversion",
        " Measurement intervals used     : MID-file",
        " Calibration constants used     : from MID-file",
        " Number of measurements saved   : 4",
        " Number of measurements         : 4",
        " Total mesurement time          : 0:0:4:0",
        " Converted measurement time     : 0:0:0:0",
        " Measurements read from DAD     : 4",
        " Converted measurements         : 4",
        " Data file settings",
        " ----------------------------------------------",
        " Temperature unit               : (°C) Celcius",
        " Temperature number of decimals : 2",
        " No Temperature offset adjustment",
        " Pressure unit                  : (bar) Pressure",
        " No Pressure offset adjustment",
        " Pressure number of decimals    : 3",
        " Pasteurisation unit            : PU",
        " Pasteur. number of decimals    : 2",
        " Co2 unit                       : g/l",
        " Co2 number of decimals         : 2",
        " Decimal point                  : . (dot)",
        " Date format                    : [dmy] (day month year)",
        " Date separation                : . (dot)",
        " Time separation                : : (colon)",
        " Field separation               : Tab",
        " Out Of Range DV (Decimal Value) Limits",
        " --------------------------------------",
        " Temparatur Default def. DV-limits:    0 - 4095",
        " Pressure Default def. DV-limits  :    0 - 4095",
        " Out Of Range UV (Unit Value) Limits (User Def.)",
        " -----------------------------------------------",
        " Temparatur limits (°C)   : -5 - 55",
        " Pressure/depth limits (m): 0 - 900",
        " Out Of Range settings and values",
        " ---------------------------------",
        " DV OOR detection method: Full Scale (1-4094)",
        " DV correction method   : No correction",
        " UV correction method   : No correction",
        " Out Of Range Overall Results",
        " ----------------------------",
        " Temperature OORS",
        " DV-OORS detected :  0",
        " DV-OORS corrected:  0",
        " UV-OORS detected :  2",
        " UV-OORS corrected:  0",
        " Pressure OORS",
        " DV-OORS detected :  0",
        " DV-OORS corrected:  0",
        " UV-OORS detected :  0",
        " UV-OORS corrected:  0",
        "     Statistical Data",
        " ----------------------------",
        " Unit value statistics",
        " Parameter             Nr.Meas.       Mem.used(%)      Min        Max    Average     Middle",
        " " + QString(90, u'-'),
        // 4 x 1.5 bytes of 65214: 0.0092 %; mean 41.25 and mid 42.5 (halves away from zero).
        " Temperature(°C)              4         0.01          20.0       65.0       41.3       42.5",
        " Pressure(bar)                4         0.01           2.5        2.5        2.5        2.5",
        " Decimal value statistics",
        " Parameter             Nr.Points      Bytes used       Min        Max    Average     Middle",
        " " + QString(90, u'-'),
        // Raw mean 6560 / 4 = 1640, mid (960 + 2400) div 2 = 1680.
        " Temp-bin                     4            6           960       2400       1640       1680",
        " Press-bin                    4            6          1280       1280       1280       1280",
    };
    const QStringList lines = report();
    // Joined into one string so that GoogleTest shows a line-by-line difference instead of two
    // long lists.
    EXPECT_EQ(lines.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    // The degree sign is the single byte 176.
    EXPECT_TRUE(ReadFileBytes(citName()).contains("above 60(\xB0"
                                                  "C)(min)"));
}

// Runs the real conversion on raw data that holds the fixture's four measurements and expects the
// same figures that fixture() sets by hand. If the two drift apart, the other tests would be
// checking results that no conversion produces.
TEST_F(ConversionReportTest, ReportsWhatTheConversionOfTheFixtureLeft) {
    // The raw codes of the four measurements: T = -10 + code / 32, bar = code / 512, reference
    // temperature -10 + 960 / 32 = 20 (no temperature correction of the pressure).
    CurrentRecorder().MidImage = ImageBuilder::ForModel(KvoBrivoNr)
                   .Byte(18, 1)
                   .Byte(19, 5)
                   .Byte(20, 24)
                   .Byte(23, 12)
                   .Word(43, 3)
                   .Byte(64, 1)
                   .Byte(69, 1)   // one minute
                   .Word(71, 100) // measurements of the interval
                   .Byte(115, 1)  // the interval order
                   .Exts(140, {-10.0L, 0.03125L, 0, 0, 0, 0})
                   .Exts(200, {0, 0.001953125L, 0, 0, 0, 0})
                   .Exts(260, {960.0L, 0, 0, 0, 0, 0})
                   .Take();
    CurrentRecorder().RidImage = CurrentRecorder().MidImage;
    // Wipes the results, statistics, elapsed time and oor that fixture() filled in, so that the
    // figures expected below have to come from ConvertData.
    ResetConversionResults();
    ResetChannelStatistics();
    ElapsedTime = {};
    oor = {};
    // Three numbers make one measurement, two codes of 12 bits. In 192, 0, 83 the last is 5 * 16 +
    // 3, so the temperature code is 3 * 256 + 192 = 960 and the pressure code 5 * 256 + 0 = 1280.
    // In the third group 89 is 5 * 16 + 9, giving 9 * 256 + 96 = 2400.
    ASSERT_TRUE(
        RawFileBuilder::WriteLines(dir.filePath(QStringLiteral("3M0123.DAD")),
                                   {"192", "0", "83", "192", "0", "88", "96", "0", "89", "192", "0", "83"}));
    const auto presenter = RecordingPresenter::Install();
    const auto wait = FakeWaitSink::Install();
    // Names the MID file although this test writes just the DAD file next to it; the MID content
    // is already in memory as MidImage.
    args.MeasurementFileName = dir.filePath(QStringLiteral("3M0123.MID"));
    ASSERT_TRUE(ConvertData(CurrentRecorder(), args, oor));
    // A conversion can succeed and still show a message, so its silence is checked separately.
    EXPECT_EQ(presenter->CallCount(), 0u);

    const QStringList lines = report();
    expectInOrder(lines, {
                             " Recorder type                  : Kvo Brivo PU",
                             " #Pasteurisation data",
                             " Pasteurisation total value(PU)       : 6.25",
                             " Pasteurisation time above 60(°C)(min):   2.0",
                             " Pasteurisation Temperature Ref.(°C)  : 60",
                             " #Co2 data",
                             " Max Co2 (g/l)                  : 5.75",
                             " Conversion type                : Upload conversion",
                             " Calibration constants used     : from MID-file",
                             " Number of measurements saved   : 4",
                             " Measurements read from DAD     : 4",
                             " Converted measurements         : 4",
                             " Decimal point                  : . (dot)",
                             " Date format                    : [dmy] (day month year)",
                             " Field separation               : Tab",
                             " DV OOR detection method: Full Scale (1-4094)",
                             " Temperature OORS",
                             " UV-OORS detected :  2",
                             " Pressure OORS",
                             " UV-OORS detected :  0",
                         });
    // One row per channel of the data file, under the data file's captions.
    const auto rowsStartingWith = [&lines](const QString& prefix) {
        // Counts instead of asking whether a row exists, so a channel that is listed twice fails
        // as well.
        return std::count_if(lines.begin(), lines.end(),
                             [&prefix](const QString& l) { return l.startsWith(prefix); });
    };
    EXPECT_EQ(rowsStartingWith(QStringLiteral(" Temperature(°C)      ")), 1);
    EXPECT_EQ(rowsStartingWith(QStringLiteral(" Pressure(bar)        ")), 1);
    EXPECT_EQ(rowsStartingWith(QStringLiteral(" Temp-bin             ")), 1);
    EXPECT_EQ(rowsStartingWith(QStringLiteral(" Press-bin            ")), 1);
    // The raw statistics now come from the decoded data: four points of 1.5 bytes make 6 bytes,
    // the average is 6560 / 4 = 1640 and the middle (960 + 2400) / 2 = 1680.
    EXPECT_TRUE(lines.contains(" Temp-bin" + QString(21, u' ') + "4" + QString(12, u' ') + "6" +
                               QString(11, u' ') + "960       2400       1640       1680"))
        << lines.join(u'\n').toStdString();
}

// Each case changes a few values of the fixture and names the lines that must appear or must be
// gone. A new setting can be covered by adding a case without touching the loop.
TEST_F(ConversionReportTest, SettingsShowInTheirLines) {
    struct Case {
        const char* name;
        // Runs after fixture() and before the report is written, so it may override whatever the
        // fixture has set. It receives the test object to reach args and oor.
        std::function<void(ConversionReportTest&)> setup;
        QStringList present; // in this order
        QStringList absent;
    };
    const std::vector<Case> cases{
        {"comma, month first, slash, dot time, blank separator",
         [](ConversionReportTest&) {
             // The same initiation time now reads 05/01/24 12.00.00, and the decimal comma has to
             // reach the statistics rows too, as in 41,3.
             DataFileFormatSettings() = TDataFileFormatSettings{0, 1, 1, 1, 1, 1};
             ApplyDateTimeFormat();
         },
         {" Recorder initiation time       : 05/01/24 12.00.00",
          " Decimal point                  : , (comma)",
          " Date format                    : [mdy] (month day year)",
          " Date separation                : / (slash)", " Time separation                : . (dot)",
          " Field separation               : Space",
          " Temperature(°C)              4         0,01          20,0       65,0       41,3       42,5"},
         {}},
        {"dash date separator",
         [](ConversionReportTest&) {
             // The separator index 2 is the dash, after 0 for the dot and 1 for the slash; the
             // other format members keep the fixture's values.
             DataFileFormatSettings().DS = 2;
             ApplyDateTimeFormat();
         },
         {" Recorder initiation time       : 01-05-24 12:00:00",
          " Date separation                : - (dash)"},
         {}},
        {"another PU limit names itself in the label",
         [](ConversionReportTest&) {
             // The limit in the label is taken from this text. The time stays at 2.0 because it is
             // a stored result that the report does not work out again.
             ConversionResults().Pasteurisation.PuReferenceText = QStringLiteral("65");
         },
         {" Pasteurisation time above 65(°C)(min):   2.0", " Pasteurisation Temperature Ref.(°C)  : 65"},
         {" Pasteurisation time above 60(°C)(min):   2.0"}},
        {"temperature-only variant: no CO2, no pressure settings",
         [](ConversionReportTest&) {
             // The flag and the variant index together make the recorder temperature-only. The
             // heading "Pressure OORS" is still expected here, whereas the pressure-only case
             // below expects "Temperature OORS" to be gone.
             CurrentLogger->ConnectedTVariant = true;
             CurrentRecorder().VariantIndex = 1;
             TConversionResults& r = ConversionResults();
             r.ConversionFormat = 1;
             // The captions from fixture() still include the pressure channel. They are cleared
             // and built again after the variant has changed, so that the statistics lose the
             // pressure row.
             r.Captions = {};
             QBuffer sink;
             sink.open(QIODevice::WriteOnly);
             TextWriter header;
             header.open(&sink);
             WritePuDatHeader(header, r.Captions, false, false, false);
         },
         {" Recorder measures              : Temperature only", " #Pasteurisation data",
          " Pasteurisation unit            : PU", " Temperature OORS", " Pressure OORS",
          " Temperature(°C)              4         0.01          20.0       65.0       41.3       42.5"},
         {" #Co2 data", " Co2 unit                       : g/l",
          " Pressure unit                  : (bar) Pressure",
          " Pressure Default def. DV-limits  :    0 - 4095",
          " Pressure(bar)                4         0.01           2.5        2.5        2.5        2.5"}},
        {"pressure-only variant: no pasteurisation, no temperature results",
         [](ConversionReportTest&) {
             CurrentLogger->ConnectedTVariant = true;
             CurrentRecorder().VariantIndex = 2;
             // The captions stay as fixture() left them, so this case checks no statistics rows.
             ConversionResults().ConversionFormat = 2;
         },
         {" Recorder measures              : Pressure only",
          " Pressure unit                  : (bar) Pressure", " Pressure OORS"},
         {" #Pasteurisation data", " #Co2 data", " Pasteurisation unit            : PU", " Temperature OORS",
          " Temparatur Default def. DV-limits:    0 - 4095"}},
        {"reconversion of a range with the user's choices",
         [](ConversionReportTest& t) {
             // Switches on the settings that belong to a reconversion. Two of them,
             // UseMidIntervals and ConvertRange, appear again in the upload case further down,
             // where they must have no effect.
             TConversionResults& r = ConversionResults();
             r.Reconversion = true;
             r.PassDvSource = DvSourceUser;
             r.TempLinearEstimates = 3;
             ConversionSettings().UseMidIntervals = false;
             ConversionSettings().CalibSource = 2;
             ConversionSettings().ConvertRange = {false, 2, 3};
             // Reported as 5 minutes over 10 days. With 0 minutes the same switch yields no line
             // at all, as a later case checks.
             ConversionSettings().TimeLinearAdjust = {true, 5, 10, 0};
             // One minute lies between measurements 2 and 3 of the chosen range: 60 seconds,
             // printed as 0:0:1:0.
             ConvertedTime = {60, 1, 0, 0};
             ConversionSettings().CitComment = QStringLiteral("tank 4");
             ConversionSettings().ReconversionCounter = 7;
             ConversionSettings().TempOffset.Value = -0.25L; // an offset to add is kept negated
             // The temperature offset and linear estimation are switched on in args, while the
             // pressure linear estimation in a later case is switched on in ConversionSettings.
             t.args.TempOffsetOn = true;
             t.args.TempLinearEstimationOn = true;
             // Printed as points 10 to 20, shifted by 3 seconds.
             ConversionSettings().DiveShift = {true, 10, 20, 3};
             ConversionSettings().OorRbdLimitsAvailable = true;
             ConversionSettings().OorRidLimitsAvailable = true;
             // The four entries are the default, RBD-file, RID and user limits, in this order;
             // with the maxima below they make the expected pairs 100 - 3900, 200 - 3800 and 300 -
             // 3700. Because the user limits are in force, the default temperature line must be
             // absent. The pressure limits are left at their reset values, hence 50 - 4050 and 0 -
             // 4095.
             ConversionSettings().DvLimitMin[OorDvChannel::Temp] = {0, 100, 200, 300};
             ConversionSettings().DvLimitMax[OorDvChannel::Temp] = {4095, 3900, 3800, 3700};
             ConversionSettings().OorDvCorrection = OorLastValue;
             ConversionSettings().OorUvCorrection = OorLimitValue;
         },
         {" Description: tank 4",
          " Convertion number              : 7",
          " Conversion type                : ReConversion",
          " Measurement intervals used     : New Meas. Seq. Def.",
          " Calibration constants used     : from RBD-file",
          " Time correction was performed  : 5min over 10days",
          " User def. convert meas. from/to: 2 - 3",
          " Converted measurement time     : 0:0:1:0",
          " Temperature offset adjusted (°C): 0.250",
          " Temperature Dive Shift applied",
          "  Points 10 to 20",
          "  Shifted 3 seconds",
          " Temperature Linear Estimation Outside Calibration Range",
          " Number of Linear Temperature Estimates: 3",
          " RBD-file: Temparatur Calibration limits:  100 - 3900",
          " RBD-file: Pressure Calibration limits  :   50 - 4050",
          " RID: Temparatur Calibration limits:  200 - 3800",
          " RID: Pressure Calibration limits:   50 - 4050",
          " Temparatur User def. DV-limits:  300 - 3700",
          " Pressure User def. DV-limits  :    0 - 4095",
          " DV OOR detection method: User definition",
          " DV correction method   : Last value before",
          " UV correction method   : Max/Min UV-limits"},
         {" No Temperature offset adjustment", " Temparatur Default def. DV-limits:    0 - 4095"}},
        {"upload keeps the MID intervals and never names a range",
         [](ConversionReportTest&) {
             // The same choices as in the reconversion case, but Reconversion is still false, so
             // the report must ignore them.
             ConversionSettings().UseMidIntervals = false;
             ConversionSettings().ConvertRange = {false, 2, 3};
         },
         {" Measurement intervals used     : MID-file"},
         {" User def. convert meas. from/to: 2 - 3"}},
        {"a time adjustment that cannot step is not reported",
         [](ConversionReportTest&) {
             // The adjustment is on but its amount is 0 minutes, so there is nothing to spread
             // over the 10 days.
             ConversionSettings().TimeLinearAdjust = {true, 0, 10, 0};
         },
         {},
         {" Time correction was performed  : 0min over 10days"}},
        {"nothing inside the window: none saved beside those read",
         [](ConversionReportTest&) { ConversionResults().MeasurementsSaved = 0; },
         {" Number of measurements saved   : 0", " Measurements read from DAD     : 4"},
         {}},
        {"depth in seawater with the pressure corrections",
         [](ConversionReportTest& t) {
             // Metres with 2 decimals. As a depth, the pressure brings in the lines for gravity
             // and water density; the seawater line follows from the reset default, and its 1,026
             // keeps the comma although the decimal point is set to a dot.
             PressUnitSetting = {1, 2};
             t.args.PressOffsetOn = true;
             // Stored with the opposite sign, like the temperature offset: 0.125 here is reported
             // as -0.125.
             ConversionSettings().PressOffset.Value = 0.125L;
             ConversionSettings().PressureDrift = {true, -12, 30, 0, 1};
             ConversionSettings().PressLinearEstimation.On = true;
             ConversionResults().PressLinearEstimates = 5;
             ConversionSettings().TocrMode.LimitCorrection = true;
             // The switch on the line before brings in the text about the limit temperature, and
             // this count is printed below it.
             ConversionResults().LimitTempCorrections = 6;
         },
         {" Pressure unit                  : (m) Depth", " Gravitational Acceleration (g) : 9.80665",
          " Conversion = Seawater density  : 1,026", " Pressure offset adjusted (bar) : -0.125",
          " Pressure linear correction (mBAR) : -12", " Press linear corr. time-span(Days): 30",
          " Pressure Linear Estimation Outside Calibration Range", " Number of Linear Pressure Estimates: 5",
          " Outside Temp. Cal. Range Limit Temp. used", " Number of Limit Temp. Corrections: 6",
          " Pressure number of decimals    : 2"},
         {" No Pressure offset adjustment"}},
        {"fathoms in fresh water with the user's g at a reconversion",
         [](ConversionReportTest&) {
             // Fathoms also count as a depth, so gravity and density lines are expected again, now
             // with the user's g and the fresh water text.
             PressUnitSetting = {2, 1};
             ConversionResults().Reconversion = true;
             ConversionSettings().UseUserGravity = true;
             // An exact binary fraction, so the five printed decimals 9.81250 involve no rounding.
             ConversionSettings().UserGravity = 9.8125L;
             ConversionSettings().UseSeawaterDensity = false;
             ConversionSettings().PressTempCorrectionOff = true;
         },
         {" Pressure unit                  : (fthm) Depth", " Gravitational Acceleration (g) : 9.81250",
          " Conversion=Fresh water density : 1,0", " Pressure Temp. correction      : Disabled"},
         {}},
        {"psi and Fahrenheit",
         [](ConversionReportTest&) {
             // Unit 3 is a pressure, not a depth, so the gravity line has to disappear.
             PressUnitSetting = {3, 1};
             TempUnitSetting = {1, 1};
         },
         {" Temperature unit               : (°F) Fahrenheit", " Temperature number of decimals : 1",
          " Pressure unit                  : (psi) Pressure"},
         {" Gravitational Acceleration (g) : 9.80665"}},
    };
    for (const Case& c : cases) {
        // Adds the case name to failures, including those reported from inside the helpers.
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, so the loop repeats its work for each case;
        // otherwise the settings of one case would show up in the next report.
        resetAll();
        SetNowFunction(conversionTime);
        args = {};
        // Cleared before fixture(), which stores the two temperature detections in it. In the
        // reverse order they would be lost.
        oor = {};
        fixture();
        c.setup(*this);
        const QStringList lines = report();
        expectInOrder(lines, c.present);
        for (const QString& a : c.absent)
            EXPECT_FALSE(lines.contains(a)) << "unexpected: " << a.toStdString();
    }
}

// Checks that a report that cannot be written completely leaves the old one intact, and that a
// later attempt replaces it under its existing name.
TEST_F(ConversionReportTest, AFailedReportKeepsTheEarlierOne) {
    // A report in the way under another case is the one replaced.
    const QString lower = dir.filePath(QStringLiteral("3m0123.cit"));
    WriteFileBytes(lower, QByteArray("earlier report\r\n"));
    {
        // Allows files of 64 bytes at most, less than a report needs, so the writing fails
        // part-way. The limit ends with this block, which lets the second attempt below succeed.
        FileSizeLimit limit(64);
        // Without a working limit the report would simply be written, and the test would show
        // nothing about failures.
        ASSERT_TRUE(limit.Active());
        QString error;
        EXPECT_FALSE(CreateConversionReport(CurrentRecorder(), datName(), args, oor, &error));
        // The message names the lower-case file that is actually in the way, not the upper-case
        // name derived from the data file.
        EXPECT_TRUE(error.contains(lower)) << error.toStdString();
    }
    EXPECT_EQ(ReadFileBytes(lower), QByteArray("earlier report\r\n"));
    // Neither a partly written file nor a second report under the upper-case name may remain.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"3m0123.cit"});

    // The error argument is optional; the return value alone tells the outcome.
    EXPECT_TRUE(CreateConversionReport(CurrentRecorder(), datName(), args, oor));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"3m0123.cit"});
    EXPECT_TRUE(ReadFileBytes(lower).startsWith(" Filename: "));
}

TEST_F(ConversionReportTest, AnUnwritableReportReturnsFalse) {
    // A folder where the report should go cannot be replaced by a file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("3M0123.CIT")));
    QString error;
    EXPECT_FALSE(CreateConversionReport(CurrentRecorder(), datName(), args, oor, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(citName()).isDir());
    // The failed attempt must not leave a temporary file beside the folder.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    // A folder that does not exist.
    EXPECT_FALSE(CreateConversionReport(CurrentRecorder(), dir.filePath(QStringLiteral("missing/3M0123.DAT")), args, oor));
}

// Checks the two counter blocks of a GPS recorder: one read from the MID image, the other
// collected during the conversion.
TEST_F(ConversionReportTest, GpsRecorderCounters) {
    // Replaces the logger made by fixture(); the remaining globals, including the results, keep
    // the fixture's values.
    ResetCurrentLogger();
    CreateCurrentLogger({KvoGPSNr});
    CurrentLogger->SetLoggerType(KvoGPSNr);
    CurrentLogger->Firmware = 14;
    // TD 0x010203 = 66051; GPS 2 + 256 * 1 = 258; GOOD 7.
    CurrentRecorder().MidImage = ImageBuilder::ForModel(KvoGPSNr)
                   .Byte(191, 3)
                   .Byte(192, 2)
                   .Byte(193, 1)
                   .Byte(161, 2)
                   .Byte(162, 1)
                   .Byte(163, 7)
                   .Take();
    // Two acquisitions: one with a primary code and a flagged end, one with a secondary part of
    // two codes (one with an error).
    TGpsConversionCounters& g = ConversionResults().Gps;
    // Set directly, while the other conversion counters come from the two CountGpsAcquisition
    // calls below.
    g.TdMeasurements = 40;
    TGpsAcquisitionResult first;
    first.HadCodes = first.PrimaryCodes = first.Flagged = true;
    first.CodeRecords = first.GoodCodes = 1;
    TGpsAcquisitionResult second;
    second.HadCodes = second.SecondaryCodes = second.SecondaryRan = true;
    second.CodeRecords = 2;
    second.GoodCodes = 1;
    // The two calls add up: 2 attempts, both with codes, 1 + 2 = 3 read positions and 1 + 1 = 2
    // compiled good codes. The primary and the secondary part occur once each, so their counters
    // stay at 1.
    CountGpsAcquisition(g, first);
    CountGpsAcquisition(g, second);
    // Ending the list with the settings heading pins both counter blocks to a place before it.
    expectInOrder(report(), {" --- Recorder (MID-file) counters ---",
                             " Number of TD measurements      :66051",
                             " Number of GPS measurements     : 258",
                             " Number of GOOD GPS meas.       : 7",
                             " --- Conversion data ---------------",
                             " Number of TD measurements      : 40",
                             " Number of GPS meas. attempts   : 2",
                             " Number of GPS sound detection  : 2",
                             " Number of LG-reads             : 1",
                             " Number of GPS read positions   : 3",
                             " Number of GPS HG codes         : 1",
                             " Number of GPS LG codes         : 1",
                             " Number of read LC Good codes   : 1",
                             " " + EditionName(2) + " compiled Good codes    : 2",
                             " Data file settings"});
}

// Needs no fixture, as the name is worked out from the text alone and no file has to exist.
TEST(ConversionReportName, ReplacesOrAppendsTheExtension) {
    EXPECT_EQ(ConversionReportFileName(QStringLiteral("/data/3M0123.DAT")),
              QStringLiteral("/data/3M0123.CIT"));
    // The dot in the folder name is not the start of an extension, so the new one is appended to
    // the file name.
    EXPECT_EQ(ConversionReportFileName(QStringLiteral("/data.v2/3M0123")),
              QStringLiteral("/data.v2/3M0123.CIT"));
    // Just the part behind the last dot is replaced, whatever its case, and the new extension is
    // in capitals.
    EXPECT_EQ(ConversionReportFileName(QStringLiteral("a.b.dat")), QStringLiteral("a.b.CIT"));
}

} // namespace
