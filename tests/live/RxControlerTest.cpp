// The receiver test panel's logic: the score of each packet against the test pattern, the
// report, the lines of the memo and the logs, and the worker owning the port (a mode change
// stops the stream first; short reads; files under the program folder), on fakes and on the
// simulated receiver.
#include "live/RxControler.h"

#include "PanelTestSupport.h"
#include "live/CompareTool.h"
#include "live/TxControler.h"
#include "recsim/Stream.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <mutex>
#include <thread>

namespace {

using Bytes = std::array<uint8_t, 6>;

// A "MAT" packet of record ID Rec and measurement ID n: byte 0 0x80 | (n & 7) << 4 | Rec, byte 1
// 0x80 | n >> 3, byte 2 0x80 | n >> 10, zero values, byte 5 0x20.
Bytes mat(uint16_t n, uint8_t Rec = 1) {
    return {uint8_t(0x80 | (n & 7) << 4 | Rec), uint8_t(0x80 | ((n >> 3) & 0x7F)), uint8_t(0x80 | ((n >> 10) & 0x0F)),
            0x80, 0x80, 0x20};
}

// The score as the statistics keep it, the pack number the sum of good, error and lost packs.
void expectScore(const TStatistics::TValues& v, const std::array<int32_t, 6>& ErrorsPerByte, int32_t ErrorPacks,
                 int32_t GoodPacks, int32_t LostWindows, int32_t LostPacks) {
    EXPECT_EQ(v.ErrorsPerByte, ErrorsPerByte);
    EXPECT_EQ(v.ErrorPacks, ErrorPacks);
    EXPECT_EQ(v.GoodPacks, GoodPacks);
    EXPECT_EQ(v.LostWindows, LostWindows);
    EXPECT_EQ(v.LostPacks, LostPacks);
    EXPECT_EQ(v.PackNumber(), GoodPacks + ErrorPacks + LostPacks);
}

const TDateTime t0 = EncodeDateTime(2026, 12, 12, 14, 3, 5, 0);
TDateTime at(double Ms) {
    return t0 + Ms / 86400000.0;
}

TEST(RxStatistics, ScoresPacketsAsATable) {
    const Bytes mo{0xFA, 0xE3, 0xE9, 0xDD, 0xB8, 0x37};
    struct Packet {
        Bytes bytes;
        double ms;
    };
    struct Case {
        const char* name;
        int type;
        int id;            // 0: left at its start value
        double intervalMs; // < 0: left at its start value
        std::vector<Packet> packets;
        std::array<int32_t, 6> errorsPerByte;
        int32_t errorPacks, goodPacks, lostWindows, lostPacks;
    };
    const Case cases[] = {
        {"Mo MES as sent", 0, 0, -1, {{mo, 0}, {mo, 100}}, {}, 0, 2, 0, 0},
        {"bytes 1 and 6 wrong", 0, 0, -1, {{{0xFB, 0xE3, 0xE9, 0xDD, 0xB8, 0xB7}, 0}}, {1, 0, 0, 0, 0, 1}, 1, 0, 0, 0},
        {"01 MES", 1, 0, -1, {{{0x80, 0x80, 0x80, 0x80, 0x80, 0x20}, 0}, {{0x80, 0x80, 0x81, 0x80, 0x80, 0x20}, 1}},
         {0, 0, 1, 0, 0, 0}, 1, 1, 0, 0},
        {"85 MES", 2, 0, -1, {{{0x55, 0x55, 0x55, 0x55, 0x55, 0x35}, 0}}, {}, 0, 1, 0, 0},
        // Only the first two bytes count; the rest of the buffer is anything.
        {"single byte", 4, 0, -1, {{{0xE2, 0x01, 0x12, 0x34, 0x56, 0x78}, 0}, {{0xE3, 0x01, 0, 0, 0, 0}, 1}},
         {1, 0, 0, 0, 0, 0}, 1, 1, 0, 0},
        // Byte 0 expected 0x80 + ID under mask 0x8F; the ID bits of byte 0 do not count.
        {"MAT record ID 1 of ID 1", 3, 0, -1, {{mat(1), 0}, {mat(2), 1}, {mat(3), 2}}, {}, 0, 3, 0, 0},
        {"MAT record 1 against ID 2", 3, 2, -1, {{mat(1), 0}}, {1, 0, 0, 0, 0, 0}, 1, 0, 0, 0},
        {"MAT 5, 6, 8: the third an error", 3, 0, -1, {{mat(5), 0}, {mat(6), 1}, {mat(8), 2}}, {}, 1, 2, 0, 0},
        {"MAT 7, 7: a repeat is fine", 3, 0, -1, {{mat(7), 0}, {mat(7), 1}}, {}, 0, 2, 0, 0},
        {"MAT 0x3FFF, 0: the wrap", 3, 0, -1, {{mat(0x3FFF), 0}, {mat(0), 1}}, {}, 0, 2, 0, 0},
        {"MAT 9, 1: a restart", 3, 0, -1, {{mat(9), 0}, {mat(1), 1}}, {}, 0, 2, 0, 0},
        {"MAT 9, 4: back", 3, 0, -1, {{mat(9), 0}, {mat(4), 1}}, {}, 1, 1, 0, 0},
        // After a bad packet the IDs are not compared.
        {"MAT after an error", 3, 0, -1, {{mat(5, 2), 0}, {mat(9), 1}}, {1, 0, 0, 0, 0, 0}, 1, 1, 0, 0},
        // Interval 100 ms: gap / interval > 1.75 is a lost window with Trunc(ratio - 1.75) + 1 packs.
        {"gap 1.75 intervals", 0, 0, 100, {{mo, 0}, {mo, 175}}, {}, 0, 2, 0, 0},
        {"gap 1.76 intervals: 1 pack", 0, 0, 100, {{mo, 0}, {mo, 176}}, {}, 0, 2, 1, 1},
        {"gap 2.8 intervals: 2 packs", 0, 0, 100, {{mo, 0}, {mo, 280}}, {}, 0, 2, 1, 2},
        // 10.75 - 1.75 = 9 exactly: Trunc(9) + 1 = 10.
        {"gap 10.75 intervals", 0, 0, 100, {{mo, 0}, {mo, 1075}}, {}, 0, 2, 1, 10},
        {"two windows add up", 0, 0, 100, {{mo, 0}, {mo, 280}, {mo, 380}, {mo, 660}}, {}, 0, 4, 2, 4},
        // Start values: 100 + Round-free 0.7 = 100.7 ms; 282 / 100.7 = 2.80: 1 window, 2 packs.
        {"the start interval", 0, 0, -1, {{mo, 0}, {mo, 282}}, {}, 0, 2, 1, 2},
        {"interval 0 counts no window", 0, 0, 0, {{mo, 0}, {mo, 100000}}, {}, 0, 2, 0, 0},
        {"a clock going back", 0, 0, 100, {{mo, 1000}, {mo, 0}}, {}, 0, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TStatistics s;
        s.Reset(c.type);
        if (c.id)
            s.SetId(c.id);
        if (c.intervalMs >= 0)
            s.SetInterval(c.intervalMs / 86400000.0);
        for (const Packet& p : c.packets)
            s.AddPacket(p.bytes, at(p.ms));
        expectScore(s.Values(), c.errorsPerByte, c.errorPacks, c.goodPacks, c.lostWindows, c.lostPacks);
        EXPECT_EQ(s.PackNumber(), c.errorPacks + c.goodPacks + c.lostPacks);
    }
}

TEST(RxStatistics, ResetReportAndLimits) {
    TStatistics s;
    s.SetInterval(100 / 86400000.0);
    s.AddPacket(Bytes{0xFA, 0xE3, 0xE9, 0xDD, 0xB8, 0x36}, at(0));
    s.AddPacket(Bytes{0xFA, 0xE3, 0xE9, 0xDD, 0xB8, 0x37}, at(280));
    s.AddPacket(Bytes{0x00, 0xE3, 0xE9, 0xDD, 0xB8, 0x00}, at(380));
    // Total received counts no lost packs.
    EXPECT_EQ(s.GetReport(), QStringLiteral("Total received: 3\r\nPacks with errors: 2\r\nLost windows: 1\r\n"
                                            "Lost packs: 2\r\nError byte 1: 1\r\nError byte 2: 0\r\n"
                                            "Error byte 3: 0\r\nError byte 4: 0\r\nError byte 5: 0\r\n"
                                            "Error byte 6: 2\r\n"));
    s.Reset(3);
    EXPECT_EQ(s.GetReport(), QStringLiteral("Total received: 0\r\nPacks with errors: 0\r\nLost windows: 0\r\n"
                                            "Lost packs: 0\r\nError byte 1: 0\r\nError byte 2: 0\r\n"
                                            "Error byte 3: 0\r\nError byte 4: 0\r\nError byte 5: 0\r\n"
                                            "Error byte 6: 0\r\n"));
    // The first packet after a reset opens no gap, however late.
    s.AddPacket(mat(1), at(100000));
    EXPECT_EQ(s.Values().LostWindows, 0);
    EXPECT_EQ(s.Values().PatternType, 3);

    // A gap of ten years against 1 ms: the lost packs stop at the largest count.
    s.SetInterval(1 / 86400000.0);
    s.AddPacket(mat(2), at(100000) + 3650);
    s.AddPacket(mat(3), at(100000) + 7300);
    EXPECT_EQ(s.Values().LostPacks, INT32_MAX);
    EXPECT_EQ(s.Values().LostWindows, 2);
    EXPECT_EQ(s.PackNumber(), INT32_MAX);
}

// The panel's spin edits and the reader share the statistics: under ThreadSanitizer or ASan a
// report while packets arrive must not race.
TEST(RxStatistics, SharedBetweenThreads) {
    TStatistics s;
    std::thread reader([&] {
        for (int i = 0; i < 2000; ++i)
            s.AddPacket(mat(static_cast<uint16_t>(i)), at(i * 100.7));
    });
    for (int i = 0; i < 200; ++i) {
        s.SetId(1 + i % 15);
        s.SetInterval(RxIntervalDays(100 + i, 0, 0));
        (void)s.GetReport();
    }
    reader.join();
    EXPECT_EQ(s.Values().GoodPacks + s.Values().ErrorPacks, 2000);
}

TEST(RxControlerTables, IntervalConfigAndTexts) {
    // (100 + 0 + 0.7) ms; (100 + (710 + 1700) / 1000 x 46 + 0.7) = 100 + 110.86 + 0.7 = 211.56 ms.
    EXPECT_DOUBLE_EQ(RxIntervalDays(100, 0, 0) * 86400000.0, 100.7);
    EXPECT_DOUBLE_EQ(RxIntervalDays(100, 710, 1700) * 86400000.0, 211.56);
    EXPECT_DOUBLE_EQ(TStatistics().Values().Interval * 86400000.0, 100.7);
    EXPECT_EQ(TStatistics().Values().ID, 1);

    // 710 = 0x02C6, 1700 = 0x06A4, 40 = 0x28, 50 = 0x32.
    TVriskRxConfig c;
    EXPECT_EQ(RxConfigBytes(c), (std::array<uint8_t, 7>{0xC6, 0x02, 0xA4, 0x06, 0x28, 0x00, 0x32}));
    c.UseClocking = true;
    c.Pulse = 32767;
    c.SPulseFactor = 200;
    EXPECT_EQ(RxConfigBytes(c), (std::array<uint8_t, 7>{0xFF, 0x7F, 0xA4, 0x06, 0x28, 0x01, 0xC8}));

    EXPECT_EQ(RxPatternNames(), (QStringList{"Mo MES", "01 MES", "85 MES", "MAT", "Single byte"}));
    EXPECT_EQ(RxPattern(3).Mask, (Bytes{0x8F, 0x80, 0x80, 0x80, 0x80, 0xE0}));

    const TDateTime t = EncodeDateTime(2026, 12, 12, 14, 3, 5, 123);
    EXPECT_EQ(RxMemoDateTime(t), QStringLiteral("2026-12-12 14:03:05.123"));
    const Bytes mo{0xFA, 0xE3, 0xE9, 0xDD, 0xB8, 0x37};
    EXPECT_EQ(RxHexText(mo), QStringLiteral("37 B8 DD E9 E3 FA"));
    EXPECT_EQ(RxHexText(std::span<const uint8_t>(mo).first(2)), QStringLiteral("E3 FA"));
    EXPECT_EQ(RxMemoLine(12, RxMemoDateTime(t), QStringLiteral("01 E2"), 3),
              QStringLiteral("12 2026-12-12 14:03:05.123 01 E2 3"));

    TStatistics::TValues v;
    v.GoodPacks = 5;
    v.ErrorPacks = 1;
    v.LostPacks = 2;
    v.LostWindows = 1;
    v.LastCode = 1;
    v.LastMeasId = 9;
    v.LastValue2 = 300;
    v.LastValue3 = 40;
    EXPECT_EQ(RxLogLine(v, RxMemoDateTime(t), QStringLiteral("20 80")),
              QStringLiteral("8\t2026-12-12 14:03:05.123\t20 80\t1\t9\t300\t40\t1\t1\t2"));
    EXPECT_EQ(RxLogHeader(), QStringLiteral("#\tDate Time\tData\tRec ID\tMeas ID\tTemp\tPress\tError\tLost Windows\tLost Packs"));
    TMesPacket p;
    DecodeMesPacket(p, mat(9));
    // 9: byte 0 0x80 | 0x10 | 1 = 0x91, byte 1 0x80 | 1 = 0x81.
    EXPECT_EQ(RxdLine(4, t, p), QStringLiteral("4\t2026-12-12 14:03:05\t918180808020\t1\t9\t0\t0"));

    EXPECT_FALSE(RxMemoFull(9));
    EXPECT_TRUE(RxMemoFull(10));
}

// The panels' files lie beside the program; one already there in another case is the one.
TEST(PanelFiles, UnderTheProgramFolderInAnyCase) {
    struct Case {
        QString (*path)();
        const char* name;
        const char* existing;
    };
    const Case cases[] = {{TxdFilePath, "test.TXD", "TEST.txd"},
                          {RxLogFilePath, "test.log", "Test.LOG"},
                          {RxdFilePath, "test.RXD", "Test.rxd"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString before = AppPaths::root();
        AppPaths::setRoot(dir.path());
        EXPECT_EQ(c.path(), dir.filePath(QString::fromLatin1(c.name)));
        WriteFileBytes(dir.filePath(QString::fromLatin1(c.existing)), "x");
        EXPECT_EQ(c.path(), dir.filePath(QString::fromLatin1(c.existing)));
        AppPaths::setRoot(before);
    }
}

class RxControlerTest : public PanelWorkerTest {
protected:
    // The stream: queued reads, each a count of bytes of the next packet (packetMs of virtual
    // time apart); no more reads: a wait only a cut ends.
    TRxExchanges fakes() {
        TRxExchanges e;
        fake(e);
        e.ReadAcked = [this](uint8_t c, uint32_t n, std::vector<uint8_t>& a) {
            io.add("read " + std::to_string(c));
            a = {modeAnswer};
            return n == 1;
        };
        e.ReadStream = [this](std::span<uint8_t> b) -> std::size_t {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::size_t count = b.size();
            {
                std::lock_guard lock(io.m);
                if (reads.empty()) {
                    io.trace.push_back("wait " + std::to_string(b.size()));
                    count = SIZE_MAX;
                } else {
                    count = std::min(b.size(), reads.front());
                    reads.pop_front();
                    io.trace.push_back("stream " + std::to_string(b.size()));
                }
            }
            if (count == SIZE_MAX) {
                // Only a cut ends it, on the virtual clock too (where a wait would end at once).
                QElapsedTimer waited;
                waited.start();
                while (!Delay.Aborted() && waited.elapsed() < 20000)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return 0;
            }
            if (clock)
                clock->Advance(packetMs);
            for (std::size_t i = 0; i < count; ++i)
                b[i] = i < 2 && b.size() == 2 ? single[i] : mo[i];
            return count;
        };
        return e;
    }
    TRxControler::TCallbacks callbacks() {
        return {[this](const QString& t) { memo << t; }, [this](const TRxPacket& p) { packets.push_back(p); },
                [this](const QString& t) { fileErrors << t; }};
    }
    void queueReads(std::initializer_list<std::size_t> Counts) {
        std::lock_guard lock(io.m);
        reads.insert(reads.end(), Counts);
    }
    std::vector<std::string> traceNow() { return io.now(); }

    std::deque<std::size_t> reads;
    uint8_t modeAnswer = RxModeAnswerOk;
    VirtualClock* clock = nullptr;
    int64_t packetMs = 0;
    const Bytes mo{0xFA, 0xE3, 0xE9, 0xDD, 0xB8, 0x37};
    const std::array<uint8_t, 2> single{0xE2, 0x01};
    std::vector<TRxPacket> packets;
};

// A mode change while the receiver streams stops the stream before the next command; the new
// size applies to the reads that follow.
TEST_F(RxControlerTest, AModeChangeStopsTheStreamFirst) {
    auto stats = std::make_shared<TStatistics>();
    TRxControler c(fakes(), callbacks(), stats, path("test.log"), path("test.RXD"));
    queueReads({6, 6});
    c.Retrieve(RxCmdMes, RxMesSize);
    ASSERT_TRUE(SpinUntil([&] { return packets.size() == 2 && c.Streaming(); }, LiveWaitMs));
    ASSERT_TRUE(SpinUntil([&] { return traceNow().back() == "wait 6"; }, LiveWaitMs));
    queueReads({2});
    c.Retrieve(RxCmdSingleByte, RxSingleByteSize);
    ASSERT_TRUE(SpinUntil([&] { return packets.size() == 3 && traceNow().back() == "wait 2"; }, LiveWaitMs));
    c.Config(TVriskRxConfig{});
    ASSERT_TRUE(SpinUntil([&] { return memo.size() == 3; }, LiveWaitMs));
    EXPECT_FALSE(c.Streaming());
    c.Shutdown();
    EXPECT_EQ(memo, (QStringList{"OK", "OK", "Config OK"}));
    EXPECT_EQ(io.trace, (std::vector<std::string>{"read 1", "stream 6", "stream 6", "wait 6", "stop", "read 2",
                                               "stream 2", "wait 2", "stop", "write 20"}));
    EXPECT_EQ(io.written.at(0), (std::vector<uint8_t>{0xC6, 0x02, 0xA4, 0x06, 0x28, 0x00, 0x32}));
    // The single byte: shown as 2 bytes, scored as six (the rest of the buffer zero).
    EXPECT_EQ(packets[2].Size, 2);
    EXPECT_EQ(packets[2].Packet.Raw, (Bytes{0xE2, 0x01, 0, 0, 0, 0}));
    EXPECT_TRUE(packets[2].MemoLine.endsWith(QStringLiteral(" 01 E2 1"))); // Mo MES pattern: an error
    EXPECT_EQ(packets[0].MemoLine.section(u' ', 3, 8), QStringLiteral("37 B8 DD E9 E3 FA"));
    EXPECT_EQ(forwarded.size(), 3u);
}

TEST_F(RxControlerTest, StopAndAFailedModeCommand) {
    TRxControler c(fakes(), callbacks(), nullptr, path("test.log"), path("test.RXD"));
    modeAnswer = 84;
    c.Retrieve(RxCmdMes, RxMesSize);
    ASSERT_TRUE(SpinUntil([&] { return memo.size() == 1; }, LiveWaitMs));
    EXPECT_EQ(memo[0], QStringLiteral("Error"));
    EXPECT_FALSE(c.Streaming()); // paused: no read
    {
        std::lock_guard lock(io.m);
        modeAnswer = RxModeAnswerOk;
    }
    c.Retrieve(RxCmdMes, RxMesSize);
    ASSERT_TRUE(SpinUntil([&] { return !traceNow().empty() && traceNow().back() == "wait 6"; }, LiveWaitMs));
    c.Stop();
    ASSERT_TRUE(SpinUntil([&] { return traceNow().back() == "stop"; }, LiveWaitMs));
    Spin(20);
    EXPECT_FALSE(c.Streaming());
    // Stop while nothing streams still sends its bytes; a mode command then sends none first.
    c.Stop();
    c.Retrieve(RxCmdSingleByte, RxSingleByteSize);
    ASSERT_TRUE(SpinUntil([&] { return memo.size() == 3; }, LiveWaitMs));
    c.Shutdown();
    EXPECT_EQ(io.trace, (std::vector<std::string>{"read 1", "read 1", "wait 6", "stop", "stop", "read 2", "wait 2",
                                               "stop"}));
}

// Short reads say what came; the statistics count full packets only. A stream that fails at
// once is read again no sooner than a second later.
TEST_F(RxControlerTest, ShortReadsAreShownNotCounted) {
    VirtualClockScope vc;
    auto stats = std::make_shared<TStatistics>();
    TRxControler c(fakes(), callbacks(), stats, path("test.log"), path("test.RXD"));
    queueReads({6, 3, 0, 6});
    c.Retrieve(RxCmdMes, RxMesSize);
    ASSERT_TRUE(SpinUntil([&] { return packets.size() == 2; }, LiveWaitMs));
    c.Finish({});
    ASSERT_TRUE(SpinUntil([&] { return traceNow().back() == "stop"; }, LiveWaitMs));
    EXPECT_EQ(memo, (QStringList{"OK", "Error 3/6", "Error 0/6"}));
    EXPECT_EQ(stats->Values().GoodPacks, 2);
    c.Shutdown();
    // Each short read is followed by a second's pause: the full packets are 2000 ms apart,
    // 2000 / 100.7 = 19.86 intervals, Trunc(19.86 - 1.75) + 1 = 19 packs lost; 2 + 19 = 21.
    EXPECT_EQ(packets[1].Stats.LostPacks, 19);
    EXPECT_EQ(packets[1].Stats.PackNumber(), 21);
}

// Packets before any spin change are scored against the start interval of 100.7 ms.
TEST_F(RxControlerTest, LogsAndStartValues) {
    VirtualClockScope vc;
    clock = &vc.clock();
    packetMs = 1000; // 1000 / 100.7 = 9.93 intervals: 1 window, Trunc(8.18) + 1 = 9 packs
    WriteFileBytes(path("test.log"), "old log\r\n");
    WriteFileBytes(path("test.RXD"), "#\told header\r\n");
    {
        TRxControler c(fakes(), callbacks(), std::make_shared<TStatistics>(), path("test.log"), path("test.RXD"));
        queueReads({6, 6, 6});
        c.Retrieve(RxCmdMes, RxMesSize);
        ASSERT_TRUE(SpinUntil([&] { return packets.size() == 3; }, LiveWaitMs));
    }
    EXPECT_EQ(packets[1].Stats.LostWindows, 1);
    EXPECT_EQ(packets[1].Stats.LostPacks, 9);
    EXPECT_EQ(packets[2].Stats.LostPacks, 18);
    EXPECT_EQ(packets[2].Stats.PackNumber(), 21);
    EXPECT_TRUE(packets[2].Report.startsWith(QStringLiteral("Total received: 3\r\n")));
    const QStringList log = QString::fromLatin1(ReadFileBytes(path("test.log"))).split(QStringLiteral("\r\n"));
    ASSERT_EQ(log.size(), 5); // rewritten: header, 3 lines, the end
    EXPECT_EQ(log[0], RxLogHeader());
    EXPECT_EQ(log[1], RxLogLine(packets[0].Stats, RxMemoDateTime(packets[0].Time), QStringLiteral("37 B8 DD E9 E3 FA")));
    EXPECT_TRUE(log[3].startsWith(QStringLiteral("21\t")));
    EXPECT_TRUE(log[3].endsWith(QStringLiteral("\t0\t2\t18")));
    const QStringList rxd = QString::fromLatin1(ReadFileBytes(path("test.RXD"))).split(QStringLiteral("\r\n"));
    ASSERT_EQ(rxd.size(), 5); // appended: the old header stays, no second one
    EXPECT_EQ(rxd[0], QStringLiteral("#\told header"));
    EXPECT_EQ(rxd[2], RxdLine(11, packets[1].Time, packets[1].Packet));
    EXPECT_TRUE(rxd[2].contains(QStringLiteral("\tFAE3E9DDB837\t")));
}

TEST_F(RxControlerTest, UnwritableLogsAreSaidAndThePanelGoesOn) {
    TRxControler c(fakes(), callbacks(), nullptr, path("none/test.log"), path("none/test.RXD"));
    queueReads({6, 6});
    c.Retrieve(RxCmdMes, RxMesSize);
    ASSERT_TRUE(SpinUntil([&] { return packets.size() == 2 && fileErrors.size() == 2; }, LiveWaitMs));
    c.Shutdown();
    EXPECT_TRUE(fileErrors[0].contains(QStringLiteral("none/test.log")));
    EXPECT_TRUE(fileErrors[1].contains(QStringLiteral("none/test.RXD")));
}

// Forwarding to a running comparison tool: kind 25, then the six buffer bytes, one message per
// packet; without the tool the packets are shown all the same.
TEST_F(RxControlerTest, ForwardsToTheComparisonTool) {
    QLocalServer::removeServer(CompareToolServerName());
    TRxExchanges e = fakes();
    e.Forward = TRxExchanges::Standard().Forward;
    {
        TRxControler c(e, callbacks(), nullptr, path("test.log"), path("test.RXD"));
        queueReads({6});
        c.Retrieve(RxCmdMes, RxMesSize);
        ASSERT_TRUE(SpinUntil([&] { return packets.size() == 1; }, LiveWaitMs));
    }
    QLocalServer server;
    ASSERT_TRUE(server.listen(CompareToolServerName()));
    QByteArray received;
    QObject::connect(&server, &QLocalServer::newConnection, [&] {
        while (QLocalSocket* s = server.nextPendingConnection()) {
            QObject::connect(s, &QLocalSocket::readyRead, [s, &received] { received += s->readAll(); });
            received += s->readAll();
        }
    });
    {
        TRxControler c(e, callbacks(), nullptr, path("test.log"), path("test.RXD"));
        queueReads({6});
        c.Retrieve(RxCmdMes, RxMesSize);
        ASSERT_TRUE(SpinUntil([&] { return received.size() >= 10; }, LiveWaitMs));
    }
    // 25 as 4 bytes little-endian, then FA E3 E9 DD B8 37.
    EXPECT_EQ(received.left(10), QByteArray::fromHex("19000000FAE3E9DDB837"));
    EXPECT_EQ(received.left(10), CompareToolMessage(CompareRxKind, mo));
}

// On the simulated receiver through the command layer: the bytes on the line.
class RxControlerSimTest : public RxControlerTest {
protected:
    void open(recsim::StreamPattern Pattern, const std::vector<recsim::Fault>& Faults = {}) {
        recsim::EngineOptions options;
        options.streamPattern = Pattern;
        ASSERT_TRUE(rec.open(VriskRxNr, options, Faults));
    }
    PanelSimRecorder rec;
};

// Single bytes, then MES packets: the stream stops before command 1 and 6-byte packets
// follow.
TEST_F(RxControlerSimTest, StreamsOnTheReceiver) {
    VirtualClockScope vc;
    open(recsim::StreamPattern::Mat);
    const uint8_t U = 0x55;
    auto stats = std::make_shared<TStatistics>();
    stats->Reset(RxPatternMat);
    stats->SetInterval(RxIntervalDays(1000, 0, 0));
    std::size_t singles = 0;
    {
        TRxControler c(TRxExchanges::Standard(), callbacks(), stats, path("test.log"), path("test.RXD"));
        TVriskRxConfig config;
        config.PackageInterval = 10; // a packet a second
        c.Config(config);
        c.Retrieve(RxCmdSingleByte, RxSingleByteSize);
        ASSERT_TRUE(SpinUntil([&] { return packets.size() >= 2; }, LiveWaitMs));
        c.Retrieve(RxCmdMes, RxMesSize);
        ASSERT_TRUE(SpinUntil([&] { return !packets.empty() && packets.back().Size == 6; }, LiveWaitMs));
        // Under load more than one MES packet may have come by the time the spin looks.
        while (singles < packets.size() && packets[singles].Size == 2)
            ++singles;
        ASSERT_TRUE(SpinUntil([&] { return packets.size() >= singles + 3; }, LiveWaitMs));
        c.Finish({});
        ASSERT_TRUE(SpinUntil([&] { return !c.Streaming(); }, LiveWaitMs));
        c.Shutdown();
    }
    ASSERT_GE(memo.size(), 3);
    EXPECT_EQ(memo.mid(0, 3), (QStringList{"Config OK", "OK", "OK"}));
    for (std::size_t i = 0; i < singles; ++i) {
        EXPECT_EQ(packets[i].Size, 2);
        EXPECT_EQ(packets[i].Packet.Raw, (Bytes{0xE2, 0x01, 0, 0, 0, 0}));
    }
    // MAT packets of rising IDs from 1, one a second: no new error, no window lost between
    // them (the change of stream may count one). The single bytes were errors against MAT.
    const int32_t errors = packets[singles - 1].Stats.ErrorPacks;
    EXPECT_EQ(errors, static_cast<int32_t>(singles));
    for (std::size_t i = 0; i < 3; ++i) {
        const TRxPacket& p = packets[singles + i];
        EXPECT_EQ(p.Size, 6);
        EXPECT_EQ(p.Packet.Value1, i + 1) << i;
        EXPECT_EQ(p.Packet.Code, 1) << i;
        EXPECT_EQ(p.Stats.ErrorPacks, errors) << i;
        EXPECT_EQ(p.Stats.LostWindows, packets[singles].Stats.LostWindows) << i;
    }
    const std::vector<uint8_t> sent = rec.sim->SentBytes();
    const std::vector<uint8_t> start{20, U, 0xC6, U, 0x02, U, 0xA4, U, 0x06, U, 0x0A, U, 0x00, U, 0x32, U, 2, U};
    ASSERT_GE(sent.size(), start.size() + 6);
    EXPECT_EQ(std::vector<uint8_t>(sent.begin(), sent.begin() + static_cast<long>(start.size())), start);
    // The stream stopped (0x00, 0x00) before command 1; stopped again at the end.
    EXPECT_EQ(std::vector<uint8_t>(sent.begin() + static_cast<long>(start.size()), sent.end()),
              (std::vector<uint8_t>{0, 0, 1, U, 0, 0}));
}

} // namespace

namespace {

// A fault on packets From.. of the MES stream (command 1): Fault{kind, command, occurrence,
// byte, ms, xor, packet, attempt, packets}.
recsim::Fault packetFault(recsim::FaultKind Kind, int From, int Count = 1, int Byte = 0, int DelayMs = 0,
                          uint8_t Xor = 0xFF) {
    return recsim::Fault{Kind, 1, 1, Byte, DelayMs, Xor, From, 1, Count};
}

// The worker's texts and packets in the order they reached the panel, "P" a full packet.
struct PanelEvents {
    QStringList events;
    std::vector<TRxPacket> packets;
    TRxControler::TCallbacks callbacks() {
        return {[this](const QString& t) { events << t; },
                [this](const TRxPacket& p) {
                    events << QStringLiteral("P");
                    packets.push_back(p);
                },
                {}};
    }
    // The events up to the N-th packet.
    QStringList upToPacket(std::size_t N) const {
        QStringList out;
        std::size_t seen = 0;
        for (const QString& e : events) {
            if (seen == N)
                break;
            out << e;
            seen += e == QStringLiteral("P");
        }
        return out;
    }
};

} // namespace

// The simulated receiver passes on a "Mo MES" packet a second; its packet faults reach the
// panel as its port sees them. The statistics expect (1000 + 0.7) ms. The port's read gives
// up 2000 + 6 x 20 = 2120 ms after it began.
TEST_F(RxControlerSimTest, StreamFaultsAsATable) {
    using recsim::FaultKind;
    struct Case {
        const char* name;
        std::vector<recsim::Fault> faults;
        std::size_t packets; // full packets looked at
        QStringList events;  // up to the last of them
        std::array<int32_t, 6> errorsPerByte;
        int32_t errorPacks, goodPacks, lostWindows, lostPacks;
    };
    const QString P = QStringLiteral("P");
    const Case cases[] = {
        {"as sent", {}, 4, {"OK", P, P, P, P}, {}, 0, 4, 0, 0},
        // 2000 / 1000.7 = 1.9986 intervals: 1 window, Trunc(0.2486) + 1 = 1 pack.
        {"packet 3 lost", {packetFault(FaultKind::ShortBlock, 3)}, 4, {"OK", P, P, P, P}, {}, 0, 4, 1, 1},
        // 4000 ms after packet 2 comes packet 6; the read begun at packet 2 ends empty at 2120 ms.
        // 4000 / 1000.7 = 3.9972: 1 window, Trunc(2.2472) + 1 = 3 packs.
        {"packets 3 to 5 lost", {packetFault(FaultKind::ShortBlock, 3, 3)}, 4,
         {"OK", P, P, "Error 0/6", P, P}, {}, 0, 4, 1, 3},
        // E9 xor 01 = E8 in byte 3 of packet 2.
        {"a byte error", {packetFault(FaultKind::GarbleOut, 2, 1, 2, 0, 0x01)}, 4, {"OK", P, P, P, P},
         {0, 0, 1, 0, 0, 0}, 1, 3, 0, 0},
        // Packet 3 breaks off after 3 bytes and the next two are lost: the read ends at 2120 ms
        // with 3 bytes; packet 6 is read whole. Packet 2 to 6: 4000 ms, 1 window, 3 packs.
        {"a short packet", {packetFault(FaultKind::ShortBlock, 3, 1, 3), packetFault(FaultKind::ShortBlock, 4, 2)}, 4,
         {"OK", P, P, "Error 3/6", P, P}, {}, 0, 4, 1, 3},
        // Packet 3 900 ms late: 1900 / 1000.7 = 1.8987 intervals, 1 window, Trunc(0.1487) + 1 =
        // 1 pack; packet 4 follows 100 ms after it.
        {"a late packet", {packetFault(FaultKind::Delay, 3, 1, 0, 900)}, 4, {"OK", P, P, P, P}, {}, 0, 4, 1, 1},
        // Packet 3 without its first byte: the read ends with the first byte of packet 4, 2000 ms
        // after packet 2 (1 window, 1 pack), and every read after is a byte off (E3 E9 DD B8 37
        // FA): all six bytes wrong.
        {"a dropped byte", {packetFault(FaultKind::DropByte, 3)}, 4, {"OK", P, P, P, P}, {2, 2, 2, 2, 2, 2}, 2, 2, 1,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualClockScope vc;
        open(recsim::StreamPattern::MoMes, c.faults);
        auto stats = std::make_shared<TStatistics>();
        stats->SetInterval(RxIntervalDays(1000, 0, 0));
        PanelEvents seen;
        {
            TRxControler r(TRxExchanges::Standard(), seen.callbacks(), stats, path("test.log"), path("test.RXD"));
            r.Retrieve(RxCmdMes, RxMesSize);
            ASSERT_TRUE(SpinUntil([&] { return seen.packets.size() >= c.packets; }, LiveWaitMs));
            r.Shutdown();
        }
        EXPECT_EQ(seen.upToPacket(c.packets), c.events);
        expectScore(seen.packets[c.packets - 1].Stats, c.errorsPerByte, c.errorPacks, c.goodPacks, c.lostWindows,
                    c.lostPacks);
    }
}

// A request while the receiver streams stops the stream first (0x00, read 1, 0x00, read 2):
// the simulator takes the command that follows and streams no more after a Stop or the end.
TEST_F(RxControlerSimTest, TheStopActionOnTheReceiver) {
    const uint8_t U = 0x55;
    struct Case {
        const char* name;
        std::function<void(TRxControler&)> act;
        std::vector<uint8_t> bytes; // after "1 U" and the packets read
        std::size_t beforeEnd;      // of them before the worker ends
        bool configured;
    };
    TVriskRxConfig config;
    config.PackageInterval = 10;
    const Case cases[] = {
        {"Stop", [](TRxControler& r) { r.Stop(); }, {0, 0}, 2, false},
        {"single byte", [](TRxControler& r) { r.Retrieve(RxCmdSingleByte, RxSingleByteSize); }, {0, 0, 2, U, 0, 0},
         4, false},
        // 710 = 0x02C6, 1700 = 0x06A4, 10, no clocking, 50 = 0x32.
        {"Config", [&](TRxControler& r) { r.Config(config); },
         {0, 0, 20, U, 0xC6, U, 0x02, U, 0xA4, U, 0x06, U, 10, U, 0, U, 0x32, U}, 18, true},
        {"Close", [](TRxControler& r) { r.Finish({}); }, {0, 0}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualClockScope vc;
        open(recsim::StreamPattern::MoMes);
        PanelEvents seen;
        {
            TRxControler r(TRxExchanges::Standard(), seen.callbacks(), nullptr, path("test.log"), path("test.RXD"));
            r.Retrieve(RxCmdMes, RxMesSize);
            ASSERT_TRUE(SpinUntil([&] { return seen.packets.size() >= 2; }, LiveWaitMs));
            c.act(r);
            ASSERT_TRUE(SpinUntil([&] { return rec.sim->SentBytes().size() >= 2 + c.beforeEnd; }, LiveWaitMs));
            r.Shutdown();
        }
        const std::vector<uint8_t> sent = rec.sim->SentBytes();
        ASSERT_GE(sent.size(), 2u);
        EXPECT_EQ(std::vector<uint8_t>(sent.begin(), sent.begin() + 2), (std::vector<uint8_t>{1, U}));
        // What came after: the Stop bytes and the next command, and (for the single byte) the
        // Stop of the end.
        EXPECT_EQ(std::vector<uint8_t>(sent.begin() + 2, sent.end()), c.bytes);
        EXPECT_EQ(recsim::StreamPeriodMs(rec.engine->State(), 0), c.configured ? 1000 : 0);
        // Every packet the panel showed is whole: the Stop cut a read, never a packet.
        const Bytes mes{0xFA, 0xE3, 0xE9, 0xDD, 0xB8, 0x37}, singleByte{0xE2, 0x01, 0, 0, 0, 0};
        for (const TRxPacket& p : seen.packets)
            EXPECT_EQ(p.Packet.Raw, p.Size == 6 ? mes : singleByte);
        EXPECT_EQ(seen.upToPacket(2), (QStringList{"OK", "P", "P"}));
    }
}

// Config's package interval sets the simulated receiver's packet spacing, in tenths of a
// second (0 keeps its own second); the panel scoring against that spacing loses nothing.
TEST_F(RxControlerSimTest, ConfigSetsTheStreamSpacing) {
    struct Case {
        uint8_t packageInterval;
        int64_t spacingMs;
    };
    const Case cases[] = {{15, 1500}, {5, 500}, {0, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packageInterval);
        VirtualClockScope vc;
        open(recsim::StreamPattern::MoMes);
        auto stats = std::make_shared<TStatistics>();
        stats->SetInterval(RxIntervalDays(static_cast<int>(c.spacingMs), 0, 0));
        PanelEvents seen;
        {
            TRxControler r(TRxExchanges::Standard(), seen.callbacks(), stats, path("test.log"), path("test.RXD"));
            TVriskRxConfig config;
            config.PackageInterval = c.packageInterval;
            r.Config(config);
            r.Retrieve(RxCmdMes, RxMesSize);
            ASSERT_TRUE(SpinUntil([&] { return seen.packets.size() >= 4; }, LiveWaitMs));
            r.Shutdown();
        }
        EXPECT_EQ(seen.upToPacket(4), (QStringList{"Config OK", "OK", "P", "P", "P", "P"}));
        for (std::size_t i = 1; i < 4; ++i)
            EXPECT_EQ(std::llround((seen.packets[i].Time - seen.packets[i - 1].Time) * 86400000.0), c.spacingMs) << i;
        EXPECT_EQ(seen.packets[3].Stats.LostWindows, 0);
        EXPECT_EQ(seen.packets[3].Stats.GoodPacks, 4);
    }
}

// A Config the receiver does not take (it goes quiet after two bytes) says "Failed"; the panel
// goes on with the next request.
TEST_F(RxControlerSimTest, AConfigTheReceiverDoesNotTakeSaysFailed) {
    VirtualClockScope vc;
    open(recsim::StreamPattern::MoMes, {recsim::Fault{recsim::FaultKind::Silence, RxCmdConfig, 1, 3}});
    PanelEvents seen;
    {
        TRxControler r(TRxExchanges::Standard(), seen.callbacks(), nullptr, path("test.log"), path("test.RXD"));
        r.Config(TVriskRxConfig{});
        ASSERT_TRUE(SpinUntil([&] { return !seen.events.isEmpty(); }, LiveWaitMs));
        // The recorder is deaf for a while after a silence.
        vc.clock().Advance(rec.engine->Options().innerTimeoutMs + 1);
        r.Retrieve(RxCmdMes, RxMesSize);
        ASSERT_TRUE(SpinUntil([&] { return !seen.packets.empty(); }, LiveWaitMs));
        r.Shutdown();
    }
    EXPECT_EQ(seen.upToPacket(1), (QStringList{"Failed", "OK", "P"}));
}
