// The acoustic transmitter's MES store and its pack transfer in the simulator.
#include "core/Checksums.h"
#include "recsim/Engine.h"
#include "recsim/Mes.h"
#include "recsim/Presets.h"
#include "support/SimWire.h"

#include <gtest/gtest.h>

#include <vector>

using namespace recsim;

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint8_t U = kAck;

Engine MesEngine(int records) {
    PresetOptions o;
    o.model = 33;
    RecorderState s = MakeRecorder(Preset::Idle, o);
    SetMesStore(s, MesPattern(records));
    EngineOptions eo = MakeOptions(Preset::Idle);
    eo.alwaysPowered = true;
    Engine e(std::move(s), eo);
    return e;
}

// Opens the transfer and takes every pack the recorder sends, answering each good one with "U"
// and a bad one with "3" (at most five sendings), as the PC does; the data the PC keeps.
struct Transfer {
    Bytes echo;
    std::vector<Bytes> packs;
    int resends = 0;
    Bytes afterLast;
};

bool Good(const Bytes& p, int k) {
    if (p.size() != 259u || p[256] != static_cast<uint8_t>((k + 171) % 256))
        return false;
    const auto crc = CalcCrc16Block(p, 256, 0);
    return crc && *crc == p[257] * 256 + p[258];
}

Transfer RunTransfer(Engine& e, int packs) {
    SimWire w(e);
    w.Wake();
    Transfer t;
    t.echo = w.Send({kMesStart});
    Bytes got = w.Send({U});
    for (int k = 0; k < packs; ++k) {
        int tries = 1;
        while (!Good(got, k) && tries < 5) {
            got = w.Send({kResend});
            ++t.resends;
            ++tries;
        }
        if (!Good(got, k))
            break;
        t.packs.push_back(got);
        got = w.Send({U});
    }
    t.afterLast = got;
    w.Send({kAbort});
    return t;
}

} // namespace

TEST(SimulatorMes, CountInRamAndPacksByCount) {
    Engine e = MesEngine(300);
    // 300 = 1 * 256 + 44
    EXPECT_EQ(e.State().ram[108], 44);
    EXPECT_EQ(e.State().ram[109], 1);
    EXPECT_EQ(MesCountOf(e.State()), 300);
    struct Case {
        int records, packs;
    };
    // ceil(records * 6 / 256): 0 -> 0; 256 records = 1536 bytes -> 6; 16667 records = 100,002
    // bytes -> 391, capped at 341.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{256, 6}, Case{257, 7}, Case{16667, 341}})
        EXPECT_EQ(MesPacksFor(c.records), c.packs) << c.records;
}

TEST(SimulatorMes, TransferTraces) {
    {
        Engine e = MesEngine(0);
        const Transfer t = RunTransfer(e, 0);
        EXPECT_EQ(t.echo, Bytes{kMesStart});
        EXPECT_EQ(t.afterLast, Bytes{}) << "no pack for an empty store";
        EXPECT_FALSE(e.InExchange()) << "0xCC ends it";
    }
    {
        Engine e = MesEngine(256);
        const Transfer t = RunTransfer(e, 6);
        ASSERT_EQ(t.packs.size(), 6u);
        EXPECT_EQ(t.resends, 0);
        EXPECT_EQ(t.afterLast, Bytes{}) << "nothing after the sixth pack";
        EXPECT_EQ(t.packs[0][256], 171);
        EXPECT_EQ(t.packs[5][256], 176);
    }
}

// The stream as the PC joins it: each pack's data, pack 85's from its second byte; records run
// over pack ends and over the skipped byte.
TEST(SimulatorMes, RecordsAcrossPacksAndThePack85Skip) {
    const int records = 4000; // 24,000 bytes: 94 packs (93.75 rounded up)
    Engine e = MesEngine(records);
    const Transfer t = RunTransfer(e, MesPacksFor(records));
    ASSERT_EQ(t.packs.size(), 94u);
    EXPECT_EQ(t.packs[84][256], 255);
    EXPECT_EQ(t.packs[85][256], 0);
    Bytes stream;
    for (std::size_t k = 0; k < t.packs.size(); ++k)
        stream.insert(stream.end(), t.packs[k].begin() + (k == 85 ? 1 : 0), t.packs[k].begin() + 256);
    const Bytes want = MesPattern(records);
    ASSERT_GE(stream.size(), want.size());
    EXPECT_EQ(Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(want.size())), want);
    EXPECT_EQ(stream[want.size()], 0xFF) << "past the store";
}

TEST(SimulatorMes, PackFaultsAndResends) {
    {
        // Pack 2 (the PC's count from 1) with a bad CRC on its first two sendings: resent twice,
        // then good.
        Engine e = MesEngine(256);
        Fault f{FaultKind::CorruptCheck, kMesStart};
        f.block = 2;
        f.times = 2;
        e.AddFault(f);
        const Transfer t = RunTransfer(e, 6);
        EXPECT_EQ(t.packs.size(), 6u);
        EXPECT_EQ(t.resends, 2);
    }
    {
        // A right CRC with a wrong sequence byte is resent as well; five bad sendings end it.
        Engine e = MesEngine(256);
        Fault f{FaultKind::WrongNumber, kMesStart};
        f.block = 3;
        f.attempt = 0;
        e.AddFault(f);
        const Transfer t = RunTransfer(e, 6);
        EXPECT_EQ(t.packs.size(), 2u);
        EXPECT_EQ(t.resends, 4);
    }
    {
        Engine e = MesEngine(256);
        Fault f{FaultKind::ShortBlock, kMesStart};
        f.block = 1;
        f.byteIndex = 100;
        e.AddFault(f);
        const Transfer t = RunTransfer(e, 6);
        EXPECT_EQ(t.packs.size(), 6u);
        EXPECT_EQ(t.resends, 1) << "a short pack is asked for again";
    }
    for (FaultKind kind : {FaultKind::Silence, FaultKind::WrongEcho}) {
        Engine e = MesEngine(256);
        e.AddFault(Fault{kind, kMesStart});
        SimWire w(e);
        w.Wake();
        const Bytes echo = w.Send({kMesStart});
        EXPECT_NE(echo, Bytes{kMesStart}) << "no start echo";
    }
    // On another model 0x2A is command 42: its one-byte "U", no pack.
    PresetOptions o;
    o.model = 2;
    Engine other(MakeRecorder(Preset::Idle, o), [] { EngineOptions x; x.alwaysPowered = true; return x; }());
    SimWire w(other);
    w.Wake();
    EXPECT_EQ(w.Send({kMesStart, U}), (Bytes{kMesStart, U}));
}
