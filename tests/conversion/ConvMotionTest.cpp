// The conversion pass and driver end to end for the 3-axis recorders: model 19 (Kvo magnetic)
// with the constants of model 2's golden fixture in its MID image (temperature -10 + code / 32,
// pressure code / 512 bar, reference 20 °C), field reference 50000 nT at register 510, start
// 01.05.24 12:00:00, one minute delay, 60 s interval.
//
// Record: (T1, P) = (960, 1280) -> 20.00 °C, 2.500 bar; a level accelerometer (16384, 16384,
// 26384 on ranges 6384..26384: a = (0, 0, 1) g -> angles 0, 0, 90); magnetometer words 0x01E0,
// 0xFE98, 0xFD44 on origins 2048, spans 2000 (firmware 5: signed axes) -> heading 323, sector
// (eight) "315", inclination 49, field 46097.6 nT (see Accel3dRecordsTest for the arithmetic).
#include "conversion/Conv.h"
#include "core/EditionNames.h"
#include "core/RecorderBase.h"
#include "core/UnitSettings.h"

#include "MotionFixtures.h"
#include "conversion/ConversionOutputs.h"
#include "conversion/ConversionReport.h"
#include "conversion/ConversionSettings.h"
#include "core/CurrentLogger.h"
#include "core/Formatting.h"
#include "recorder/IdDecoding.h"
#include "core/LoggerType.h"
#include "link/Delay.h"
#include "recorder/CalibRanges.h"
#include "operations/Connect.h"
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
#include "recorder/Recorder.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <gtest/gtest.h>

#include <map>
#include <vector>

// Runs whole conversions of small hand-built raw files in a temporary folder and compares the text
// outputs, report and message boxes with values worked out beforehand. The fixture puts the
// program-wide logger, recorder and settings into a known state. A test then writes a DAD file,
// calls convert and reads the results back through fileLines, or compares whole folders with
// snapshot. The recorder has to be chosen before a file is written, because the file names are
// built from the recorder's name.
static void PrintTo(const QString& S, std::ostream* Os) {
    *Os << '"' << S.toStdString() << '"';
}

namespace {

TDateTime writingTime() {
    return EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
}

// Puts the low byte first, as the raw records need it: 0xFE98 becomes 0x98, 0xFE.
std::vector<uint8_t> words(std::initializer_list<uint16_t> W) {
    std::vector<uint8_t> b;
    for (uint16_t w : W) {
        b.push_back(static_cast<uint8_t>(w & 0xFF));
        b.push_back(static_cast<uint8_t>(w >> 8));
    }
    return b;
}

// (T1, P) = (960, 1280), the level accelerometer, the magnetometer words.
std::vector<uint8_t> magneticRecord() {
    // 960 is 0x3C0 and 1280 is 0x500: the low bytes are 192 and 0, and the third byte joins the
    // high nibbles with the pressure on top, 0x53 = 83. With the six words that follow, a record
    // is 15 bytes long.
    std::vector<uint8_t> r{192, 0, 83};
    for (const auto& part : {words({16384, 16384, 26384}), words({0x01E0, 0xFE98, 0xFD44})})
        r.insert(r.end(), part.begin(), part.end());
    return r;
}

// Builds the memory image that the schedule and constants are read from. The tests assign it to
// both recorder images, so a test that damages one must do so after useRecorder.
std::vector<uint8_t> fixtureImage(TLoggerType Model) {
    ImageBuilder b = ImageBuilder::ForModel(Model);
    b.Byte(18, 1).Byte(19, 5).Byte(20, 24).Byte(21, 0).Byte(22, 0).Byte(23, 12);
    b.Word(43, 3);
    b.Byte(62, 0).Byte(63, 0).Byte(64, 1).Byte(65, 0);
    b.Byte(66, 0).Byte(67, 0).Byte(68, 0).Byte(69, 1).Byte(70, 0).Word(71, 100);
    b.Byte(115, 1);
    // Each set has six coefficients, lowest power first: -10 + 960 * 0.03125 = 20 °C here, and
    // 1280 * 0.001953125 = 2.5 bar in the next set. The set at 260 has only its constant 960, so
    // the reference temperature is 20 °C whatever the pressure code is.
    b.Exts(140, {-10.0L, 0.03125L, 0, 0, 0, 0});
    b.Exts(200, {0, 0.001953125L, 0, 0, 0, 0});
    b.Exts(260, {960.0L, 0, 0, 0, 0, 0});
    b.Word(510, 50000);
    return b.Take();
}

QStringList lines(const QByteArray& Bytes) {
    QStringList l = Cp1252::toUnicode(Bytes).split(QStringLiteral("\r\n"));
    // The line end after the last line makes split return one empty string too many. Only that one
    // is dropped, so other blank lines still count in comparisons.
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

QStringList dataLines(const QStringList& All) {
    QStringList d;
    for (const QString& l : All)
        if (!l.startsWith(u'#'))
            d << l;
    return d;
}

class ConvMotionTest : public ::testing::Test {
public:
    void SetUp() override {
        ResetConversionState();
        SetNowFunction(writingTime);
        EditionIndex = 2;
        // Has to come before useRecorder, which works on CurrentLogger.
        CreateCurrentLogger(AllModels());
        useRecorder(KvoMagneticNr, 5);
        // The second number is the count of decimals, which the expected rows depend on: "20.00"
        // for temperature, "2.500" for pressure and "90.00" for angles.
        TempUnitSetting = {0, 2};
        PressUnitSetting = {0, 3};
        AngleUnitSetting = {1, 2};
        DataFileFormatSettings() = TDataFileFormatSettings{1, 0, 0, 0, 0, 0};
        ApplyDateTimeFormat();
        motionfixture::MotionRecordsTest::useThreeAxisRanges();
        CurrentRecorder().MagBinTempCorrection = true;
        ConversionSettings().MotionSettings.MagTempCorrectionOn = false;
        presenter = RecordingPresenter::Install();
        wait = FakeWaitSink::Install();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { ResetConversionState(); }

    // Can be called again after SetUp to change the model. It replaces both images with fresh
    // ones, so changes to an image must follow it.
    static void useRecorder(TLoggerType Model, uint8_t Firmware) {
        CurrentLogger->SetLoggerType(Model);
        CurrentLogger->Firmware = Firmware;
        CurrentLogger->SetSerialNumber(123);
        CurrentLogger->SetSequenceNumber(3);
        // The name depends on the model and serial number set above, and path reads it: model 19
        // with serial 123 gives "J0123", so its files are called 3J0123.
        CurrentLogger->UpdateRecorderName();
        ResizeMemoryImages(Model);
        CurrentRecorder().MidSequenceText = QStringLiteral("3");
        CurrentRecorder().MidImage = fixtureImage(Model);
        CurrentRecorder().RidImage = CurrentRecorder().MidImage;
    }

    // Follows the current recorder, so the same extension names another file once useRecorder has
    // picked another model.
    QString path(const QString& Ext) const {
        return dir.filePath(QStringLiteral("3") + CurrentLogger->RecorderName + u'.' + Ext);
    }
    void writeDad(const std::vector<uint8_t>& Bytes) const {
        ASSERT_TRUE(RawFileBuilder::WriteBytes(path(QStringLiteral("DAD")), Bytes));
    }
    QStringList fileLines(const QString& Ext) const { return lines(ReadFileBytes(path(Ext))); }

    // The MID name only tells the conversion where its files are and what they are called: the
    // tests write no such file, and the constants come from the recorder's image. The out-of-range
    // records start empty on each call, so nothing carries over from an earlier conversion, and
    // they stay in oor for the report.
    bool convert(TConvertDataArgs Args = {}) {
        Args.MeasurementFileName = path(QStringLiteral("MID"));
        oor = TConversionOorRecords{};
        return ConvertData(CurrentRecorder(), Args, oor);
    }

    // Keeps names and contents, so two equal snapshots mean that no file was added, removed or
    // changed, and that no temporary was left behind.
    std::map<QString, QByteArray> snapshot() const {
        std::map<QString, QByteArray> m;
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files))
            m[name] = ReadFileBytes(dir.filePath(name));
        return m;
    }

    QTemporaryDir dir;
    TConversionOorRecords oor;
    std::shared_ptr<RecordingPresenter> presenter;
    std::shared_ptr<FakeWaitSink> wait;
};

} // namespace

TEST_F(ConvMotionTest, MagneticRecorderOutputs) {
    // Two equal records: the rows may differ in number and time only, one interval of 60 s apart.
    std::vector<uint8_t> raw = magneticRecord();
    const auto second = magneticRecord();
    raw.insert(raw.end(), second.begin(), second.end());
    writeDad(raw);
    ASSERT_TRUE(convert());
    EXPECT_EQ(presenter->CallCount(), 0u);

    const QString t1 = QStringLiteral("1\t01.05.24 12:01:00");
    const QString t2 = QStringLiteral("2\t01.05.24 12:02:00");
    // The field has a fraction above one half. This file cuts it to 46097, while the MAG file
    // below rounds it to 46098.
    EXPECT_EQ(dataLines(fileLines("DAT")),
              (QStringList{t1 + "\t20.00\t2.500\t0.00\t0.00\t90.00\t323\t315\t49\t46097",
                           t2 + "\t20.00\t2.500\t0.00\t0.00\t90.00\t323\t315\t49\t46097"}));
    // The last three codes are the origin 2048 plus the signed words: 2048 + 480 = 2528, 2048 -
    // 360 = 1688, 2048 - 700 = 1348. Reading with value gives an empty string for a missing row,
    // so the comparison fails instead of going out of bounds.
    EXPECT_EQ(dataLines(fileLines("DAB")).value(0),
              t1 + "\t960\t1280\t16384\t16384\t26384\t2528\t1688\t1348");
    // The same 1 g appears in thousandths and in ten-thousandths, first as the resultants and then
    // as the axes. The ACC file writes it as 9.82.
    EXPECT_EQ(dataLines(fileLines("TNR")).value(0), t1 + "\t1000\t10000\t0\t0\t1000\t0\t0\t10000");
    EXPECT_EQ(dataLines(fileLines("ACC")).value(0), t1 + "\t9.82\t0.00\t0.00\t9.82");
    // Half the span of 2000 is 1000 units, so the axes read 480, 360 and 700, and the resultant is
    // sqrt(480² + 360² + 700²) = 921.95, written as 922.
    EXPECT_EQ(dataLines(fileLines("MNR")).value(1), t2 + "\t922\t922\t480\t360\t700\t480\t360\t700");
    // The horizontal part is sqrt(480² + 360²) = 600. The MAG file scales by the reference field:
    // 480 / 1000 * 50000 = 24000.
    EXPECT_EQ(dataLines(fileLines("MHN")).value(0), t1 + "\t600\t480\t360");
    EXPECT_EQ(dataLines(fileLines("MAG")).value(0), t1 + "\t46098\t24000\t18000\t35000");
    // The corrected magnetic differences: the file (the recorder has the correction and the user
    // chose it), no lines (the correction is off for this run); no acceleration file.
    EXPECT_TRUE(QFile::exists(path("BMD")));
    EXPECT_TRUE(dataLines(fileLines("BMD")).isEmpty());
    EXPECT_FALSE(QFile::exists(path("BAD")));

    // The angle file, committed with the others.
    const QStringList a90 = fileLines("A90");
    // 18 header lines and two rows. The size is asserted first because the fixed indexes below
    // would otherwise run past the end.
    ASSERT_EQ(a90.size(), 20);
    EXPECT_EQ(a90[1], QStringLiteral("#1\tRecorder:\t3J0123"));
    EXPECT_EQ(a90[18], QStringLiteral("1\t01.05.24 12:01:00\t0\t0\t90\t0\t0\t90\t90\t90"));
    EXPECT_EQ(a90[19].section('\t', 0, 1), QStringLiteral("2\t01.05.24 12:02:00"));
    const QStringList temporaries = QDir(dir.path()).entryList(QStringList{"*.A90.*"}, QDir::Files);
    EXPECT_TRUE(temporaries.isEmpty()) << temporaries.join(' ').toStdString();
}

TEST_F(ConvMotionTest, ReportHasTheAngleAndThreeAxisBlocks) {
    writeDad(magneticRecord());
    // The conversion has to come first: the report is made from the DAT file, the out-of-range
    // records and the results it leaves.
    ASSERT_TRUE(convert());
    TConvertDataArgs args;
    args.MeasurementFileName = path("MID");
    ASSERT_TRUE(CreateConversionReport(CurrentRecorder(), path("DAT"), args, oor, nullptr));
    const QStringList cit = fileLines("CIT");
    const auto has = [&cit](const QString& l) { return cit.contains(l); };
    EXPECT_TRUE(has(QStringLiteral(" Angle unit: deg.(°)")));
    EXPECT_TRUE(has(QStringLiteral(" Angle numb. of decimals : 2")));
    EXPECT_TRUE(has(QStringLiteral(" No Angle offset adjustment")));
    EXPECT_TRUE(has(QStringLiteral(" Compass Heading unit           : deg.(°)")));
    EXPECT_TRUE(has(QStringLiteral(" No declination adjustment      :")));
    EXPECT_TRUE(has(QStringLiteral(" (X,Y) decimal limits used:")));
    EXPECT_TRUE(has(QStringLiteral(" X:      Min - Max / Origo      : 6384 - 26384 / 16384")));
    EXPECT_TRUE(has(QStringLiteral(" (U,V,W) decimal limits used:")));
    // The limits are the origin plus and minus half the span: 2048 - 1000 and 2048 + 1000.
    EXPECT_TRUE(has(QStringLiteral(" W:      Min - Max / Origo      : 1048 - 3048 / 2048")));
    // The angle block comes before the formats.
    EXPECT_LT(cit.indexOf(QStringLiteral(" Angle unit: deg.(°)")),
              cit.indexOf(QStringLiteral(" Decimal point                  : . (dot)")));
    // The Z angle keeps its own statistics row; the inclination has the row of channel 8.
    QString zRow, inclinationRow;
    for (const QString& l : cit) {
        // Takes the first matching line only, so a later line with the same label cannot replace
        // it.
        if (l.startsWith(QStringLiteral(" Tilt-Z")) && zRow.isEmpty())
            zRow = l;
        if (l.startsWith(QStringLiteral(" Inclination")) && inclinationRow.isEmpty())
            inclinationRow = l;
    }
    EXPECT_TRUE(zRow.contains(QStringLiteral("90.0"))) << zRow.toStdString();
    EXPECT_FALSE(zRow.contains(QStringLiteral("49"))) << zRow.toStdString();
    EXPECT_TRUE(inclinationRow.contains(QStringLiteral("49"))) << inclinationRow.toStdString();
}

// Which magnetic sets are loaded and which corrected-difference files are made: a corrupt
// first magnetic set shows whether the sets were loaded (the box, and no file replaced).
TEST_F(ConvMotionTest, SetUpByModelCorrectionsAndChoices) {
    struct Case {
        TLoggerType Model;
        // What the recorder supports (Bin) and what the user chose (Choice), for the magnetic and
        // the acceleration correction.
        bool MagBin, MagChoice, AccBin, AccChoice;
        // The expected outcome: whether the magnetic sets are loaded, and whether the BMD and BAD
        // files are made.
        bool Loads, Bmd, Bad;
    };
    // For model 19 the sets are loaded when MagBin is on, BMD needs MagBin and MagChoice, and BAD
    // needs AccBin and AccChoice. Model 20 loads the sets and makes BMD with both flags and
    // choices off, and makes BAD with the choices on although AccBin is off.
    const std::vector<Case> cases{
        {KvoMagneticNr, false, true, false, true, false, false, false},
        {KvoMagneticNr, true, true, false, true, true, true, false},
        {KvoMagneticNr, true, false, true, false, true, false, false},
        {KvoMagneticNr, false, false, true, true, false, false, true},
        {KvoOrsoltNr, false, false, false, false, true, true, false},
        {KvoOrsoltNr, false, true, false, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("model %1 bin %2 choice %3 acc %4 %5")
                         .arg(int(c.Model))
                         .arg(c.MagBin)
                         .arg(c.MagChoice)
                         .arg(c.AccBin)
                         .arg(c.AccChoice)
                         .toStdString());
        // Each case needs the fixture's starting state, but the loop runs inside one test, so the
        // reset is done by hand. The temporary folder belongs to the fixture object and survives
        // this, hence the clearing below: a BMD or BAD file of the previous case would spoil the
        // existence checks.
        TearDown();
        SetUp();
        QDir(dir.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir.path()));
        useRecorder(c.Model, 5);
        // SetUp turned this on, so it has to be set for each case after SetUp has run.
        CurrentRecorder().MagBinTempCorrection = c.MagBin;
        CurrentRecorder().AccBinTempCorrection = c.AccBin;
        ConversionSettings().MotionSettings.MagTempCorrectionChoice = c.MagChoice;
        ConversionSettings().MotionSettings.AccTempCorrectionChoice = c.AccChoice;
        writeDad(magneticRecord());
        ASSERT_TRUE(convert());
        EXPECT_EQ(QFile::exists(path("BMD")), c.Bmd);
        EXPECT_EQ(QFile::exists(path("BAD")), c.Bad);
        if (c.Bad) {
            EXPECT_TRUE(dataLines(fileLines("BAD")).isEmpty());
        }

        // The same with a corrupt first magnetic set.
        const auto before = snapshot();
        CurrentRecorder().MidImage = fixtureImage(c.Model);
        std::vector<uint8_t>& image = CurrentRecorder().MidImage;
        const auto nan = ImageBuilder::NaNPattern();
        std::copy(nan.begin(), nan.end(), image.begin() + 360); // c1 of the set at 360
        const size_t boxes = presenter->CallCount();
        // The damaged constant stops the conversion only if the set is read, so success here
        // proves that the sets were not loaded.
        EXPECT_EQ(convert(), !c.Loads);
        if (c.Loads) {
            // Asserted rather than expected, because back needs at least one recorded call.
            ASSERT_EQ(presenter->CallCount(), boxes + 1);
            EXPECT_EQ(presenter->Calls().back().Caption, QStringLiteral("Conversion Error"));
            EXPECT_EQ(presenter->Calls().back().Text,
                      QStringLiteral("The calibration constants in the sequence file\rare erronous."));
            EXPECT_EQ(snapshot(), before);
        }
    }
}

// The angle file goes with the other outputs: a cancelled conversion keeps the earlier one,
// a file that cannot be made is the commit's "File handle error".
TEST_F(ConvMotionTest, AngleFileCommittedWithThePass) {
    // Model 17 (no magnetometer): 9-byte records, 5001 of them inside the first memory bank,
    // so that the conversion reaches its first progress step (where a cancel is seen).
    useRecorder(KvoTiltNr, 4);
    std::vector<uint8_t> raw;
    for (int i = 0; i < 5001; ++i) {
        // The last six bytes are the accelerometer words, low byte first: 0 + 64 * 256 = 16384
        // twice, then 16 + 103 * 256 = 26384. 5001 records make 45009 bytes.
        const std::vector<uint8_t> r{192, 0, 83, 0, 64, 0, 64, 16, 103};
        raw.insert(raw.end(), r.begin(), r.end());
    }
    writeDad(raw);
    ASSERT_TRUE(convert());
    const QByteArray a90 = ReadFileBytes(path("A90"));
    // Without an angle file in the first snapshot, the comparisons below would say nothing about
    // keeping it.
    ASSERT_FALSE(a90.isEmpty());
    const auto before = snapshot();

    Delay.SetAborted(true);
    EXPECT_FALSE(convert());
    // The flag is shared by the whole program. Left set, it would end the next conversion as a
    // cancel before the failing output is reached.
    Delay.SetAborted(false);
    EXPECT_EQ(snapshot(), before);

    // Returning false makes the step fail. Only the creation of the angle file is refused, so the
    // unchanged snapshot shows that one failing output holds back all the others.
    SetOutputFaultHook([](TOutputStage s, const QString& target) {
        return !(s == TOutputStage::Create && target.endsWith(QStringLiteral(".A90")));
    });
    const size_t boxes = presenter->CallCount();
    EXPECT_FALSE(convert());
    EXPECT_EQ(snapshot(), before);
    ASSERT_EQ(presenter->CallCount(), boxes + 1);
    EXPECT_EQ(presenter->Calls().back().Caption, QStringLiteral("File handle error"));
}
