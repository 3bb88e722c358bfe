#pragma once
// Recorder set-ups of the other sensors' conversion tests (conductivity family, heart rate,
// light, sound), shared by the tests of their data files and of their conversion reports
// (the motion recorders build on them in MotionFixtures.h).
//
// Every recorder gets serial 123, sequence 3 and the schedule of ConvertDataFixture.h; its
// constants are exact binary fractions where a value is checked, so no rounding tie can occur:
//   temperature  T = -10 + code / 32 (c0 -10, c1 1/32)
//   a three-byte group holds X = b0 + (b2 and 15) * 256 and Y = b1 + (b2 shr 4) * 256.
#include "ConvertDataFixture.h"
#include "conversion/ConversionSettings.h"
#include "core/LoggerType.h"
#include "recorder/CalibRanges.h"
#include "operations/Connect.h"
#include "core/UnitSettings.h"
#include "core/RecorderBase.h"

#include "recsim/Presets.h"
#include "recorder/Recorder.h"
#include "conversion/RidCalibration.h"

#include <QDir>
#include <QString>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace sensorfixture {

using namespace convertfixture;

class SensorRecordsTest : public ConvertDataTest {
public:
    // Recorders from their level B keep the start in registers 24..29: 01.05.24 12:01:00.
    static void startInRegisters(ImageBuilder& B) {
        B.Byte(24, 24).Byte(25, 5).Byte(26, 1).Byte(27, 12).Byte(28, 1).Byte(29, 0);
    }
    // The Moorlin CTD at firmware 6 (plain little-endian words), the circuit correction off,
    // reference pressure 0: Ti constants -10 + code / 32 at 770, conductivity 11.664 + code / 64
    // at 530, pressure BarPerCode a code (the image's zeros unless given). Variant 0 is the
    // plain recorder, 4 its CT variant.
    void useMoorlinCtd(uint8_t Variant, long double BarPerCode = 0) {
        ImageBuilder b = useRecorder(MoorlinCTDnr, 6);
        startInRegisters(b);
        if (BarPerCode != 0)
            b.Exts(LoggerTypeTable[MoorlinCTDnr].PCalReg, {0, BarPerCode, 0, 0, 0, 0});
        b.Exts(770, {-10.0L, 0.03125L, 0, 0, 0, 0});
        b.Exts(530, {11.664L, 1.0L / 64, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        useImage(b);
        if (Variant != 0)
            useTVariant(Variant);
        ConversionSettings().NoCondTempCorrection = true;
        ConversionSettings().CtReferencePressure = 0;
    }
    // A reconversion of measurements From..To.
    bool reconvertRange(int32_t From, int32_t To) {
        ConversionSettings().ConvertRange.AllData = false;
        ConversionSettings().ConvertRange.FromMeasurement = From;
        ConversionSettings().ConvertRange.ToMeasurement = To;
        TConvertDataArgs a;
        a.Reconversion = true;
        return convert(a);
    }
    // One output whole, byte for byte, against tests/data/<Fixture>, whose @DIR@ stands for the
    // test's folder.
    void expectFileAsFixture(const QString& Ext, const char* Fixture) const {
        const QByteArray got = ReadFileBytes(path(Ext));
        QByteArray want =
            ReadFileBytes(QStringLiteral(PANTRELL_TEST_DATA "/") + QString::fromLatin1(Fixture));
        ASSERT_FALSE(want.isEmpty());
        want.replace("@DIR@", dir.path().toUtf8());
        EXPECT_EQ(got, want) << got.toStdString();
    }
    // The CTD at firmware 8, whose conductivity constants (11.664 + code / 64) lie in the
    // degree-5 set at 320 (the set at 530 comes with firmware 9); pressure c1 1/512 bar a code,
    // reference code 960, the circuit correction off. Variant 0 is the plain recorder, 3 its CT
    // variant (reference pressure 0).
    void useCtdAtFirmware8(uint8_t Variant) {
        ImageBuilder b = useRecorder(KvoCTDNr, 8);
        b.Exts(LoggerTypeTable[KvoCTDNr].PCalReg, {0, 1.0L / 512, 0, 0, 0, 0});
        b.Exts(LoggerTypeTable[KvoCTDNr].TiCalReg, {960, 0, 0, 0, 0, 0});
        b.Exts(320, {11.664L, 1.0L / 64, 0, 0, 0, 0});
        useImage(b);
        if (Variant != 0) {
            useTVariant(Variant);
            ConversionSettings().CtReferencePressure = 0;
        }
        ConversionSettings().NoCondTempCorrection = true;
    }
    // The Kvo logic CTD at firmware 3 with the constants of the CTD below (pressure c1 1/512 bar
    // a code, reference code 960, conductivity 11.664 + code / 64).
    void useLogicCtd() {
        ImageBuilder b = useRecorder(KvoLogicCTDNr, 3);
        b.Exts(LoggerTypeTable[KvoLogicCTDNr].PCalReg, {0, 1.0L / 512, 0, 0, 0, 0});
        b.Exts(LoggerTypeTable[KvoLogicCTDNr].TiCalReg, {960, 0, 0, 0, 0, 0});
        b.Exts(530, {11.664L, 1.0L / 64, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        useImage(b);
    }
    // A heart-rate recorder whose interval 1 lasts 60 s in the layout of the firmware, with its
    // flag byte and channel N.
    ImageBuilder heartRecorder(TLoggerType Model, uint8_t Firmware, uint8_t Flags, uint8_t N) {
        ImageBuilder b = useRecorder(Model, Firmware);
        b.Byte(66, Flags).Byte(67, 0).Byte(68, 0).Byte(69, 0).Byte(70, 0);
        if (FirmwareAtLeast(Firmware, LoggerWordIntervalMinFirmware[Model]))
            b.Byte(67, 60).Byte(70, N);
        else if (FirmwareAtLeast(Firmware, LoggerFirmwareMinA[Model]))
            b.Byte(67, 1).Byte(69, N);
        else
            b.Byte(69, 1).Byte(68, N);
        return b;
    }
    // The bird recorder at firmware 5 (its level A): light c1 = 10, light reference code 960.
    ImageBuilder birdImage() {
        ImageBuilder b = useRecorder(KvoBirdNr, 5);
        b.Exts(LoggerTypeTable[KvoBirdNr].PCalReg, {0, 10, 0, 0, 0, 0});
        b.Exts(LoggerTypeTable[KvoBirdNr].TiCalReg, {960, 0, 0, 0, 0, 0});
        return b;
    }
    // The Moorlin LC at firmware 1 with its load constants c0 -100, c1 0.5 (LCCC).
    void useLoadRecorder() {
        ImageBuilder b = useRecorder(MoorlinLCnr, 1);
        b.Exts(LoggerTypeTable[MoorlinLCnr].PCalReg, {-100, 0.5L, 0});
        useImage(b);
    }
    // The Yelka at firmware 5 with the sonic's pressure constants (c1 1/512 bar a code).
    void useYelka() {
        ImageBuilder b = useRecorder(KvoYelkaNr, 5);
        b.Exts(LoggerTypeTable[KvoYelkaNr].PCalReg, {0, 1.0L / 512, 0, 0, 0, 0});
        useImage(b);
    }
    // The Fumaro's one 16-byte record 0, 1, .., 15.
    static std::vector<uint8_t> fumaroRecord() {
        std::vector<uint8_t> d;
        for (int i = 0; i < 16; ++i)
            d.push_back(static_cast<uint8_t>(i));
        return d;
    }
    static std::vector<uint8_t> littleEndianWords(const std::vector<int>& Words) {
        return RawFileBuilder::WordsOf(Words);
    }
    static std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> Parts) {
        return RawFileBuilder::Join(Parts);
    }
    // The out-of-range report against tests/data/<Name>, whose "@DIR@" stands for the folder.
    void expectOorAsFixture(const QString& Name) const {
        const QByteArray got = ReadFileBytes(path(QStringLiteral("OOR")));
        QByteArray want = ReadFileBytes(QStringLiteral(PANTRELL_TEST_DATA "/") + Name);
        ASSERT_FALSE(want.isEmpty());
        want.replace("@DIR@", dir.path().toUtf8());
        EXPECT_EQ(got, want) << got.toStdString();
    }
    // The out-of-range report of a conversion with every value in range: the header, no line,
    // and the summary Blocks with every counter 0 ("" an empty line; an angle block of DvOnly
    // recorders holds its two DV lines alone).
    void expectQuietOor(std::initializer_list<const char*> Blocks, bool DvOnly = false) const {
        const QString dashes = QStringLiteral("\t") + QString(60, u'-');
        QStringList want{QStringLiteral("\tFilename               : ") + path(QStringLiteral("OOR")),
                         "\tTime of Conversion     : 2024-03-05 14:07:09",
                         "\tDV OOR detection method: Full Scale (1-4094)",
                         "\tDV correction method   : No correction",
                         "\tUV correction method   : No correction",
                         "",
                         "     \t              Measurement",
                         "\tMeas.Nr. Time&Date         Type    Value  OOR   CORR.-Value",
                         dashes,
                         dashes};
        for (const char* block : Blocks) {
            const QString name = QString::fromLatin1(block);
            if (name.isEmpty()) {
                want << QString();
                continue;
            }
            want << QStringLiteral("\t") + name + QStringLiteral(" OORS") << "\tDV-OORS detected :  0"
                 << "\tDV-OORS corrected:  0";
            if (!(DvOnly && name.endsWith(QStringLiteral("-angle"))))
                want << "\tUV-OORS detected :  0"
                     << "\tUV-OORS corrected:  0";
        }
        EXPECT_EQ(fileLines(QStringLiteral("OOR")), want);
    }
};


// The CT variant of the CTD at firmware 9 (degree 11), the circuit correction off, pressure 0:
//   T 800  -> -10 + 800 / 32 = 15.00 °C
//   C 2000 -> 11.664 + 2000 / 64 = 42.914 mS/cm, the conductivity of standard seawater at
//             15 °C and 0 dbar: ratio 1, salinity 35.000
// BCD: the corrected code 2000 and its correction 0.
class CtFixture : public SensorRecordsTest {
public:
    void SetUp() override {
        SensorRecordsTest::SetUp();
        ImageBuilder b = useRecorder(KvoCTDNr, 9);
        b.Exts(530, {11.664L, 1.0L / 64, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        useImage(b);
        useTVariant(3);
        ConversionSettings().NoCondTempCorrection = true;
        ConversionSettings().CtReferencePressure = 0;
    }
};

// The CTD (format 4): T1 P, T2 P2, then C C2 with the nibbles the other way round. Pressure
// c1 1/512 bar a code, no temperature drift; conductivity as above.
//   cycle: (800, 1024) (832, 2048) then C = b1 + (b2 and 15) * 256 = 2000, C2 = b0 + (b2 shr
//   4) * 256 = 2000: bytes 208, 208, 0x77
//   T1 15.00, P 2.000 bar; T2 16.00, P2 4.000 bar
class CtdFixture : public SensorRecordsTest {
public:
    void SetUp() override {
        SensorRecordsTest::SetUp();
        ImageBuilder b = useRecorder(KvoCTDNr, 9);
        b.Exts(LoggerTypeTable[KvoCTDNr].PCalReg, {0, 1.0L / 512, 0, 0, 0, 0});
        b.Exts(LoggerTypeTable[KvoCTDNr].TiCalReg, {960, 0, 0, 0, 0, 0});
        b.Exts(530, {11.664L, 1.0L / 64, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        useImage(b);
        ConversionSettings().NoCondTempCorrection = true;
    }
    // The cycle, then the phase-1 group (800, 1024) of the next: the recorder keeps that cycle's
    // conductivity word in RAM.
    static std::vector<uint8_t> cycleThenPhase1() {
        std::vector<uint8_t> d = cycle();
        const auto first = groups({{800, 1024}});
        d.insert(d.end(), first.begin(), first.end());
        return d;
    }
    // Its raw data over two channel cycles: the group of channel 8 (phase 1), the flag byte
    // 0b101 (channels 1 and 3), channel 1's two groups (phases 2 and 3), channel 3's group
    // (phase 1), the flag byte again and channel 1's two groups.
    static std::vector<uint8_t> logicCycles() {
        std::vector<uint8_t> d;
        auto add = [&d](const std::vector<uint8_t>& more) { d.insert(d.end(), more.begin(), more.end()); };
        add(groups({{800, 1024}}));
        d.push_back(0b101);
        add(groups({{832, 2048}}));
        add({208, 208, 0x77});
        add(groups({{800, 1024}}));
        d.push_back(0b101);
        add(groups({{832, 2048}}));
        add({208, 208, 0x77});
        return d;
    }
    static std::vector<uint8_t> cycle() {
        std::vector<uint8_t> d = groups({{800, 1024}, {832, 2048}});
        d.insert(d.end(), {208, 208, 0x77});
        return d;
    }
};

// Heart record 192, 72, 195: X = 192 + 3 * 256 = 960 (20.00 °C), H = 72 + 12 * 256 = 3144 =
// 0x0C48: rate 3144 and 1023 = 72, quality index (0x0C00 shr 10) = 3.
// Pair 192, 224, 51: X = 960, Y = 224 + 3 * 256 = 992; format 14 takes T1 = Y (21.00), T2 = X
// (20.00).
class HeartFixture : public SensorRecordsTest {
public:
    static std::vector<uint8_t> heart() { return {192, 72, 195}; }
    static std::vector<uint8_t> pairRecord() { return {192, 224, 51}; }
    // A burst of Groups five-byte groups, each 1, 2, 3, 4, 0.
    static std::vector<uint8_t> burst(int Groups) {
        std::vector<uint8_t> d;
        for (int i = 0; i < Groups; ++i)
            d.insert(d.end(), {1, 2, 3, 4, 0});
        return d;
    }
};

// The bird recorder: light c1 = 10 (lux = 10 * code), light Tref code c0 960 (20 °C), light
// temperature correction c1..c5 0, so no correction.
//   first record 192, 50, 3: T = 192 + 3 * 256 = 960 (20.00), L = 50 + 0 = 50 -> 500.0
//   later group 192, 50, 224, 60, 204 (204 = 11 00 11 00): w1 = 192 + 3 * 256 = 960,
//   w2 = 50 + 0 = 50, w3 = 224 + 3 * 256 = 992 (21.00), w4 = 60 + 0 = 60 -> 600.0
class LightFixture : public SensorRecordsTest {
public:
    void SetUp() override {
        SensorRecordsTest::SetUp();
        ImageBuilder b = birdImage();
        useImage(b);
    }
    // The bird image with the schedule in the layout of its level A (firmware 5): delay 62/63 =
    // total minutes plus one = 2, interval 67/68 = 1 minute as a word, 70 = 0 seconds.
    void useLevelASchedule() {
        ImageBuilder b = birdImage();
        b.Byte(62, 2).Byte(63, 0).Byte(64, 0).Byte(67, 1).Byte(68, 0).Byte(69, 0).Byte(70, 0);
        useImage(b);
    }
};

// The sonic recorder at firmware 9: T 960 (20.00 °C), P 1024 (2.000 bar with c1 1/512); each
// recording is a status byte and 80 groups 1, 2, 3, 0x1B, ... whose samples are
//   s1 = 1 + (0x1B shr 6 and 3) * 256 = 1, s2 = 2 + (0x1B shr 4 and 3) * 256 = 258,
//   s3 = 3 + (0x1B shr 2 and 3) * 256 = 515, s4 = 4 + (0x1B and 3) * 256 = 772.
class SoundFixture : public SensorRecordsTest {
public:
    void SetUp() override {
        SensorRecordsTest::SetUp();
        useSonic(9);
    }
    // The sonic at Firmware, sound processor version 7 at register 325.
    void useSonic(uint8_t Firmware) {
        ImageBuilder b = useRecorder(KvoSonicNr, Firmware);
        b.Exts(LoggerTypeTable[KvoSonicNr].PCalReg, {0, 1.0L / 512, 0, 0, 0, 0});
        b.Byte(325, 7);
        useImage(b);
    }
    // At firmware 8 a full record (960, 1024) is followed by a channel-flag byte, here 37.
    static std::vector<uint8_t> logicRecord() {
        std::vector<uint8_t> d = record({});
        d.push_back(37);
        return d;
    }
    static std::vector<uint8_t> recording(uint8_t Status, int Groups = 80) {
        std::vector<uint8_t> d{Status};
        for (int i = 0; i < Groups; ++i)
            d.insert(d.end(), {1, 2, 3, 4, 0x1B});
        return d;
    }
    static std::vector<uint8_t> record(std::initializer_list<uint8_t> Statuses) {
        std::vector<uint8_t> d = groups({{960, 1024}});
        for (const uint8_t st : Statuses) {
            const auto r = recording(st);
            d.insert(d.end(), r.begin(), r.end());
        }
        return d;
    }
    // At firmware 7 one recording a measurement: (960, 1024) with an internal recording (101),
    // then at once the next record (992, 1024) with nothing recorded (52).
    static std::vector<uint8_t> firmware7Records() {
        std::vector<uint8_t> d = record({101});
        const auto second = groups({{992, 1024}});
        d.insert(d.end(), second.begin(), second.end());
        d.push_back(52);
        return d;
    }
    // Two full records (960, 1024): the first with nothing recorded (52), the second without a
    // sound processor (0).
    static std::vector<uint8_t> nothingThenNoProcessor() {
        std::vector<uint8_t> d = record({});
        d.push_back(52);
        const auto second = record({});
        d.insert(d.end(), second.begin(), second.end());
        d.push_back(0);
        return d;
    }
    // The Yelka's two records: (960, 1024) with a valid recording (201), then (992, 1024) with
    // nothing recorded (52).
    static std::vector<uint8_t> yelkaRecords() {
        std::vector<uint8_t> d = record({201});
        const auto second = groups({{992, 1024}});
        d.insert(d.end(), second.begin(), second.end());
        d.push_back(52);
        return d;
    }
    QString ssdFolder() const { return dir.filePath(QStringLiteral("0123/SSD")); }
    // Measurement 1's sound files (its SSD, the SFS of its first recording and the summary)
    // byte for byte against tests/data/<Prefix>SSD, SFS and SSC (@DIR@ the test's folder).
    void expectSoundFilesAsFixtures(const char* Prefix) const {
        struct File {
            const char* Name;
            const char* Ext;
        };
        for (const File& f :
             {File{"1_3M0123.SSD", "SSD"}, File{"1_1_1_3M0123.SFS", "SFS"}, File{"1_3M0123.SSC", "SSC"}}) {
            SCOPED_TRACE(f.Ext);
            const QByteArray got = ReadFileBytes(QDir(ssdFolder()).filePath(QString::fromLatin1(f.Name)));
            QByteArray want = ReadFileBytes(QStringLiteral(PANTRELL_TEST_DATA "/") +
                                            QString::fromLatin1(Prefix) + QString::fromLatin1(f.Ext));
            ASSERT_FALSE(want.isEmpty());
            want.replace("@DIR@", dir.path().toUtf8());
            EXPECT_EQ(got, want) << got.toStdString();
        }
    }
    QStringList ssdLines(const QString& Name) const {
        return lines(ReadFileBytes(QDir(ssdFolder()).filePath(Name)));
    }
    static QStringList samples(int Recordings) {
        QStringList l;
        for (int i = 0; i < Recordings * 80; ++i)
            l << "1"
              << "258"
              << "515"
              << "772";
        return l;
    }
};

// A recorder-sim memory converted as a retrieval converts it: the recorder as the connect
// sequence leaves it (sequence 1, the constants and axis ranges loaded from its ID memory), the
// memory as the raw data file, point and TAB, °C and bar with 2 and 3 decimals, inner
// temperature and angles with 2, light with 1.
class SimConversionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetConversionState();
        CreateCurrentLogger(AllModels());
        presenter = RecordingPresenter::Install();
        wait = FakeWaitSink::Install();
        TempUnitSetting = {0, 2};
        PressUnitSetting = {0, 3};
        LightUnitSetting = {0, 1};
        TiUnitSetting = {0, 2};
        AngleUnitSetting = {1, 2};
        DataFileFormatSettings() = TDataFileFormatSettings{1, 0, 0, 0, 0, 0};
        ApplyDateTimeFormat();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { ResetConversionState(); }

    void UseRecorder(const recsim::RecorderState& s) {
        CurrentLogger->SetLoggerType(ToLoggerType(s.model));
        CurrentLogger->Firmware = s.firmware;
        CurrentLogger->SetSerialNumber(s.serial);
        CurrentLogger->SetSequenceNumber(1);
        CurrentLogger->UpdateRecorderName();
        ResizeMemoryImages(ToLoggerType(s.model));
        CurrentRecorder().MidSequenceText = QStringLiteral("1");
        CurrentRecorder().MidImage = s.rid;
        CurrentRecorder().RidImage = s.rid;
        CurrentRecorder().MagBinTempCorrection = s.model == 19 && s.firmware >= 5;
        LoadRidCalibration();
    }
    // The calibrated measuring recorder of O converted: true when ConvertData succeeded. Values
    // gets the physical values the memory was made from.
    bool ConvertCalibrated(recsim::PresetOptions O, std::vector<recsim::PhysicalValue>& Values,
                           TConversionOorRecords& Oor) {
        O.calibrated = true;
        const recsim::RecorderState s = recsim::MakeRecorder(recsim::Preset::Measuring, O);
        Values = recsim::CalibratedValues(O);
        UseRecorder(s);
        if (!RawFileBuilder::WriteBytes(Path(QStringLiteral("DAD")), s.memory))
            return false;
        TConvertDataArgs args;
        args.MeasurementFileName = Path(QStringLiteral("MID"));
        return ConvertData(CurrentRecorder(), args, Oor);
    }

    QString Path(const QString& ext) const {
        return dir.filePath(QStringLiteral("1") + CurrentLogger->RecorderName + u'.' + ext);
    }
    // The data lines of a file, whole or split into fields.
    QStringList DataLines(const QString& ext) const {
        QStringList l = Cp1252::toUnicode(ReadFileBytes(Path(ext))).split(QStringLiteral("\r\n"));
        l.removeIf([](const QString& line) { return line.isEmpty() || line.startsWith(u'#'); });
        return l;
    }
    std::vector<QStringList> DataRows(const QString& ext) const {
        std::vector<QStringList> rows;
        for (const QString& l : DataLines(ext))
            rows.push_back(l.split(u'\t'));
        return rows;
    }

    // Whether field Column of a data line's Fields lies within Tolerance of Expected.
    static ::testing::AssertionResult Near(const QStringList& Fields, int Column, double Expected,
                                           double Tolerance) {
        if (std::fabs(Fields.value(Column).toDouble() - Expected) <= Tolerance)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "measurement " << Fields.value(0).toStdString() << " column " << Column << ": "
               << Fields.join(u'\t').toStdString() << " for " << Expected << " within " << Tolerance;
    }

    std::shared_ptr<RecordingPresenter> presenter;
    std::shared_ptr<FakeWaitSink> wait;
    QTemporaryDir dir;
};

} // namespace sensorfixture
