// Settings update and sleep (ESM) and the legacy sleep (SM) against the simulated recorder:
// what lands in the recorder's ID memory, the lines, the boxes and their order, the port, and
// the line that says what the recorder holds after a fault.
#include "ConnectFixture.h"
#include "core/LoggerType.h"

#include "core/SequenceServices.h"
#include "operations/ESM.h"
#include "operations/SM.h"
#include "operations/SleepSteps.h"
#include "support/RecordingStepWindow.h"

#include "platform/DateTime.h"
#include "recorder/Recorder.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace {

using recsim::Fault;
using recsim::FaultKind;
using recsim::Preset;

class SleepTest : public ConnectFixture {
protected:
    void SetUp() override {
        ConnectFixture::SetUp();
        ResetESM();
        ResetSM();
        ESMWindow().Set(&esm);
        SMWindow().Set(&sm);
    }
    void TearDown() override {
        ResetESM();
        ResetSM();
        ConnectFixture::TearDown();
    }

    // A connected model-2 recorder with the boxes and lines of the connect forgotten.
    void ConnectModel2(Preset preset = Preset::Idle, recsim::PresetOptions options = {}) {
        MakeRecorder(preset, options);
        ASSERT_TRUE(Connect());
        presenter = RecordingPresenter::Install();
    }

    QString FaultBox(TRecorderComError code, const QString& line) const {
        return ComErrorTitles[code] + QChar(13) + ComErrorHints[code] + QChar(13) + line;
    }

    RecordingStepWindow esm{ESMWindow()};
    RecordingStepWindow sm{SMWindow()};
};

const QString AsleepRemove = QStringLiteral("The recorder is now in power saving sleep mode\rPlease remove "
                                            "the recorder from the communication box\rbefore "
                                            "pressing OK");
const QString Corrupt = QStringLiteral(
    "The parameters in the recorder can be corrupted\rPlease try the Sleep mode operation again");

// --- Settings update and sleep on model 2 --------------------------------------------------

TEST_F(SleepTest, UpdateWritesModeSequenceAndBatteryAndLeavesTheRecorderAsleep) {
    struct Case {
        uint8_t mode;
        bool resetSeq;
        bool writeBattery;
        uint16_t battery;
    };
    const Case cases[] = {
        {3, false, false, 0},    // data in the recorder
        {2, false, false, 0},    // measured without data
        {1, true, false, 0},     // the service test's form
        {1, false, true, 65535}, // a new battery
        {1, false, true, 46750}, // 46750 = 182 * 256 + 158
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("mode %1 reset %2 battery %3")
                         .arg(c.mode)
                         .arg(c.resetSeq)
                         .arg(c.battery)
                         .toStdString());
        ConnectModel2();
        esm.lines.clear();
        esm.status.clear();
        bool poweredAtBox = true;
        presenter->OnShow = [&](const RecordingPresenter::Call& call) {
            if (call.Caption == "Sleep mode activation")
                poweredAtBox = engine->Powered();
        };
        const std::vector<uint8_t> before = engine->State().rid;
        SetNowFunction([] { return EncodeDateTime(2025, 6, 7, 10, 20, 30, 0); });

        ASSERT_TRUE(RunUpdateSettingsAndSleep({false, c.resetSeq, c.mode, c.writeBattery, c.battery}));

        const auto& rid = engine->State().rid;
        EXPECT_EQ(rid[45], c.mode);
        EXPECT_EQ(rid[43], c.resetSeq ? 0 : Sequence);
        EXPECT_EQ(rid[44], 0);
        if (c.writeBattery) {
            EXPECT_EQ(rid[16], c.battery % 256);
            EXPECT_EQ(rid[17], c.battery / 256);
            // Day, month, year, second, minute, hour of the pinned "now".
            const uint8_t now[] = {7, 6, 25, 30, 20, 10};
            for (int r = 18; r <= 23; ++r)
                EXPECT_EQ(rid[r], now[r - 18]) << "register " << r;
        } else {
            for (int r = 16; r <= 23; ++r)
                EXPECT_EQ(rid[r], before[r]) << "register " << r;
        }
        EXPECT_TRUE(SimCrcValid());
        // Model 2 (fw 14, below the word-interval firmware) takes its 117 bytes with command 15
        // in mode 2.
        EXPECT_EQ(engine->Occurrences(15), 1);
        EXPECT_FALSE(engine->State().awake);
        EXPECT_FALSE(poweredAtBox);
        const uint16_t crc = recsim::RidCrc(rid, 2, 14);
        EXPECT_EQ(esm.lines, (QStringList{"Retrieving recorder ID..\tOK", "Testing ID..\t\tOK",
                                          "The CRC number is = \t" + QString::number(crc),
                                          "Update settings in recorder..\tOK"}));
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0], std::make_pair(QStringLiteral("Sleep mode activation"), AsleepRemove));
        EXPECT_EQ(esm.status, (std::vector<std::pair<int, QString>>{{2, "PowOff"}}));
        EXPECT_TRUE(LastSleepStateLine().isEmpty());
    }
}

TEST_F(SleepTest, ClockTestAddsIndToRamOnPressureModelsOnly) {
    ConnectModel2();
    ASSERT_TRUE(RunUpdateSettingsAndSleep({true, false, 1, false, 0}));
    EXPECT_TRUE(esm.lines.contains("IND -> RAM..\tOK"));
    EXPECT_EQ(engine->Occurrences(9), 1);
    // IND -> RAM comes after the settings write.
    EXPECT_LT(esm.lines.indexOf("Update settings in recorder..\tOK"), esm.lines.indexOf("IND -> RAM..\tOK"));

    // Without the clock test there is no IND -> RAM.
    ConnectModel2();
    esm.lines.clear();
    ASSERT_TRUE(RunUpdateSettingsAndSleep({false, false, 1, false, 0}));
    EXPECT_FALSE(esm.lines.join('|').contains("IND -> RAM"));
    EXPECT_EQ(engine->Occurrences(9), 0);
}

// With the clock test, "IND -> RAM.." (status command 9) only for a model with pressure and
// online data that is not running as its temperature-only variant.
TEST_F(SleepTest, IndToRamNeedsPressureAndOnlineAndNoTemperatureOnlyVariant) {
    struct Case {
        const char* name;
        int model;
        bool tVariant; // register 1 = 16
        bool ind;
    } cases[] = {
        {"model 2", 2, false, true},
        {"model 2 as its temperature-only variant", 2, true, false},
        {"model 22: no pressure channel", 22, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto m = static_cast<TLoggerType>(c.model);
        UseModels({KvoBrivoNr, KvoBirdNr}, m);
        Form2.ComBaudRate = static_cast<int32_t>(LoggerTypeTable[m].Baud);
        recsim::PresetOptions options;
        options.model = c.model;
        MakeRecorder(Preset::Idle, options);
        if (c.tVariant) {
            recsim::RecorderState again = engine->State();
            again.rid[1] = 16;
            recsim::StoreRidCrc(again.rid, again.model, again.firmware);
            engine = std::make_unique<recsim::Engine>(std::move(again), recsim::MakeOptions(Preset::Idle));
        }
        ASSERT_TRUE(Connect());
        ASSERT_EQ(CurrentLogger->IsTVariant(), c.tVariant);
        presenter = RecordingPresenter::Install();
        esm.lines.clear();

        ASSERT_TRUE(RunUpdateSettingsAndSleep({true, false, 1, false, 0})) << esm.lines.join('|').toStdString();
        EXPECT_EQ(esm.lines.contains("IND -> RAM..\tOK"), c.ind) << esm.lines.join('|').toStdString();
        EXPECT_EQ(engine->Occurrences(9), c.ind ? 1 : 0);
        EXPECT_TRUE(esm.lines.contains("Update settings in recorder..\tOK"));
        EXPECT_FALSE(engine->State().awake);
    }
}

TEST_F(SleepTest, LegacyWriteModel2TakesTheEchoedForm) {
    recsim::PresetOptions options;
    options.serial = 500;
    options.firmware = 7;
    MakeRecorder(Preset::Idle, options);
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(CurrentRecorder().Type2LegacyWrite);
    presenter = RecordingPresenter::Install();
    // The simulated recorder takes only the echoed form here: a WriteAcked would fail.
    ASSERT_TRUE(RunUpdateSettingsAndSleep({true, false, 3, false, 0}));
    EXPECT_EQ(engine->State().rid[45], 3);
    EXPECT_TRUE(SimCrcValid());
    EXPECT_TRUE(esm.lines.contains("IND -> RAM..\tOK"));
}

TEST_F(SleepTest, OldLayoutModel23TakesItsShortBlockInMode2) {
    // Firmware 6: the older 200-register ID memory. Its settings block is registers 16..132
    // (117 bytes), written with acknowledged copies (mode 2); the simulated recorder takes no
    // other form, so a mode-1 or full-length write fails here.
    UseModels({KvoBrivoNr, KvoHeartNr}, KvoHeartNr);
    recsim::PresetOptions options;
    options.model = 23;
    options.firmware = 6;
    MakeRecorder(Preset::Idle, options);
    ASSERT_TRUE(Connect());
    ASSERT_EQ(CurrentLogger->GetRidLength(), 200);
    presenter = RecordingPresenter::Install();
    const std::vector<uint8_t> before = engine->State().rid;

    ASSERT_TRUE(RunUpdateSettingsAndSleep({false, false, 3, true, 12345}));
    const auto& rid = engine->State().rid;
    EXPECT_EQ(rid[45], 3);
    // 12345 = 48 x 256 + 57.
    EXPECT_EQ(rid[16], 57);
    EXPECT_EQ(rid[17], 48);
    for (std::size_t r = 133; r < rid.size(); ++r)
        ASSERT_EQ(rid[r], before[r]) << "register " << r << " is beyond the block";
    const int crcPos = LoggerTypeTable[KvoHeartNr].CrcPos;
    const uint16_t crc = recsim::RidCrc(rid, 23, 6);
    EXPECT_EQ(rid[static_cast<std::size_t>(crcPos)], crc & 0xFF);
    EXPECT_EQ(rid[static_cast<std::size_t>(crcPos) + 1], crc >> 8);
    EXPECT_TRUE(esm.lines.contains("Update settings in recorder..\tOK"));
    EXPECT_FALSE(engine->State().awake);
}

TEST_F(SleepTest, NewLayoutModel23WritesRegisters16To132And201To231) {
    // From firmware 7 model 23 has the 231-register ID memory: its 148-byte block is registers
    // 16..132, then 201..231, in mode 1. The heart-rate parameters at 201..231 get their own
    // pattern here, so a block stored in one piece (from register 16 on) would show in 133..163.
    UseModels({KvoBrivoNr, KvoHeartNr}, KvoHeartNr);
    recsim::PresetOptions options;
    options.model = 23;
    options.firmware = 11;
    MakeRecorder(Preset::Idle, options);
    {
        recsim::RecorderState again = engine->State();
        for (int r = 201; r <= 231; ++r)
            again.rid[static_cast<std::size_t>(r)] = static_cast<uint8_t>(0xA0 + r - 201);
        recsim::StoreRidCrc(again.rid, 23, 11);
        engine = std::make_unique<recsim::Engine>(std::move(again), recsim::MakeOptions(Preset::Idle));
    }
    ASSERT_TRUE(Connect());
    ASSERT_EQ(CurrentLogger->GetRidLength(), 231);
    presenter = RecordingPresenter::Install();
    const std::vector<uint8_t> before = engine->State().rid;
    bool differs = false;
    for (int k = 0; k < 31; ++k)
        differs |= before[static_cast<std::size_t>(133 + k)] != before[static_cast<std::size_t>(201 + k)];
    ASSERT_TRUE(differs);

    ASSERT_TRUE(RunUpdateSettingsAndSleep({false, false, 3, true, 12345}));
    const auto& rid = engine->State().rid;
    EXPECT_EQ(rid[45], 3);
    // 12345 = 48 x 256 + 57.
    EXPECT_EQ(rid[16], 57);
    EXPECT_EQ(rid[17], 48);
    for (int r = 133; r <= 231; ++r)
        ASSERT_EQ(rid[static_cast<std::size_t>(r)], before[static_cast<std::size_t>(r)]) << "register " << r;
    EXPECT_TRUE(SimCrcValid());
    EXPECT_EQ(engine->Occurrences(LoggerTypeTable[KvoHeartNr].WriteCmd), 1);
    EXPECT_TRUE(esm.lines.contains("Update settings in recorder..\tOK"));
    EXPECT_FALSE(engine->State().awake);

    // The recorder plugged in again: the connect reads the block back where it was written.
    CloseComPort();
    recsim::RecorderState asleep = engine->State();
    engine = std::make_unique<recsim::Engine>(std::move(asleep), recsim::MakeOptions(Preset::Idle));
    ASSERT_TRUE(Connect());
    EXPECT_EQ(CurrentRecorder().RidImage[16], 57);
    EXPECT_EQ(CurrentRecorder().RidImage[17], 48);
    EXPECT_EQ(CurrentRecorder().RidImage[45], 3);
    for (int r = 201; r <= 231; ++r)
        EXPECT_EQ(CurrentRecorder().RidImage[static_cast<std::size_t>(r)], 0xA0 + r - 201) << "register " << r;
}

TEST_F(SleepTest, IdMismatchWritesNothingAndClosesThePort) {
    ConnectModel2();
    CurrentLogger->RecorderName = QStringLiteral("M9999");
    EXPECT_FALSE(RunUpdateSettingsAndSleep({false, false, 3, false, 0}));
    EXPECT_EQ(engine->Occurrences(15), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0],
              std::make_pair(QStringLiteral("Recorder ID Error"), QStringLiteral("The ID does not match")));
    EXPECT_EQ(Form2.ComPort(), nullptr);
    EXPECT_EQ(esm.lines.mid(1), (QStringList{"Testing ID..\t\tFault", "Recorder not changed"}));
}

// Every way the settings write can end, with what the recorder then holds.
TEST_F(SleepTest, SettingsWriteFaultTable) {
    struct Case {
        const char* name;
        recsim::Fault fault;
        bool clockTest;
        TRecorderComError error;
        QString state;
        QString secondBox; // the corruption box's caption, empty for none
        bool released;     // the port went back to powered-and-offline
        bool reg43Stored;  // register 43 (written byte 28) reached the recorder
        bool reg45Stored;  // register 45 (written byte 30)
    };
    auto f = [](FaultKind kind, uint8_t cmd, int byte) {
        Fault x;
        x.kind = kind;
        x.command = cmd;
        x.byteIndex = byte;
        return x;
    };
    const Case cases[] = {
        {"silence at the echo", f(FaultKind::Silence, 15, 0), false, rceEchoTimeout, "Recorder not changed",
         "", true, false, false},
        {"wrong echo", f(FaultKind::WrongEcho, 15, 0), false, rceWrongEcho, "Recorder not changed", "", true,
         false, false},
        {"silence at byte 30", f(FaultKind::Silence, 15, 30), false, rceDataTimeout,
         "Recorder settings written in part", "Data Write Error", true, true, false},
        {"second copy missing", f(FaultKind::MissingSecondCopy, 15, 30), false, rceDataTimeout,
         "Recorder settings written in part", "Data Write Error", true, true, true},
        // The byte is stored as acknowledged, the copy read back is another.
        {"copy differs", f(FaultKind::GarbleOut, 15, 30), false, rceWrongData,
         "Recorder settings written in part", "Data Echo Error", false, true, true},
        {"byte garbled on the way in", f(FaultKind::GarbleIn, 15, 30), false, rceWrongData,
         "Recorder settings written in part", "Data Echo Error", false, true, false},
        {"IND -> RAM silent", f(FaultKind::Silence, 9, 0), true, rceEchoTimeout,
         "New settings written: not in sleep mode", "", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectModel2();
        esm.lines.clear();
        esm.status.clear();
        engine->AddFault(c.fault);
        const uint8_t old45 = engine->State().rid[45];

        EXPECT_FALSE(RunUpdateSettingsAndSleep({c.clockTest, true, 3, false, 0}));

        EXPECT_EQ(Form2.LastComError, c.error);
        EXPECT_EQ(LastSleepStateLine(), c.state);
        EXPECT_EQ(esm.lines.last(), c.state);
        EXPECT_FALSE(CurrentRecorder().ReadBackCompareFailed);
        const auto& rid = engine->State().rid;
        EXPECT_EQ(rid[43] == 0, c.reg43Stored);
        EXPECT_EQ(rid[45] == 3, c.reg45Stored);
        EXPECT_NE(old45, 3);
        const auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), c.secondBox.isEmpty() ? 1u : 2u);
        EXPECT_EQ(boxes[0],
                  std::make_pair(QStringLiteral("Communication Fault!"), FaultBox(c.error, c.state)));
        if (!c.secondBox.isEmpty()) {
            EXPECT_EQ(boxes[1], std::make_pair(c.secondBox, Corrupt));
        }
        EXPECT_TRUE(Form2.PortPowered);
        if (c.released) {
            EXPECT_FALSE(CurrentRecorder().RecorderOnline);
            EXPECT_EQ(esm.status.back(), std::make_pair(2, QStringLiteral("PowOn")));
        } else {
            EXPECT_TRUE(CurrentRecorder().RecorderOnline);
            EXPECT_TRUE(esm.status.empty());
        }
        const QStringList log = EventLogLines();
        ASSERT_FALSE(log.isEmpty());
        EXPECT_TRUE(log.last().endsWith(c.state + " (" + RecorderName() + ")")) << log.last().toStdString();
    }
}

TEST_F(SleepTest, FailedClockTestFlagsTheReadBackAndTheUpdateGoesOn) {
    ConnectModel2();
    Fault garble;
    garble.kind = FaultKind::GarbleOut;
    garble.command = 25; // the clock register read back
    garble.occurrence = engine->Occurrences(25) + 1;
    garble.byteIndex = 1;
    engine->AddFault(garble);

    EXPECT_TRUE(RunUpdateSettingsAndSleep({true, false, 1, false, 0}));

    EXPECT_TRUE(CurrentRecorder().ReadBackCompareFailed);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].first, "CLK Write/Read Error");
    EXPECT_EQ(boxes[1].first, "Sleep mode activation");
    // The window kept its lines after the box: the update's are there.
    EXPECT_TRUE(esm.lines.contains("Update settings in recorder..\tOK"));
    EXPECT_EQ(engine->State().rid[45], 1);
}

TEST_F(SleepTest, UpdateRunsBehindTheWindowAndJoinsItsWorker) {
    ConnectModel2();
    EXPECT_TRUE(UpdateSettingsAndSleep(false, false, 3, false, 0));
    EXPECT_EQ(esm.modalResult, 1);
    EXPECT_EQ(engine->State().rid[45], 3);
    // A throwing worker ends in the box, never in the program's end.
    ResetCurrentLogger();
    EXPECT_FALSE(UpdateSettingsAndSleep(false, false, 3, false, 0));
    EXPECT_EQ(esm.modalResult, 0);
    EXPECT_EQ(Boxes().back().first, "Unhandled error occured");
}

// --- The legacy sleep of model 0 -----------------------------------------------------------

class LegacySleepTest : public SleepTest {
protected:
    void ConnectLegacy() {
        UseModels({MoorlinMiniNr}, MoorlinMiniNr);
        Form2.ComBaudRate = 19200;
        recsim::PresetOptions options;
        options.model = 0;
        options.serial = 549;
        MakeRecorder(Preset::Idle, options);
        ASSERT_TRUE(Connect());
        ASSERT_TRUE(CurrentRecorder().LegacyProtocol);
        presenter = RecordingPresenter::Install();
        SetSequenceServices(&estimate);
        estimate.sources.clear();
        estimate.Result.BatteryRegisterHigh = 0x12;
        estimate.Result.BatteryRegisterLow = 0x34;
    }
    void TearDown() override {
        ResetSequenceServices();
        SleepTest::TearDown();
    }
};

TEST_F(LegacySleepTest, WritesTheWholeImageChecksItAndStartsTheSleep) {
    ConnectLegacy();
    link->ClearEvents();
    // The port is closed after the box: the link's record is taken while the box is up.
    std::vector<uint8_t> sent;
    presenter->OnShow = [&](const RecordingPresenter::Call&) { sent = link->SentBytes(); };
    ASSERT_TRUE(RunActivateSleepMode());

    // The command order, as the bytes went out: each command byte starts its exchange.
    std::vector<uint8_t> order;
    const std::vector<uint8_t> expected{10, 13, 8, 22, 6, 28};
    std::size_t at = 0;
    for (uint8_t b : sent) {
        if (at < expected.size() && b == expected[at]) {
            order.push_back(b);
            ++at;
        }
    }
    EXPECT_EQ(order, expected);
    EXPECT_EQ(sent.front(), 10);
    EXPECT_EQ(sent.back(), 28);

    const auto& rid = engine->State().rid;
    EXPECT_EQ(rid[45], 1);
    EXPECT_EQ(rid[60], 3);
    EXPECT_EQ(rid[61], 4);
    EXPECT_EQ(rid[62], 170);
    EXPECT_EQ(rid[63], 170);
    EXPECT_EQ(rid[64], 0);
    EXPECT_EQ(rid[56], 29);
    EXPECT_EQ(rid[16], 0x34);
    EXPECT_EQ(rid[17], 0x12);
    EXPECT_EQ(estimate.sources, std::vector<uint8_t>{1});
    EXPECT_FALSE(engine->State().awake);
    EXPECT_EQ(Form2.ComPort(), nullptr);
    EXPECT_EQ(sm.lines.last(), "Initiating sleep mode..\tOK");
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].first, "Sleep mode activation");
    EXPECT_FALSE(CurrentRecorder().ReadBackCompareFailed);
}

TEST_F(LegacySleepTest, ReadBackDifferenceSetsTheFlagAndSendsNoSleepCommand) {
    ConnectLegacy();
    Fault garble;
    garble.kind = FaultKind::GarbleOut;
    garble.command = 6;
    garble.occurrence = 2; // the read-back, not the connect's read
    garble.byteIndex = 70;
    engine->AddFault(garble);

    EXPECT_FALSE(RunActivateSleepMode());

    EXPECT_TRUE(CurrentRecorder().ReadBackCompareFailed);
    EXPECT_EQ(engine->Occurrences(28), 0);
    EXPECT_EQ(CurrentRecorder().CompareErrorPosition, 70);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0],
              std::make_pair(QStringLiteral("Comparison Error"),
                             QStringLiteral("The comparison test failed!\rPlease try the sleep mode "
                                            "operation again")));
    // The recorder stays connected for another try.
    EXPECT_NE(Form2.ComPort(), nullptr);
    EXPECT_TRUE(engine->State().awake);
    EXPECT_EQ(sm.lines.mid(sm.lines.size() - 2),
              (QStringList{"  Making a compareson test..\tFault", "Recorder settings written in part"}));
}

// Every way the legacy sleep's writes can end: the whole-image write (command 8), the clock write
// (22) and the read-back (6), each row with its error, what the recorder then holds against the
// line that says so, the boxes in order, the port and the read-back flag. A cut at byte 50 leaves
// the sleep settings from register 56 on and the CRC (88) unwritten.
TEST_F(LegacySleepTest, WriteFaultTable) {
    enum class Holds { Before, Part, All };
    struct Case {
        const char* name;
        FaultKind kind;
        uint8_t command;
        int occurrence; // of the command, counted after the connect
        int byte;
        TRecorderComError error;
        QString state;
        QString secondBox; // the corruption box's caption, empty for none
        Holds holds;
        bool portOpen;
    };
    const Case cases[] = {
        {"silence at the echo", FaultKind::Silence, 8, 1, 0, rceEchoTimeout, SleepSteps::NotChanged, "",
         Holds::Before, false},
        {"wrong echo", FaultKind::WrongEcho, 8, 1, 0, rceWrongEcho, SleepSteps::NotChanged, "", Holds::Before,
         false},
        {"silence at byte 50", FaultKind::Silence, 8, 1, 50, rceDataTimeout, SleepSteps::SettingsInPart,
         "Data Write Error", Holds::Part, false},
        {"disconnect at byte 50", FaultKind::Disconnect, 8, 1, 50, rceDataTimeout, SleepSteps::SettingsInPart,
         "Data Write Error", Holds::Part, false},
        {"second copy missing at byte 50", FaultKind::MissingSecondCopy, 8, 1, 50, rceDataTimeout,
         SleepSteps::SettingsInPart, "Data Write Error", Holds::Part, false},
        // A wrong copy does not stop the echoed write: every byte reaches the recorder. Whether it
        // was stored as sent (the copy garbled on the way back) or not (garbled on the way in)
        // the program cannot tell, so both say "in part"; the port stays for another try.
        {"copy differs at byte 50", FaultKind::GarbleOut, 8, 1, 50, rceWrongData, SleepSteps::SettingsInPart,
         "Data Echo Error", Holds::All, true},
        {"byte 50 garbled on the way in", FaultKind::GarbleIn, 8, 1, 50, rceWrongData,
         SleepSteps::SettingsInPart, "Data Echo Error", Holds::Part, true},
        {"clock write silent", FaultKind::Silence, 22, 1, 0, rceEchoTimeout, SleepSteps::NotAsleep, "",
         Holds::All, false},
        {"read-back silent", FaultKind::Silence, 6, 1, 0, rceEchoTimeout, SleepSteps::NotAsleep, "", Holds::All,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectLegacy();
        sm.lines.clear();
        Fault fault;
        fault.kind = c.kind;
        fault.command = c.command;
        fault.occurrence = engine->Occurrences(c.command) + c.occurrence;
        fault.byteIndex = c.byte;
        engine->AddFault(fault);
        const std::vector<uint8_t> before = engine->State().rid;

        EXPECT_FALSE(RunActivateSleepMode());

        EXPECT_EQ(Form2.LastComError, c.error);
        EXPECT_EQ(sm.lines.last(), c.state);
        const QStringList log = EventLogLines();
        ASSERT_FALSE(log.isEmpty());
        EXPECT_TRUE(log.last().endsWith(c.state + " (" + CurrentLogger->RecorderName + ")"))
            << log.last().toStdString();
        EXPECT_FALSE(CurrentRecorder().ReadBackCompareFailed);
        EXPECT_EQ(engine->Occurrences(28), 0);

        // What the recorder holds, register by register (9, its firmware, is its own).
        const auto& rid = engine->State().rid;
        const int length = LoggerTypeTable[MoorlinMiniNr].RidLength;
        bool unchanged = true, complete = true;
        for (int r = 1; r <= length; ++r) {
            const auto i = static_cast<std::size_t>(r);
            unchanged = unchanged && rid[i] == before[i];
            complete = complete && (r == 9 || rid[i] == CurrentRecorder().SettingsImage[i]);
        }
        EXPECT_EQ(unchanged, c.holds == Holds::Before);
        EXPECT_EQ(complete, c.holds == Holds::All);

        const auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), c.secondBox.isEmpty() ? 1u : 2u);
        EXPECT_EQ(boxes[0], std::make_pair(QStringLiteral("Communication Fault!"), FaultBox(c.error, c.state)));
        if (!c.secondBox.isEmpty()) {
            EXPECT_EQ(boxes[1], std::make_pair(c.secondBox, Corrupt));
        }
        EXPECT_EQ(Form2.ComPort() != nullptr, c.portOpen);
        EXPECT_EQ(CurrentRecorder().RecorderOnline, c.portOpen);
    }
}

TEST_F(LegacySleepTest, SleepSettingsPerModel) {
    struct Case {
        TLoggerType model;
        bool newBoard;
        int reg56, reg59, reg60;
    };
    const Case cases[] = {
        {KvoBrivoNr, true, 29, 0x77, 1},
        {KvoBrivoNr, false, 29, 0x77, 0},
        {static_cast<TLoggerType>(12), false, 29, 250, 1},
        {static_cast<TLoggerType>(18), false, 29, 250, 1},
        {static_cast<TLoggerType>(24), false, 0x77, 0x77, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.model));
        UseModels({c.model}, c.model);
        CurrentRecorder().Type2NewBoard = c.newBoard;
        CurrentRecorder().LegacyProtocol = false;
        std::fill(CurrentRecorder().SettingsImage.begin(), CurrentRecorder().SettingsImage.end(), 0x77);
        PrepareSleepModeSettings();
        EXPECT_EQ(CurrentRecorder().SettingsImage[45], 1);
        EXPECT_EQ(CurrentRecorder().SettingsImage[47], 0);
        EXPECT_EQ(CurrentRecorder().SettingsImage[57], 0);
        EXPECT_EQ(CurrentRecorder().SettingsImage[58], 0);
        EXPECT_EQ(CurrentRecorder().SettingsImage[39], 0);
        EXPECT_EQ(CurrentRecorder().SettingsImage[56], c.reg56);
        EXPECT_EQ(CurrentRecorder().SettingsImage[59], c.reg59);
        EXPECT_EQ(CurrentRecorder().SettingsImage[60], c.reg60);
        const uint8_t flagReg = LoggerTypeTable[c.model].FlagReg;
        if (flagReg > 0) {
            EXPECT_EQ(CurrentRecorder().SettingsImage[flagReg], 0);
        }
    }
    CurrentRecorder().Type2NewBoard = false;
}

} // namespace
