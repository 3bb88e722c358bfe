// The conversion pass and driver, end to end on files in a temporary folder.
//
// The fixture is a model-2 recorder of the pasteurisation edition ("Kvo Brivo PU"), serial 123
// ("M0123"), sequence 3, firmware 12 (old memory map, no interval channel flags), converted at
// upload with the constants of its MID image:
//   TempCoeffs      c0 -10, c1 0.03125      T   = -10 + code / 32
//   PressCoeffs     c1 0.001953125          bar = code / 512
//   PressTrefCoeffs c0 960                  reference temperature = -10 + 960 / 32 = 20.0 °C,
//                                           c1..c5 0: no temperature correction of pressure
// Every constant is an exact binary fraction, so no rounding tie can occur.
// Start 01.05.24 12:00:00, delay 0 h 1 min 0 s, one interval of 60 s, 100 measurements.
//
// Codes from the values: code_T = (T + 10) * 32, code_P = bar * 512; a record is the bytes
// b0 = code_T & 255, b1 = code_P & 255, b2 = (code_P >> 8) << 4 | code_T >> 8:
//   20 °C, 2.5 bar: 960 / 1280  ->  192,  0, 83
//   60 °C, 2.5 bar: 2240 / 1280 ->  192,  0, 88
//   65 °C, 2.5 bar: 2400 / 1280 ->   96,  0, 89
// Pasteurisation (limit 60 °C): a minute at T adds 1.393^(T - 60); 60 °C adds 1.00, 65 °C
// 1.393^5 = 5.2451, so the totals are 0.00, 1.00, 6.25, 6.25 and 2 minutes lie at or above
// the limit ("  2.0"). CO2 at 2.5 bar: 5.75 at 20 °C, 1.97 at 60 °C, 1.75 at 65 °C. The user's
// temperature limits are -5..55 °C, so 60 and 65 °C are UV events ("UV-max  ").
#include "conversion/Conv.h"
#include "core/EditionNames.h"
#include "core/UnitSettings.h"
#include "platform/Extended.h"

#include "conversion/CalibrationConstants.h"
#include "conversion/ConversionOutputs.h"
#include "conversion/ConversionReport.h"
#include "conversion/ConversionSettings.h"
#include "conversion/LinearEstimationSettings.h"
#include "conversion/OffsetSettings.h"
#include "conversion/RecordLines.h"
#include "conversion/UnitDialogs.h"
#include "conversion/ui/UTDForm.h"
#include "conversion/ui/UnitsP.h"
#include "core/CurrentLogger.h"
#include "core/Formatting.h"
#include "recorder/IdDecoding.h"
#include "core/LoggerType.h"
#include "core/MB.h"
#include "core/SequenceServices.h"
#include "core/Statistics.h"
#include "core/VornMessage.h"
#include "link/Delay.h"
#include "recorder/ClockFiles.h"
#include "recorder/MemoryImages.h"
#include "platform/Cp1252.h"
#include "platform/DateTime.h"
#include "support/AllModels.h"
#include "support/FakeWaitSink.h"
#include "support/ImageBuilder.h"
#include "support/ProgramState.h"
#include "support/RawFileBuilder.h"
#include "support/RecordingPresenter.h"
#include "support/TestFiles.h"

#include "recsim/Calibration.h"
#include "recorder/Recorder.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <span>

#include <map>
#include <vector>

// Readable failures of QString comparisons.
static void PrintTo(const QString& S, std::ostream* Os) {
    *Os << '"' << S.toStdString() << '"';
}

namespace {

// Every header and data set is written at this moment.
TDateTime writingTime() {
    return EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
}

const std::vector<uint8_t> FixtureRecords{192, 0, 83, 192, 0, 88, 96, 0, 89, 192, 0, 83};

// The fixture's MID image; Tref1 is PressTrefCoeffs c1.
std::vector<uint8_t> fixtureImage(Extended Tref1 = 0, uint8_t Register1 = 0) {
    ImageBuilder b = ImageBuilder::ForModel(KvoBrivoNr);
    b.Byte(1, Register1);
    b.Byte(18, 1).Byte(19, 5).Byte(20, 24).Byte(21, 0).Byte(22, 0).Byte(23, 12);
    b.Word(43, 3);
    b.Byte(62, 0).Byte(63, 0).Byte(64, 1).Byte(65, 0);
    b.Byte(66, 0).Byte(67, 0).Byte(68, 0).Byte(69, 1).Byte(70, 0).Word(71, 100);
    b.Byte(115, 1);
    b.Exts(140, {-10.0L, 0.03125L, 0, 0, 0, 0});
    b.Exts(200, {0, 0.001953125L, 0, 0, 0, 0});
    b.Exts(260, {960.0L, Tref1, 0, 0, 0, 0});
    return b.Take();
}

QStringList lines(const QByteArray& Bytes) {
    QStringList l = Cp1252::toUnicode(Bytes).split(QStringLiteral("\r\n"));
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

class ConvTest : public ::testing::Test {
public:
    void SetUp() override {
        resetAll();
        SetNowFunction(writingTime);
        EditionIndex = 2;
        ApplyEditionModelOverrides(2);
        CreateCurrentLogger(AllModels());
        useRecorder(KvoBrivoNr, 12);
        TempUnitSetting = {0, 2};
        PressUnitSetting = {0, 3};
        PuUnitSetting = {2, 2};
        setFormats({.DP = 1});
        CurrentRecorder().MidImage = fixtureImage();
        CurrentRecorder().RidImage = CurrentRecorder().MidImage;
        presenter = RecordingPresenter::Install();
        wait = FakeWaitSink::Install();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { resetAll(); }

    static void resetAll() { ResetConversionState(); }

    static void useRecorder(TLoggerType Model, uint8_t Firmware) {
        CurrentLogger->SetLoggerType(Model);
        CurrentLogger->Firmware = Firmware;
        CurrentLogger->SetSerialNumber(123);
        CurrentLogger->SetSequenceNumber(3);
        CurrentLogger->UpdateRecorderName();
        CurrentRecorder().MidSequenceText = QStringLiteral("3");
    }
    static void setFormats(TDataFileFormatSettings S) {
        DataFileFormatSettings() = S;
        ApplyDateTimeFormat();
    }
    // The temperature-only variant as connected.
    static void useTVariant(uint8_t Index) {
        CurrentLogger->ConnectedTVariant = true;
        CurrentRecorder().VariantIndex = Index;
    }

    QString path(const QString& Ext) const { return dir.filePath(QStringLiteral("3M0123.") + Ext); }
    void writeDad(const std::vector<uint8_t>& Bytes) const {
        ASSERT_TRUE(RawFileBuilder::WriteBytes(path(QStringLiteral("DAD")), Bytes));
    }
    QStringList fileLines(const QString& Ext) const { return lines(ReadFileBytes(path(Ext))); }

    bool convert(TConvertDataArgs Args = {}) {
        Args.MeasurementFileName = path(QStringLiteral("MID"));
        oor = TConversionOorRecords{};
        return ConvertData(CurrentRecorder(), Args, oor);
    }

    bool reconvert() {
        TConvertDataArgs a;
        a.Reconversion = true;
        return convert(a);
    }

    // Every file of the folder with its bytes.
    std::map<QString, QByteArray> snapshot() const {
        std::map<QString, QByteArray> m;
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files))
            m[name] = ReadFileBytes(dir.filePath(name));
        return m;
    }
    std::vector<QString> boxCaptions() const {
        std::vector<QString> c;
        for (const auto& call : presenter->Calls())
            c.push_back(call.Caption);
        return c;
    }

    QTemporaryDir dir;
    TConversionOorRecords oor;
    std::shared_ptr<RecordingPresenter> presenter;
    std::shared_ptr<FakeWaitSink> wait;
};

// --- The golden fixture -----------------------------------------------------------------------

TEST_F(ConvTest, GoldenFixtureByteForByte) {
    writeDad(FixtureRecords);
    ASSERT_TRUE(convert());
    EXPECT_EQ(presenter->CallCount(), 0u);

    EXPECT_EQ(fileLines(QStringLiteral("DAT")),
              (QStringList{
                  "#0\tDate-time:\t2024-03-05 14:07:09",
                  "#1\tRecorder:\t3M0123",
                  "#2\tFile type:\t1",
                  "#3\tColumns:\t6",
                  "#4\tChannels:\t4",
                  "#5\tField separation:\t0",
                  "#6\tDecimal point:\t1",
                  "#7\tDate def.:\t0\t0",
                  "#8\tTime def.:\t0",
                  QStringLiteral("#9\tChannel 1:\tTemperature(°C)\tTemp(°C)\t2\t1"),
                  "#10\tChannel 2:\tPressure(bar)\tPress(bar)\t3\t1",
                  "#11\tReconvertion:\t0",
                  "#14\tChannel 3:\tPasteurisation(PU)\tPasteur(PU)\t2\t1",
                  "#18\tChannel 4:\tCo2(g/l)\tCo2(g/l)\t2\t1",
                  "#19\tLine color:\t1\t2\t3\t4",
                  "1\t01.05.24 12:01:00\t20.00\t2.500\t0.00\t5.75",
                  "2\t01.05.24 12:02:00\t60.00\t2.500\t1.00\t1.97",
                  "3\t01.05.24 12:03:00\t65.00\t2.500\t6.25\t1.75",
                  "4\t01.05.24 12:04:00\t20.00\t2.500\t6.25\t5.75",
              }));
    // "°" is the single byte 176, every line ends in CR LF.
    const QByteArray dat = ReadFileBytes(path(QStringLiteral("DAT")));
    EXPECT_TRUE(dat.contains("Temperature(\xB0"
                             "C)"));
    EXPECT_TRUE(dat.endsWith("6.25\t5.75\r\n"));
    EXPECT_EQ(dat.count("\r\n"), dat.count('\n'));

    EXPECT_EQ(fileLines(QStringLiteral("DAB")), (QStringList{
                                                    "#B\tDate-time:\t2024-03-05 14:07:09",
                                                    "#1\tRecorder:\t3M0123",
                                                    "#2\tFile type:\t1",
                                                    "#3\tColumns:\t4",
                                                    "#4\tChannels:\t2",
                                                    "#5\tField separation:\t0",
                                                    "#6\tDecimal point:\t1",
                                                    "#7\tDate def.:\t0\t0",
                                                    "#8\tTime def.:\t0",
                                                    "#9\tChannel 1:\tTemperature\tTemp\t0\t1",
                                                    "#10\tChannel 2:\tPressure\tPress\t0\t1",
                                                    "#19\tLine color:\t1\t2\t3\t4",
                                                    "#30\tTrend Type Number:\t1",
                                                    "1\t01.05.24 12:01:00\t960\t1280",
                                                    "2\t01.05.24 12:02:00\t2240\t1280",
                                                    "3\t01.05.24 12:03:00\t2400\t1280",
                                                    "4\t01.05.24 12:04:00\t960\t1280",
                                                }));

    // The listing: the section-1 line, then five measurements to a line, each group of three
    // bytes after four blanks, measurement 1 with its number and byte position and four more
    // blanks. The last line has no line end.
    EXPECT_EQ(ReadFileBytes(path(QStringLiteral("DAC"))),
              QByteArray("------------  1  -----------------------------------\r\n"
                         "\t    1       3        192   0  83    192   0  88     96   0  89    192   0  83"));

    EXPECT_EQ(fileLines(QStringLiteral("OOR")),
              (QStringList{
                  QStringLiteral("\tFilename               : ") + path(QStringLiteral("OOR")),
                  "\tTime of Conversion     : 2024-03-05 14:07:09",
                  "\tDV OOR detection method: Full Scale (1-4094)",
                  "\tDV correction method   : No correction",
                  "\tUV correction method   : No correction",
                  "",
                  "     \t              Measurement",
                  "\tMeas.Nr. Time&Date         Type    Value  OOR   CORR.-Value",
                  "\t------------------------------------------------------------",
                  "\t2\t01.05.24 12:02:00\tTemp\t60.00\tUV-max  \t",
                  "\t3\t01.05.24 12:03:00\tTemp\t65.00\tUV-max  \t",
                  "\t------------------------------------------------------------",
                  "\tTemperature OORS",
                  "\tDV-OORS detected :  0",
                  "\tDV-OORS corrected:  0",
                  "\tUV-OORS detected :  2",
                  "\tUV-OORS corrected:  0",
                  "",
                  "\tPressure OORS",
                  "\tDV-OORS detected :  0",
                  "\tDV-OORS corrected:  0",
                  "\tUV-OORS detected :  0",
                  "\tUV-OORS corrected:  0",
              }));

    EXPECT_EQ(fileLines(QStringLiteral("BPD")), (QStringList{
                                                    "#B\tCreated:\t05.03.24 14:07:09",
                                                    "#5\tField separation:\t0",
                                                    "#2\tDate & Time:\t1",
                                                    "#6\tDecimal point:\t.",
                                                    "#7\tDate def.:\tdd.mm.yy\t.",
                                                    "#8\tTime def.:\t:",
                                                    "##\tAxis\t0\tPcorbin\tclBlue\tFalse",
                                                    "##\tAxis\t1\tPcorbin-Pbin\tclBlack\tFalse",
                                                    "##\tSeries\t0\tPcorbin\tclBlue\t0\tPcbin\t1",
                                                    "##\tSeries\t1\tPcorbin-Pbin\tclBlack\t1\tPdiff\t1",
                                                    "##\tRecorder\t3\tKvo Brivo PU\t123",
                                                    "##\tChart\t3M0123BPD\t",
                                                    "#D\tData:\t4\t01.05.24 12:01:00\t01.05.24 12:04:00",
                                                    "1\t01.05.24 12:01:00\t1280.0\t0.0",
                                                    "2\t01.05.24 12:02:00\t1280.0\t0.0",
                                                    "3\t01.05.24 12:03:00\t1280.0\t0.0",
                                                    "4\t01.05.24 12:04:00\t1280.0\t0.0",
                                                }));

    // No other data set, no temporary left.
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::Files),
        (QStringList{"3M0123.BPD", "3M0123.DAB", "3M0123.DAC", "3M0123.DAD", "3M0123.DAT", "3M0123.OOR"}));

    const TConversionResults& r = ConversionResults();
    EXPECT_TRUE(r.Valid);
    EXPECT_EQ(r.ConversionFormat, 20);
    EXPECT_EQ(r.TotalDvOorCount, 0);
    EXPECT_EQ(r.TotalUvOorCount, 2);
    EXPECT_EQ(r.MeasurementsRead, 4);
    EXPECT_EQ(r.MeasurementsSaved, 4);
    EXPECT_EQ(r.LastConvertedTime, EncodeDateTime(2024, 5, 1, 12, 4, 0, 0));
    EXPECT_EQ(r.NextMeasurementTime, EncodeDateTime(2024, 5, 1, 12, 5, 0, 0));
    EXPECT_EQ(r.Pasteurisation.PuTimeAboveLimitText, QStringLiteral("  2.0"));
    EXPECT_EQ(r.Pasteurisation.PuValueText, QStringLiteral("6.25"));
    EXPECT_EQ(r.Pasteurisation.Co2MaxText, QStringLiteral("5.75"));
    EXPECT_EQ(r.DatFileName, path(QStringLiteral("DAT")));
    EXPECT_EQ(oor.TempOor.Uv.Detected, 2);
    EXPECT_EQ(ConversionSettings().OorDvSource, DvSourceFullScale);
    // The wait window the caller opened is closed.
    EXPECT_TRUE(wait->Events.contains(QStringLiteral("Close")));
}

// --- Variants of the fixture --------------------------------------------------------------------

// Records from codes: b0, b1 the low bytes of x and y, b2 their high nibbles (y's on top).
std::vector<uint8_t> records(std::initializer_list<std::pair<int, int>> XY) {
    std::vector<uint8_t> b;
    for (const auto& [x, y] : XY) {
        b.push_back(static_cast<uint8_t>(x & 255));
        b.push_back(static_cast<uint8_t>(y & 255));
        b.push_back(static_cast<uint8_t>(((y >> 8) << 4) | (x >> 8)));
    }
    return b;
}

int tempCode(int Celsius) {
    return (Celsius + 10) * 32;
}

QStringList dataLines(const QStringList& All) {
    QStringList d;
    for (const QString& l : All)
        if (!l.startsWith(u'#'))
            d << l;
    return d;
}

// The units window set to "Depth (m)" (OK), then the fixture converted: the pressure column is
// the depth in metres of seawater. 2.5 bar x 10.197162129779283 (100 / 9.80665) =
// 25.492905324448208, x 0.9746588693957114 (1 / 1.026) = 24.846886281138604 -> "24.847" with
// the three pressure decimals; CO2 and the pasteurisation units stay as they were (compare the
// golden fixture above).
TEST_F(ConvTest, UnitsWindowDepthInMetresGivesTheFixtureADepthColumn) {
    auto window = std::make_shared<TUnitDialogWindow<TUTDForm>>(nullptr);
    SetUnitDialog(TUnitDialogKind::TemperatureDepth, window);
    window->OnShown = [](TUTForm& base) {
        auto& f = static_cast<TUTDForm&>(base);
        for (QRadioButton* b : f.UnitsPFrame->findChildren<QRadioButton*>())
            if (b->text() == QStringLiteral("Depth (m)"))
                b->click();
        f.OKBtn->click();
    };
    const bool edited = EditTdUnits();
    ResetUnitDialogs();
    ASSERT_TRUE(edited);
    ASSERT_TRUE(ConversionSettings().UseSeawaterDensity);

    writeDad(FixtureRecords);
    ASSERT_TRUE(convert());
    const QStringList dat = fileLines(QStringLiteral("DAT"));
    ASSERT_GE(dat.size(), 4);
    // The last field 2: a depth axis is drawn inverted.
    EXPECT_TRUE(dat.contains(QStringLiteral("#10\tChannel 2:\tDepth(m)\tDepth(m)\t3\t2"))) << dat.join(" | ").toStdString();
    EXPECT_EQ(dat.mid(dat.size() - 4), (QStringList{
                                           "1\t01.05.24 12:01:00\t20.00\t24.847\t0.00\t5.75",
                                           "2\t01.05.24 12:02:00\t60.00\t24.847\t1.00\t1.97",
                                           "3\t01.05.24 12:03:00\t65.00\t24.847\t6.25\t1.75",
                                           "4\t01.05.24 12:04:00\t20.00\t24.847\t6.25\t5.75",
                                       }));
}

TEST_F(ConvTest, FixtureVariants) {
    struct Case {
        const char* Name;
        std::function<void()> Setup;
        std::vector<uint8_t> Dad;
        QStringList Dat; // data lines of the .DAT
        QStringList Bpd; // data rows of the .BPD (empty: not checked)
        QString PuTime;
    };
    const std::vector<Case> cases = {
        // The temperature-only variant converts format 1: x is the second sample, y the first.
        {"TVariant",
         [] { useTVariant(1); },
         records({{tempCode(60), tempCode(20)}, {tempCode(20), tempCode(65)}}),
         {"1\t01.05.24 12:01:00\t20.00\t0.00", "2\t01.05.24 12:02:00\t60.00\t1.00",
          "3\t01.05.24 12:03:00\t65.00\t6.25", "4\t01.05.24 12:04:00\t20.00\t6.25"},
         {},
         "  2.0"},
        // PressTrefCoeffs c1 0.5: at 60 °C the code is corrected by 0.5 * (20 - 60) = -20,
        // 1260 / 512 = 2.4609375 bar.
        {"PressureTemperatureCorrection",
         [] { CurrentRecorder().MidImage = fixtureImage(0.5L); },
         records({{tempCode(20), 1280}, {tempCode(60), 1280}}),
         {"1\t01.05.24 12:01:00\t20.00\t2.500\t0.00\t5.75", "2\t01.05.24 12:02:00\t60.00\t2.461\t1.00\t1.95"},
         {"1\t01.05.24 12:01:00\t1280.0\t0.0", "2\t01.05.24 12:02:00\t1260.0\t-20.0"},
         "  1.0"},
        // Decimal comma, date and time in two columns.
        {"CommaTwoColumns",
         [] { setFormats({.DP = 0, .DTT = 1}); },
         records({{tempCode(20), 1280}, {tempCode(60), 1280}}),
         {"1\t01.05.24\t12:01:00\t20,00\t2,500\t0,00\t5,75",
          "2\t01.05.24\t12:02:00\t60,00\t2,500\t1,00\t1,97"},
         {"1\t01.05.24 12:01:00\t1280,0\t0,0", "2\t01.05.24 12:02:00\t1280,0\t0,0"},
         "  1,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        c.Setup();
        writeDad(c.Dad);
        ASSERT_TRUE(convert());
        EXPECT_EQ(dataLines(fileLines(QStringLiteral("DAT"))), c.Dat);
        if (!c.Bpd.isEmpty()) {
            EXPECT_EQ(dataLines(fileLines(QStringLiteral("BPD"))), c.Bpd);
        }
        EXPECT_EQ(ConversionResults().Pasteurisation.PuTimeAboveLimitText, c.PuTime);
        TearDown();
    }
}

// --- Interval pairs ------------------------------------------------------------------------------

// Firmware 13 keeps interval channel flags. The fixture's image with interval 1 active, the
// temperature its primary sensor and channel byte 3 (flag register 66 = 0x08, the channel byte
// at 68 in this firmware's layout of hours 67, minutes 69, seconds 70): after a full record
// (T, P) the recorder stores a pair of temperatures (2 measurements), then the next full
// record is due (N = 3 is not above the 2 taken since): full, pair, full, pair, ... A pair's
// x is its second temperature, y its first.
std::vector<uint8_t> pairsImage() {
    std::vector<uint8_t> image = fixtureImage();
    image[66] = 0x08;
    image[68] = 3;
    return image;
}

// A pass reads its schedule from the recorder it is given and decodes the interval flags into
// that recorder, which its converters read, whatever the program's current recorder holds. The
// current one here has the same start and constants but interval 1 at 30 s and no flags: had
// the schedule come from it, the rows would be 30 s apart and all full records.
//   1  12:01:00  full 20 °C, 2.5 bar   PU 0.00, CO2 5.75
//   2  12:02:00  pair 60 °C            PU 0.00 + 1.00 = 1.00, no CO2 without a pressure
//   3  12:03:00  pair 65 °C            PU 1.00 + 1.393^5 = 1.00 + 5.2451 = 6.25
//   4  12:04:00  full 20 °C, 2.5 bar   PU 6.25, CO2 5.75
TEST_F(ConvTest, APassTakesItsScheduleFromTheRecorderItIsGiven) {
    useRecorder(KvoBrivoNr, 13);
    TRecorder recorder = CurrentRecorder();
    recorder.MidImage = pairsImage();
    recorder.RidImage = recorder.MidImage;
    CurrentRecorder().MidImage = fixtureImage();
    CurrentRecorder().MidImage[69] = 0;  // minutes
    CurrentRecorder().MidImage[70] = 30; // seconds
    CurrentRecorder().RidImage = CurrentRecorder().MidImage;
    writeDad(records({{tempCode(20), 1280}, {tempCode(65), tempCode(60)}, {tempCode(20), 1280}}));

    for (const bool reconversion : {false, true}) {
        SCOPED_TRACE(reconversion ? "reconversion" : "upload");
        TConvertDataArgs args;
        args.Reconversion = reconversion;
        args.MeasurementFileName = path(QStringLiteral("MID"));
        oor = TConversionOorRecords{};
        ASSERT_TRUE(ConvertData(recorder, args, oor));
        EXPECT_EQ(dataLines(fileLines(QStringLiteral("DAT"))),
                  (QStringList{"1\t01.05.24 12:01:00\t20.00\t2.500\t0.00\t5.75",
                               "2\t01.05.24 12:02:00\t60.00\t____\t1.00\t____",
                               "3\t01.05.24 12:03:00\t65.00\t____\t6.25\t____",
                               "4\t01.05.24 12:04:00\t20.00\t2.500\t6.25\t5.75"}));
        const TIntervalChannel& decoded = recorder.IntervalChannels[1];
        EXPECT_TRUE(decoded.Active && decoded.Primary && !decoded.Secondary);
        EXPECT_EQ(decoded.Channel, 3);
        // The current recorder's flags are not the pass's to write.
        EXPECT_FALSE(CurrentRecorder().IntervalChannels[1].Active);
        EXPECT_EQ(CurrentRecorder().IntervalChannels[1].Channel, 0);
    }
}

// --- Format table and dispatch -----------------------------------------------------------------

TEST_F(ConvTest, FormatTable) {
    struct Case {
        const char* Name;
        TLoggerType Model;
        uint8_t Firmware;
        std::function<void()> Setup;
        uint8_t Code;
    };
    const std::vector<Case> cases = {
        {"model 2", KvoBrivoNr, 12, [] {}, 20},
        {"model 2 T variant", KvoBrivoNr, 12, [] { useTVariant(1); }, 1},
        {"model 2 P variant", KvoBrivoNr, 12, [] { useTVariant(2); }, 2},
        // A sequence template for the variant leaves VariantIndex 0: it counts as "-T".
        {"template T variant", KvoBrivoNr, 12,
         [] {
             CurrentLogger->NoRecorder = true;
             CurrentLogger->TemplateTVariant = true;
             CurrentRecorder().VariantIndex = 0;
         },
         1},
        {"model 0 burst firmware", MoorlinMiniNr, 22, [] { CurrentRecorder().Type0BurstFirmware = true; }, 15},
        {"model 0", MoorlinMiniNr, 10, [] {}, 1},
        {"model 23 firmware 4", KvoHeartNr, 4, [] {}, 13},
        {"model 23 firmware 5", KvoHeartNr, 5, [] {}, 14},
        {"model 1 firmware 1", MoorlinGTnr, 1, [] {}, 11},
        {"model 1 firmware 2", MoorlinGTnr, 2, [] {}, 16},
        {"model 6 CT variant", KvoCTDNr, 10, [] { useTVariant(3); }, 3},
        {"model 6", KvoCTDNr, 10, [] {}, 4},
        {"model 33 (no rule)", VriskTxNr, 1, [] {}, 20},
        {"model 10", KvoLogicCTDNr, 3, [] {}, 4},
        {"model 13", KvoSonicNr, 9, [] {}, 8},
        {"model 21", KvoYelkaNr, 5, [] {}, 8},
        {"model 22", KvoBirdNr, 5, [] {}, 10},
        {"model 25", MoorlinCTDnr, 6, [] {}, 12},
        {"model 26", KvoHeartRFnr, 1, [] {}, 14},
        {"model 29", KvoBrivoHRTnr, 2, [] {}, 14},
        {"model 32", PTFumaroNr, 1, [] {}, 18},
        {"model 35", MoorlinLCnr, 1, [] {}, 19},
        {"model 8", Moorlin3DNr, 4, [] {}, 5},
        {"model 11", KvoPRNr, 1, [] {}, 6},
        {"model 14", KvoLogicPRNr, 1, [] {}, 6},
        {"model 12", KvoCompassNr, 2, [] {}, 7},
        {"model 17", KvoTiltNr, 5, [] {}, 9},
        {"model 18", KvoCompTiltNr, 1, [] {}, 9},
        {"model 19", KvoMagneticNr, 5, [] {}, 9},
        {"model 20", KvoOrsoltNr, 1, [] {}, 9},
        {"model 30", MoorlinESnr, 1, [] {}, 16},
        {"model 31", MoorlinTDNr, 1, [] {}, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        useRecorder(c.Model, c.Firmware);
        c.Setup();
        EXPECT_EQ(ConversionFormatFor(CurrentFormatQuery()), c.Code);
        TearDown();
    }
    // Codes outside 1..20 take the default format's entry; 1, 2, 15 and 20 convert.
    EXPECT_EQ(ConversionFormatEntry(0).Code, 20);
    EXPECT_EQ(ConversionFormatEntry(77).Code, 20);
    for (const uint8_t code : {1, 2, 3, 4, 8, 10, 12, 13, 14, 15, 18, 19, 20})
        EXPECT_NE(ConversionFormatEntry(code).Converter, nullptr) << int(code);
    // What the pass reads before the converter, and whether it converts T1 first.
    struct EntryCase {
        uint8_t Code;
        bool ReadsFirstGroup;
        bool T1First;
    };
    for (const EntryCase& e : {EntryCase{3, true, true}, EntryCase{4, true, false}, EntryCase{8, true, true},
                               EntryCase{10, false, false}, EntryCase{12, false, false}, EntryCase{13, false, false},
                               EntryCase{14, false, false}, EntryCase{18, false, false},
                               EntryCase{19, true, false}}) {
        SCOPED_TRACE(int(e.Code));
        EXPECT_EQ(ConversionFormatEntry(e.Code).ReadFirstGroup != nullptr, e.ReadsFirstGroup);
        EXPECT_EQ(ConversionFormatEntry(e.Code).ConvertsT1First, e.T1First);
    }
    // The tilt, compass and inner-temperature formats: the pass reads the first group and
    // converts T1 for 5, 6, 7 and 11; 9, 16 and 17 read their whole record.
    for (const uint8_t code : {5, 6, 7, 9, 11, 16, 17}) {
        const TConversionFormatEntry& e = ConversionFormatEntry(code);
        const bool passReads = code == 5 || code == 6 || code == 7 || code == 11;
        EXPECT_NE(e.Converter, nullptr) << int(code);
        EXPECT_EQ(e.ReadFirstGroup != nullptr, passReads) << int(code);
        EXPECT_EQ(e.ConvertsT1First, passReads) << int(code);
    }
}

int fakeCalls = 0;
// A measurement a record, written (asked of the convert window, as every converter does) with
// no line.
void fakeConverter(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx) {
    ++fakeCalls;
    BeginMeasurement(State, Rec);
    OpenRecordLine(State, Rec, Ctx);
    EndRecord(Rec);
}

// A converter registered for a code is what the loop calls, once per record; a recorder whose
// format has no converter is refused before any file is touched.
TEST_F(ConvTest, LoopCallsTheRegisteredConverter) {
    writeDad(FixtureRecords);
    fakeCalls = 0;
    const TRecordConverter old = SetFormatConverter(20, &fakeConverter);
    const bool ok = convert();
    SetFormatConverter(20, old);
    EXPECT_TRUE(ok);
    EXPECT_EQ(fakeCalls, 4);
    EXPECT_EQ(ConversionResults().MeasurementsRead, 4);

    QDir(dir.path()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(dir.path()));
    writeDad(FixtureRecords);
    useRecorder(KvoCTDNr, 10); // format 4, its converter taken away
    const TRecordConverter ctd = SetFormatConverter(4, nullptr);
    const bool refused = !convert();
    SetFormatConverter(4, ctd);
    EXPECT_TRUE(refused);
    EXPECT_EQ(presenter->CallCount(), 0u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"3M0123.DAD"});
}

// Format 20's own converter, wrapped by one that changes the program's settings at every
// record, as a dialog on another thread could while a conversion runs.
TRecordConverter realFormat20 = nullptr;
void settingsChangingConverter(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx) {
    TConversionSettings& s = ConversionSettings();
    s.UvLimits[OorUvChannel::Temp] = {-5, 100};
    s.OorUvCorrection = OorLimitValue;
    s.ZeroNegativePressure = false;
    s.PuLimit = 20;
    realFormat20(State, Rec, Ctx);
}

// A conversion reads the settings as they were when it started: a change made meanwhile reaches
// the next conversion, not half of this one. With the change the fixture's 60 and 65 °C are no
// UV events (limit 100 °C), so the .OOR file differs; without it they are.
TEST_F(ConvTest, SettingsChangedDuringAConversionReachOnlyTheNext) {
    writeDad(FixtureRecords);
    ASSERT_TRUE(convert());
    const std::map<QString, QByteArray> unchanged = snapshot();

    realFormat20 = SetFormatConverter(20, &settingsChangingConverter);
    const bool ok = convert();
    SetFormatConverter(20, realFormat20);
    ASSERT_TRUE(ok);
    EXPECT_EQ(snapshot(), unchanged);
    EXPECT_EQ(oor.TempOor.Uv.Detected, 2);

    EXPECT_EQ(ConversionSettings().UvLimits[OorUvChannel::Temp].Max, 100);
    ASSERT_TRUE(convert());
    EXPECT_EQ(oor.TempOor.Uv.Detected, 0);
    EXPECT_NE(fileLines(QStringLiteral("OOR")), lines(unchanged.at(QStringLiteral("3M0123.OOR"))));
}

// --- Failures leave earlier files as they were (and no temporary) -----------------------------

TEST_F(ConvTest, FailedConversionKeepsEarlierFiles) {
    struct Case {
        const char* Name;
        std::function<void(ConvTest&)> Break;
        QString Caption; // empty: no box
        QString Text;
    };
    const QString dad = path(QStringLiteral("DAD"));
    const std::vector<Case> cases = {
        {"missing raw file", [](ConvTest& t) { QFile::remove(t.path(QStringLiteral("DAD"))); },
         "DAD File Not Found",
         QStringLiteral("Not found: ") + dad + QStringLiteral("\rTerminating conversion!")},
        {"empty raw file", [](ConvTest& t) { t.writeDad({}); }, "DAD File empty",
         QStringLiteral("No data in ") + dad + QStringLiteral("\rTerminating conversion!")},
        // Less than one record: the same message, nothing replaced.
        {"two lines",
         [](ConvTest& t) {
             t.writeDad({192, 0});
         },
         "DAD File empty", QStringLiteral("No data in ") + dad + QStringLiteral("\rTerminating conversion!")},
        {"line that is no byte",
         [](ConvTest& t) {
             RawFileBuilder::WriteLines(t.path(QStringLiteral("DAD")), {"192", "0", "83", "abc", "0", "88"});
         },
         "Conversion Error",
         dad + QStringLiteral(" line 4: \"abc\" is not a byte value\rTerminating conversion!")},
        {"output cannot be created",
         [](ConvTest&) {
             SetOutputFaultHook([](TOutputStage s, const QString& target) {
                 return !(s == TOutputStage::Create && target.endsWith(QStringLiteral(".OOR")));
             });
         },
         "File handle error",
         {}},
        // A folder where the data file should be: the target cannot be replaced.
        {"target is a folder",
         [](ConvTest& t) {
             QFile::remove(t.path(QStringLiteral("DAT")));
             QDir().mkpath(t.path(QStringLiteral("DAT")));
         },
         "File handle error",
         {}},
        {"output cannot be replaced",
         [](ConvTest&) {
             SetOutputFaultHook([](TOutputStage s, const QString& target) {
                 return !(s == TOutputStage::Commit && target.endsWith(QStringLiteral(".BPD")));
             });
         },
         "File handle error",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        QDir(dir.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir.path()));
        writeDad(FixtureRecords);
        ASSERT_TRUE(convert());
        c.Break(*this);
        const auto before = snapshot();
        const size_t boxes = presenter->CallCount();
        EXPECT_FALSE(convert());
        EXPECT_EQ(snapshot(), before);
        ASSERT_EQ(presenter->CallCount(), boxes + 1);
        const auto box = presenter->Calls().back();
        EXPECT_EQ(box.Caption, c.Caption);
        if (!c.Text.isEmpty()) {
            EXPECT_EQ(box.Text, c.Text);
        }
        EXPECT_FALSE(ConversionResults().Valid);
        TearDown();
    }
}

// A cancel ends the conversion at its next progress step: no box, nothing replaced.
TEST_F(ConvTest, CancelKeepsEarlierFiles) {
    RawFileBuilder b(KvoBrivoNr, 12);
    b.AddGeneratedMeasurements(6000, 3);
    ASSERT_TRUE(b.Write(path(QStringLiteral("DAD"))));
    ASSERT_TRUE(convert());
    const auto before = snapshot();
    Delay.SetAborted(true);
    EXPECT_FALSE(convert());
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(presenter->CallCount(), 0u);
}

// --- The convert window -----------------------------------------------------------------------

// Without a known connection time (no clock record of the connection) the time filter is not
// applied: it would leave out every measurement. (A window that leaves out every measurement
// fails the conversion: ConversionFaultsTest.)
TEST_F(ConvTest, WindowWithoutAConnectionTimeKeepsEveryMeasurement) {
    writeDad(FixtureRecords);
    ConversionSettings().DisableFutureTimestamps = true;
    CurrentRecorder().CurrentClk.PcTime = 0;
    ASSERT_TRUE(convert());
    EXPECT_EQ(dataLines(fileLines(QStringLiteral("DAT"))).size(), 4);
    EXPECT_EQ(ConversionResults().MeasurementsSaved, 4);
}

// A ranged reconversion stops at the range's last measurement although the file goes on.
TEST_F(ConvTest, RangedReconversionStopsAtTheLastNumber) {
    std::vector<uint8_t> dad;
    for (int i = 0; i < 20; ++i)
        dad.insert(dad.end(), FixtureRecords.begin(), FixtureRecords.begin() + 3);
    writeDad(dad);
    ConversionSettings().ConvertRange = {false, 1, 10};
    ASSERT_TRUE(reconvert());
    EXPECT_EQ(ConversionResults().MeasurementsRead, 10);
    const QStringList lines = dataLines(fileLines(QStringLiteral("DAT")));
    ASSERT_EQ(lines.size(), 10);
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("10\t")));
}

// The totals, maxima and statistics of a pass cover exactly the rows it writes, whether the
// range or the connection time leaves the others out. The interval pairs of firmware 13
// (pairsImage) make measurements that are converted but not written on both sides of the
// rows; a ranged reconversion stops only after the record that holds its last number, so
// measurement 6 is converted too. 2.5 bar is code 1280.
//   1  12:01:00  full 20 °C, 2.5 bar
//   2  12:02:00  pair 65 °C
//   3  12:03:00  pair 60 °C
//   4  12:04:00  full 61 °C, 2.5 bar
//   5  12:05:00  pair 59 °C
//   6  12:06:00  pair 65 °C
//   7  12:07:00  full 20 °C, 2.5 bar
// Worked from the formulas (limit 60 °C, 60 s a measurement: a PU step is 1.393^(T - 60) at
// or above the limit, else 0; CO2 = exp(2617.25 / (T + 273.15) - 10.73797) * (bar + 1.013) * 10,
// full records only):
// - range 3 to 5, rows 3, 4, 5: PU 1.393^0 = 1 -> "1.00", + 1.393^1 = 2.393 -> "2.39", 59 °C
//   adds 0 -> "2.39"; 2 minutes at or above 60 °C; CO2 of row 4 at 61 °C:
//   2617.25 / 334.15 = 7.832560, - 10.73797 = -2.905410, exp = 0.054726, * 35.13 = 1.9225
//   -> "1.92"; temperatures 60, 61, 59 (3, mean 60, codes 2240, 2272, 2208: mean 2240),
//   pressure row 4 alone.
// - connection at 12:03:30, rows 1, 2, 3: PU 0 -> "0.00", + 1.393^5 = 5.245122 -> "5.25",
//   + 1 = 6.245122 -> "6.25"; 2 minutes; CO2 of row 1 at 20 °C: 2617.25 / 293.15 = 8.928023,
//   - 10.73797 = -1.809947, exp = 0.163663, * 35.13 = 5.7495 -> "5.75"; temperatures 20, 65,
//   60 (3, mean 145 / 3 = 48.33, codes 960, 2400, 2240: mean 5600 / 3 rounded 1867), pressure
//   row 1 alone.
// Had every converted measurement counted (rows 1 to 6 of the range: PU 12.88 over 4
// minutes, CO2 5.75, 5 temperatures), neither would hold.
TEST_F(ConvTest, TotalsAndStatisticsCoverTheRowsWritten) {
    struct Case {
        const char* Name;
        std::function<void()> Window;
        bool Reconversion;
        QStringList Dat;
        const char* Pu;
        const char* Minutes;
        const char* Co2;
        Extended TempMean;
        Extended TempMin, TempMax;
        uint16_t RawMean;
    };
    const Case cases[] = {
        {"range 3 to 5",
         [] {
             ConversionSettings().ConvertRange = {false, 3, 5};
         },
         true,
         {"3\t01.05.24 12:03:00\t60.00\t____\t1.00\t____", "4\t01.05.24 12:04:00\t61.00\t2.500\t2.39\t1.92",
          "5\t01.05.24 12:05:00\t59.00\t____\t2.39\t____"},
         "2.39",
         "  2.0",
         "1.92",
         60,
         59,
         61,
         2240},
        {"connection at 12:03:30",
         [] {
             ConversionSettings().DisableFutureTimestamps = true;
             CurrentRecorder().CurrentClk.PcTime = EncodeDateTime(2024, 5, 1, 12, 3, 30, 0);
         },
         false,
         {"1\t01.05.24 12:01:00\t20.00\t2.500\t0.00\t5.75", "2\t01.05.24 12:02:00\t65.00\t____\t5.25\t____",
          "3\t01.05.24 12:03:00\t60.00\t____\t6.25\t____"},
         "6.25",
         "  2.0",
         "5.75",
         145.0L / 3,
         20,
         65,
         1867},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        useRecorder(KvoBrivoNr, 13);
        CurrentRecorder().MidImage = pairsImage();
        CurrentRecorder().RidImage = CurrentRecorder().MidImage;
        writeDad(records({{tempCode(20), 1280},
                          {tempCode(60), tempCode(65)},
                          {tempCode(61), 1280},
                          {tempCode(65), tempCode(59)},
                          {tempCode(20), 1280}}));
        c.Window();
        TConvertDataArgs args;
        args.Reconversion = c.Reconversion;
        args.WithReport = true;
        ASSERT_TRUE(convert(args));

        EXPECT_EQ(dataLines(fileLines(QStringLiteral("DAT"))), c.Dat);
        const TConversionResults& r = ConversionResults();
        EXPECT_EQ(r.MeasurementsSaved, 3);
        EXPECT_EQ(r.Pasteurisation.PuValueText, QString::fromLatin1(c.Pu));
        EXPECT_EQ(r.Pasteurisation.PuTimeAboveLimitText, QString::fromLatin1(c.Minutes));
        EXPECT_EQ(r.Pasteurisation.Co2MaxText, QString::fromLatin1(c.Co2));
        const TChannelStatistics& t = ChannelStatistics().Channel[1];
        EXPECT_EQ(t.Count, 3);
        EXPECT_NEAR(static_cast<double>(t.ValueMean), static_cast<double>(c.TempMean), 1e-9);
        EXPECT_EQ(t.ValueMin, c.TempMin);
        EXPECT_EQ(t.ValueMax, c.TempMax);
        EXPECT_EQ(t.RawMean, c.RawMean);
        const TChannelStatistics& p = ChannelStatistics().Channel[2];
        EXPECT_EQ(p.Count, 1);
        EXPECT_EQ(p.ValueMean, 2.5L);
        // The report says the same.
        const QString cit = Cp1252::toUnicode(ReadFileBytes(path(QStringLiteral("CIT"))));
        for (const QString& line :
             {QStringLiteral(" Pasteurisation total value(PU)       : ") + QString::fromLatin1(c.Pu),
              QStringLiteral(" Pasteurisation time above 60(°C)(min): ") + QString::fromLatin1(c.Minutes),
              QStringLiteral(" Max Co2 (g/l)                  : ") + QString::fromLatin1(c.Co2),
              QStringLiteral(" Number of measurements saved   : 3")})
            EXPECT_TRUE(cit.contains(line + QStringLiteral("\r\n"))) << line.toStdString() << "\n"
                                                                     << cit.toStdString();
        TearDown();
    }
}

// The out-of-range counts (the .OOR's summary, the .CIT's blocks and the totals the summary box
// shows) cover the rows written, as the .OOR's lines do; the tests still see every converted
// measurement. Limits: UV -5..55 °C; DV at full scale 0..4095, lowered to 0..4094 in the
// pairs' cases so that code 4095 is DV-max there. Code 4095 is, without a DV correction,
// -10 + 4095 / 32 = 117.96875 -> "117.97", UV-max; 2.5 bar is in range.
// - 4095 before the range 3 to 5 (firmware 12, one full record a measurement, rows 3, 4, 5 at
//   20 °C): nothing out of range is written, so every count is 0 (measurement 1 alone was
//   out of range: UV 1 had every converted measurement counted).
// - The pairs of TotalsAndStatisticsCoverTheRowsWritten with 4095 in measurement 1:
//     1 full 4095, 2 pair 65, 3 pair 60, 4 full 61, 5 pair 59, 6 pair 65, 7 full 20 °C.
//   Range 3 to 5, DV "Last value", UV "Limit value": rows 3, 4, 5 are UV-max, each corrected
//   to 55.00: UV 3 detected, 3 corrected; measurement 1 (DV, replaced by the last good 1000 =
//   21.25 °C, so no UV), 2 and 6 are converted but not written (DV 1/1 and UV 5/5 before).
//   Connection at 12:03:30, no correction: rows 1, 2, 3: DV 1 (row 1), UV 3 (rows 1, 2, 3);
//   4, 5 and 6 are left out (UV 6 before).
TEST_F(ConvTest, OutOfRangeCountsCoverTheRowsWritten) {
    const QString dashes = QStringLiteral("\t") + QString(60, u'-');
    struct Case {
        const char* Name;
        bool Pairs;
        std::function<void()> Window;
        uint16_t TempDvMax;
        bool Reconversion;
        uint8_t DvCorrection, UvCorrection;
        QStringList Rows; // number and time of each .DAT row
        QStringList OorLines;
        int DvDetected, DvCorrected, UvDetected, UvCorrected;
    };
    const auto range3to5 = [] { ConversionSettings().ConvertRange = {false, 3, 5}; };
    const Case cases[] = {
        {"4095 before the range 3 to 5",
         false,
         range3to5,
         4095,
         true,
         OorNoCorrection,
         OorNoCorrection,
         {"3\t01.05.24 12:03:00", "4\t01.05.24 12:04:00", "5\t01.05.24 12:05:00"},
         {},
         0,
         0,
         0,
         0},
        {"pairs, range 3 to 5, corrected",
         true,
         range3to5,
         4094,
         true,
         OorLastValue,
         OorLimitValue,
         {"3\t01.05.24 12:03:00", "4\t01.05.24 12:04:00", "5\t01.05.24 12:05:00"},
         {"\t3\t01.05.24 12:03:00\tTemp\t60.00\tUV-max  \t55.00",
          "\t4\t01.05.24 12:04:00\tTemp\t61.00\tUV-max  \t55.00",
          "\t5\t01.05.24 12:05:00\tTemp\t59.00\tUV-max  \t55.00"},
         0,
         0,
         3,
         3},
        {"pairs, connection at 12:03:30",
         true,
         [] {
             ConversionSettings().DisableFutureTimestamps = true;
             CurrentRecorder().CurrentClk.PcTime = EncodeDateTime(2024, 5, 1, 12, 3, 30, 0);
         },
         4094,
         false,
         OorNoCorrection,
         OorNoCorrection,
         {"1\t01.05.24 12:01:00", "2\t01.05.24 12:02:00", "3\t01.05.24 12:03:00"},
         {"\t1\t01.05.24 12:01:00\tTemp\t4095\tDV-max  \t",
          "\t1\t01.05.24 12:01:00\tTemp\t117.97\tUV-max  \t",
          "\t2\t01.05.24 12:02:00\tTemp\t65.00\tUV-max  \t",
          "\t3\t01.05.24 12:03:00\tTemp\t60.00\tUV-max  \t"},
         1,
         0,
         3,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        if (c.Pairs) {
            useRecorder(KvoBrivoNr, 13);
            CurrentRecorder().MidImage = pairsImage();
            CurrentRecorder().RidImage = CurrentRecorder().MidImage;
            writeDad(records({{4095, 1280},
                              {tempCode(60), tempCode(65)},
                              {tempCode(61), 1280},
                              {tempCode(65), tempCode(59)},
                              {tempCode(20), 1280}}));
        } else {
            writeDad(records({{4095, 1280},
                              {tempCode(20), 1280},
                              {tempCode(20), 1280},
                              {tempCode(20), 1280},
                              {tempCode(20), 1280}}));
        }
        c.Window();
        ConversionSettings().DvLimitMax[OorDvChannel::Temp][DvSourceFullScale] = c.TempDvMax;
        ConversionSettings().OorDvCorrection = c.DvCorrection;
        ConversionSettings().OorUvCorrection = c.UvCorrection;
        TConvertDataArgs args;
        args.Reconversion = c.Reconversion;
        args.WithReport = true;
        ASSERT_TRUE(convert(args));

        QStringList rows;
        for (const QString& l : dataLines(fileLines(QStringLiteral("DAT"))))
            rows << l.section(u'\t', 0, 1);
        EXPECT_EQ(rows, c.Rows);

        // The .OOR: its lines between the two dashed lines, then the summary.
        const QStringList oorFile = fileLines(QStringLiteral("OOR"));
        const auto first = oorFile.indexOf(dashes);
        ASSERT_GE(first, 0);
        const auto second = oorFile.indexOf(dashes, first + 1);
        ASSERT_GT(second, first);
        EXPECT_EQ(oorFile.mid(first + 1, second - first - 1), c.OorLines);
        const auto counts = [&](const QString& Indent, int DvDetected, int DvCorrected, int UvDetected,
                                int UvCorrected) {
            return QStringList{Indent + QStringLiteral("DV-OORS detected :  ") + QString::number(DvDetected),
                               Indent + QStringLiteral("DV-OORS corrected:  ") + QString::number(DvCorrected),
                               Indent + QStringLiteral("UV-OORS detected :  ") + QString::number(UvDetected),
                               Indent + QStringLiteral("UV-OORS corrected:  ") +
                                   QString::number(UvCorrected)};
        };
        const QStringList tab =
            counts(QStringLiteral("\t"), c.DvDetected, c.DvCorrected, c.UvDetected, c.UvCorrected);
        const QStringList tabZero = counts(QStringLiteral("\t"), 0, 0, 0, 0);
        const QStringList summary =
            QStringList{"\tTemperature OORS"} + tab + QStringList{"", "\tPressure OORS"} + tabZero;
        EXPECT_EQ(oorFile.mid(second + 1), summary);

        // The .CIT's blocks.
        const QStringList blank =
            counts(QStringLiteral(" "), c.DvDetected, c.DvCorrected, c.UvDetected, c.UvCorrected);
        const QStringList blankZero = counts(QStringLiteral(" "), 0, 0, 0, 0);
        const QString cit = Cp1252::toUnicode(ReadFileBytes(path(QStringLiteral("CIT"))));
        const QString citBlocks =
            (QStringList{" Temperature OORS"} + blank + QStringList{" Pressure OORS"} + blankZero)
                .join(QStringLiteral("\r\n")) +
            QStringLiteral("\r\n");
        EXPECT_TRUE(cit.contains(citBlocks)) << cit.toStdString();

        // The totals the summary box is shown with.
        EXPECT_EQ(ConversionResults().TotalDvOorCount, c.DvDetected);
        EXPECT_EQ(ConversionResults().TotalUvOorCount, c.UvDetected);
        TearDown();
    }
}

TEST_F(ConvTest, ProgressEvery5000Measurements) {
    RawFileBuilder b(KvoBrivoNr, 12);
    b.AddGeneratedMeasurements(12000, 5);
    ASSERT_TRUE(b.Write(path(QStringLiteral("DAD"))));
    ASSERT_TRUE(convert());
    QStringList progress;
    for (const QString& e : wait->Events)
        if (e.startsWith(QStringLiteral("Line")))
            progress << e;
    EXPECT_EQ(progress, (QStringList{"Line 5000", "Line 10000"}));
    EXPECT_EQ(ConversionResults().MeasurementsRead, 12000);
}

// --- End of the pass --------------------------------------------------------------------------

// Values still in the recorder's RAM are appended with the full line layout: "____" where a
// line holds no value; pressure in its own column and statistics channel.
TEST_F(ConvTest, PendingRamValues) {
    writeDad(FixtureRecords);
    CurrentRecorder().PendingValid1 = true;
    CurrentRecorder().PendingValue1 = 1280; // -10 + 1280 / 32 = 30 °C
    CurrentRecorder().PendingValid2 = true;
    CurrentRecorder().PendingValue2 = 1024; // 2 bar
    ASSERT_TRUE(convert());
    const QStringList dat = dataLines(fileLines(QStringLiteral("DAT")));
    ASSERT_EQ(dat.size(), 6);
    EXPECT_EQ(dat[4], QStringLiteral("5\t01.05.24 12:05:00\t30.00\t____\t____\t____"));
    EXPECT_EQ(dat[5], QStringLiteral("6\t01.05.24 12:06:00\t____\t2.000\t____\t____"));
    const QStringList dab = dataLines(fileLines(QStringLiteral("DAB")));
    ASSERT_EQ(dab.size(), 6);
    EXPECT_EQ(dab[4], QStringLiteral("5\t01.05.24 12:05:00\t1280\t____"));
    EXPECT_EQ(dab[5], QStringLiteral("6\t01.05.24 12:06:00\t____\t1024"));
    EXPECT_EQ(ChannelStatistics().Channel[1].Count, 5);
    EXPECT_EQ(ChannelStatistics().Channel[2].Count, 5);
    // No data-set row for them.
    EXPECT_EQ(dataLines(fileLines(QStringLiteral("BPD"))).size(), 4);

    // A ranged reconversion appends none.
    ConversionSettings().ConvertRange = {false, 1, 2};
    ASSERT_TRUE(reconvert());
    EXPECT_EQ(dataLines(fileLines(QStringLiteral("DAT"))).size(), 2);
}

TEST_F(ConvTest, PasteurisationTimeText) {
    // Five measurements at 60 °C, 30 s apart: 150 s at or above the limit.
    CurrentRecorder().MidImage = ImageBuilder(CurrentRecorder().MidImage.size() - 1)
                   .Bytes(1, std::span(CurrentRecorder().MidImage).subspan(1))
                   .Byte(69, 0)
                   .Byte(70, 30)
                   .Take();
    writeDad(records({{tempCode(60), 1280},
                      {tempCode(60), 1280},
                      {tempCode(60), 1280},
                      {tempCode(60), 1280},
                      {tempCode(60), 1280}}));
    ASSERT_TRUE(convert());
    EXPECT_EQ(ConversionResults().Pasteurisation.PuTimeAboveLimitText, QStringLiteral("  2.5"));
    setFormats({.DP = 0});
    ASSERT_TRUE(convert());
    EXPECT_EQ(ConversionResults().Pasteurisation.PuTimeAboveLimitText, QStringLiteral("  2,5"));
}

// Sums of seconds beyond 2^31: an interval of 255 h (register 67, the hours of firmware 12's
// layout: 255 * 3600 = 918,000 s) over 2,400 records at 65 °C. Every measurement is timed by
// that interval (after its 100 measurements the order's entry 2 is 0, which continues with
// interval 1), so the time at or above 60 °C is 2,400 * 918,000 = 2,203,200,000 s
// (2^31 - 1 = 2,147,483,647) = 36,720,000.0 min. The total measurement time is the start delay
// of 60 s plus 2,399 steps: 2,202,282,060 s = 25,489 days (2,202,249,600 s) + 32,460 s =
// 9 h 1 min 0 s.
TEST_F(ConvTest, SecondsCountedBeyond32Bits) {
    CurrentRecorder().MidImage = ImageBuilder(CurrentRecorder().MidImage.size() - 1)
                   .Bytes(1, std::span(CurrentRecorder().MidImage).subspan(1))
                   .Byte(67, 255)
                   .Byte(69, 0)
                   .Byte(70, 0)
                   .Take();
    std::vector<uint8_t> dad;
    for (int i = 0; i < 2400; ++i)
        dad.insert(dad.end(), {96, 0, 89}); // 65 °C, 2.5 bar
    writeDad(dad);
    TConvertDataArgs args;
    args.MeasurementFileName = path(QStringLiteral("MID"));
    ASSERT_TRUE(ConvertData(CurrentRecorder(), args, oor));
    EXPECT_EQ(ConversionResults().MeasurementsRead, 2400);
    EXPECT_EQ(ConversionResults().Pasteurisation.PuTimeAboveLimitText, QStringLiteral("36720000.0"));
    ASSERT_TRUE(CreateConversionReport(CurrentRecorder(), path(QStringLiteral("DAT")), args, oor));
    const QString cit = Cp1252::toUnicode(ReadFileBytes(path(QStringLiteral("CIT"))));
    for (const char* text : {" Pasteurisation time above 60(°C)(min): 36720000.0",
                             " Total mesurement time          : 25489:9:1:0"})
        EXPECT_TRUE(cit.contains(QString::fromUtf8(text))) << text << "\n" << cit.toStdString();
}

// The next time follows the schedule across an interval change: interval 1 (60 s, one count)
// is followed by interval 2 (120 s).
TEST_F(ConvTest, NextMeasurementTimeAcrossAnIntervalChange) {
    CurrentRecorder().MidImage = ImageBuilder(CurrentRecorder().MidImage.size() - 1)
                   .Bytes(1, std::span(CurrentRecorder().MidImage).subspan(1))
                   .Word(71, 1)
                   .Byte(73, 0)
                   .Byte(74, 0)
                   .Byte(76, 2)
                   .Byte(77, 0)
                   .Word(78, 100)
                   .Byte(116, 2)
                   .Take();
    writeDad(records({{tempCode(20), 1280}, {tempCode(20), 1280}}));
    ASSERT_TRUE(convert());
    EXPECT_EQ(ConversionResults().LastConvertedTime, EncodeDateTime(2024, 5, 1, 12, 2, 0, 0));
    EXPECT_EQ(ConversionResults().NextMeasurementTime, EncodeDateTime(2024, 5, 1, 12, 4, 0, 0));
}

QStringList summaryOf(const QStringList& Oor) {
    const int at = Oor.lastIndexOf(QStringLiteral("\t") + QString(60, u'-'));
    return Oor.mid(at + 1);
}

// The summary has the blocks of the recorder's channels: no temperature block for the
// pressure-only variant; the temperature-only variant keeps the model's pressure block.
TEST_F(ConvTest, OutOfRangeSummaryBlocks) {
    const QStringList zero{"\tDV-OORS detected :  0", "\tDV-OORS corrected:  0", "\tUV-OORS detected :  0",
                           "\tUV-OORS corrected:  0"};
    useTVariant(2);
    writeDad(records({{1280, 1280}}));
    ASSERT_TRUE(convert());
    EXPECT_EQ(summaryOf(fileLines(QStringLiteral("OOR"))), (QStringList{"", "\tPressure OORS"} + zero));

    useTVariant(1);
    writeDad(records({{tempCode(20), tempCode(20)}}));
    ASSERT_TRUE(convert());
    EXPECT_EQ(summaryOf(fileLines(QStringLiteral("OOR"))),
              (QStringList{"\tTemperature OORS"} + zero + QStringList{"", "\tPressure OORS"} + zero));
}

// --- Set-up ------------------------------------------------------------------------------------

TEST_F(ConvTest, DvLimitSetOfThePass) {
    struct Case {
        const char* Name;
        bool Reconversion;
        bool Rbd, Rid;
        uint8_t UserSource;
        uint8_t Expected;
        const char* HeaderName;
    };
    const Case cases[] = {
        {"upload with backup limits", false, true, true, 3, 1, "RBD values"},
        {"upload with ID-memory limits", false, false, true, 3, 2, "RID values"},
        {"upload without limits", false, false, false, 3, 0, "Full Scale (1-4094)"},
        {"reconversion keeps the user's", true, true, true, 3, 3, "User definition"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        writeDad(FixtureRecords);
        ConversionSettings().OorRbdLimitsAvailable = c.Rbd;
        ConversionSettings().OorRidLimitsAvailable = c.Rid;
        ConversionSettings().OorDvSource = c.UserSource;
        ASSERT_TRUE((c.Reconversion ? reconvert() : convert()));
        EXPECT_EQ(ConversionResults().PassDvSource, c.Expected);
        EXPECT_EQ(ConversionSettings().OorDvSource, c.Expected);
        EXPECT_EQ(fileLines(QStringLiteral("OOR"))[2],
                  QStringLiteral("\tDV OOR detection method: ") + c.HeaderName);
        TearDown();
    }
}

// A reconversion counts from the data header's start, without the start delay.
TEST_F(ConvTest, ReconversionStartsAtTheDataHeaderTime) {
    writeDad(FixtureRecords);
    ConversionSettings().ReconvertStart = {EncodeDate(2024, 6, 2), EncodeTime(8, 30, 0, 0)};
    ASSERT_TRUE(reconvert());
    EXPECT_TRUE(
        dataLines(fileLines(QStringLiteral("DAT")))[0].startsWith(QStringLiteral("1\t02.06.24 08:30:00\t")));
}

// --- Driver -----------------------------------------------------------------------------------

TEST_F(ConvTest, NeedsSecondPassOnlyForASingleOneSecondInterval) {
    TMeasurementTimeState s;
    s.IntervalOrder.fill(1);
    s.IntervalSeconds[1] = 1;
    EXPECT_TRUE(NeedsSecondPass(s));
    s.IntervalOrder[14] = 0;
    EXPECT_TRUE(NeedsSecondPass(s));
    s.IntervalOrder[3] = 2;
    EXPECT_FALSE(NeedsSecondPass(s));
    s.IntervalOrder[3] = 1;
    s.IntervalSeconds[1] = 2;
    EXPECT_FALSE(NeedsSecondPass(s));
}

// With the dive shift on a one-second interval the files on disk are those of pass 2 (the
// temperatures taken three samples later); the group hand-off runs once, after the commit.
TEST_F(ConvTest, DiveShiftRunsTwoPassesAndHandsOffOnce) {
    CurrentRecorder().MidImage = ImageBuilder(CurrentRecorder().MidImage.size() - 1)
                   .Bytes(1, std::span(CurrentRecorder().MidImage).subspan(1))
                   .Byte(69, 0)
                   .Byte(70, 1)
                   .Take();
    writeDad(records({{tempCode(20), 1280},
                      {tempCode(21), 1280},
                      {tempCode(22), 1280},
                      {tempCode(23), 1280},
                      {tempCode(24), 1280},
                      {tempCode(25), 1280},
                      {tempCode(26), 1280},
                      {tempCode(27), 1280}}));
    ConversionSettings().DiveShift = {true, 0, 3, 3};
    QStringList handedOff;
    SetConversionGroupHandoff([&](const QString& Dat) {
        handedOff << Dat;
        // The files are in place when the group gets them.
        EXPECT_TRUE(QFile::exists(Dat));
    });
    ASSERT_TRUE(convert());
    const QStringList dat = dataLines(fileLines(QStringLiteral("DAT")));
    ASSERT_EQ(dat.size(), 8);
    EXPECT_TRUE(dat[0].startsWith(QStringLiteral("1\t01.05.24 12:01:00\t23.00\t"))) << dat[0].toStdString();
    EXPECT_TRUE(dat[3].startsWith(QStringLiteral("4\t01.05.24 12:01:03\t26.00\t"))) << dat[3].toStdString();
    EXPECT_TRUE(dat[4].startsWith(QStringLiteral("5\t01.05.24 12:01:04\t24.00\t"))) << dat[4].toStdString();
    EXPECT_EQ(dataLines(fileLines(QStringLiteral("BPD"))).size(), 8);
    EXPECT_EQ(handedOff, QStringList{path(QStringLiteral("DAT"))});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 6);

    // A failed pass 1 runs no pass 2 and hands nothing off.
    handedOff.clear();
    QFile::remove(path(QStringLiteral("DAD")));
    EXPECT_FALSE(convert());
    EXPECT_TRUE(handedOff.isEmpty());
}

// Pass 1 keeps the raw temperatures for the dive shift only: without it nothing grows with the
// length of the raw data.
TEST_F(ConvTest, RawTemperaturesAreKeptForTheDiveShiftOnly) {
    writeDad(FixtureRecords);
    for (const bool shift : {false, true}) {
        ConversionSettings().DiveShift = {shift, 0, 1, 1};
        TConvertDataArgs args;
        args.MeasurementFileName = path(QStringLiteral("MID"));
        oor = TConversionOorRecords{};
        TConversionRun run(args, oor);
        CreateConversionDataSets(*CurrentLogger, args.MeasurementFileName, run.DataSets);
        ASSERT_TRUE(RunConversionPass(CurrentRecorder(), run, true));
        EXPECT_EQ(run.History.size(), shift ? static_cast<std::size_t>(ConversionResults().MeasurementsRead) : 0u);
    }
}

// Boxes of pass 1 (corrupted constants) are not shown again by pass 2.
TEST_F(ConvTest, SecondPassRepeatsNoBox) {
    CurrentRecorder().MidImage = ImageBuilder(CurrentRecorder().MidImage.size() - 1)
                   .Bytes(1, std::span(CurrentRecorder().MidImage).subspan(1))
                   .Byte(69, 0)
                   .Byte(70, 1)
                   .ExtBytes(200, ImageBuilder::NaNPattern())
                   .Take();
    writeDad(FixtureRecords);
    ConversionSettings().DiveShift = {true, 0, 1, 1};
    ASSERT_TRUE(convert());
    EXPECT_EQ(presenter->CallCount(), 1u);
    EXPECT_EQ(ConversionResults().CorruptedConstantSets, 1);
}

// The report reads what the conversion left.
TEST_F(ConvTest, ReportOfTheFixture) {
    writeDad(FixtureRecords);
    TConvertDataArgs args;
    args.MeasurementFileName = path(QStringLiteral("MID"));
    ASSERT_TRUE(ConvertData(CurrentRecorder(), args, oor));
    ASSERT_TRUE(CreateConversionReport(CurrentRecorder(), path(QStringLiteral("DAT")), args, oor));
    const QString cit = Cp1252::toUnicode(ReadFileBytes(path(QStringLiteral("CIT"))));
    for (const char* text :
         {" Pasteurisation total value(PU)       : 6.25", " Max Co2 (g/l)                  : 5.75",
          " Conversion type                : Upload conversion",
          " Calibration constants used     : from MID-file"})
        EXPECT_TRUE(cit.contains(QString::fromUtf8(text))) << text;
}

// --- Simulated memory round trip ----------------------------------------------------------------

// The simulator's calibrated memory (known temperatures and pressures turned into codes through
// a non-linear calibration written into the ID memory) converts back to every value within its
// resolution: half a code step at that value plus half the last decimal written. Across bank
// ends of both memory maps, and with temperature-only pairs ("____" pressure).
TEST_F(ConvTest, SimulatedMemoryRoundTrip) {
    struct Case {
        const char* Name;
        uint8_t Firmware;
        uint32_t Bytes;
        std::optional<uint8_t> ChannelByte;
    };
    const Case cases[] = {
        {"old map, past the first bank end", 12, 40000, std::nullopt},
        {"new map, past the first bank end", 16, 70000, std::nullopt},
        {"temperature-only pairs between full records", 13, 36000, uint8_t{3}},
    };
    const recsim::Calibration& cal = recsim::BrivoCalibration();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        useRecorder(KvoBrivoNr, c.Firmware);
        std::vector<uint8_t> image = ImageBuilder::ForModel(KvoBrivoNr).Take();
        recsim::WriteCalibration(image, cal);
        recsim::CalibratedSequence seq;
        seq.channelByte = c.ChannelByte;
        recsim::WriteSequence(image, seq);
        CurrentRecorder().MidImage = image;
        CurrentRecorder().RidImage = image;
        std::vector<recsim::PhysicalValue> values;
        const recsim::CalibratedMemory mem =
            recsim::GenerateCalibratedMemory(c.Firmware, c.Bytes, 11, seq, &values);
        writeDad(mem.bytes);
        ASSERT_TRUE(convert());

        const QStringList dat = dataLines(fileLines(QStringLiteral("DAT")));
        ASSERT_EQ(dat.size(), static_cast<qsizetype>(values.size()));
        int pairs = 0;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const recsim::PhysicalValue& v = values[i];
            const QStringList f = dat[static_cast<qsizetype>(i)].split(u'\t');
            ASSERT_EQ(f.size(), 6) << dat[static_cast<qsizetype>(i)].toStdString();
            ASSERT_EQ(f[0].toInt(), v.number);
            const double t = f[2].toDouble();
            EXPECT_LE(std::abs(t - v.celsius), double(cal.TemperatureHalfStep(v.celsius)) + 0.005)
                << "measurement " << v.number;
            if (v.bar) {
                const double p = f[3].toDouble();
                EXPECT_LE(std::abs(p - *v.bar), double(cal.PressureHalfStep(*v.bar, v.celsius)) + 0.0005)
                    << "measurement " << v.number;
            } else {
                ++pairs;
                EXPECT_EQ(f[3], MissingValueText) << "measurement " << v.number;
                EXPECT_EQ(f[5], MissingValueText) << "measurement " << v.number;
            }
        }
        EXPECT_EQ(pairs > 0, c.ChannelByte.has_value());
        TearDown();
    }
}

// Logic recorders: a channel-flag byte 0b101 gives channels 1 and 3 a record each per cycle;
// the absent channels still take their measurement number and time.
TEST_F(ConvTest, LogicChannelsAbsentOnesAdvanceNumberAndTime) {
    useRecorder(KvoLogicNr, 1);
    std::vector<uint8_t> image = ImageBuilder::ForModel(KvoLogicNr).Take();
    const std::vector<uint8_t> fixture = fixtureImage();
    for (std::size_t i = 1; i < image.size() && i < fixture.size() && i < 130; ++i)
        image[i] = fixture[i];
    CurrentRecorder().MidImage = image;
    CurrentRecorder().RidImage = image;
    // The record of channel 8 that precedes the first flag byte, then two cycles.
    std::vector<uint8_t> dad = records({{tempCode(20), 1280}});
    for (int cycle = 0; cycle < 2; ++cycle) {
        dad.push_back(0b101);
        const auto two = records({{tempCode(20), 1280}, {tempCode(21), 1280}});
        dad.insert(dad.end(), two.begin(), two.end());
    }
    writeDad(dad);
    ASSERT_TRUE(convert());
    QStringList numbersAndTimes;
    for (const QString& l : dataLines(fileLines(QStringLiteral("DAT"))))
        numbersAndTimes << l.section(u'\t', 0, 1);
    EXPECT_EQ(numbersAndTimes,
              (QStringList{"1\t01.05.24 12:01:00", "2\t01.05.24 12:02:00", "4\t01.05.24 12:04:00",
                           "10\t01.05.24 12:10:00", "12\t01.05.24 12:12:00"}));
}

// A user's raw file names its own extension, without the dot, in the input messages.
TEST_F(ConvTest, UserSourceNameInMessages) {
    TConvertDataArgs args;
    args.SourceName = dir.filePath(QStringLiteral("other.TXT"));
    EXPECT_FALSE(convert(args));
    ASSERT_EQ(presenter->CallCount(), 1u);
    EXPECT_EQ(presenter->Calls()[0].Caption, QStringLiteral("TXT File Not Found"));
    EXPECT_EQ(presenter->Calls()[0].Text,
              QStringLiteral("Not found: ") + args.SourceName + QStringLiteral("\rTerminating conversion!"));
}

// A recycled memory (model 3) is read from its rotated .DAR: the oldest record still in memory
// is the one after the used byte count, stamped as the measurement it was.
TEST_F(ConvTest, RecycledMemoryStartsAtTheOldestMeasurement) {
    useRecorder(KvoBrivoRNr, 12);
    std::vector<uint8_t> image = ImageBuilder::ForModel(KvoBrivoRNr).Take();
    const std::vector<uint8_t> fixture = fixtureImage();
    for (std::size_t i = 1; i < image.size() && i < fixture.size(); ++i)
        image[i] = fixture[i];
    CurrentRecorder().MidImage = image;
    CurrentRecorder().RidImage = image;
    CurrentRecorder().Type3MemoryWrapped = 1;
    CurrentRecorder().ConversionByteCount = 300; // 100 measurements written over the oldest
    std::vector<uint8_t> dad;
    for (int i = 0; i < 110; ++i) {
        const auto r = records({{tempCode(i < 100 ? 20 : 30), 1280}});
        dad.insert(dad.end(), r.begin(), r.end());
    }
    writeDad(dad);
    ASSERT_TRUE(convert());
    const QStringList dat = dataLines(fileLines(QStringLiteral("DAT")));
    ASSERT_EQ(dat.size(), 110);
    // 12:01 + 100 intervals of a minute.
    EXPECT_TRUE(dat[0].startsWith(QStringLiteral("1\t01.05.24 13:41:00\t30.00\t"))) << dat[0].toStdString();
    EXPECT_TRUE(dat[10].startsWith(QStringLiteral("11\t01.05.24 13:51:00\t20.00\t")))
        << dat[10].toStdString();
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("DAR"))));
}

// A bad line of the rotated .DAR is reported under the .DAR's own name, never the temporary
// the conversion reads it from.
TEST_F(ConvTest, BadLineOfRecycledMemoryNamesTheDar) {
    useRecorder(KvoBrivoRNr, 12);
    std::vector<uint8_t> image = ImageBuilder::ForModel(KvoBrivoRNr).Take();
    const std::vector<uint8_t> fixture = fixtureImage();
    for (std::size_t i = 1; i < image.size() && i < fixture.size(); ++i)
        image[i] = fixture[i];
    CurrentRecorder().MidImage = image;
    CurrentRecorder().RidImage = image;
    CurrentRecorder().Type3MemoryWrapped = 1;
    CurrentRecorder().ConversionByteCount = 300; // the .DAR starts at line 301 of the .DAD
    QStringList lines;
    for (int i = 0; i < 110; ++i)
        for (uint8_t b : records({{tempCode(20), 1280}}))
            lines.append(QString::number(b));
    lines[304] = QStringLiteral("abc"); // line 5 of the .DAR
    ASSERT_TRUE(RawFileBuilder::WriteLines(path(QStringLiteral("DAD")), lines));
    EXPECT_FALSE(convert());
    ASSERT_EQ(presenter->CallCount(), 1u);
    EXPECT_EQ(presenter->Calls()[0].Caption, QStringLiteral("Conversion Error"));
    EXPECT_EQ(presenter->Calls()[0].Text,
              path(QStringLiteral("DAR")) +
                  QStringLiteral(" line 5: \"abc\" is not a byte value\rTerminating conversion!"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("DAR"))));
}

TEST_F(ConvTest, ConductivityDegree) {
    EXPECT_EQ(ConductivityDegreeFor(KvoCTDNr, 8, false), 5);
    EXPECT_EQ(ConductivityDegreeFor(KvoCTDNr, 9, false), 11);
    EXPECT_EQ(ConductivityDegreeFor(KvoCTDNr, 9, true), 5);
    EXPECT_EQ(ConductivityDegreeFor(KvoLogicCTDNr, 1, true), 11);
}

// Bytes after the last whole record are not converted.
TEST_F(ConvTest, TrailingPartRecordIsNotWritten) {
    std::vector<uint8_t> dad = FixtureRecords;
    dad.push_back(192);
    dad.push_back(0);
    writeDad(dad);
    ASSERT_TRUE(convert());
    EXPECT_EQ(dataLines(fileLines(QStringLiteral("DAT"))).size(), 4);
    EXPECT_EQ(ConversionResults().MeasurementsRead, 4);
}
} // namespace
