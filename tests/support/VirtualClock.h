#pragma once
// Virtual time for link tests. A wait that nothing ends early jumps the clock to its deadline,
// so a test of seconds of protocol pauses runs in microseconds and its gaps are exact.
// Installing it also points Now() at a fixed base date plus the virtual milliseconds.
#include "platform/Clock.h"
#include "platform/DateTime.h"

#include <atomic>
#include <cstdint>

class VirtualClock final : public IClock {
public:
    explicit VirtualClock(int64_t StartMs = 0) : now_(StartMs) {}

    int64_t NowMs() override { return now_.load(); }
    // Returns at once: stop() true ends it without moving time, else time jumps to the deadline.
    bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, int64_t deadlineMs,
                   const std::function<bool()>& stop) override;

    void Advance(int64_t Ms);
    // Moves time forward to Ms; never backward.
    void AdvanceTo(int64_t Ms);

    // Calendar time of virtual 0 ms.
    static TDateTime BaseDate();

private:
    std::atomic<int64_t> now_;
};

// Installs a VirtualClock as the program clock and as Now() for its lifetime.
class VirtualClockScope {
public:
    explicit VirtualClockScope(int64_t StartMs = 0);
    ~VirtualClockScope();
    VirtualClockScope(const VirtualClockScope&) = delete;
    VirtualClockScope& operator=(const VirtualClockScope&) = delete;

    VirtualClock& clock() { return clock_; }
    int64_t NowMs() { return clock_.NowMs(); }

private:
    VirtualClock clock_;
};
