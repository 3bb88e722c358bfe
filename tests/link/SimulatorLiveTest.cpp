// The simulator's on-line answers: the length of each poll by model, live values through the
// calibration over simulated time, and faults on a chosen poll.
#include "recsim/Calibration.h"
#include "recsim/Engine.h"
#include "recsim/Live.h"
#include "recsim/Mes.h"
#include "recsim/Presets.h"
#include "support/SimProcess.h"
#include "support/SimWire.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace recsim;

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint8_t U = kAck;

Engine MakeLiveEngine(int model, uint16_t serial = 1234, bool live = true) {
    PresetOptions o;
    o.model = model;
    o.serial = serial;
    RecorderState s = MakeRecorder(Preset::Idle, o);
    s.live = live;
    EngineOptions eo = MakeOptions(Preset::Idle);
    eo.alwaysPowered = true;
    return Engine(std::move(s), eo);
}

uint16_t Word(const Bytes& b, std::size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

// Echo, then (acknowledged) the answer's data bytes.
Bytes Poll(SimWire& w, uint8_t command, bool acked = true) {
    Bytes got = w.Send({command});
    if (got.size() == 1 && acked)
        got = w.Send({U});
    else if (!got.empty())
        got.erase(got.begin());
    return got;
}

} // namespace

TEST(SimulatorLive, PollLengthsByModel) {
    struct Case {
        int model;
        uint8_t command;
        std::size_t bytes;
        bool variant = false;
    };
    const Case cases[] = {
        {2, 2, 4},   {2, 2, 2, true}, {4, 2, 4},  {16, 2, 4}, {16, 2, 2, true},  {6, 2, 6},  {1, 2, 6},  {30, 2, 6}, {22, 2, 4}, {0, 2, 2},
        {35, 1, 2},  {31, 1, 6},      {8, 1, 8},  {32, 1, 8}, {33, 1, 8}, {25, 1, 10},
        {33, 40, 10}, {34, 40, 6},    {32, 43, 8}, {32, 35, 1}, {32, 42, 1}, {34, 1, 1}, {34, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("model " + std::to_string(c.model) + " command " + std::to_string(c.command));
        Engine e = MakeLiveEngine(c.model);
        if (c.variant)
            e.State().rid[1] = 16;
        SimWire w(e);
        ASSERT_EQ(w.Wake(), Bytes{0x00});
        w.t = 1000;
        const Bytes got = Poll(w, c.command);
        EXPECT_EQ(got.size(), c.bytes);
        if (c.command == 35 || c.command == 42 || (c.model == 34 && c.command != 40)) {
            EXPECT_EQ(got, Bytes{U});
        }
    }
}

// The Kvo Vesk (model 16): identity codes 31, 2400 baud behind the box, and its banked memory.
TEST(SimulatorLive, ModelSixteen) {
    PresetOptions o;
    o.model = 16;
    o.firmware = 10;
    Engine box(MakeRecorder(Preset::Measuring, o), EngineOptions{});
    SimWire w(box);
    box.SetRts(0, true);
    box.SetBaud(0, 4800);
    EXPECT_EQ(w.Wake(), Bytes{}) << "4800 baud is not its speed";
    box.SetBaud(0, 2400);
    ASSERT_EQ(w.Wake(), Bytes{0x00});
    EXPECT_EQ(w.Send({10}), Bytes{10});
    EXPECT_EQ(w.Send({U}), (Bytes{31, 10, 0xD2, 0x04})) << "code 31, firmware 10, serial 1234";
    EXPECT_EQ(w.Send({4, U}), (Bytes{4, 31, 10})) << "confirm";
    EXPECT_EQ(box.State().memory.size(), 3000u) << "the measuring preset's 3000 bytes, within the first bank";
}

TEST(SimulatorLive, LegacyModelZeroAnswersWithoutAcknowledge) {
    Engine e = MakeLiveEngine(0, 549);
    SimWire w(e);
    w.Wake();
    const Bytes got = w.Send({2});
    ASSERT_EQ(got.size(), 3u) << "echo and two bytes, no U awaited";
    EXPECT_EQ(got[0], 2);
    // The newer model-0 recorder waits for the acknowledge.
    Engine n = MakeLiveEngine(0, 550);
    SimWire w2(n);
    w2.Wake();
    EXPECT_EQ(w2.Send({2}), Bytes{2});
    EXPECT_EQ(w2.Send({U}).size(), 2u);
}

TEST(SimulatorLive, MoorlinCtdAnswersAfterItsDataDelay) {
    Engine e = MakeLiveEngine(25);
    SimWire w(e);
    w.Wake();
    w.t = 5000;
    w.Send({1});
    w.t = 5010;
    w.timed.clear();
    ASSERT_EQ(w.Send({U}).size(), 10u);
    ASSERT_FALSE(w.timed.empty());
    EXPECT_GE(w.timed.front().atMs, 5010 + 2400);
}

// Values go in as physical quantities and come back through the calibration the simulator
// writes with --calibrated, within half a code step.
TEST(SimulatorLive, ValuesFollowSimulatedTimeThroughTheCalibration) {
    const Calibration& cal = BrivoCalibration();
    struct Case {
        int64_t ms;
        double celsius, bar;
    };
    // celsius = 12 + 6 sin(2 pi t / 600 s), bar = 3 + 2 sin(2 pi t / 900 s):
    //   t = 0:     12, 3
    //   t = 150 s: 12 + 6 sin(pi/2) = 18;  3 + 2 sin(pi/3) = 3 + 1.7320508 = 4.7320508
    //   t = 450 s: 12 + 6 sin(3 pi/2) = 6; 3 + 2 sin(pi) = 3
    const Case cases[] = {{0, 12.0, 3.0}, {150000, 18.0, 4.7320508}, {450000, 6.0, 3.0}};
    Engine e = MakeLiveEngine(2);
    SimWire w(e);
    w.Wake();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        w.t = c.ms;
        const Bytes a = Poll(w, 2);
        ASSERT_EQ(a.size(), 4u);
        const long double t = cal.Celsius(Word(a, 0));
        EXPECT_NEAR(static_cast<double>(t), c.celsius, static_cast<double>(cal.TemperatureHalfStep(c.celsius)) + 1e-9);
        EXPECT_NEAR(static_cast<double>(cal.Bar(Word(a, 2), t)), c.bar,
                    static_cast<double>(cal.PressureHalfStep(c.bar, t)) + 1e-9);
    }
    // Model 33's poll: T in bytes 1-2, P in bytes 5-6; its echo poll T, P and the last MES
    // packet sent.
    Engine v = MakeLiveEngine(33);
    v.State().mesStore = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    SimWire vw(v);
    vw.Wake();
    vw.t = 150000;
    const Bytes a = Poll(vw, 1);
    const Bytes b = Poll(vw, 40);
    ASSERT_EQ(a.size(), 8u);
    ASSERT_EQ(b.size(), 10u);
    EXPECT_NEAR(static_cast<double>(cal.Celsius(Word(a, 0))), 18.0, 0.05);
    EXPECT_EQ(Word(a, 4), Word(b, 2));
    EXPECT_EQ(Bytes(b.begin() + 4, b.end()), (Bytes{7, 8, 9, 10, 11, 12}));
}

TEST(SimulatorLive, WithoutLiveTheFixedRepliesStay) {
    Engine e = MakeLiveEngine(2, 1234, false);
    e.State().replies[2] = {1, 2, 3, 4};
    SimWire w(e);
    w.Wake();
    EXPECT_EQ(Poll(w, 2), (Bytes{1, 2, 3, 4}));
}

TEST(SimulatorLive, FaultsStrikeTheChosenPoll) {
    Engine e = MakeLiveEngine(2);
    Fault shortReply{FaultKind::ShortReply, 2, 2, 1};
    Fault wrongEcho{FaultKind::WrongEcho, 2, 3, 0};
    Fault silence{FaultKind::Silence, 2, 4, 0};
    e.AddFault(shortReply);
    e.AddFault(wrongEcho);
    e.AddFault(silence);
    SimWire w(e);
    w.Wake();
    EXPECT_EQ(Poll(w, 2).size(), 4u) << "poll 1 whole";
    EXPECT_EQ(Poll(w, 2).size(), 1u) << "poll 2 short";
    const Bytes third = w.Send({2});
    ASSERT_EQ(third.size(), 1u);
    EXPECT_EQ(third[0], 2 ^ 0xFF) << "poll 3: wrong echo";
    EXPECT_EQ(w.Send({U}).size(), 4u);
    EXPECT_EQ(w.Send({2}), Bytes{}) << "poll 4 silent";
    w.t += e.Options().innerTimeoutMs + 1;
    EXPECT_EQ(Poll(w, 2).size(), 4u) << "poll 5 after the quiet line";
}

// The receiver answers its mode command with "U" and then streams packets (6 bytes after
// command 1, 2 after command 2) once a period until the PC sends 0x00.
TEST(SimulatorLive, ReceiverStreamsUntilZero) {
    Engine e = MakeLiveEngine(34, 1234, false);
    SimWire w(e);
    w.Wake();
    w.t = 1000;
    EXPECT_EQ(Poll(w, 1), Bytes{U});
    const int period = e.Options().streamPeriodMs;
    w.t += 3 * period + period / 2;
    e.Advance(w.t);
    std::vector<recsim::OutByte> out = e.TakeOutput();
    ASSERT_EQ(out.size(), 18u) << "three 6-byte packets";
    EXPECT_EQ((Bytes{out[0].byte, out[1].byte, out[2].byte, out[3].byte, out[4].byte, out[5].byte}),
              Bytes(kStreamMesPacket.begin(), kStreamMesPacket.end()));
    EXPECT_EQ(out[0].atMs, 1000 + period);
    EXPECT_EQ(out[12].atMs, 1000 + 3 * period);
    // The other mode without a stop: the packet size changes.
    EXPECT_EQ(w.Send({2}), Bytes{2});
    EXPECT_EQ(w.Send({U}), Bytes{U});
    w.t += period;
    e.Advance(w.t);
    out = e.TakeOutput();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ((Bytes{out[0].byte, out[1].byte}), Bytes(kStreamSingleByte.begin(), kStreamSingleByte.end()));
    // 0x00 ends it: echoed, nothing more, and the recorder hears commands again.
    EXPECT_EQ(w.Send({0x00}), Bytes{0x00});
    w.t += 5 * period;
    e.Advance(w.t);
    EXPECT_TRUE(e.TakeOutput().empty());
    EXPECT_FALSE(e.InExchange());
    EXPECT_EQ(Poll(w, 40).size(), 6u);
}

// The pty program: --live polls and --mes-records packs, byte by byte as the program sees them.
TEST(SimulatorLive, PtyProgramLiveAndMesPacks) {
    {
        SimProcess sim({"--preset", "idle", "--live"});
        ASSERT_FALSE(sim.Path().empty());
        ASSERT_TRUE(sim.OpenPort());
        ASSERT_EQ(sim.Exchange({0x00}, 1), Bytes{0x00});
        ASSERT_EQ(sim.Exchange({2}, 1), Bytes{2});
        const Bytes a = sim.Exchange({U}, 4);
        ASSERT_EQ(a.size(), 4u);
        // Within the first seconds: 12 + 6 sin(2 pi t / 600 s) lies in 12 .. 12.4 for t < 6 s.
        const double c = static_cast<double>(BrivoCalibration().Celsius(Word(a, 0)));
        EXPECT_GT(c, 11.9);
        EXPECT_LT(c, 12.5);
    }
    {
        SimProcess sim({"--preset", "idle", "--model", "33", "--mes-records", "256"});
        ASSERT_FALSE(sim.Path().empty());
        ASSERT_TRUE(sim.OpenPort());
        ASSERT_EQ(sim.Exchange({0x00}, 1), Bytes{0x00});
        ASSERT_EQ(sim.Exchange({kMesStart}, 1), Bytes{kMesStart});
        const Bytes pack = sim.Exchange({U}, kMesPackBytes);
        ASSERT_EQ(pack.size(), 259u);
        EXPECT_EQ(pack[256], 171);
        EXPECT_EQ(Bytes(pack.begin(), pack.begin() + 6), Bytes(MesPattern(1)));
    }
}
