#include "app/DataFileReader.h"
#include "app/DataViewOpener.h"
#include "conversion/Conv.h"
#include "conversion/Data.h"
#include "core/ChannelTitles.h"
#include "core/CurrentLogger.h"
#include "core/EditionNames.h"
#include "core/Formatting.h"
#include "core/GlobalVariablesReset.h"
#include "core/LoggerType.h"
#include "platform/AppError.h"
#include "platform/Cp1252.h"
#include "platform/DateTime.h"
#include "platform/TextFile.h"
#include "support/FakeShell.h"
#include "support/RecordingPresenter.h"
#include "support/TestFiles.h"
#include "views/ChartSetupState.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include <sys/stat.h>
#include <vector>

namespace {

const QString testData = QStringLiteral(PANTRELL_TEST_DATA);

TDateTime at(int y, int m, int d, int h, int n, int s) {
    return EncodeDateTime(y, m, d, h, n, s, 0);
}

// A file of CR LF lines in Windows-1252.
void writeLines(const QString& path, const QStringList& lines) {
    WriteFileBytes(path, Cp1252::fromUnicode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
}

class DataFileReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        resetAll();
        CreateCurrentLogger({KvoBrivoNr, KvoTiltNr, KvoHeartNr, MoorlinMiniNr});
        CurrentLogger->SetLoggerType(KvoBrivoNr);
        CurrentLogger->SerialNumber = 1234;
        CurrentLogger->SequenceNumber = 7;
        presenter = RecordingPresenter::Install();
        shell.dataPath = dir.path() + u'/';
        shell.Register();
    }
    void TearDown() override {
        resetAll();
        ResetShellSeams();
        ResetMessagePresenter();
    }
    static void resetAll() {
        ResetCurrentLogger();
        ResetGlobalVariables();
        ResetDataFileFormat();
        ResetConversionResults();
        ResetDataViewOpener();
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    // The header of Lines read as the reader does, the first line given.
    static TDataFileReading readHeader(const QString& file, TData& data, QString& line,
                                       int model = KvoBrivoNr, TDataFileFormatSettings settings = {}) {
        TDataFileReading r;
        r.Model = model;
        r.Settings = settings;
        r.FileSize = QFileInfo(file).size();
        TextReader f;
        EXPECT_TRUE(f.open(file));
        EXPECT_TRUE(f.readLine(line));
        ReadDataFileHeader(f, line, data, r);
        return r;
    }
    TDataFileReading header(const QStringList& lines, TData& data, QString* first = nullptr,
                            int model = KvoBrivoNr) {
        writeLines(path("h.DAT"), lines);
        QString line;
        TDataFileReading r = readHeader(path("h.DAT"), data, line, model);
        if (first)
            *first = line;
        return r;
    }

    TDataFileRequest request(const QString& file, int kind = ViewKindDat) const {
        TDataFileRequest q;
        q.FileName = file;
        q.Kind = kind;
        q.Model = KvoBrivoNr;
        q.SequenceNr = 7;
        q.SerialNr = 1234;
        return q;
    }

    QTemporaryDir dir;
    std::shared_ptr<RecordingPresenter> presenter;
    FakeShell shell;
};

// --- View kinds --------------------------------------------------------------------------------

TEST(DataFileViewKinds, ExtensionsAndKindsBothWays) {
    const std::vector<std::pair<QString, int>> cases = {
        {".DAT", 1},
        {".TSD", 2},
        {".DAB", 4},
        {".BCD", 11},
        {".HAT", 15},
        {".SFS", 18},
        {".ONL", 50},
        {".ONB", 51},
        {".VOH", 52},
        {".BPI", 53},
        // compared exactly: other spellings and unknown extensions are the data file
        {".tsd", 1},
        {"TSD", 1},
        {".XYZ", 1},
        {"", 1}};
    for (const auto& [ext, kind] : cases)
        EXPECT_EQ(ViewKindFromExtension(ext), kind) << ext.toStdString();
    EXPECT_EQ(ExtensionFromViewKind(13), "BMD");
    EXPECT_EQ(ExtensionFromViewKind(53), "BPI");
    EXPECT_EQ(ExtensionFromViewKind(99), "DAT");
    EXPECT_EQ(ExtensionFromViewKind(0), "DAT");
}

// --- Header tags ---------------------------------------------------------------------------------

TEST_F(DataFileReaderTest, HeaderTagsSetLayoutCaptionsAndNotes) {
    TData data;
    QString first;
    const TDataFileReading r = header({"#0\tDate-time:\t2024-03-05 14:07:09",
                                       "#1\tRecorder:\t3T0123",
                                       "#2\tFile type:\t0",
                                       "#3\tColumns:\t6",
                                       "#4\tChannels:\t12",
                                       "#5\tField separation:\t1",
                                       "#6\tDecimal point:\t1",
                                       "#7\tDate def.:\t1\t2",
                                       "#8\tTime def.:\t1",
                                       "#9\tChannel 1:\tTemperature(°C)\tTemp(°C)\t2\t1",
                                       "#10\tChannel 2:\tSalinity(psu)\tSalt(psu)\t4\t2",
                                       "#11\tReconvertion:\t1",
                                       "#12\tNo Temperature correction:\t1",
                                       "#13\tPressure offset correction:\t1\t-0.500",
                                       "#14\tChannel 3:\tPasteurisation(PU)\tPasteur(PU)\t1\t1",
                                       "#17\tConductivity offset correction:\t1\t0.250",
                                       "#18\tChannel 4:\tCo2(g/l)\tCo2(g/l)\t2\t1",
                                       "#19\tLine color:\t5\t6\t7\t8",
                                       "#20\tSecond: Harbour trial",
                                       "#21\tTemperature offset correction:\t1\t0.250",
                                       "#25\tChannel 8:\tComp.V\tComp.V(°)\t0\t2",
                                       "#26\tConductivity linear correction:\tNst\t1",
                                       "#27\tPressure linear correction:\t   10\t    5",
                                       "#28\tPressure Linear Estimation OutSide Cal. Range:\t1",
                                       "#29\tTime linear correction:\tNst\t    3",
                                       "#30\tTrend Type Number:\t20",
                                       "#31\tConductivity load correction:\t1\t0.500\t0.750",
                                       "#32\tChannel 9:\tMag\tF(nT)\t1\t1",
                                       "#33\tNo Temp. Corr. OTCR:\t1",
                                       "1 05/03/24 10.00.00 3.25"},
                                      data, &first);
    EXPECT_EQ(r.Model, MoorlinMiniNr); // letters of "3T0123": "T"
    const TDataFileFormat& f = r.Format;
    EXPECT_FALSE(f.Joined);
    EXPECT_EQ(f.ChannelCount, 2); // only the last character of "12" counts
    EXPECT_EQ(f.FieldSeparator, u' ');
    EXPECT_EQ(f.DecimalSeparator, u'.');
    EXPECT_EQ(f.DateOrder, "mm.dd.yy");
    EXPECT_EQ(f.DateSeparator, u'-');
    EXPECT_EQ(f.TimeSeparator, u'.');
    EXPECT_EQ(f.Settings.ShortDateFormat, "mm.dd.yy");
    EXPECT_EQ(f.Settings.DateSeparator, u'-');

    EXPECT_EQ(r.Channels[0].Caption, "Temperature(°C)");
    EXPECT_EQ(r.Channels[0].ShortCaption, "Temp(°C)");
    EXPECT_EQ(r.Channels[0].Decimals, 2);
    EXPECT_FALSE(r.Channels[0].Inverted);
    EXPECT_EQ(r.Channels[1].Caption, "Salinity(psu)");
    EXPECT_EQ(r.Channels[1].Decimals, 4);
    EXPECT_TRUE(r.Channels[1].Inverted);
    EXPECT_EQ(r.Channels[2].ShortCaption, "Pasteur(PU)");
    EXPECT_EQ(r.Channels[3].Caption, "Co2(g/l)");
    EXPECT_EQ(r.Channels[7].Caption, "Comp.V");
    EXPECT_TRUE(r.Channels[7].Inverted);
    EXPECT_EQ(r.Channels[8].ShortCaption, "F(nT)");
    // "#19" after "#10": the line's colours win over the "S" rule.
    EXPECT_EQ(r.Channels[0].ColorIndex, 5);
    EXPECT_EQ(r.Channels[1].ColorIndex, 6);
    EXPECT_EQ(r.Channels[2].ColorIndex, 7);
    EXPECT_EQ(r.Channels[3].ColorIndex, 8);
    EXPECT_EQ(r.Channels[4].ColorIndex, 5); // default of entry 4

    EXPECT_EQ(r.Notes.Notes.toStdString(),
              "-Reconverted- No Pressure Temp. Cor.- Pressure Offset Cor."
              "- Salinity offset corr:0.250- Temperature Offset Cor.- Linear Salinity adj."
              "- Linear Press. adj.- OCR Lin. Press. Calc.- Time linear adj."
              "- Salinity load corr:0.500;0.750");
    EXPECT_EQ(r.Notes.SecondLine, "Harbour trial");
    // The offset lines carry their flag in the third field and the value after it: an offset
    // ending in 0 is still announced, a flag 0 is not.
    TData other;
    EXPECT_EQ(
        header({"#13\tPressure offset correction:\t0\t-0.501",
                "#21\tTemperature offset correction:\t1\t0.250", "#12\tNo Temperature correction:\t0", "1"},
               other)
            .Notes.Notes.toStdString(),
        "- Temperature Offset Cor.");
    EXPECT_EQ(r.Notes.Tag30, 20);
    EXPECT_EQ(first, "1 05/03/24 10.00.00 3.25");
    EXPECT_EQ(data.HeaderLineCount(), 0); // only "#D" and "##" lines are kept
}

TEST_F(DataFileReaderTest, HeaderTagEdgeCases) {
    struct Case {
        const char* Name;
        QStringList Lines;
        std::function<void(const TDataFileReading&)> Check;
    };
    const std::vector<Case> cases = {
        {"PrefixVIsModel23",
         {"#1\tRecorder:\t5V0099", "1"},
         [](const TDataFileReading& r) { EXPECT_EQ(r.Model, KvoHeartNr); }},
        {"UnknownPrefixKeepsModel",
         {"#1\tRecorder:\t3%0099", "1"},
         [](const TDataFileReading& r) { EXPECT_EQ(r.Model, KvoBrivoNr); }},
        // "#10" is not "#1" (which needs its TAB): the model stays, channel 2 is read.
        {"Tag10IsNotTag1",
         {"#10\tChannel 2:\tPressure(bar)\tPress(bar)\t2\t1", "1"},
         [](const TDataFileReading& r) {
             EXPECT_EQ(r.Model, KvoBrivoNr);
             EXPECT_EQ(r.Channels[1].Caption, "Pressure(bar)");
             EXPECT_EQ(r.Channels[0].ColorIndex, 1); // entry 0's short caption "Temp.(°C)" keeps 1
         }},
        {"Tag10ColourRules",
         {"#9\tChannel 1:\tPressure(bar)\tPress(bar)\t2\t1", "#10\tChannel 2:\tSalt\tsalt(psu)\t2\t1", "1"},
         [](const TDataFileReading& r) {
             EXPECT_EQ(r.Channels[1].ColorIndex, 3); // "s" in any case
             EXPECT_EQ(r.Channels[0].ColorIndex, 2);
         }},
        {"DecimalDigitsAndOtherCharacter",
         {"#6\tDecimal point:\t0", "1"},
         [](const TDataFileReading& r) { EXPECT_EQ(r.Format.DecimalSeparator, u','); }},
        {"DecimalOwnCharacter",
         {"#6\tDecimal point:\t;", "1"},
         [](const TDataFileReading& r) { EXPECT_EQ(r.Format.DecimalSeparator, u';'); }},
        // The date order as a text and a separator character, as the data table writes them.
        {"DateDefAsText",
         {"#7\tDate def.:\tyyyy/mm/dd\t/", "#8\tTime def.:\t:", "1"},
         [](const TDataFileReading& r) {
             EXPECT_EQ(r.Format.DateOrder, "yyyy/mm/dd");
             EXPECT_EQ(r.Format.DateSeparator, u'/');
             EXPECT_EQ(r.Format.TimeSeparator, u':');
         }},
        {"DateDefThreeFields",
         {"#7\tDate def.:\t-", "1"},
         [](const TDataFileReading& r) { EXPECT_EQ(r.Format.DateSeparator, u'-'); }},
        // "#7" must be the first field exactly.
        {"Tag7NotFirstField",
         {"x#7\tDate def.:\t1\t1", "1"},
         [](const TDataFileReading& r) {
             EXPECT_EQ(r.Format.DateOrder, "dd.mm.yy");
             EXPECT_EQ(r.Format.DateSeparator, u'.');
         }},
        {"SeriesLinesAddChannelsWithDecimals",
         {"##\tSeries\t0\tTemp\tclRed\t0\tTemp\t3", "##\tSeries\t1\tPress\tclBlue\t1\tPress\t1",
          "##\tAxis\t0\tTemp\tclRed\tFalse", "1"},
         nullptr},
        // Default start values: the settings with the model's two channels, joined.
        {"DefaultsFromSettings",
         {"#B\tCreated:\tsomething", "1"},
         [](const TDataFileReading& r) {
             EXPECT_EQ(r.Format.ChannelCount, 2);
             EXPECT_TRUE(r.Format.Joined);
             EXPECT_EQ(r.Format.FieldSeparator, u'\t');
             EXPECT_EQ(r.Notes.Tag30, 1);
             EXPECT_EQ(r.Channels[2].Caption, "Salinity()");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TData data;
        const TDataFileReading r = header(c.Lines, data);
        if (c.Check)
            c.Check(r);
    }
    TData data;
    header({"##\tSeries\t0\tTemp\tclRed\t0\tTemp\t3", "##\tSeries\t1\tPress\tclBlue\t1\tPress\t1",
            "##\tAxis\t0\tTemp\tclRed\tFalse", "1"},
           data);
    EXPECT_EQ(data.ChannelCount(), 2);
    EXPECT_EQ(data.GetDecimals(0), 3);
    EXPECT_EQ(data.GetDecimals(1), 1);
    EXPECT_EQ(data.HeaderLineCount(), 3);
}

TEST_F(DataFileReaderTest, FirstDataLineDecidesTheDecimalSeparator) {
    TData data;
    EXPECT_EQ(header({"#6\tDecimal point:\t0", "1\t05.03.24 10:00:00\t3.25"}, data).Format.DecimalSeparator,
              u'.');
    EXPECT_EQ(header({"#6\tDecimal point:\t1", "1\t05.03.24 10:00:00\t3,25"}, data).Format.DecimalSeparator,
              u',');
    EXPECT_EQ(header({"#6\tDecimal point:\t1", "1\t05.03.24 10:00:00\t____"}, data).Format.DecimalSeparator,
              u'.');
}

TEST_F(DataFileReaderTest, RowCapacityIsBoundedByTheFileSize) {
    TData data;
    header({"#D\tData:\t2000000000\t05.03.24 10:00:00", "1\t05.03.24 10:00:00\t1"}, data);
    const qint64 size = QFileInfo(path("h.DAT")).size();
    EXPECT_GT(data.Capacity(), 0);
    EXPECT_LE(data.Capacity(), size); // not two thousand million rows for a 70-byte file
    TData small;
    header({"#D\tData:\t3\tx", "1\t05.03.24 10:00:00\t1"}, small); // 36 bytes: room for 3 rows
    EXPECT_EQ(small.Capacity(), 3);
}

TEST_F(DataFileReaderTest, HeaderNumbersThatDoNotConvertAreReadErrors) {
    for (const QString& bad :
         {QStringLiteral("#30\tTrend Type Number:\tx"), QStringLiteral("#4\tChannels:\tn"),
          QStringLiteral("#D\tData:\tmany\t"), QStringLiteral("#19\tLine color:\t1\tx"),
          QStringLiteral("#9\tChannel 1:\tTemp\tT\tx\t1")}) {
        SCOPED_TRACE(bad.toStdString());
        TData data;
        EXPECT_THROW(header({bad, "1"}, data), AppError);
    }
}

// --- Layout of a header-less line ---------------------------------------------------------------

TEST_F(DataFileReaderTest, DetectDataLineFormatTable) {
    struct Case {
        QString Line;
        QString StartOrder; // the order the format had
        bool Joined;
        QChar FieldSeparator, DateSeparator, TimeSeparator, Decimal;
        QString Order;
        int Channels;
    };
    const std::vector<Case> cases = {
        {"12\t05.03.14 10:00:00\t3,25", "dd.mm.yy", true, u'\t', u'.', u':', u',', "dd.mm.yy", 1},
        {"12\t15.03.14 10:00:00\t3,25", "mm.dd.yy", true, u'\t', u'.', u':', u',', "dd.mm.yy", 1},
        {"12\t03.15.14 10:00:00\t3,25", "dd.mm.yy", true, u'\t', u'.', u':', u',', "mm.dd.yy", 1},
        {"12\t03.04.14 10:00:00\t3,25", "mm.dd.yy", true, u'\t', u'.', u':', u',', "mm.dd.yy", 1},
        {"12 05/03/14 10.00.00 3.25 4.5", "dd.mm.yy", false, u' ', u'/', u'.', u'.', "dd.mm.yy", 2},
        {"12\t05-03-14\t10:00:00\t3\t4\t5", "dd.mm.yy", false, u'\t', u'-', u':', u'.', "dd.mm.yy", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line.toStdString());
        TDataFileFormat f;
        f.DateOrder = c.StartOrder;
        f.Settings.ShortDateFormat = c.StartOrder;
        DetectDataLineFormat(c.Line, f);
        EXPECT_EQ(f.Joined, c.Joined);
        EXPECT_EQ(f.FieldSeparator, c.FieldSeparator);
        EXPECT_EQ(f.DateSeparator, c.DateSeparator);
        EXPECT_EQ(f.TimeSeparator, c.TimeSeparator);
        EXPECT_EQ(f.DecimalSeparator, c.Decimal);
        EXPECT_EQ(f.DateOrder, c.Order);
        EXPECT_EQ(f.ChannelCount, c.Channels);
        EXPECT_EQ(f.Settings.DecimalSeparator, c.Decimal);
    }
}

TEST_F(DataFileReaderTest, DetectDataLineFormatTellsWhetherAnythingChanged) {
    TDataFileFormat f; // TAB, ",", ".", ":", dd.mm.yy, joined
    f.ChannelCount = 1;
    EXPECT_TRUE(DetectDataLineFormat("12\t05.03.14 10:00:00\t3,25", f));
    EXPECT_FALSE(DetectDataLineFormat("12\t05.03.14 10:00:00\t3,25\t4,5", f)); // a second channel
    EXPECT_EQ(f.ChannelCount, 2);
    EXPECT_TRUE(DetectDataLineFormat("12\t05.03.14 10:00:00\t3,25\t4,5", f));
    // A line with a missing value says nothing of the decimal separator.
    EXPECT_TRUE(DetectDataLineFormat("12\t05.03.14 10:00:00\t3\t____", f));
    EXPECT_EQ(f.DecimalSeparator, u',');
    EXPECT_FALSE(DetectDataLineFormat("12\t05.03.14 10:00:00\t3\t4", f)); // no ",": the decimal becomes "."
    EXPECT_EQ(f.DecimalSeparator, u'.');
    EXPECT_FALSE(DetectDataLineFormat("12\t15.03.14 10:00:00\t3\t4", f) &&
                 DetectDataLineFormat("12\t03.15.14 10:00:00\t3\t4", f)); // the order flips
    EXPECT_EQ(f.DateOrder, "mm.dd.yy");
}

// --- Data lines ------------------------------------------------------------------------------------

class DataLineTest : public DataFileReaderTest {
protected:
    TDataFileFormat joinedComma() {
        // The default settings: TAB, ",", ".", ":", dd.mm.yy, joined.
        TDataFileReading r;
        r.Model = KvoBrivoNr;
        ApplyDataFileFormat(r);
        return r.Format;
    }
};

TEST_F(DataLineTest, QuotingMissingValuesAndNumbers) {
    TData data;
    data.SetChannelCount(4);
    const TDataFileFormat f = joinedComma();
    ReadDataLine("1\t05.03.24 10:00:00\t21,5\t7\t\"9\"\t\"\"", data, f);
    ReadDataLine("2\t\"05.03.24 10:10:00\"\t____\t\t_\t-3,25", data, f);
    ReadDataLine("", data, f);    // nothing
    ReadDataLine("   ", data, f); // nothing
    ASSERT_EQ(data.RowCount(), 2);
    EXPECT_EQ(data.GetMeasNr(0), 1u);
    EXPECT_EQ(data.GetTimes()[0], at(2024, 3, 5, 10, 0, 0));
    EXPECT_EQ(data.GetTimes()[1], at(2024, 3, 5, 10, 10, 0));
    EXPECT_DOUBLE_EQ(data.GetChannelValues(0)[0], 21.5);
    EXPECT_DOUBLE_EQ(data.GetChannelValues(1)[0], 7.0);
    EXPECT_DOUBLE_EQ(data.GetChannelValues(2)[0], 9.0); // three characters in quotes: the middle one
    EXPECT_DOUBLE_EQ(data.GetChannelValues(3)[1], -3.25);
    // Missing: two quotes, "____", empty, "_".
    EXPECT_EQ(data.GetMissingCount(0), 1);
    EXPECT_EQ(data.GetMissingRow(0, 0), 1u);
    EXPECT_EQ(data.GetMissingCount(1), 1);
    EXPECT_EQ(data.GetMissingCount(2), 1);
    EXPECT_EQ(data.GetMissingCount(3), 1);
    EXPECT_EQ(data.GetMissingRow(3, 0), 0u);
}

TEST_F(DataLineTest, MeasurementNumbersThatAreNoNumberCountAsMissing) {
    const TDataFileFormat f = joinedComma();
    TData data;
    data.SetChannelCount(1);
    for (const QString& number :
         {QString("17"), QString(""), QString("_"), QString("-4"), QString("x1"), QString("99999999999")})
        ReadDataLine(number + "\t05.03.24 10:00:00\t1", data, f);
    ASSERT_EQ(data.RowCount(), 6);
    EXPECT_EQ(data.GetMeasNr(0), 17u);
    for (int row = 1; row < 6; ++row)
        EXPECT_EQ(data.GetMeasNr(row), 0u) << row;
}

TEST_F(DataLineTest, SeparateColumnsAndValuesBeyondTheChannels) {
    TDataFileFormat f = joinedComma();
    f.Joined = false;
    f.FieldSeparator = u' ';
    TData data;
    data.SetChannelCount(1);
    // The second value and the garbage after it are beyond the one channel: not read at all.
    ReadDataLine("3 05.03.24 10:20:00 1,5 2,5 garbage", data, f);
    ASSERT_EQ(data.RowCount(), 1);
    EXPECT_EQ(data.GetTimes()[0], at(2024, 3, 5, 10, 20, 0));
    EXPECT_DOUBLE_EQ(data.GetChannelValues(0)[0], 1.5);
}

TEST_F(DataLineTest, TwoDigitYearsPivotAt92) {
    const TDataFileFormat f = joinedComma();
    TData data;
    data.SetChannelCount(1);
    ReadDataLine("1\t05.03.91 10:00:00\t1", data, f);
    ReadDataLine("2\t05.03.92 10:00:00\t1", data, f);
    ReadDataLine("3\t05.03.2091 10:00:00\t1", data, f);
    ASSERT_EQ(data.RowCount(), 3);
    EXPECT_EQ(data.GetTimes()[0], at(2091, 3, 5, 10, 0, 0));
    EXPECT_EQ(data.GetTimes()[1], at(1992, 3, 5, 10, 0, 0));
    EXPECT_EQ(data.GetTimes()[2], at(2091, 3, 5, 10, 0, 0));
    // The same with a format whose own pivot is the platform's.
    TDataFileFormat other = f;
    other.Settings.TwoDigitYearPivot = 50;
    ReadDataLine("4\t05.03.91 10:00:00\t1", data, other);
    EXPECT_EQ(data.GetTimes()[3], at(2091, 3, 5, 10, 0, 0));
}

TEST_F(DataLineTest, UnreadableTimesAndValuesAreErrorsNotNow) {
    const TDataFileFormat f = joinedComma();
    TData data;
    data.SetChannelCount(1);
    for (const QString& line :
         {QString("1\tyesterday\t1"), QString("1\t31.02.24 10:00:00\t1"), QString("1\t05.03.24 25:00:00\t1"),
          QString("1"), QString("1\t05.03.24 10:00:00\tabc"), QString("1\t05.03.24 10:00:00\t1.5"),
          QString("1\t05.03.24 10:00:00\t1,5,5")}) {
        SCOPED_TRACE(line.toStdString());
        EXPECT_THROW(ReadDataLine(line, data, f), AppError);
    }
    EXPECT_EQ(data.RowCount(), 0);
}

// --- Pasteurisation data of the conversion report --------------------------------------------------

TEST_F(DataFileReaderTest, PasteurisationDataFromTheConversionReport) {
    QFile::copy(testData + "/pu-report.CIT", path("7M1234.cit")); // found in any case
    TPasteurisationResults pu;
    pu.PuValueText = "old";
    ASSERT_TRUE(ReadCitPasteurisationData(path("7M1234.DAT"), pu));
    EXPECT_TRUE(pu.PuFound);
    EXPECT_TRUE(pu.Co2Found);
    EXPECT_EQ(pu.PuValueText, "12.5");
    EXPECT_EQ(pu.PuTimeAboveLimitText, "2.5");
    EXPECT_EQ(pu.PuReferenceText, "60.0");
    EXPECT_EQ(pu.Co2MaxText, "5.25");

    // No report: only the pasteurisation flag is cleared.
    TPasteurisationResults none = pu;
    EXPECT_FALSE(ReadCitPasteurisationData(path("8M1234.DAT"), none));
    EXPECT_FALSE(none.PuFound);
    EXPECT_TRUE(none.Co2Found);

    // A report without the sections clears both flags.
    writeLines(path("9M1234.CIT"), {" Conversion type                : Upload conversion"});
    TPasteurisationResults empty = pu;
    EXPECT_TRUE(ReadCitPasteurisationData(path("9M1234.DAT"), empty));
    EXPECT_FALSE(empty.PuFound);
    EXPECT_FALSE(empty.Co2Found);
}

// --- Whole files -----------------------------------------------------------------------------------

// The sample file: two series, three rows; golden values read off its lines.
TEST_F(DataFileReaderTest, ReadsTheSampleFileWrittenByTheDataTable) {
    QFile::copy(testData + "/datafile-saved.DAT", path("7M1234.DAT"));
    const TDataFileLoad load = LoadDataFile(request(path("7M1234.MID")));
    ASSERT_TRUE(load.Data) << load.ErrorText.toStdString();
    const TData& d = *load.Data;
    EXPECT_EQ(d.FileName, path("7M1234.DAT"));
    ASSERT_EQ(d.ChannelCount(), 2);
    ASSERT_EQ(d.RowCount(), 3);
    EXPECT_EQ(d.Capacity(), 3); // from "#D"
    EXPECT_EQ(d.HeaderLineCount(), 7);
    EXPECT_EQ(d.GetDecimals(0), 3);
    EXPECT_EQ(d.GetMeasNr(2), 3u);
    EXPECT_EQ(d.GetTimes()[2], at(2024, 3, 5, 10, 20, 0));
    EXPECT_DOUBLE_EQ(d.GetChannelValues(0)[1], 21.625);
    EXPECT_DOUBLE_EQ(d.GetChannelValues(1)[2], 1.5);
    EXPECT_EQ(d.GetMissingRow(0, 0), 2u);
    EXPECT_EQ(d.GetMissingRow(1, 0), 1u);
    EXPECT_FALSE(load.ShowPoints);
}

// A chart set-up line ends in a TAB when its last field is empty (the pasteurisation line of a
// recorder without CO2, a title without a second line): read back whole, it keeps its field
// count, so that the window shows the pasteurisation box again.
TEST_F(DataFileReaderTest, ChartSetUpLinesKeepTheirEmptyLastField) {
    TData written;
    written.AddChartLine("Title", "");
    written.AddPUSettingsLine("60", "36,67", "12,0", "");
    const QStringList header = written.Header();
    ASSERT_EQ(header.value(1), "##\tPU Settings\t60\t36,67\t12,0\t");
    QStringList lines = {"#B\tCreated:\t05.03.24 14:07:09"};
    lines << header << "#D\tData:\t1\t05.03.24 10:00:00\t05.03.24 10:00:00"
          << "1\t05.03.24 10:00:00\t21,500\t1,25";
    writeLines(path("9M1234.DAT"), lines);
    const TDataFileLoad load = LoadDataFile(request(path("9M1234.MID")));
    ASSERT_TRUE(load.Data) << load.ErrorText.toStdString();
    EXPECT_TRUE(load.Data->Header().contains("##\tPU Settings\t60\t36,67\t12,0\t"))
        << load.Data->Header().join('|').toStdString();
    TChartSetupState setup(load.Data->ChannelCount());
    load.Data->ApplyChartSetup(setup);
    EXPECT_TRUE(setup.PuNoteActive);
    EXPECT_EQ(setup.PuNote, PuNoteText("60", "36,67", "12,0", ""));
    EXPECT_EQ(setup.Title1, "Title");
}

TEST_F(DataFileReaderTest, SavedTablesReadBackToTheSameRows) {
    struct Case {
        const char* Name;
        QString Separator;
        QChar Decimal, DateSeparator, TimeSeparator;
        QString ShortDate;
    };
    const std::vector<Case> cases = {
        {"TabComma", "\t", u',', u'.', u':', "dd.mm.yy"},
        {"BlankPoint", " ", u'.', u'/', u'.', "mm/dd/yy"},
        {"TabFourDigitYears", "\t", u'.', u'-', u':', "yyyy-mm-dd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TData out;
        out.AddSeriesLine(0, "Temperature", 0x0000FF, 0, "Temp", 3);
        out.AddSeriesLine(1, "Pressure", 0xFF0000, 1, "Press", 2);
        out.AddSeriesLine(2, "PU", 0x008000, 2, "PU", 1);
        out.ApplyChartSetup(out);
        const std::vector<std::optional<double>> rows[] = {{21.5, 1.25, 0.0},
                                                           {21.625, std::nullopt, 12.5},
                                                           {std::nullopt, -1.5, std::nullopt},
                                                           {-0.125, 0.0, 3.0}};
        for (int i = 0; i < 4; ++i)
            out.AddRow(static_cast<uint32_t>(i + 1), rows[i], at(1999 + 30 * (i % 2), 12, 31, 23, 59, i));
        FormatSettings fs;
        fs.DecimalSeparator = c.Decimal;
        fs.DateSeparator = c.DateSeparator;
        fs.TimeSeparator = c.TimeSeparator;
        fs.ShortDateFormat = c.ShortDate;
        fs.LongTimeFormat = QString("hh%1nn%1ss").arg(c.TimeSeparator);
        out.FileName = path("5M1234.DAT");
        ASSERT_TRUE(out.SaveToFile(c.Separator, fs)) << out.errorText().toStdString();

        const TDataFileLoad load = LoadDataFile(request(path("5M1234.MID")));
        ASSERT_TRUE(load.Data) << load.ErrorText.toStdString();
        const TData& in = *load.Data;
        ASSERT_EQ(in.ChannelCount(), 3);
        ASSERT_EQ(in.RowCount(), 4);
        for (int r = 0; r < 4; ++r) {
            EXPECT_EQ(in.GetMeasNr(r), out.GetMeasNr(r));
            EXPECT_EQ(in.GetTimes()[r], out.GetTimes()[r]) << r;
        }
        for (int ch = 0; ch < 3; ++ch) {
            EXPECT_EQ(in.GetDecimals(ch), out.GetDecimals(ch));
            EXPECT_EQ(in.GetChannelValues(ch), out.GetChannelValues(ch)) << ch;
            ASSERT_EQ(in.GetMissingCount(ch), out.GetMissingCount(ch)) << ch;
            for (int k = 0; k < in.GetMissingCount(ch); ++k)
                EXPECT_EQ(in.GetMissingRow(ch, k), out.GetMissingRow(ch, k));
        }
    }
}

TEST_F(DataFileReaderTest, HeaderlessFileGetsItsLayoutFromTheFirstLine) {
    QFile::copy(testData + "/datafile-headerless.txt", path("12M1234.DAT"));
    TDataFileRequest q = request(path("12M1234.MID"));
    q.Settings.DP = 1; // the settings say "." ...
    q.Pasteurisation.PuFound = true;
    q.Pasteurisation.PuReferenceText = "60.0";
    q.Pasteurisation.PuValueText = "12.5";
    q.Pasteurisation.PuTimeAboveLimitText = "2.5";
    const TDataFileLoad load = LoadDataFile(q);
    ASSERT_TRUE(load.Data) << load.ErrorText.toStdString();
    EXPECT_TRUE(load.FormatMismatch); // ... and the file ",": still read, with a warning
    const TData& d = *load.Data;
    ASSERT_EQ(d.ChannelCount(), 1);
    ASSERT_EQ(d.RowCount(), 3);
    EXPECT_DOUBLE_EQ(d.GetChannelValues(0)[0], 3.25);
    EXPECT_DOUBLE_EQ(d.GetChannelValues(0)[1], 3.5);
    EXPECT_EQ(d.GetMissingCount(0), 1);
    EXPECT_EQ(d.GetTimes()[2], at(2014, 3, 5, 10, 20, 0));
    EXPECT_EQ(load.Reading.Model, KvoBrivoNr); // "M" in the name
    // The chart set-up built for it: title with the file's base and kind, recorder, PU line.
    const QStringList h = d.Header();
    EXPECT_EQ(h.value(0), "##\tChart\t" + path("12M1234") + "DAT\t");
    EXPECT_TRUE(h.contains("##\tPU Settings\t60.0\t12.5\t2.5\t")) << h.join('|').toStdString();
    EXPECT_TRUE(h.filter("##\tRecorder\t7\t").size() == 1) << h.join('|').toStdString();

    // Settings that match a file with the model's two channels: no warning.
    writeLines(path("13M1234.DAT"), {"1\t05.03.14 10:00:00\t3,25\t1,5"});
    q.FileName = path("13M1234.MID");
    q.Settings.DP = 0;
    const TDataFileLoad matching = LoadDataFile(q);
    ASSERT_TRUE(matching.Data);
    EXPECT_FALSE(matching.FormatMismatch);
    EXPECT_EQ(matching.Data->ChannelCount(), 2);
}

TEST_F(DataFileReaderTest, LowerCaseExtensionsOpen) {
    QFile::copy(testData + "/datafile-saved.DAT", path("7M1234.dat"));
    QFile::copy(testData + "/datafile-saved.DAT", path("7M1234.hat"));
    const TDataFileLoad dat = LoadDataFile(request(path("7M1234.MID")));
    ASSERT_TRUE(dat.Data) << dat.ErrorText.toStdString();
    EXPECT_EQ(dat.Data->RowCount(), 3);
    EXPECT_EQ(dat.DataFileName, path("7M1234.dat"));
    const TDataFileLoad hat = LoadDataFile(request(path("7M1234.MID"), ViewKindHat));
    ASSERT_TRUE(hat.Data) << hat.ErrorText.toStdString();
    EXPECT_TRUE(hat.ShowPoints);
}

TEST_F(DataFileReaderTest, ErrorPathsLeaveNoTable) {
    writeLines(path("1M1234.DAB"), {"#0\tDate-time:\tx", "1\t05.03.24 10:00:00\t1"});
    writeLines(path("2M1234.DAT"), {"#4\tChannels:\t1", "1\t05.03.24 10:00:00\t1", "2\tnot a time\t1"});
    writeLines(path("3M1234.DAT"), {"1\t05.03.24 10:00:00\t1", "2\tnot a time\t1"});
    writeLines(path("3M1234.TSD"), {"1\t05.03.24 10:00:00\t1", "2\t05.03.24 10:00:00\tx"});
    // No regular file at the name: a link to a readable data file (not followed), a FIFO (not
    // waited on), a folder; each named as what it is, with no report to look at.
    writeLines(path("outside.DAT"), {"1\t05.03.24 10:00:00\t1"});
    ASSERT_TRUE(QFile::link(path("outside.DAT"), path("4M1234.DAT")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("5M1234.DAT")).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(path("6M1234.DAT")));
    struct Case {
        QString Mid;
        int Kind;
        QString Error;
        bool Report;
    };
    const std::vector<Case> cases = {
        {"0M1234.MID", ViewKindDat, path("0M1234.DAT") + " does not exist.", false},
        {"0M1234.MID", ViewKindDab, path("0M1234.DAB") + " does not exist.", false},
        {"1M1234.MID", ViewKindDab, "The " + path("1M1234.DAB") + " is an old type. Please Reconvert.",
         false},
        {"2M1234.MID", ViewKindAny, "Error in reading " + path("2M1234.DAT"), true},
        {"3M1234.MID", ViewKindDat, "Check the settings against the CIT file", true},
        {"3M1234.MID", 2, "Check the settings against the CIT file", false},
        {"4M1234.MID", ViewKindDat, path("4M1234.DAT") + ": it is a symbolic link", false},
        {"5M1234.MID", ViewKindDat, path("5M1234.DAT") + ": it is a FIFO (named pipe)", false},
        {"6M1234.MID", ViewKindDat, path("6M1234.DAT") + ": it is a folder", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Error.toStdString());
        const TDataFileLoad load = LoadDataFile(request(path(c.Mid), c.Kind));
        EXPECT_FALSE(load.Data);
        EXPECT_EQ(load.ErrorText, c.Error);
        EXPECT_EQ(load.ShowConversionReport, c.Report);
    }
    // No file is left open: each can be removed and replaced at once.
    for (const char* name : {"1M1234.DAB", "2M1234.DAT", "3M1234.DAT"})
        EXPECT_TRUE(QFile::remove(path(name)));
}

// Bytes that no text holds: a file of them is named as no data file of the program, whatever
// kind it is opened as, before any layout is guessed from it.
TEST_F(DataFileReaderTest, BinaryFileIsNoDataFile) {
    // 64 bytes of a small multiplicative generator: control bytes, high bytes, no line end
    // until far in; a "#" first so that the header path is tried too.
    QByteArray bytes("#");
    uint32_t x = 12345;
    for (int i = 0; i < 64; ++i) {
        x = x * 1103515245u + 12345u;
        bytes.append(static_cast<char>(x >> 24));
    }
    ASSERT_TRUE(
        std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 9; }));
    WriteFileBytes(path("8M1234.DAT"), bytes);
    WriteFileBytes(path("8M1234.DAB"), bytes);
    WriteFileBytes(path("9M1234.DAT"), bytes.mid(1));
    const std::vector<std::pair<QString, int>> cases = {
        {"8M1234", ViewKindDat}, {"8M1234", ViewKindDab}, {"9M1234", ViewKindDat}};
    for (const auto& [name, kind] : cases) {
        SCOPED_TRACE(name.toStdString());
        const TDataFileLoad load = LoadDataFile(request(path(name + ".MID"), kind));
        EXPECT_FALSE(load.Data);
        EXPECT_FALSE(load.FormatMismatch);
        EXPECT_FALSE(load.ShowConversionReport);
        EXPECT_EQ(load.ErrorText,
                  path(name + "." + ExtensionFromViewKind(kind)) +
                      " is not a data file of this program: it holds binary bytes, not lines of text");
    }
    // Text with tabs, a form feed and a closing ^Z is still read as text.
    WriteFileBytes(path("10M1234.DAT"), "1\t05.03.24 10:00:00\t1,5\r\n\f\r\n\x1a");
    const TDataFileLoad text = LoadDataFile(request(path("10M1234.MID")));
    EXPECT_TRUE(text.ErrorText.isEmpty()) << text.ErrorText.toStdString();
}

// A file cut in the middle of a row: the whole rows before it are read, the cut row is left
// out and the load says how many were read. Without a header (a hand-made file) a missing
// final line end alone is no cut: only a last row with fewer fields than the one before is.
TEST_F(DataFileReaderTest, RowCutShortIsLeftOutAndCounted) {
    const QByteArray saved = ReadFileBytes(testData + "/datafile-saved.DAT");
    const qsizetype lastRow = saved.lastIndexOf("3\t05.03.24");
    ASSERT_GT(lastRow, 0);
    struct Case {
        QString name;
        QByteArray bytes;
        int rows;
        bool cut;
    };
    const std::vector<Case> cases = {
        // Cut inside the date, inside the last value, and just before the row's line end.
        {"20M1234", saved.left(lastRow + 7), 2, true},
        {"21M1234", saved.left(saved.size() - 4), 2, true},
        {"22M1234", saved.left(saved.size() - 2), 2, true},
        // Whole: every row.
        {"23M1234", saved, 3, false},
        // Header-less: one field short, then complete without a final line end.
        {"24M1234", "1\t05.03.24 10:00:00\t3,25\t1,5\r\n2\t05.03.24 10:10:00\t3,5\r\n3\t05.03.24 10:2", 2,
         true},
        {"25M1234", "1\t05.03.24 10:00:00\t3,25\t1,5\r\n2\t05.03.24 10:10:00\t3,5\t1,75", 2, false},
        // Cut inside the first row: nothing read.
        {"26M1234", saved.left(saved.indexOf("1\t05.03.24") + 5), 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        WriteFileBytes(path(c.name + ".DAT"), c.bytes);
        TDataFileRequest q = request(path(c.name + ".MID"));
        q.Settings.DP = 0;
        const TDataFileLoad load = LoadDataFile(q);
        ASSERT_TRUE(load.Data) << load.ErrorText.toStdString();
        EXPECT_EQ(load.Data->RowCount(), c.rows);
        const QString count = c.rows == 1 ? "1 row was read." : QString::number(c.rows) + " rows were read.";
        EXPECT_EQ(load.TruncatedText,
                  c.cut ? path(c.name + ".DAT") + " is truncated: it ends in the middle of a row. " + count
                        : QString());
    }
    EXPECT_EQ(TruncatedDataFileText("x.DAT", 1),
              "x.DAT is truncated: it ends in the middle of a row. 1 row was read.");
}

// A header line starts with "#": the first row is a row even with "#" in a value, and a row
// that does not read is an error, not a header line dropped unseen.
TEST_F(DataFileReaderTest, ARowWithAHashIsNoHeaderLine) {
    const QStringList lines{"#4\tChannels:\t1", "1\t05.03.24 10:00:00\t1#0", "2\t05.03.24 10:01:00\t2"};
    TData data;
    QString first;
    header(lines, data, &first);
    EXPECT_EQ(first, lines[1]);

    writeLines(path("4M1234.DAT"), lines);
    TDataFileLoad load = LoadDataFile(request(path("4M1234.MID")));
    EXPECT_FALSE(load.Data);
    EXPECT_EQ(load.ErrorText, "Error in reading " + path("4M1234.DAT"));

    // Without a header line the file is read as one without a header.
    writeLines(path("5M1234.DAT"), lines.mid(1));
    load = LoadDataFile(request(path("5M1234.MID")));
    EXPECT_FALSE(load.Data);
    EXPECT_EQ(load.ErrorText, "Check the settings against the CIT file");
}

TEST_F(DataFileReaderTest, HugeChannelCountsAddNoColumns) {
    // A header-less first line with hundreds of TABs, and a header with dozens of series.
    writeLines(path("4M1234.DAT"), {"1\t05.03.24 10:00:00" + QString(500, u'\t'), "2\t05.03.24 10:00:00\t1"});
    const TDataFileLoad a = LoadDataFile(request(path("4M1234.MID")));
    ASSERT_TRUE(a.Data);
    EXPECT_EQ(a.Data->ChannelCount(), 9);
    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines << QString("##\tSeries\t%1\tS\tclRed\t0\tS\t1").arg(i);
    lines << "1\t05.03.24 10:00:00\t1";
    writeLines(path("6M1234.DAT"), lines);
    const TDataFileLoad b = LoadDataFile(request(path("6M1234.MID")));
    ASSERT_TRUE(b.Data);
    EXPECT_EQ(b.Data->ChannelCount(), 9);
    EXPECT_EQ(b.Data->HeaderLineCount(), 40);
}

// --- The view step ---------------------------------------------------------------------------------

TEST_F(DataFileReaderTest, OpenDataChartHandsTheTableToTheRegisteredView) {
    QFile::copy(testData + "/datafile-saved.DAT", path("7M1234.HAT"));
    OpenDataChart(path("7M1234.MID"), ViewKindHat); // nothing registered: nothing happens
    EXPECT_EQ(presenter->CallCount(), 0u);
    EXPECT_FALSE(HasDataViewOpener());

    std::vector<std::pair<std::shared_ptr<TData>, bool>> opened;
    SetDataViewOpener([&opened](std::shared_ptr<TData> d, bool points) { opened.emplace_back(d, points); });
    EXPECT_TRUE(HasDataViewOpener());
    ViewDataFile(path("7M1234.MID"), ViewKindHat);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first->RowCount(), 3);
    EXPECT_TRUE(opened[0].second);
    EXPECT_EQ(presenter->CallCount(), 0u);
}

TEST_F(DataFileReaderTest, OpenDataChartReportsFailures) {
    int opened = 0;
    SetDataViewOpener([&opened](std::shared_ptr<TData>, bool) { ++opened; });
    shell.files.MidFileName = path("3M1234.MID");

    OpenDataChart(path("0M1234.MID"), ViewKindDat);
    ASSERT_EQ(presenter->CallCount(), 1u);
    EXPECT_EQ(presenter->Calls()[0].Text, path("0M1234.DAT") + " does not exist.");
    EXPECT_EQ(presenter->Calls()[0].Caption, "");
    EXPECT_EQ(presenter->Calls()[0].Flags & MB_ICONMASK, MB_ICONERROR);

    // A header-less file whose settings differ and whose second line does not read: the
    // warning and the file as text, then the error and the measurement's conversion report.
    writeLines(path("3M1234.DAT"), {"1\t05.03.24 10:00:00\t1.5", "2\tnot a time\t1"});
    OpenDataChart(path("3M1234.MID"), ViewKindDat);
    ASSERT_EQ(presenter->CallCount(), 3u);
    EXPECT_EQ(presenter->Calls()[1].Text, "Data-file settings do not match PC settings");
    EXPECT_EQ(presenter->Calls()[1].Caption, "Data-file/PC settings mismatch");
    EXPECT_EQ(presenter->Calls()[1].Flags & MB_ICONMASK, MB_ICONINFORMATION);
    EXPECT_EQ(presenter->Calls()[2].Text, "Check the settings against the CIT file");
    EXPECT_EQ(shell.viewedFiles, (QStringList{path("3M1234.DAT"), path("3M1234.CIT")}));
    EXPECT_EQ(opened, 0);
}

// The user meets the two new messages as boxes: the binary file alone (no settings warning, no
// bytes shown as text, no conversion report), the truncated one as a warning before its chart.
TEST_F(DataFileReaderTest, OpenDataChartNamesBinaryAndTruncatedFiles) {
    int opened = 0;
    SetDataViewOpener([&opened](std::shared_ptr<TData>, bool) { ++opened; });
    shell.files.MidFileName = path("3M1234.MID");

    WriteFileBytes(path("30M1234.DAT"), QByteArray("\x01\x9f\x00\xfe\x10 \x7f\r\n", 9));
    OpenDataChart(path("30M1234.DAT"), ViewKindDat);
    ASSERT_EQ(presenter->CallCount(), 1u);
    EXPECT_EQ(presenter->Calls()[0].Text,
              path("30M1234.DAT") +
                  " is not a data file of this program: it holds binary bytes, not lines of text");
    EXPECT_EQ(presenter->Calls()[0].Flags & MB_ICONMASK, MB_ICONERROR);
    EXPECT_TRUE(shell.viewedFiles.isEmpty());
    EXPECT_EQ(opened, 0);

    const QByteArray saved = ReadFileBytes(testData + "/datafile-saved.DAT");
    WriteFileBytes(path("31M1234.DAT"), saved.left(saved.size() - 6));
    OpenDataChart(path("31M1234.DAT"), ViewKindDat);
    ASSERT_EQ(presenter->CallCount(), 2u);
    EXPECT_EQ(presenter->Calls()[1].Text,
              path("31M1234.DAT") + " is truncated: it ends in the middle of a row. 2 rows were read.");
    EXPECT_EQ(presenter->Calls()[1].Flags & MB_ICONMASK, MB_ICONWARNING);
    EXPECT_EQ(opened, 1);

    // A file of no bytes, of each kind a user imports: said to be empty, nothing shown as text,
    // no settings warning and no window.
    for (const auto& [name, kind] : {std::pair{"32M1234.DAT", ViewKindDat}, std::pair{"33M1234.DAB", ViewKindDab},
                                     std::pair{"34M1234.HAT", ViewKindHat}}) {
        SCOPED_TRACE(name);
        WriteFileBytes(path(name), QByteArray());
        const std::size_t before = presenter->CallCount();
        OpenDataChart(path(name), kind);
        ASSERT_EQ(presenter->CallCount(), before + 1);
        EXPECT_EQ(presenter->Calls().back().Text, path(name) + " is empty: it holds no data.");
        EXPECT_EQ(presenter->Calls().back().Flags & MB_ICONMASK, MB_ICONERROR);
    }
    EXPECT_TRUE(shell.viewedFiles.isEmpty());
    EXPECT_EQ(opened, 1);
}

// --- Sound sample files ------------------------------------------------------------------------------

// A recording's sample file as the conversion writes it (count, total, empty line, samples),
// opened through the chart opener as the sound summary does: one channel, the samples in
// order, numbered from 1, one second apart.
TEST_F(DataFileReaderTest, SoundSampleFileOpensAsOneNumberedChannel) {
    const QString sfs = path("1_4_3N1234.SFS");
    WriteFileBytes(sfs, "4\r\n 8.00000000000000E+0001\r\n\r\n512\r\n0\r\n1023\r\n7\r\n");
    std::vector<std::shared_ptr<TData>> opened;
    SetDataViewOpener([&opened](std::shared_ptr<TData> d, bool) { opened.push_back(d); });
    OpenDataChart(sfs, ViewKindSfs);
    for (const auto& c : presenter->Calls())
        ADD_FAILURE() << c.Caption.toStdString() << ": " << c.Text.toStdString();
    EXPECT_TRUE(shell.viewedFiles.isEmpty());
    ASSERT_EQ(opened.size(), 1u);
    const TData& d = *opened[0];
    EXPECT_EQ(d.FileName, sfs);
    ASSERT_EQ(d.ChannelCount(), 1);
    ASSERT_EQ(d.RowCount(), 4);
    const std::vector<double> expected{512, 0, 1023, 7};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(d.GetMeasNr(r), static_cast<uint32_t>(r + 1));
        EXPECT_EQ(d.GetChannelValues(0)[static_cast<std::size_t>(r)], expected[static_cast<std::size_t>(r)]);
        // r seconds: r / 86400 days.
        EXPECT_NEAR(d.GetTimes()[static_cast<std::size_t>(r)], r / 86400.0, 1e-12);
    }
    EXPECT_EQ(d.GetMissingCount(0), 0);
    EXPECT_EQ(d.GetDecimals(0), 0);
    EXPECT_TRUE(d.Header().join('|').contains("Sound sample")) << d.Header().join('|').toStdString();

    // A decimal comma in the total and the samples (the data-file settings' separator) reads too.
    WriteFileBytes(sfs, "2\r\n160,0\r\n\r\n1,5\r\n2\r\n");
    const TDataFileLoad comma = LoadDataFile(request(sfs, ViewKindSfs));
    ASSERT_TRUE(comma.Data) << comma.ErrorText.toStdString();
    EXPECT_EQ(comma.Data->GetChannelValues(0), (std::vector<double>{1.5, 2}));
}

// Short, inconsistent or garbled sample files: no table, one error box naming the file and the
// fault, nothing shown as text and nothing rewritten.
TEST_F(DataFileReaderTest, BrokenSoundSampleFilesAreRefusedWithTheReason) {
    struct Case {
        const char* Name;
        QByteArray Bytes;
        QString Reason;
    };
    const std::vector<Case> cases = {
        {"Empty", "", "the file ends before line 1 (the sample count)"},
        {"OnlyTheCount", "320\r\n", "the file ends before line 2 (the total)"},
        {"NoTextLine", "320\r\n 3.20000000000000E+0002\r\n", "the file ends before line 3 (the text line)"},
        {"TruncatedSamples", "4\r\n80\r\n\r\n1\r\n2\r\n", "4 samples announced, 2 found"},
        {"MoreThanCounted", "2\r\n80\r\n\r\n1\r\n2\r\n3\r\n", "2 samples announced, 3 found"},
        {"GarbageSample", "3\r\n80\r\n\r\n1\r\nabc\r\n3\r\n", "line 5: \"abc\" is no sample"},
        {"EmptySampleLine", "3\r\n80\r\n\r\n1\r\n\r\n3\r\n", "line 5: \"\" is no sample"},
        {"InfiniteSample", "1\r\n80\r\n\r\n-inf\r\n", "line 4: \"-inf\" is no sample"},
        {"GarbageCount", "x320\r\n80\r\n\r\n1\r\n", "line 1: \"x320\" is no sample count"},
        {"NegativeCount", "-1\r\n80\r\n\r\n", "line 1: \"-1\" is no sample count"},
        {"GarbageTotal", "1\r\neighty\r\n\r\n1\r\n", "line 2: \"eighty\" is no number"},
        // A binary file that happens to have the extension.
        {"Binary", QByteArray("\x01\x00\xff\xfe\r\n", 6), "line 1: "},
    };
    int opened = 0;
    SetDataViewOpener([&opened](std::shared_ptr<TData>, bool) { ++opened; });
    const QString sfs = path("1_1_3N1234.SFS");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteFileBytes(sfs, c.Bytes);
        const TDataFileLoad load = LoadDataFile(request(sfs, ViewKindSfs));
        EXPECT_FALSE(load.Data);
        EXPECT_FALSE(load.FormatMismatch);
        EXPECT_FALSE(load.ShowConversionReport);
        const QString expected = "Error in reading " + sfs + "\n" + c.Reason;
        if (std::string_view(c.Name) != "Binary")
            EXPECT_EQ(load.ErrorText.toStdString(), expected.toStdString());
        else
            EXPECT_TRUE(load.ErrorText.startsWith(expected)) << load.ErrorText.toStdString();

        const std::size_t before = presenter->CallCount();
        OpenDataChart(sfs, ViewKindSfs);
        ASSERT_EQ(presenter->CallCount(), before + 1);
        EXPECT_EQ(presenter->Calls().back().Text, load.ErrorText);
        EXPECT_EQ(presenter->Calls().back().Flags & MB_ICONMASK, MB_ICONERROR);
        EXPECT_EQ(ReadFileBytes(sfs), c.Bytes);
    }
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(shell.viewedFiles.isEmpty());
}

TEST_F(DataFileReaderTest, PasteurisationRecorderLoadsTheReportFirst) {
    EditionIndex = 2;
    QFile::copy(testData + "/pu-report.CIT", path("12M1234.CIT"));
    QFile::copy(testData + "/datafile-headerless.txt", path("12M1234.DAT"));
    std::shared_ptr<TData> got;
    SetDataViewOpener([&got](std::shared_ptr<TData> d, bool) { got = d; });
    OpenDataChart(path("12M1234.MID"), ViewKindDat);
    ASSERT_TRUE(got);
    EXPECT_TRUE(ConversionResults().Pasteurisation.PuFound);
    EXPECT_TRUE(got->Header().contains("##\tPU Settings\t60.0\t12.5\t2.5\tMaximum Co2 (g/l): 5.25"))
        << got->Header().join('|').toStdString();
}

TEST_F(DataFileReaderTest, DefaultChannelCaptions) {
    ChannelTitles[0].Caption = "changed";
    SetDefaultChannelCaptions();
    EXPECT_EQ(ChannelTitles[0].Caption, "Temperature(°C)");
    EXPECT_EQ(ChannelTitles[7].ShortCaption, "Dip Angle(°)");
    EXPECT_EQ(ChannelTitles[8].ColorIndex, 9);
    EXPECT_EQ(ChannelTitles[1].Decimals, 2);
    for (const TChT& t : ChannelTitles)
        EXPECT_FALSE(t.Inverted);
}

TEST_F(DataFileReaderTest, ApplyDataFileFormatSetsTheProgramWideLayout) {
    DataFileFormatSettings() = {1, 1, 2, 1, 0, 0};
    ApplyDataFileFormat();
    const TDataFileFormat& f = DataFileFormat();
    EXPECT_EQ(f.DecimalSeparator, u'.');
    EXPECT_EQ(f.DateOrder, "mm-dd-yy");
    EXPECT_EQ(f.TimeSeparator, u'.');
    EXPECT_EQ(f.ChannelCount, 2); // model 2
    EXPECT_EQ(f.Settings.LongTimeFormat, "hh.nn.ss");
}

} // namespace

// --- Lines read in place ---------------------------------------------------------------------------

// Every row of A equals the row of B: measurement number, time, values and missing rows.
void expectSameRows(const TData& a, const TData& b) {
    ASSERT_EQ(a.RowCount(), b.RowCount());
    ASSERT_EQ(a.ChannelCount(), b.ChannelCount());
    for (int r = 0; r < a.RowCount(); ++r) {
        EXPECT_EQ(a.GetMeasNr(r), b.GetMeasNr(r)) << r;
        EXPECT_EQ(a.GetTimes()[r], b.GetTimes()[r]) << r;
    }
    for (int ch = 0; ch < a.ChannelCount(); ++ch) {
        EXPECT_EQ(a.GetChannelValues(ch), b.GetChannelValues(ch)) << ch;
        ASSERT_EQ(a.GetMissingCount(ch), b.GetMissingCount(ch)) << ch;
        for (int k = 0; k < a.GetMissingCount(ch); ++k)
            EXPECT_EQ(a.GetMissingRow(ch, k), b.GetMissingRow(ch, k)) << ch << " " << k;
    }
}

// A saved table read three ways: by LoadDataFile, by ReadDataLine line by line (the general
// parse) and by TDataLineReader, which must take every line of the file's own layout in place.
TEST_F(DataFileReaderTest, LinesReadInPlaceGiveTheRowsOfTheGeneralParse) {
    struct Case {
        const char* Name;
        QString Separator;
        QChar Decimal, DateSeparator, TimeSeparator;
        QString ShortDate;
    };
    const std::vector<Case> cases = {
        {"TabCommaDayFirst", "\t", u',', u'.', u':', "dd.mm.yy"},
        {"TabPointMonthFirstTimeDots", "\t", u'.', u'/', u'.', "mm/dd/yy"}, // "." in times and values
        {"BlankPointMonthFirst", " ", u'.', u'/', u':', "mm/dd/yy"},
        {"BlankCommaDayFirst", " ", u',', u'-', u'.', "dd-mm-yy"},
        {"TabYearFirst", "\t", u'.', u'-', u':', "yyyy-mm-dd"},
        {"TabFourDigitYearLast", "\t", u',', u'.', u':', "dd.mm.yyyy"},
    };
    constexpr int rows = 400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TData out;
        out.AddSeriesLine(0, "Temperature", 0x0000FF, 0, "Temp", 3);
        out.AddSeriesLine(1, "Pressure", 0xFF0000, 1, "Press", 2);
        out.AddSeriesLine(2, "Count", 0x008000, 2, "Count", 0);
        out.ApplyChartSetup(out);
        // 1023 s apart from 1999-12-30 22:00: about four and a half days, across the century (the
        // two-digit years 99 and 00), with negative and positive values and runs of missing ones.
        const TDateTime day0 = EncodeDate(1999, 12, 30);
        for (int r = 0; r < rows; ++r) {
            const std::vector<std::optional<double>> v = {
                r % 7 == 3 ? std::nullopt : std::optional<double>(-5 + r * 0.125),
                (r / 10) % 5 == 2 ? std::nullopt : std::optional<double>(r * 1.5 - 300),
                r % 13 == 0 ? std::nullopt : std::optional<double>(r % 50 - 25)};
            const uint32_t nr = r == rows - 1 ? 4000000000u : static_cast<uint32_t>(r + 1);
            const int secs = 22 * 3600 + r * 1023;
            out.AddRow(nr, v, day0 + secs / 86400 + EncodeTime(secs % 86400 / 3600, secs % 3600 / 60, secs % 60, 0));
        }
        FormatSettings fs;
        fs.DecimalSeparator = c.Decimal;
        fs.DateSeparator = c.DateSeparator;
        fs.TimeSeparator = c.TimeSeparator;
        fs.ShortDateFormat = c.ShortDate;
        fs.LongTimeFormat = QString("hh%1nn%1ss").arg(c.TimeSeparator);
        out.FileName = path("5M1234.DAT");
        ASSERT_TRUE(out.SaveToFile(c.Separator, fs)) << out.errorText().toStdString();

        const TDataFileLoad load = LoadDataFile(request(path("5M1234.MID")));
        ASSERT_TRUE(load.Data) << load.ErrorText.toStdString();

        const auto readAll = [&](TData& data, bool inPlace) -> qint64 {
            QString line;
            TDataFileReading r = readHeader(path("5M1234.DAT"), data, line);
            // readHeader's reader is gone: the data lines from a reader of their own.
            TextReader f;
            EXPECT_TRUE(f.open(path("5M1234.DAT")));
            QString skipped;
            while (f.readLine(skipped) && skipped.startsWith(u'#')) {
            }
            EXPECT_EQ(skipped, line);
            TDataLineReader reader(data, r.Format);
            for (bool more = true; more; more = f.readLine(line)) {
                if (inPlace)
                    reader.Read(line);
                else
                    ReadDataLine(line, data, r.Format);
            }
            return reader.DirectLines();
        };
        TData general, inPlace;
        readAll(general, false);
        EXPECT_EQ(readAll(inPlace, true), rows);

        // The general parse reads back what was saved (values at their decimals) ...
        ASSERT_EQ(general.RowCount(), rows);
        EXPECT_EQ(general.GetMeasNr(rows - 1), 4000000000u);
        EXPECT_EQ(general.GetTimes()[2], at(1999, 12, 30, 22, 34, 6)); // 2 x 1023 s = 34 min 6 s
        // 300 x 1023 s = 306,900 s = 3 days + 47,700 s (13 h 15 min): 2000-01-02 22:00 + 13:15.
        EXPECT_EQ(general.GetTimes()[300], at(2000, 1, 3, 11, 15, 0));
        // ... and the other two readers give it row for row.
        expectSameRows(inPlace, general);
        expectSameRows(*load.Data, general);
        expectSameRows(general, out);
    }
}

// Lines the in-place reading takes or leaves to the general parse: either way the same row, or
// the same read error.
TEST_F(DataLineTest, LinesOutsideTheLayoutGoThroughTheGeneralParse) {
    const TDataFileFormat f = joinedComma();
    struct Case {
        QString Line;
        bool InPlace; // read without the general parse
        bool Error;
    };
    const std::vector<Case> cases = {
        {"7\t05.03.24 10:00:00\t1,5\t-2", true, false},
        {"7\t05.03.24 10:00:00\t-0,25\t____", true, false},
        {"7\t05.03.24 10:00:00", true, false},                  // no values: both missing
        {"7\t05.03.24 10:00:00\t\t3\tbeyond the channels", true, false},
        {"7\t5.3.2024 9:5:7\t1\t2", true, false},               // short fields, four-digit year
        {"7\t05.03.91 10:00:00\t1\t2", true, false},           // 2091 by the pivot 92
        {"7\t05.03.92 10:00:00\t1\t2", true, false},           // 1992
        {"4294967295\t05.03.24 10:00:00\t1\t2", true, false},   // the largest number
        {"  7\t05.03.24 10:00:00\t1,5\t2", false, false},       // blanks around fields
        {"7\t05.03.24 10:00:00\t1,5 \t2", false, false},
        {"7\t\"05.03.24 10:00:00\"\t\"1,5\"\t\"\"", false, false}, // quotes
        {"7\t05.03.24  10:00:00\t1\t2", false, false},           // two blanks
        {"7\t05.03.24 10:00\t1\t2", false, false},               // no seconds
        {"7\t05.03.24 10:00:00,5\t1\t2", false, false},          // a fraction of the second
        {"7\t05.03.24 10:00:00 pm\t1\t2", false, false},
        {"7\t05.03.024 10:00:00\t1\t2", false, false},           // year 24: before 1899-12-30
        {"_\t05.03.24 10:00:00\t1\t2", false, false},            // measurement number 0
        {"4294967296\t05.03.24 10:00:00\t1\t2", false, false},
        {"-7\t05.03.24 10:00:00\t1\t2", false, false},
        {"7\t05.03.24 10:00:00\t+1,5\t1,5e2", false, false},
        {"7\t05.03.24 10:00:00\t1_5\tx_", false, false},        // "_" anywhere: missing
        {"", false, false},                                      // nothing
        {"7\t05.03.24 25:00:00\t1\t2", false, true},
        {"7\t31.02.24 10:00:00\t1\t2", false, true},
        {"7\t05.003.24 10:00:00\t1\t2", false, true},
        {"7\t05.03.24 10:00:00\t1,5,5\t2", false, true},
        {"7\t05.03.24 10:00:00\t--1\t2", false, true},
        {"7\t05.03.24 10:00:00\t1-\t2", false, true},
        {"7\t05.03.24 10:00:00\t-\t2", false, true},
        {"7\t05.03.24 10:00:00\t1.5\t2", false, true},           // "." is no decimal point here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line.toStdString());
        TData general, inPlace;
        general.SetChannelCount(2);
        inPlace.SetChannelCount(2);
        TDataLineReader reader(inPlace, f);
        bool generalError = false, inPlaceError = false;
        try {
            ReadDataLine(c.Line, general, f);
        } catch (const AppError&) {
            generalError = true;
        }
        try {
            reader.Read(c.Line);
        } catch (const AppError&) {
            inPlaceError = true;
        }
        EXPECT_EQ(generalError, c.Error);
        EXPECT_EQ(inPlaceError, c.Error);
        EXPECT_EQ(reader.DirectLines(), c.InPlace ? 1 : 0);
        expectSameRows(inPlace, general);
    }
}

// Separators the in-place reading cannot tell from the fields leave every line to the general
// parse: a blank between the fields with date and time in one field splits the stamp, so the
// general parse reads the date alone and then "10:00:00" as the value, which is no number.
TEST_F(DataLineTest, AmbiguousSeparatorsReadEveryLineTheGeneralWay) {
    TDataFileFormat f = joinedComma();
    f.FieldSeparator = u' ';
    TData general, inPlace;
    general.SetChannelCount(1);
    inPlace.SetChannelCount(1);
    TDataLineReader reader(inPlace, f);
    const QString line = "7 05.03.24 10:00:00 1,5";
    EXPECT_THROW(ReadDataLine(line, general, f), AppError);
    EXPECT_THROW(reader.Read(line), AppError);
    EXPECT_EQ(reader.DirectLines(), 0);
    EXPECT_EQ(inPlace.RowCount(), 0);
}
