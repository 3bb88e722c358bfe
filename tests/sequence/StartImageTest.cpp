#include "core/GlobalVariablesReset.h"
#include "platform/DateTime.h"
#include "sequence/StartImage.h"

#include "core/CurrentLogger.h"
#include "core/ProductionMode.h"
#include "core/LoggerType.h"
#include "platform/AppPaths.h"
#include "sequence/NmsDefinition.h"
#include "recorder/Recorder.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace {

class StartImageTest : public ::testing::Test {
protected:
    void SetUp() override { ResetNmsDefinition(); }
    void TearDown() override {
        ResetNmsDefinition();
        ResetCurrentLogger();
        ResetGlobalVariables();
        ResetLoggerTypeTables();
    }
    // A recorder of the model at the firmware, and an image of 0xAA bytes to build into.
    std::vector<uint8_t> use(TLoggerType model, uint8_t firmware) {
        CreateCurrentLogger({model});
        CurrentLogger->SetLoggerType(model);
        CurrentLogger->Firmware = firmware;
        return std::vector<uint8_t>(LoggerImageSize(model), 0xAA);
    }
    static std::vector<int> bytes(const std::vector<uint8_t>& image, int from, int to) {
        return std::vector<int>(image.begin() + from, image.begin() + to + 1);
    }
    // 2026-05-10 12:00:00
    const TDateTime now = EncodeDateTime(2026, 5, 10, 12, 0, 0, 0);
    static TDateTime seconds(int s) { return s / 86400.0; }
};

TEST_F(StartImageTest, FirmwareTablesMatchTheEncodingLevels) {
    struct Row {
        int model;
        int a, b, c, blink;
    };
    // The levels table of the settings image, and the blink level: 18 for model 4; 1 for
    // models 23-26, 29, 31-34; else never.
    const Row rows[] = {{4, 11, 17, 255, 18}, {16, 3, 255, 255, 255}, {22, 5, 255, 255, 255},
                        {23, 1, 1, 1, 1},      {24, 1, 1, 255, 1},     {25, 1, 1, 1, 1},
                        {26, 1, 1, 1, 1},      {27, 1, 1, 255, 255},   {29, 1, 1, 1, 1},
                        {31, 1, 1, 1, 1},      {32, 1, 1, 1, 1},       {33, 1, 1, 1, 1},
                        {34, 1, 1, 1, 1}};
    for (int m = 0; m < LoggerTypeCount; ++m) {
        Row expect{m, 255, 255, 255, 255};
        for (const Row& r : rows)
            if (r.model == m)
                expect = r;
        SCOPED_TRACE(m);
        EXPECT_EQ(LoggerFirmwareMinA[m], expect.a);
        EXPECT_EQ(LoggerFirmwareMinB[m], expect.b);
        EXPECT_EQ(LoggerFirmwareMinC[m], expect.c);
        EXPECT_EQ(LoggerBlinkMinFirmware[m], expect.blink);
    }
}

TEST_F(StartImageTest, DelayWithSecondsByModelAndFirmware) {
    struct Case {
        TLoggerType model;
        uint8_t firmware;
        bool seconds;
    };
    const Case cases[] = {{MoorlinMiniNr, 13, false}, {MoorlinMiniNr, 14, true}, {KvoBrivoNr, 13, false},
                          {KvoBrivoNr, 14, true},     {KvoBrivoRNr, 30, false},  {KvoPelorNr, 6, false},
                          {KvoPelorNr, 7, true},      {KvoCTDNr, 7, false},      {KvoCTDNr, 8, true},
                          {ltHoarim, 9, false},       {MoorlinGTnr, 1, true},    {KvoTarvoNr, 1, true}};
    for (const Case& c : cases)
        EXPECT_EQ(LoggerDelaySeconds(c.model, c.firmware), c.seconds) << c.model << " fw " << int(c.firmware);
}

TEST_F(StartImageTest, Model2BelowLevelAThreeHoursAndTwentySeconds) {
    // D = start - now - margin = 3 h 0 min 20 s with a 5 s margin.
    const TDateTime start = now + seconds(3 * 3600 + 25);
    {
        // Synchronised (firmware 13): flags 4 (hours only), H = 3, minutes 0, byte 65 0; the 20 s
        // left over are waited for: target now + 20 s; R = now + 5 + 20 s = 12:00:25, second 0.
        auto image = use(KvoBrivoNr, 13);
        ASSERT_TRUE(UsesSynchronizedStart());
        const TStartDelayResult r = SetStartDelayMinutes(image, start, now, 5);
        EXPECT_EQ(r.Code, StartDelayOk);
        EXPECT_EQ(bytes(image, 61, 65), (std::vector<int>{4, 3, 0, 0, 0}));
        EXPECT_NEAR((r.SyncTarget - now) * 86400, 20, 1e-3);
        EXPECT_EQ(bytes(image, 18, 23), (std::vector<int>{10, 5, 26, 0, 0, 12}));
    }
    {
        // With seconds (firmware 14): flags 1 + 4 = 5, H 3, 0, minutes 0, seconds 20; R = now + 5 s.
        auto image = use(KvoBrivoNr, 14);
        ASSERT_FALSE(UsesSynchronizedStart());
        EXPECT_EQ(SetStartDelay(image, start, now, 5).Code, StartDelayOk);
        EXPECT_EQ(bytes(image, 61, 65), (std::vector<int>{5, 3, 0, 0, 20}));
        EXPECT_EQ(bytes(image, 18, 23), (std::vector<int>{10, 5, 26, 5, 0, 12}));
    }
}

TEST_F(StartImageTest, SynchronisedStartNearMidnightTakesEveryReferenceByteFromR) {
    // Now 23:59:50, no margin, D = 1 h 0 min 30 s: the wait ends at 00:00:20 of the next day and
    // registers 18-23 hold that day (11 May), 00:00.
    auto image = use(KvoBrivoNr, 13);
    const TDateTime late = EncodeDateTime(2026, 5, 10, 23, 59, 50, 0);
    const TStartDelayResult r = SetStartDelayMinutes(image, late + seconds(3630), late, 0);
    ASSERT_EQ(r.Code, StartDelayOk);
    EXPECT_NEAR((r.SyncTarget - EncodeDateTime(2026, 5, 11, 0, 0, 20, 0)) * 86400, 0, 1e-3);
    EXPECT_EQ(bytes(image, 18, 23), (std::vector<int>{11, 5, 26, 0, 0, 0}));
    EXPECT_EQ(bytes(image, 61, 65), (std::vector<int>{4, 1, 0, 0, 0}));
}

TEST_F(StartImageTest, LevelAMinuteFormAndRefusals) {
    // Model 4 firmware 11 (level A, not B): D = 3 h 0 min 20 s gives flags 2, M = 3 x 60 + 0 + 1
    // = 181 and the seconds byte 20.
    auto image = use(KvoTarvoNr, 11);
    EXPECT_EQ(SetStartDelay(image, now + seconds(3 * 3600 + 20), now, 0).Code, StartDelayOk);
    EXPECT_EQ(bytes(image, 61, 65), (std::vector<int>{2, 181, 0, 0, 20}));
    // 1 min 50 s ahead: less than 2 minutes.
    EXPECT_EQ(SetStartDelay(image, now + seconds(110), now, 0).Code, StartDelayTooEarly);
    // 45 days ahead on level A without B.
    EXPECT_EQ(SetStartDelay(image, now + 45, now, 0).Code, StartDelayBeyond45);
    // Synchronised: 20 s left over but no whole minute is no delay at all.
    auto sync = use(KvoBrivoNr, 13);
    EXPECT_EQ(SetStartDelayMinutes(sync, now + seconds(150), now, 100).Code, StartDelayTooEarly);
}

TEST_F(StartImageTest, LevelBWritesTheAbsoluteStartInBcd) {
    const TDateTime start = EncodeDateTime(2026, 5, 10, 15, 0, 0, 0);
    {
        // Model 23: 61 = BCD(26) = 0x26, then BCD month 0x05, day 0x10, hour 0x15, minute 0x00;
        // 24-28 plain 26, 5, 10, 15, 0.
        auto image = use(KvoHeartNr, 1);
        EXPECT_EQ(SetStartDelay(image, start, now, 0).Code, StartDelayOk);
        EXPECT_EQ(bytes(image, 61, 65), (std::vector<int>{0x26, 0x05, 0x10, 0x15, 0x00}));
        EXPECT_EQ(bytes(image, 24, 28), (std::vector<int>{26, 5, 10, 15, 0}));
    }
    {
        // Model 4 firmware 17 writes year 2 in the year of R and 3 in a later one.
        auto image = use(KvoTarvoNr, 17);
        SetStartDelay(image, start, now, 0);
        EXPECT_EQ(image[61], 0x02);
        SetStartDelay(image, EncodeDateTime(2027, 1, 2, 3, 4, 0, 0), now, 0);
        EXPECT_EQ(bytes(image, 61, 65), (std::vector<int>{0x03, 0x01, 0x02, 0x03, 0x04}));
        EXPECT_EQ(bytes(image, 24, 28), (std::vector<int>{27, 1, 2, 3, 4}));
    }
}

TEST_F(StartImageTest, SingleIntervalRecordsByLevel) {
    struct Case {
        TLoggerType model;
        uint8_t firmware;
        uint16_t h, m, s;
        std::vector<int> record; // flag, offsets 1-4, count
    };
    const Case cases[] = {
        // Level A: 1 h 30 min is flag 2 and 90 minutes as a word.
        {KvoTarvoNr, 11, 1, 30, 0, {2, 90, 0, 0, 0, 255, 255}},
        // Below level A: flag 2 + 4, hours and minutes apart.
        {KvoTarvoNr, 10, 1, 30, 0, {6, 1, 0, 30, 0, 255, 255}},
        // 24 h = 1440 minutes = 160 + 5 x 256.
        {KvoTarvoNr, 11, 24, 0, 0, {2, 160, 5, 0, 0, 255, 255}},
        // Nothing set: flag 0.
        {KvoTarvoNr, 10, 0, 0, 0, {0, 0, 0, 0, 0, 255, 255}},
        // Level C, seconds only: seconds in offset 1, 33 in offset 3 (single interval).
        {MoorlinTDNr, 1, 0, 0, 10, {1, 10, 0, 33, 0, 255, 255}},
    };
    for (const Case& c : cases) {
        auto image = use(c.model, c.firmware);
        NmsDefinition().NmsSingleInterval.Hours = c.h;
        NmsDefinition().NmsSingleInterval.Minutes = c.m;
        NmsDefinition().NmsSingleInterval.Seconds = c.s;
        BuildSettingsImage(CurrentRecorder(), image, 0x1234);
        SCOPED_TRACE(testing::Message() << c.model << " fw " << int(c.firmware));
        for (int k = 1; k <= 7; ++k)
            EXPECT_EQ(bytes(image, 66 + 7 * (k - 1), 72 + 7 * (k - 1)), c.record) << "record " << k;
        EXPECT_EQ(bytes(image, 115, 128), std::vector<int>(14, 1));
        EXPECT_EQ(bytes(image, 43, 45), (std::vector<int>{0x34, 0x12, 0}));
        EXPECT_EQ(image[56], c.model == MoorlinTDNr ? 20 : 29);
        EXPECT_EQ(image[LoggerTypeTable[c.model].StartReg], LoggerTypeTable[c.model].StartValue);
    }
}

TEST_F(StartImageTest, BoardByteComesFromTheRecorderGiven) {
    // Register 60 is 1 on the new board of model 2, else 0; the image reads the recorder it is
    // given, whatever the program's holds.
    struct Case {
        bool newBoard;
        int reg60;
    };
    const Case cases[] = {{true, 1}, {false, 0}};
    for (const Case& c : cases) {
        auto image = use(KvoBrivoNr, 13);
        CurrentRecorder().Type2NewBoard = !c.newBoard;
        TRecorder recorder;
        recorder.Type2NewBoard = c.newBoard;
        BuildSettingsImage(recorder, image, 1);
        EXPECT_EQ(image[60], c.reg60) << "new board " << c.newBoard;
    }
    ResetRecorder();
}

TEST_F(StartImageTest, BurstsAndBlinkOfModel31) {
    auto image = use(MoorlinTDNr, 1);
    NmsDefinition().NmsSingleInterval = {0, 0, 1, 0, 65535, 0};
    NmsDefinition().NmsOptionFlags.Burst10 = true;
    NmsDefinition().NmsOptionFlags.BurstBlink = true;
    BuildSettingsImage(CurrentRecorder(), image, 1);
    // Seconds unit 1, 10x burst 32, blink 128.
    EXPECT_EQ(image[66], 1 + 32 + 128);
    NmsDefinition().NmsOptionFlags.Burst5 = true; // 5x wins over 10x
    BuildSettingsImage(CurrentRecorder(), image, 1);
    EXPECT_EQ(image[66], 1 + 16 + 128);
}

TEST_F(StartImageTest, TwoIntervalRecordsKeepByte73) {
    auto image = use(MoorlinMiniNr, 17);
    NmsDefinition().NmsSingleInterval = {0, 0, 10, 0, 65535, 0};
    NmsDefinition().NmsTemplate.N1 = 100;
    NmsDefinition().NmsTemplate.N2 = 300;
    BuildSettingsImage(CurrentRecorder(), image, 1);
    EXPECT_EQ(bytes(image, 66, 80), (std::vector<int>{1, 0, 0, 0, 10, 100, 0, 0xAA, 1, 0, 0, 0, 10, 44, 1}));
    EXPECT_EQ(image[51], 0);
    EXPECT_EQ(image[52], 2);
    EXPECT_EQ(image[55], 16);
    EXPECT_EQ(image[59], 0);
    EXPECT_EQ(image[60], 3);

    NmsDefinition().NmsMultiInterval = true;
    NmsDefinition().NmsTwoIntervals = {2, 0, 0, 5, 0, 30, 0, 7};
    BuildSettingsImage(CurrentRecorder(), image, 1);
    // Hours only: flag 4; minutes only: flag 2.
    EXPECT_EQ(bytes(image, 66, 80), (std::vector<int>{4, 2, 0, 0, 0, 5, 0, 0xAA, 2, 0, 0, 30, 0, 7, 0}));
}

TEST_F(StartImageTest, HeartRowsByModelAndFirmware) {
    struct Case {
        TLoggerType model;
        uint8_t firmware;
        uint8_t sampling;
        bool newer;
        int row;
    };
    const Case cases[] = {{KvoHeartRFnr, 1, 4, true, 4},  {KvoBrivoHRTnr, 2, 4, false, 4},
                          {KvoBrivoHRTnr, 3, 10, true, 10}, {KvoHeartNr, 10, 2, false, 2},
                          {KvoHeartNr, 11, 2, true, 2},    {KvoHeartRFnr, 1, 0, true, 1}};
    for (const Case& c : cases) {
        auto image = use(c.model, c.firmware);
        NmsDefinition().NmsOptionFlags.HeartSampling = c.sampling;
        BuildSettingsImage(CurrentRecorder(), image, 1);
        const auto& row = HeartSamplingRow(c.newer, c.row);
        EXPECT_EQ(bytes(image, 201, 229), std::vector<int>(row.begin(), row.end())) << c.model;
    }
    // Spot checks against the tables: newer row 4 starts 201 0 52 0, older row 4 200 0 207 3.
    EXPECT_EQ(HeartSamplingRow(true, 4)[0], 201);
    EXPECT_EQ(HeartSamplingRow(true, 4)[2], 52);
    EXPECT_EQ(HeartSamplingRow(false, 4)[2], 207);
    EXPECT_EQ(HeartSamplingRow(false, 10)[28], 3);
}

TEST_F(StartImageTest, GroupSlotStart) {
    auto image = use(KvoTarvoRFNr, 7);
    // 90 minutes after 2026-12-31 23:00 is 2027-01-01 00:30.
    const TDateTime s = SetGroupSlotStartTime(image, 90, EncodeDateTime(2026, 12, 31, 23, 0, 0, 0));
    EXPECT_NEAR((s - EncodeDateTime(2027, 1, 1, 0, 30, 0, 0)) * 86400, 0, 1e-3);
    EXPECT_EQ(bytes(image, 61, 65), (std::vector<int>{0x27, 0x01, 0x01, 0x00, 0x30}));
    EXPECT_EQ(bytes(image, 24, 28), (std::vector<int>{27, 1, 1, 0, 30}));
}

TEST_F(StartImageTest, SatelliteBlockFromItsOptions) {
    auto image = use(PTFumaroNr, 1);
    NmsDefinition().NmsSingleInterval = {0, 10, 0, 0, 65535, 0};
    TFumaroOptions& f = NmsDefinition().FumaroOptions;
    f.RunMode = 1;
    f.TransmitMode = 3;
    f.TimeSlot = 4;
    f.BulkCount = 300;
    f.ReleaseYear = 2027;
    f.ReleaseMonth = 11;
    f.ReleaseDay = 5;
    f.ReleaseHour = 14;
    f.ReleaseMinute = 37;
    f.TiltLimits = {10, 300, 2, 65535, 0, 1000};
    f.Latitude = 60.5f;
    f.Longitude = -24.25f;
    f.Blink = 1;
    std::vector<uint8_t> orbit(82);
    for (std::size_t i = 0; i < orbit.size(); ++i)
        orbit[i] = static_cast<uint8_t>(200 - i);
    ProductionMode = true;
    BuildSettingsImage(CurrentRecorder(), image, 1, orbit);

    // Run mode 1: 16.
    EXPECT_EQ(image[37], 16);
    // Transmit mode 3, slot 4, bulk 300 = 0x012C low first, 27-11-05 14:37 in BCD, seconds 00.
    EXPECT_EQ(bytes(image, 133, 142),
              (std::vector<int>{3, 4, 0x2C, 0x01, 0x27, 0x11, 0x05, 0x14, 0x37, 0x00}));
    EXPECT_EQ(bytes(image, 143, 174), std::vector<int>(32, 0));
    // Six words low byte first: 10, 300, 2, 65535, 0, 1000 (0x03E8).
    EXPECT_EQ(bytes(image, 175, 186),
              (std::vector<int>{10, 0, 0x2C, 0x01, 2, 0, 0xFF, 0xFF, 0, 0, 0xE8, 0x03}));
    // 60.5 = 1.890625 x 2^5: sign 0, exponent 132, fraction .111001b -> 0x42720000.
    // -24.25 = -1.515625 x 2^4: sign 1, exponent 131, fraction .100001b -> 0xC1C20000.
    // Both low byte first.
    EXPECT_EQ(bytes(image, 187, 194), (std::vector<int>{0x00, 0x00, 0x72, 0x42, 0x00, 0x00, 0xC2, 0xC1}));
    std::vector<int> orbitBytes;
    for (int i = 0; i < 82; ++i)
        orbitBytes.push_back(200 - i);
    EXPECT_EQ(bytes(image, 195, 276), orbitBytes);
    EXPECT_EQ(image[277], 0xAA);
    // Blink at level B: 10 minutes, unit 2, plus 128; newest layout: 10 minutes as a word,
    // 33 in single-interval mode, secondary 0, count 65535.
    EXPECT_EQ(bytes(image, 66, 72), (std::vector<int>{2 + 128, 10, 0, 33, 0, 255, 255}));
    EXPECT_EQ(bytes(image, 108, 114), (std::vector<int>{2 + 128, 10, 0, 33, 0, 255, 255}));

    // Outside production mode the tilt limits are the recorder's; without orbit bytes so are
    // 195-276; no blink, run modes 0 and 2.
    struct Case {
        uint8_t runMode;
        int byte37;
    };
    for (const Case c : {Case{0, 1}, Case{2, 32}}) {
        image = use(PTFumaroNr, 1);
        ProductionMode = false;
        f.RunMode = c.runMode;
        f.Blink = 0;
        BuildSettingsImage(CurrentRecorder(), image, 1);
        EXPECT_EQ(image[37], c.byte37);
        EXPECT_EQ(bytes(image, 175, 186), std::vector<int>(12, 0xAA));
        EXPECT_EQ(bytes(image, 195, 276), std::vector<int>(82, 0xAA));
        EXPECT_EQ(image[66], 2);
    }
}

TEST_F(StartImageTest, OrbitFileOfTheDataFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    AppPaths::setRoot(dir.path());
    const QString path = dir.path() + QStringLiteral("/ArgosOrbital.bin");

    TArgosOrbital o = LoadArgosOrbital();
    EXPECT_EQ(o.Status, TArgosOrbital::Missing);
    EXPECT_EQ(o.Path, path);

    const auto write = [&](const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    QByteArray bytes;
    for (int i = 0; i < 82; ++i)
        bytes.append(static_cast<char>(i * 3));
    write(bytes);
    o = LoadArgosOrbital();
    ASSERT_EQ(o.Status, TArgosOrbital::Loaded);
    EXPECT_EQ(o.Bytes[0], 0);
    EXPECT_EQ(o.Bytes[81], 243);

    write(bytes.left(81));
    o = LoadArgosOrbital();
    EXPECT_EQ(o.Status, TArgosOrbital::Unusable);
    EXPECT_EQ(o.Error, path + QStringLiteral(": 81 bytes, the orbit records are 82"));
    write(bytes + "\n");
    o = LoadArgosOrbital();
    EXPECT_EQ(o.Status, TArgosOrbital::Unusable);
    EXPECT_EQ(o.Error, path + QStringLiteral(": more than 82 bytes, the orbit records are 82"));
    AppPaths::reset();
}

TEST_F(StartImageTest, TransmitterWithoutGroupCountsOneMember) {
    auto image = use(VriskTxNr, 1);
    BuildSettingsImage(CurrentRecorder(), image, 1);
    EXPECT_EQ(image[59], 10);
    EXPECT_EQ(image[60], 1);
    EXPECT_EQ(bytes(image, 144, 153), (std::vector<int>{0, 171, 0, 0, 171, 0, 0, 0, 0, 0}));
}

} // namespace
