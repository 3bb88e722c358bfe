// The recorder simulator's download server (command 7), its memory generator and its download
// faults, checked against values worked by hand; the program's download engine is not used.
#include "UsbBox.h"
#include "link/Delay.h"
#include "link/LibusbxPro.h"
#include "link/UsbDevice.h"
#include "recsim/Blocks.h"
#include "recsim/Checks.h"
#include "recsim/Engine.h"
#include "recsim/Memory.h"
#include "recsim/Presets.h"
#include "support/FakeUsbBackend.h"
#include "support/SimLink.h"
#include "support/SimProcess.h"
#include "support/SimWire.h"
#include "support/VirtualClock.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace recsim;

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint8_t U = kAck;
constexpr uint8_t R = kResend;

// An awake recorder of the model with the given memory.
Engine Recorder(int firmware, Bytes memory, int model = 2, uint16_t serial = 1234) {
    PresetOptions o;
    o.model = model;
    o.firmware = static_cast<uint8_t>(firmware);
    o.serial = serial;
    RecorderState s = MakeRecorder(Preset::Idle, o);
    s.memory = std::move(memory);
    s.awake = true;
    EngineOptions options;
    options.alwaysPowered = true;
    return Engine(std::move(s), options);
}

void Put(Bytes& memory, std::size_t at, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        memory[at + i] = static_cast<uint8_t>(text[i]);
}

Bytes Slice(const Bytes& b, std::size_t from, std::size_t n) {
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(from + n));
}

const ModelFacts& Facts(int model) { return *FindModel(model); }

} // namespace

// Model 2 below firmware 16: 32K bank map, check byte. Block 1 holds 192 bytes numbered 2,
// the later blocks 256 bytes numbered on from there.
TEST(SimDownload, Model2CheckByteBlocksResendStopAndErasedTail) {
    // 500 bytes: blocks 1 (0..191), 2 (192..447) and 52 bytes of block 3, then the erased rest.
    Bytes memory(500, 0);
    Put(memory, 0, "123456789");
    Put(memory, 192, "abc");
    memory[449] = 0x80;
    Engine e = Recorder(14, memory);
    SimWire w(e);
    EXPECT_EQ(w.Send({7}), Bytes{7}) << "nothing before the PC's U";

    // The check byte is the first data byte with the table entries of the others xored in;
    // zero bytes add nothing (entry 0 is 0), so "123456789" + zeros gives 0x31.
    const Bytes block1 = w.Send({U});
    ASSERT_EQ(block1.size(), 192u + 2u);
    EXPECT_EQ(Slice(block1, 0, 192), Slice(memory, 0, 192));
    EXPECT_EQ(block1[192], 2) << "number of block 1";
    EXPECT_EQ(block1[193], 0x31);
    EXPECT_EQ(w.Send({R}), block1) << "\"3\": the same block again";

    // "abc": 0x61 ^ T8[0x62] ^ T8[0x63] = 0x61 ^ T8[0x01] = 0x61 ^ 0x07 = 0x66.
    const Bytes block2 = w.Send({U});
    ASSERT_EQ(block2.size(), 258u);
    EXPECT_EQ(Slice(block2, 0, 256), Slice(memory, 192, 256));
    EXPECT_EQ(block2[256], 3);
    EXPECT_EQ(block2[257], 0x66);

    // 0x00, 0x80, 50 zeros, then 204 bytes 0xFF past the memory: T8[0x80] is 0x80 shifted
    // eight times with 0x07 fed back (07 0E 1C 38 70 E0 C7 89) = 0x89, and the 204 entries of
    // 0xFF cancel in pairs: 0x00 ^ 0x89 = 0x89.
    const Bytes block3 = w.Send({U});
    ASSERT_EQ(block3.size(), 258u);
    EXPECT_EQ(Slice(block3, 0, 52), Slice(memory, 448, 52));
    EXPECT_EQ(Slice(block3, 52, 204), Bytes(204, 0xFF));
    EXPECT_EQ(block3[256], 4);
    EXPECT_EQ(block3[257], 0x89);
    EXPECT_EQ(e.Download().sendings, 4);

    EXPECT_EQ(w.Send({kAbort}), Bytes{}) << "0xCC ends the download";
    EXPECT_FALSE(e.Download().active);
    EXPECT_FALSE(e.InExchange());
    EXPECT_EQ(w.Send({10, U}), (Bytes{10, 61, 14, 0xD2, 0x04})) << "back to idle";

    // Any other byte after a block ends it too, and a new command 7 starts again at block 1.
    w.Send({7, U, U});
    EXPECT_EQ(w.Send({0x42}), Bytes{});
    EXPECT_FALSE(e.InExchange());
    Bytes again = {7};
    again.insert(again.end(), block1.begin(), block1.end());
    EXPECT_EQ(w.Send({7, U}), again);

    // A PC that never answers a block: the recorder gives up after downloadTimeoutMs.
    w.t += e.Options().downloadTimeoutMs + 1;
    EXPECT_EQ(w.Send({U}), Bytes{});
    EXPECT_FALSE(e.Download().active);
}

// The bank end of the 32K map: blocks 2..127 carry 256 bytes (numbers 3..128), block 128
// 255 bytes numbered 1 (192 + 126 * 256 = 32448 is where it starts), block 129 goes on at
// 32448 + 255 = 32703 numbered 2.
TEST(SimDownload, BankEndBlockOfThe32KMap) {
    Bytes memory(32703 + 256, 0);
    memory[32447] = 0x02;    // last byte of block 127
    Put(memory, 32448, "abc"); // block 128
    memory[32703] = 0x01;    // first byte of block 129
    Engine e = Recorder(14, memory);
    SimWire w(e);
    w.Send({7});
    Bytes block = w.Send({U});
    for (int i = 2; i <= 127; ++i)
        block = w.Send({U});
    ASSERT_EQ(block.size(), 258u);
    EXPECT_EQ(block[255], 0x02);
    EXPECT_EQ(block[256], 128);
    EXPECT_EQ(block[257], 0x0E) << "0x00 ^ T8[0x02] = 0x0E";

    block = w.Send({U});
    ASSERT_EQ(block.size(), 255u + 2u) << "bank-end block 128";
    EXPECT_EQ(Slice(block, 0, 255), Slice(memory, 32448, 255));
    EXPECT_EQ(block[255], 1);
    EXPECT_EQ(block[256], 0x66);

    block = w.Send({U});
    ASSERT_EQ(block.size(), 258u);
    EXPECT_EQ(block[0], 0x01);
    EXPECT_EQ(block[256], 2);
    EXPECT_EQ(block[257], 0x01);

    // The next bank ends 128 blocks later, one bank (0x7fff bytes) further on.
    const BlockLayout l = LayoutFor(Facts(2), 14);
    EXPECT_TRUE(l.IsBankEnd(256));
    EXPECT_FALSE(l.IsBankEnd(255));
    EXPECT_EQ(l.Block(256).offset, 32448 + 0x7fff);
    EXPECT_EQ(l.Block(256).number, 1);
    EXPECT_EQ(l.Block(255).number, 128);
}

// From firmware 16: 64K bank map and CRC-16 (polynomial 0x8005 from 0, high byte first).
// Block 1 carries 192 bytes numbered 1, block 256 is the bank end with 255 bytes numbered 0.
TEST(SimDownload, Firmware16CrcTrailerAnd64KBankEnd) {
    // Leading zeros leave a CRC from 0 at 0, so data ending in "123456789" gives 0xFEE8.
    Bytes memory(65216 + 255, 0);
    Put(memory, 192 - 9, "123456789");
    Put(memory, 65216 + 255 - 9, "123456789");
    Engine e = Recorder(16, memory);
    SimWire w(e);
    w.Send({7});
    const Bytes block1 = w.Send({U});
    ASSERT_EQ(block1.size(), 192u + 3u);
    EXPECT_EQ(Slice(block1, 0, 192), Slice(memory, 0, 192));
    EXPECT_EQ(Slice(block1, 192, 3), (Bytes{1, 0xFE, 0xE8}));
    EXPECT_EQ(w.Send({R}), block1);

    Bytes block;
    for (int i = 2; i <= 255; ++i) {
        block = w.Send({U});
        ASSERT_EQ(block.size(), 259u);
        ASSERT_EQ(block[256], static_cast<uint8_t>(i)) << "block " << i;
    }
    block = w.Send({U});
    ASSERT_EQ(block.size(), 255u + 3u) << "bank-end block 256 starts at 192 + 254 * 256 = 65216";
    EXPECT_EQ(Slice(block, 0, 255), Slice(memory, 65216, 255));
    EXPECT_EQ(Slice(block, 255, 3), (Bytes{0, 0xFE, 0xE8}));
    block = w.Send({U});
    EXPECT_EQ(block[256], 1);
    EXPECT_EQ(Slice(block, 0, 256), Bytes(256, 0xFF)) << "past the memory";
}

// Behind the USB box a 256-byte CRC block goes as one packet of its data alone; every other
// block comes byte by byte with its number and check.
TEST(SimDownload, UsbBoxSendsOnly256ByteCrcBlocksAsPackets) {
    struct Case {
        int firmware;
        std::size_t firstBlockOnSmall; // block 1: q data bytes + trailer
        std::size_t secondOnSmall;     // block 2 on the small endpoint
        std::size_t secondAsPacket;    // block 2's bytes on the packet endpoint
    };
    const Case cases[] = {{14, 194, 258, 0}, {16, 195, 0, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmware);
        Bytes memory(600);
        for (std::size_t i = 0; i < memory.size(); ++i)
            memory[i] = static_cast<uint8_t>(i * 7 + 3);
        Engine e = Recorder(c.firmware, memory);
        UsbBox box(e, 0);
        auto drain = [&](uint8_t endpoint) {
            Bytes got;
            while (auto p = box.In(1000, endpoint))
                got.insert(got.end(), p->begin(), p->end());
            return got;
        };
        box.Out(0, UsbBox::kSmallOut, Bytes{7});
        EXPECT_EQ(drain(UsbBox::kSmallIn), Bytes{7});
        box.Out(0, UsbBox::kSmallOut, Bytes{U});
        EXPECT_EQ(drain(UsbBox::kSmallIn).size(), c.firstBlockOnSmall);
        EXPECT_EQ(drain(UsbBox::kPacketIn), Bytes{});
        box.Out(0, UsbBox::kSmallOut, Bytes{U});
        EXPECT_EQ(drain(UsbBox::kSmallIn).size(), c.secondOnSmall);
        const Bytes packet = drain(UsbBox::kPacketIn);
        EXPECT_EQ(packet.size(), c.secondAsPacket);
        if (!packet.empty()) {
            EXPECT_EQ(packet, Slice(memory, 192, 256));
        }
    }
}

// The same through the USB device as the program opens it: block 1 of a firmware-16 recorder
// comes byte by byte (192 + 3 bytes), block 2 as one 256-byte transfer that reads as 259.
TEST(SimDownload, UsbDeviceReadsTheBoxFraming) {
    Delay.ResetForTests();
    VirtualClockScope clock;
    auto fake = std::make_shared<FakeUsbBackend>();
    SetLibusbxProBackend(fake);
    {
        Bytes memory(600);
        for (std::size_t i = 0; i < memory.size(); ++i)
            memory[i] = static_cast<uint8_t>(i * 7 + 3);
        Engine e = Recorder(16, memory);
        UsbBox box(e, clock.NowMs());
        FakeUsbDevice& d = fake->AddDevice(0x0102);
        fake->AttachUsbBox(d, box);
        TUsbDevice device(fake->Handle(d), LibusbxPro());
        const Bytes seven = {7};
        const Bytes ack = {U};
        Bytes buf(259);
        ASSERT_EQ(device.Write(seven, 0, 1), 1);
        ASSERT_EQ(device.Read({buf.data(), 1}, 0), 1);
        EXPECT_EQ(buf[0], 7);
        ASSERT_EQ(device.Write(ack, 0, 1), 1);
        ASSERT_EQ(device.Read({buf.data(), 195}, 194), 195);
        EXPECT_EQ(Bytes(buf.begin(), buf.begin() + 195), BlockBytes(LayoutFor(Facts(2), 16), 1, memory));
        ASSERT_EQ(device.Write(ack, 0, 1), 1);
        ASSERT_EQ(device.Read(buf, 258), 259);
        EXPECT_EQ(Slice(buf, 0, 256), Slice(memory, 192, 256));
        EXPECT_EQ(d.inTransfers[FakeUsbBackend::PacketIn], 1);
    }
    SetLibusbxProBackend(nullptr);
    Delay.ResetForTests();
}

// The other maps, by model and firmware: first block, numbers and bank ends.
TEST(SimDownload, MapsByModelAndFirmware) {
    struct Case {
        int model;
        int firmware;
        BlockMap map;
        int q;
        int p;                     // number of block 1
        int bankEnd;               // first bank-end block (0: none)
        int bankEndLength;
        int bankEndNumber;         // its number byte
        bool crc;
    };
    using M = BlockMap;
    const Case cases[] = {
        {2, 14, M::Bank32K, 192, 2, 128, 255, 1, false},
        {2, 16, M::Bank64K, 192, 1, 256, 255, 0, true},
        // Model 4 from its feature-A firmware 11: block 1 numbered one lower; the 32K bank end
        // still counts from the number before that step (130 - 2), and restarts at 0.
        {4, 10, M::Bank32K, 192, 2, 128, 255, 1, false},
        {4, 11, M::Bank32K, 192, 1, 128, 255, 0, true},
        {4, 19, M::Bank64K, 192, 1, 256, 255, 0, true}, // 257 - 1
        // Model 6: the older ID memory below firmware 8 starts at 2, the newer at 3.
        {6, 7, M::Bank32K, 36, 2, 128, 255, 1, false},
        {6, 9, M::Bank32K, 36, 3, 127, 255, 1, false},
        {6, 11, M::Bank64K, 36, 2, 255, 255, 0, true},
        {0, 14, M::Bank32K, 46, 1, 129, 255, 1, false},
        {24, 7, M::Bank32K, 192, 1, 128, 255, 0, true},
        {15, 14, M::Type15, 256, 2, 0, 256, 0, true},
        {31, 3, M::Linear, 256, 0, 0, 256, 0, true},
        // Heart-rate: one bank end, the 129th block below the 64K firmware, else the 257th.
        {23, 10, M::HeartRate, 256, 0, 129, 256, 128, true},
        {23, 11, M::HeartRate, 256, 0, 257, 256, 0, true},
        {33, 2, M::HeartRate, 256, 0, 257, 256, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "model " << c.model << " firmware " << c.firmware);
        const BlockLayout l = LayoutFor(Facts(c.model), c.firmware);
        EXPECT_EQ(l.map, c.map);
        EXPECT_EQ(l.crc, c.crc);
        EXPECT_EQ(l.Block(1).length, c.q);
        EXPECT_EQ(l.Block(1).number, c.p);
        EXPECT_EQ(l.Block(2).number, static_cast<uint8_t>(c.p + 1));
        if (c.bankEnd == 0) {
            for (int i = 2; i < 600; ++i)
                ASSERT_FALSE(l.IsBankEnd(i)) << i;
        } else {
            EXPECT_FALSE(l.IsBankEnd(c.bankEnd - 1));
            ASSERT_TRUE(l.IsBankEnd(c.bankEnd));
            const BlockInfo b = l.Block(c.bankEnd);
            EXPECT_EQ(b.length, c.bankEndLength);
            EXPECT_EQ(b.number, c.bankEndNumber);
            EXPECT_EQ(b.offset, c.q + 256 * (c.bankEnd - 2));
            EXPECT_EQ(b.header, c.map == M::HeartRate);
            EXPECT_EQ(l.Block(c.bankEnd + 1).offset, b.offset + c.bankEndLength);
        }
    }
    EXPECT_TRUE(LayoutFor(Facts(23), 10).Block(1).header);
    // Type 15 and the linear map run their number byte round modulo 256.
    EXPECT_EQ(LayoutFor(Facts(15), 14).Block(254).number, 255);
    EXPECT_EQ(LayoutFor(Facts(15), 14).Block(255).number, 0);
    EXPECT_EQ(LayoutFor(Facts(31), 3).Block(257).number, 0);
    EXPECT_EQ(LayoutFor(Facts(31), 3).Block(258).number, 1);
}

// Model 0 of the old generation (serial 549 or lower) sends its whole memory after the echo,
// unacknowledged; the newer ones take the block download. Command 2 follows the same split.
TEST(SimDownload, LegacyModel0DumpAndOnlineSampleForms) {
    Bytes memory = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    {
        Engine old = Recorder(7, memory, 0, 549);
        SimWire w(old);
        const Bytes dump = w.Send({7});
        ASSERT_EQ(dump.size(), 1u + 130859u) << "echo and the model's whole memory";
        EXPECT_EQ(dump[0], 7);
        EXPECT_EQ(Slice(dump, 1, 10), memory);
        EXPECT_EQ(Slice(dump, 11, 130849), Bytes(130849, 0xFF));
        EXPECT_FALSE(old.InExchange());

        old.State().replies[2] = {0x12, 0x34};
        EXPECT_EQ(w.Send({2}), (Bytes{2, 0x12, 0x34})) << "online sample without acknowledge";
    }
    {
        Engine newer = Recorder(14, memory, 0, 550);
        newer.State().replies[2] = {0x12, 0x34};
        SimWire w(newer);
        EXPECT_EQ(w.Send({2}), Bytes{2});
        EXPECT_EQ(w.Send({U}), (Bytes{0x12, 0x34})) << "online sample with acknowledge";
        EXPECT_EQ(w.Send({7}), Bytes{7});
        const Bytes block1 = w.Send({U});
        ASSERT_EQ(block1.size(), 46u + 2u);
        EXPECT_EQ(block1[46], 1);
        EXPECT_EQ(block1[47], BlockCheckByte(Slice(block1, 0, 46)));
    }
    Engine m2 = Recorder(14, memory);
    m2.State().replies[2] = {0x56, 0x78, 0x9A, 0xBC};
    SimWire w(m2);
    EXPECT_EQ(w.Send({2, U}), (Bytes{2, 0x56, 0x78, 0x9A, 0xBC})) << "model 2: temperature and pressure";
}

// Block faults strike the block and attempt named, and change only their own bytes.
TEST(SimDownload, EachBlockFaultChangesOnlyWhatItShould) {
    Bytes memory(500);
    for (std::size_t i = 0; i < memory.size(); ++i)
        memory[i] = static_cast<uint8_t>(i * 7 + 3);
    const BlockLayout layout = LayoutFor(Facts(2), 14);
    const Bytes b1 = BlockBytes(layout, 1, memory);
    const Bytes b2 = BlockBytes(layout, 2, memory);
    const Bytes b3 = BlockBytes(layout, 3, memory);
    // PC: command, U (block 1), U (block 2), "3" (block 2 again), U (block 3).
    const Bytes pc = {7, U, U, R, U};
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    auto edit = [](Bytes b, std::size_t at, uint8_t mask) {
        b[at] ^= mask;
        return b;
    };
    auto cut = [](const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)); };
    auto drop = [](Bytes b, std::size_t at) {
        b.erase(b.begin() + static_cast<std::ptrdiff_t>(at));
        return b;
    };
    auto fault = [](FaultKind kind, int block, int attempt, int byte = 0, uint8_t mask = 0xFF) {
        Fault f{kind, 7, 1, byte};
        f.block = block;
        f.attempt = attempt;
        f.xorMask = mask;
        return f;
    };
    struct Case {
        const char* name;
        std::vector<Fault> faults;
        Bytes expected;
    };
    const Case cases[] = {
        {"none", {}, join({{7}, b1, b2, b2, b3})},
        {"corrupt check, first sending", {fault(FaultKind::CorruptCheck, 2, 1)},
         join({{7}, b1, edit(b2, 257, 0xFF), b2, b3})},
        {"wrong number, every sending", {fault(FaultKind::WrongNumber, 2, 0, 0, 0x10)},
         join({{7}, b1, edit(b2, 256, 0x10), edit(b2, 256, 0x10), b3})},
        {"short block", {fault(FaultKind::ShortBlock, 2, 1, 100)}, join({{7}, b1, cut(b2, 100), b2, b3})},
        {"empty block", {fault(FaultKind::ShortBlock, 2, 1, 0)}, join({{7}, b1, b2, b3})},
        {"dropped byte", {fault(FaultKind::DropByte, 3, 1, 10)}, join({{7}, b1, b2, b2, drop(b3, 10)})},
        {"stray byte before a block", {fault(FaultKind::StrayByte, 1, 1, 0, 0x5A)},
         join({{7}, {0x5A}, b1, b2, b2, b3})},
        {"garbled data byte", {fault(FaultKind::GarbleOut, 1, 1, 5)}, join({{7}, edit(b1, 5, 0xFF), b2, b2, b3})},
        {"another attempt", {fault(FaultKind::CorruptCheck, 2, 3)}, join({{7}, b1, b2, b2, b3})},
        {"a byte fault of the exchange leaves the blocks alone", {Fault{FaultKind::GarbleOut, 7, 1, 1}},
         join({{7}, b1, b2, b2, b3})},
        {"wrong echo", {Fault{FaultKind::WrongEcho, 7, 1, 0}}, join({{7 ^ 0xFF}, b1, b2, b2, b3})},
        {"no echo", {Fault{FaultKind::Silence, 7, 1, 0}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e = Recorder(14, memory);
        for (const Fault& f : c.faults)
            e.AddFault(f);
        SimWire w(e);
        EXPECT_EQ(w.Send(pc), c.expected);
        EXPECT_FALSE(e.Disconnected());
        EXPECT_EQ(e.State().memory, memory);
    }
    {
        // Another exchange of command 7 is not struck.
        Engine e = Recorder(14, memory);
        Fault f = fault(FaultKind::CorruptCheck, 1, 1);
        f.occurrence = 2;
        e.AddFault(f);
        SimWire w(e);
        EXPECT_EQ(w.Send({7, U}), join({{7}, b1}));
        w.Send({kAbort});
        EXPECT_EQ(w.Send({7, U}), join({{7}, edit(b1, 193, 0xFF)}));
    }
}

TEST(SimDownload, StallEmptyBlockAndDisconnect) {
    Bytes memory(500, 0x11);
    Engine e = Recorder(14, memory);
    Fault stall{FaultKind::Delay, 7, 1, 40, 4500};
    stall.block = 2;
    e.AddFault(stall);
    Fault gone{FaultKind::Disconnect, 7, 1, 100};
    gone.block = 3;
    gone.attempt = 2;
    e.AddFault(gone);
    SimWire w(e);
    w.Send({7, U});
    w.timed.clear();
    w.t = 1000;
    ASSERT_EQ(w.Send({U}).size(), 258u);
    EXPECT_EQ(w.timed[39].atMs, 1000);
    EXPECT_EQ(w.timed[40].atMs, 1000 + 4500) << "the rest of the block after the stall";
    EXPECT_EQ(w.timed[257].atMs, 1000 + 4500);

    // A "3" that comes during the stall is served after the late bytes, never before them.
    w.timed.clear();
    w.t = 1000 + 4000;
    ASSERT_EQ(w.Send({R}).size(), 258u);
    EXPECT_EQ(w.timed.front().atMs, 1000 + 4500);
    EXPECT_EQ(w.timed[40].atMs, 1000 + 4500) << "the stall struck the first sending only";

    // An empty block: the PC's "3" comes after its 4000 ms without a byte, and still gets it.
    Fault empty{FaultKind::ShortBlock, 7, 1, 0};
    empty.block = 3;
    e.AddFault(empty);
    w.t = 6000;
    EXPECT_EQ(w.Send({U}), Bytes{});
    w.t = 6000 + 4100;
    EXPECT_EQ(w.Send({R}).size(), 100u) << "block 3 up to the disconnect";
    EXPECT_TRUE(e.Disconnected());
    EXPECT_EQ(w.Send({U, 0x00, 12}), Bytes{});
}

// ---------------------------------------------------------------------------------------------
// The measuring preset's memory and the data address that accounts for it.

TEST(SimMemory, DataAddressGivesTheMemoryLengthByTheBankedCount) {
    for (int fw : {14, 16}) {
        for (uint32_t n : {0u, 1u, 3000u, 32447u, 32448u, 40000u, 65215u, 65216u, 70000u, 100000u, 300000u}) {
            SCOPED_TRACE(::testing::Message() << "firmware " << fw << ", " << n << " bytes");
            PresetOptions o;
            o.firmware = static_cast<uint8_t>(fw);
            o.memoryBytes = n;
            o.seed = 7;
            const RecorderState s = MakeRecorder(Preset::Measuring, o);
            EXPECT_EQ(s.memory, GenerateMeasurements(*FindModel(2), fw, n, 7).bytes) << "laid into the banks";
            for (int r : {48, 49, 50})
                EXPECT_EQ(s.rid[r], s.ram[r]) << r;
            EXPECT_EQ(RidCrc(s.rid, 2, fw), s.rid[30] | (s.rid[31] << 8));
            // The banked count by hand: bank B, ID memory L = 319 at the start of the first
            // bank (model 2 has no word-interval firmware), so F = B - L.
            const int64_t e = s.ram[48];
            const int64_t addr = 256 * s.ram[49] + s.ram[50] - 1;
            const int64_t b = fw < 16 ? 0x7fff : 0xffff;
            const int64_t f = b - 319;
            int64_t used = 0;
            if (e == 0)
                used = addr - 319;
            else if (e == 1)
                used = f + addr;
            else if (e == 2)
                used = b + f + addr - 1;
            else if (e == 3)
                used = 2 * b + f + addr - 2;
            else
                used = (e - 1) * b + f + addr - (e - 1);
            EXPECT_EQ(used, n);
            EXPECT_LE(addr, b - 1) << "within its bank";
        }
    }
    // The default: 3000 bytes at E=0, P=12, A=248 (12*256 + 248 - 1 - 319 = 3000).
    const RecorderState d = MakeRecorder(Preset::Measuring);
    EXPECT_EQ(d.memory.size(), 3000u);
    EXPECT_EQ((Bytes{d.ram[48], d.ram[49], d.ram[50]}), (Bytes{0, 12, 248}));
    // An empty memory is the address a start leaves: P = 1, A = 64 (256 + 64 - 1 = 319).
    PresetOptions empty;
    empty.memoryBytes = 0;
    const RecorderState z = MakeRecorder(Preset::Measuring, empty);
    EXPECT_EQ((Bytes{z.ram[48], z.ram[49], z.ram[50]}), (Bytes{0, 1, 64}));

    PresetOptions tooMuch;
    tooMuch.memoryBytes = 40'000'000;
    EXPECT_THROW(MakeRecorder(Preset::Measuring, tooMuch), std::invalid_argument);
    PresetOptions otherCount;
    otherCount.model = 15;
    otherCount.memoryBytes = 1000;
    EXPECT_THROW(MakeRecorder(Preset::Measuring, otherCount), std::invalid_argument);

    // The calibrated GPS recorder: 240 triples (720 bytes), 7 acquisitions with a code (10 bytes
    // each) and 72 empty ones (1 byte) = 862 bytes after its 399-register ID memory:
    // 256 P + A - 1 = 862 + 399 = 1261, P = 4, A = 238. Its scenario fixes the length.
    PresetOptions gps;
    gps.model = 7;
    gps.calibrated = true;
    const RecorderState g = MakeRecorder(Preset::Measuring, gps);
    EXPECT_EQ(g.memory.size(), 862u);
    EXPECT_EQ((Bytes{g.ram[48], g.ram[49], g.ram[50]}), (Bytes{0, 4, 238}));
    EXPECT_EQ((Bytes{g.rid[48], g.rid[49], g.rid[50]}), (Bytes{0, 4, 238}));
    gps.memoryBytes = 1000;
    EXPECT_THROW(MakeRecorder(Preset::Measuring, gps), std::invalid_argument);
}

TEST(SimMemory, GeneratedRecordsHoldTheCountsThatWentIn) {
    const GeneratedMemory g = GenerateMeasurements(3001, 5);
    ASSERT_EQ(g.bytes.size(), 3001u);
    ASSERT_EQ(g.counts.size(), 1000u) << "the last byte begins a record that is not counted";
    for (std::size_t i = 0; i < g.counts.size(); ++i) {
        const uint8_t b0 = g.bytes[3 * i], b1 = g.bytes[3 * i + 1], b2 = g.bytes[3 * i + 2];
        ASSERT_EQ(g.counts[i].first, b0 + (b2 & 15) * 256) << i;
        ASSERT_EQ(g.counts[i].second, b1 + (b2 >> 4) * 256) << i;
        ASSERT_GE(g.counts[i].first, 1);
        ASSERT_LE(g.counts[i].first, 4094);
        ASSERT_GE(g.counts[i].second, 1);
        ASSERT_LE(g.counts[i].second, 4094);
    }
    EXPECT_EQ(PackCountPair({0x123, 0xABC}), (std::array<uint8_t, 3>{0x23, 0xBC, 0xA1}));
    EXPECT_EQ(GenerateMeasurements(3001, 5).bytes, g.bytes) << "the same seed, the same memory";
    EXPECT_NE(GenerateMeasurements(3001, 6).bytes, g.bytes);
    EXPECT_EQ(Slice(GenerateMeasurements(6000, 5).bytes, 0, 3001), g.bytes) << "a longer memory starts alike";
    // The counts wander: not one value over and over.
    std::size_t changes = 0;
    for (std::size_t i = 1; i < g.counts.size(); ++i)
        changes += g.counts[i].first != g.counts[i - 1].first;
    EXPECT_GT(changes, 500u);
}

// ---------------------------------------------------------------------------------------------
// Line time of the simulated link.

TEST(SimLinkLineTime, EachByteTakesTenBitsEachWay) {
    Delay.ResetForTests();
    VirtualClockScope clock(1000);
    EngineOptions options;
    options.alwaysPowered = true;
    options.anyBaud = true;
    Engine engine(MakeRecorder(Preset::Idle), options);
    engine.State().awake = true;
    SimLink link(engine);
    ASSERT_TRUE(link.Open(10000)); // 1 ms a byte
    const Bytes identity = {61, 14, 0xD2, 0x04};
    Bytes buf(4);

    // Off by default: the answer is there at once.
    link.Write(Bytes{10});
    ASSERT_EQ(link.Read({buf.data(), 1}, 2000, 4000), 1u);
    link.Write(Bytes{U});
    ASSERT_EQ(link.Read(buf, 2000, 4000), 4u);
    EXPECT_EQ(buf, identity);
    EXPECT_EQ(clock.NowMs(), 1000);

    link.SetLineTime(true);
    link.Write(Bytes{10}); // reaches the recorder at 1001, its echo arrives at 1002
    ASSERT_EQ(link.Read({buf.data(), 1}, 2000, 4000), 1u);
    EXPECT_EQ(clock.NowMs(), 1002);
    link.Write(Bytes{U});
    ASSERT_EQ(link.Read(buf, 2000, 4000), 4u);
    EXPECT_EQ(buf, identity);
    EXPECT_EQ(clock.NowMs(), 1002 + 1 + 4) << "U over, then four bytes back";

    // Bytes written together queue on the line: the first 12 reaches the recorder at +1 and is
    // answered at +2 and +3, the second reaches it at +2 and its answer queues behind: +4, +5.
    link.Write(Bytes{12, 12});
    ASSERT_EQ(link.Read(buf, 2000, 4000), 4u);
    EXPECT_EQ(clock.NowMs(), 1007 + 5);
    EXPECT_EQ(buf, (Bytes{12, 2, 12, 2}));

    // At 4800 baud a byte takes 2083 us: the 194 bytes of a block after a U sent at t arrive
    // by t + (1 + 194) * 2.083 ms, give or take the rounding to whole ms at each end.
    link.SetBaud(4800);
    engine.State().memory.assign(300, 0);
    link.Write(Bytes{7});
    ASSERT_EQ(link.Read({buf.data(), 1}, 2000, 4000), 1u);
    const int64_t t = clock.NowMs();
    link.Write(Bytes{U});
    Bytes block(194);
    ASSERT_EQ(link.Read(block, 10000, 4000), 194u);
    EXPECT_GE(clock.NowMs() - t, 195 * 2083 / 1000);
    EXPECT_LE(clock.NowMs() - t, 195 * 2083 / 1000 + 2);
    link.Write(Bytes{kAbort});
    link.Close();
    Delay.ResetForTests();
}

// ---------------------------------------------------------------------------------------------
// The recorder-sim program: memory options and block faults.

TEST(RecorderSimProgram, MeasuringMemoryAndBlockFaults) {
    SimProcess sim({"--preset", "measuring", "--memory", "500", "--seed", "3", "--fault", "corrupt-check:7@2",
                    "--fault", "short-block:7:1:10@3/0"});
    ASSERT_TRUE(sim.OpenPort());
    const Bytes memory = GenerateMeasurements(500, 3).bytes;
    const BlockLayout layout = LayoutFor(*FindModel(2), 14);
    sim.Exchange({0x00}, 1);
    EXPECT_EQ(sim.Exchange({7}, 1), Bytes{7});
    EXPECT_EQ(sim.Exchange({U}, 194), BlockBytes(layout, 1, memory));
    Bytes bad = BlockBytes(layout, 2, memory);
    bad.back() ^= 0xFF;
    EXPECT_EQ(sim.Exchange({U}, 258), bad);
    EXPECT_EQ(sim.Exchange({R}, 258), BlockBytes(layout, 2, memory));
    EXPECT_EQ(sim.Exchange({U}, 10), Slice(BlockBytes(layout, 3, memory), 0, 10));
    EXPECT_EQ(sim.Exchange({}, 1, 200), Bytes{}) << "a short block 3";
    sim.Exchange({kAbort}, 0);

    const std::vector<std::vector<std::string>> refused = {
        {"--preset", "idle", "--memory", "500"},          // memory needs the measuring preset
        {"--preset", "measuring", "--memory", "99999999"}, // beyond every data address
        {"--fault", "short-block:7"},                      // a block fault without its block
        {"--fault", "status3:7@2"},                        // no status inside a block
    };
    for (const auto& args : refused) {
        SimProcess refusing(args);
        EXPECT_EQ(refusing.ExitCode(SimProcess::WaitMs), 2) << args.back();
    }
}

// Asked for help, the program prints its usage on standard output alone and succeeds; an unknown
// argument still names itself on standard error and fails.
TEST(RecorderSimProgram, HelpPrintsTheUsageOnly) {
    for (const char* ask : {"--help", "-h"}) {
        QProcess p;
        p.start(QStringLiteral(RECORDER_SIM_PATH), {QString::fromLatin1(ask)});
        ASSERT_TRUE(p.waitForFinished(5000)) << ask;
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << ask;
        EXPECT_EQ(p.exitCode(), 0) << ask;
        EXPECT_TRUE(p.readAllStandardOutput().startsWith("usage: recorder-sim --preset ")) << ask;
        EXPECT_EQ(p.readAllStandardError().toStdString(), "") << ask;
    }
    QProcess p;
    p.start(QStringLiteral(RECORDER_SIM_PATH), {QStringLiteral("--hepl")});
    ASSERT_TRUE(p.waitForFinished(5000));
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_TRUE(p.readAllStandardError().startsWith("recorder-sim: bad argument '--hepl'\nusage: "));
    EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
}
