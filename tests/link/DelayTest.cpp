#include "link/Delay.h"

#include "support/VirtualClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace {

class DelayTest : public ::testing::Test {
protected:
    void SetUp() override { Delay.ResetForTests(); }
    void TearDown() override { Delay.ResetForTests(); }
};

TEST_F(DelayTest, AbortEndsRunningAndLaterWaitsUntilResetWhichLeavesAborted) {
    int hookCalls = 0;
    Delay.SetAbortHook([&] { ++hookCalls; });

    // System clock: a ten-minute wait on a worker must end as soon as the GUI thread aborts.
    auto waiter = std::async(std::launch::async, [] { Delay.Wait(600000); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Delay.Abort();
    ASSERT_EQ(waiter.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(hookCalls, 1);
    EXPECT_TRUE(Delay.Aborted());

    VirtualClockScope time(1000);
    Delay.Wait(700, true); // even a forced wait ends at once while aborted
    EXPECT_EQ(time.NowMs(), 1000);

    Delay.Reset();
    EXPECT_TRUE(Delay.Aborted()); // the operations clear it themselves
    EXPECT_FALSE(Delay.Signalled());
    Delay.Wait(700);
    EXPECT_EQ(time.NowMs(), 1700);
}

TEST_F(DelayTest, UsbSkipsUnforcedWaitsOnly) {
    VirtualClockScope time;
    bool usb = false;
    Delay.SetUsbInUse([&] { return usb; });

    Delay.Wait(100);
    EXPECT_EQ(time.NowMs(), 100);
    usb = true;
    Delay.Wait(100);
    EXPECT_EQ(time.NowMs(), 100);
    Delay.Wait(2400, true); // the data delay of a read is kept on USB
    EXPECT_EQ(time.NowMs(), 2500);
}

} // namespace
