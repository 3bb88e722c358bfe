// The recorder simulator: engine strictness, write effects, faults, the simulated link and the
// pseudo-terminal program.
#include "core/Checksums.h"
#include "core/LoggerType.h"
#include "link/Delay.h"
#include "recsim/Checks.h"
#include "recsim/Engine.h"
#include "recsim/Presets.h"
#include "support/SimLink.h"
#include "support/SimProcess.h"
#include "support/SimWire.h"
#include "support/VirtualClock.h"

#include <QDate>
#include <array>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace recsim;

namespace {

constexpr uint8_t U = kAck;

Engine MakeEngine(Preset preset = Preset::Idle, PresetOptions options = {}) {
    EngineOptions o = MakeOptions(preset);
    o.alwaysPowered = true;
    return Engine(MakeRecorder(preset, options), o);
}

using Bytes = std::vector<uint8_t>;
const Bytes kIdentity = {61, 14, 0xD2, 0x04}; // code 61, firmware 14, serial 1234 = 0x04D2

} // namespace

TEST(SimulatorEngine, StrictExchanges) {
    Engine e = MakeEngine();
    SimWire w(e);
    EXPECT_EQ(w.Send({10, U, 12}), Bytes{}) << "asleep: only 0x00 is heard";
    EXPECT_EQ(w.Wake(), Bytes{0x00});
    EXPECT_EQ(w.Send({12}), (Bytes{12, 2})) << "wake command: echo and ready";
    EXPECT_EQ(w.Send({10}), Bytes{10}) << "acked read: nothing before U";
    EXPECT_EQ(w.Send({U}), kIdentity);
    EXPECT_EQ(w.Send({0x63}), Bytes{}) << "unknown byte";
    EXPECT_EQ(w.Send({U}), Bytes{}) << "a stray U in idle";
    // 0xCC, or any other byte, after the echo ends the exchange and is not a command.
    EXPECT_EQ(w.Send({10, kAbort, U}), Bytes{10});
    EXPECT_EQ(w.Send({10, 12, U}), Bytes{10});
    // Silence inside an exchange past the inner time-out returns the recorder to idle.
    EXPECT_EQ(w.Send({10}), Bytes{10});
    w.t += e.Options().innerTimeoutMs + 1;
    EXPECT_EQ(w.Send({U}), Bytes{});
    EXPECT_EQ(w.Send({4, U}), (Bytes{4, 61, 14})) << "confirm: code and firmware";
}

TEST(SimulatorEngine, BoxPowerBaudAndWakePulse) {
    Engine box(MakeRecorder(Preset::Idle), EngineOptions{});
    SimWire w(box);
    EXPECT_EQ(w.Send({0x00}), Bytes{}) << "unpowered box";
    box.SetRts(0, true);
    box.SetBaud(0, 2400);
    EXPECT_EQ(w.Send({0x00}), Bytes{}) << "wrong baud";
    box.SetBaud(0, 4800);
    EXPECT_EQ(w.Send({0x00, 12}), (Bytes{0x00, 12, 2}));
    box.SetRts(0, false);
    box.SetRts(0, true);
    EXPECT_EQ(w.Send({12}), Bytes{}) << "power loss puts it to sleep";

    PresetOptions m31;
    m31.model = 31;
    m31.firmware = 3;
    Engine cable(MakeRecorder(Preset::Idle, m31), EngineOptions{});
    SimWire c(cable);
    cable.SetBaud(0, 38400);
    cable.SetRts(0, true);
    EXPECT_EQ(c.Send({12}), Bytes{}) << "cable recorder asleep";
    cable.SetRts(0, false);
    cable.SetRts(0, true);
    EXPECT_EQ(c.Send({12}), (Bytes{12, 2})) << "RTS low pulse wakes it";
}

TEST(SimulatorEngine, PresetsCarryValidIdMemory) {
    // CRC-16 with polynomial 0x1021 from 0 over "123456789" is 0x31C3.
    uint16_t crc = 0;
    for (char ch : std::string("123456789"))
        crc = Crc16Xmodem(crc, static_cast<uint8_t>(ch));
    EXPECT_EQ(crc, 0x31C3);

    for (Preset p : {Preset::Idle, Preset::Measuring, Preset::WrongModel}) {
        const RecorderState s = MakeRecorder(p);
        const uint16_t stored = static_cast<uint16_t>(s.rid[30] | (s.rid[31] << 8));
        EXPECT_EQ(RidCrc(s.rid, 2, 14), stored);
        // The program's own CRC routine, written separately, must accept it.
        RidCrcModelState model{KvoBrivoNr, 14};
        EXPECT_EQ(CalcRidCrc(s.rid, KvoBrivoNr, model), std::optional<uint16_t>(stored));
        EXPECT_EQ(s.rid[16] | (s.rid[17] << 8), 1000);
        EXPECT_EQ(s.rid[45], p == Preset::Measuring ? 0 : 1);
    }
    // Calibrated 84 days before the preset's clock (01.01.24): 31 + 30 + 23 days back is 09.10.23,
    // in registers 12-14 as day, month, year - 2000; or the date asked for; day 0: no date.
    const auto calibration = [](const RecorderState& s) {
        return std::array<int, 3>{s.rid[12], s.rid[13], s.rid[14]};
    };
    EXPECT_EQ(calibration(MakeRecorder(Preset::Idle)), (std::array<int, 3>{9, 10, 23}));
    PresetOptions dated;
    dated.calibrationDate = ClockValue{2024, 2, 29};
    EXPECT_EQ(calibration(MakeRecorder(Preset::Measuring, dated)), (std::array<int, 3>{29, 2, 24}));
    dated.calibrationDate = ClockValue{2000, 0, 0};
    EXPECT_EQ(calibration(MakeRecorder(Preset::Idle, dated)), (std::array<int, 3>{0, 0, 0}));
    // Across a leap February: 01.03.24 - 84 days = 08.12.23 (29 + 31 + 24 days back).
    EXPECT_EQ(CalibrationDateBefore(ClockValue{2024, 3, 1}), (ClockValue{2023, 12, 8}));

    const RecorderState m = MakeRecorder(Preset::Measuring);
    // Data address E=0, P=12, A=248 with the ID memory of 319 registers at the bank start:
    // 12*256 + 248 - 1 - 319 = 3000 bytes, 1000 measurements of 3 bytes.
    EXPECT_EQ(m.rid[47], 7);
    for (int r : {48, 49, 50})
        EXPECT_EQ(m.rid[r], m.ram[r]);
    EXPECT_EQ(m.rid[49] * 256 + m.rid[50] - 1 - 319, kMeasuringBytes);

    Engine wrong = MakeEngine(Preset::WrongModel);
    SimWire w(wrong);
    w.Wake();
    EXPECT_EQ(w.Send({10, U}), (Bytes{10, 63, 14, 0xD2, 0x04}));
    EXPECT_EQ(w.Send({4, U}), (Bytes{4, 63, 14}));
}

TEST(SimulatorEngine, TwelveHourCodeAndBcd) {
    const std::pair<int, int> hours[] = {{0, 12}, {1, 1}, {11, 11}, {12, 32}, {13, 21}, {23, 31}};
    for (auto [h24, code] : hours) {
        EXPECT_EQ(Hour24To12Code(h24), code) << h24;
        EXPECT_EQ(Hour12CodeTo24(code), h24) << code;
    }
    EXPECT_EQ(ToBcd(59), 0x59);
    EXPECT_EQ(ToBcd(2031), 0x31);
    EXPECT_EQ(FromBcd(0x47), 47);
}

// The hour as the PC sets and reads it: a recorder below firmware level A is set in the 12-hour
// code even after the clock test has put 0x20 (24-hour reporting) into Control2, and reports
// 24 hours then; a level-A recorder is set and read in 24 hours whatever Control2 holds.
TEST(SimulatorEngine, ClockHourFormatFollowsFirmwareAndControl2) {
    struct Case {
        const char* name;
        int model;
        uint8_t firmware;
        uint8_t control2;
        uint8_t written; // hour byte of command 22 for 20 h
        uint8_t read;    // hour byte of command 23
    };
    const Case cases[] = {
        // 20 h in the 12-hour code is 20 + 8 = 28, BCD 0x28.
        {"model 2 after the clock test", 2, 14, 0x20, 0x28, 0x20},
        {"model 2 reporting in the code", 2, 14, 0x00, 0x28, 0x28},
        // Model 25 has level A from firmware 1: 24 hours both ways.
        {"model 25", 25, 3, 0x00, 0x20, 0x20},
        {"model 25 with the 0x20 bit", 25, 3, 0x28, 0x20, 0x20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PresetOptions o;
        o.model = c.model;
        o.firmware = c.firmware;
        Engine e = MakeEngine(Preset::Idle, o);
        SimWire w(e);
        w.Wake();
        w.Send({24, U, 0x06, c.control2});
        w.Send({22, U, 0x15, 0x03, 0x24, 0x00, 0x30, c.written});
        EXPECT_EQ(e.ClockAt(w.t).hour, 20);
        EXPECT_EQ(e.ClockAt(w.t).minute, 30);
        EXPECT_EQ(w.Send({23, U}).back(), c.read);
    }
}

TEST(SimulatorEngine, WritesStoreEachAcknowledgedByte) {
    Engine e = MakeEngine();
    SimWire w(e);
    w.Wake();
    // Command 8, mode 2: byte, echo, "U", second copy read back from memory.
    EXPECT_EQ(w.Send({8, U}), Bytes{8});
    EXPECT_EQ(w.Send({0xA1}), Bytes{0xA1});
    EXPECT_EQ(w.Send({U}), Bytes{0xA1});
    EXPECT_EQ(w.Send({0xA2, U, 0xA3}), (Bytes{0xA2, 0xA2, 0xA3}));
    EXPECT_EQ(w.Send({kAbort}), Bytes{}) << "the PC stopped the write";
    EXPECT_EQ(e.State().rid[1], 0xA1);
    EXPECT_EQ(e.State().rid[2], 0xA2);
    EXPECT_EQ(e.State().rid[3], 0) << "echoed but never acknowledged";
    EXPECT_FALSE(e.InExchange());

    // Settings, command 15: 117 bytes land in registers 16..132.
    const Bytes before = e.State().rid;
    w.Send({15, U});
    for (int i = 1; i <= 117; ++i)
        w.Send({static_cast<uint8_t>(i), U});
    EXPECT_EQ(e.State().rid[16], 1);
    EXPECT_EQ(e.State().rid[132], 117);
    EXPECT_EQ(e.State().rid[15], before[15]);
    EXPECT_EQ(e.State().rid[133], before[133]);

    // Command 14, three bytes: CRC low, CRC high, register 45.
    w.Send({14, U, 0x11, U, 0x22, U, 3, U});
    EXPECT_EQ(e.State().rid[30], 0x11);
    EXPECT_EQ(e.State().rid[31], 0x22);
    EXPECT_EQ(e.State().rid[45], 3);

    // Status commands: 13 clears RAM, 28 starts.
    e.State().ram[100] = 7;
    EXPECT_EQ(w.Send({13, U}), (Bytes{13, U}));
    EXPECT_EQ(e.State().ram[100], 0);
    EXPECT_EQ(w.Send({28, U}), (Bytes{28, U}));
    EXPECT_EQ(e.State().runState, 3) << "the start enters the state register 45 holds: asleep";
    EXPECT_EQ(w.Send({23, U}), Bytes{}) << "asleep: only the wake byte is heard";
    w.Wake();

    // Clock, 24-hour mode (Control2 bit 0x20): write 15.03.24 10:20:30, read 5 s later.
    w.Send({24, U, 0x00, 0x20});
    EXPECT_EQ(e.State().control2, 0x20);
    w.Send({22, U, 0x15, 0x03, 0x24, 0x30, 0x20, 0x10});
    w.t += 5000;
    EXPECT_EQ(w.Send({23, U}), (Bytes{23, 0x15, 0x03, 0x24, 0x35, 0x20, 0x10}));
    // 12-hour code: 13 h is written and read as 21.
    w.Send({24, U, 0x00, 0x00});
    w.Send({22, U, 0x15, 0x03, 0x24, 0x00, 0x00, 0x21});
    EXPECT_EQ(e.ClockAt(w.t).hour, 13);
    EXPECT_EQ(w.Send({23, U}).back(), 0x21);
    w.Send({26, U, 0x5A});
    EXPECT_EQ(w.Send({27, U}), (Bytes{27, 0x5A}));
}

TEST(SimulatorEngine, FormsFollowModelAndFirmware) {
    // Model 2 below serial 1000 and firmware 8 takes settings with two echo copies, no acknowledges.
    PresetOptions legacy;
    legacy.serial = 999;
    legacy.firmware = 7;
    Engine old = MakeEngine(Preset::Idle, legacy);
    SimWire w(old);
    w.Wake();
    EXPECT_EQ(w.Send({15, U, 0x42, 0x43}), (Bytes{15, 0x42, 0x42, 0x43, 0x43}));
    EXPECT_EQ(old.State().rid[17], 0x43);
    EXPECT_EQ(w.Send({13}), (Bytes{13, 13})) << "still inside the write: a data byte";
    w.t += old.Options().innerTimeoutMs + 1;
    EXPECT_EQ(w.Send({13}), (Bytes{13, U})) << "status without acknowledge";

    // Model 31: command 14 is one byte (register 45), identity acked; 18 is a closing status.
    PresetOptions m31;
    m31.model = 31;
    m31.firmware = 3;
    Engine cable = MakeEngine(Preset::Idle, m31);
    SimWire c(cable);
    c.Wake();
    c.Send({14, U, 2, U});
    EXPECT_EQ(cable.State().rid[45], 2);
    EXPECT_EQ(cable.CommandFormFor(6)->length, 1156u);
    EXPECT_EQ(cable.CommandFormFor(5)->length, 456u);
    EXPECT_EQ(cable.CommandFormFor(41)->form, Form::AckedStatus);

    // Model 32: the 103680-byte schedule write of command 95, then 86 starts.
    PresetOptions m32;
    m32.model = 32;
    m32.firmware = 1;
    Engine fumaro = MakeEngine(Preset::Idle, m32);
    SimWire f(fumaro);
    f.Wake();
    f.Send({95, U});
    for (uint32_t i = 0; i < 103680; ++i)
        f.Send({static_cast<uint8_t>(i), U});
    ASSERT_EQ(fumaro.State().received[95].size(), 103680u);
    EXPECT_EQ(fumaro.State().received[95][103679], static_cast<uint8_t>(103679));
    EXPECT_EQ(f.Send({86, U}), (Bytes{86, U}));
    // The start enters the state register 45 holds: the preset's 1 (asleep).
    EXPECT_EQ(fumaro.State().runState, 1);
    EXPECT_EQ(fumaro.State().rid[45], 1);
}

TEST(SimulatorEngine, EachFaultChangesOnlyItsByte) {
    struct Case {
        const char* name;
        Fault fault;
        Bytes pc;
        Bytes answer;
        int reg1; // register 1 after the exchange (-1: not checked)
        int reg2;
    };
    const uint8_t X = 0xFF;
    const Case cases[] = {
        {"none", {}, {10, U}, {10, 61, 14, 0xD2, 0x04}, -1, -1},
        {"silence at echo", {FaultKind::Silence, 10, 1, 0}, {10, U}, {}, -1, -1},
        {"silence in data", {FaultKind::Silence, 10, 1, 2}, {10, U}, {10, 61}, -1, -1},
        {"wrong echo", {FaultKind::WrongEcho, 10, 1, 0}, {10, U}, {10 ^ X, 61, 14, 0xD2, 0x04}, -1, -1},
        {"garble out", {FaultKind::GarbleOut, 10, 1, 2}, {10, U}, {10, 61, 14 ^ X, 0xD2, 0x04}, -1, -1},
        {"short reply", {FaultKind::ShortReply, 10, 1, 1}, {10, U}, {10, 61}, -1, -1},
        {"other occurrence", {FaultKind::WrongEcho, 10, 2, 0}, {10, U}, {10, 61, 14, 0xD2, 0x04}, -1, -1},
        {"status 3", {FaultKind::Status3, 28, 1, 1}, {28, U}, {28, kResend}, -1, -1},
        // Writes (command 8, mode 2): byte 1 = 0x31, byte 2 = 0x32.
        {"write clean", {}, {8, U, 0x31, U, 0x32, U}, {8, 0x31, 0x31, 0x32, 0x32}, 0x31, 0x32},
        {"write wrong echo", {FaultKind::WrongEcho, 8, 1, 2}, {8, U, 0x31, U, 0x32, U},
         {8, 0x31, 0x31, 0x32 ^ X, 0x32}, 0x31, 0x32},
        {"write garble out", {FaultKind::GarbleOut, 8, 1, 2}, {8, U, 0x31, U, 0x32, U},
         {8, 0x31, 0x31, 0x32, 0x32 ^ X}, 0x31, 0x32},
        {"write garble in", {FaultKind::GarbleIn, 8, 1, 2}, {8, U, 0x31, U, 0x32, U},
         {8, 0x31, 0x31, 0x32 ^ X, 0x32 ^ X}, 0x31, 0x32 ^ X},
        {"write missing copy", {FaultKind::MissingSecondCopy, 8, 1, 1}, {8, U, 0x31, U, 0x32, U},
         {8, 0x31, 0x32, 0x32}, 0x31, 0x32},
        {"write silence", {FaultKind::Silence, 8, 1, 2}, {8, U, 0x31, U, 0x32, U}, {8, 0x31, 0x31}, 0x31, 61},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e = MakeEngine();
        SimWire w(e);
        w.Wake();
        if (c.fault.command != 0)
            e.AddFault(c.fault);
        const Bytes ramBefore = e.State().ram;
        EXPECT_EQ(w.Send(c.pc), c.answer);
        if (c.reg1 >= 0) {
            EXPECT_EQ(e.State().rid[1], c.reg1);
            EXPECT_EQ(e.State().rid[2], c.reg2);
        }
        EXPECT_EQ(e.State().ram, ramBefore);
        EXPECT_FALSE(e.Disconnected());
    }
}

TEST(SimulatorEngine, SilenceDeafensUntilQuietDelayAndDisconnect) {
    Engine e = MakeEngine();
    SimWire w(e);
    w.Wake();
    e.AddFault({FaultKind::Silence, 6, 1, 0});
    EXPECT_EQ(w.Send({6, U, 10}), Bytes{}) << "deaf for the rest of the exchange";
    w.t += e.Options().innerTimeoutMs + 1;
    EXPECT_EQ(w.Send({10, U}), (Bytes{10, 61, 14, 0xD2, 0x04}));

    Fault delay{FaultKind::Delay, 10, 0, 1};
    delay.delayMs = 300;
    e.AddFault(delay);
    w.timed.clear();
    w.t = 10000;
    w.Send({10, U});
    ASSERT_EQ(w.timed.size(), 5u);
    EXPECT_EQ(w.timed[0].atMs, 10000);
    EXPECT_EQ(w.timed[1].atMs, 10300);
    EXPECT_EQ(w.timed[4].atMs, 10300) << "later bytes never overtake";

    e.AddFault({FaultKind::Disconnect, 12, 1, 1});
    EXPECT_EQ(w.Send({12}), Bytes{12});
    EXPECT_TRUE(e.Disconnected());
    EXPECT_EQ(w.Send({0x00, 12}), Bytes{});
}

// ---------------------------------------------------------------------------------------------
// SimLink on the virtual clock.

class SimLinkTest : public ::testing::Test {
protected:
    void SetUp() override { Delay.ResetForTests(); }
    void TearDown() override { Delay.ResetForTests(); }
    VirtualClockScope clock{1000};
    Engine engine{MakeRecorder(Preset::Idle), EngineOptions{}};
    SimLink link{engine};
};

TEST_F(SimLinkTest, RecordsEverythingWithVirtualTime) {
    ASSERT_TRUE(link.Open(4800));
    EXPECT_TRUE(link.SetDtr(false));
    EXPECT_TRUE(link.SetRts(true));
    Delay.Wait(500);
    EXPECT_EQ(clock.NowMs(), 1500);
    EXPECT_EQ(Now(), VirtualClock::BaseDate() + 1500.0 / 86400000.0);
    link.Purge();
    const uint8_t wake = 0;
    ASSERT_TRUE(link.Write({&wake, 1}));
    uint8_t buf[8] = {};
    EXPECT_EQ(link.Read({buf, 1}, 2000, 4000), 1u);
    EXPECT_EQ(clock.NowMs(), 1500) << "the answer was there: no time passes";
    Delay.Wait(2);
    const uint8_t cmd = 10;
    link.Write({&cmd, 1});
    using K = SimLinkEvent::Kind;
    const std::vector<SimLinkEvent> expected = {{1000, K::Open, 4800}, {1000, K::Dtr, 0}, {1000, K::Rts, 1},
                                                {1500, K::Purge, 0},   {1500, K::Byte, 0}, {1502, K::Byte, 10}};
    EXPECT_EQ(link.Events(), expected);
    EXPECT_EQ(link.SentGaps(), std::vector<int64_t>{2});
}

TEST_F(SimLinkTest, ReadsRunToTheirDeadlinesOnVirtualTime) {
    ASSERT_TRUE(link.Open(4800));
    link.SetRts(true);
    uint8_t buf[4] = {};
    // Asleep recorder: nothing comes; the total time-out ends the read.
    const uint8_t cmd = 10;
    link.Write({&cmd, 1});
    EXPECT_EQ(link.Read(buf, 2080, 4000), 0u);
    EXPECT_EQ(clock.NowMs(), 1000 + 2080);

    // A reply that stops after one byte: the inter-byte time-out ends it.
    engine.State().awake = true;
    engine.AddFault({FaultKind::ShortReply, 10, 1, 1});
    Fault late{FaultKind::Delay, 10, 1, 1};
    late.delayMs = 300;
    engine.AddFault(late);
    const int64_t t0 = clock.NowMs();
    const uint8_t seq[] = {10, U};
    link.Write(seq);
    EXPECT_EQ(link.Read({buf, 1}, 2000, 4000), 1u);
    EXPECT_EQ(buf[0], 10);
    EXPECT_EQ(link.Read({buf, 2}, 10000, 400), 1u);
    EXPECT_EQ(buf[0], 61);
    EXPECT_EQ(clock.NowMs(), t0 + 300 + 400) << "byte after 300 ms, then 400 ms of silence";
}

TEST_F(SimLinkTest, PurgeDropsOnlyArrivedBytes) {
    ASSERT_TRUE(link.Open(4800));
    link.SetRts(true);
    engine.State().awake = true;
    Fault late{FaultKind::Delay, 12, 1, 1};
    late.delayMs = 100;
    engine.AddFault(late);
    const uint8_t cmd = 12;
    link.Write({&cmd, 1});
    link.Purge(); // drops the echo; the ready byte is still on the line
    uint8_t buf[2] = {};
    EXPECT_EQ(link.Read(buf, 1000, 1000), 1u);
    EXPECT_EQ(buf[0], 2);
}

TEST_F(SimLinkTest, GoneAbortedLinesAndErrors) {
    link.SetOpenFails(QStringLiteral("busy"));
    EXPECT_FALSE(link.Open(4800));
    EXPECT_TRUE(link.ErrorText().contains(QStringLiteral("busy")));
    link.SetOpenFails({});
    ASSERT_TRUE(link.Open(4800));
    link.SetLinesSupported(false);
    EXPECT_FALSE(link.SetRts(true));

    std::vector<TLinkError> errors;
    link.OnError = [&](TLinkError e) { errors.push_back(e); };
    link.RaiseError(TLinkError::Overrun);
    link.RaiseError(TLinkError::InputOverflow);
    EXPECT_EQ(errors, (std::vector<TLinkError>{TLinkError::Overrun, TLinkError::InputOverflow}));

    uint8_t buf[4] = {};
    Delay.Abort();
    EXPECT_EQ(link.Read(buf, 600000, 4000), 0u);
    EXPECT_EQ(clock.NowMs(), 1000) << "aborted: returns at once";
    Delay.ResetForTests();

    link.SetDeviceGone(true);
    const uint8_t b = 0;
    EXPECT_FALSE(link.Write({&b, 1}));
    EXPECT_EQ(link.Read(buf, 600000, 4000), 0u);
    EXPECT_EQ(clock.NowMs(), 1000);
    link.Close();
}

TEST(SimLinkSystemClock, AbortWakesAPendingRead) {
    Delay.ResetForTests();
    Engine engine{MakeRecorder(Preset::Silent), MakeOptions(Preset::Silent)};
    SimLink link(engine);
    ASSERT_TRUE(link.Open(4800));
    Delay.SetAbortHook([&] { link.Abort(); });
    std::atomic<bool> done{false};
    std::size_t got = 99;
    std::thread worker([&] {
        uint8_t buf[4];
        got = link.Read(buf, 600000, 600000);
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Delay.Abort();
    // The read would last 600 s: its end within 30 s is the abort's.
    for (int i = 0; i < 3000 && !done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(done.load()) << "read still blocked 30 s after the abort";
    worker.join();
    EXPECT_EQ(got, 0u);
    Delay.ResetForTests();
}

// ---------------------------------------------------------------------------------------------
// The recorder-sim program on a pseudo-terminal.

TEST(RecorderSimProgram, ServesAnIdleRecorderOnAPseudoTerminal) {
    SimProcess sim({"--preset", "idle"});
    const std::string path = sim.Path();
    ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
    ASSERT_TRUE(sim.OpenPort());
    EXPECT_EQ(sim.Exchange({10, U}, 1, 300), Bytes{}) << "asleep";
    EXPECT_EQ(sim.Exchange({0x00}, 1), Bytes{0x00});
    EXPECT_EQ(sim.Exchange({10}, 1), Bytes{10});
    EXPECT_EQ(sim.Exchange({U}, 4), kIdentity);
    EXPECT_EQ(sim.Exchange({6}, 1), Bytes{6});
    Bytes rid = sim.Exchange({U}, 319);
    ASSERT_EQ(rid.size(), 319u);
    rid.insert(rid.begin(), 0); // register n at index n
    RidCrcModelState model{KvoBrivoNr, 14};
    EXPECT_EQ(CalcRidCrc(rid, KvoBrivoNr, model), std::optional<uint16_t>(rid[30] | (rid[31] << 8)));
    sim.CloseStdin();
    EXPECT_EQ(sim.ExitCode(SimProcess::WaitMs), 0) << "end of input ends the simulator";
}

// A line "+SECONDS" on the simulator's input lets the started sequence age: the reference time
// the recorder serves moves back, the simulator prints the new start and the measurements taken,
// and the recorder's clock stays where it was. Without a started sequence nothing changes.
TEST(RecorderSimProgram, InputLineAgesTheStartedSequence) {
    // The calibrated preset's sequence: reference 01.10.23 08:00:00, delay 1 min, 60 s interval.
    SimProcess sim({"--preset", "measuring", "--calibrated"});
    ASSERT_TRUE(sim.OpenPort());
    ASSERT_EQ(sim.Exchange({0x00}, 1), Bytes{0x00});
    // Minutes and seconds of the recorder's clock (command 23: day, month, year, second, minute,
    // hour in BCD); the hour's code depends on the firmware and is left out.
    auto minuteSecond = [&sim] {
        EXPECT_EQ(sim.Exchange({23}, 1), Bytes{23});
        const Bytes clock = sim.Exchange({U}, 6);
        EXPECT_EQ(clock.size(), 6u);
        return clock.size() == 6 ? FromBcd(clock[4]) * 60 + FromBcd(clock[3]) : -1;
    };
    // Registers 18-23 and 47 as the PC reads them (command 6).
    auto registers = [&sim] {
        EXPECT_EQ(sim.Exchange({6}, 1), Bytes{6});
        Bytes rid = sim.Exchange({U}, 319);
        EXPECT_EQ(rid.size(), 319u);
        rid.insert(rid.begin(), 0); // register n at index n
        rid.resize(320);
        return Bytes{rid[18], rid[19], rid[20], rid[21], rid[22], rid[23], rid[47]};
    };
    EXPECT_EQ(sim.AgeSequence(60), "not aged: no sequence started yet");
    EXPECT_EQ(registers(), (Bytes{1, 10, 23, 0, 0, 8, 7})) << "the preset's registers unchanged";

    // The start command (register 45 is 0: measuring) decodes the sequence; it began in 2023,
    // so its one step of 100 measurements is long taken (run status 7).
    EXPECT_EQ(sim.Exchange({28}, 1), Bytes{28});
    EXPECT_EQ(sim.Exchange({U}, 1), Bytes{U});
    const auto readBefore = std::chrono::steady_clock::now();
    const int before = minuteSecond();
    // 3600 s back: reference 07:00:00, first measurement 07:01:00.
    EXPECT_EQ(sim.AgeSequence(3600), "start 01.10.2023 07:01:00, 100 measurements");
    EXPECT_EQ(registers(), (Bytes{1, 10, 23, 0, 0, 7, 7}));
    // 86400 + 61 s, taken up to whole minutes (a sequence starts on one): 1 day 2 min further
    // back, over the month and the hour: reference 30.09.23 06:58:00, first measurement 06:59:00.
    EXPECT_EQ(sim.AgeSequence(86461), "start 30.09.2023 06:59:00, 100 measurements");
    EXPECT_EQ(registers(), (Bytes{30, 9, 23, 0, 58, 6, 7}));
    // The clock went on as the PC's: it moved by no more than the time between the reads (one
    // second more for the clock's tick), where a clock moved by the 90120 s would show 120 s more
    // (mod an hour).
    const int after = minuteSecond();
    const auto elapsed = std::chrono::ceil<std::chrono::seconds>(std::chrono::steady_clock::now() - readBefore);
    EXPECT_LE((after - before + 3600) % 3600, static_cast<int>(elapsed.count()) + 1) << before << " " << after;

    // A connect's settings update (command 14, mode 2: the CRC and register 45 := 3) stops the
    // sequence: it no longer ages, and its registers stay as they were.
    EXPECT_EQ(sim.Exchange({14}, 1), Bytes{14});
    EXPECT_EQ(sim.Exchange({U}, 1, 300), Bytes{});
    for (uint8_t b : {uint8_t{0x12}, uint8_t{0x34}, uint8_t{3}}) {
        EXPECT_EQ(sim.Exchange({b}, 1), Bytes{b});
        EXPECT_EQ(sim.Exchange({U}, 1), Bytes{b});
    }
    EXPECT_EQ(sim.AgeSequence(60), "not aged: new settings stopped the sequence; start a new one");
    EXPECT_EQ(registers(), (Bytes{30, 9, 23, 0, 58, 6, 7}));
}

namespace {

// What another program meets when it opens Path (0: it opens), from a child process without
// CAP_SYS_ADMIN, which exclusive mode does not bind (the tests may run as root).
int OpenErrorOfAnotherProgram(const std::string& Path) {
    const pid_t child = fork();
    if (child == 0) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        if (syscall(SYS_capget, &header, data) != 0)
            _exit(200);
        data[0].effective &= ~(1u << CAP_SYS_ADMIN);
        if (syscall(SYS_capset, &header, data) != 0)
            _exit(201);
        const int fd = open(Path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        _exit(fd >= 0 ? 0 : errno);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Opens Path as a serial program does (exclusive mode).
int OpenExclusively(const std::string& Path) {
    const int fd = open(Path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 && ioctl(fd, TIOCEXCL) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// A program that ends without giving up the exclusive mode it holds the port in (killed, or
// simply closing it) leaves the simulator's port free for the next one, which it serves; while
// the program lives its port stays its own, whoever else closes the port meanwhile.
TEST(RecorderSimProgram, APortLeftExclusiveServesTheNextProgram) {
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed" : "closed without giving exclusive mode up");
        SimProcess sim({"--preset", "idle"});
        const std::string path = sim.Path();
        ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
        ASSERT_EQ(OpenErrorOfAnotherProgram(path), 0);

        int holder = -1;
        pid_t child = -1;
        if (killed) {
            int ready[2];
            ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
            child = fork();
            if (child == 0) {
                const char ok = OpenExclusively(path) >= 0 ? 'y' : 'n';
                if (write(ready[1], &ok, 1) == 1)
                    pause();
                _exit(0);
            }
            ASSERT_GT(child, 0);
            close(ready[1]);
            char ok = 0;
            pollfd p{ready[0], POLLIN, 0};
            ASSERT_EQ(poll(&p, 1, SimProcess::WaitMs), 1);
            ASSERT_EQ(read(ready[0], &ok, 1), 1);
            close(ready[0]);
            EXPECT_EQ(ok, 'y');
        } else {
            // A second description of the port, opened before the exclusive mode: its close while
            // the holder lives must not free the holder's port.
            const int other = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
            ASSERT_GE(other, 0);
            holder = OpenExclusively(path);
            ASSERT_GE(holder, 0);
            close(other);
            // The recorder's answer through the holder comes after the simulator has seen the
            // close, which came first.
            termios t{};
            tcgetattr(holder, &t);
            cfmakeraw(&t);
            tcsetattr(holder, TCSANOW, &t);
            ASSERT_EQ(write(holder, "\0", 1), 1);
            pollfd p{holder, POLLIN, 0};
            uint8_t echo = 0xFF;
            ASSERT_EQ(poll(&p, 1, SimProcess::WaitMs), 1);
            ASSERT_EQ(read(holder, &echo, 1), 1);
            EXPECT_EQ(echo, 0x00);
            int exclusive = 0;
            ASSERT_EQ(ioctl(holder, TIOCGEXCL, &exclusive), 0);
            EXPECT_NE(exclusive, 0) << "the living holder's exclusive mode stays";
        }
        EXPECT_EQ(OpenErrorOfAnotherProgram(path), EBUSY) << "held exclusively";

        if (killed) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        } else {
            close(holder); // without TIOCNXCL
        }
        // The simulator frees the port once it has seen the close.
        int error = -1;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(SimProcess::WaitMs);
        while ((error = OpenErrorOfAnotherProgram(path)) != 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(error, 0) << std::strerror(error);
        ASSERT_TRUE(sim.OpenPort());
        EXPECT_EQ(sim.Exchange({0x00}, 1), Bytes{0x00}) << "the next program is served";
        EXPECT_EQ(sim.Exchange({10}, 1), Bytes{10});
        EXPECT_EQ(sim.Exchange({U}, 4), kIdentity);
    }
}

// The program's recorder was calibrated 84 days before the day it starts, unless told a date.
TEST(RecorderSimProgram, CalibrationDateFollowsTheWallClockOrTheOption) {
    const auto calibration = [](const std::vector<std::string>& args) {
        SimProcess sim(args);
        EXPECT_TRUE(sim.OpenPort());
        sim.Exchange({0x00}, 1);
        sim.Exchange({10}, 1);
        sim.Exchange({U}, 4);
        sim.Exchange({6}, 1);
        Bytes rid = sim.Exchange({U}, 319);
        EXPECT_EQ(rid.size(), 319u);
        rid.insert(rid.begin(), 0);
        rid.resize(320);
        RidCrcModelState model{KvoBrivoNr, 14};
        EXPECT_EQ(CalcRidCrc(rid, KvoBrivoNr, model), std::optional<uint16_t>(rid[30] | (rid[31] << 8)));
        return std::array<int, 3>{rid[12], rid[13], rid[14]};
    };
    const QDate before = QDate::currentDate().addDays(-84);
    const std::array<int, 3> today = calibration({"--preset", "idle"});
    // (Read again when the day turned meanwhile.)
    const QDate expected =
        QDate(2000 + today[2], today[1], today[0]) == before ? before : QDate::currentDate().addDays(-84);
    EXPECT_EQ(today, (std::array<int, 3>{expected.day(), expected.month(), expected.year() - 2000}));
    EXPECT_EQ(calibration({"--preset", "measuring", "--calibration-date", "29.02.24"}),
              (std::array<int, 3>{29, 2, 24}));
    EXPECT_EQ(calibration({"--preset", "idle", "--calibration-date", "none"}), (std::array<int, 3>{0, 0, 0}));
}

TEST(RecorderSimProgram, WrongModelAndSilentPresets) {
    {
        SimProcess sim({"--preset", "wrong-model", "--serial", "77"});
        ASSERT_TRUE(sim.OpenPort());
        sim.Exchange({0x00}, 1);
        EXPECT_EQ(sim.Exchange({10, U}, 5), (Bytes{10, 63, 14, 77, 0}));
    }
    {
        SimProcess sim({"--preset", "silent"});
        ASSERT_TRUE(sim.OpenPort());
        EXPECT_EQ(sim.Exchange({0x00, 0x00, 12}, 1, 300), Bytes{});
    }
    {
        SimProcess sim({"--preset", "idle", "--fault", "wrong-echo:10"});
        ASSERT_TRUE(sim.OpenPort());
        sim.Exchange({0x00}, 1);
        EXPECT_EQ(sim.Exchange({10}, 1), Bytes{10 ^ 0xFF});
    }
}
