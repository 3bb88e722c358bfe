// The simulated satellite recorder's chip commands on the wire, each in its one form.
#include "recsim/Blocks.h"
#include "recsim/Engine.h"
#include "recsim/Presets.h"
#include "recsim/Satellite.h"
#include "support/SimWire.h"

#include <gtest/gtest.h>

using namespace recsim;

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint8_t U = kAck;

Engine MakeSatellite() {
    PresetOptions o;
    o.model = 32;
    o.firmware = 1;
    EngineOptions opts = MakeOptions(Preset::Idle);
    opts.alwaysPowered = true;
    return Engine(MakeRecorder(Preset::Idle, o), opts);
}

} // namespace

TEST(SatelliteSimulator, LetterCommandsInTheAckedReadForm) {
    Engine e = MakeSatellite();
    SimWire w(e);
    w.Wake();
    SatelliteState& chip = e.State().satellite;
    chip.status = {0x00, 0x4A, 0x21};
    EXPECT_EQ(w.Send({'J'}), Bytes{'J'}) << "nothing before U";
    EXPECT_EQ(w.Send({U}), Bytes{U});
    EXPECT_EQ(w.Send({'/', U}), (Bytes{'/', 0x00, 0x4A, 0x21}));
    EXPECT_TRUE(chip.powered);
    EXPECT_EQ(w.Send({'C'}), Bytes{}) << "not a command of this recorder";
    EXPECT_EQ(w.Send({'-', U, '-', U, '.', U, '\\', U}), (Bytes{'-', U, '-', U, '.', U, '\\', 0, 2}));
    // The script: line 1 and a register 1.5 s after the power-on; "`" clears the lines only.
    chip.script = {SatelliteEvent{1500, 0x01, {0x80, 0x01, 0x02}, std::nullopt}};
    EXPECT_EQ(w.Send({'a', U}), (Bytes{'a', 0x00}));
    w.t += 1500;
    EXPECT_EQ(w.Send({'a', U, 0x40, U}), (Bytes{'a', 0x01, 0x40, 0x80, 0x01, 0x02}));
    EXPECT_EQ(w.Send({'`', U, 'a', U}), (Bytes{'`', U, 'a', 0x00}));
    // Power off: lines and register cleared, the script stopped.
    EXPECT_EQ(w.Send({'0', U, 0x40, U}), (Bytes{'0', U, 0x40, 0, 0, 0}));
}

TEST(SatelliteSimulator, EraseHeaderAndLoad) {
    Engine e = MakeSatellite();
    SimWire w(e);
    w.Wake();
    SatelliteState& chip = e.State().satellite;
    chip.program = Bytes(256, 7);
    // 0x12: mode 2, echo, then the second copy after 0xCC; block 1 holds the program.
    EXPECT_EQ(w.Send({0x12, U, 1, kAbort}), (Bytes{0x12, 1, 1}));
    EXPECT_TRUE(chip.program.empty());
    EXPECT_EQ(chip.blockErases[1], 1);
    // "e": six bytes, one echo each; "f" reads them back.
    EXPECT_EQ(w.Send({'e', U, 1, U, 2, U, 3, U, 4, U, 5, U, 6, U}), (Bytes{'e', 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(w.Send({'f', U}), (Bytes{'f', 1, 2, 3, 4, 5, 6}));
    // "[": the status comes when the chip has loaded its program.
    w.timed.clear();
    const int64_t t0 = w.t;
    w.Send({'[', U});
    ASSERT_EQ(w.timed.size(), 4u);
    EXPECT_EQ(w.timed[1].atMs - t0, chip.loadMs);
}

TEST(SatelliteSimulator, ProgramStoreBlocksWithTheirCrc) {
    Engine e = MakeSatellite();
    SimWire w(e);
    w.Wake();
    Bytes block(256);
    for (int i = 0; i < 256; ++i)
        block[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i);
    const uint16_t crc = BlockCrc16(block);
    const Bytes crcLowFirst{static_cast<uint8_t>(crc & 0xFF), static_cast<uint8_t>(crc >> 8)};
    EXPECT_EQ(w.Send({'1', U}), Bytes{'1'});
    EXPECT_EQ(w.Send(block), crcLowFirst);
    EXPECT_EQ(w.Send({'3'}), Bytes{}) << "the block again";
    EXPECT_EQ(w.Send(block), crcLowFirst);
    EXPECT_EQ(w.Send({U}), Bytes{U});
    EXPECT_EQ(e.State().satellite.program, block);
    // A quiet line ends the store; the next byte is a command again.
    w.t += kProgramStoreQuietMs + 1;
    EXPECT_EQ(w.Send({'f', U}).front(), 'f');
}

TEST(SatelliteSimulator, LineScriptOption) {
    const auto two = ParseSatelliteScript("4000:1,9000:2");
    ASSERT_TRUE(two);
    ASSERT_EQ(two->size(), 2u);
    EXPECT_EQ((*two)[0].afterMs, 4000);
    EXPECT_EQ((*two)[0].lines, 1);
    EXPECT_EQ((*two)[1].intReg[0], 2);
    for (const char* bad : {"", "4000", "4000:", ":1", "4000:4", "4000:1,", "x:1", "4000:12"})
        EXPECT_FALSE(ParseSatelliteScript(bad)) << bad;
}
