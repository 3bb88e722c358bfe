#include "live/Poller.h"

#include "link/Delay.h"
#include "support/EventLoop.h"
#include "support/VirtualClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <mutex>

namespace {

// How long the event loop turns for a poller at most (real time): a safety net only.
constexpr int LiveWaitMs = 60000;

struct Recorder {
    std::mutex m;
    std::vector<int64_t> calls; // virtual ms at each exchange
    std::vector<TPollResult> results;
    bool finished = false;
};

class PollerTest : public ::testing::Test {
protected:
    void TearDown() override { Delay.ResetForTests(); }
};

// Each exchange takes BusyMs of virtual time; the third asks the poller to quit.
std::vector<int64_t> callTimes(TPoller::TPacing Pacing, int64_t BusyMs) {
    VirtualClockScope clock;
    Recorder rec;
    TPoller* self = nullptr;
    TPoller p(
        [&](std::vector<uint8_t>& a) {
            std::lock_guard lock(rec.m);
            rec.calls.push_back(clock.NowMs());
            clock.clock().Advance(BusyMs);
            a = {1, 2};
            if (rec.calls.size() == 3)
                self->Quit();
            return true;
        },
        {Pacing, 1000, true, {}}, [&](const TPollResult& r) { rec.results.push_back(r); },
        [&](bool) { rec.finished = true; });
    self = &p;
    p.Start();
    EXPECT_TRUE(SpinUntil([&] { return rec.finished; }, LiveWaitMs));
    EXPECT_EQ(rec.results.size(), 3u);
    for (const TPollResult& r : rec.results)
        EXPECT_EQ(r.Answer, (std::vector<uint8_t>{1, 2}));
    std::lock_guard lock(rec.m);
    return rec.calls;
}

TEST_F(PollerTest, WindowsWaitTheirPeriodThenPoll) {
    // 1000 wait, 300 busy, 1000 wait: 1000, 2300, 3600.
    EXPECT_EQ(callTimes(TPoller::TPacing::WaitThenPoll, 300), (std::vector<int64_t>{1000, 2300, 3600}));
}

TEST_F(PollerTest, FramesTickFromTheStartAndDropMissedTicks) {
    EXPECT_EQ(callTimes(TPoller::TPacing::TicksFromStart, 0), (std::vector<int64_t>{1000, 2000, 3000}));
    // Busy 1500: the tick at 2000 passes during the first poll and is dropped; 3000, then 5000.
    EXPECT_EQ(callTimes(TPoller::TPacing::TicksFromStart, 1500), (std::vector<int64_t>{1000, 3000, 5000}));
}

TEST_F(PollerTest, PauseHoldsPollingAndStopWakesAPendingRead) {
    VirtualClockScope clock;
    std::atomic<int> calls{0};
    std::atomic<bool> blockNext{false};
    std::mutex m;
    std::condition_variable cv;
    bool released = false;
    // The command layer's abort hook ends a pending read.
    Delay.SetAbortHook([&] {
        std::lock_guard lock(m);
        released = true;
        cv.notify_all();
    });
    int results = 0;
    TPoller p(
        [&](std::vector<uint8_t>&) {
            ++calls;
            if (blockNext) { // a read that only an abort ends
                std::unique_lock lock(m);
                cv.wait(lock, [&] { return released; });
                return false;
            }
            return true;
        },
        {TPoller::TPacing::TicksFromStart, 1000, true, {}}, [&](const TPollResult&) { ++results; });
    p.Start();
    ASSERT_TRUE(SpinUntil([&] { return results >= 2; }, LiveWaitMs));
    p.Pause();
    const int atPause = calls.load();
    // At most the poll already past its pause check still runs (on a loaded machine it may
    // start late); then nothing while paused, however long the loop turns.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const int held = calls.load();
    EXPECT_LE(held, atPause + 1);

    blockNext = true;
    p.Continue();
    ASSERT_TRUE(SpinUntil([&] { return calls.load() > held; }, LiveWaitMs));
    const int before = results;
    p.Stop(); // returns although the read would last an hour
    EXPECT_FALSE(p.Running());
    EXPECT_FALSE(Delay.Aborted());
    // Nothing reaches the GUI after Stop.
    t.restart();
    while (t.elapsed() < 50)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(results, before);
}

} // namespace
