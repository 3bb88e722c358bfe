/*
 * Hands out a process-wide clock: the installed object, or a steady_clock one while the atomic
 * pointer is null. The pointer is not owned, so an installed clock must stay alive until it is
 * replaced and its users are done.
 */
#include "platform/Clock.h"

#include <atomic>
#include <chrono>

namespace {

class SystemClock final : public IClock {
public:
    int64_t NowMs() override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, int64_t deadlineMs,
                   const std::function<bool()>& stop) override {
        using namespace std::chrono;
        // NowMs() counts from the same steady_clock epoch, so deadlines built from it fit here.
        const auto deadline = steady_clock::time_point(milliseconds(deadlineMs));
        return cv.wait_until(lock, deadline, stop);
    }
};

SystemClock systemClock;
std::atomic<IClock*> installed{nullptr};

} // namespace

IClock& Clock() {
    IClock* c = installed.load();
    return c ? *c : systemClock;
}
void SetClock(IClock* clock) { installed.store(clock); }
void ResetClock() { installed.store(nullptr); }
