/*
 * Supplies time that moves only when told to or when a wait jumps it to its deadline. The scope
 * installs one such clock and derives Now() from it, so both advance together.
 */
#include "support/VirtualClock.h"

bool VirtualClock::WaitUntil(std::unique_lock<std::mutex>&, std::condition_variable&, int64_t deadlineMs,
                             const std::function<bool()>& stop) {
    if (stop && stop())
        return true;
    AdvanceTo(deadlineMs);
    return stop ? stop() : false;
}

void VirtualClock::Advance(int64_t Ms) {
    if (Ms > 0)
        now_.fetch_add(Ms);
}

void VirtualClock::AdvanceTo(int64_t Ms) {
    int64_t cur = now_.load();
    // A failed exchange reloads cur, so the loop also ends when another thread has moved time past
    // Ms.
    while (cur < Ms && !now_.compare_exchange_weak(cur, Ms)) {
    }
}

TDateTime VirtualClock::BaseDate() { return EncodeDateTime(2024, 3, 15, 10, 0, 0, 0); }

// Now() counts in days: 43200000 virtual ms add 0.5, giving 22:00 on the base date.
VirtualClockScope::VirtualClockScope(int64_t StartMs) : clock_(StartMs) {
    SetClock(&clock_);
    const TDateTime base = VirtualClock::BaseDate();
    SetNowFunction([this, base] { return base + static_cast<double>(clock_.NowMs()) / 86400000.0; });
}

VirtualClockScope::~VirtualClockScope() {
    ResetNowFunction();
    ResetClock();
}
