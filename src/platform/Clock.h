#pragma once
// Monotonic time and timed waits, replaceable so that link tests run on virtual time.
// The system clock really waits; a virtual clock (tests) jumps to the deadline when nothing
// can wake the waiter earlier.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

class IClock {
public:
    virtual ~IClock() = default;
    // Milliseconds on a monotonic scale.
    virtual int64_t NowMs() = 0;
    // Waits on cv (lock held on entry and exit) until stop() is true or NowMs() reaches
    // deadlineMs; returns stop().
    virtual bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, int64_t deadlineMs,
                           const std::function<bool()>& stop) = 0;
};

// The clock in use: the system clock unless a test installed another.
IClock& Clock();
void SetClock(IClock* clock);
void ResetClock();
