// Starts of the flash models (their erase inside the start), the transmitter and receiver, and
// a radio recorder in its group, against the simulated recorder on virtual time; and the
// faults that strike them, each ending with the line that says what the recorder now holds.
#include "NmsStartFixture.h"
#include "core/ConnectionOptions.h"
#include "core/GlobalVariables.h"
#include "platform/DateTime.h"

#include "core/LoggerGroup.h"
#include "live/PtFumaro.h"
#include "sequence/FumaroProgram.h"
#include "sequence/NmsDefinition.h"
#include "recorder/Recorder.h"

namespace {

using recsim::Fault;
using recsim::FaultKind;

class NmsModelsStartTest : public NmsStartFixture {
protected:
    static recsim::PresetOptions Options(int Model, uint8_t Firmware, bool TwoChips = false, int Blocks = 0) {
        recsim::PresetOptions o;
        o.model = Model;
        o.firmware = Firmware;
        o.twoFlashChips = TwoChips;
        if (Blocks > 0)
            o.flashBlocks = static_cast<uint16_t>(Blocks);
        return o;
    }
    int LineIndex(const QString& Line) const { return static_cast<int>(nmsWindow.lines.indexOf(Line)); }

public:
    // A fault on the Occurrence-th exchange of Command from now on.
    void AddFault(FaultKind Kind, uint8_t Command, int Occurrence, int Byte = 0) {
        Fault f;
        f.kind = Kind;
        f.command = Command;
        f.occurrence = engine->Occurrences(Command) + Occurrence;
        f.byteIndex = Byte;
        engine->AddFault(f);
    }
};

// --- Flash models: erased, then programmed and started ----------------------------------------

TEST_F(NmsModelsStartTest, FlashModelsAreErasedThenStarted) {
    struct Case {
        const char* name;
        recsim::PresetOptions options;
        QStringList eraseLines;       // the erase's last lines, in order
        std::array<int, 2> chips;     // whole-chip erases of chip 1, 2
        std::array<int, 2> lastBlock; // blocks 0..n erased one by one on chip 1, 2 (-1: none)
    };
    const Case cases[] = {
        {"model 15 fw 14: pages, 31 sectors",
         Options(15, 14),
         {"Erasing page:\t255  Finished OK", "Erasing sector:\t31  Finished OK"},
         {0, 0},
         {-1, -1}},
        {"model 15 fw 13: pages, 15 sectors",
         Options(15, 13),
         {"Erasing page:\t255  Finished OK", "Erasing sector:\t15  Finished OK"},
         {0, 0},
         {-1, -1}},
        // Chip 1 of two has 512 blocks: erased whole (33); chip 2 block by block (20).
        {"model 25, two chips, 100 blocks",
         Options(25, 3, true, 100),
         {"Total Erasing Flash:\t1 3 / 180 sec", "Erasing block:\t100  Finished OK"},
         {1, 0},
         {-1, 100}},
        // Both chips above 255 blocks: 33 and 34.
        {"model 25, two chips, 300 blocks",
         Options(25, 3, true, 300),
         {"Total Erasing Flash:\t1 3 / 180 sec", "Total Erasing Flash:\t2 3 / 180 sec"},
         {1, 1},
         {-1, -1}},
        {"model 31, one chip, 101 blocks",
         Options(31, 3, false, 101),
         {"Erasing block:\t101  Finished OK"},
         {0, 0},
         {101, -1}},
        {"model 31, one chip, 300 blocks",
         Options(31, 3, false, 300),
         {"Total Erasing Flash:\t1 3 / 180 sec"},
         {1, 0},
         {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrepareModel(c.options);
        ASSERT_TRUE(Start()) << nmsWindow.lines.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(engine->State().runState, 0);
        EXPECT_TRUE(WrittenEqual());
        EXPECT_FALSE(nmsWindow.lines.join(QString()).contains(QStringLiteral("Fault")));

        // The erase lines after the identity and before the write.
        const int idOk = LineIndex(QStringLiteral("Testing recorder ID..\t\tOK"));
        const int written = LineIndex(QStringLiteral("New settings to recorder..\tOK"));
        int previous = idOk;
        for (const QString& l : c.eraseLines) {
            const int i = LineIndex(l);
            EXPECT_GT(i, previous) << l.toStdString();
            previous = i;
        }
        EXPECT_LT(previous, written);
        // Level C (models 25, 31): the clock trim follows the settings; model 15 has none.
        const int trim = LineIndex(QStringLiteral("Trim settings to CLK..\tOK"));
        if (c.options.model == 15)
            EXPECT_EQ(trim, -1);
        else
            EXPECT_GT(trim, written);

        const recsim::FlashState& f = engine->State().flash;
        EXPECT_EQ(f.chipErases, c.chips);
        for (std::size_t chip = 0; chip < 2; ++chip)
            for (int b = 0; b < 256; ++b)
                ASSERT_EQ(f.blockErases[chip][static_cast<std::size_t>(b)], b <= c.lastBlock[chip] ? 1 : 0)
                    << "chip " << chip + 1 << " block " << b;
        if (c.options.model == 15) {
            for (int p = 0; p < 256; ++p)
                ASSERT_EQ(f.pageErases[static_cast<std::size_t>(p)], p >= 2 ? 1 : 0) << "page " << p;
            const int lastSector = *c.options.firmware >= 14 ? 31 : 15;
            for (int s = 0; s < 32; ++s)
                ASSERT_EQ(f.sectorErases[static_cast<std::size_t>(s)], s >= 1 && s <= lastSector ? 1 : 0)
                    << "sector " << s;
        }
        for (const QString& file :
             {CurrentRecorder().RidBase + ".RDD", StartBasePath + ".MDD", CurrentRecorder().RidBase + ".RDT", StartBasePath + ".MDT"})
            EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
        EXPECT_TRUE(HasOkLogLine());
        EXPECT_EQ(Boxes(QStringLiteral("Start New Measurement Sequence")), 1);
        QFile::remove(SnmsLogFileName());
    }
}

// The transmitter without a group counts itself as the only member (byte 60 = 1); the receiver
// has no estimate and keeps its own battery bytes 16-17.
TEST_F(NmsModelsStartTest, TransmitterAndReceiverStart) {
    PrepareModel(Options(33, 1));
    ASSERT_TRUE(Start()) << nmsWindow.lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(engine->State().runState, 0);
    EXPECT_EQ(engine->State().rid[60], 1);
    EXPECT_EQ(engine->State().rid[16], estimate.Result.BatteryRegisterLow);
    EXPECT_EQ(engine->State().rid[17], estimate.Result.BatteryRegisterHigh);

    PrepareModel(Options(34, 1));
    // Battery bytes the estimate would not give.
    engine->State().rid[16] = 0x12;
    engine->State().rid[17] = 0x34;
    recsim::StoreRidCrc(engine->State().rid, 34, engine->State().firmware);
    ASSERT_TRUE(Connect());
    oldRid = engine->State().rid;
    ASSERT_NE(estimate.Result.BatteryRegisterLow, 0x12);
    ASSERT_TRUE(Start()) << nmsWindow.lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(engine->State().runState, 0);
    EXPECT_EQ(engine->State().rid[16], 0x12);
    EXPECT_EQ(engine->State().rid[17], 0x34);
    EXPECT_TRUE(WrittenEqual());
}

TEST_F(NmsModelsStartTest, OldLayoutModel23TakesItsShortBlockInMode2) {
    // Firmware 6: the older 200-register ID memory. Its settings are registers 16..132 (117
    // bytes) with acknowledged copies (mode 2); the simulated recorder takes no other form.
    PrepareModel(Options(23, 6));
    ASSERT_EQ(CurrentLogger->GetRidLength(), 200);
    ASSERT_TRUE(Start()) << nmsWindow.lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(engine->State().runState, 0);
    const auto& rid = engine->State().rid;
    for (int r = 16; r <= 132; ++r)
        ASSERT_EQ(rid[static_cast<std::size_t>(r)], CurrentRecorder().SettingsImage[static_cast<std::size_t>(r)]) << "register " << r;
    for (std::size_t r = 133; r < rid.size(); ++r)
        ASSERT_EQ(rid[r], oldRid[r]) << "register " << r << " is beyond the block";
}

TEST_F(NmsModelsStartTest, NewLayoutHeartRateModelsTakeTheirBlockInTwoPieces) {
    // From firmware 7 on model 23 (and on 26, 29) the 148-byte block is registers 16..132, then
    // 201..231 (the heart-rate sampling parameters the start sets from 201 on). Registers
    // 133..200 are not part of it; a second connect reads the new parameters back.
    for (const recsim::PresetOptions& o : {Options(23, 11), Options(29, 3)}) {
        SCOPED_TRACE(o.model);
        PrepareModel(o);
        ASSERT_EQ(CurrentLogger->GetRidLength(), 231);
        ASSERT_TRUE(Start()) << nmsWindow.lines.join(QLatin1Char('|')).toStdString();
        const auto& rid = engine->State().rid;
        bool changed = false;
        for (int r = 201; r <= 229; ++r)
            changed |= CurrentRecorder().SettingsImage[static_cast<std::size_t>(r)] != oldRid[static_cast<std::size_t>(r)];
        ASSERT_TRUE(changed) << "the start must set new sampling parameters for this test to tell";
        EXPECT_TRUE(WrittenEqual());
        for (int r = 133; r <= 200; ++r)
            ASSERT_EQ(rid[static_cast<std::size_t>(r)], oldRid[static_cast<std::size_t>(r)])
                << "register " << r << " is not in the block";
        EXPECT_TRUE(SimRidCrcHolds());
        EXPECT_EQ(engine->State().runState, 0);

        // The recorder plugged in again: the same memory, asleep.
        const std::vector<uint8_t> written(CurrentRecorder().SettingsImage.begin(), CurrentRecorder().SettingsImage.end());
        CloseComPort();
        recsim::RecorderState again = engine->State();
        again.awake = false;
        engine = std::make_unique<recsim::Engine>(std::move(again), recsim::MakeOptions(recsim::Preset::Idle));
        ASSERT_TRUE(Connect()) << window.lines.join(QLatin1Char('|')).toStdString();
        for (int r = 201; r <= 231; ++r)
            EXPECT_EQ(CurrentRecorder().RidImage[static_cast<std::size_t>(r)], written[static_cast<std::size_t>(r)]) << "register " << r;
    }
}

// --- A radio recorder in its group ---------------------------------------------------------------

TEST_F(NmsModelsStartTest, RadioRecorderTakesItsGroupSlot) {
    PrepareModel(Options(24, 7));
    auto group = TLoggerGroup::CreateNew(QStringLiteral("Field"), 2, true, {}, QString());
    ASSERT_TRUE(group);
    // Three members before this recorder: its index is 3.
    for (uint16_t serial : {11, 12, 13})
        ASSERT_TRUE(group->AddMember(QString(), QString(), KvoTarvoRFNr, serial, 1, 0));
    const PGroupMember me = group->AddMember(QString(), QString(), KvoTarvoRFNr, Serial, Sequence + 1, 0);
    ASSERT_TRUE(me);
    ASSERT_EQ(me->Index, 3);
    // Minute shift over a 2-minute cycle: slot minute 3 mod 2 = 1, slot index 3 div 2 = 1,
    // RF slot table [1] = 30.
    NmsDefinition().NmsOptionFlags.RfMinuteShift = true;
    NmsDefinition().NmsOptionFlags.RfCycleMinutes = 2;
    NmsDefinition().NmsOptionFlags.RfBlink = true;
    // A whole minute, so the slot's start is plain: 14:30 of the next day.
    const TDateTime groupStart = std::floor(Now()) + 1 + (14 * 60 + 30) / 1440.0;
    NmsDefinition().NmsStartDate = std::floor(groupStart);
    NmsDefinition().NmsStartTime = groupStart - NmsDefinition().NmsStartDate;

    ASSERT_TRUE(Start()) << nmsWindow.lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(engine->State().runState, 0);
    EXPECT_EQ(group->RadioStartSet, 1);
    EXPECT_DOUBLE_EQ(group->RadioStart, groupStart);
    EXPECT_EQ(group->RadioCycleMinutes, 2);
    EXPECT_EQ(group->MinutesIntervalOn, 1);
    EXPECT_EQ(me->MinutesShift, 1);
    EXPECT_EQ(me->SecondsShift, 30);
    EXPECT_EQ(me->RfInterval, 2);
    EXPECT_EQ(me->Carried118[0], 1);
    EXPECT_NEAR(me->SlotStart, groupStart + 1.0 / 1440, 1e-9);
    // The recorder holds its slot: byte 60, and the slot's start 14:31 as BCD (61-65) and plain
    // numbers (24-28).
    int y = 0, mo = 0, d = 0;
    DecodeDate(groupStart, y, mo, d);
    const auto bcd = [](int v) { return static_cast<uint8_t>((v / 10) * 16 + v % 10); };
    const auto& rid = engine->State().rid;
    EXPECT_EQ(rid[60], 30);
    EXPECT_EQ((std::vector<uint8_t>(rid.begin() + 61, rid.begin() + 66)),
              (std::vector<uint8_t>{bcd(y - 2000), bcd(mo), bcd(d), bcd(14), bcd(31)}));
    EXPECT_EQ((std::vector<uint8_t>(rid.begin() + 24, rid.begin() + 29)),
              (std::vector<uint8_t>{uint8_t(y - 2000), uint8_t(mo), uint8_t(d), 14, 31}));
    // The group file holds the radio start.
    auto reread = TLoggerGroup::Open(group->GetFileName(), {}, false);
    EXPECT_DOUBLE_EQ(reread->RadioStart, groupStart);
    EXPECT_EQ(reread->GetMember(3)->SecondsShift, 30);
    QFile::remove(SnmsLogFileName());

    // A second recorder with another start is refused before anything is written.
    PrepareModel(Options(24, 7));
    StartIn(7200);
    EXPECT_FALSE(Start());
    EXPECT_EQ(Boxes(QStringLiteral("Group mismatch")), 1);
    ExpectFailedAs(StartStateText(TStartRecorderState::NotChanged));

    // Without a current group a radio recorder cannot be given a slot: refused, untouched.
    TLoggerGroup::SetCurrent(nullptr);
    PrepareModel(Options(24, 7));
    const int reads = engine->Occurrences(cmdReadEpId);
    EXPECT_FALSE(Start());
    EXPECT_EQ(engine->Occurrences(cmdReadEpId), reads);
    EXPECT_EQ(params.StateLine, StartStateText(TStartRecorderState::NotChanged));
    EXPECT_EQ(params.StateLine, SimStateLine());
}

// A recorder at sequence 255 is registered in its group as sequence 0 (the member's number is
// one byte): the start finds that member and gives it its slot.
TEST_F(NmsModelsStartTest, RadioRecorderAtSequence255FindsItsMember) {
    PrepareModel(Options(24, 7), 255);
    auto group = TLoggerGroup::CreateNew(QStringLiteral("Wrap"), 2, true, {}, QString());
    const PGroupMember me = group->AddMember(QString(), QString(), KvoTarvoRFNr, Serial, 0, 0);
    ASSERT_TRUE(me);
    ASSERT_TRUE(Start()) << nmsWindow.lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(NmsDefinition().NewSequenceNumber, 256);
    // Index 0 without minute shift: slot index 0, RF slot 0; the cycle is the group's.
    EXPECT_DOUBLE_EQ(me->SlotStart, group->RadioStart);
    EXPECT_EQ(me->Carried118[1], 1);
    EXPECT_EQ(me->RfInterval, group->RadioCycleMinutes);
    EXPECT_EQ(engine->State().rid[60], 0);
    TLoggerGroup::SetCurrent(nullptr);
}

// --- Faults: each ends False with the recorder's state -------------------------------------------

TEST_F(NmsModelsStartTest, FlashFaultsNameWhatTheRecorderHolds) {
    struct Case {
        const char* name;
        recsim::PresetOptions options;
        std::function<void(NmsModelsStartTest&)> arrange;
        QString state;
        int report;  // error report code in the .MDT
        QString box; // the erase's own box, if any
    };
    const Case cases[] = {
        // Page 7 is the sixth page command; it fails six times: the wrong-data box, code 19.
        {"model 15: page 7 fails", Options(15, 14),
         [](NmsModelsStartTest& t) {
             for (int k = 6; k <= 11; ++k)
                 t.AddFault(FaultKind::EraseFail, 14, k);
         },
         StartStateText(TStartRecorderState::MemoryErased, TEraseUnit::Page, 7, 255), 19,
         QStringLiteral("Page Erase: Replay error")},
        // Every page done, sector 3 never answers: the general failure, code 20; the line names
        // the sector.
        {"model 15: sector 3 stalls", Options(15, 14),
         [](NmsModelsStartTest& t) {
             for (int k = 3; k <= 8; ++k)
                 t.AddFault(FaultKind::EraseStall, 18, k);
         },
         StartStateText(TStartRecorderState::MemoryErased, TEraseUnit::Sector, 3, 31), 20, QString()},
        // Chip 1 erased whole, chip 2 fails at block 5 (the sixth block command 20): code 23.
        {"model 25: chip 2 block 5 fails", Options(25, 3, true, 100),
         [](NmsModelsStartTest& t) {
             for (int k = 6; k <= 11; ++k)
                 t.AddFault(FaultKind::EraseFail, 20, k);
         },
         StartStateText(TStartRecorderState::MemoryErased, TEraseUnit::Block, 5, 100), 23,
         QStringLiteral("Block Erase: Replay error")},
        {"model 31: whole chip answers 3", Options(31, 3, false, 300),
         [](NmsModelsStartTest& t) { t.AddFault(FaultKind::EraseFail, 33, 1); },
         StartStateText(TStartRecorderState::MemoryErased, TEraseUnit::Chip, 1, 1), 22, QString()},
        // Model 32 erases its one chip whole.
        {"model 32: whole chip answers 3", Options(32, 1),
         [](NmsModelsStartTest& t) {
             NmsDefinition().FumaroOptions.RunMode = 1;
             t.AddFault(FaultKind::EraseFail, 33, 1);
         },
         StartStateText(TStartRecorderState::MemoryErased, TEraseUnit::Chip, 1, 1), 22, QString()},
        // Erased, then the start time turns out to be less than 2 minutes ahead.
        {"model 31: start too early after the erase", Options(31, 3, false, 20),
         [](NmsModelsStartTest&) { StartIn(60); },
         StartStateText(TStartRecorderState::MemoryErased, TEraseUnit::Block, 20, 20), 13,
         QStringLiteral("Start time error")},
        // The write cut after its first and its fifth data byte (mode 1: echo per byte).
        {"model 31: disconnect after byte 1 of the settings", Options(31, 3, false, 20),
         [](NmsModelsStartTest& t) {
             t.AddFault(FaultKind::Disconnect, LoggerTypeTable[MoorlinTDNr].WriteCmd, 1, 2);
         },
         StartStateText(TStartRecorderState::PartlyWritten), 7, QString()},
        {"model 15: disconnect after byte 5 of the settings", Options(15, 14),
         [](NmsModelsStartTest& t) {
             t.AddFault(FaultKind::Disconnect, LoggerTypeTable[KvoBrivoFNr].WriteCmd, 1, 6);
         },
         StartStateText(TStartRecorderState::PartlyWritten), 7, QString()},
        {"model 25: no status to the start command", Options(25, 3, true, 100),
         [](NmsModelsStartTest& t) { t.AddFault(FaultKind::Silence, 28, 1, 1); },
         StartStateText(TStartRecorderState::StartUnanswered), 12, QStringLiteral("Initiation Error")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrepareModel(c.options);
        c.arrange(*this);
        EXPECT_FALSE(Start());
        ExpectFailedAs(c.state);
        EXPECT_FALSE(params.Result.Cancelled);
        if (!c.box.isEmpty()) {
            EXPECT_EQ(Boxes(c.box), 1);
        }
        const QByteArray mdt = ReadFileBytes(StartBasePath + ".MDT");
        EXPECT_TRUE(mdt.contains("There was an ERROR in the SNMS procedure")) << c.report;
        QFile::remove(SnmsLogFileName());
        // The recorder cut off goes with its port.
        CloseComPort();
        NmsDefinition().FumaroOptions = TFumaroOptions{};
    }
    // The words of the line, by unit.
    EXPECT_EQ(StartStateText(TStartRecorderState::MemoryErased, TEraseUnit::Sector, 3, 31),
              QStringLiteral("Recorder memory erased (sector 3 / 31), settings unchanged, not started"));
    EXPECT_EQ(StartStateText(TStartRecorderState::MemoryErased, TEraseUnit::Chip, 1, 1),
              QStringLiteral("Recorder memory erased (chip 1 / 1), settings unchanged, not started"));
    EXPECT_EQ(StartStateText(TStartRecorderState::MemoryErased, TEraseUnit::Block, 5, 100),
              QStringLiteral("Recorder memory erased (block 5 / 100), settings unchanged, not started"));
}

// The clock test comes before any write: a pattern read back wrong is the recorder's answer
// (the box, code 18, the recorder stays connected), a silent recorder the link's failure
// (code 17); neither changes the recorder, flash included.
TEST_F(NmsModelsStartTest, ClockTestFaultsStopBeforeAnyWrite) {
    struct Case {
        const char* name;
        FaultKind kind;
        uint8_t command;
        int byte;
        bool compareFailed;
        const char* reportLine; // of the .MDT's error report
    };
    const Case cases[] = {
        {"pattern read back wrong", FaultKind::GarbleOut, cmdReadClockControl, 1, true,
         "\t   The CLK comparison test failed\r\n"},
        {"no echo of the pattern", FaultKind::Silence, cmdWriteClockControl, 0, false,
         "\t   testing the recorder CLK\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrepareModel(Options(15, 14));
        AddFault(c.kind, c.command, 1, c.byte);
        EXPECT_FALSE(Start());
        ExpectFailedAs(StartStateText(TStartRecorderState::NotChanged));
        EXPECT_EQ(engine->Occurrences(14), 0) << "nothing erased";
        EXPECT_EQ(CurrentRecorder().ReadBackCompareFailed, c.compareFailed);
        EXPECT_EQ(Boxes(QStringLiteral("CLK Write/Read Error")), c.compareFailed ? 1 : 0);
        EXPECT_TRUE(ReadFileBytes(StartBasePath + ".MDT").contains(c.reportLine));
        QFile::remove(SnmsLogFileName());
        CloseComPort();
    }
}

// A Cancel while the flash erases ends the start at once: the unit reached is the fault, the
// start counts as cancelled and nothing is written.
TEST_F(NmsModelsStartTest, CancelWhileErasingStopsBeforeTheSettings) {
    struct Case {
        const char* name;
        recsim::PresetOptions options;
        QString cancelAt;
        QString state;
    };
    const Case cases[] = {
        {"pages", Options(15, 14), "Erasing page:\t10",
         StartStateText(TStartRecorderState::MemoryErased, TEraseUnit::Page, 10, 255)},
        {"blocks of chip 2", Options(25, 3, true, 100), "Erasing block:\t40",
         StartStateText(TStartRecorderState::MemoryErased, TEraseUnit::Block, 40, 100)},
        {"whole chip", Options(31, 3, false, 300), "Total Erasing Flash:\t1 2 / 180 sec",
         StartStateText(TStartRecorderState::MemoryErased, TEraseUnit::Chip, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrepareModel(c.options);
        nmsWindow.onLine = [&c](const QString& l) {
            if (l == c.cancelAt)
                Delay.Abort();
        };
        const uint8_t write = LoggerTypeTable[Model()].WriteCmd;
        const int writes = engine->Occurrences(write);
        EXPECT_FALSE(Start());
        nmsWindow.onLine = nullptr;
        EXPECT_TRUE(params.Result.Cancelled);
        ExpectFailedAs(c.state);
        EXPECT_EQ(engine->Occurrences(write), writes);
        // "Close" was offered for the erase and taken back after it.
        ASSERT_GE(nmsWindow.enables.size(), 2u);
        EXPECT_TRUE(std::find(nmsWindow.enables.begin(), nmsWindow.enables.end(), true) !=
                    nmsWindow.enables.end());
        EXPECT_FALSE(nmsWindow.enables.back());
        Delay.SetAborted(false);
        QFile::remove(SnmsLogFileName());
        nmsWindow.enables.clear();
    }
}

// Firmware of level A without level B waits until the delay's seconds lie in 10..40 before it
// writes: the wait is one the user may cut, and a cut there writes nothing.
TEST_F(NmsModelsStartTest, LevelASecondsWaitRunsAndCanBeCancelled) {
    // Model 4 with firmware 14: level A from 11, level B from 17. A start on a whole minute
    // plus 5 s: with the 10 s margin the delay's seconds s come out at 55 less the few seconds
    // the steps before take, above 40, so the start waits 70 - s seconds.
    const auto startWithSeconds5 = [] {
        const TDateTime start = std::floor((Now() + 1.0 / 24) * 1440) / 1440 + 5.0 / 86400;
        NmsDefinition().NmsStartDate = std::floor(start);
        NmsDefinition().NmsStartTime = start - NmsDefinition().NmsStartDate;
    };
    PrepareModel(Options(4, 14));
    startWithSeconds5();
    int64_t waitFrom = 0;
    int64_t waitTo = 0;
    int seconds = -1;
    nmsWindow.onEnable = [&](bool on) {
        (on ? waitFrom : waitTo) = clock->NowMs();
        if (on && seconds < 0)
            seconds = CurrentRecorder().SettingsImage[65];
    };
    ASSERT_TRUE(Start()) << nmsWindow.lines.join(QLatin1Char('|')).toStdString();
    nmsWindow.onEnable = nullptr;
    EXPECT_EQ(engine->State().runState, 0);
    ASSERT_TRUE(seconds < 10 || seconds > 40) << seconds;
    EXPECT_EQ(waitTo - waitFrom, (seconds < 10 ? 10 - seconds : 70 - seconds) * 1000);
    QFile::remove(SnmsLogFileName());

    PrepareModel(Options(4, 14));
    startWithSeconds5();
    nmsWindow.onEnable = [](bool on) {
        if (on)
            Delay.Abort();
    };
    const int writes = engine->Occurrences(LoggerTypeTable[KvoTarvoNr].WriteCmd);
    EXPECT_FALSE(Start());
    nmsWindow.onEnable = nullptr;
    Delay.SetAborted(false);
    EXPECT_TRUE(params.Result.Cancelled);
    EXPECT_EQ(engine->Occurrences(LoggerTypeTable[KvoTarvoNr].WriteCmd), writes);
    ExpectFailedAs(StartStateText(TStartRecorderState::NotChanged));
    EXPECT_TRUE(ReadFileBytes(StartBasePath + ".MDT").contains("\t   Start delay interrupted"));
}

// A write cut half-way leaves an ID memory whose CRC fails: the next connect says so.
TEST_F(NmsModelsStartTest, CutWriteShowsAtTheNextConnect) {
    RidCrcTest = true;
    PrepareModel(Options(2, 14));
    AddFault(FaultKind::Disconnect, LoggerTypeTable[KvoBrivoNr].WriteCmd, 1, 30);
    EXPECT_FALSE(Start());
    ExpectFailedAs(StartStateText(TStartRecorderState::PartlyWritten));
    CloseComPort();
    EXPECT_FALSE(SimCrcValid());

    // The recorder plugged in again: the same memory, asleep.
    recsim::RecorderState again = engine->State();
    again.awake = false;
    engine = std::make_unique<recsim::Engine>(std::move(again), recsim::MakeOptions(recsim::Preset::Idle));
    window.lines.clear();
    EXPECT_TRUE(Connect());
    EXPECT_TRUE(window.lines.contains(QStringLiteral("Making CRC test..      Fault")));
    EXPECT_TRUE(window.lines.contains(QStringLiteral("Making CRC test 2..      Fault")));
    EXPECT_TRUE(CurrentRecorder().CrcFailButReadsEqual);
    EXPECT_TRUE(ReadFileBytes(DataFile(RecorderName() + ".RIT"))
                    .contains("\tCRC fault, passed on compare 2xRID\r\n"));
}

// --- The satellite recorder's run modes ---------------------------------------------------------

class FakeFumaroProgram : public IFumaroProgram {
public:
    bool BuildArticProgramImage(std::array<uint8_t, 6>& Header, std::vector<uint8_t>& Program) override {
        Header = {1, 2, 3, 4, 5, 6};
        Program.assign(10, 0xAB);
        return true;
    }
    bool StoreArticProgram(const std::vector<uint8_t>& Program) override {
        ++Stores;
        return StoreOk && Program.size() == 10;
    }
    bool StoreOk = true;
    int Stores = 0;
};

// Normal mode needs the chip operations, simulation mode a default image (none here): without
// them the start is refused before any command. A program that is not stored stops the start
// after the chip's erase; a stored one puts its header into the settings image, which the
// recorder then holds from register 15 on. Calibration mode starts as any recorder.
TEST_F(NmsModelsStartTest, SatelliteRecorderProgramBeforeTheSettings) {
    const QString fault = QStringLiteral("Write artic program to recorder..\t\tFault");
    FakeFumaroProgram program;
    struct Case {
        const char* Name;
        uint8_t RunMode;
        IFumaroProgram* Program;
        bool StoreOk;
    };
    const Case cases[] = {
        {"normal, no chip operations", 0, nullptr, true},
        {"simulation, no default image", 2, &program, true},
        {"normal, program not stored", 0, &program, false},
        {"normal, program stored", 0, &program, true},
        {"calibration", 1, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PrepareModel(Options(32, 1));
        NmsDefinition().FumaroOptions.RunMode = c.RunMode;
        SetFumaroProgram(c.Program);
        program.StoreOk = c.StoreOk;
        program.Stores = 0;
        const int writesBefore = engine->Occurrences(LoggerTypeTable[Model()].WriteCmd);
        const bool started = Start();
        SetFumaroProgram(nullptr);
        const bool stored = c.Program && c.RunMode == 0 && c.StoreOk;
        EXPECT_EQ(program.Stores, c.Program && c.RunMode == 0 ? 1 : 0);
        if (stored || c.RunMode == 1) {
            EXPECT_TRUE(started) << nmsWindow.lines.join(QLatin1Char('|')).toStdString();
            EXPECT_GE(engine->State().runState, 0);
            EXPECT_TRUE(WrittenEqual());
            if (stored) {
                EXPECT_TRUE(StepLines().contains(QStringLiteral("Write artic program to recorder..\t\tOK")));
                for (int i = 0; i < 6; ++i) {
                    EXPECT_EQ(CurrentRecorder().SettingsImage[static_cast<std::size_t>(281 + i)], i + 1) << i;
                    EXPECT_EQ(engine->State().rid[static_cast<std::size_t>(281 + i)], i + 1) << i;
                }
            }
            continue;
        }
        EXPECT_FALSE(started);
        EXPECT_TRUE(StepLines().contains(fault)) << nmsWindow.lines.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(engine->Occurrences(LoggerTypeTable[Model()].WriteCmd), writesBefore);
        EXPECT_LT(engine->State().runState, 0);
        if (c.Program && c.RunMode == 0)
            EXPECT_TRUE(params.StateLine.startsWith(QStringLiteral("Recorder memory erased")))
                << params.StateLine.toStdString();
        else
            EXPECT_EQ(params.StateLine.toStdString(), SimStateLine().toStdString());
    }
    NmsDefinition().FumaroOptions = TFumaroOptions{};
}

// The satellite block reaches the recorder: its options, and the orbit records of the user's
// file, or the recorder's own when there is none (said in the window and the .MDT); a file of
// the wrong size stops the start before any command.
TEST_F(NmsModelsStartTest, SatelliteRecorderTakesItsBlockAndTheOrbitFile) {
    const QString orbitPath = dir.path() + QStringLiteral("/ArgosOrbital.bin");
    QByteArray orbit;
    std::vector<uint8_t> orbitBytes;
    for (int i = 0; i < 82; ++i) {
        orbit.append(static_cast<char>(i * 3));
        orbitBytes.push_back(static_cast<uint8_t>(i * 3));
    }
    const auto useOptions = [] {
        TFumaroOptions& f = NmsDefinition().FumaroOptions;
        f.RunMode = 1; // calibration: no chip program needed
        f.TransmitMode = 2;
        f.TimeSlot = 8;
        f.BulkCount = 513;
        f.ReleaseYear = 2031;
        f.ReleaseMonth = 2;
        f.ReleaseDay = 28;
        f.ReleaseHour = 23;
        f.ReleaseMinute = 59;
        f.Latitude = -1.0f;
        f.Longitude = 2.0f;
    };
    const auto writeOrbit = [&](const QByteArray& bytes) {
        QFile f(orbitPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    const auto range = [](const std::vector<uint8_t>& v, int from, int to) {
        return std::vector<uint8_t>(v.begin() + from, v.begin() + to + 1);
    };
    const QString keptLine = QStringLiteral("Satellite orbit data: the recorder's own kept, no ") + orbitPath;

    for (const bool withFile : {false, true}) {
        SCOPED_TRACE(withFile ? "orbit file" : "no orbit file");
        if (withFile)
            writeOrbit(orbit);
        else
            QFile::remove(orbitPath);
        PrepareModel(Options(32, 1));
        useOptions();
        ASSERT_NE(range(oldRid, 195, 276), orbitBytes);
        const bool started = Start();
        NmsDefinition().FumaroOptions = TFumaroOptions{};
        ASSERT_TRUE(started) << nmsWindow.lines.join(QLatin1Char('|')).toStdString();
        const auto& rid = engine->State().rid;
        EXPECT_EQ(rid[37], 16);
        // Mode 2, slot 8, 513 = 0x0201, 31-02-28 23:59 BCD, seconds 00.
        EXPECT_EQ(range(rid, 133, 142),
                  (std::vector<uint8_t>{2, 8, 0x01, 0x02, 0x31, 0x02, 0x28, 0x23, 0x59, 0x00}));
        EXPECT_EQ(range(rid, 143, 174), std::vector<uint8_t>(32, 0));
        // -1.0: 0xBF800000, 2.0: 0x40000000, low byte first.
        EXPECT_EQ(range(rid, 187, 194), (std::vector<uint8_t>{0, 0, 0x80, 0xBF, 0, 0, 0, 0x40}));
        EXPECT_EQ(range(rid, 195, 276), withFile ? orbitBytes : range(oldRid, 195, 276));
        EXPECT_EQ(nmsWindow.lines.contains(keptLine), !withFile);
        EXPECT_EQ(ReadFileBytes(StartBasePath + ".MDT")
                      .contains("\tSatellite orbit data: the recorder's own kept (no ArgosOrbital.bin)\r\n"),
                  !withFile);
    }

    // 81 bytes: the box names the file; nothing reaches the recorder, not even the erase.
    writeOrbit(orbit.left(81));
    PrepareModel(Options(32, 1));
    useOptions();
    const int writesBefore = engine->Occurrences(LoggerTypeTable[Model()].WriteCmd);
    EXPECT_FALSE(Start());
    NmsDefinition().FumaroOptions = TFumaroOptions{};
    EXPECT_TRUE(nmsWindow.lines.contains(QStringLiteral("Satellite orbit data..\tFault")));
    EXPECT_EQ(Boxes(QStringLiteral("Satellite orbit data")), 1);
    EXPECT_EQ(engine->Occurrences(33), 0);
    EXPECT_EQ(engine->Occurrences(LoggerTypeTable[Model()].WriteCmd), writesBefore);
    EXPECT_EQ(engine->State().rid, oldRid);
    EXPECT_EQ(params.StateLine, StartStateText(TStartRecorderState::NotChanged));
    QFile::remove(orbitPath);
}

// The device operations registered for the start: the chip program built from the three image
// files in the program's folder, stored in the recorder and read back; a byte the recorder
// stores wrong stops the start before the settings.
TEST_F(NmsModelsStartTest, SatelliteRecorderStoresItsChipProgramAndVerifiesIt) {
    const auto imageByte = [](int i, int seed) { return static_cast<uint8_t>((i * 7 + seed) % 256); };
    QDir(dir.path()).mkpath(QStringLiteral("Artic"));
    const std::pair<const char*, int> files[] = {{"p1.c.x.PMEM", 300}, {"p1.c.x.XMEM", 200}, {"p1.c.x.YMEM", 100}};
    std::vector<uint8_t> expected;
    for (int k = 0; k < 3; ++k) {
        QFile f(dir.path() + QStringLiteral("/Artic/") + QLatin1String(files[k].first));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray line = "00000000";
        for (int i = 0; i < files[k].second; ++i) {
            line += QByteArray::number(imageByte(i, k), 16).rightJustified(2, '0');
            expected.push_back(imageByte(i, k));
        }
        f.write(line + "\r\n");
    }
    expected.resize(768, 0); // 600 bytes, padded to whole 256-byte blocks

    for (const bool flipped : {false, true}) {
        SCOPED_TRACE(flipped ? "a stored byte flipped" : "stored");
        PrepareModel(Options(32, 1));
        NmsDefinition().FumaroOptions.RunMode = 0;
        if (flipped) {
            Fault f;
            f.kind = FaultKind::StoreOther;
            f.command = '1';
            f.occurrence = 0;
            f.byteIndex = 700;
            engine->AddFault(f);
        }
        SetFumaroProgram(&PtFumaroProgram());
        const bool started = Start();
        SetFumaroProgram(nullptr);
        NmsDefinition().FumaroOptions = TFumaroOptions{};
        const auto& chip = engine->State().satellite;
        ASSERT_EQ(chip.program.size(), 768u);
        EXPECT_EQ(engine->Occurrences('2'), 1); // read back once
        if (flipped) {
            EXPECT_FALSE(started);
            EXPECT_TRUE(StepLines().contains(QStringLiteral("Write artic program to recorder..\t\tFault")));
            EXPECT_LT(engine->State().runState, 0);
            continue;
        }
        EXPECT_TRUE(started) << nmsWindow.lines.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(chip.program, expected);
        EXPECT_TRUE(StepLines().contains(QStringLiteral("Write artic program to recorder..\t\tOK")));
        // 300, 200, 100 low byte first, in the settings the recorder now holds.
        const uint8_t header[] = {0x2C, 0x01, 0xC8, 0x00, 0x64, 0x00};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(engine->State().rid[static_cast<std::size_t>(281 + i)], header[i]) << i;
    }
}

} // namespace
