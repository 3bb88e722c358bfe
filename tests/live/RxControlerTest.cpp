// The receiver test panel's logic: the score of each packet against the test pattern, the
// report, the lines of the memo and the logs, and the worker owning the port (a mode change
// stops the stream first; short reads; files under the program folder), on fakes and on the
// simulated receiver.
#include "live/RxControler.h"

#include "LiveTestSupport.h"
#include "core/CurrentLogger.h"
#include "link/Com4.h"
#include "link/Delay.h"
#include "live/CompareTool.h"
#include "live/TxControler.h"
#include "platform/AppPaths.h"
#include "recsim/Engine.h"
#include "recsim/Presets.h"
#include "support/SimLink.h"
#include "support/SimRecorder.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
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
        const TStatistics::TValues v = s.Values();
        EXPECT_EQ(v.ErrorsPerByte, c.errorsPerByte);
        EXPECT_EQ(v.ErrorPacks, c.errorPacks);
        EXPECT_EQ(v.GoodPacks, c.goodPacks);
        EXPECT_EQ(v.LostWindows, c.lostWindows);
        EXPECT_EQ(v.LostPacks, c.lostPacks);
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

TEST(RxControlerTables, FilesUnderTheProgramFolder) {
    QTemporaryDir dir;
    const QString before = AppPaths::root();
    AppPaths::setRoot(dir.path());
    EXPECT_EQ(RxLogFilePath(), dir.filePath(QStringLiteral("test.log")));
    EXPECT_EQ(RxdFilePath(), dir.filePath(QStringLiteral("test.RXD")));
    WriteFileBytes(dir.filePath(QStringLiteral("Test.rxd")), "x");
    EXPECT_EQ(RxdFilePath(), dir.filePath(QStringLiteral("Test.rxd")));
    AppPaths::setRoot(before);
}

class RxControlerTest : public ::testing::Test {
protected:
    void TearDown() override { Delay.ResetForTests(); }

    // The stream: queued reads, each either a count of bytes of the next packet or a wait
    // for virtual time; no more reads: a cut-able wait.
    TRxExchanges fakes() {
        TRxExchanges e;
        e.ReadAcked = [this](uint8_t c, uint32_t n, std::vector<uint8_t>& a) {
            std::lock_guard lock(m);
            trace.push_back("read " + std::to_string(c));
            a = {modeAnswer};
            return n == 1;
        };
        e.WriteAcked = [this](uint8_t c, std::span<const uint8_t> d) {
            std::lock_guard lock(m);
            trace.push_back("write " + std::to_string(c));
            written.emplace_back(d.begin(), d.end());
            return true;
        };
        e.ReadStream = [this](std::span<uint8_t> b) -> std::size_t {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::size_t count = b.size();
            {
                std::lock_guard lock(m);
                if (reads.empty()) {
                    trace.push_back("wait " + std::to_string(b.size()));
                    count = SIZE_MAX;
                } else {
                    count = std::min(b.size(), reads.front());
                    reads.pop_front();
                    trace.push_back("stream " + std::to_string(b.size()));
                }
            }
            if (count == SIZE_MAX) {
                Delay.Wait(20000, true);
                return 0;
            }
            if (clock)
                clock->Advance(packetMs);
            for (std::size_t i = 0; i < count; ++i)
                b[i] = i < 2 && b.size() == 2 ? single[i] : mo[i];
            return count;
        };
        e.StopBytes = [this] {
            std::lock_guard lock(m);
            trace.push_back("stop");
        };
        e.Forward = [this](const Bytes& p) {
            std::lock_guard lock(m);
            forwarded.push_back(p);
        };
        return e;
    }
    TRxControler::TCallbacks callbacks() {
        return {[this](const QString& t) { memo << t; }, [this](const TRxPacket& p) { packets.push_back(p); },
                [this](const QString& t) { fileErrors << t; }};
    }
    void queueReads(std::initializer_list<std::size_t> Counts) {
        std::lock_guard lock(m);
        reads.insert(reads.end(), Counts);
    }
    std::vector<std::string> traceNow() {
        std::lock_guard lock(m);
        return trace;
    }
    QString path(const char* Name) { return dir.filePath(QString::fromLatin1(Name)); }

    QTemporaryDir dir;
    std::mutex m;
    std::vector<std::string> trace;
    std::deque<std::size_t> reads;
    std::vector<std::vector<uint8_t>> written;
    std::vector<Bytes> forwarded;
    uint8_t modeAnswer = RxModeAnswerOk;
    VirtualClock* clock = nullptr;
    int64_t packetMs = 0;
    const Bytes mo{0xFA, 0xE3, 0xE9, 0xDD, 0xB8, 0x37};
    const std::array<uint8_t, 2> single{0xE2, 0x01};
    QStringList memo, fileErrors;
    std::vector<TRxPacket> packets;
};

// A mode change while the receiver streams stops the stream before the next command; the new
// size applies to the reads that follow.
TEST_F(RxControlerTest, AModeChangeStopsTheStreamFirst) {
    auto stats = std::make_shared<TStatistics>();
    TRxControler c(fakes(), callbacks(), stats, path("test.log"), path("test.RXD"));
    queueReads({6, 6});
    c.Retrieve(RxCmdMes, RxMesSize);
    ASSERT_TRUE(spinUntil([&] { return packets.size() == 2 && c.Streaming(); }));
    ASSERT_TRUE(spinUntil([&] { return traceNow().back() == "wait 6"; }));
    queueReads({2});
    c.Retrieve(RxCmdSingleByte, RxSingleByteSize);
    ASSERT_TRUE(spinUntil([&] { return packets.size() == 3 && traceNow().back() == "wait 2"; }));
    c.Config(TVriskRxConfig{});
    ASSERT_TRUE(spinUntil([&] { return memo.size() == 3; }));
    EXPECT_FALSE(c.Streaming());
    c.Shutdown();
    EXPECT_EQ(memo, (QStringList{"OK", "OK", "Config OK"}));
    EXPECT_EQ(trace, (std::vector<std::string>{"read 1", "stream 6", "stream 6", "wait 6", "stop", "read 2",
                                               "stream 2", "wait 2", "stop", "write 20"}));
    EXPECT_EQ(written.at(0), (std::vector<uint8_t>{0xC6, 0x02, 0xA4, 0x06, 0x28, 0x00, 0x32}));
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
    ASSERT_TRUE(spinUntil([&] { return memo.size() == 1; }));
    EXPECT_EQ(memo[0], QStringLiteral("Error"));
    EXPECT_FALSE(c.Streaming()); // paused: no read
    {
        std::lock_guard lock(m);
        modeAnswer = RxModeAnswerOk;
    }
    c.Retrieve(RxCmdMes, RxMesSize);
    ASSERT_TRUE(spinUntil([&] { return !traceNow().empty() && traceNow().back() == "wait 6"; }));
    c.Stop();
    ASSERT_TRUE(spinUntil([&] { return traceNow().back() == "stop"; }));
    spinFor(20);
    EXPECT_FALSE(c.Streaming());
    // Stop while nothing streams still sends its bytes; a mode command then sends none first.
    c.Stop();
    c.Retrieve(RxCmdSingleByte, RxSingleByteSize);
    ASSERT_TRUE(spinUntil([&] { return memo.size() == 3; }));
    c.Shutdown();
    EXPECT_EQ(trace, (std::vector<std::string>{"read 1", "read 1", "wait 6", "stop", "stop", "read 2", "wait 2",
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
    ASSERT_TRUE(spinUntil([&] { return packets.size() == 2; }));
    c.Finish({});
    ASSERT_TRUE(spinUntil([&] { return traceNow().back() == "stop"; }));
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
        ASSERT_TRUE(spinUntil([&] { return packets.size() == 3; }));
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
    ASSERT_TRUE(spinUntil([&] { return packets.size() == 2 && fileErrors.size() == 2; }));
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
        ASSERT_TRUE(spinUntil([&] { return packets.size() == 1; }));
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
        ASSERT_TRUE(spinUntil([&] { return received.size() >= 10; }));
    }
    // 25 as 4 bytes little-endian, then FA E3 E9 DD B8 37.
    EXPECT_EQ(received.left(10), QByteArray::fromHex("19000000FAE3E9DDB837"));
    EXPECT_EQ(received.left(10), CompareToolMessage(CompareRxKind, mo));
}

// On the simulated receiver through the command layer: the bytes on the line.
class RxControlerSimTest : public RxControlerTest {
protected:
    void TearDown() override {
        ResetCom4ForTests();
        engine.reset();
        RxControlerTest::TearDown();
    }
    void open(recsim::StreamPattern Pattern) {
        ResetCom4ForTests();
        CreateCurrentLogger({VriskRxNr});
        CurrentLogger->SetLoggerType(VriskRxNr);
        SizeIoBuffer(VriskRxNr);
        recsim::PresetOptions preset;
        preset.model = VriskRxNr;
        recsim::EngineOptions options;
        options.streamPattern = Pattern;
        engine = std::make_unique<recsim::Engine>(recsim::MakeRecorder(recsim::Preset::Idle, preset), options);
        ASSERT_TRUE(OpenPortOnSimRecorder(engine, sim, VriskRxNr));
    }
    std::unique_ptr<recsim::Engine> engine;
    SimLink* sim = nullptr;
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
        c.Config(TVriskRxConfig{});
        c.Retrieve(RxCmdSingleByte, RxSingleByteSize);
        ASSERT_TRUE(spinUntil([&] { return packets.size() >= 2; }));
        c.Retrieve(RxCmdMes, RxMesSize);
        ASSERT_TRUE(spinUntil([&] { return !packets.empty() && packets.back().Size == 6; }));
        singles = packets.size() - 1;
        ASSERT_TRUE(spinUntil([&] { return packets.size() >= singles + 3; }));
        c.Finish({});
        ASSERT_TRUE(spinUntil([&] { return !c.Streaming(); }));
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
    const std::vector<uint8_t> sent = sim->SentBytes();
    const std::vector<uint8_t> start{20, U, 0xC6, U, 0x02, U, 0xA4, U, 0x06, U, 0x28, U, 0x00, U, 0x32, U, 2, U};
    ASSERT_GE(sent.size(), start.size() + 6);
    EXPECT_EQ(std::vector<uint8_t>(sent.begin(), sent.begin() + static_cast<long>(start.size())), start);
    // The stream stopped (0x00, 0x00) before command 1; stopped again at the end.
    EXPECT_EQ(std::vector<uint8_t>(sent.begin() + static_cast<long>(start.size()), sent.end()),
              (std::vector<uint8_t>{0, 0, 1, U, 0, 0}));
}

} // namespace
