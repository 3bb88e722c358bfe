// The simulator's flash erase commands and the effects of the start command.
#include "recsim/Engine.h"
#include "recsim/Memory.h"
#include "recsim/Presets.h"
#include "support/SimWire.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace recsim;

namespace {

constexpr uint8_t U = kAck;
using Bytes = std::vector<uint8_t>;

Engine FlashEngine(int model, int firmware, PresetOptions options = {}) {
    options.model = model;
    options.firmware = static_cast<uint8_t>(firmware);
    EngineOptions o;
    o.alwaysPowered = true;
    Engine e(MakeRecorder(Preset::Idle, options), o);
    // Written flash (0x00) everywhere, so an erase shows as 0xFF exactly where it struck.
    e.State().memory.assign(FindModel(model)->memoryBytes, 0x00);
    return e;
}

// [from, to) is 0xFF and the bytes just outside are not.
void ExpectErased(const Engine& e, int64_t from, int64_t to) {
    const auto& m = e.State().memory;
    for (int64_t i = from; i < to; ++i) {
        ASSERT_EQ(m[static_cast<std::size_t>(i)], 0xFF) << "byte " << i;
    }
    if (from > 0) {
        EXPECT_EQ(m[static_cast<std::size_t>(from - 1)], 0x00);
    }
    if (to < static_cast<int64_t>(m.size())) {
        EXPECT_EQ(m[static_cast<std::size_t>(to)], 0x00);
    }
}

TEST(SimulatorFlash, Model15PagesAndSectorsEraseTheirBytesBeforeTheSecondCopy) {
    Engine e = FlashEngine(15, 14);
    SimWire w(e);
    w.Wake();
    w.t = 1000;
    // Page 5: echo, "U", byte, echo, "U", erased (20 ms), second copy.
    EXPECT_EQ(w.Send({14, U, 5, U}), (Bytes{14, 5, 5}));
    EXPECT_EQ(w.timed.back().atMs, 1000 + 20);
    EXPECT_EQ(e.State().flash.pageErases[5], 1);
    ExpectErased(e, 5 * 4094, 6 * 4094);

    // Firmware 14: 32 sectors of 8 pages; sector 3 = pages 24..31, 400 ms.
    w.t = 2000;
    EXPECT_EQ(w.Send({18, U, 3, U}), (Bytes{18, 3, 3}));
    EXPECT_EQ(w.timed.back().atMs, 2000 + 400);
    EXPECT_EQ(e.State().flash.sectorErases[3], 1);
    for (int64_t i = 24 * 4094; i < 32 * 4094; ++i) {
        ASSERT_EQ(e.State().memory[static_cast<std::size_t>(i)], 0xFF);
    }
    EXPECT_EQ(e.State().memory[32 * 4094], 0x00);

    // Below firmware 14: sectors of 16 pages.
    Engine old = FlashEngine(15, 13);
    SimWire o(old);
    o.Wake();
    o.Send({18, U, 2, U});
    ExpectErased(old, 2 * 16 * 4094, 3 * 16 * 4094);
}

TEST(SimulatorFlash, EraseFaultsStrikeTheirOccurrenceOnly) {
    Engine e = FlashEngine(15, 14);
    e.AddFault(Fault{FaultKind::EraseFail, 14, 2});
    e.AddFault(Fault{FaultKind::EraseStall, 18, 1});
    SimWire w(e);
    w.Wake();
    EXPECT_EQ(w.Send({14, U, 2, U}), (Bytes{14, 2, 2}));
    EXPECT_EQ(w.Send({14, U, 3, U}), (Bytes{14, 3, 3 ^ 0xFF})) << "second occurrence: wrong second copy";
    EXPECT_EQ(e.State().flash.pageErases[3], 0) << "and the page stays written";
    EXPECT_EQ(e.State().memory[3 * 4094], 0x00);
    EXPECT_EQ(w.Send({14, U, 3, U}), (Bytes{14, 3, 3}));

    EXPECT_EQ(w.Send({18, U, 1, U}), (Bytes{18, 1})) << "stalled: no second copy";
    EXPECT_EQ(w.Send({18}), Bytes{}) << "and deaf while the line is busy";
    EXPECT_EQ(e.State().flash.sectorErases[1], 0);
    w.t += e.Options().innerTimeoutMs + 500; // past the last page's busy time too
    EXPECT_EQ(w.Send({18}), Bytes{18}) << "quiet line: answers again";
}

TEST(SimulatorFlash, BlocksEchoWhenErasedAndChipsReportEachSecond) {
    PresetOptions two;
    two.twoFlashChips = true;
    two.flashBlocks = 100;
    Engine e = FlashEngine(25, 3, two);
    EXPECT_TRUE(e.TwoFlashChips());
    EXPECT_EQ(e.State().rid[50], 99); // B = 99 + 1
    SimWire w(e);
    w.Wake();
    w.t = 1000;
    // Block 7 of chip 2 (command 20): the echo comes after the 20-ms erase; the PC closes with 0xCC.
    EXPECT_EQ(w.Send({20, U, 7, kAbort}), (Bytes{20, 7}));
    EXPECT_EQ(w.timed.back().atMs, 1020);
    EXPECT_EQ(e.State().flash.blockErases[1][7], 1);
    EXPECT_EQ(e.State().flash.blockErases[0][7], 0);
    const int64_t chip2 = 33554432 / 2;
    ExpectErased(e, chip2 + 7 * 65536, chip2 + 8 * 65536);

    // Whole chip 1 (command 33, no data byte): byte 1 at each second, then "U".
    w.t = 5000;
    const std::size_t before = w.timed.size();
    EXPECT_EQ(w.Send({33, U}), (Bytes{33, 1, 1, 1, U}));
    std::vector<int64_t> times;
    for (std::size_t i = before + 1; i < w.timed.size(); ++i)
        times.push_back(w.timed[i].atMs);
    EXPECT_EQ(times, (std::vector<int64_t>{6000, 7000, 8000, 8000}));
    EXPECT_EQ(e.State().flash.chipErases[0], 1);
    ExpectErased(e, 0, chip2);

    // Faults: the block's echo is wrong and it stays; the chip ends with "3"; a stalled chip
    // sends one progress byte and then nothing.
    Engine f = FlashEngine(31, 3);
    f.AddFault(Fault{FaultKind::EraseFail, 18, 1});
    f.AddFault(Fault{FaultKind::EraseFail, 33, 1});
    f.AddFault(Fault{FaultKind::EraseStall, 33, 2, 1});
    SimWire x(f);
    x.Wake();
    EXPECT_EQ(x.Send({18, U, 0}), (Bytes{18, 0xFF}));
    EXPECT_EQ(f.State().flash.blockErases[0][0], 0);
    x.t = 20000;
    EXPECT_EQ(x.Send({33, U}), (Bytes{33, 1, 1, 1, kResend}));
    EXPECT_EQ(f.State().flash.chipErases[0], 0);
    x.t = 40000;
    EXPECT_EQ(x.Send({33, U}), (Bytes{33, 1}));
    EXPECT_EQ(f.State().flash.chipErases[0], 0);
}

// Model 2 below firmware level A: reference time 18-23, delay 61-65 (hours, minutes, seconds),
// interval records of hours/minutes/seconds at offsets 1, 3, 4, counts at 5-6, order 115-128.
void ProgramHourlyMinute(RecorderState& s, uint8_t runState) {
    auto& r = s.rid;
    r[45] = runState;
    // Reference 01.01.24 00:00:00 (day, month, year, second, minute, hour).
    r[18] = 1, r[19] = 1, r[20] = 24, r[21] = 0, r[22] = 0, r[23] = 0;
    // Delay 0 h 2 min 30 s.
    r[61] = 3, r[62] = 0, r[63] = 0, r[64] = 2, r[65] = 30;
    for (int k = 0; k < 7; ++k) {
        const std::size_t b = 66 + 7 * static_cast<std::size_t>(k);
        r[b] = 2, r[b + 1] = 0, r[b + 2] = 0, r[b + 3] = 1, r[b + 4] = 0, r[b + 5] = 255, r[b + 6] = 255;
    }
    for (std::size_t i = 115; i <= 128; ++i)
        r[i] = 1;
}

TEST(SimulatorStart, StartCommandEntersRegister45StateAndMeasuresOnTheClock) {
    PresetOptions o;
    o.firmware = 14;
    RecorderState s = MakeRecorder(Preset::Idle, o);
    ProgramHourlyMinute(s, 0);
    EngineOptions eo;
    eo.alwaysPowered = true;
    Engine e(s, eo); // clock 01.01.24 00:00:00 at 0 ms
    SimWire w(e);
    w.Wake();
    EXPECT_EQ(w.Send({28, U}), (Bytes{28, U}));
    EXPECT_EQ(e.State().runState, 0);
    EXPECT_TRUE(e.State().memory.empty());

    // Start = 00:02:30; then every 60 s.
    e.Advance(149'999);
    EXPECT_EQ(e.State().schedule.taken, 0u);
    e.Advance(150'000);
    EXPECT_EQ(e.State().schedule.taken, 1u);
    // 01:00:00: measurements at 2:30, 3:30, ..., 59:30 = 58.
    e.Advance(3'600'000);
    EXPECT_EQ(e.State().schedule.taken, 58u);
    const GeneratedMemory expected = GenerateMeasurements(e.Facts(), 14, 58 * 3, 1);
    EXPECT_EQ(e.State().memory, expected.bytes);
    const auto address = DataAddressFor(e.Facts(), 14, 58 * 3);
    ASSERT_TRUE(address);
    EXPECT_EQ(e.State().rid[48], (*address)[0]);
    EXPECT_EQ(e.State().ram[49], (*address)[1]);
    EXPECT_EQ(e.State().rid[50], (*address)[2]);
    EXPECT_TRUE(w.Send({10}).empty() == false) << "measuring: still answers";

    // Register 45 = 2: the recorder goes to sleep, measures nothing, hears only the wake byte.
    RecorderState s2 = MakeRecorder(Preset::Idle, o);
    ProgramHourlyMinute(s2, 2);
    Engine asleep(s2, eo);
    SimWire a(asleep);
    a.Wake();
    EXPECT_EQ(a.Send({28, U}), (Bytes{28, U}));
    EXPECT_EQ(asleep.State().runState, 2);
    asleep.Advance(3'600'000);
    EXPECT_TRUE(asleep.State().memory.empty());
    a.t = 3'600'000;
    EXPECT_EQ(a.Send({10}), Bytes{});
}

// Register 47 (RUN_STAT) as a recorder keeps it: 0 from the start command until the start time,
// then 7 once measuring, 2 with a full memory, 1 when the start passed without a measurement.
TEST(SimulatorStart, RunStatusFollowsTheStartTimeAndTheMemory) {
    PresetOptions o;
    o.firmware = 14;
    EngineOptions eo;
    eo.alwaysPowered = true;
    auto started = [&](bool withIntervals) {
        RecorderState s = MakeRecorder(Preset::Idle, o);
        ProgramHourlyMinute(s, 0);
        s.rid[47] = 9; // whatever it held before: the start resets it
        if (!withIntervals)
            for (int k = 0; k < 7; ++k)
                s.rid[66 + 7 * static_cast<std::size_t>(k)] = 0;
        auto e = std::make_unique<Engine>(s, eo);
        SimWire w(*e);
        w.Wake();
        EXPECT_EQ(w.Send({28, U}), (Bytes{28, U}));
        return e;
    };

    std::unique_ptr<Engine> e = started(true);
    EXPECT_EQ(e->State().rid[47], 0);
    e->Advance(149'999); // the start is 00:02:30
    EXPECT_EQ(e->State().rid[47], 0);
    e->Advance(150'000);
    EXPECT_EQ(e->State().rid[47], 7);
    // One a minute: the memory holds memoryBytes / 3 measurements, the last at
    // 150 s + (capacity - 1) * 60 s.
    const int64_t capacity = static_cast<int64_t>(e->Facts().memoryBytes / 3);
    const int64_t lastMs = (150 + (capacity - 1) * 60) * 1000;
    e->Advance(lastMs - 1);
    EXPECT_EQ(e->State().rid[47], 7);
    e->Advance(lastMs);
    EXPECT_EQ(e->State().schedule.taken, static_cast<uint64_t>(capacity));
    EXPECT_EQ(e->State().rid[47], 2);

    std::unique_ptr<Engine> idle = started(false);
    idle->Advance(149'999);
    EXPECT_EQ(idle->State().rid[47], 0);
    idle->Advance(150'000);
    EXPECT_EQ(idle->State().schedule.taken, 0u);
    EXPECT_EQ(idle->State().rid[47], 1);
}

// Writes Values with Command in mode 2, as the program writes a model-2 recorder: each byte
// echoed, then its second copy after "U".
void WriteMode2(SimWire& w, uint8_t command, const Bytes& values) {
    ASSERT_EQ(w.Send({command, U}), Bytes{command});
    for (uint8_t v : values)
        ASSERT_EQ(w.Send({v, U}), (Bytes{v, v}));
}

// A recorder given new settings no longer runs the sequence it was started with, whichever way
// they come: the settings block a start writes, the whole ID memory, or the CRC and register 45
// a connect writes. What it holds stays as written, so the start's read-back finds its own
// settings however long it takes; its measurements stay for the retrieval; the sequence no longer
// ages. The next start command runs the new settings.
TEST(SimulatorStart, NewSettingsStopTheOldScheduleUntilTheNextStart) {
    PresetOptions o;
    o.firmware = 14;
    EngineOptions eo;
    eo.alwaysPowered = true;
    // The new settings: run status and data address cleared (registers 47-50), the reference
    // 01.01.24 02:00:00 (register 23, the hour), measuring (45 = 0).
    auto fresh = [](Bytes rid) {
        rid[23] = 2;
        rid[45] = 0;
        rid[47] = rid[48] = rid[49] = rid[50] = 0;
        return rid;
    };
    const struct {
        const char* name;
        uint8_t command;
        std::function<Bytes(const Bytes&)> written; // the registers, the ID memory then holds
        std::function<Bytes(const Bytes&)> sent;    // the data bytes on the wire
        bool measuresAfterStart;
    } cases[] = {
        {"settings block (15): registers 16-132", 15, fresh,
         [](const Bytes& rid) { return Bytes(rid.begin() + 16, rid.begin() + 133); }, true},
        {"whole ID memory (8): registers 1-319", 8, fresh,
         [](const Bytes& rid) { return Bytes(rid.begin() + 1, rid.end()); }, true},
        {"update (14): CRC 30-31 and register 45 := 3",
         14,
         [](Bytes rid) {
             rid[30] = 0x12, rid[31] = 0x34, rid[45] = 3;
             return rid;
         },
         [](const Bytes& rid) { return Bytes{rid[30], rid[31], rid[45]}; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecorderState s = MakeRecorder(Preset::Idle, o);
        ProgramHourlyMinute(s, 0);
        Engine e(s, eo); // clock 01.01.24 00:00:00 at 0 ms
        SimWire w(e);
        w.Wake();
        ASSERT_EQ(w.Send({28, U}), (Bytes{28, U}));
        // Measurements at 00:02:30, 00:03:30, ..., 00:59:30 by 01:00:00: 58.
        w.t = 3'600'000;
        e.Advance(w.t);
        ASSERT_EQ(e.State().schedule.taken, 58u);
        ASSERT_EQ(e.State().rid[47], kRunStatusMeasuring);
        const Bytes memory = e.State().memory;
        const Bytes written = c.written(e.State().rid);
        WriteMode2(w, c.command, c.sent(written));
        ASSERT_EQ(e.State().rid, written);

        // An hour later (past 58 more measurement times of the old sequence) the read-back gives
        // what was written, and the memory holds the same 58 measurements.
        w.t = 7'200'000;
        Bytes readBack = w.Send({6, U});
        ASSERT_EQ(readBack.size(), 320u);
        readBack[0] = 0; // the echo's place: register n at index n
        EXPECT_EQ(readBack, written);
        EXPECT_EQ(e.State().schedule.taken, 58u);
        EXPECT_EQ(e.State().memory, memory);
        EXPECT_EQ(e.AgeSequence(w.t, 3600), AgeResult::Stopped);
        EXPECT_EQ(e.State().rid, written) << "a stopped sequence does not age";
        if (!c.measuresAfterStart)
            continue;

        // The start command runs the new settings: the memory anew, initiated until 02:02:30
        // (the reference and the delay of 2 min 30 s), then a measurement a minute.
        ASSERT_EQ(w.Send({28, U}), (Bytes{28, U}));
        EXPECT_TRUE(e.State().memory.empty());
        e.Advance(7'349'999);
        EXPECT_EQ(e.State().schedule.taken, 0u);
        EXPECT_EQ(e.State().rid[47], kRunStatusInitiated);
        e.Advance(7'350'000);
        EXPECT_EQ(e.State().schedule.taken, 1u);
        EXPECT_EQ(e.State().rid[47], kRunStatusMeasuring);
        EXPECT_EQ(e.SequenceStart(), (ClockValue{2024, 1, 1, 2, 2, 30}));
    }
}

// A sequence aged by an hour is the sequence a recorder started an hour earlier serves: the
// same reference registers, measurements, memory, data address and run status at the same
// clock, and it goes on measuring alike. The clock itself does not move.
TEST(SimulatorStart, AgeingIsAnEarlierStart) {
    PresetOptions o;
    o.firmware = 14;
    EngineOptions eo;
    eo.alwaysPowered = true;

    RecorderState s = MakeRecorder(Preset::Idle, o);
    ProgramHourlyMinute(s, 0);
    Engine aged(s, eo); // clock 01.01.24 00:00:00 at 0 ms
    SimWire w(aged);
    w.Wake();
    EXPECT_EQ(aged.AgeSequence(0, 3600), AgeResult::NoSequence) << "before the start command";
    EXPECT_EQ(aged.State().rid, s.rid);
    EXPECT_EQ(w.Send({28, U}), (Bytes{28, U}));
    aged.Advance(60'000); // 00:01:00, the start (00:02:30) still ahead
    EXPECT_EQ(aged.State().rid[47], 0);
    ASSERT_EQ(aged.AgeSequence(60'000, 3600), AgeResult::Aged);
    // Reference 31.12.23 23:00:00; measurements from 23:02:30 a minute apart up to 00:01:00:
    // (3600 + 60 - 150) / 60 = 58.5, so 58 intervals after the first: 59 measurements.
    EXPECT_EQ(aged.SequenceStart(), (ClockValue{2023, 12, 31, 23, 2, 30}));
    EXPECT_EQ(aged.State().schedule.taken, 59u);
    EXPECT_EQ(aged.State().rid[47], 7);
    EXPECT_EQ(aged.ClockAt(60'000), (ClockValue{2024, 1, 1, 0, 1, 0})) << "the clock stays";

    // The twin: the same sequence programmed to start at 31.12.23 23:00:00, started then.
    RecorderState t = MakeRecorder(Preset::Idle, o);
    ProgramHourlyMinute(t, 0);
    t.rid[18] = 31, t.rid[19] = 12, t.rid[20] = 23, t.rid[23] = 23;
    Engine twin(t, eo);
    twin.SetClock(0, ClockValue{2023, 12, 31, 23, 0, 0});
    SimWire tw(twin);
    tw.Wake();
    EXPECT_EQ(tw.Send({28, U}), (Bytes{28, U}));
    twin.Advance(3'660'000); // 01.01.24 00:01:00
    auto same = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(aged.State().rid, twin.State().rid);
        EXPECT_EQ(aged.State().ram, twin.State().ram);
        EXPECT_EQ(aged.State().memory, twin.State().memory);
        EXPECT_EQ(aged.State().schedule.taken, twin.State().schedule.taken);
    };
    same("at 00:01:00");
    aged.Advance(60'000 + 600'000);
    twin.Advance(3'660'000 + 600'000);
    EXPECT_EQ(aged.State().schedule.taken, 69u);
    same("ten minutes on");
    // Whole minutes: 1 s back moves the start a minute (reference 22:59:00, start 23:01:30);
    // up to 00:11:00 that is 69 min 30 s of measurements a minute apart: 70.
    ASSERT_EQ(aged.AgeSequence(660'000, 1), AgeResult::Aged);
    EXPECT_EQ(aged.SequenceStart(), (ClockValue{2023, 12, 31, 23, 1, 30}));
    EXPECT_EQ((std::vector<uint8_t>(aged.State().rid.begin() + 18, aged.State().rid.begin() + 24)),
              (std::vector<uint8_t>{31, 12, 23, 0, 59, 22}));
    EXPECT_EQ(aged.State().schedule.taken, 70u);

    // Registers keep the year from 2000: a reference of 01.01.00 00:00:00 cannot go back.
    RecorderState e2000 = MakeRecorder(Preset::Idle, o);
    ProgramHourlyMinute(e2000, 0);
    e2000.rid[20] = 0;
    Engine early(e2000, eo);
    SimWire ew(early);
    ew.Wake();
    EXPECT_EQ(ew.Send({28, U}), (Bytes{28, U}));
    const std::vector<uint8_t> rid = early.State().rid;
    EXPECT_EQ(early.AgeSequence(0, 1), AgeResult::BeforeCalendar);
    EXPECT_EQ(early.State().rid, rid);
    EXPECT_EQ(early.SequenceStart(), (ClockValue{2000, 1, 1, 0, 2, 30}));
}

} // namespace
