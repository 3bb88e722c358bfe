/*
 * Lets a thread pause until a deadline while another thread can cut the pause short. Abort latches
 * a signal that wakes waiters and makes later waits return at once until Reset; the aborted flag
 * is separate and survives Reset. One mutex guards the signal and both hooks.
 */
#include "link/Delay.h"

#include "platform/Clock.h"

TDelay Delay;

void TDelay::Wait(uint32_t Ms, bool Force) {
    std::function<bool()> usb;
    {
        std::lock_guard lock(mutex_);
        usb = usbInUse_;
    }
    if (!Force && usb && usb())
        return;
    IClock& clock = Clock();
    std::unique_lock lock(mutex_);
    const int64_t deadline = clock.NowMs() + Ms;
    clock.WaitUntil(lock, cv_, deadline, [this] { return signalled_; });
}

void TDelay::Abort() {
    std::function<void()> hook;
    {
        std::lock_guard lock(mutex_);
        aborted_.store(true);
        signalled_ = true;
        // Copied under the lock but called after it is released, so a hook that uses Delay itself
        // cannot deadlock.
        hook = abortHook_;
    }
    cv_.notify_all();
    if (hook)
        hook();
}

void TDelay::Reset() {
    std::lock_guard lock(mutex_);
    signalled_ = false;
}

bool TDelay::Signalled() const {
    std::lock_guard lock(mutex_);
    return signalled_;
}

void TDelay::SetAbortHook(std::function<void()> Hook) {
    std::lock_guard lock(mutex_);
    abortHook_ = std::move(Hook);
}

void TDelay::SetUsbInUse(std::function<bool()> Query) {
    std::lock_guard lock(mutex_);
    usbInUse_ = std::move(Query);
}

void TDelay::ResetForTests() {
    std::lock_guard lock(mutex_);
    signalled_ = false;
    aborted_.store(false);
    abortHook_ = nullptr;
    usbInUse_ = nullptr;
}
