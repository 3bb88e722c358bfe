// The GPS recorder's conversion end to end on files in a temporary folder.
//
// Model 7 ("Kvo GPS"), serial 123 ("3G0123"), sequence 3, firmware 14, converted at upload with
// the constants of its MID image (exact binary fractions, as in the general conversion's test):
//   TempCoeffs      c0 -10, c1 0.03125      T   = -10 + code / 32
//   PressCoeffs     c1 0.001953125          bar = code / 512
//   PressTrefCoeffs c0 960                  reference temperature 20.0 °C, no correction
// Start 01.05.24 12:00; interval type 1: 10 minutes, 100 measurements, GPS secondary every
// 2nd slot; every cycle step names type 1.
// Triples: code_T = (T + 10) * 32, code_P = bar * 512 (b1 = T low, b2 = P low,
// b3 = P high << 4 | T high):
//   20 °C, 2.5 bar: 960 / 1280  -> 192, 0, 83
//   60 °C, 2.5 bar: 2240 / 1280 -> 192, 0, 88
//   65 °C, 2.5 bar: 2400 / 1280 ->  96, 0, 89
#include "conversion/GpsConvert.h"
#include "core/UnitSettings.h"

#include "conversion/ConversionOutputs.h"
#include "conversion/ConversionSettings.h"
#include "conversion/OffsetSettings.h"
#include "core/CurrentLogger.h"
#include "core/Formatting.h"
#include "recorder/IdDecoding.h"
#include "core/LoggerType.h"
#include "core/SequenceServices.h"
#include "core/VornMessage.h"
#include "link/Delay.h"
#include "recorder/CalibRanges.h"
#include "recorder/MemoryImages.h"
#include "platform/Cp1252.h"
#include "platform/DateTime.h"
#include "support/AllModels.h"
#include "support/ImageBuilder.h"
#include "support/ProgramState.h"
#include "support/RawFileBuilder.h"
#include "support/RecordingPresenter.h"
#include "support/TestFiles.h"

#include "recsim/Calibration.h"
#include "recsim/GpsMemory.h"
#include "recorder/Recorder.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <gtest/gtest.h>
#include <span>

#include <map>
#include <vector>

static void PrintTo(const QString& S, std::ostream* Os) {
    *Os << '"' << S.toStdString() << '"';
}

namespace {

TDateTime writingTime() {
    return EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
}

std::vector<uint8_t> gpsImage() {
    const TRec& r = LoggerTypeTable[KvoGPSNr];
    ImageBuilder b = ImageBuilder::ForModel(KvoGPSNr);
    b.Byte(18, 1).Byte(19, 5).Byte(20, 24).Byte(21, 0).Byte(22, 0).Byte(23, 12);
    const int t1 = IntervalFlagRegister(1);
    // Flag 0 (GPS secondary), 0 h, every 2nd, 10 min, 0 s, 100 measurements.
    b.Byte(t1, 0).Byte(t1 + 1, 0).Byte(t1 + 2, 2).Byte(t1 + 3, 10).Byte(t1 + 4, 0).Word(t1 + 5, 100);
    for (int k = 0; k < 14; ++k)
        b.Byte(IntervalOrderFirstRegister + k, 1);
    b.Exts(r.TCalReg, {-10.0L, 0.03125L, 0, 0, 0, 0});
    b.Exts(r.PCalReg, {0, 0.001953125L, 0, 0, 0, 0});
    b.Exts(r.TiCalReg, {960.0L, 0, 0, 0, 0, 0});
    return b.Take();
}

// A code record: HRS 200, HR1 10, d1..d4 81 01 81 00, SApl 0x0102 = 258. Sync bits of d1..d3
// set; parity count 1 + 3 sync bits + 2 payload bits (bit 7 of d1 and d3) = 6, even, and bit 0
// of d4 is 0: valid (EC "0"). GLOBAL words ((d >> 1) & 63) << 7 + (d' >> 1) are 0, bit 7 of d1
// and d3 set: N0000.000 E00000.000.
const std::vector<uint8_t> CodeRecord{200, 10, 0x81, 0x01, 0x81, 0x00, 0x01, 0x02};

QStringList lines(const QByteArray& Bytes) {
    QStringList l = Cp1252::toUnicode(Bytes).split(QStringLiteral("\r\n"));
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

class GpsConvertTest : public ::testing::Test {
public:
    void SetUp() override {
        ResetConversionState();
        SetNowFunction(writingTime);
        CreateCurrentLogger(AllModels());
        CurrentLogger->SetLoggerType(KvoGPSNr);
        CurrentLogger->Firmware = 14;
        CurrentLogger->SetSerialNumber(123);
        CurrentLogger->SetSequenceNumber(3);
        CurrentLogger->UpdateRecorderName();
        CurrentRecorder().MidSequenceText = QStringLiteral("3");
        TempUnitSetting = {0, 2};
        PressUnitSetting = {0, 3};
        DataFileFormatSettings() = TDataFileFormatSettings{.DP = 1};
        ApplyDateTimeFormat();
        CurrentRecorder().MidImage = gpsImage();
        CurrentRecorder().RidImage = CurrentRecorder().MidImage;
        // The code format is program-wide: another test of this process may have loaded one.
        SequenceServices().GpsCodeFormat() = TGpsCodeFormat{};
        presenter = RecordingPresenter::Install();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { ResetConversionState(); }

    QString path(const QString& Ext) const { return dir.filePath(QStringLiteral("3G0123.") + Ext); }
    void writeDad(const std::vector<uint8_t>& Bytes) const {
        ASSERT_TRUE(RawFileBuilder::WriteBytes(path(QStringLiteral("DAD")), Bytes));
    }
    QStringList fileLines(const QString& Ext) const { return lines(ReadFileBytes(path(Ext))); }
    // Lines after the header block of a data file ("#" lines).
    QStringList dataLines(const QString& Ext) const {
        QStringList out;
        for (const QString& l : fileLines(Ext))
            if (!l.startsWith(u'#'))
                out << l;
        return out;
    }
    bool convert(TConvertDataArgs Args = {}) {
        Args.MeasurementFileName = path(QStringLiteral("MID"));
        oor = TConversionOorRecords{};
        return ConvertGpsData(CurrentRecorder(), Args, oor);
    }
    std::map<QString, QByteArray> snapshot() const {
        std::map<QString, QByteArray> m;
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files))
            m[name] = ReadFileBytes(dir.filePath(name));
        return m;
    }

    QTemporaryDir dir;
    TConversionOorRecords oor;
    std::shared_ptr<RecordingPresenter> presenter;
};

std::vector<uint8_t> stream() {
    std::vector<uint8_t> s{192, 0, 83, 192, 0, 88, 96, 0, 89, 21};
    s.insert(s.end(), CodeRecord.begin(), CodeRecord.end());
    s.push_back(5);
    for (uint8_t b : {192, 0, 83})
        s.push_back(b);
    return s;
}

TEST_F(GpsConvertTest, TriplesAndAnAcquisitionGiveEveryFile) {
    writeDad(stream());
    ASSERT_TRUE(convert());
    EXPECT_EQ(presenter->CallCount(), 0u);
    // One triple per 10-minute slot from 12:00; the acquisition follows the triple of the 2nd
    // slot (measurement 3) and carries its time.
    EXPECT_EQ(dataLines("DAT"),
              (QStringList{"1\t01.05.24 12:00:00\t20.00\t2.500", "2\t01.05.24 12:10:00\t60.00\t2.500",
                           "3\t01.05.24 12:20:00\t65.00\t2.500", "4\t01.05.24 12:30:00\t20.00\t2.500"}));
    EXPECT_EQ(dataLines("DAB"),
              (QStringList{"1\t01.05.24 12:00:00\t960\t1280", "2\t01.05.24 12:10:00\t2240\t1280",
                           "3\t01.05.24 12:20:00\t2400\t1280", "4\t01.05.24 12:30:00\t960\t1280"}));
    // Measurement lines (corrected code, correction 0: no temperature terms) and code lines share
    // the .GPS.
    const QStringList gps = fileLines("GPS");
    ASSERT_EQ(gps.size(), 7);
    EXPECT_EQ(gps[1], "1\t01.05.24 12:00:00\t1280\t0");
    EXPECT_EQ(gps[3], "3\t01.05.24 12:20:00\t1280\t0");
    EXPECT_EQ(gps[4], "    3\t    1\t01.05.24 12:20:00\t 21\t 258\t 10\t200\t129   1 129   0\t81 01 81 00\t"
                      "N0000.000 E00000.000\t0");
    EXPECT_EQ(gps[6], "4\t01.05.24 12:30:00\t1280\t0");
    const QStringList pos = fileLines("POS");
    ASSERT_EQ(pos.size(), 2);
    EXPECT_EQ(pos[1], QStringLiteral(
                          "    3\t    1\t01.05.24 12:20:00\t 1\t 1\t 0\tN0000.000 E00000.000\t 0\t 0\t 0\t") +
                          QString(20, u' '));
    EXPECT_EQ(fileLines("AGF").size(), 2);
    // 60 and 65 °C lie above the user's temperature limits.
    EXPECT_EQ(oor.TempOor.Uv.Detected, 2);
    EXPECT_TRUE(fileLines("OOR").contains("\t2\t01.05.24 12:10:00\tTemp\t60.00\tUV-max  \t"));
    EXPECT_EQ(fileLines("DAC").first(), "------------  1  -----------------------------------");

    const TConversionResults& r = ConversionResults();
    EXPECT_TRUE(r.Valid);
    EXPECT_EQ(r.DatFileName, path("DAT"));
    EXPECT_EQ(r.MeasurementsConverted, 4);
    EXPECT_EQ(r.TotalUvOorCount, 2);
    EXPECT_EQ(r.LastConvertedTime, EncodeDateTime(2024, 5, 1, 12, 30, 0, 0));
    EXPECT_EQ(r.NextMeasurementTime, EncodeDateTime(2024, 5, 1, 12, 40, 0, 0));
    EXPECT_EQ(r.Gps.TdMeasurements, 4);
    EXPECT_EQ(r.Gps.Attempts, 1);
    EXPECT_EQ(r.Gps.SoundDetections, 1);
    EXPECT_EQ(r.Gps.ReadPositions, 1);
    EXPECT_EQ(r.Gps.HgCodes, 1);
    EXPECT_EQ(r.Gps.LgCodes, 0);
    EXPECT_EQ(r.Gps.CompiledGood, 1);
}

TEST_F(GpsConvertTest, HeadersByteForByte) {
    writeDad(stream());
    ASSERT_TRUE(convert());
    QStringList dat, dab;
    for (const QString& l : fileLines("DAT"))
        if (l.startsWith(u'#'))
            dat << l;
    for (const QString& l : fileLines("DAB"))
        if (l.startsWith(u'#'))
            dab << l;
    const QStringList common{"#1\tRecorder:\t3G0123", "#2\tFile type:\t1",        "#3\tColumns:\t4",
                             "#4\tChannels:\t2",      "#5\tField separation:\t0", "#6\tDecimal point:\t1",
                             "#7\tDate def.:\t0\t0",  "#8\tTime def.:\t0"};
    const QStringList datWanted =
        QStringList{"#0\tDate-time:\t2024-03-05 14:07:09"} + common +
        QStringList{QStringLiteral("#9\tChannel 1:\tTemperature(°C)\tTemp(°C)\t2\t1"),
                    "#10\tChannel 2:\tPressure(bar)\tPress(bar)\t3\t1", "#11\tReconvertion:\t0"};
    const QStringList dabWanted =
        QStringList{"#B\tDate-time:\t2024-03-05 14:07:09"} + common +
        QStringList{"#9\tChannel 1:\tTemperature\tTemp\t2\t1", "#10\tChannel 2:\tPressure\tPress\t3\t1",
                    "#11\tReconvertion:\t0"};
    EXPECT_EQ(dat, datWanted);
    EXPECT_EQ(dab, dabWanted);
    // The out-of-range report's column captions are the GPS conversion's own (the general
    // conversion spaces them otherwise).
    const QByteArray oorHeader = ReadFileBytes(path("OOR"));
    EXPECT_TRUE(oorHeader.startsWith("\tFilename               : " + path("OOR").toUtf8() + "\r\n"));
    EXPECT_TRUE(oorHeader.contains("\r\n\r\n     \t              Measurement\r\n"
                                   "\tMeas.Nr. Time&Date       Type    Value    OOR   CORR.-Value\r\n"
                                   "\t------------------------------------------------------------\r\n"))
        << oorHeader.toStdString();

    // Depth in metres on a second axis; decimals above 5 count as 5; offsets and the correction
    // switch of a reconversion add their lines (offsets negated, 5 wide with 3 decimals).
    PressUnitSetting = {1, 7};
    ConversionSettings().PressOffset.Value = 0.25L;
    ConversionSettings().TempOffset.Value = -1.5L;
    ConversionSettings().PressTempCorrectionOff = true;
    TConvertDataArgs a;
    a.Reconversion = true;
    a.PressOffsetOn = true;
    a.TempOffsetOn = true;
    ASSERT_TRUE(convert(a));
    const QStringList dat2 = fileLines("DAT");
    EXPECT_EQ(dat2[10], "#10\tChannel 2:\tDepth(m)\tDepth(m)\t5\t2");
    EXPECT_EQ(dat2[11], "#11\tReconvertion:\t1");
    EXPECT_EQ(dat2[12], "#12\tNo Temperature correction:\t1");
    EXPECT_EQ(dat2[13], "#13\tPressure offset correction:\t1\t-0.250");
    EXPECT_EQ(dat2[14], "#21\tTemperature offset correction:\t1\t1.500");
    ConversionSettings().PressTempCorrectionOff = false;
}

TEST_F(GpsConvertTest, AnIncompleteTripleAtTheEndWritesNothing) {
    std::vector<uint8_t> s = stream();
    s.push_back(192);
    s.push_back(0);
    writeDad(s);
    ASSERT_TRUE(convert());
    EXPECT_EQ(dataLines("DAT").size(), 4);
    EXPECT_EQ(ConversionResults().Gps.TdMeasurements, 4);
}

TEST_F(GpsConvertTest, ARangeReconversionWritesItsMeasurementsOnly) {
    writeDad(stream());
    ConversionSettings().ConvertRange.AllData = false;
    ConversionSettings().ConvertRange.FromMeasurement = 2;
    ConversionSettings().ConvertRange.ToMeasurement = 3;
    TConvertDataArgs a;
    a.Reconversion = true;
    ASSERT_TRUE(convert(a));
    const QStringList dat = dataLines("DAT");
    ASSERT_EQ(dat.size(), 2);
    EXPECT_TRUE(dat[0].startsWith("2\t01.05.24 12:10:00"));
    EXPECT_TRUE(dat[1].startsWith("3\t01.05.24 12:20:00"));
    ConversionSettings().ConvertRange.AllData = true;
}

// A range's out-of-range counts are those of its rows, as its .OOR lines are: with the range
// 3 to 3, measurement 2 (60 °C, above the user's 55 °C) is converted but not written, and only
// measurement 3 (65 °C) counts: UV 1 (2 had every converted measurement counted).
TEST_F(GpsConvertTest, ARangeCountsTheOutOfRangeEventsOfItsRowsOnly) {
    writeDad(stream());
    ConversionSettings().ConvertRange = {false, 3, 3};
    TConvertDataArgs a;
    a.Reconversion = true;
    ASSERT_TRUE(convert(a));
    const QStringList oorFile = fileLines("OOR");
    const QString dashes = QStringLiteral("\t") + QString(60, u'-');
    const auto first = oorFile.indexOf(dashes);
    ASSERT_GE(first, 0);
    EXPECT_EQ(oorFile.mid(first + 1),
              (QStringList{"\t3\t01.05.24 12:20:00\tTemp\t65.00\tUV-max  \t", dashes, "\tTemperature OORS",
                           "\tDV-OORS detected :  0", "\tDV-OORS corrected:  0", "\tUV-OORS detected :  1",
                           "\tUV-OORS corrected:  0", "", "\tPressure OORS", "\tDV-OORS detected :  0",
                           "\tDV-OORS corrected:  0", "\tUV-OORS detected :  0", "\tUV-OORS corrected:  0"}));
    EXPECT_EQ(ConversionResults().TotalDvOorCount, 0);
    EXPECT_EQ(ConversionResults().TotalUvOorCount, 1);
    ConversionSettings().ConvertRange.AllData = true;
}

class UsersDefinition : public ISequenceServices {
public:
    const TTwoIntervalDefinitions& TwoIntervalDefinitions() const override { return two; }
    void EstimateNmsDuration(uint8_t) override {}
    bool AskTemplateDescription() override { return true; }
    const TSequenceDefinition& CurrentSequenceDefinition() const override { return definition; }
    TTwoIntervalDefinitions two;
    TSequenceDefinition definition;
};

TEST_F(GpsConvertTest, AReconversionWithTheUsersIntervalsRetimesEveryLine) {
    // The recorder ran 10 minutes with an acquisition after every 2nd slot; the user's single
    // interval is 5 minutes with the same every-2nd rule: M1 12:00, M2 12:05, M3 12:10 and the
    // acquisition after it, M4 12:15.
    writeDad(stream());
    UsersDefinition user;
    user.definition.SingleInterval = {0, 5, 0, 0};
    user.definition.SingleChannel = 2;
    SetSequenceServices(&user);
    TConvertDataArgs a;
    a.Reconversion = true;
    const struct {
        bool UseMid;
        QStringList Times;
        const char* PositionTime;
    } cases[] = {
        {false, {"12:00:00", "12:05:00", "12:10:00", "12:15:00"}, "01.05.24 12:10:00"},
        {true, {"12:00:00", "12:10:00", "12:20:00", "12:30:00"}, "01.05.24 12:20:00"},
    };
    for (const auto& c : cases) {
        ConversionSettings().UseMidIntervals = c.UseMid;
        ASSERT_TRUE(convert(a)) << c.UseMid;
        const QStringList dat = dataLines("DAT");
        ASSERT_EQ(dat.size(), 4);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(dat[k].split(u'\t')[1], "01.05.24 " + c.Times[k]) << c.UseMid << k;
        const QStringList pos = fileLines("POS").mid(1);
        ASSERT_EQ(pos.size(), 1);
        EXPECT_EQ(pos[0].split(u'\t')[2], c.PositionTime);
    }
    ResetSequenceServices();
}

TEST_F(GpsConvertTest, FailuresReplaceNothing) {
    // A missing raw file: its box, no file.
    ASSERT_FALSE(convert());
    ASSERT_EQ(presenter->CallCount(), 1u);
    EXPECT_EQ(presenter->Calls()[0].Caption, "DAD File Not Found");
    EXPECT_TRUE(snapshot().empty());

    // A raw file that does not open (a folder of its name): its own wording, no file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("3G0123.DAD")));
    ASSERT_FALSE(convert());
    ASSERT_EQ(presenter->CallCount(), 2u);
    EXPECT_EQ(presenter->Calls()[1].Caption, "DADFile handle error");
    EXPECT_EQ(presenter->Calls()[1].Text,
              path("DAD") + " is beeing used (by another program)\rTerminating conversion!");
    EXPECT_TRUE(snapshot().empty());
    ASSERT_TRUE(QDir(dir.path()).rmdir(QStringLiteral("3G0123.DAD")));

    // A good run, then a raw line that is no byte: the error, every earlier file as it was.
    writeDad(stream());
    ASSERT_TRUE(convert());
    const auto before = snapshot();
    {
        QFile f(path("DAD"));
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("abc\r\n");
    }
    auto withBadLine = before;
    withBadLine.erase(QStringLiteral("3G0123.DAD"));
    EXPECT_FALSE(convert());
    EXPECT_EQ(presenter->Calls().back().Caption, "Conversion Error");
    auto after = snapshot();
    after.erase(QStringLiteral("3G0123.DAD"));
    EXPECT_EQ(after, withBadLine);
}

TEST_F(GpsConvertTest, BadConstantsRefuseBeforeAnyFile) {
    const TRec& r = LoggerTypeTable[KvoGPSNr];
    struct Case {
        int Reg;
        const char* Caption;
        const char* Text;
    };
    const Case cases[] = {
        {r.TCalReg, "Conversion Error",
         "The calibration constants in the MID file\rare erronous. Terminating conversion"},
        {r.PCalReg, "Error in MID",
         "The Pressure or Temp.Ref. calibration constants are corrupted\rPlease use your RBD file "
         "to\rrestore the "
         "original constants"},
        {r.TiCalReg + 10, "Error in MID",
         "The Pressure or Temp.Ref. calibration constants are corrupted\rPlease use your RBD file "
         "to\rrestore the "
         "original constants"},
    };
    writeDad(stream());
    for (const Case& c : cases) {
        ImageBuilder b(int(gpsImage().size()) - 1);
        const std::vector<uint8_t> good = gpsImage();
        b.Bytes(1, std::span(good).subspan(1));
        b.ExtBytes(c.Reg, ImageBuilder::NaNPattern());
        CurrentRecorder().MidImage = b.Take();
        EXPECT_FALSE(convert()) << c.Reg;
        ASSERT_FALSE(presenter->Calls().empty());
        EXPECT_EQ(presenter->Calls().back().Caption, c.Caption);
        EXPECT_EQ(presenter->Calls().back().Text, c.Text);
        EXPECT_EQ(snapshot().size(), 1u) << "only the .DAD";
    }
}

TEST_F(GpsConvertTest, ACancelReplacesNothing) {
    writeDad(stream());
    ASSERT_TRUE(convert());
    const auto before = snapshot();
    recsim::GpsScenario sc;
    sc.measurements = 3000; // past the first check at measurement 1000
    const recsim::GpsMemory mem = recsim::GenerateGpsMemory(sc);
    CurrentRecorder().MidImage = mem.image;
    writeDad(mem.bytes);
    auto withNewDad = before;
    withNewDad[QStringLiteral("3G0123.DAD")] = ReadFileBytes(path("DAD"));
    Delay.SetAborted(true);
    EXPECT_FALSE(convert());
    Delay.SetAborted(false);
    EXPECT_EQ(snapshot(), withNewDad);
    EXPECT_FALSE(ConversionResults().Valid);
}

// --- Round trips through the simulator's memory ----------------------------------------------

QString clockText(const recsim::ClockValue& c) {
    return QStringLiteral("%1.%2.%3 %4:%5:%6")
        .arg(c.day, 2, 10, QChar(u'0'))
        .arg(c.month, 2, 10, QChar(u'0'))
        .arg(c.year % 100, 2, 10, QChar(u'0'))
        .arg(c.hour, 2, 10, QChar(u'0'))
        .arg(c.minute, 2, 10, QChar(u'0'))
        .arg(c.second, 2, 10, QChar(u'0'));
}

TEST_F(GpsConvertTest, SimulatedMemoryRoundTrips) {
    struct Case {
        const char* Name;
        int Firmware;
        int32_t Measurements;
        recsim::ClockValue Start;
    };
    // 11000 triples pass the first bank of the old map (32366 bytes); 2024 has a 29 February;
    // the last day of 2099 rolls over to 00.
    const Case cases[] = {
        {"old map, bank end, 29 February", 14, 11000, {2024, 2, 28, 22, 0, 0}},
        {"new map, 99 to 00", 17, 300, {2099, 12, 31, 20, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        recsim::GpsScenario sc;
        sc.firmware = c.Firmware;
        sc.measurements = c.Measurements;
        sc.start = c.Start;
        recsim::GpsFix good;
        good.latitudeMinutes = 2700;  // 45°: word 4096
        good.longitudeMinutes = 5400; // 90°: word 4096
        recsim::GpsFix none;
        none.codes = false;
        recsim::GpsFix sync = good, parity = good, weak = good;
        sync.syncFault = true;
        parity.parityFault = true;
        weak.hrs = 50;
        sc.fixes = {good, none, sync, parity, weak};
        const recsim::GpsMemory mem = recsim::GenerateGpsMemory(sc);
        CurrentLogger->Firmware = uint8_t(c.Firmware);
        CurrentRecorder().MidImage = mem.image;
        CurrentRecorder().RidImage = mem.image;
        writeDad(mem.bytes);
        ASSERT_TRUE(convert());

        const QStringList dat = dataLines("DAT");
        ASSERT_EQ(dat.size(), int(mem.values.size()));
        const recsim::Calibration& cal = recsim::BrivoCalibration();
        for (std::size_t k = 0; k < mem.values.size(); ++k) {
            const recsim::GpsKnownValue& v = mem.values[k];
            const QStringList f = dat[int(k)].split(u'\t');
            ASSERT_EQ(f.size(), 4) << k;
            ASSERT_EQ(f[0].toInt(), v.number);
            ASSERT_EQ(f[1], clockText(v.time)) << v.number;
            ASSERT_NEAR(f[2].toDouble(), v.celsius, cal.TemperatureHalfStep(v.celsius) + 0.005) << v.number;
            ASSERT_NEAR(f[3].toDouble(), v.bar, cal.PressureHalfStep(v.bar, v.celsius) + 0.0005) << v.number;
        }
        EXPECT_EQ(dat.last().left(dat.last().indexOf(u'\t')).toInt(), c.Measurements);

        const QStringList pos = fileLines("POS").mid(1);
        ASSERT_EQ(pos.size(), int(mem.positions.size()));
        for (std::size_t k = 0; k < mem.positions.size(); ++k) {
            const recsim::GpsKnownPosition& p = mem.positions[k];
            const QStringList f = pos[int(k)].split(u'\t');
            EXPECT_EQ(f[0].trimmed().toInt(), p.number);
            EXPECT_EQ(f[2], clockText(p.time));
            EXPECT_EQ(f[3], " 1");
            EXPECT_EQ(f[4], p.valid ? " 1" : " 0");
            EXPECT_EQ(f[6].toStdString(), p.position);
        }
        EXPECT_EQ(mem.positions[0].position, "N4500.000 E09000.000");
        // An acquisition after every 2nd slot; four of them with a code, only the first good.
        const TGpsConversionCounters& g = ConversionResults().Gps;
        EXPECT_EQ(g.Attempts, (c.Measurements - 1) / 2);
        EXPECT_EQ(g.SoundDetections, 4);
        EXPECT_EQ(g.CompiledGood, 1);
        EXPECT_EQ(g.TdMeasurements, c.Measurements);
    }
}

TEST_F(GpsConvertTest, OtherCodeFormatsRoundTrip) {
    // The code format comes from registers 25..29 of the measurement, as a retrieval loads it.
    // FPS1 (hemispheres from NS 0 and EW 1), FPS2 over the 10 degrees from 60 N 20 W, and ID.
    struct Case {
        const char* Name;
        recsim::GpsCodeFormatBytes Format;
        std::vector<std::pair<double, double>> Minutes; // latitude, longitude
        int GoldenLine;
        const char* Golden; // that .POS line's position, worked by hand below
    };
    // FPS1: latitude 2700 minutes is word 2700 * 16384 / 5400 = 8192, back to 2700 = 45
    // degrees, "S" from NS 0; longitude 5400 minutes is 90 degrees, "E" from EW 1.
    // FPS2: 3900.5 minutes: (3900.5 - 3600) * 16384 / 600 = 8205.65 -> 8206, back to
    // 8206 * 600 / 16384 + 3600 = 3900.5127 (65 degrees 0.513, "N"); 1500.25: (1500.25 - 1200)
    // * 16384 / 600 = 8198.83 -> 8199 -> 1500.2563 (25 degrees 0.256, "W" from EW 0).
    // ID: d1 = d2 = d3 = 127 * 2 + 1 give 127.
    const Case cases[] = {
        {"FPS1", {0, 1, 0, 0, 1}, {{2700, 5400}, {1234, 7000}, {10, 20}}, 0, "S4500.000 E09000.000"},
        {"FPS2",
         {1, 0, 60, 20, 2},
         {{3600, 1200}, {3900.5, 1500.25}, {4199, 1799}},
         1,
         "N6500.513 W02500.256"},
        {"ID", {1, 1, 0, 0, 3}, {}, 1, "127"},
    };
    const TGpsCodeFormat saved = SequenceServices().GpsCodeFormat();
    CurrentLogger->SetSerialNumber(1234); // up to serial 645 the format is fixed
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        recsim::GpsScenario sc;
        sc.measurements = 40;
        sc.everyNth = 3;
        sc.format = c.Format;
        for (const auto& [lat, lon] : c.Minutes) {
            recsim::GpsFix f;
            f.latitudeMinutes = lat;
            f.longitudeMinutes = lon;
            sc.fixes.push_back(f);
        }
        if (c.Format.tmode == 3)
            for (int id : {5, 127, 0}) {
                recsim::GpsFix f;
                f.identity = id;
                sc.fixes.push_back(f);
            }
        recsim::GpsFix spoilt = sc.fixes.front();
        spoilt.parityFault = true;
        sc.fixes.push_back(spoilt);
        const recsim::GpsMemory mem = recsim::GenerateGpsMemory(sc);
        CurrentRecorder().MidImage = mem.image;
        CurrentRecorder().RidImage = mem.image;
        LoadGpsCodeFormatFromMid();
        EXPECT_EQ(SequenceServices().GpsCodeFormat().Tmode, c.Format.tmode);
        writeDad(mem.bytes);
        ASSERT_TRUE(convert());

        EXPECT_EQ(dataLines("DAT").size(), 40);
        const QStringList pos = fileLines("POS").mid(1);
        ASSERT_EQ(pos.size(), 4);
        ASSERT_EQ(mem.positions.size(), 4u);
        for (std::size_t k = 0; k < mem.positions.size(); ++k) {
            const recsim::GpsKnownPosition& p = mem.positions[k];
            const QStringList f = pos[int(k)].split(u'\t');
            ASSERT_GE(f.size(), 7);
            EXPECT_EQ(f[0].trimmed().toInt(), p.number);
            EXPECT_EQ(f[4], p.valid ? " 1" : " 0") << k;
            EXPECT_EQ(f[6].trimmed().toStdString(), p.position) << k;
        }
        EXPECT_EQ(pos[c.GoldenLine].split(u'\t')[6].trimmed(), c.Golden);
        if (c.Format.tmode == 3)
            EXPECT_EQ(pos[2].split(u'\t')[6].trimmed(), "----"); // identity 0: none
    }
    SequenceServices().GpsCodeFormat() = saved;
}

TEST_F(GpsConvertTest, ACancelAfterAGoodAcquisitionRoundTrips) {
    // Every 3rd slot listens: after measurements 4 (nothing heard), 7 (a good code) and 10 (a
    // good code with the flagged end marker 105); the type cancels further acquisitions after a
    // flagged one, so measurements 11..30 are triples only, 30 minutes apart from 28.02.24 22:00.
    recsim::GpsScenario sc;
    sc.measurements = 30;
    sc.everyNth = 3;
    sc.cancelAfterGood = true;
    recsim::GpsFix none, good, flagged;
    none.codes = false;
    good.latitudeMinutes = 600;
    good.longitudeMinutes = 1200;
    flagged = good;
    flagged.flagged = true;
    sc.fixes = {none, good, flagged, good};
    const recsim::GpsMemory mem = recsim::GenerateGpsMemory(sc);
    CurrentRecorder().MidImage = mem.image;
    CurrentRecorder().RidImage = mem.image;
    writeDad(mem.bytes);
    ASSERT_TRUE(convert());

    const QStringList dat = dataLines("DAT");
    ASSERT_EQ(dat.size(), 30);
    EXPECT_TRUE(dat[10].startsWith("11\t29.02.24 03:00:00")) << dat[10].toStdString();
    EXPECT_TRUE(dat[29].startsWith("30\t29.02.24 12:30:00")) << dat[29].toStdString();
    const QStringList pos = fileLines("POS").mid(1);
    ASSERT_EQ(pos.size(), 2);
    EXPECT_EQ(pos[0].split(u'\t')[0].trimmed(), "7");
    EXPECT_EQ(pos[1].split(u'\t')[0].trimmed(), "10");
    const TGpsConversionCounters& g = ConversionResults().Gps;
    EXPECT_EQ(g.Attempts, 3);
    EXPECT_EQ(g.SoundDetections, 2);
    EXPECT_EQ(g.LcGood, 1);
    EXPECT_EQ(g.CompiledGood, 2);
    // The recorder's own count of acquisitions stops with them.
    EXPECT_EQ(mem.image[161], 3);
}

} // namespace
