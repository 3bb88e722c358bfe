// Settings-image copies, the settings block, the PC clock bytes, the identity tests, the clock
// drift, the settings file and the clock register test (against the simulated recorder).
#include "core/EstimateRecords.h"
#include "core/GlobalVariablesReset.h"
#include "core/LoggerType.h"
#include "core/RecorderBase.h"
#include "operations/SettingsTools.h"
#include "platform/DateTime.h"

#include "core/Checksums.h"
#include "core/CurrentLogger.h"
#include "core/SequenceServices.h"
#include "link/Com4.h"
#include "recorder/ClockFiles.h"
#include "recorder/ImageLoad.h"
#include "recorder/MemoryImages.h"
#include "recsim/Presets.h"
#include "support/AllModels.h"
#include "support/FakeShell.h"
#include "support/RecordingPresenter.h"
#include "support/SimLink.h"
#include "support/SimRecorder.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"
#include "recorder/Recorder.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <span>
#include <vector>

#include <optional>

namespace {

using Bytes = std::vector<uint8_t>;
using recsim::Fault;
using recsim::FaultKind;

// One letter keeps the expected wire traces below readable, as in {24, U, 0x06, 0x20, 25, U}.
constexpr uint8_t U = AckByte;

// The result wraps at 256: register 37 with seed 1 gives 260, stored as 4. As 7 is odd, the values
// repeat only after 256 registers, so a copy shifted by a few registers cannot match.
uint8_t pattern(std::size_t reg, int seed) {
    return static_cast<uint8_t>(reg * 7 + static_cast<std::size_t>(seed));
}
// Registers count from 1, so element 0 is left as it was. The same numbering explains the begin()
// + n offsets in the checks below, where n is the register itself.
void fillPattern(std::vector<uint8_t>& image, int seed) {
    for (std::size_t i = 1; i < image.size(); ++i)
        image[i] = pattern(i, seed);
}

// Records the estimate requests and answers them with a fixed start time.
class FakeSequenceServices : public ISequenceServices {
public:
    // Creating the fake installs it as the global sequence services and destroying it removes it,
    // so it has to live as long as the code that asks for estimates.
    FakeSequenceServices() { SetSequenceServices(this); }
    ~FakeSequenceServices() override { ResetSequenceServices(); }
    const TTwoIntervalDefinitions& TwoIntervalDefinitions() const override { return two; }
    // Answers at once by writing the start time into the shared estimate results. The source is
    // noted as well, so that a test can check which estimate was asked for and how often.
    void EstimateNmsDuration(uint8_t Source) override {
        sources.push_back(Source);
        EstimateResultsBase().NmsCalcResult.MeasurementStart = estimateStart;
    }
    bool AskTemplateDescription() override { return false; }

    TTwoIntervalDefinitions two;
    std::vector<uint8_t> sources;
    TDateTime estimateStart = 0;
};

// Base fixture of all the tests here. The code under test works on global state (Form2.IoBuffer,
// CurrentRecorder(), CurrentLogger), so each test starts as model KvoBrivoNr with firmware 14 and
// TearDown puts the globals back.
class SettingsToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        presenter = RecordingPresenter::Install();
        shell.dataPath = dir.path() + "/";
        useModel(KvoBrivoNr, 14);
    }
    void TearDown() override {
        // The clock function goes first: some tests install one that refers to their own local
        // variables, which no longer exist once the test body has returned.
        ResetNowFunction();
        ResetMessagePresenter();
        ResetCom4ForTests(); // the link goes before the engine it talks to
        ResetCurrentLogger();
        ResetSettingsTools();
        ResetClockFiles();
        ResetImageLoad();
        ResetMemoryImages();
        ResetGlobalVariables();
    }

    // Starts over from reset globals, so table tests can call it once per case without inheriting
    // images or flags from the case before. Anything a case sets in the globals must therefore
    // come after this call.
    static void useModel(TLoggerType model, uint8_t firmware, uint16_t serial = 123) {
        ResetGlobalVariables();
        ResetMemoryImages();
        ResetSettingsTools();
        CreateCurrentLogger(AllModels());
        // The type is set before the images and the I/O buffer are sized for the same model in the
        // last two steps; a test that indexes up to the model's last register relies on those
        // sizes.
        CurrentLogger->SetLoggerType(model);
        CurrentLogger->Firmware = firmware;
        CurrentLogger->SetSerialNumber(serial);
        CurrentLogger->UpdateRecorderName();
        ResizeMemoryImages(model);
        SizeIoBuffer(model);
    }
    // Only for a model that has an old-layout index, since the result is dereferenced without a
    // check. The tests pass KvoHeartNr. Call it after useModel, which resets the globals.
    static void setOldLayout(TLoggerType model, bool old) {
        CurrentRecorder().OldRidLayoutFlags[static_cast<std::size_t>(*OldRidLayoutIndex(model))] = old;
    }
    static void fixNow(TDateTime when) {
        // The time is captured by value because the installed function is called after fixNow has
        // returned.
        SetNowFunction([when] { return when; });
    }

    QTemporaryDir dir;
    FakeShell shell;
    // Held as a shared pointer so that a test can install a fresh presenter halfway and read only
    // the calls made since then.
    std::shared_ptr<RecordingPresenter> presenter;
};

// --- Copies and the settings block ----------------------------------------------------------

TEST_F(SettingsToolsTest, WholeImageCopiesTakeTheModelsFullIdLength) {
    // Each case names the copy function with its source and destination. The pointers refer to the
    // vector objects and not to their data, so they stay usable when useModel resizes the images.
    struct Case {
        const char* name;
        void (*copy)();
        std::vector<uint8_t>* from;
        std::vector<uint8_t>* to;
    };
    const Case cases[] = {
        {"IoBuffer to RidRead", CopyIoBufferToRidReadImage, &Form2.IoBuffer, &CurrentRecorder().RidReadImage},
        {"Settings to IoBuffer", CopySettingsImageToIoBuffer, &CurrentRecorder().SettingsImage, &Form2.IoBuffer},
        {"Rid to Settings", CopyRidImageToSettingsImage, &CurrentRecorder().RidImage, &CurrentRecorder().SettingsImage},
        {"RidRead to Settings", CopyRidReadImageToSettingsImage, &CurrentRecorder().RidReadImage, &CurrentRecorder().SettingsImage},
        {"Rbd to Settings", CopyRbdImageToSettingsImage, &CurrentRecorder().RbdImage, &CurrentRecorder().SettingsImage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Model 23 with the old layout still copies all 231 registers.
        useModel(KvoHeartNr, 3);
        setOldLayout(KvoHeartNr, true);
        fillPattern(*c.from, 1);
        // The filler makes a register that was not copied stand out from the pattern.
        std::fill(c.to->begin(), c.to->end(), uint8_t{0xEE});
        c.copy();
        // ASSERT stops at the first wrong register, which keeps one shifted copy from printing 231
        // failures.
        for (int r = 1; r <= 231; ++r)
            ASSERT_EQ((*c.to)[static_cast<std::size_t>(r)], pattern(static_cast<std::size_t>(r), 1)) << r;
    }
}

// The block is packed from buffer byte 1 without gaps, even where the registers have one. For
// model 26 bytes 1..117 are registers 16..132, and byte 118 continues with register 201, up to
// byte 148 for register 231. The old layout of model 23 has the same length of 148 but runs
// straight on, so its last byte is register 163.
TEST_F(SettingsToolsTest, WriteBlockHoldsTheRegistersTheWriteCommandSends) {
    struct Case {
        const char* name;
        TLoggerType model;
        bool oldLayout;
        int length;                  // bytes of the block
        std::function<int(int)> reg; // register of block byte i
    };
    const Case cases[] = {
        {"model 2: 16..132", KvoBrivoNr, false, 117, [](int i) { return 15 + i; }},
        {"model 32: 15..320", PTFumaroNr, false, 306, [](int i) { return 14 + i; }},
        {"model 26: 16..132 + 201..231", KvoHeartRFnr, false, 148,
         [](int i) { return i <= 117 ? 15 + i : 201 + (i - 118); }},
        {"model 23 new layout", KvoHeartNr, false, 148,
         [](int i) { return i <= 117 ? 15 + i : 201 + (i - 118); }},
        {"model 23 old layout: one piece", KvoHeartNr, true, 148, [](int i) { return 15 + i; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useModel(c.model, 9);
        // The flag always belongs to model 23, whatever model the case uses, so the cases of other
        // models pass false.
        setOldLayout(KvoHeartNr, c.oldLayout);
        fillPattern(CurrentRecorder().SettingsImage, 3);
        std::fill(Form2.IoBuffer.begin(), Form2.IoBuffer.end(), uint8_t{0xEE});
        CopyWritableSettingsToIoBuffer();
        for (int i = 1; i <= c.length; ++i)
            ASSERT_EQ(Form2.IoBuffer[static_cast<std::size_t>(i)],
                      pattern(static_cast<std::size_t>(c.reg(i)), 3))
                << i;
        // The byte after the block must still hold the filler, which proves that the copy ends at
        // the stated length.
        EXPECT_EQ(Form2.IoBuffer[static_cast<std::size_t>(c.length) + 1], 0xEE);
    }
}

// The reported position is the lowest differing register that counts, and 0 when the images agree.
// Register 9 is left out, as are 205..207 on model 26, while 208 counts again. For models 13 and
// 21 nothing above register 319 is compared, although their images are longer.
TEST_F(SettingsToolsTest, ReadBackComparisonLeavesOutTheRegistersTheRecorderChanges) {
    struct Case {
        const char* name;
        TLoggerType model;
        bool oldLayout;
        std::vector<int> changed; // registers that differ in the read-back
        bool equal;
        uint16_t position;
    };
    // In "first difference wins" the list is deliberately out of order: 9 is skipped, and 17 must
    // be reported although 140 comes before it in the list.
    const Case cases[] = {
        {"identical", KvoBrivoNr, false, {}, true, 0},
        {"firmware version only", KvoBrivoNr, false, {9}, true, 0},
        {"first difference wins", KvoBrivoNr, false, {9, 140, 17}, false, 17},
        {"last register", KvoBrivoNr, false, {319}, false, 319},
        {"model 26 register 206", KvoHeartRFnr, false, {205, 206, 207}, true, 0},
        {"model 26 register 208", KvoHeartRFnr, false, {206, 208}, false, 208},
        {"model 23 old layout compares 206", KvoHeartNr, true, {206}, false, 206},
        {"model 21 above 319", KvoYelkaNr, false, {320, 400, 831}, true, 0},
        {"model 21 register 319", KvoYelkaNr, false, {319}, false, 319},
        {"model 13 above 319", KvoSonicNr, false, {500}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useModel(c.model, 9);
        setOldLayout(KvoHeartNr, c.oldLayout);
        fillPattern(CurrentRecorder().SettingsImage, 5);
        CurrentRecorder().RidReadImage = CurrentRecorder().SettingsImage;
        // Flipping one bit makes the register differ for certain, whatever value the pattern gave
        // it.
        for (int r : c.changed)
            CurrentRecorder().RidReadImage[static_cast<std::size_t>(r)] ^= 0x01;
        // A value that no case expects shows that the comparison also writes the position when it
        // succeeds, where it has to become 0.
        CurrentRecorder().CompareErrorPosition = 999;
        EXPECT_EQ(CompareSettingsWithReadBack(), c.equal);
        EXPECT_EQ(CurrentRecorder().CompareErrorPosition, c.position);
    }
    // A read-back too short for the model is a difference, not a read past its end.
    useModel(KvoBrivoNr, 14);
    CurrentRecorder().RidReadImage.resize(101);
    CurrentRecorder().RidReadImage = CurrentRecorder().SettingsImage;
    // 101 elements hold registers 1..100, so the first register without a counterpart is 101, and
    // that is the position expected below.
    CurrentRecorder().RidReadImage.resize(101);
    EXPECT_FALSE(CompareSettingsWithReadBack());
    EXPECT_EQ(CurrentRecorder().CompareErrorPosition, 101);
}

// Which ranges are cleared depends on feature B, which itself depends on model and firmware: model
// 4 with firmware 16 also loses 24..29, with 17 it keeps them. Registers 30 and 31 stay untouched
// except on model 0, whose range runs through to 41.
TEST_F(SettingsToolsTest, ClearingTheCountersFollowsModelAndFirmware) {
    struct Case {
        TLoggerType model;
        uint8_t firmware;
        std::vector<std::pair<int, int>> cleared;
    };
    const Case cases[] = {
        {MoorlinMiniNr, 17, {{24, 41}}},        // 30..41, and 24..29 without feature B
        {MoorlinGTnr, 17, {{24, 29}}},          // 24..29 either way
        {KvoBrivoNr, 14, {{24, 29}, {32, 39}}}, // no feature B
        {KvoTarvoRFNr, 1, {{32, 39}}},          // feature B from firmware 1
        {KvoTarvoNr, 17, {{32, 39}}},           // feature B from 17
        {KvoTarvoNr, 16, {{24, 29}, {32, 39}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.model << " fw " << int(c.firmware));
        useModel(c.model, c.firmware);
        std::fill(CurrentRecorder().SettingsImage.begin(), CurrentRecorder().SettingsImage.end(), uint8_t{0xFF});
        ClearSettingsMemoryCounters();
        // The loop goes past the ranges on both sides, so that clearing one register too many is
        // noticed as well as clearing one too few.
        for (int r = 20; r <= 45; ++r) {
            bool cleared = false;
            for (const auto& [from, to] : c.cleared)
                cleared = cleared || (r >= from && r <= to);
            EXPECT_EQ(CurrentRecorder().SettingsImage[static_cast<std::size_t>(r)], cleared ? 0 : 0xFF) << r;
        }
    }
}

// --- PC clock -------------------------------------------------------------------------------

TEST_F(SettingsToolsTest, PcClockBytesInBcdWithTheHourCodeAndYearOfEachRecorder) {
    // Each case is 5 March 2024 at the given hour, 30 minutes and 9 seconds; only the hour and
    // year bytes vary. In the 12-hour code 23 h is 11 in the afternoon: BCD 0x11 plus 0x20 gives
    // 0x31. In the 24-hour code the same hour is simply 0x23.
    struct Case {
        const char* name;
        TLoggerType model;
        uint8_t firmware;
        int hour;
        uint8_t hourByte;
        uint8_t yearByte;
    };
    const Case cases[] = {
        // 12-hour code (no feature A): midnight 0x12, noon 0x32, the afternoon with 0x20.
        {"12 h 00:30", KvoBrivoNr, 14, 0, 0x12, 0x24},
        {"12 h 09:30", KvoBrivoNr, 14, 9, 0x09, 0x24},
        {"12 h 12:30", KvoBrivoNr, 14, 12, 0x32, 0x24},
        {"12 h 13:30", KvoBrivoNr, 14, 13, 0x21, 0x24},
        {"12 h 23:30", KvoBrivoNr, 14, 23, 0x31, 0x24},
        {"24 h 00:30", KvoTarvoRFNr, 7, 0, 0x00, 0x24},
        {"24 h 12:30", KvoTarvoRFNr, 7, 12, 0x12, 0x24},
        {"24 h 23:30", KvoTarvoRFNr, 7, 23, 0x23, 0x24},
        {"model 22 below 7 keeps the 12-hour code", KvoBirdNr, 6, 23, 0x31, 0x24},
        {"model 22 from 7", KvoBirdNr, 7, 23, 0x23, 0x24},
        {"model 24 below 7: fixed year", KvoTarvoRFNr, 3, 23, 0x23, 0x02},
        {"model 4 at 17: fixed year", KvoTarvoNr, 17, 23, 0x23, 0x02},
        {"model 4 at 16: no feature B", KvoTarvoNr, 16, 23, 0x23, 0x24},
        {"model 4 at 18", KvoTarvoNr, 18, 23, 0x23, 0x24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useModel(c.model, c.firmware);
        fixNow(EncodeDateTime(2024, 3, 5, c.hour, 30, 9, 0));
        PutPcClockInIoBuffer();
        // Buffer bytes 1..6 are day, month, year, second, minute, hour, so the seconds come before
        // the minutes and the hour is last.
        EXPECT_EQ(Bytes(Form2.IoBuffer.begin() + 1, Form2.IoBuffer.begin() + 7),
                  (Bytes{0x05, 0x03, c.yearByte, 0x09, 0x30, c.hourByte}));
    }
}

// Registers 18..23 take the same order as the clock bytes for the recorder, but as plain numbers:
// 19 h is stored as 19 and not as 0x19, and the year keeps its last two digits, 31 for 2031.
TEST_F(SettingsToolsTest, NowInTheSettingsImageIsPlainBinary24Hour) {
    fixNow(EncodeDateTime(2031, 12, 25, 19, 45, 59, 0));
    PutNowInSettingsImage();
    EXPECT_EQ(Bytes(CurrentRecorder().SettingsImage.begin() + 18, CurrentRecorder().SettingsImage.begin() + 24), (Bytes{25, 12, 31, 59, 45, 19}));
}

TEST_F(SettingsToolsTest, OneReadingOfTheClockEvenAcrossMidnight) {
    // The first reading is the last half second of the year, every later one the new year.
    int calls = 0;
    // The two times differ in every field. Code that took the date from one reading and the time
    // from the next would give 31 December 2024 at 00:00:00, almost a day off.
    const TDateTime before = EncodeDateTime(2024, 12, 31, 23, 59, 59, 500);
    const TDateTime after = EncodeDateTime(2025, 1, 1, 0, 0, 0, 100);
    const auto install = [&] {
        calls = 0;
        // The function refers to the local variables of this test; TearDown removes it before
        // anything else can read the clock.
        SetNowFunction([&] { return calls++ == 0 ? before : after; });
    };
    install();
    PutPcClockInIoBuffer();
    EXPECT_EQ(calls, 1);
    // The two 0x31 bytes have different meanings: the first is day 31, the last is 11 in the
    // afternoon, 0x11 plus 0x20.
    EXPECT_EQ(Bytes(Form2.IoBuffer.begin() + 1, Form2.IoBuffer.begin() + 7),
              (Bytes{0x31, 0x12, 0x24, 0x59, 0x59, 0x31}));
    install();
    PutNowInSettingsImage();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Bytes(CurrentRecorder().SettingsImage.begin() + 18, CurrentRecorder().SettingsImage.begin() + 24), (Bytes{31, 12, 24, 59, 59, 23}));
}

// Goes there and back through all the values that two BCD digits can hold. The last check shows
// that 0x32 is decoded as plain 32 and not as the noon code of the 12-hour clock.
TEST_F(SettingsToolsTest, BcdDecodesEveryTwoDigitValue) {
    for (uint16_t v = 0; v <= 99; ++v)
        EXPECT_EQ(BcdToByte(IntToBcd(v)), v);
    EXPECT_EQ(BcdToByte(0x32), 32);
}

// --- Identity -------------------------------------------------------------------------------

TEST_F(SettingsToolsTest, IdReplyMatchesTheExpectedRecorder) {
    // On-line, the reply must match the recorder name, prefix and serial together: "T0042" fails
    // on model 2 although the serial fits. Off-line, the serial in the settings image decides
    // instead, so a reply of 300 passes while the logger is still named M0001. The type code must
    // fit in both cases.
    struct Case {
        const char* name;
        TLoggerType model;
        bool online;
        uint16_t loggerSerial; // CurrentLogger's serial, and its name unless given
        QString name_;         // CurrentLogger's recorder name when set
        uint8_t code;
        uint16_t replySerial;
        uint16_t settingsSerial;
        bool expected;
    };
    const Case cases[] = {
        {"on-line, serial 42 as 0042", KvoBrivoNr, true, 42, "M0042", 61, 42, 0, true},
        {"on-line, serial 12345", KvoBrivoNr, true, 12345, "M12345", 61, 12345, 0, true},
        {"on-line, another recorder", KvoBrivoNr, true, 42, "M0042", 61, 43, 42, false},
        {"on-line, name from another model", KvoBrivoNr, true, 42, "T0042", 61, 42, 0, false},
        {"wrong type code", KvoBrivoNr, true, 42, "M0042", 62, 42, 42, false},
        {"second type code of model 23", KvoHeartNr, true, 500, "UHL0500", 75, 500, 0, true},
        {"model 23 below 108: prefix V", KvoHeartNr, true, 107, "V0107", 72, 107, 0, true},
        {"lower-case prefix", KvoSonicNr, true, 42, "son0042", 88, 42, 0, true},
        {"off-line: serial of the settings image", KvoBrivoNr, false, 1, "M0001", 61, 300, 300, true},
        {"off-line: another serial", KvoBrivoNr, false, 300, "M0300", 61, 300, 301, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useModel(c.model, 9, c.loggerSerial);
        // Replaces the name that useModel had built from model and serial, which lets a case give
        // a prefix of another model or in lower case.
        CurrentLogger->RecorderName = c.name_;
        CurrentRecorder().RecorderOnline = c.online;
        // Registers 4 and 5 hold the serial with the low byte first: 300 is 0x012C, stored as 0x2C
        // and 0x01. The reply below uses the same order in buffer bytes 3 and 4.
        CurrentRecorder().SettingsImage[4] = static_cast<uint8_t>(c.settingsSerial & 0xFF);
        CurrentRecorder().SettingsImage[5] = static_cast<uint8_t>(c.settingsSerial >> 8);
        Form2.IoBuffer[1] = c.code;
        Form2.IoBuffer[2] = 9;
        Form2.IoBuffer[3] = static_cast<uint8_t>(c.replySerial & 0xFF);
        Form2.IoBuffer[4] = static_cast<uint8_t>(c.replySerial >> 8);
        EXPECT_EQ(CheckRecorderIdReply(), c.expected);
    }
}

// Serials up to 549 are the old generation and those from 550 the new one. If backup and recorder
// differ, LegacyProtocol takes the generation of the backup: backup 550 with recorder 549 turns it
// off, the reverse turns it on. If they agree, the flag keeps its value, even where that does not
// fit the serials.
TEST_F(SettingsToolsTest, IdGenerationsOfBackupAndRecorder) {
    struct Case {
        uint16_t recorder;
        uint16_t backup;
        bool legacyBefore;
        QString text;
        bool same;
        bool legacyAfter;
    };
    const Case cases[] = {
        {549, 550, true, "The RBD-ID/Recorder-ID are New/Old types", false, false},
        {550, 549, false, "The RBD-ID/Recorder-ID are Old/New types", false, true},
        {100, 549, true, "----------------------", true, true},
        {100, 549, false, "----------------------", true, false},
        {550, 65535, true, "----------------------", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.recorder << "/" << c.backup);
        useModel(MoorlinMiniNr, 17);
        CurrentRecorder().LegacyProtocol = c.legacyBefore;
        // The backup serial is taken from the settings image and the recorder serial from the ID
        // reply in the buffer, so the two must not be swapped here.
        CurrentRecorder().SettingsImage[4] = static_cast<uint8_t>(c.backup & 0xFF);
        CurrentRecorder().SettingsImage[5] = static_cast<uint8_t>(c.backup >> 8);
        Form2.IoBuffer[3] = static_cast<uint8_t>(c.recorder & 0xFF);
        Form2.IoBuffer[4] = static_cast<uint8_t>(c.recorder >> 8);
        QString text;
        EXPECT_EQ(DescribeIdGenerations(text), c.same);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(CurrentRecorder().LegacyProtocol, c.legacyAfter);
    }
}

// --- GPS and tilt-limit settings ------------------------------------------------------------

TEST_F(SettingsToolsTest, GpsSettingsFillTheirRegisters) {
    // Both GPS functions write the receive codes from register 133 on: the single form 4 of them,
    // the multi form 7 groups of 4, up to register 160.
    useModel(KvoGPSNr, 9);
    auto& services = SequenceServices();
    services.GpsCodeFormat() = {1, 2, 3, 4, 5};
    // The codes have 16 bits but only the low byte reaches the image, so 0x1234 must show up as
    // 0x34. The high bytes are non-zero to prove that they are dropped.
    services.GpsReceiveCodes() = {0x1234, 0x0156, 0x0278, 0x039A};
    // The low byte of code j in group k is 10 * k + j, at most 63, so every one of the 28 codes
    // has its own value.
    for (int k = 0; k < 7; ++k)
        services.MgpsReceiveCodes()[static_cast<std::size_t>(k)] = {
            static_cast<uint16_t>(0x100 + 10 * k), static_cast<uint16_t>(0x101 + 10 * k),
            static_cast<uint16_t>(0x102 + 10 * k), static_cast<uint16_t>(0x103 + 10 * k)};

    PutGpsCodeSettings();
    EXPECT_EQ(Bytes(CurrentRecorder().SettingsImage.begin() + 25, CurrentRecorder().SettingsImage.begin() + 30), (Bytes{1, 2, 3, 4, 5}));

    // Interval flag: 1 with seconds, else 2 for minutes plus 4 for hours.
    struct Interval {
        TIntervalDefinition si;
        uint8_t flag;
    };
    // The members are hours, minutes, seconds and count. {1, 30, 0, 300} gives 2 + 4 = 6, while
    // {1, 30, 15, 7} gives 1, because seconds override the other two parts.
    const Interval intervals[] = {
        {{1, 30, 0, 300}, 6}, {{2, 0, 0, 255}, 4}, {{0, 5, 0, 1}, 2}, {{1, 30, 15, 7}, 1}, {{0, 0, 0, 0}, 0}};
    for (const Interval& iv : intervals) {
        SCOPED_TRACE(int(iv.flag));
        services.GpsSiInterval() = iv.si;
        // Filled again before each call, so the zeros checked after the loop must have been
        // written by the last call itself.
        std::fill(CurrentRecorder().SettingsImage.begin(), CurrentRecorder().SettingsImage.end(), uint8_t{0xEE});
        PutGpsSettingsSingle();
        // Registers 165..171: flag, hours, a fixed 0, minutes, seconds, then the count with the
        // low byte first, so 300 becomes 0x2C and 0x01.
        const Bytes expected{iv.flag,
                             static_cast<uint8_t>(iv.si.Hours),
                             0,
                             static_cast<uint8_t>(iv.si.Minutes),
                             static_cast<uint8_t>(iv.si.Seconds),
                             static_cast<uint8_t>(iv.si.Count & 0xFF),
                             static_cast<uint8_t>(iv.si.Count >> 8)};
        EXPECT_EQ(Bytes(CurrentRecorder().SettingsImage.begin() + 165, CurrentRecorder().SettingsImage.begin() + 172), expected);
    }
    EXPECT_EQ(Bytes(CurrentRecorder().SettingsImage.begin() + 133, CurrentRecorder().SettingsImage.begin() + 137),
              (Bytes{0x34, 0x56, 0x78, 0x9A}));
    // The rest of the GPS area is cleared. Registers 165..171 are skipped because the interval has
    // just been checked there.
    for (int r = 137; r <= 193; ++r)
        if (r < 165 || r > 171) {
            EXPECT_EQ(CurrentRecorder().SettingsImage[static_cast<std::size_t>(r)], 0) << r;
        }
    // The neighbours 132 and 194 keep the filler, so the function writes nothing outside 133..193.
    EXPECT_EQ(CurrentRecorder().SettingsImage[132], 0xEE);
    EXPECT_EQ(CurrentRecorder().SettingsImage[194], 0xEE);

    PutGpsSettingsMulti();
    for (int k = 0; k < 7; ++k)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(CurrentRecorder().SettingsImage[static_cast<std::size_t>(133 + 4 * k + j)], 10 * k + j) << k << "/" << j;
    // The first register after the 28 codes: a group too many would overwrite the 0.
    EXPECT_EQ(CurrentRecorder().SettingsImage[161], 0);
}

TEST_F(SettingsToolsTest, TiltLimitsOnlyForModel32) {
    auto& limits = SequenceServices().FumaroTiltLimits();
    // 7 marks a limit that was not loaded, as no limit in the image has that value.
    limits.fill(7);
    std::vector<uint8_t> image(1025, 0);
    for (int k = 0; k < 6; ++k) {
        // Six 16-bit limits lie in registers 175..186 with the low byte first: for k = 0 the bytes
        // 0x01 and 0x10 give 0x1001.
        image[static_cast<std::size_t>(175 + 2 * k)] = static_cast<uint8_t>(k + 1);
        image[static_cast<std::size_t>(176 + 2 * k)] = 0x10;
    }
    useModel(KvoBrivoNr, 14);
    LoadFumaroTiltLimits(image);
    EXPECT_EQ(limits, (std::array<uint16_t, 6>{7, 7, 7, 7, 7, 7}));
    useModel(PTFumaroNr, 9);
    LoadFumaroTiltLimits(image);
    EXPECT_EQ(limits, (std::array<uint16_t, 6>{0x1001, 0x1002, 0x1003, 0x1004, 0x1005, 0x1006}));
    // An image that ends early leaves the limits it cannot hold.
    limits.fill(7);
    // The first 180 elements end at register 179. Limits 1 and 2 are complete, but the third has
    // only its low byte there, so it must stay 7 and not be put together from half a value.
    LoadFumaroTiltLimits(std::span<const uint8_t>(image).first(180));
    EXPECT_EQ(limits, (std::array<uint16_t, 6>{0x1001, 0x1002, 7, 7, 7, 7}));
}

// --- Start date, elapsed count and drift ----------------------------------------------------

void setMidStart(int day, int month, int year, int second, int minute, int hour) {
    // The same order as the clock registers of the settings image, in plain binary. The year
    // counts from 2000: 24 is 2024 and 255 is 2255.
    CurrentRecorder().MidImage[18] = static_cast<uint8_t>(day);
    CurrentRecorder().MidImage[19] = static_cast<uint8_t>(month);
    CurrentRecorder().MidImage[20] = static_cast<uint8_t>(year);
    CurrentRecorder().MidImage[21] = static_cast<uint8_t>(second);
    CurrentRecorder().MidImage[22] = static_cast<uint8_t>(minute);
    CurrentRecorder().MidImage[23] = static_cast<uint8_t>(hour);
}

// A bad register is replaced and the rest are kept: day, month and hour fall back to 1, 1 and 12,
// minute and second to 0. A register outside its range is reported with the time text, even if it
// is the day or the month. The date text is for a day such as 31 February, which is in range but
// missing from that month. Several bad registers still give a single box.
TEST_F(SettingsToolsTest, MidStartDateIsRepairedAndReported) {
    const QString dateBox = "Error in recorder RID start date";
    const QString timeBox = "Error in recorder RID start time";
    struct Case {
        const char* name;
        std::array<int, 6> regs; // day, month, year, second, minute, hour
        TDateTime date;
        TDateTime time;
        QStringList boxes;
    };
    const Case cases[] = {
        {"valid", {5, 3, 24, 9, 7, 13}, EncodeDate(2024, 3, 5), EncodeTime(13, 7, 9, 0), {}},
        {"month 0 gives January",
         {5, 0, 24, 9, 7, 13},
         EncodeDate(2024, 1, 5),
         EncodeTime(13, 7, 9, 0),
         {timeBox}},
        {"31 February: the 1st", {31, 2, 24, 0, 0, 0}, EncodeDate(2024, 2, 1), 0, {dateBox}},
        {"day 32, minute 60, hour 24",
         {32, 12, 0, 1, 60, 24},
         EncodeDate(2000, 12, 1),
         EncodeTime(12, 0, 1, 0),
         {timeBox}},
        {"second 60", {1, 1, 255, 60, 0, 0}, EncodeDate(2255, 1, 1), 0, {timeBox}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh presenter for each case, so that the boxes of earlier cases are not counted
        // again.
        presenter = RecordingPresenter::Install();
        setMidStart(c.regs[0], c.regs[1], c.regs[2], c.regs[3], c.regs[4], c.regs[5]);
        // Neither -1 is an expected result, so both outputs have to be set by the call.
        TDateTime date = -1;
        TDateTime time = -1;
        DecodeMidStartDateTime(date, time);
        EXPECT_DOUBLE_EQ(date, c.date);
        EXPECT_DOUBLE_EQ(time, c.time);
        QStringList shown;
        for (const auto& call : presenter->Calls()) {
            shown << call.Text;
            EXPECT_EQ(call.Caption, "");
            EXPECT_EQ(call.Flags & MB_ICONMASK, MB_ICONSTOP);
        }
        EXPECT_EQ(shown, c.boxes);
    }
}

// The flags in register 39 choose which counters are added. On model 2, bit 0 takes register 36,
// bit 1 register 35 and bit 2 the word in 33/34: flags 7 give 5 + 6 + 60010 = 60021. On model 24,
// bit 1 takes the word and bit 2 adds nothing, so flags 7 give 60015.
TEST_F(SettingsToolsTest, ElapsedCountAddsTheFlaggedCounters) {
    struct Case {
        TLoggerType model;
        uint8_t firmware;
        uint8_t flags;
        int64_t count;
    };
    // Register 36 = 5, 35 = 6, 33/34 = 0xEA6A (60010).
    const Case cases[] = {
        {KvoBrivoNr, 14, 0, 0},      {KvoBrivoNr, 14, 1, 5},     {KvoBrivoNr, 14, 2, 6},
        {KvoBrivoNr, 14, 4, 60010},  {KvoBrivoNr, 14, 7, 60021}, {KvoTarvoRFNr, 1, 1, 5},
        {KvoTarvoRFNr, 1, 2, 60010}, {KvoTarvoRFNr, 1, 4, 0},    {KvoTarvoRFNr, 1, 7, 60015},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.model << " flags " << int(c.flags));
        useModel(c.model, c.firmware);
        Form2.IoBuffer[33] = 0x6A;
        Form2.IoBuffer[34] = 0xEA;
        Form2.IoBuffer[35] = 6;
        Form2.IoBuffer[36] = 5;
        Form2.IoBuffer[39] = c.flags;
        EXPECT_EQ(ReadIoBufferElapsedCount(), c.count);
    }
}

// prepare() sets up a complete retrieval whose drift can be calculated. Each test then changes one
// input, so the result can be traced back to that change.
class ClockDriftTest : public SettingsToolsTest {
protected:
    // A sequence started 2024-03-01 12:00:00 (S), retrieved a day and 40 s later; the estimate puts
    // the measurement start at S + 26400 s and the recorder counted 60010 units since, so it
    // believes it is S + 86410 s.
    void prepare() {
        // Must be set before medFile(), which builds its file name from it.
        CurrentRecorder().MidBase = dir.path() + "/12M0123";
        setMidStart(1, 3, 24, 0, 0, 12);
        CurrentRecorder().MidImage[45] = 0;
        medFile(7);
        CurrentRecorder().PowerDownRegistered = false;
        // Flag 4 selects only the word in registers 33/34, here 0xEA6A = 60010, so registers 35
        // and 36 need no value.
        Form2.IoBuffer[39] = 4;
        Form2.IoBuffer[33] = 0x6A;
        Form2.IoBuffer[34] = 0xEA;
        Form2.IoBuffer[46] = 1;
        CurrentRecorder().CurrentClk.PcTime = EncodeDateTime(2024, 3, 2, 12, 0, 40, 0);
        // 19:20 is 7 h 20 min after the start at 12:00, which is 26400 s. Adding the 60010 counted
        // gives the 86410 s of the recorder.
        sequence.estimateStart = EncodeDateTime(2024, 3, 1, 19, 20, 0, 0);
        sequence.sources.clear();
        // Set to the opposite of an invalid result, so expectInvalid() passes only if the
        // calculation really resets all three fields.
        CurrentRecorder().ClockDriftValid = true;
        CurrentRecorder().ClockDriftSecondsText = "x";
        CurrentRecorder().ClockDriftPpmText = "x";
    }
    void medFile(uint8_t reg47) {
        std::vector<uint8_t> med(320, 0);
        med[47] = reg47;
        // Element 0 is left out, so the file has 319 bytes and register 47 lies at offset 46. A
        // failed ASSERT in a helper only leaves the helper; the test itself goes on and fails
        // later.
        ASSERT_TRUE(SaveFileAtomically(CurrentRecorder().MidBase + ".MED", std::span<const uint8_t>(med).subspan(1)));
    }
    void expectInvalid() {
        EXPECT_FALSE(CurrentRecorder().ClockDriftValid);
        EXPECT_EQ(CurrentRecorder().ClockDriftSecondsText, "0");
        EXPECT_EQ(CurrentRecorder().ClockDriftPpmText, "0");
    }

    // As a member it is installed before SetUp runs and removed only after TearDown, which covers
    // the whole test.
    FakeSequenceServices sequence;
};

TEST_F(ClockDriftTest, DriftAndPpmByTheIntervalUnitOfTheRam) {
    struct Case {
        uint8_t unit;
        const char* seconds;
        const char* ppm;
    };
    // PC time by unit: seconds S + 86440; minutes S + 86460 (12:00:40 rounds up); hours S + 86400.
    // Drift = 86410 - PC offset; ppm = |drift| * 10^6 div the PC offset, truncated.
    const Case cases[] = {
        {1, "-30", "347"}, // 30000000 / 86440 = 347.06
        {2, "-50", "578"}, // 50000000 / 86460 = 578.3
        {4, "10", "115"},  // 10000000 / 86400 = 115.7
        {6, "10", "115"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.unit));
        prepare();
        Form2.IoBuffer[46] = c.unit;
        CalcRecorderClockDrift();
        EXPECT_TRUE(CurrentRecorder().ClockDriftValid);
        EXPECT_EQ(CurrentRecorder().ClockDriftSecondsText, c.seconds);
        EXPECT_EQ(CurrentRecorder().ClockDriftPpmText, c.ppm);
        // Exactly one estimate is requested, with source 2. prepare() empties the list, so earlier
        // cases do not add to it.
        EXPECT_EQ(sequence.sources, (std::vector<uint8_t>{2}));
    }
    // The PC time of the sequence start itself: no time passed, the ppm division gives 0.
    prepare();
    // The PC offset becomes 0, which would be the divisor of the ppm value. The drift is still
    // valid, namely the full 86410 s of the recorder.
    CurrentRecorder().CurrentClk.PcTime = EncodeDateTime(2024, 3, 1, 12, 0, 0, 0);
    CalcRecorderClockDrift();
    EXPECT_TRUE(CurrentRecorder().ClockDriftValid);
    EXPECT_EQ(CurrentRecorder().ClockDriftSecondsText, "86410");
    EXPECT_EQ(CurrentRecorder().ClockDriftPpmText, "0");
    EXPECT_EQ(presenter->CallCount(), 0u);
}

// Each reason alone must stop the calculation and leave "0" in both texts, not the values of an
// earlier run.
TEST_F(ClockDriftTest, NoDriftWithoutAnUninterruptedSequenceAndAKnownUnit) {
    struct Case {
        const char* name;
        std::function<void()> spoil;
    };
    const Case cases[] = {
        {"register 45 of the MID", [] { CurrentRecorder().MidImage[45] = 1; }},
        {"register 47 of the MED", [this] { medFile(6); }},
        {"power-down", [] { CurrentRecorder().PowerDownRegistered = true; }},
        {"unknown unit code", [] { Form2.IoBuffer[46] = 3; }},
        {"unit code 0", [] { Form2.IoBuffer[46] = 0; }},
        // MedImage still holds 7 from an earlier sequence: it must not count.
        {"MED missing",
         [] {
             // Loading the file first puts a valid 7 into MedImage. Only then is the file removed,
             // so a calculation that fell back on the old image would wrongly report a drift.
             ASSERT_TRUE(LoadRegisterImage(CurrentRecorder().MidBase + ".MED"));
             QFile::remove(CurrentRecorder().MidBase + ".MED");
         }},
        {"MED of the wrong size",
         [] {
             ASSERT_TRUE(LoadRegisterImage(CurrentRecorder().MidBase + ".MED"));
             QFile f(CurrentRecorder().MidBase + ".MED");
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
             // One extra byte makes 320 instead of 319. The file is flushed and closed when f goes
             // out of scope, before the calculation reads it.
             f.write("x");
         }},
        {"estimate beyond any date", [this] { sequence.estimateStart = 1e300; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare();
        c.spoil();
        CalcRecorderClockDrift();
        expectInvalid();
    }
}

// --- Settings file --------------------------------------------------------------------------

TEST_F(SettingsToolsTest, SettingsFileHoldsTheRecordersIdLength) {
    // Both rounds write to the same name. The seeds differ, so the second comparison also proves
    // that the longer file replaced the first one.
    const QString name = dir.path() + "/12UHL0123.MDD";
    for (bool old : {true, false}) {
        SCOPED_TRACE(old ? "old layout" : "new layout");
        useModel(KvoHeartNr, old ? 5 : 9);
        setOldLayout(KvoHeartNr, old);
        fillPattern(CurrentRecorder().SettingsImage, old ? 1 : 2);
        ASSERT_TRUE(WriteSettingsImageFile(name));
        const int length = old ? 200 : 231;
        // Register 1 is the first byte of the file: element 0 of the image is never written.
        EXPECT_EQ(ReadFileBytes(name),
                  QByteArray(reinterpret_cast<const char*>(CurrentRecorder().SettingsImage.data() + 1), length));
    }
}

TEST_F(SettingsToolsTest, FailedSettingsFileWriteKeepsTheOldFile) {
    const QString name = dir.path() + "/12M0123.RDD";
    fillPattern(CurrentRecorder().SettingsImage, 1);
    ASSERT_TRUE(WriteSettingsImageFile(name));
    const QByteArray old = ReadFileBytes(name);
    // Model 2 stores registers 1..319. The check also makes sure that there is a complete old file
    // for the failed write to endanger.
    ASSERT_EQ(old.size(), 319);
    fillPattern(CurrentRecorder().SettingsImage, 2);
    {
        // 16 bytes are far fewer than the 319 needed, so the write breaks off midway. The block
        // ends the limit before the checks that follow.
        FileSizeLimit limit(16);
        EXPECT_FALSE(WriteSettingsImageFile(name));
    }
    EXPECT_FALSE(SettingsToolsErrorText().isEmpty());
    EXPECT_EQ(ReadFileBytes(name), old);
    // The directory holds nothing but the old file, so the failed write has left no partial or
    // temporary file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"12M0123.RDD"});

    // An image sized for a shorter model is refused, not read past.
    CurrentRecorder().SettingsImage.resize(101);
    EXPECT_FALSE(WriteSettingsImageFile(name));
    EXPECT_EQ(ReadFileBytes(name), old);
}

// --- Clock register test against the simulated recorder ------------------------------------

class ClockTestOnRecorder : public SettingsToolsTest {
protected:
    // The base class closes the link first, while the engine it talks to still exists. Only then
    // do the engine and, last of all, the virtual clock go.
    void TearDown() override {
        SettingsToolsTest::TearDown();
        engine.reset();
        clock.reset();
    }
    // An awake recorder of the model on an open port; CurrentLogger matches it.
    void Start(TLoggerType model, uint8_t firmware, uint16_t serial = 1234) {
        // Can be called once per case: it takes down the old link and engine in the same order as
        // TearDown before it builds new ones. A failed ASSERT in here leaves only Start, not the
        // calling test.
        ResetCom4ForTests();
        engine.reset();
        clock.emplace();
        useModel(model, firmware, serial);
        // Applies the same limit of 549 as the ID generations. It is set after useModel, which
        // resets the globals.
        CurrentRecorder().LegacyProtocol = model == MoorlinMiniNr && serial <= 549;
        recsim::PresetOptions preset;
        // The simulated recorder gets the same model, firmware and serial as CurrentLogger, so the
        // two sides agree when the port is opened.
        preset.model = model;
        preset.firmware = firmware;
        preset.serial = serial;
        engine = std::make_unique<recsim::Engine>(recsim::MakeRecorder(recsim::Preset::Idle, preset));
        ASSERT_TRUE(OpenPortOnSimRecorder(engine, sim, model));
        lines.clear();
    }
    // Plays the list on the screen: the first callback adds a line, the second replaces the last
    // one, which must exist by then. Returns the result of the clock test: 2 for a pass, 0 for a
    // wrong pattern, 1 for no answer.
    uint8_t Run() {
        return TestRecorderClock([this](const QString& s) { lines << s; },
                                 [this](const QString& s) {
                                     ASSERT_FALSE(lines.isEmpty());
                                     lines.last() = s;
                                     replaced << s;
                                 });
    }

    // Optional so that Start can replace the clock for each case. It is declared before the engine
    // and is therefore destroyed after it.
    std::optional<VirtualClockScope> clock;
    std::unique_ptr<recsim::Engine> engine;
    // Not owned here. It is set while Start opens the port, so it must not be used before that.
    SimLink* sim = nullptr;
    QStringList lines;
    // Every replaced text in order. Start does not empty it, so it is checked only in the test
    // that starts once.
    QStringList replaced;
};

TEST_F(ClockTestOnRecorder, PassesWhenThePatternComesBack) {
    Start(KvoBrivoNr, 14);
    EXPECT_EQ(Run(), 2);
    // Only one line remains, because each step replaces the text of the one before. The steps
    // themselves are in replaced.
    EXPECT_EQ(lines, QStringList{"Testing CLK-Write/Read Compare\tOK"});
    EXPECT_EQ(replaced, (QStringList{"Testing CLK-Write/Read", "Testing CLK-Write/Read Compare",
                                     "Testing CLK-Write/Read Compare\tOK"}));
    // Model 2 has no firmware feature A: pattern 0x06, 0x20 (the 24-hour bit).
    EXPECT_EQ(engine->State().control1, 0x06);
    EXPECT_EQ(engine->State().control2, 0x20);
    // Command 24 is followed by an acknowledge and the two pattern bytes, command 25 only by an
    // acknowledge.
    EXPECT_EQ(sim->SentBytes(), (Bytes{24, U, 0x06, 0x20, 25, U}));
    // The recorder gets its pause between the write and the read.
    const auto timed = sim->SentBytesTimed();
    // Entry 3 is the last pattern byte and entry 4 the read command, so this measures the gap
    // between them.
    EXPECT_GE(timed[4].first - timed[3].first, ClockCommandDelayMs);
}

// Byte 1 of the answer must equal the pattern exactly, whereas byte 2 only has to contain the bits
// of B: with B 0x20 extra bits pass, but losing 0x20 gives result 0. With B = 0 byte 2 has nothing
// to prove, and even 0xFF in the fault does not matter.
TEST_F(ClockTestOnRecorder, OutcomesOfTheReadBackAndOfFaults) {
    struct Case {
        const char* name;
        TLoggerType model;
        uint8_t firmware;
        uint16_t serial;
        std::optional<Fault> fault;
        uint8_t result;
        QString lastLine;
        Bytes wire;
    };
    // Shared by the cases with a garbled answer: what comes back does not change what is sent. In
    // the silent cases the trace stops right after the unanswered command.
    const Bytes m2{24, U, 0x06, 0x20, 25, U};
    const QString compare = "Testing CLK-Write/Read Compare";
    const Case cases[] = {
        {"extra bits in byte 2 pass", KvoBrivoNr, 14, 1234, Fault{FaultKind::GarbleOut, 25, 1, 2, 0, 0x81}, 2,
         compare + "\tOK", m2},
        {"a missing bit of B", KvoBrivoNr, 14, 1234, Fault{FaultKind::GarbleOut, 25, 1, 2, 0, 0x20}, 0,
         compare, m2},
        {"byte 1 differs", KvoBrivoNr, 14, 1234, Fault{FaultKind::GarbleOut, 25, 1, 1, 0, 0x01}, 0, compare,
         m2},
        // Model 24 from firmware 1: feature A, no power cycle: A 0x20, B 0 (only byte 1 counts).
        {"B = 0 checks only byte 1", KvoTarvoRFNr, 1, 1234, Fault{FaultKind::GarbleOut, 25, 1, 2, 0, 0xFF}, 2,
         compare + "\tOK", Bytes{24, U, 0x20, 0x00, 25, U}},
        {"no answer to the write", KvoBrivoNr, 14, 1234, Fault{FaultKind::Silence, 24, 1, 0}, 1,
         "Testing CLK-Write \tFault", Bytes{24}},
        {"no answer to the read", KvoBrivoNr, 14, 1234, Fault{FaultKind::Silence, 25, 1, 0}, 1,
         "Testing CLK-Write/Read \tFault", Bytes{24, U, 0x06, 0x20, 25}},
        // Legacy model 0: no acknowledges; power-cycle model: A 0x06, B 0x28.
        {"legacy model 0", MoorlinMiniNr, 17, 500, std::nullopt, 2, compare + "\tOK",
         Bytes{24, 0x06, 0x28, 25}},
        {"model 0", MoorlinMiniNr, 17, 1234, std::nullopt, 2, compare + "\tOK",
         Bytes{24, U, 0x06, 0x28, 25, U}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.model, c.firmware, c.serial);
        // Added after Start, which builds a new engine for each case, so no fault carries over to
        // the next one.
        if (c.fault)
            engine->AddFault(*c.fault);
        EXPECT_EQ(Run(), c.result);
        EXPECT_EQ(lines, QStringList{c.lastLine});
        EXPECT_EQ(sim->SentBytes(), c.wire);
    }
}

} // namespace
