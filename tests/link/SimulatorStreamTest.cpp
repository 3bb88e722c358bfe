// The acoustic receiver's stream in the simulator: the test patterns it passes on, the
// measurement packets with rising IDs as the program decodes them, and the packet faults
// (gaps, byte errors, short packets).
#include "core/Checksums.h"
#include "recsim/Calibration.h"
#include "recsim/Engine.h"
#include "recsim/Live.h"
#include "recsim/Presets.h"
#include "recsim/Stream.h"
#include "support/SimProcess.h"
#include "support/SimWire.h"

#include <gtest/gtest.h>

#include <vector>

using namespace recsim;

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint8_t U = kAck;

Engine Receiver(StreamPattern pattern, int id = 1, int periodMs = 1000) {
    PresetOptions o;
    o.model = 34;
    EngineOptions eo = MakeOptions(Preset::Idle);
    eo.alwaysPowered = true;
    eo.streamPattern = pattern;
    eo.streamId = id;
    eo.streamPeriodMs = periodMs;
    return Engine(MakeRecorder(Preset::Idle, o), eo);
}

// Starts the stream with the mode command at t = 1000 and returns what it sends until untilMs.
std::vector<OutByte> Stream(Engine& e, int64_t untilMs, uint8_t mode = 1) {
    SimWire w(e);
    w.Wake();
    w.t = 1000;
    EXPECT_EQ(w.Send({mode}), Bytes{mode});
    EXPECT_EQ(w.Send({U}), Bytes{U});
    e.Advance(untilMs);
    return e.TakeOutput();
}

Bytes BytesOf(const std::vector<OutByte>& out, std::size_t from, std::size_t n) {
    Bytes b;
    for (std::size_t i = from; i < from + n && i < out.size(); ++i)
        b.push_back(out[i].byte);
    return b;
}

TMesPacket Decode(const Bytes& b) {
    TMesPacket p;
    EXPECT_TRUE(DecodeMesPacket(p, b));
    return p;
}

// The "MAT" pattern's check: (byte and mask) equals (expected and mask), byte 0 expecting
// 0x80 plus the record ID.
bool MatchesMat(const Bytes& b, int id) {
    const uint8_t expected[6] = {static_cast<uint8_t>(0x80 + id), 0x80, 0x80, 0x80, 0x80, 0x20};
    const uint8_t mask[6] = {0x8F, 0x80, 0x80, 0x80, 0x80, 0xE0};
    for (std::size_t i = 0; i < 6; ++i)
        if ((b[i] & mask[i]) != (expected[i] & mask[i]))
            return false;
    return true;
}

} // namespace

TEST(SimulatorStream, FixedPatterns) {
    struct Case {
        StreamPattern pattern;
        Bytes packet;
    };
    const Case cases[] = {{StreamPattern::MoMes, {0xFA, 0xE3, 0xE9, 0xDD, 0xB8, 0x37}},
                          {StreamPattern::Ones, {0x80, 0x80, 0x80, 0x80, 0x80, 0x20}},
                          {StreamPattern::EightyFive, {0x55, 0x55, 0x55, 0x55, 0x55, 0x35}}};
    for (const Case& c : cases) {
        Engine e = Receiver(c.pattern);
        const std::vector<OutByte> out = Stream(e, 3500);
        ASSERT_EQ(out.size(), 12u) << "packets at 2000 and 3000 ms";
        EXPECT_EQ(BytesOf(out, 0, 6), c.packet);
        EXPECT_EQ(BytesOf(out, 6, 6), c.packet);
    }
}

// Measurement packets: record ID 5, measurement IDs 1, 2, 3, ... one a packet, the live
// temperature and pressure codes halved in Value2 and Value3 (DecodeMesPacket doubles them
// back: the code with its lowest bit cleared).
TEST(SimulatorStream, MeasurementPacketsCarryRisingIds) {
    Engine e = Receiver(StreamPattern::Mat, 5);
    const std::vector<OutByte> out = Stream(e, 5500);
    ASSERT_EQ(out.size(), 24u);
    const Calibration& cal = BrivoCalibration();
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const Bytes b = BytesOf(out, 6 * k, 6);
        EXPECT_TRUE(MatchesMat(b, 5));
        const TMesPacket p = Decode(b);
        EXPECT_EQ(p.Code, 5);
        EXPECT_EQ(p.Value1, k + 1);
        const int64_t at = out[6 * k].atMs;
        EXPECT_EQ(at, 2000 + 1000 * static_cast<int64_t>(k));
        const PhysicalValue v = LiveValueAt(at);
        const uint16_t t = cal.TemperatureCode(v.celsius);
        EXPECT_EQ(p.Value2, t & ~1);
        EXPECT_EQ(p.Value3, cal.PressureCode(*v.bar, cal.Celsius(t)) & ~1);
        for (bool f : p.Flags)
            EXPECT_TRUE(f);
    }
}

// The 14-bit measurement ID wraps from 0x3FFF to 0 (the receiver accepts that step).
TEST(SimulatorStream, MeasurementIdWraps) {
    Engine e = Receiver(StreamPattern::Mat, 1, 1);
    // Packet n at 1000 + n ms; 0x3FFF = 16383, so packets 16383..16385 end at 17385 ms.
    const std::vector<OutByte> out = Stream(e, 1000 + 16385);
    ASSERT_EQ(out.size(), 6u * 16385);
    EXPECT_EQ(Decode(BytesOf(out, 6 * 16382, 6)).Value1, 0x3FFF);
    EXPECT_EQ(Decode(BytesOf(out, 6 * 16383, 6)).Value1, 0);
    EXPECT_EQ(Decode(BytesOf(out, 6 * 16384, 6)).Value1, 1);
}

// Packet faults, by the mode command and @PACKET: what reaches the PC after five packets.
TEST(SimulatorStream, PacketFaults) {
    auto fault = [](FaultKind kind, uint8_t mode, int packet, int byteIndex = 0, int times = 0) {
        Fault f{kind, mode};
        f.block = packet;
        f.byteIndex = byteIndex;
        f.times = times;
        return f;
    };
    struct Case {
        const char* name;
        Fault fault;
        std::vector<int> ids;    // measurement IDs of the whole packets received, in order
        std::size_t bytes;       // bytes received in all
        int errorPacket = 0;     // a received packet (from 1) that fails the pattern
    };
    const Case cases[] = {
        {"gap: packet 3 lost", fault(FaultKind::ShortBlock, 1, 3), {1, 2, 4, 5}, 24},
        {"gap of two: packets 2 and 3", fault(FaultKind::ShortBlock, 1, 2, 0, 2), {1, 4, 5}, 18},
        {"short packet 4: three bytes", fault(FaultKind::ShortBlock, 1, 4, 3), {1, 2, 3}, 27},
        {"byte error: the last byte of packet 2 garbled", fault(FaultKind::GarbleOut, 1, 2, 5), {1, 2, 3, 4, 5}, 30, 2},
        {"dropped byte in packet 1", fault(FaultKind::DropByte, 1, 1, 5), {}, 29},
        {"fault on another mode's stream", fault(FaultKind::ShortBlock, 2, 3), {1, 2, 3, 4, 5}, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e = Receiver(StreamPattern::Mat, 1);
        e.AddFault(c.fault);
        const std::vector<OutByte> out = Stream(e, 6500);
        ASSERT_EQ(out.size(), c.bytes);
        if (c.ids.empty())
            continue;
        std::vector<int> ids;
        for (std::size_t k = 0; k < c.ids.size(); ++k) {
            const Bytes b = BytesOf(out, 6 * k, 6);
            EXPECT_EQ(MatchesMat(b, 1), static_cast<int>(k) + 1 != c.errorPacket) << k;
            ids.push_back(Decode(b).Value1);
        }
        EXPECT_EQ(ids, c.ids);
    }
    // A late packet: packet 2 from its byte 3 on comes 400 ms later.
    Engine late = Receiver(StreamPattern::Mat, 1);
    Fault d = fault(FaultKind::Delay, 1, 2, 3);
    d.delayMs = 400;
    late.AddFault(d);
    const std::vector<OutByte> out = Stream(late, 3500);
    ASSERT_EQ(out.size(), 12u);
    EXPECT_EQ(out[8].atMs, 3000);
    EXPECT_EQ(out[9].atMs, 3400);
    // The single-byte stream (command 2) takes the same faults.
    Engine single = Receiver(StreamPattern::Mat, 1);
    single.AddFault(fault(FaultKind::ShortBlock, 2, 2, 1));
    const std::vector<OutByte> s = Stream(single, 4500, 2);
    EXPECT_EQ(BytesOf(s, 0, 5), (Bytes{0xE2, 0x01, 0xE2, 0xE2, 0x01}));
}

// The pty program: --stream-pattern mat with its ID and a gap fault.
TEST(SimulatorStream, PtyProgramStreamPatternAndGap) {
    SimProcess sim({"--preset", "idle", "--model", "34", "--stream-pattern", "mat", "--stream-id", "3", "--fault",
                    "short-block:1@2"});
    ASSERT_FALSE(sim.Path().empty());
    ASSERT_TRUE(sim.OpenPort());
    ASSERT_EQ(sim.Exchange({0x00}, 1), Bytes{0x00});
    ASSERT_EQ(sim.Exchange({1}, 1), Bytes{1});
    ASSERT_EQ(sim.Exchange({U}, 1), Bytes{U});
    const Bytes two = sim.Exchange({}, 12);
    ASSERT_EQ(two.size(), 12u);
    EXPECT_EQ(Decode(Bytes(two.begin(), two.begin() + 6)).Value1, 1);
    const TMesPacket third = Decode(Bytes(two.begin() + 6, two.end()));
    EXPECT_EQ(third.Code, 3);
    EXPECT_EQ(third.Value1, 3) << "packet 2 lost";
    EXPECT_EQ(sim.Exchange({0x00}, 1), Bytes{0x00}) << "0x00 ends the stream";
}
