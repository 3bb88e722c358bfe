/*
 * Repeats an exchange on a thread of its own and hands the results to the GUI thread one at a
 * time. run() does the prologue, then paces, polls, posts the result and waits until it was
 * handled. Quit() lets the running cycle end and has the end reported; Stop() drops what is
 * queued, aborts the delay and joins. The flags are atomic, while mutex_ guards resultWaiting_ and
 * goes with cv_.
 */
#include "live/Poller.h"

#include "link/Delay.h"
#include "operations/WorkerWindow.h"
#include "platform/Clock.h"

#include <utility>

TPoller::TPoller(TExchange Exchange, TOptions Options, std::function<void(const TPollResult&)> OnResult,
                 std::function<void(bool)> OnFinished)
    : exchange_(std::move(Exchange)), options_(Options), onResult_(std::move(OnResult)),
      onFinished_(std::move(OnFinished)) {}

TPoller::~TPoller() {
    Stop();
}

void TPoller::Start() {
    if (worker_.joinable())
        return;
    quit_ = false;
    stop_ = false;
    running_ = true;
    worker_ = std::thread([this] { run(); });
}

void TPoller::Quit() {
    quit_ = true;
    // The lock is needed although quit_ is atomic: without it the notification could fall between
    // the worker's test and its sleep and be lost.
    std::lock_guard lock(mutex_);
    cv_.notify_all();
}

void TPoller::Pause() {
    paused_ = true;
}

void TPoller::Continue() {
    paused_ = false;
    std::lock_guard lock(mutex_);
    cv_.notify_all();
}

void TPoller::Stop() {
    alive_->store(false);
    if (!worker_.joinable())
        return;
    stop_ = true;
    quit_ = true;
    {
        std::lock_guard lock(mutex_);
        cv_.notify_all();
    }
    // After stop_ is set, so that the worker, once woken, finds it and leaves.
    Delay.Abort();
    worker_.join();
    Delay.Reset();
    Delay.SetAborted(false);
    running_ = false;
}

void TPoller::run() {
    const auto alive = alive_;
    const auto post = [alive](std::function<void()> f) {
        OnGuiThread([alive, f = std::move(f)] {
            if (alive->load())
                f();
        });
    };
    if (options_.Prologue && !options_.Prologue()) {
        running_ = false;
        if (!stop_ && onFinished_)
            post([this] { onFinished_(false); });
        return;
    }
    const int64_t start = Clock().NowMs();
    int64_t tick = 0;
    while (!quit_) {
        if (paused_) {
            std::unique_lock lock(mutex_);
            cv_.wait(lock, [this] { return !paused_ || quit_; });
            if (quit_)
                break;
            // With a period of 1000 ms and a resume 5300 ms after the start, tick becomes 5; the
            // step below makes it 6, and the next poll falls at 6000.
            if (options_.Pacing == TPacing::TicksFromStart) // the ticks go on from now
                tick = (Clock().NowMs() - start) / std::max<int64_t>(1, options_.PeriodMs);
        }
        if (options_.Pacing == TPacing::WaitThenPoll) {
            Delay.Wait(options_.PeriodMs, options_.ForceWait);
        } else {
            const int64_t period = std::max<int64_t>(1, options_.PeriodMs);
            const int64_t now = Clock().NowMs();
            ++tick;
            // Example with a period of 1000: tick 3 is next but 4500 ms have passed, so tick
            // becomes 5 and the wait is 500 ms; ticks 3 and 4 are dropped.
            if (start + tick * period < now) // missed while polling: dropped
                tick = (now - start) / period + 1;
            Delay.Wait(static_cast<uint32_t>(start + tick * period - now), true);
        }
        if (stop_)
            break;
        // Paused during the wait: no poll now, the top of the loop waits for Continue().
        if (paused_)
            continue;
        TPollResult r;
        r.Ok = exchange_(r.Answer);
        r.PcTime = Now();
        if (stop_)
            break;
        {
            std::lock_guard lock(mutex_);
            resultWaiting_ = true;
        }
        post([this, alive, r = std::move(r)] {
            onResult_(r);
            if (!alive->load()) // OnResult stopped the poller: it may be gone
                return;
            {
                std::lock_guard lock(mutex_);
                resultWaiting_ = false;
            }
            cv_.notify_all();
        });
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return !resultWaiting_ || stop_; });
    }
    running_ = false;
    if (!stop_ && onFinished_)
        post([this] { onFinished_(true); });
}
