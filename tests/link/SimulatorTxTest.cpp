// The acoustic transmitter's test modes on the simulator: mode commands, the pulse
// configuration and "Transmit MES" as the panel sends them, the packet command 40 echoes.
#include "core/Checksums.h"
#include "recsim/Engine.h"
#include "recsim/Presets.h"
#include "recsim/TxTest.h"
#include "support/SimWire.h"

#include <gtest/gtest.h>

using namespace recsim;

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint8_t U = kAck;

Engine MakeTransmitter(bool live = false) {
    PresetOptions o;
    o.model = 33;
    o.serial = 1234;
    RecorderState s = MakeRecorder(Preset::Idle, o);
    s.live = live;
    EngineOptions eo = MakeOptions(Preset::Idle);
    eo.alwaysPowered = true;
    return Engine(std::move(s), eo);
}

// Echo, "U", then the answer's data bytes.
Bytes Read(SimWire& w, uint8_t command) {
    Bytes echo = w.Send({command});
    if (echo != Bytes{command})
        return echo;
    return w.Send({U});
}

// The write as the PC's acknowledged write sends it (one echo per byte, "U" after each).
bool Write(SimWire& w, uint8_t command, const Bytes& data) {
    if (w.Send({command}) != Bytes{command})
        return false;
    w.Send({U});
    for (uint8_t b : data) {
        if (w.Send({b}) != Bytes{b})
            return false;
        w.Send({U});
    }
    return true;
}

TEST(SimulatorTx, ModeCommandsAnswerOneByteAndChooseThePattern) {
    struct Case {
        uint8_t command;
        bool train;
        Bytes packet; // what command 40 echoes afterwards; empty: the store's (zeros)
    };
    const Case cases[] = {
        {2, false, {}},
        {3, true, {}},
        {31, false, {0xFA, 0xE3, 0xE9, 0xDD, 0xB8, 0x37}},
        {32, true, {0xFA, 0xE3, 0xE9, 0xDD, 0xB8, 0x37}},
        {33, false, {0xE2, 0x01, 0, 0, 0, 0}},
        {34, true, {0xE2, 0x01, 0, 0, 0, 0}},
        {35, false, {0x80, 0x80, 0x80, 0x80, 0x80, 0x20}},
        {36, true, {0x80, 0x80, 0x80, 0x80, 0x80, 0x20}},
        {37, false, {0x55, 0x55, 0x55, 0x55, 0x55, 0x35}},
        {38, true, {0x55, 0x55, 0x55, 0x55, 0x55, 0x35}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("command " + std::to_string(c.command));
        Engine e = MakeTransmitter();
        SimWire w(e);
        ASSERT_EQ(w.Wake(), Bytes{0x00});
        EXPECT_EQ(Read(w, c.command), Bytes{U});
        EXPECT_EQ(e.State().tx.train, c.train);
        EXPECT_EQ(e.State().tx.lastMode, c.command);
        const Bytes echo = Read(w, 40);
        ASSERT_EQ(echo.size(), 10u);
        const Bytes packet(echo.begin() + 4, echo.end());
        EXPECT_EQ(packet, c.packet.empty() ? Bytes(6, 0) : c.packet);
        // 0x00 ends a train and is echoed as the wake byte.
        EXPECT_EQ(w.Send({0x00}), Bytes{0x00});
        EXPECT_FALSE(e.State().tx.train);
    }
}

TEST(SimulatorTx, ConfigAndTransmitMesAreStoredAsTheyCame) {
    Engine e = MakeTransmitter();
    SimWire w(e);
    w.Wake();
    // Pulse 700 = 0x02BC, interval 1700 = 0x06A4, package interval 50.
    ASSERT_TRUE(Write(w, 20, {0xBC, 0x02, 0xA4, 0x06, 50}));
    const auto config = TxConfigOf(e.State());
    ASSERT_TRUE(config);
    EXPECT_EQ(config->pulse, 700);
    EXPECT_EQ(config->pulseInterval, 1700);
    EXPECT_EQ(config->packageInterval, 50);
    // 300 = 0x012C packets.
    ASSERT_TRUE(Write(w, 41, {0x2C, 0x01}));
    EXPECT_EQ(TxTransmitCountOf(e.State()), std::optional<uint16_t>(300));
}

TEST(SimulatorTx, MeasureAndTransmitAfterConfigSendsRisingIds) {
    Engine e = MakeTransmitter();
    SimWire w(e);
    w.Wake();
    ASSERT_TRUE(Write(w, 20, {0xBC, 0x02, 0xA4, 0x06, 50}));
    // Record ID 1, measurement ID n, zero codes (no live values): byte 0 = 0x80 | (n & 7) << 4
    // | 1, byte 1 = 0x80 | n >> 3, the rest the flag bits alone.
    const Bytes first(Read(w, 40));
    ASSERT_EQ(first.size(), 10u);
    EXPECT_EQ(Bytes(first.begin() + 4, first.end()), (Bytes{0x91, 0x80, 0x80, 0x80, 0x80, 0x20}));
    for (int n = 2; n <= 8; ++n) {
        const Bytes a = Read(w, 40);
        ASSERT_EQ(a.size(), 10u);
        TMesPacket p;
        ASSERT_TRUE(DecodeMesPacket(p, std::span<const uint8_t>(a).subspan(4, 6)));
        EXPECT_EQ(p.Code, 1);
        EXPECT_EQ(p.Value1, n);
        if (n == 8) // 8 = 0b1000: byte 0 0x81, byte 1 0x81
            EXPECT_EQ(Bytes(a.begin() + 4, a.begin() + 6), (Bytes{0x81, 0x81}));
    }
    EXPECT_EQ(e.State().tx.sent.size(), 8u);
}

TEST(SimulatorTx, MatPacketCarriesTheCodesAndWrapsItsId) {
    // The encoder against the program's decoder: v2 and v3 come back doubled (the decoder's
    // shift left by one), the 14-bit ID whole.
    const std::array<uint8_t, 6> b = EncodeMatPacket(5, 0x3FFF, 0x7FF, 0x555);
    TMesPacket p;
    DecodeMesPacket(p, b);
    EXPECT_EQ(p.Code, 5);
    EXPECT_EQ(p.Value1, 0x3FFF);
    EXPECT_EQ(p.Value2, 0x7FF * 2);
    EXPECT_EQ(p.Value3, 0x555 * 2);
    for (bool flag : p.Flags)
        EXPECT_TRUE(flag);

    Engine e = MakeTransmitter();
    e.State().tx.pattern = TxPattern::Mat;
    e.State().tx.nextMeasId = 0x3FFF;
    EXPECT_EQ(TxTransmit(e.State(), 0, 0).value()[1], 0xFF); // ID 0x3FFF: byte 1 all ones
    EXPECT_EQ(e.State().tx.nextMeasId, 0);
}

TEST(SimulatorTx, AMissingAnswerLeavesTheModeUnanswered) {
    Engine e = MakeTransmitter();
    e.AddFault(Fault{FaultKind::ShortReply, 32, 1, 0});
    e.AddFault(Fault{FaultKind::Silence, 40, 1, 0});
    SimWire w(e);
    w.Wake();
    EXPECT_EQ(Read(w, 32), Bytes{}) << "no answer byte";
    EXPECT_EQ(w.Send({40}), Bytes{}) << "silent: no echo";
    w.t += e.Options().innerTimeoutMs + 1;
    EXPECT_EQ(Read(w, 32), Bytes{U}) << "the second time whole";
}

} // namespace
