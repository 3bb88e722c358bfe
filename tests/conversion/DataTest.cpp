// The data table: the chart set-up templates of the shipped set-up text, the "##" lines in both
// directions, colour names, missing values, the saved file, the layouts of opened files, and
// saving that reports failure instead of losing the table silently.
#include "conversion/Data.h"
#include "core/GlobalVariablesReset.h"
#include "core/UnitSettings.h"
#include "platform/DateTime.h"

#include "core/CurrentLogger.h"
#include "core/Formatting.h"
#include "core/LoggerType.h"
#include "core/VornUtils.h"
#include "platform/AppError.h"
#include "platform/IniFile.h"
#include "platform/TextFile.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include <sys/stat.h>

namespace {

RArrayOfLoggerType allModels() {
    RArrayOfLoggerType models;
    for (int m = 0; m < LoggerTypeCount; ++m)
        models.push_back(static_cast<TLoggerType>(m));
    return models;
}

const QString Deg = QStringLiteral("\u00B0");

// Records every call as one text line.
class RecordingChartSetup : public IChartSetup {
public:
    void SetAxis(int Id, const QString& Caption, TColor Color, bool Inverted) override {
        calls << QStringLiteral("Axis %1 %2 %3 %4").arg(Id).arg(Caption).arg(Color).arg(Inverted ? 1 : 0);
    }
    void SetSeries(int Id, const QString& Caption, TColor Color, int AxisId, const QString& ColumnCaption,
                   const QString& DecimalsText) override {
        calls << QStringLiteral("Series %1 %2 %3 %4 %5 %6")
                     .arg(Id)
                     .arg(Caption)
                     .arg(Color)
                     .arg(AxisId)
                     .arg(ColumnCaption, DecimalsText);
    }
    void SetTitle(const QString& Line1, const QString& Line2) override {
        calls << QStringLiteral("Title [%1] [%2]").arg(Line1, Line2);
    }
    void SetRecorder(int SequenceNr, int LoggerType, int SerialNr) override {
        calls << QStringLiteral("Recorder %1 %2 %3").arg(SequenceNr).arg(LoggerType).arg(SerialNr);
    }
    void SetHistogramSetting(int Kind) override { calls << QStringLiteral("Histogram %1").arg(Kind); }
    void SetPuSettings(const QString& RefTemp, const QString& PuResult, const QString& PuTime,
                       const QString& Extra) override {
        calls << QStringLiteral("PU [%1] [%2] [%3] [%4]").arg(RefTemp, PuResult, PuTime, Extra);
    }
    QStringList calls;
};

FormatSettings dataFormat(int dp = 1) {
    TDataFileFormatSettings s;
    s.DP = dp;
    return MakeDataFileFormat(s).Settings;
}

QStringList readLines(const QString& path) {
    return TextReader::readAllLines(path).value_or(QStringList{});
}

class DataTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGlobalVariables();
        ResetLoggerTypeTables();
        CreateCurrentLogger(allModels());
        SetNowFunction([] { return EncodeDateTime(2015, 6, 15, 12, 34, 56, 0); });
    }
    void TearDown() override {
        ResetNowFunction();
        ResetCurrentLogger();
        ResetLoggerTypeTables();
        ResetGlobalVariables();
    }
    void useModel(TLoggerType model, int sequence = 7, uint16_t serial = 123) {
        CurrentLogger->SetLoggerType(model);
        CurrentLogger->SequenceNumber = sequence;
        CurrentLogger->SerialNumber = serial;
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

} // namespace

// The section a recorder's templates come from: the edition's "Kvo Brivo PU" reads "Kvo Brivo"
// (also as its temperature-only variant), another variant its variant name, others their name.
TEST_F(DataTest, RecorderFilesSectionByModelVariantAndEdition) {
    useModel(KvoBrivoNr);
    EXPECT_EQ(RecorderFilesSection(*CurrentLogger), u"Kvo Brivo");
    CurrentLogger->ConnectedTVariant = true;
    EXPECT_EQ(RecorderFilesSection(*CurrentLogger), u"Kvo Brivo-T");
    ApplyEditionModelOverrides(2);
    EXPECT_EQ(RecorderFilesSection(*CurrentLogger), u"Kvo Brivo");
    CurrentLogger->ConnectedTVariant = false;
    EXPECT_EQ(RecorderFilesSection(*CurrentLogger), u"Kvo Brivo");
    useModel(PTFumaroNr);
    EXPECT_EQ(RecorderFilesSection(*CurrentLogger), u"PT Fumaro");
}

// "<New>" means no template: only the recorder and chart lines, no channels.
TEST_F(DataTest, NewTemplateGivesOnlyRecorderAndChartLines) {
    ApplyEditionModelOverrides(2);
    useModel(KvoBrivoNr, 12, 345);
    TData d;
    d.InitFromRecorderIni(*CurrentLogger, QStringLiteral("DAT"), QStringLiteral("/data/12M0345.DAD"));
    EXPECT_EQ(d.ChannelCount(), 0);
    EXPECT_EQ(d.Header(), (QStringList{QStringLiteral("##\tRecorder\t12\tKvo Brivo PU\t345"),
                                       QStringLiteral("##\tChart\t12M0345DAT\t")}));
    EXPECT_EQ(d.FileName, u"/data/12M0345.DAT");
    EXPECT_EQ(d.Capacity(), 1024);
}

// "Kvo Brivo PU" takes "Kvo Brivo"'s pressure-correction template: two channels with one decimal
// on axes 0 and 1; the title is the source name with the kind in place of its extension.
TEST_F(DataTest, KvoBrivoPuPressureCorrectionTable) {
    ApplyEditionModelOverrides(2);
    useModel(KvoBrivoNr, 3, 123);
    TData d;
    d.InitFromRecorderIni(*CurrentLogger, QStringLiteral("BPD"), QStringLiteral("/data/5T0123.DAD"));
    ASSERT_EQ(d.ChannelCount(), 2);
    EXPECT_EQ(d.GetDecimals(0), 1);
    EXPECT_EQ(d.GetDecimals(1), 1);
    EXPECT_EQ(d.Header(), (QStringList{
                              QStringLiteral("##\tAxis\t0\tPcorbin\tclBlue\tFalse"),
                              QStringLiteral("##\tAxis\t1\tPcorbin-Pbin\tclBlack\tFalse"),
                              QStringLiteral("##\tSeries\t0\tPcorbin\tclBlue\t0\tPcbin\t1"),
                              QStringLiteral("##\tSeries\t1\tPcorbin-Pbin\tclBlack\t1\tPdiff\t1"),
                              QStringLiteral("##\tRecorder\t3\tKvo Brivo PU\t123"),
                              QStringLiteral("##\tChart\t5T0123BPD\t"),
                          }));
    EXPECT_EQ(d.FileName, u"/data/5T0123.BPD");
}

// Placeholders take the unit settings: the Fumaro data file in °F with 3 decimals and metres
// with 2; the units of the other channels fall back to their first name when out of table.
TEST_F(DataTest, FumaroTemplateExpandsUnitPlaceholders) {
    useModel(PTFumaroNr);
    TempUnitSetting = {1, 3};
    PressUnitSetting = {1, 2};
    TiUnitSetting = {0, 1};
    LightUnitSetting = {7, 0}; // no such unit
    AngleUnitSetting = {0, 4};
    TData d;
    d.InitFromRecorderIni(*CurrentLogger, QStringLiteral("DAT"), QStringLiteral("Z0001.DAD"));
    const QStringList& h = d.Header();
    EXPECT_TRUE(h.contains(QStringLiteral("##\tSeries\t0\tTemp(%1F)\tclRed\t0\tTemp(%1F)\t3").arg(Deg)));
    EXPECT_TRUE(h.contains(QStringLiteral("##\tAxis\t1\tDepth(m)\tclBlue\tFalse")));
    EXPECT_TRUE(h.contains(QStringLiteral("##\tSeries\t3\tLight(Lux)\tclBlack\t3\tLight(lx)\t0")));
    EXPECT_TRUE(h.contains(QStringLiteral("##\tSeries\t5\tTilt-X(%1)\tclGreen\t5\tTilt-X(%1)\t4").arg(Deg)));
    ASSERT_EQ(d.ChannelCount(), 8);
    const std::array<int, 8> decimals{3, 2, 1, 0, 0, 4, 4, 4};
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(d.GetDecimals(c), decimals[static_cast<std::size_t>(c)]) << c;
}

TEST_F(DataTest, ExpandUnitPlaceholdersIgnoresCaseAndReplacesEveryOccurrence) {
    TempUnitSetting = {1, 3};
    TiUnitSetting = {0, 5};
    PressUnitSetting = {3, 2};
    LightUnitSetting = {1, 1};
    AngleUnitSetting = {2, 4};
    EXPECT_EQ(
        ExpandUnitPlaceholders(QStringLiteral("%tu %TU|%Td|%Pc %Ps %pu %Pd|%Tiu %Tid|%LuS %LuL %Ld|%Ad")),
        QStringLiteral("%1F %1F|3|Pressure Press psi 2|%1C 5|lm/sqft FootCandle 1|4").arg(Deg));
    PressUnitSetting = {2, 0};
    EXPECT_EQ(ExpandUnitPlaceholders(QStringLiteral("%Pc(%Pu) %Ps")), u"Depth(fthm) Depth");
}

// Every template of the shipped set-up text expands and applies without a conversion error,
// and every section the tables name is there.
TEST_F(DataTest, EveryShippedTemplateApplies) {
    const IniFile& ini = RecorderFilesSetup();
    const QStringList sections = ini.ReadSections();
    for (const char* name : {"Moorlin ES", "Moorlin TD", "File Types", "Kvo bird", "Kvo Brivo", "PT Fumaro",
                             "Vrisk Tx", "Vrisk Rx", "Kvo Brivo-T", "Moorlin CTD", "Kvo CT", "Hoarim"})
        EXPECT_TRUE(ini.SectionExists(QString::fromLatin1(name))) << name;
    EXPECT_EQ(ini.ReadString(QStringLiteral("file types"), QStringLiteral("a90"), {}),
              QStringLiteral("Tilt 90") + Deg);
    int templates = 0;
    for (const QString& section : sections) {
        if (section.isEmpty() || section == u"File Types")
            continue;
        for (const QString& key : ini.ReadSection(section)) {
            const QString value = ini.ReadString(section, key, {});
            if (value.contains(u"<New>"))
                continue;
            TData d;
            for (const QString& line : SplitAtChar(ExpandUnitPlaceholders(value), u'\\'))
                d.AddHeaderLine(line);
            RecordingChartSetup chart;
            EXPECT_NO_THROW(d.ApplyChartSetup(chart)) << section.toStdString() << " " << key.toStdString();
            const auto series = std::count_if(d.Header().begin(), d.Header().end(),
                                              [](const QString& l) { return l.startsWith(u"##\tSeries\t"); });
            EXPECT_GT(series, 0) << section.toStdString() << " " << key.toStdString();
            ++templates;
        }
    }
    EXPECT_GE(templates, 40);
}

// The "##" lines as the chart sees them: titles, recorders by name, decimals text passed on,
// wrong field counts and unknown names skipped.
TEST_F(DataTest, ApplyChartSetupCallsTheTargetInHeaderOrder) {
    TData d;
    d.AddChartLine(QStringLiteral("Title"), QString());
    d.AddHeaderLine(QStringLiteral("##\tChart\tOnly one"));
    d.AddHeaderLine(QStringLiteral("#30\tTrend:\t1"));
    d.AddAxisLine(2, QStringLiteral("Depth(m)"), 0x004080FF, true);
    d.AddHeaderLine(QStringLiteral("##\tAxis\t3\ttoo\tfew"));
    d.AddHeaderLine(QStringLiteral("##\tSeries\t0\tTemp\tclRed\t0\tT\tx"));
    d.AddHeaderLine(QStringLiteral("##\tRecorder\t5\tNo such model\t9"));
    d.AddRecorderLine(5, KvoBrivoNr, 65535);
    d.AddHistogramSettingLine(3);
    d.AddPUSettingsLine(QStringLiteral("60"), QStringLiteral("12.5"), QStringLiteral("7"), QString());
    d.AddHeaderLine(QStringLiteral("##\tUnknown\t1\t2"));
    d.AddHeaderLine(QStringLiteral("##\tAxis\t4\tBool digits\t255\t1"));

    RecordingChartSetup chart;
    d.ApplyChartSetup(chart);
    EXPECT_EQ(chart.calls, (QStringList{
                               QStringLiteral("Title [Title] []"),
                               QStringLiteral("Title [Only one] []"),
                               QStringLiteral("Axis 2 Depth(m) 4227327 1"),
                               QStringLiteral("Series 0 Temp 255 0 T x"),
                               QStringLiteral("Recorder 5 2 65535"),
                               QStringLiteral("Histogram 3"),
                               QStringLiteral("PU [60] [12.5] [7] []"),
                               QStringLiteral("Axis 4 Bool digits 255 1"),
                           }));
    // The table itself learns one channel, with 2 decimals for the text "x".
    TData own;
    own.AddHeaderLine(QStringLiteral("##\tSeries\t0\tTemp\tclRed\t0\tT\tx"));
    own.ApplyChartSetup(own);
    ASSERT_EQ(own.ChannelCount(), 1);
    EXPECT_EQ(own.GetDecimals(0), 2);
}

// A field that does not convert stops the set-up with an error naming the line.
TEST_F(DataTest, ApplyChartSetupRaisesOnBadFields) {
    const struct {
        const char* line;
        const char* field;
    } cases[] = {
        {"##\tAxis\t0\tT\tclPink\tFalse", "clPink"},    {"##\tAxis\tzero\tT\tclRed\tFalse", "zero"},
        {"##\tAxis\t0\tT\tclRed\tMaybe", "Maybe"},      {"##\tSeries\t0\tT\tclRed\tA\tT\t2", "A"},
        {"##\tRecorder\tseven\tKvo Brivo\t1", "seven"}, {"##\tHistogram Setting\t1.5", "1.5"},
    };
    for (const auto& c : cases) {
        TData d;
        d.AddHeaderLine(QString::fromUtf8(c.line));
        d.AddChartLine(QStringLiteral("after"), QString());
        RecordingChartSetup chart;
        try {
            d.ApplyChartSetup(chart);
            ADD_FAILURE() << "no error for " << c.line;
        } catch (const AppError& e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.field))) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.line))) << e.text().toStdString();
        }
        EXPECT_TRUE(chart.calls.isEmpty()) << c.line;
    }
}

TEST_F(DataTest, ColourNamesBothWays) {
    const struct {
        TColor color;
        const char* text;
    } named[] = {
        {0x0000FF, "clRed"},       {0xFF0000, "clBlue"},
        {0x000000, "clBlack"},     {0x008000, "clGreen"},
        {0x004080FF, "$004080FF"}, {0x00404080, "$00404080"},
        {0x00FF0080, "$00FF0080"}, {static_cast<TColor>(0xFF000010), "$FF000010"},
    };
    for (const auto& c : named) {
        EXPECT_EQ(ColorToString(c.color), QString::fromLatin1(c.text));
        EXPECT_EQ(StringToColor(QString::fromLatin1(c.text)), c.color) << c.text;
    }
    EXPECT_EQ(StringToColor(QStringLiteral("CLBLUE")), 0xFF0000);
    EXPECT_EQ(StringToColor(QStringLiteral("255")), 255);
    EXPECT_EQ(StringToColor(QStringLiteral("0x10")), 16);
    for (const char* bad : {"", "clNothing", "$", "$1G", "12abc", "$100000000"})
        EXPECT_FALSE(StringToColor(QString::fromLatin1(bad)).has_value()) << bad;
    EXPECT_EQ(ChannelColor(4), 0x404080);
    EXPECT_EQ(ChannelColor(10), ChannelColors[0]);
}

// Rows without a value for a channel (too few values, no value, not a number) are listed as
// missing and saved as "____"; values beyond the channels are ignored.
TEST_F(DataTest, MissingValuesAreListedAndSavedAsUnderscores) {
    TData d;
    d.SetChannelCount(3);
    d.SetCapacity(0);
    const std::optional<double> none;
    const std::vector<std::optional<double>> r0{1.25, 2.0};
    const std::vector<std::optional<double>> r1{none, -3.456, 7.0, 99.0};
    const std::vector<std::optional<double>> r2{std::numeric_limits<double>::quiet_NaN(), 0.0, 1.0};
    d.AddRow(1, r0, EncodeDateTime(2015, 6, 15, 10, 0, 0, 0));
    d.AddRow(2, r1, EncodeDateTime(2015, 6, 15, 10, 0, 10, 0));
    d.AddRow(4294967295u, r2, EncodeDateTime(2015, 6, 15, 10, 0, 20, 0));
    EXPECT_EQ(d.RowCount(), 3);
    EXPECT_EQ(d.GetMissingCount(0), 2);
    EXPECT_EQ(d.GetMissingRow(0, 0), 1u);
    EXPECT_EQ(d.GetMissingRow(0, 1), 2u);
    EXPECT_EQ(d.GetMissingCount(1), 0);
    EXPECT_EQ(d.GetMissingCount(2), 1);
    EXPECT_EQ(d.GetMissingRow(2, 0), 0u);
    EXPECT_EQ(d.GetChannelValues(0), (std::vector<double>{1.25, 0.0, 0.0}));
    EXPECT_EQ(d.GetMeasNr(2), 4294967295u);
    EXPECT_EQ(d.GetTimes().size(), 3u);

    d.SetSeries(0, {}, 0, 0, {}, QStringLiteral("3")); // a fourth channel with 3 decimals, no rows missing
    d.FileName = path(QStringLiteral("t.BPD"));
    ASSERT_TRUE(d.SaveToFile(QStringLiteral("\t"), dataFormat(0))) << d.errorText().toStdString();
    const QStringList lines = readLines(d.FileName);
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[6], u"#D\tData:\t3\t15.06.15 10:00:00\t15.06.15 10:00:20");
    EXPECT_EQ(lines[7], u"1\t15.06.15 10:00:00\t1\t2\t____\t0,000");
    EXPECT_EQ(lines[8], u"2\t15.06.15 10:00:10\t____\t-3\t7\t0,000");
    EXPECT_EQ(lines[9], u"4294967295\t15.06.15 10:00:20\t____\t0\t1\t0,000");
}

// The time stamp of every saved row is what FormatDateTime("ddddd tt") gives, whatever the date
// and time formats: the data-file formats, minutes written "mm" after the hours, milliseconds,
// quoted text, a 12-hour clock, a date format that names a time field, and times that round
// to the next day or lie outside the calendar.
TEST_F(DataTest, SavedStampsAreTheFormattedDateAndTime) {
    std::vector<FormatSettings> formats;
    for (const auto& [df, ds, ts] : {std::tuple{0, 0, 0}, std::tuple{1, 1, 1}, std::tuple{0, 2, 0}}) {
        TDataFileFormatSettings f;
        f.DF = df;
        f.DS = ds;
        f.TS = ts;
        formats.push_back(MakeDataFileFormat(f).Settings);
    }
    for (const auto& [date, time] : {std::pair{u"yyyy/mm/dd", u"hh:mm:ss.zzz"}, std::pair{u"d.m.yy", u"h'h'n's'"},
                                     std::pair{u"dd.mm.yy", u"hh:nn am/pm"}, std::pair{u"dd.mm hh", u"nn:ss"},
                                     std::pair{u"ddd dd mmm", u"HH.NN.SS"}}) {
        FormatSettings f = dataFormat();
        f.ShortDateFormat = QString::fromUtf16(date);
        f.LongTimeFormat = QString::fromUtf16(time);
        formats.push_back(f);
    }
    std::vector<TDateTime> times;
    for (int i = 0; i < 400; ++i) // across midnights, a month end and a leap day
        times.push_back(EncodeDateTime(2024, 2, 28, 22, 0, 0, 0) + i * (1234.567 / 86400.0));
    times.push_back(EncodeDateTime(2024, 3, 1, 23, 59, 59, 999) + 0.0006 / 86400.0); // rounds to 2 March
    times.push_back(-1.25);
    times.push_back(1e7); // beyond year 9999
    times.push_back(std::numeric_limits<double>::quiet_NaN());

    for (const FormatSettings& f : formats) {
        TData d;
        d.SetChannelCount(1);
        for (std::size_t i = 0; i < times.size(); ++i) {
            const std::vector<std::optional<double>> v{1.0};
            d.AddRow(static_cast<uint32_t>(i + 1), v, times[i]);
        }
        d.FileName = path(QStringLiteral("stamps.DAT"));
        ASSERT_TRUE(d.SaveToFile(QStringLiteral("\t"), f));
        const QStringList lines = readLines(d.FileName);
        const auto first = std::find_if(lines.begin(), lines.end(),
                                        [](const QString& l) { return l.startsWith(u"#D\t"); }) -
                           lines.begin();
        ASSERT_LT(first, lines.size());
        ASSERT_EQ(lines.size(), first + 1 + static_cast<qsizetype>(times.size()));
        for (std::size_t i = 0; i < times.size(); ++i) {
            const QStringList fields = lines[first + 1 + static_cast<qsizetype>(i)].split(u'\t');
            ASSERT_EQ(fields.size(), 3);
            EXPECT_EQ(fields[1], FormatDateTime(u"ddddd tt", times[i], f))
                << f.ShortDateFormat.toStdString() << " " << f.LongTimeFormat.toStdString() << " row " << i;
        }
    }
}

// Every saved value is FloatToStrFixed's text with the channel's decimals: halves away from zero
// on the exact binary value, negative zero without its sign, large values, "," and "." (and a
// separator of neither kind in place of the ".").
TEST_F(DataTest, SavedValuesAreTheFixedDecimalTexts) {
    std::vector<double> values{0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.05, 0.15, 0.125, -0.125, 1.0005, 2.675, 1e-9,
                               -4e-6, 999999.99995, 1e12 - 0.5, 1e12, -3e12, 123456789.123456789};
    uint64_t x = 0x2545F4914F6CDD1DULL;
    for (int i = 0; i < 300; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        values.push_back(std::ldexp(static_cast<double>(static_cast<int64_t>(x >> 11)), -static_cast<int>(x % 60)));
        values.push_back(static_cast<int64_t>(x % 2000001) / 2000.0 - 500); // many exact halves
    }
    for (const QChar decimal : {QChar(u'.'), QChar(u','), QChar(u';')}) {
        FormatSettings f = dataFormat();
        f.DecimalSeparator = decimal;
        TData d;
        for (int k = 0; k <= 5; ++k)
            d.SetSeries(k, {}, 0, 0, {}, QString::number(k));
        for (std::size_t i = 0; i < values.size(); ++i) {
            const std::vector<std::optional<double>> row(6, values[i]);
            d.AddRow(static_cast<uint32_t>(i + 1), row, 42000.0);
        }
        d.FileName = path(QStringLiteral("values.DAT"));
        ASSERT_TRUE(d.SaveToFile(QStringLiteral("\t"), f));
        const QStringList lines = readLines(d.FileName);
        ASSERT_GE(lines.size(), static_cast<qsizetype>(values.size()));
        const qsizetype first = lines.size() - static_cast<qsizetype>(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            const QStringList fields = lines[first + static_cast<qsizetype>(i)].split(u'\t');
            ASSERT_EQ(fields.size(), 2 + 6);
            for (int k = 0; k <= 5; ++k) {
                QString expected = FloatToStrFixed(0, k, values[i], u'.');
                if (decimal != u'.')
                    expected.replace(u'.', decimal);
                EXPECT_EQ(fields[2 + k], expected) << values[i] << " with " << k << " decimals";
            }
        }
    }
}

// 1,500 rows with one channel always missing: the list outgrows its first 1024 slots, keeps
// every row when a channel is added, and each saved row shows "____".
TEST_F(DataTest, MissingListGrowsAndSurvivesAnAddedChannel) {
    TData d;
    d.SetChannelCount(2);
    d.SetCapacity(1024);
    for (uint32_t r = 0; r < 1500; ++r) {
        const std::vector<std::optional<double>> v{r * 0.5};
        d.AddRow(r + 1, v, 42000.0 + r / 86400.0);
    }
    EXPECT_EQ(d.Capacity(), 2048);
    EXPECT_EQ(d.GetMissingCount(1), 1500);
    d.SetChannelCount(3);
    ASSERT_EQ(d.GetMissingCount(1), 1500);
    for (int k = 0; k < 1500; ++k)
        ASSERT_EQ(d.GetMissingRow(1, k), static_cast<uint32_t>(k));
    EXPECT_EQ(d.GetChannelValues(2).size(), 1500u); // the new channel: zeros, not missing
    EXPECT_EQ(d.GetMissingCount(2), 0);

    d.FileName = path(QStringLiteral("big.DAT"));
    ASSERT_TRUE(d.SaveToFile(QStringLiteral(" "), dataFormat()));
    const QStringList lines = readLines(d.FileName);
    ASSERT_EQ(lines.size(), 7 + 1500);
    for (int r = 0; r < 1500; ++r)
        ASSERT_TRUE(lines[7 + r].endsWith(u" ____ 0")) << lines[7 + r].toStdString();
    EXPECT_TRUE(lines[7 + 3].startsWith(u"4 ")) << lines[10].toStdString();
}

// An empty table: the five settings lines, its header and "#D\tData:\t0"; the separator decides
// "#5" and "#2"; the format's characters fill "#6" to "#8".
TEST_F(DataTest, EmptyTableSavesSettingsAndHeaderOnly) {
    TDataFileFormatSettings s;
    s.DP = 0;
    s.DF = 1;
    s.DS = 1;
    s.TS = 1;
    const FormatSettings fs = MakeDataFileFormat(s).Settings;
    for (const bool tab : {true, false}) {
        TData d;
        d.AddChartLine(QStringLiteral("A"), QStringLiteral("B"));
        d.FileName = path(tab ? QStringLiteral("tab.DAT") : QStringLiteral("blank.DAT"));
        ASSERT_TRUE(d.SaveToFile(tab ? QStringLiteral("\t") : QStringLiteral(" "), fs));
        EXPECT_EQ(
            readLines(d.FileName),
            (QStringList{
                QStringLiteral("#B\tCreated:\t06/15/15 12.34.56"),
                tab ? QStringLiteral("#5\tField separation:\t0") : QStringLiteral("#5\tField separation:\t1"),
                tab ? QStringLiteral("#2\tDate & Time:\t1") : QStringLiteral("#2\tDate & Time:\t0"),
                QStringLiteral("#6\tDecimal point:\t,"),
                QStringLiteral("#7\tDate def.:\tmm/dd/yy\t/"),
                QStringLiteral("#8\tTime def.:\t."),
                QStringLiteral("##\tChart\tA\tB"),
                QStringLiteral("#D\tData:\t0"),
            }));
    }
}

// Saving never reports success for a file it could not write, and a caller's target path
// leaves FileName alone.
TEST_F(DataTest, SaveReportsFailureAndWritesToTheTargetGiven) {
    TData d;
    d.SetChannelCount(1);
    const std::vector<std::optional<double>> v{1.0};
    d.AddRow(1, v, 42000.0);
    d.FileName = dir.filePath(QStringLiteral("missing/folder/x.BPD"));
    EXPECT_FALSE(d.SaveToFile(QStringLiteral("\t"), dataFormat()));
    EXPECT_TRUE(d.errorText().contains(d.FileName)) << d.errorText().toStdString();
    EXPECT_FALSE(QFile::exists(d.FileName));

    d.FileName = path(QStringLiteral("x.BPD"));
    {
        QFile old(d.FileName);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old\r\n");
    }
    const QString target = path(QStringLiteral("x.BPD.tmp"));
    ASSERT_TRUE(d.SaveToFile(QStringLiteral("\t"), dataFormat(), target));
    EXPECT_EQ(readLines(d.FileName), QStringList{QStringLiteral("old")});
    EXPECT_EQ(readLines(target).last(), u"1\t27.12.14 00:00:00\t1");
    EXPECT_FALSE(d.SaveToFile(QStringLiteral("\t"), dataFormat(), path(QStringLiteral("no/dir/y.tmp"))));
    EXPECT_TRUE(d.errorText().contains(u"no/dir/y.tmp"));
}

// Two channels of trend type 20 (not a 3-D model) take channel colours 2 and 9; the PU line
// carries the CO2 text; the histogram kind follows model and file kind.
TEST_F(DataTest, ChannelLayoutOfATwoChannelFile) {
    TChannelLayout L;
    L.Title1 = QStringLiteral("12M0345.DAT");
    L.LoggerType = KvoBrivoNr;
    L.SequenceNr = 12;
    L.SerialNr = 345;
    L.TrendType = 20;
    L.ChannelCount = 2;
    L.Channels[0] = {QStringLiteral("Temperature(C)"), QStringLiteral("Temp"), 2, false, 0};
    L.Channels[1] = {QStringLiteral("Depth(m)"), QStringLiteral("Depth"), 1, true, 1};
    L.HasPu = true;
    L.HasCo2 = true;
    L.RefTemp = QStringLiteral("60");
    L.PuResult = QStringLiteral("12.34");
    L.PuTime = QStringLiteral("5");
    L.Co2Text = QStringLiteral("5.75");
    TData d;
    d.InitChannelLayout(L);
    EXPECT_EQ(d.ChannelCount(), 2);
    EXPECT_EQ(d.Capacity(), 1024);
    EXPECT_EQ(d.Header(), (QStringList{
                              QStringLiteral("##\tChart\t12M0345.DAT\t"),
                              QStringLiteral("##\tRecorder\t12\tKvo Brivo\t345"),
                              QStringLiteral("##\tPU Settings\t60\t12.34\t5\tMaximum Co2 (g/l): 5.75"),
                              QStringLiteral("##\tHistogram Setting\t0"),
                              QStringLiteral("##\tAxis\t0\tTemperature(C)\tclBlue\tFalse"),
                              QStringLiteral("##\tAxis\t1\tDepth(m)\tclBlack\tTrue"),
                              QStringLiteral("##\tSeries\t0\tTemperature(C)\tclBlue\t0\tTemp\t2"),
                              QStringLiteral("##\tSeries\t1\tDepth(m)\tclBlack\t1\tDepth\t1"),
                          }));

    const struct {
        int model;
        int fileKind;
        int kind;
    } histograms[] = {{11, 1, 3}, {12, 1, 1}, {17, 1, 4}, {19, 1, 2}, {26, 1, 5}, {17, 11, 0}, {2, 1, 0}};
    for (const auto& h : histograms) {
        TChannelLayout k;
        k.LoggerType = h.model;
        k.FileKind = h.fileKind;
        TData t;
        t.InitChannelLayout(k);
        EXPECT_TRUE(t.Header().contains(QStringLiteral("##\tHistogram Setting\t%1").arg(h.kind))) << h.model;
    }
}

// Trend type 90 on a 3-D model: three axes, eight series on axes 0,0,0,1,1,1,2,2 with their
// short captions and the fixed colour order; the lines read back as eight channels.
TEST_F(DataTest, ChannelLayoutOfTrendType90) {
    TChannelLayout L;
    L.LoggerType = KvoOrsoltNr;
    L.Multi3D = true;
    L.TrendType = 90;
    L.ChannelCount = 8;
    for (int i = 0; i < 8; ++i)
        L.Channels[static_cast<std::size_t>(i)] = {QStringLiteral("Long %1").arg(i),
                                                   QStringLiteral("S%1").arg(i), static_cast<uint8_t>(i % 3),
                                                   false, 0};
    TData d;
    d.InitChannelLayout(L);
    QStringList axes, series;
    for (const QString& l : d.Header()) {
        if (l.startsWith(u"##\tAxis"))
            axes << l;
        if (l.startsWith(u"##\tSeries"))
            series << l;
    }
    EXPECT_EQ(axes, (QStringList{QStringLiteral("##\tAxis\t0\tLong 0\tclGreen\tFalse"),
                                 QStringLiteral("##\tAxis\t1\tLong 3\tclRed\tFalse"),
                                 QStringLiteral("##\tAxis\t2\tLong 6\t$00FF80FF\tFalse")}));
    const std::array<int, 8> axisOf{0, 0, 0, 1, 1, 1, 2, 2};
    const std::array<int, 8> colourIndex{3, 4, 5, 1, 2, 6, 7, 8};
    ASSERT_EQ(series.size(), 8);
    for (int i = 0; i < 8; ++i) {
        const auto k = static_cast<std::size_t>(i);
        EXPECT_EQ(series[i], QStringLiteral("##\tSeries\t%1\tS%1\t%2\t%3\tS%1\t%4")
                                 .arg(i)
                                 .arg(ColorToString(ChannelColors[static_cast<std::size_t>(colourIndex[k])]))
                                 .arg(axisOf[k])
                                 .arg(i % 3));
    }
    TData reread;
    for (const QString& l : d.Header())
        reread.AddHeaderLine(l);
    reread.ApplyChartSetup(reread);
    EXPECT_EQ(reread.ChannelCount(), 8);
}

// A table that streams its rows saves the file a table holding them saves, byte for byte:
// header, "#D" line with count and first and last stamps, missing values, several days and
// time formats, to a target path and atomically to its FileName; it keeps no rows in memory.
// The rows are more than the blocks a helper thread formats them in hold, so that they cross
// block ends. The table is told to expect no count, the right one (its rows are then laid out
// behind the header's room and the rows file becomes the saved file) or a count of fewer or
// more digits (the rows are copied behind the header). Without rows it saves "#D Data: 0"; a
// rows file that went away fails the save, naming the file, unless the few rows never left
// memory; a table dropped unsaved leaves every row in its rows file.
TEST_F(DataTest, StreamedRowsSaveAsTheTableWould) {
    std::vector<FormatSettings> formats{dataFormat(), dataFormat(0)};
    formats.back().LongTimeFormat = QStringLiteral("h'h'nn:ss.zzz");
    formats.back().ShortDateFormat = QStringLiteral("d.m.yyyy");
    const std::optional<double> none;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::vector<std::optional<double>>> rows{
        {636.0, 0.0}, {-7.0, 2.5}, {none, -0.0}, {nan, 1e13}, {1.0}, {3.25, 4.0, 99.0}};
    for (const FormatSettings& f : formats) {
        for (const bool atomic : {false, true}) {
          for (const int64_t expected : {int64_t{0}, int64_t{10000}, int64_t{999}, int64_t{100000}}) {
            SCOPED_TRACE(testing::Message() << "expected rows " << expected << " atomic " << atomic);
            TData kept, streamed;
            for (TData* d : {&kept, &streamed}) {
                d->SetSeries(0, {}, 0, 0, {}, QStringLiteral("1"));
                d->SetSeries(1, {}, 0, 0, {}, QStringLiteral("2"));
                d->AddChartLine(QStringLiteral("1M0123BPD"), QString());
            }
            const QString rowsPath = path(QStringLiteral("rows.tmp"));
            ASSERT_TRUE(streamed.StreamRowsTo(rowsPath, QStringLiteral("\t"), f));
            EXPECT_TRUE(streamed.StreamsRows());
            for (int i = 0; i < 10000; ++i) { // a row every 97 s: over eleven days
                const TDateTime t = EncodeDateTime(2024, 2, 28, 23, 0, 0, 0) + i * (97.0 / 86400.0);
                for (TData* d : {&kept, &streamed})
                    d->AddRow(static_cast<uint32_t>(i + 1), rows[static_cast<std::size_t>(i) % rows.size()], t);
                if (i == 99 && expected > 0)
                    streamed.ExpectRows(expected);
            }
            EXPECT_EQ(streamed.RowCount(), 10000);
            EXPECT_TRUE(streamed.GetTimes().empty());
            EXPECT_TRUE(streamed.GetChannelValues(0).empty());
            EXPECT_EQ(streamed.GetMissingCount(0), 0);

            kept.FileName = path(QStringLiteral("kept.BPD"));
            ASSERT_TRUE(kept.SaveToFile(QStringLiteral("\t"), f));
            QString saved = path(QStringLiteral("streamed.tmp"));
            if (atomic) {
                streamed.FileName = path(QStringLiteral("streamed.BPD"));
                saved = streamed.FileName;
                ASSERT_TRUE(streamed.SaveToFile(QStringLiteral("\t"), f)) << streamed.errorText().toStdString();
            } else {
                ASSERT_TRUE(streamed.SaveToFile(QStringLiteral("\t"), f, saved)) << streamed.errorText().toStdString();
            }
            EXPECT_EQ(ReadFileBytes(saved), ReadFileBytes(kept.FileName)) << f.LongTimeFormat.toStdString();
            // Copied: the rows file stays, the caller's to remove. Renamed: it is the saved file
            // (the fixed-width stamps of the first format give the predicted header exactly).
            if (expected != 10000)
                EXPECT_TRUE(QFile::exists(rowsPath));
            else if (&f == &formats.front())
                EXPECT_FALSE(QFile::exists(rowsPath));
            QFile::remove(rowsPath);
            QFile::remove(saved);
          }
        }
    }

    TData empty;
    empty.SetChannelCount(1);
    ASSERT_TRUE(empty.StreamRowsTo(path(QStringLiteral("none.tmp")), QStringLiteral("\t"), dataFormat()));
    ASSERT_TRUE(empty.SaveToFile(QStringLiteral("\t"), dataFormat(), path(QStringLiteral("empty.BPD"))));
    EXPECT_EQ(readLines(path(QStringLiteral("empty.BPD"))).last(), u"#D\tData:\t0");

    const std::vector<std::optional<double>> v{1.0};
    {
        TData few;
        few.SetChannelCount(1);
        const QString fewRows = path(QStringLiteral("few.tmp"));
        ASSERT_TRUE(few.StreamRowsTo(fewRows, QStringLiteral("\t"), dataFormat()));
        few.AddRow(1, v, 42000.0);
        ASSERT_TRUE(QFile::remove(fewRows));
        ASSERT_TRUE(few.SaveToFile(QStringLiteral("\t"), dataFormat(), path(QStringLiteral("few.BPD"))));
        EXPECT_TRUE(readLines(path(QStringLiteral("few.BPD"))).last().startsWith(u"1\t"));
    }
    // Enough rows to have left memory for the file, with and without a count expected.
    for (const int64_t expected : {int64_t{0}, int64_t{20000}}) {
        TData lost;
        lost.SetChannelCount(1);
        const QString lostRows = path(QStringLiteral("lost.tmp"));
        ASSERT_TRUE(lost.StreamRowsTo(lostRows, QStringLiteral("\t"), dataFormat()));
        for (int i = 0; i < 20000; ++i) {
            lost.AddRow(static_cast<uint32_t>(i + 1), v, 42000.0);
            if (i == 0 && expected > 0)
                lost.ExpectRows(expected);
        }
        ASSERT_TRUE(QFile::remove(lostRows));
        EXPECT_FALSE(lost.SaveToFile(QStringLiteral("\t"), dataFormat(), path(QStringLiteral("lost.BPD"))));
        EXPECT_TRUE(lost.errorText().contains(lostRows)) << lost.errorText().toStdString();
    }

    const QString droppedRows = path(QStringLiteral("dropped.tmp"));
    {
        TData dropped;
        dropped.SetChannelCount(1);
        ASSERT_TRUE(dropped.StreamRowsTo(droppedRows, QStringLiteral("\t"), dataFormat()));
        for (int i = 0; i < 9000; ++i)
            dropped.AddRow(static_cast<uint32_t>(i + 1), v, 42000.0);
    }
    const QStringList droppedLines = readLines(droppedRows);
    ASSERT_EQ(droppedLines.size(), 9000);
    EXPECT_TRUE(droppedLines.last().startsWith(u"9000\t"));

    TData nowhere;
    EXPECT_FALSE(nowhere.StreamRowsTo(path(QStringLiteral("no/dir/rows.tmp")), QStringLiteral("\t"), dataFormat()));
    EXPECT_TRUE(nowhere.errorText().contains(u"no/dir/rows.tmp"));
    EXPECT_FALSE(nowhere.StreamsRows());
}

// A streamed table's rows file that becomes the saved file by a rename takes the mode of the
// file it replaces (0640 here), not the one it was made with.
TEST_F(DataTest, RowsFileRenamedIntoPlaceTakesTheReplacedFilesMode) {
    const QString target = path(QStringLiteral("kept.BPD"));
    WriteFileBytes(target, QByteArray("the earlier table\n"));
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    TData d;
    d.SetChannelCount(1);
    const QString rowsPath = path(QStringLiteral("rows.tmp"));
    ASSERT_TRUE(d.StreamRowsTo(rowsPath, QStringLiteral("\t"), dataFormat()));
    ASSERT_EQ(::chmod(QFile::encodeName(rowsPath).constData(), 0666), 0);
    const std::vector<std::optional<double>> v{1.0};
    for (int i = 0; i < 20000; ++i) {
        d.AddRow(static_cast<uint32_t>(i + 1), v, 42000.0);
        if (i == 0)
            d.ExpectRows(20000);
    }
    ASSERT_TRUE(d.SaveToFile(QStringLiteral("\t"), dataFormat(), target)) << d.errorText().toStdString();
    EXPECT_FALSE(QFile::exists(rowsPath)); // renamed, not copied
    const QStringList lines = readLines(target);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().startsWith(u"20000\t")) << lines.last().toStdString();
    struct stat saved {};
    ASSERT_EQ(::lstat(QFile::encodeName(target).constData(), &saved), 0);
    EXPECT_TRUE(S_ISREG(saved.st_mode));
    EXPECT_EQ(saved.st_mode & 07777, 0640u);
}
