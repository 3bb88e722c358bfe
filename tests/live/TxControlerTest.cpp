// The transmitter test panel's logic: its tables and bytes, the timing of "Measure and
// Transmit" on the virtual clock, the log, the forwarding, and the worker's ownership of the
// port (one exchange at a time, in the order asked; a request cuts a poll).
#include "live/TxControler.h"

#include "PanelTestSupport.h"
#include "conversion/Data.h"
#include "live/CompareTool.h"
#include "recsim/TxTest.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace {

// Record 1, measurement ID n, zero values: 0x80 | (n & 7) << 4 | 1, 0x80 | n >> 3, flags.
std::vector<uint8_t> answerFor(uint16_t n, uint16_t t = 0x0DAC, uint16_t p = 0x03F2) {
    return {uint8_t(t & 0xFF), uint8_t(t >> 8), uint8_t(p & 0xFF), uint8_t(p >> 8),
            uint8_t(0x80 | (n & 7) << 4 | 1), uint8_t(0x80 | (n >> 3)), 0x80, 0x80, 0x80, 0x20};
}

TEST(TxControlerTables, ModesStopAndBytes) {
    // Stop only in the train modes and "Measure and Transmit".
    for (int mode = 0; mode <= 13; ++mode) {
        const bool stop = mode == 2 || mode == 5 || mode == 7 || mode == 9 || mode == 11 || mode == 12;
        EXPECT_EQ(TxStopEnabled(mode), stop) << mode;
        ASSERT_NE(FindTxMode(mode), nullptr) << mode;
    }
    EXPECT_EQ(FindTxMode(14), nullptr);
    EXPECT_EQ(FindTxMode(5)->Caption, QStringLiteral("MO-MES Train"));
    EXPECT_EQ(FindTxMode(5)->Command, 32);
    EXPECT_EQ(FindTxMode(11)->Command, 34);

    // 700 = 0x02BC, 1700 = 0x06A4, 50; a package interval above 255 keeps its low byte.
    EXPECT_EQ(TxConfigBytes(700, 1700, 50), (std::array<uint8_t, 5>{0xBC, 0x02, 0xA4, 0x06, 0x32}));
    EXPECT_EQ(TxConfigBytes(0, 32767, 0x1FF), (std::array<uint8_t, 5>{0, 0, 0xFF, 0x7F, 0xFF}));
    EXPECT_EQ(TxTransmitMesBytes(300), (std::array<uint8_t, 2>{0x2C, 0x01}));
    EXPECT_EQ(TxTransmitMesBytes(65535), (std::array<uint8_t, 2>{0xFF, 0xFF}));
}

TEST(TxControlerTables, TransmitTimeAndCycleWait) {
    struct Case {
        uint16_t pulse, interval;
        int64_t ms;
    };
    const Case cases[] = {
        {0, 0, 1},           // 0.7 -> 1
        {700, 1700, 111},    // 2.4 x 46 + 0.7 = 111.1
        {300, 0, 14},        // 0.3 x 46 + 0.7 = 14.5: the even neighbour
        {310, 0, 15},        // 14.96
        {326, 0, 16},        // 15.696
        {32767, 32767, 3015}, // 65.534 x 46 + 0.7 = 3015.264
    };
    for (const Case& c : cases)
        EXPECT_EQ(TxTransmitTimeMs(c.pulse, c.interval), c.ms) << c.pulse << "/" << c.interval;
    EXPECT_EQ(TxCycleWaitMs(100, 0, 0, 0), 101);
    EXPECT_EQ(TxCycleWaitMs(100, 0, 0, 30), 71);
    EXPECT_EQ(TxCycleWaitMs(700, 700, 1700, 11), 800);
    EXPECT_EQ(TxCycleWaitMs(100, 0, 0, 101), 0);
    EXPECT_EQ(TxCycleWaitMs(100, 0, 0, 150), 0); // overrun: no wait
}

TEST(TxControlerTables, LogLineAndSample) {
    TTxSample s;
    ASSERT_TRUE(DecodeTxAnswer(answerFor(1), s));
    EXPECT_EQ(s.TempCode, 0x0DAC);
    EXPECT_EQ(s.PressCode, 0x03F2);
    EXPECT_FALSE(DecodeTxAnswer(std::vector<uint8_t>(9, 0), s));
    ASSERT_TRUE(DecodeTxAnswer(answerFor(9), s));
    // 9 = 0b1001: byte 0 0x80 | 0x10 | 1 = 0x91, byte 1 0x80 | 1 = 0x81; code 1, ID 9.
    const TDateTime t = EncodeDateTime(2026, 12, 12, 14, 3, 5, 123);
    EXPECT_EQ(TxdLine(3, t, s.Packet), QStringLiteral("3\t2026-12-12 14:03:05\t918180808020\t1\t9\t0\t0"));
    EXPECT_EQ(TxdHeader(), QStringLiteral("#\tDate Time\tData\tRec ID\tMeas ID\tTemp\tPress"));

    TData data;
    data.SetChannelCount(3);
    s.Time = t;
    AddTxSample(data, s);
    AddTxSample(data, s);
    ASSERT_EQ(data.RowCount(), 2);
    EXPECT_EQ(data.GetMeasNr(1), 2u);
    EXPECT_EQ(data.GetChannelValues(0)[0], 9.0);
    EXPECT_EQ(data.GetChannelValues(1)[0], double(0x0DAC));
    EXPECT_EQ(data.GetChannelValues(2)[0], double(0x03F2));
    // More than 5 s.
    EXPECT_FALSE(TxChartRefreshDue(t, t + 5.0 / 86400));
    EXPECT_TRUE(TxChartRefreshDue(t, t + 5.01 / 86400));
}

class TxControlerTest : public PanelWorkerTest {
protected:
    // Polls answer at once (a little real time each, so that virtual seconds do not flood the
    // event loop) unless pollMs asks for virtual time to pass.
    TTxExchanges fakes(VirtualClock* Clock = nullptr) {
        TTxExchanges e;
        fake(e);
        e.ReadAcked = [this, Clock](uint8_t c, uint32_t n, std::vector<uint8_t>& a) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::lock_guard lock(io.m);
            io.trace.push_back("read " + std::to_string(c));
            if (c == TxCmdTransmitEcho) {
                pollTimes.push_back(::Clock().NowMs());
                if (Clock && pollMs > 0)
                    Clock->Advance(pollMs);
                if (n != 10 || failPolls)
                    return false;
                a = answerFor(static_cast<uint16_t>(pollTimes.size()));
                return true;
            }
            a = {modeAnswer};
            return n == 1;
        };
        return e;
    }
    TTxControler::TCallbacks callbacks() {
        return {[this](const QString& t) { memo << t; }, [this](const TTxSample& s) { samples.push_back(s); },
                [this](const QString& t) { fileErrors << t; }};
    }
    std::vector<int64_t> times() {
        std::lock_guard lock(io.m);
        return pollTimes;
    }

    std::vector<int64_t> pollTimes;
    int64_t pollMs = 0;
    uint8_t modeAnswer = TxModeAnswerOk;
    bool failPolls = false;
    std::vector<TTxSample> samples;
};

TEST_F(TxControlerTest, RequestsRunInOrderWithTheirTexts) {
    const QString txd = dir.filePath(QStringLiteral("test.TXD"));
    TTxControler c(fakes(), callbacks(), txd);
    c.ModeCommand(2);
    c.Config(700, 1700, 50);
    c.StopBytes();
    c.TransmitMes(300);
    ASSERT_TRUE(SpinUntil([&] { return memo.size() == 3; }, LiveWaitMs));
    {
        std::lock_guard lock(io.m);
        modeAnswer = 84; // an answer other than 85 is an error
    }
    c.ModeCommand(31);
    ASSERT_TRUE(SpinUntil([&] { return memo.size() == 4; }, LiveWaitMs));
    EXPECT_EQ(memo, (QStringList{"OK", "Config OK", "41 OK", "Error"}));
    std::lock_guard lock(io.m);
    EXPECT_EQ(io.trace, (std::vector<std::string>{"read 2", "write 20", "stop", "write 41", "read 31"}));
    EXPECT_EQ(io.written[0], (std::vector<uint8_t>{0xBC, 0x02, 0xA4, 0x06, 50}));
    EXPECT_EQ(io.written[1], (std::vector<uint8_t>{0x2C, 0x01}));
    EXPECT_FALSE(QFileInfo::exists(txd)); // nothing polled, nothing logged
}

// "Close" does not wait for the worker: what was asked still runs, then the panel hears of
// the end; nothing asked later goes out.
TEST_F(TxControlerTest, FinishRunsWhatWasAskedThenSaysSo) {
    TTxControler c(fakes(), callbacks(), dir.filePath(QStringLiteral("test.TXD")));
    c.ModeCommand(3);
    c.StopBytes();
    bool done = false;
    c.Finish([&] { done = true; });
    c.ModeCommand(31);
    ASSERT_TRUE(SpinUntil([&] { return done; }, LiveWaitMs));
    EXPECT_EQ(memo, QStringList{"OK"});
    std::lock_guard lock(io.m);
    EXPECT_EQ(io.trace, (std::vector<std::string>{"read 3", "stop"}));
}

TEST_F(TxControlerTest, FailedWritesSayFailed) {
    io.writeOk = false;
    TTxControler c(fakes(), callbacks(), dir.filePath(QStringLiteral("test.TXD")));
    c.Config(1, 2, 3);
    c.TransmitMes(1);
    ASSERT_TRUE(SpinUntil([&] { return memo.size() == 2; }, LiveWaitMs));
    EXPECT_EQ(memo, (QStringList{"Failed", "Failed"}));
}

TEST_F(TxControlerTest, PollsEveryIntervalPlusTheTransmitTimeOnTheVirtualClock) {
    struct Case {
        const char* name;
        bool config;
        uint32_t interval;
        int64_t pollMs;
        int64_t gap;
    };
    const Case cases[] = {
        {"no Config: 100 + Round(0.7)", false, 100, 0, 101},
        {"a poll taking 30 ms is inside the cycle", false, 100, 30, 101},
        {"700/1700: 700 + 111", true, 700, 0, 811},
        {"overrun: no wait", false, 100, 150, 150},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        pollTimes.clear();
        memo.clear();
        VirtualClockScope clock;
        pollMs = k.pollMs;
        {
            TTxControler c(fakes(&clock.clock()), callbacks(), dir.filePath(QStringLiteral("test.TXD")));
            if (k.config) {
                c.Config(700, 1700, 50);
                ASSERT_TRUE(SpinUntil([&] { return memo.size() == 1; }, LiveWaitMs));
            }
            c.Start(k.interval);
            ASSERT_TRUE(SpinUntil([&] { return times().size() >= 6; }, LiveWaitMs));
            c.Pause();
        }
        const std::vector<int64_t> t = times();
        for (std::size_t i = 1; i < t.size(); ++i)
            EXPECT_EQ(t[i] - t[i - 1], k.gap) << i;
    }
}

TEST_F(TxControlerTest, StartResetsTheCountAndTheLogGetsItsHeaderOnce) {
    const QString txd = dir.filePath(QStringLiteral("test.TXD"));
    VirtualClockScope clock;
    {
        TTxControler c(fakes(), callbacks(), txd);
        c.Start(100);
        ASSERT_TRUE(SpinUntil([&] { return samples.size() >= 3; }, LiveWaitMs));
        c.Pause();
        Spin(50);
        const std::size_t first = samples.size();
        EXPECT_EQ(c.SentCount(), first);
        c.Start(100);
        EXPECT_EQ(c.SentCount(), 0u);
        ASSERT_TRUE(SpinUntil([&] { return samples.size() >= first + 2; }, LiveWaitMs));
        c.Pause();
        EXPECT_EQ(samples[first].SentCount, 1u);
        EXPECT_EQ(samples[first + 1].SentCount, 2u);
    }
    // A second panel appends to the same log, without a second header.
    {
        TTxControler c(fakes(), callbacks(), txd);
        c.Start(100);
        ASSERT_TRUE(SpinUntil([&] { return samples.size() >= 8; }, LiveWaitMs));
    }
    const QStringList lines = QString::fromLatin1(ReadFileBytes(txd)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 9);
    EXPECT_EQ(lines[0], TxdHeader());
    EXPECT_EQ(lines.filter(QStringLiteral("#\t")).size(), 1);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("1\t")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("2\t")));
    // Each logged packet reached the panel and the comparison tool.
    std::lock_guard lock(io.m);
    EXPECT_EQ(forwarded.size() + 1, static_cast<std::size_t>(lines.size()));
}

TEST_F(TxControlerTest, FailedPollsAddNothingAndTheTimingGoesOn) {
    VirtualClockScope clock;
    failPolls = true;
    {
        TTxControler c(fakes(), callbacks(), dir.filePath(QStringLiteral("test.TXD")));
        c.Start(100);
        ASSERT_TRUE(SpinUntil([&] { return times().size() >= 4; }, LiveWaitMs));
    }
    const std::vector<int64_t> t = times();
    for (std::size_t i = 1; i < t.size(); ++i)
        EXPECT_EQ(t[i] - t[i - 1], 101);
    EXPECT_TRUE(samples.empty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("test.TXD"))));
}

TEST_F(TxControlerTest, AnUnwritableLogIsSaidOnceAndThePanelGoesOn) {
    VirtualClockScope clock;
    TTxControler c(fakes(), callbacks(), dir.filePath(QStringLiteral("no such folder/test.TXD")));
    c.Start(100);
    ASSERT_TRUE(SpinUntil([&] { return samples.size() >= 3; }, LiveWaitMs));
    c.Shutdown();
    ASSERT_EQ(fileErrors.size(), 1);
    EXPECT_TRUE(fileErrors[0].contains(QStringLiteral("no such folder/test.TXD")));
}

// The port has one owner: a request made while a poll waits for its answer cuts that poll
// and runs after it, never inside it.
TEST_F(TxControlerTest, ARequestDuringASlowPollCutsItAndRunsWhole) {
    TTxExchanges e = fakes();
    std::atomic<bool> inPoll{false};
    e.ReadAcked = [&](uint8_t c, uint32_t, std::vector<uint8_t>& a) {
        {
            std::lock_guard lock(io.m);
            io.trace.push_back("begin " + std::to_string(c));
        }
        bool ok = true;
        if (c == TxCmdTransmitEcho) {
            inPoll = true;
            Delay.Wait(600000, true); // the answer that does not come: only the abort ends it
            ok = !Delay.Aborted();
            inPoll = false;
        }
        std::lock_guard lock(io.m);
        io.trace.push_back("end " + std::to_string(c) + (ok ? " ok" : " cut"));
        a = {TxModeAnswerOk};
        return ok && c != TxCmdTransmitEcho;
    };
    TTxControler c(e, callbacks(), dir.filePath(QStringLiteral("test.TXD")));
    c.Start(100);
    ASSERT_TRUE(SpinUntil([&] { return inPoll.load(); }, LiveWaitMs));
    c.ModeCommand(37);
    ASSERT_TRUE(SpinUntil([&] { return memo.size() == 1; }, LiveWaitMs));
    EXPECT_EQ(memo[0], QStringLiteral("OK"));
    c.Pause();
    c.Shutdown();
    std::lock_guard lock(io.m);
    ASSERT_GE(io.trace.size(), 4u);
    EXPECT_EQ(io.trace[0], "begin 40");
    EXPECT_EQ(io.trace[1], "end 40 cut");
    EXPECT_EQ(io.trace[2], "begin 37");
    EXPECT_EQ(io.trace[3], "end 37 ok");
    // Exchanges never overlap: every begin is followed by its own end.
    for (std::size_t i = 0; i + 1 < io.trace.size(); i += 2)
        EXPECT_EQ(io.trace[i].substr(6), io.trace[i + 1].substr(4, io.trace[i].size() - 6));
}

// Forwarding to a running comparison tool: 85, then the packet, one message per packet.
TEST_F(TxControlerTest, ForwardsToTheComparisonToolWhenItRuns) {
    QLocalServer::removeServer(CompareToolServerName());
    VirtualClockScope clock;
    TTxExchanges e = fakes();
    e.Forward = TTxExchanges::Standard().Forward;
    {
        // No tool: the packets are logged and shown all the same.
        TTxControler c(e, callbacks(), dir.filePath(QStringLiteral("test.TXD")));
        c.Start(100);
        ASSERT_TRUE(SpinUntil([&] { return samples.size() >= 2; }, LiveWaitMs));
    }
    samples.clear();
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
        TTxControler c(e, callbacks(), dir.filePath(QStringLiteral("test.TXD")));
        c.Start(100);
        ASSERT_TRUE(SpinUntil([&] { return received.size() >= 20; }, LiveWaitMs));
        c.Pause();
    }
    Spin(100);
    ASSERT_GE(received.size(), 20);
    // The first packet of the run: ID = its poll's number.
    const TTxSample& s = samples.at(0);
    EXPECT_EQ(received.left(10), CompareToolMessage(85, s.Packet.Raw));
    EXPECT_EQ(received.mid(10, 10), CompareToolMessage(85, samples.at(1).Packet.Raw));
}

// On the simulator through the command layer: the bytes each request puts on the line.
class TxControlerSimTest : public TxControlerTest {
protected:
    PanelSimRecorder rec;
};

TEST_F(TxControlerSimTest, ExchangesOnTheTransmitter) {
    VirtualClockScope clock;
    ASSERT_TRUE(rec.open(VriskTxNr));
    const uint8_t U = 0x55;
    {
        TTxControler c(TTxExchanges::Standard(), callbacks(), dir.filePath(QStringLiteral("test.TXD")));
        c.ModeCommand(32);
        c.StopBytes();
        c.Config(700, 1700, 50);
        c.TransmitMes(300);
        ASSERT_TRUE(SpinUntil([&] { return memo.size() == 3; }, LiveWaitMs));
        EXPECT_EQ(memo, (QStringList{"OK", "Config OK", "41 OK"}));
        EXPECT_FALSE(rec.engine->State().tx.train); // the Stop bytes ended it
        EXPECT_EQ(rec.sim->SentBytes(), (std::vector<uint8_t>{32, U, 0, 0,                        // mode, Stop
                                                          20, U, 0xBC, U, 0x02, U, 0xA4, U, 0x06, U, 50, U, // Config
                                                          41, U, 0x2C, U, 0x01, U}));         // 300 packets
        const auto config = recsim::TxConfigOf(rec.engine->State());
        ASSERT_TRUE(config);
        EXPECT_EQ(config->pulse, 700);
        EXPECT_EQ(recsim::TxTransmitCountOf(rec.engine->State()), std::optional<uint16_t>(300));

        // Measure and Transmit after Config: the packets the transmitter sent, IDs rising.
        c.Start(100);
        ASSERT_TRUE(SpinUntil([&] { return samples.size() >= 3; }, LiveWaitMs));
        c.Pause();
    }
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(samples[i].SentCount, i + 1);
        EXPECT_EQ(samples[i].Packet.Value1, i + 1);
        EXPECT_EQ(samples[i].Packet.Code, 1);
    }
    ASSERT_GE(rec.engine->State().tx.sent.size(), 3u);
    EXPECT_EQ(samples[0].Packet.Raw, rec.engine->State().tx.sent[0]);
}

// The transmitter that does not answer: the texts of a failure, and a poll that gets no
// answer adds nothing.
TEST_F(TxControlerSimTest, MissingAnswersOnTheTransmitter) {
    VirtualClockScope clock;
    ASSERT_TRUE(rec.open(VriskTxNr, {},
                         {recsim::Fault{recsim::FaultKind::ShortReply, 2, 1, 0},
                          recsim::Fault{recsim::FaultKind::Silence, 20, 1, 3}, // Config's third byte
                          recsim::Fault{recsim::FaultKind::Silence, 41, 1, 0},
                          recsim::Fault{recsim::FaultKind::ShortReply, 40, 1, 0}})); // echo, no data
    {
        TTxControler c(TTxExchanges::Standard(), callbacks(), dir.filePath(QStringLiteral("test.TXD")));
        c.ModeCommand(2);
        c.Config(700, 1700, 50);
        ASSERT_TRUE(SpinUntil([&] { return memo.size() == 2; }, LiveWaitMs));
        // The recorder is deaf for a while after a silence.
        clock.clock().Advance(rec.engine->Options().innerTimeoutMs + 1);
        c.TransmitMes(5);
        ASSERT_TRUE(SpinUntil([&] { return memo.size() == 3; }, LiveWaitMs));
        EXPECT_EQ(memo, (QStringList{"Error", "Failed", "Failed"}));
        clock.clock().Advance(rec.engine->Options().innerTimeoutMs + 1);
        c.Start(100);
        ASSERT_TRUE(SpinUntil([&] { return samples.size() >= 2; }, LiveWaitMs));
        c.Pause();
    }
    // The first poll went unanswered: the count starts with the second; no pattern was set, so
    // the transmitter sent nothing of its own.
    EXPECT_EQ(samples[0].SentCount, 1u);
    EXPECT_EQ(samples[1].SentCount, 2u);
    EXPECT_TRUE(rec.engine->State().tx.sent.empty());
}

// The virtual clock, which once calls Hook from inside a wait (the waiter's lock given back
// meanwhile) when Hook says it is time: a request made at that moment of an exchange.
class HookedClock final : public IClock {
public:
    std::function<bool()> Hook; // true: it did what it waited for

    HookedClock() { SetClock(this); }
    ~HookedClock() override { SetClock(&scope_.clock()); }
    int64_t NowMs() override { return scope_.NowMs(); }
    bool WaitUntil(std::unique_lock<std::mutex>& Lock, std::condition_variable& Cv, int64_t DeadlineMs,
                   const std::function<bool()>& Stop) override {
        if (Hook && !fired_.load()) {
            Lock.unlock();
            const bool done = !fired_.load() && Hook();
            Lock.lock();
            if (done) {
                fired_ = true;
                if (Stop && Stop())
                    return true;
            }
        }
        return scope_.clock().WaitUntil(Lock, Cv, DeadlineMs, Stop);
    }
    bool Fired() const { return fired_.load(); }

private:
    VirtualClockScope scope_;
    std::atomic<bool> fired_{false};
};

// A mode command asked for while a poll waits for the rest of its answer: the rest goes by
// before the command, whose echo then comes whole. The wait for it is bounded: an answer that
// never comes holds the command up no longer than the poll's answer time (echo 2000 + 20 ms,
// ten bytes 2000 + 10 * 20 ms) and one second more.
TEST_F(TxControlerSimTest, AModeCommandDuringAStalledPollGetsItsOwnEcho) {
    const uint8_t U = 0x55;
    struct Case {
        const char* name;
        recsim::Fault fault;  // on the first poll, from its third data byte
        int64_t restDueMs;    // after the poll's "U": when the rest of its answer is on the line
    };
    const Case cases[] = {
        {"stalled 1500 ms", recsim::Fault{recsim::FaultKind::Delay, 40, 1, 3, 1500}, 1500},
        {"never", recsim::Fault{recsim::FaultKind::Silence, 40, 1, 3}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        memo.clear();
        samples.clear();
        HookedClock clock;
        ASSERT_TRUE(rec.open(VriskTxNr, {}, {k.fault}));
        {
            TTxControler c(TTxExchanges::Standard(), callbacks(), dir.filePath(QStringLiteral("test.TXD")));
            // Once the poll has acknowledged its echo and waits for its data.
            clock.Hook = [&] {
                if (rec.sim->SentBytes() != std::vector<uint8_t>{TxCmdTransmitEcho, U})
                    return false;
                c.ModeCommand(37);
                return true;
            };
            c.Start(100);
            ASSERT_TRUE(SpinUntil([&] { return !memo.isEmpty(); }, LiveWaitMs));
            c.Pause();
            EXPECT_TRUE(clock.Fired());
            EXPECT_EQ(memo.at(0), QStringLiteral("OK"));
        }
        EXPECT_EQ(rec.engine->State().tx.lastMode, 37);
        const auto sent = rec.sim->SentBytesTimed();
        ASSERT_GE(sent.size(), 4u);
        EXPECT_EQ((std::vector<uint8_t>{sent[0].second, sent[1].second, sent[2].second, sent[3].second}),
                  (std::vector<uint8_t>{TxCmdTransmitEcho, U, 37, U}));
        const int64_t afterAck = sent[2].first - sent[1].first;
        EXPECT_GE(afterAck, k.restDueMs);
        EXPECT_LE(afterAck, 2020 + 2200 + 1000);
        // The poll that was cut counted nothing: the first sample is the first whole poll after it.
        if (!samples.empty())
            EXPECT_EQ(samples[0].SentCount, 1u);
    }
}

} // namespace
