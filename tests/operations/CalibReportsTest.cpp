/*
 * Writes the calibration reports of a chosen recorder into a temporary folder and checks the two
 * resulting files, the .RCI text and the .CAT list of constants. A test selects the model,
 * firmware and serial number, fills the register image or the calibration slots, calls the writer
 * and reads the files back, comparing them with stored fixtures, full line lists or selected
 * lines. The recorder, its images and the format settings are global, so they are reset around
 * each test and between cases that change models. The order matters: selecting the model comes
 * first because it sets up the images and the file name, then the image, then any slot values.
 */
#include "core/GlobalVariablesReset.h"
#include "core/LoggerType.h"
#include "core/RecorderBase.h"
#include "operations/CalibReports.h"
#include "platform/Extended.h"

#include "conversion/CalibrationConstants.h"
#include "conversion/ConversionSettings.h"
#include "core/CurrentLogger.h"
#include "core/Formatting.h"
#include "core/SequenceServices.h"
#include "recorder/CalibRanges.h"
#include "operations/Connect.h"
#include "recorder/MemoryImages.h"
#include "platform/DateTime.h"
#include "support/AllModels.h"
#include "support/FakeShell.h"
#include "support/ImageBuilder.h"
#include "support/RecordingPresenter.h"
#include "support/TestFiles.h"
#include "recorder/Recorder.h"
#include "conversion/RidCalibration.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

namespace {

// Latin-1 decoding turns each byte into one character, so an expected "°" matches the single byte
// 0xB0 in the report. Blank lines inside the text are kept, because the exact comparisons count
// them.
QStringList lines(const QByteArray& text) {
    QStringList l = QString::fromLatin1(text).split(QStringLiteral("\r\n"));
    // Text ending in CR LF splits into one empty element too many, and only that one is dropped:
    // "a\r\nb\r\n" gives {"a", "b"}. Empty text gives an empty list, so a .CAT line count is the
    // number of constants.
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

// Fills the places from index 0 and leaves the rest at zero, so coeffs({20}) is a polynomial with
// the constant value 20. The index is not checked: the list must not be longer than TCalibCoeffs.
TCalibCoeffs coeffs(std::initializer_list<Extended> values) {
    TCalibCoeffs c{};
    std::size_t i = 0;
    for (Extended v : values)
        c[i++] = v;
    return c;
}

// The header every report of these tests starts with (see the model-2 fixture).
QStringList header(const QString& rciPath, const QString& type, const QString& name, const QString& serial) {
    // The values mirror headerRegisters() and the fixed clock of SetUp(). The production number
    // joins register 2 as "3", register 3 in hexadecimal as "1A" and the serial code, so serial
    // "0007" gives 31A0007. Calibration register 15 holds 23 and is reported as 2.
    return {"\tFilename: " + rciPath,
            "\tPantrell (test)",
            "\tFile creation Date & Time: 2024-03-05 14:07:09",
            "\tRecorder type              : " + type,
            "\tRecorder number            : " + name,
            "\tProduction number          : 31A" + serial,
            "\tProduction date [dd:mm:yy] : 15:03:21",
            "\tCalibration number         : 2",
            "\tCalibration date[dd:mm:yy] : 01:02:24"};
}

// Header registers of every test image: production number 3 / 0x1A, production date
// 15.03.21, calibration date 01.02.24, calibration number 23.
void headerRegisters(ImageBuilder& b) {
    // header() expects exactly these values, so the two functions must be changed together. Tests
    // that compare the whole header need this call before the image is taken from the builder.
    b.Byte(2, 3).Byte(3, 0x1A).Byte(6, 15).Byte(7, 3).Byte(8, 21);
    b.Byte(12, 1).Byte(13, 2).Byte(14, 24).Byte(15, 23);
}

// Fixture giving each test its own folder, a fixed time, a presenter that records messages, and
// clean global state. The helpers work on the one current recorder, so a test handles its cases
// one after another.
class CalibReportsTest : public ::testing::Test {
protected:
    // The decimal separator is set after resetAll(), which resets the data file format as well.
    // The fixed time is the creation time that header() and the stored fixtures contain; with the
    // real clock no exact comparison could hold.
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, so nothing is written under an
        // invalid path.
        ASSERT_TRUE(dir.isValid());
        resetAll();
        presenter = RecordingPresenter::Install();
        shell.dataPath = dir.path() + "/";
        SetNowFunction([] { return EncodeDateTime(2024, 3, 5, 14, 7, 9, 0); });
        setDecimal(u'.');
    }
    // The clock and the presenter are process-wide and are not covered by resetAll(), so they are
    // put back separately; otherwise the next test in the same process would inherit them.
    void TearDown() override {
        ResetNowFunction();
        ResetMessagePresenter();
        resetAll();
    }
    // Also called between the cases of one test. It does not touch the folder, the clock or the
    // presenter: reports written by an earlier case stay on disk until a case with the same
    // recorder name replaces them.
    static void resetAll() {
        ResetCurrentLogger();
        ResetGlobalVariables();
        ResetMemoryImages();
        ResetConversionSettings();
        ResetCalibRanges();
        ResetSequenceServices();
        ResetDataFileFormat();
        ResetConnect();
    }

    // A fresh state with "." as the decimal separator.
    static void fresh() {
        // The reset has to come first, since it would undo the separator.
        resetAll();
        setDecimal(u'.');
    }

    // DP is 1 for "." and 0 for any other character. Changing the setting is not enough on its
    // own; the format is applied again so that the following report uses it, as in "-12,5" for
    // -12.5.
    static void setDecimal(QChar separator) {
        DataFileFormatSettings().DP = separator == u'.' ? 1 : 0;
        ApplyDateTimeFormat();
    }

    // The current recorder, its empty ID image and RidBase.
    void useModel(TLoggerType model, uint8_t firmware, uint16_t serial) {
        // The type, firmware and serial number are set before the name is updated, because the
        // file base is built from that name: KvoBrivoNr with serial 123 gives <folder>/M0123, to
        // which the writer's ".RCI" and ".CAT" are added. Slots and image registers have to be
        // filled after this call.
        CreateCurrentLogger(AllModels());
        CurrentLogger->SetLoggerType(model);
        CurrentLogger->Firmware = firmware;
        CurrentLogger->SetSerialNumber(serial);
        CurrentLogger->UpdateRecorderName();
        ResizeMemoryImages(model);
        CurrentRecorder().RidBase = dir.path() + "/" + CurrentLogger->RecorderName;
    }

    // The report prints its own file name as an absolute path, so the expected header needs the
    // same form.
    QString rciPath() const { return QFileInfo(CurrentRecorder().RidBase + ".RCI").absoluteFilePath(); }
    QStringList rci() const { return lines(ReadFileBytes(CurrentRecorder().RidBase + ".RCI")); }
    QStringList cat() const { return lines(ReadFileBytes(CurrentRecorder().RidBase + ".CAT")); }

    // The fixtures hold @DIR@ where the report prints its folder, because the temporary folder
    // differs from run to run. The comparison stays byte for byte, line ends included.
    QByteArray golden(const QString& name) const {
        QByteArray g = ReadFileBytes(QStringLiteral(PANTRELL_TEST_DATA "/") + name);
        return g.replace("@DIR@", QFileInfo(dir.path()).absoluteFilePath().toLatin1());
    }

    // The model-2 recorder of the fixtures (see tests/data/README), calibrated from its image.
    void model2(bool connectedVariant, uint8_t variantIndex, uint16_t ambient = 1013, uint8_t sensorCode = 3,
                uint8_t firmware = 16) {
        // The variant is set on the logger that useModel() has just created, so it cannot be set
        // earlier. The coefficient sets start at 140, 200 and 260: 60 registers apart, room for
        // six values of ten bytes. Pair12 takes the maximum first and packs two 12-bit numbers
        // into three registers, hence 133 and 136. The calibration is loaded last because it reads
        // the finished image.
        useModel(KvoBrivoNr, firmware, 123);
        CurrentLogger->ConnectedTVariant = connectedVariant;
        CurrentRecorder().VariantIndex = variantIndex;
        ImageBuilder b = ImageBuilder::ForModel(KvoBrivoNr);
        headerRegisters(b);
        b.Word(40, ambient).Byte(139, sensorCode);
        b.Exts(140, {45.5L, -0.0125L, 1e-6L, -2.5e-10L, 0, 0});
        b.Exts(200, {-0.5L, 0.0055L, 2.5e-8L, 0, 0, 0});
        b.Exts(260, {2000, 0.00035L, -1.5e-8L, 7.25e-12L, 0, 0});
        b.Pair12(136, 3000, 1000).Pair12(133, 3600, 400);
        CurrentRecorder().RidImage = b.Take();
        LoadRidCalibration();
    }

    QString lineStartingWith(const QString& prefix) const {
        for (const QString& l : rci())
            if (l.startsWith(prefix))
                return l;
        return "<none>";
    }

    // Removed with its contents when the fixture object goes; GoogleTest builds a new fixture for
    // each test, so no test sees another's reports.
    QTemporaryDir dir;
    FakeShell shell;
    // Kept so that a test can ask afterwards how many messages were presented.
    std::shared_ptr<RecordingPresenter> presenter;
};

// --- Model 2 against the hand-written fixtures ------------------------------------------------

TEST_F(CalibReportsTest, Model2AndItsVariantsMatchTheirFixtures) {
    // The comma case uses the same recorder as the first one and differs only in the separator,
    // while the P and T cases differ only in the connected variant and its index.
    struct Case {
        const char* fixture;
        bool connectedVariant;
        uint8_t variantIndex;
        QChar decimal;
    };
    const Case cases[] = {
        {"calreport-model2", false, 0, u'.'},
        {"calreport-model2-comma", false, 0, u','},
        {"calreport-model2-P", true, 2, u'.'},
        {"calreport-model2-T", true, 1, u'.'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        // Not fresh(), since each case brings its own separator. It must be set before the reports
        // are written and after the reset.
        resetAll();
        setDecimal(c.decimal);
        model2(c.connectedVariant, c.variantIndex);
        ASSERT_TRUE(WriteCalibReports()) << CalibReportsErrorText().toStdString();
        // All four cases write to the same M0123 files, so each result has to be compared before
        // the next case overwrites it.
        EXPECT_EQ(ReadFileBytes(CurrentRecorder().RidBase + ".RCI"), golden(QString(c.fixture) + ".RCI"));
        EXPECT_EQ(ReadFileBytes(CurrentRecorder().RidBase + ".CAT"), golden(QString(c.fixture) + ".CAT"));
        EXPECT_TRUE(CalibReportsErrorText().isEmpty());
    }
    // Writing reports successfully must not put any message in front of the user.
    EXPECT_EQ(presenter->CallCount(), 0u);
}

TEST_F(CalibReportsTest, AmbientPressureOutsideItsRangePrints1000) {
    // Both limits belong to the accepted range: 700 and 1500 print as themselves, while 699 and
    // 1501 fall back to 1000, as does a register holding 0.
    const std::pair<uint16_t, const char*> cases[] = {{0, "1000"},    {699, "1000"},  {700, "700"},
                                                      {1013, "1013"}, {1500, "1500"}, {1501, "1000"},
                                                      {1600, "1000"}};
    for (const auto& [value, shown] : cases) {
        SCOPED_TRACE(value);
        model2(false, 0, value);
        ASSERT_TRUE(WriteRciCatFiles());
        EXPECT_EQ(lineStartingWith("\tAmbient pressure (mBar): "),
                  QString("\tAmbient pressure (mBar): ") + shown);
    }
}

TEST_F(CalibReportsTest, PressureSensorLinesOnlyForAKnownCode) {
    // One case sets the sensor code in the ID image and, if wanted, another in the backup image,
    // and names the code that must win.
    struct Case {
        uint8_t ridCode;
        uint8_t firmware;
        int rbdCode;           // -1: no backup image loaded
        const char* tolerance; // nullptr: no sensor lines
        int shownCode;
    };
    // The codes 1 to 6 select a tolerance, for example 1 gives "0 - 5" and 6 gives "0 - 84". A
    // loaded backup image decides even when its code is 0: the last case prints no sensor lines
    // although the ID image holds the valid code 3.
    const Case cases[] = {
        {1, 16, -1, "5", 1},     {6, 16, -1, "84", 6},
        {0, 16, -1, nullptr, 0}, {7, 16, -1, nullptr, 0}, // beyond the model's six codes
        {3, 13, -1, nullptr, 0}, // firmware below the one that keeps the code in the ID memory
        {3, 13, 2, "7", 2},      // the backup image has it whatever the firmware
        {3, 16, 5, "80", 5},     // and goes first when loaded
        {3, 16, 0, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << int(c.ridCode) << " fw " << int(c.firmware) << " rbd " << c.rbdCode);
        model2(false, 0, 1013, c.ridCode, c.firmware);
        // The backup image is used only once RbdLoaded is set, so the -1 cases leave both alone
        // and the code can come from the ID image alone.
        if (c.rbdCode >= 0) {
            CurrentRecorder().RbdImage = ImageBuilder::ForModel(KvoBrivoNr).Byte(139, static_cast<uint8_t>(c.rbdCode)).Take();
            CurrentRecorder().RbdLoaded = true;
        }
        ASSERT_TRUE(WriteRciCatFiles());
        if (c.tolerance) {
            EXPECT_EQ(lineStartingWith("\tPressure Sensor Type: "),
                      QString("\tPressure Sensor Type: %1").arg(c.shownCode));
            EXPECT_EQ(lineStartingWith("\tMax pressure tolerance(Bar):"),
                      QString("\tMax pressure tolerance(Bar):0 - ") + c.tolerance);
        } else {
            // The whole report is searched rather than one line prefix, so the text may not turn
            // up in any other place either. The report is added to the failure message.
            EXPECT_FALSE(rci().join("\n").contains("Pressure Sensor Type")) << rci().join("\n").toStdString();
            EXPECT_FALSE(rci().join("\n").contains("tolerance"));
        }
        // The loop does not reset the global state, so a backup image left loaded would decide the
        // next case too.
        CurrentRecorder().RbdLoaded = false;
        CurrentRecorder().RbdImage.clear();
    }
}

TEST_F(CalibReportsTest, PressureBlockFromTheBackupImageSaysSo) {
    model2(false, 0);
    // No valid pressure range in the ID memory: the backup image's is reported, and its heading says so.
    ImageBuilder b = ImageBuilder::ForModel(KvoBrivoNr);
    // The same range as in the ID image, 400 to 3600, so the figures stay the same and only the
    // source named in the heading changes.
    b.Pair12(133, 3600, 400);
    CurrentRecorder().RbdImage = b.Take();
    CurrentRecorder().RbdLoaded = true;
    // The three registers are the packed 12-bit pair at 133; zeroing them makes both limits 0,
    // which is no valid range. The coefficients were already loaded by model2() and still give the
    // pressures below.
    CurrentRecorder().RidImage[133] = CurrentRecorder().RidImage[134] = CurrentRecorder().RidImage[135] = 0;
    ASSERT_TRUE(WriteRciCatFiles());
    const QStringList l = rci();
    // indexOf gives -1 for a missing heading, and the assertion stops the test before that index
    // is used.
    const auto at = l.indexOf("\tPressure Calibration range (RBD-file):");
    ASSERT_GT(at, 0);
    // The line after the heading holds the column titles, hence at + 2. At 400 the polynomial
    // gives -0.5 + 2.2 + 0.004 = 1.704 bar, at 3600 -0.5 + 19.8 + 0.324 = 19.624 bar. The
    // difference of 17.92 bar over 3200 steps is 5.6, shown as 6 mbar; the 61 mm follow from the
    // rounded 6 x 10.2.
    EXPECT_EQ(l.mid(at + 2, 3),
              (QStringList{"\t\tMin:\t 400        1.70      17.4", "\t\tMax:\t3600        19.6       200",
                           "\t\tAve.resol.: 6(mbar)  61(mm)"}));
}

// --- Resolution rules ---------------------------------------------------------------------------

TEST_F(CalibReportsTest, TemperatureResolutionRules) {
    // Model 1 below firmware 2 has both a temperature and a Ti block (the general writer).
    struct Case {
        // The binary minimum and maximum, then the temperature at each. The temperature may fall
        // as the count rises, as in the first case; the resolution is positive all the same.
        TCalRange range;
        const char* minLine;
        const char* maxLine;
        // The two blocks differ only for a very fine resolution: 20 degrees over 40000 steps are
        // 0.5 m°C, which Ti rounds to 0 and the temperature block raises to 1. The m°F figure is
        // 1.8 times the m°C figure already rounded, so 1 gives 2 and 0 gives 0.
        const char* temperatureResolution;
        const char* tiResolution;
    };
    const Case cases[] = {
        // 20 degrees over 4000 steps: 5 m°C, round(9.0) = 9 m°F.
        {{100, 4100, 30, 10},
         "\t\tMin:\t 100       30 /   86",
         "\t\tMax:\t4100       10 /   50",
         "\t\tAve.resol.: 5(m°C) / 9(m°F)",
         "\t\tAve.resol.: 5(m°C) / 9(m°F)"},
        // Over 40000 steps the temperature block shows its minimum 1 (round(1.8) = 2 m°F), Ti 0.
        {{1000, 41000, -5, 15},
         "\t\tMin:\t1000       -5 /   23",
         "\t\tMax:\t41000       15 /   59",
         "\t\tAve.resol.: 1(m°C) / 2(m°F)",
         "\t\tAve.resol.: 0(m°C) / 0(m°F)"},
        // An empty binary range gives 0 in both.
        {{2000, 2000, 12, 12},
         "\t\tMin:\t2000       12 /   54",
         "\t\tMax:\t2000       12 /   54",
         "\t\tAve.resol.: 0(m°C) / 0(m°F)",
         "\t\tAve.resol.: 0(m°C) / 0(m°F)"},
        // 7 degrees over 1000 steps: 7 m°C, round(12.6) = 13 m°F; -17 °C: round(-30.6) + 32 = 1 °F.
        {{1000, 2000, -17, -10},
         "\t\tMin:\t1000      -17 /    1",
         "\t\tMax:\t2000      -10 /   14",
         "\t\tAve.resol.: 7(m°C) / 13(m°F)",
         "\t\tAve.resol.: 7(m°C) / 13(m°F)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.temperatureResolution);
        fresh();
        useModel(MoorlinGTnr, 1, 55);
        // Both blocks get the same range directly, without an image, so that any difference
        // between their lines comes from the rules of the writer.
        CurrentRecorder().TempCalRange = c.range;
        CurrentRecorder().TiCalRange = c.range;
        // With the other coefficients zero the Ti polynomial is 20 at any count, which gives the
        // reference of 20.00 checked at the end.
        CurrentRecorder().CalibSlots.TiCoeffs = coeffs({20});
        ASSERT_TRUE(WriteCalibReports());
        const QStringList l = rci();
        QStringList resolutions;
        QStringList minMax;
        for (const QString& s : l) {
            // The pressure block has resolution lines with the same start; the unit keeps them
            // out. In the same way " / " below picks the °C / °F pairs from the other minimum and
            // maximum lines.
            if (s.startsWith("\t\tAve.resol.: ") && s.contains("m°C"))
                resolutions << s;
            if ((s.startsWith("\t\tMin:") || s.startsWith("\t\tMax:")) && s.contains(" / "))
                minMax << s;
        }
        // The order counts: the temperature block comes before the Ti block.
        EXPECT_EQ(resolutions, (QStringList{c.temperatureResolution, c.tiResolution}));
        EXPECT_EQ(minMax, (QStringList{c.minLine, c.maxLine, c.minLine, c.maxLine}));
        // Model 1 has the Pt1000 sensor; its pressure reference comes from the Ti polynomial.
        EXPECT_TRUE(l.contains("\tTemperature sensor: Pt1000"));
        EXPECT_TRUE(l.contains("\tPressure Calibration Temperature reference (°C): 20.00"));
    }
}

// --- The precision and load-cell writers -------------------------------------------------------

TEST_F(CalibReportsTest, PrecisionWriterOfModel30) {
    // Serial number 6 is the first to get the pressure correction section and 5 the last without
    // it.
    for (const uint16_t serial : {6, 5}) {
        SCOPED_TRACE(serial);
        fresh();
        useModel(MoorlinESnr, 3, serial);
        ImageBuilder b = ImageBuilder::ForModel(MoorlinESnr);
        headerRegisters(b);
        b.Word(471, 0x1234);                 // Pbin.zero 4660
        b.Word(473, 0x3456).Byte(475, 0x12); // Paine sensor 0x123456 = 1193046
        CurrentRecorder().RidImage = b.Take();
        // Each set has its own decade, so a value printed from the wrong slot or place is visible.
        // Several sets are one longer than the part that is printed: 25, 35, 44, 53, 62, 79 and
        // the 9 in Pcor must appear in neither file.
        CurrentRecorder().CalibSlots.TiCoeffs = coeffs({10, 11, 12, 13, 14, 15});
        CurrentRecorder().CalibSlots.TticCoeffs = coeffs({20, 21, 22, 23, 24, 25});
        CurrentRecorder().CalibSlots.PticCoeffs = coeffs({30, 31, 32, 33, 34, 35});
        CurrentRecorder().CalibSlots.T2ohmCoeffs = coeffs({40, 41, 42, 43, 44});
        CurrentRecorder().CalibSlots.TempCoeffs = coeffs({50, 51, 52, 53});
        CurrentRecorder().CalibSlots.P2voltCoeffs = coeffs({60, 61, 62});
        CurrentRecorder().CalibSlots.PressCoeffs = coeffs({70, 71, 72, 73, 74, 75, 76, 77, 78, 79});
        CurrentRecorder().CalibSlots.PcorCoeffs = {0.25, -1.5, 9};
        // 40 degrees over 2000 steps: 20 m°C, round(36.0) m°F; 35 °C = 95 °F, -5 °C = 23 °F.
        CurrentRecorder().TiCalRange = {500, 2500, 35, -5};

        ASSERT_TRUE(WriteCalibReports()) << CalibReportsErrorText().toStdString();
        QStringList expected = header(rciPath(), "Moorlin ES", QString("O%1").arg(serial, 4, 10, QChar('0')),
                                      QString("%1").arg(serial, 4, 10, QChar('0')));
        // In the Ttic and Ptic sections the value at index 0 is printed last, as Tref: 20 after 21
        // to 24, and 30 after 31 to 34. The .CAT file checked below keeps the index order instead,
        // with 20 and 30 first.
        expected << " --------------------------------------------------"
                 << ""
                 << "\tTi Calibration constants:"
                 << "\t-------------------------"
                 << "\tTi.C0: 10"
                 << "\tTi.C1: 11"
                 << "\tTi.C2: 12"
                 << "\tTi.C3: 13"
                 << "\tTi.C4: 14"
                 << "\tTi.C5: 15"
                 << ""
                 << "\tTi Calibration range:"
                 << "\t\t      Decimal Temp.(°C)/(°F)"
                 << "\t\tMin:\t 500       35 /   95"
                 << "\t\tMax:\t2500       -5 /   23"
                 << "\t\tAve.resol.: 20(m°C) / 36(m°F)"
                 << ""
                 << "\tTemp.meas.circuitry Ti correction constants"
                 << "\t-------------------------------------------"
                 << "\tTtic.C1 : 21"
                 << "\tTtic.C2 : 22"
                 << "\tTtic.C3 : 23"
                 << "\tTtic.C4 : 24"
                 << "\tTref    : 20"
                 << ""
                 << "\tPress.meas.circuitry Ti correction constants"
                 << "\t--------------------------------------------"
                 << "\tPtic.C1 : 31"
                 << "\tPtic.C2 : 32"
                 << "\tPtic.C3 : 33"
                 << "\tPtic.C4 : 34"
                 << "\tTref    : 30"
                 << ""
                 << "\tTbin to ohm conversion constants"
                 << "\t--------------------------------"
                 << "\tT2ohm.C0 : 40"
                 << "\tT2ohm.C1 : 41"
                 << "\tT2ohm.C2 : 42"
                 << "\tT2ohm.C3 : 43"
                 << ""
                 << "\tPt1000(ohm) to temperature conversion constants"
                 << "\t-----------------------------------------------"
                 << "\tPt1000.C0 : 50"
                 << "\tPt1000.C1 : 51"
                 << "\tPt1000.C2 : 52"
                 << ""
                 << "\tPbin to mVolt conversion constants"
                 << "\t----------------------------------"
                 << "\tP2mV.C0 :  60"
                 << "\tP2mV.C1 :  61"
                 << "\tPbin.zero: 4660"
                 << ""
                 << "\tPaine sensor nr.: 1193046"
                 << "\tPaine pressure conversion constants"
                 << "\t-----------------------------------"
                 << "\td : 70"
                 << "\te : 71"
                 << "\tf : 72"
                 << "\ti : 73"
                 << "\tj : 74"
                 << "\tk : 75"
                 << "\tq : 76"
                 << "\tr : 77"
                 << "\ts : 78";
        // Only the text report depends on the serial number; the list of constants expected below
        // is the same for both.
        if (serial >= 6)
            expected << ""
                     << "\tPressure correction conversion constants"
                     << "\t----------------------------------"
                     << "\tPcor.C0 :  0.25"
                     << "\tPcor.C1 :  -1.5";
        EXPECT_EQ(rci(), expected);
        // 34 values: Ti 6, Ttic 5, Ptic 5, T2ohm 4, Pt1000 3, P2mV 2, Paine 9; no Pcor.
        EXPECT_EQ(cat(), (QStringList{"10", "11", "12", "13", "14", "15", "20", "21", "22", "23", "24", "30",
                                      "31", "32", "33", "34", "40", "41", "42", "43", "50", "51", "52", "60",
                                      "61", "70", "71", "72", "73", "74", "75", "76", "77", "78"}));
    }
}

TEST_F(CalibReportsTest, WriterChosenByModelAndFirmware) {
    // MoorlinGTnr appears on both sides of firmware 2 to show that its firmware decides, while
    // MoorlinESnr gets the precision writer at firmware 1 already.
    const struct {
        TLoggerType model;
        uint8_t firmware;
        bool precision;
    } cases[] = {
        {MoorlinGTnr, 2, true}, {MoorlinGTnr, 1, false}, {MoorlinESnr, 1, true}, {KvoBrivoNr, 16, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << " fw " << int(c.firmware));
        fresh();
        useModel(c.model, c.firmware, 9);
        ASSERT_TRUE(WriteCalibReports());
        // Two independent marks of the precision layout are compared as whole lines: both must be
        // there for a precision case, and neither for the others.
        EXPECT_EQ(rci().contains("\tTi Calibration range:"), c.precision);
        EXPECT_EQ(rci().contains(" --------------------------------------------------"), c.precision);
    }
}

TEST_F(CalibReportsTest, LoadCellWriterOfModel35) {
    // A comma here shows that the separator reaches the constants in both files, "-12,5" and
    // "0,002". SetUp() has already reset the rest.
    setDecimal(u',');
    useModel(MoorlinLCnr, 3, 7);
    ImageBuilder b = ImageBuilder::ForModel(MoorlinLCnr);
    headerRegisters(b);
    b.Word(35, 513);                       // zero bin at the model's PRangeReg
    // Lowest byte first: 1 + 2 x 256 + 3 x 65536 = 197121, the sensor number in the report.
    b.Byte(32, 1).Byte(33, 2).Byte(34, 3); // sensor 0x030201 at its TRangeReg
    CurrentRecorder().RidImage = b.Take();
    // Two constants are used for a load cell; the third value, 99, must not be printed in either
    // file.
    CurrentRecorder().CalibSlots.LcccCoeffs = coeffs({-12.5L, 0.002L, 99});
    ASSERT_TRUE(WriteCalibReports());
    QStringList expected = header(rciPath(), "Moorlin LC", "sll0007", "0007");
    expected << " --------------------------------------------------"
             << ""
             << "\tLCbin to load(kg) conversion constants"
             << "\t----------------------------------"
             << "\tLC.C0 :  -12,5"
             << "\tLC.C1 :  0,002"
             << ""
             << "\tLoad Cell zero-bin: 513"
             << ""
             << "\tLoad Cell sensor nr.: 197121";
    EXPECT_EQ(rci(), expected);
    EXPECT_EQ(cat(), (QStringList{"-12,5", "0,002"}));
}

// --- The general writer's other models, on small images -------------------------------------------

struct ModelCase {
    // Shown as the trace of a failure, so it should say what is special about the case.
    const char* name;
    TLoggerType model;
    uint8_t firmware;
    uint16_t serial;
    // May be empty when a blank image with the header registers is enough. It runs on the builder,
    // before the image is handed to the recorder.
    std::function<void(ImageBuilder& rid)> image;
    // May be empty too.
    std::function<void()> state; // slots and other state after the image is in place
    QStringList present;         // whole lines
    QStringList absent;          // no line starts with these
    // The number of constants in the .CAT file. It catches a section that is missing or written
    // twice there, which the line checks on the .RCI file would not show.
    int catLines;
};

TEST_F(CalibReportsTest, GeneralWriterSectionsPerModel) {
    // Each case picks a few telling lines instead of the complete report. Lists of lines that must
    // be absent matter as much as the others, because the models differ mainly in which sections
    // they leave out.
    const ModelCase cases[] = {
        {"model 25: T, Ti, Ttic, Ptic, P and C without a conductivity range block",
         MoorlinCTDnr,
         1,
         40,
         nullptr,
         [] {
             // Indexes 7 and 10 show the label changing with the number of digits: "Conduc.C7" but
             // "Condu.C10", both nine characters wide.
             CurrentRecorder().CalibSlots.CondCoeffs[7] = 0.5L;
             CurrentRecorder().CalibSlots.CondCoeffs[10] = 2;
         },
         {"\tTemperature Calibration constants:", "\tTi Calibration constants:",
          "\tTemp.meas.circuitry Ti correction constants", "\tTtic.C5 : 0",
          "\tPress.meas.circuitry Ti correction constants", "\tPressure Calibration constants:",
          "\tConduct Calibration constants:", "\tConduc.C7: 0.5", "\tCondu.C10: 2",
          "\tConductivity Range (mS/cm): 2 - 70", "\tTCR/TCR1 DV range not found. Default values used"},
         {"\tConductivity Calibration range:", "\tConduc.C6: ", "\tConductivity Cell Type: "},
         // T 6, Ti 6, Ttic 6, Ptic 6, P 12, C 19.
         55},
        {"freeze variant of model 0: Ohm and Pt1000 instead of the temperature section",
         MoorlinMiniNr,
         17,
         123,
         [](ImageBuilder& b) { b.Byte(1, 16); },
         [] {
             // For this variant the pressure slots supply the Ohm constants and the temperature
             // slots the Pt1000 constants. Three of each are printed, so the fourth values, 4 and
             // 8, stay out and the .CAT file has 3 + 3 = 6 lines.
             CurrentRecorder().CalibSlots.PressCoeffs = coeffs({1, 2, 3, 4});
             CurrentRecorder().CalibSlots.TempCoeffs = coeffs({5, 6, 7, 8});
         },
         {"\tRecorder type              : Moorlin mini freeze", "\tOhm Calibration constants:", "\tOhm.C2: 3",
          "\tTemperature Pt1000 constants:", "\tTemp.C2: 7", "\tTemperature sensor type: Pt1000"},
         {"\tTemperature Calibration constants:", "\tOhm.C3: ", "\tTemp.C3: "},
         6},
        {"model 8 from firmware 4: ranges and origins only",
         Moorlin3DNr,
         4,
         12,
         [](ImageBuilder& b) { b.Pair12(510, 3000, 1000); },
         nullptr,
         {"\tX-angle Calibration range:", "\t\tMin:\t1000        0", "\t\tMax:\t3000      180",
          "\t\tAv.res.(m°): 90", "\tOrigo values:", "\tX-Origo:  2000",
          // Y and Z keep their default ranges: 1..4094 and 1..4095.
          "\tY-Origo:  2047", "\tZ-Origo:  2048"},
         {"\tX-angle Calibration constants:", "\tY-angle Calibration range:",
          "\tY-angle Calibration constants:", " Z-angle Calibration Temperature ref."},
         6},
        {"model 8 below firmware 4: the axis constants, the Z lines with their leading blank",
         Moorlin3DNr,
         3,
         12,
         nullptr,
         [] {
             // Z only from the backup image (T is not in the ID memory).
             CurrentRecorder().RbdImage = ImageBuilder::ForModel(Moorlin3DNr).Pair12(516, 3000, 1000).Take();
             // Without this flag the image would not be used, and the Z heading could not name the
             // RBD file.
             CurrentRecorder().RbdLoaded = true;
             // Three exact binary fractions for X, Y and Z; 12.125 shows the rounding to two
             // decimals, 12.13.
             CurrentRecorder().CalibSlots.AngleRefTemps = {1.5L, 2.25L, 12.125L};
         },
         {"\tX-angle Calibration constants:", "\tX.C5  : 0", "\tTXR.C5: 0",
          "\tX-angle Calibration Temperature ref.(°C):  1.50",
          "\tY-angle Calibration constants:", "\tY-angle Calibration Temperature ref.(°C):  2.25",
          "\tZ-angle Calibration constants:", " Z-angle Calibration Temperature ref.(°C): 12.13",
          " Z-angle Calibration range (RBD-file):", "\t\t     Decimal Angle(°)", "\t\tMin:\t1000\t       0",
          "\t\tAve.res.(m°): 0"},
         {"\tOrigo values:", "\tX-angle Calibration range:"},
         6},
        {"model 22: light with its range block and the old C3 label",
         KvoBirdNr,
         5,
         300,
         [](ImageBuilder& b) { b.Pair12(133, 1000, 100); },
         [] {
             // Twice the count in lux: 200 at 100 and 2000 at 1000. The 1800 lux over 900 steps
             // make 2 lux, printed as 2000 mLux.
             CurrentRecorder().CalibSlots.LightCoeffs = coeffs({0, 2});
         },
         {"\tLight Calibration constants:", "\tLigth.C3: 0", "\tLight Calibration range:",
          "\t\t      Decimal   (Lux)", "\t\tMin:\t 100      200.00", "\t\tMax:\t1000      2000.0",
          "\t\tAve.resol.: 2000(mLux)  ", "\tLight Temperature Regulation constants", "\tTLR.C5 : 0"},
         {"\tLight.C3: 0", "\tPressure Calibration constants:"},
         // T 6, light 6 + 5 + 1.
         18},
        {"model 10: cell type, pressure range and the logic limits",
         KvoLogicCTDNr,
         9,
         20,
         [](ImageBuilder& b) {
             // Code 2 in register 138 replaces the general "2 - 70" conductivity line with the
             // cell type and its range, 13 - 50. The pair at 440 is the pressure range, 400 to
             // 3600.
             b.Byte(138, 2).Pair12(440, 3600, 400);
             b.Byte(59, 0x07).Byte(60, 0xD0);   // used 2000, big-endian
             b.Byte(654, 0x0B).Byte(655, 0xB8); // factory 3000
         },
         // 0.01 bar per bin: 4 bar (40.8 m) at 400, 36 bar (367.1 m) at 3600; 10 mbar = 102 mm.
         [] {
             CurrentRecorder().CalibSlots.PressCoeffs = coeffs({0, 0.01L});
         },
         {"\tConductivity Cell Type: 2", "\tConductivity Cell Range (mS/cm): 13 - 50",
          "\t\tMin:\t 400        4.00      40.8", "\t\tMax:\t3600        36.0       367",
          "\t\tAve.resol.: 10(mbar)  102(mm)", "\tPressure logic limit:   (bin) / (dm)",
          // 1600 x 102 div 100 + round(407.9) = 1632 + 408; 2600 x 102 div 100 + 408.
          "\t                Used:     2000 / 2040", "\t             Factory:     3000 / 3060"},
         {"\tConductivity Range (mS/cm): 2 - 70"},
         // T 6, P 12, C 19.
         37},
        {"model 11: pitch and roll",
         KvoPRNr,
         5,
         20,
         [](ImageBuilder& b) { b.Pair12(324, 3000, 1000); },
         nullptr,
         {"\tPitch-angle range:", "\t\tAv.res.(m°): 90", "\tPitch-Origo:  2000", "\tRoll-Origo:   2047"},
         {"\tRoll-angle range:"},
         18},
        {"model 12: compass",
         KvoCompassNr,
         5,
         20,
         [](ImageBuilder& b) { b.Pair12(327, 3000, 1000); },
         nullptr,
         {"\tCompass-Y decimal range:", "\t\t      Decimal", "\t\tMin:\t1000", "\t\tMax:\t3000",
          "\tCompass-X Origo:  2047", "\tCompass-Y Origo:  2000"},
         {"\tCompass-X desimal range:"},
         18},
        {"model 20: three axes, magnetic ranges and constants",
         KvoOrsoltNr,
         5,
         20,
         [](ImageBuilder& b) {
             // Here the limits are whole words, not packed 12-bit pairs. For X the origo is (30000
             // + 2000) / 2 = 16000, and 180 degrees over 28000 steps are 6.4 m°, printed as 6. For
             // U the origo is (40000 + 100) / 2 = 20050.
             b.Word(326, 30000).Word(328, 2000); // X max, min
             b.Word(344, 40000).Word(346, 100);  // U max, min
             b.Word(537, 960).Word(514, 800);    // absolute and relative reference counts
         },
         [] {
             CurrentRecorder().CalibSlots.TempCoeffs = coeffs({-10, 1.0L / 32});
         },
         {"\tPitch-angle range:", "\t\tMin:\t 2000       -90", "\t\tMax:\t30000        90",
          "\t\tAv.res.(m°): 6", "\tRoll-angle range:", "\t\tMin:\t    0\t      -90", "\t\tAv.res.(m°): 0",
          "\tTilt-Z angle range:", "\tPitch Origo:  16000", "\tRoll Origo:       0", "\tTilt-Z Origo:     0",
          "\tMagnetic-U desimal range:", "\t\tMin:\t  100",
          "\tMagnetic-V decimal range:", "\tMagnetic-W decimal range:", "\tMagnetic-U Origo:  20050",
          "\tMagnetic-W Origo:      0", "\tMagnetic Calibration constants:", "\tW.C5: 0",
          // -10 + 960 / 32 = 20 and -10 + 800 / 32 = 15.
          "\tMagnetic Abs.Cal. Temperature reference (°C):  20.0",
          "\tU-axis Temperature Regulation constants", "\tWtc.C5 : 0",
          "\tMag.Relative Cal. Temperature reference (°C):  15.0"},
         {"\tMagnetic reference (nT): "},
         18},
        {"model 19 from firmware 5: magnetic reference, no absolute constants",
         KvoMagneticNr,
         5,
         20,
         [](ImageBuilder& b) { b.Word(510, 50000); },
         nullptr,
         {"\tMagnetic-W decimal range:", "\tU-axis Temperature Regulation constants",
          "\tMagnetic reference (nT): 50000"},
         {"\tMagnetic Calibration constants:"},
         18},
        {"model 19 below firmware 4: no magnetic constants",
         KvoMagneticNr,
         3,
         600,
         nullptr,
         nullptr,
         {"\tMagnetic-W decimal range:"},
         {"\tU-axis Temperature Regulation constants", "\tMagnetic reference (nT): "},
         18},
        {"model 18: two magnetic axes",
         KvoCompTiltNr,
         5,
         20,
         nullptr,
         nullptr,
         {"\tMagnetic-V decimal range:", "\tMagnetic-V Origo:      0"},
         {"\tMagnetic-W decimal range:", "\tMagnetic-W Origo:      0",
          "\tU-axis Temperature Regulation constants"},
         18},
    };
    for (const ModelCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left in the slots and the backup image; a loaded backup
        // image would otherwise change the ranges of the models after it.
        fresh();
        useModel(c.model, c.firmware, c.serial);
        ImageBuilder b = ImageBuilder::ForModel(c.model);
        headerRegisters(b);
        if (c.image)
            c.image(b);
        CurrentRecorder().RidImage = b.Take();
        // Runs after the image is assigned and just before writing. No calibration is loaded from
        // the image here, so the slots hold what this function puts there.
        if (c.state)
            c.state();
        ASSERT_TRUE(WriteCalibReports()) << CalibReportsErrorText().toStdString();
        const QStringList l = rci();
        for (const QString& s : c.present)
            EXPECT_TRUE(l.contains(s)) << "missing: " << s.toStdString() << "\n"
                                       << l.join("\n").toStdString();
        // Compared by prefix, so an unwanted line is found whatever value it carries.
        for (const QString& s : c.absent)
            for (const QString& line : l)
                EXPECT_FALSE(line.startsWith(s)) << "unexpected: " << line.toStdString();
        EXPECT_EQ(cat().size(), c.catLines);
        // The type, name and serial code come from the current logger, since they differ for each
        // model; the other six of the nine lines are fixed.
        EXPECT_EQ(l.mid(0, 9), header(rciPath(), CurrentLogger->GetDisplayName(), CurrentLogger->RecorderName,
                                      CurrentLogger->GetSerialCode()));
    }
}

// --- Files ----------------------------------------------------------------------------------------

TEST_F(CalibReportsTest, FailedWriteKeepsThePreviousReports) {
    model2(false, 0);
    // Known old contents, so that a report which was cut short or replaced can be told from one
    // left alone.
    WriteFileBytes(CurrentRecorder().RidBase + ".RCI", QByteArray("old report\r\n"));
    WriteFileBytes(CurrentRecorder().RidBase + ".CAT", QByteArray("old constants\r\n"));
    {
        // Sixteen bytes are less than either report needs, so the write breaks off part way. The
        // inner block ends the limit before the second write below.
        FileSizeLimit limit(16);
        // If the limit did not take effect, the write would succeed and the checks would say
        // nothing about failures.
        ASSERT_TRUE(limit.Active());
        EXPECT_FALSE(WriteRciCatFiles());
    }
    EXPECT_FALSE(CalibReportsErrorText().isEmpty());
    EXPECT_EQ(ReadFileBytes(CurrentRecorder().RidBase + ".RCI"), QByteArray("old report\r\n"));
    EXPECT_EQ(ReadFileBytes(CurrentRecorder().RidBase + ".CAT"), QByteArray("old constants\r\n"));
    // The folder may hold the two reports and nothing else: a partial or temporary file of the
    // failed write must not stay behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"M0123.CAT", "M0123.RCI"}));

    // The next write replaces both.
    ASSERT_TRUE(WriteRciCatFiles());
    EXPECT_EQ(ReadFileBytes(CurrentRecorder().RidBase + ".CAT"), golden("calreport-model2.CAT"));
    // A successful write also clears the error text of the failed one.
    EXPECT_TRUE(CalibReportsErrorText().isEmpty());
}

TEST_F(CalibReportsTest, NothingWrittenWithoutARecorderOrAFileName) {
    // No model has been selected yet, so there is no current recorder to report on; that must end
    // in false and an error text.
    EXPECT_FALSE(WriteRciCatFiles());
    EXPECT_FALSE(CalibReportsErrorText().isEmpty());
    useModel(KvoBrivoNr, 16, 123);
    // useModel() has set a valid base name, which is removed here to test the missing name with
    // everything else in place.
    CurrentRecorder().RidBase.clear();
    EXPECT_FALSE(WriteCalibReports());
    // A folder that does not exist makes the writer fail; it is not expected to create one.
    CurrentRecorder().RidBase = dir.path() + "/missing-folder/M0123";
    EXPECT_FALSE(WriteCalibReports());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

} // namespace
