#pragma once
// The exchange of an online window or frame, on a thread of its own. The worker only waits,
// exchanges and queues each result (ok, PC time, answer bytes) to the GUI thread, which
// converts, writes and shows it; the GUI thread never waits on the link.
//
// At most one result waits for the GUI thread: the worker polls again only once the last one
// was taken. A link that answers faster than the window draws would otherwise bury the user's
// "Quit", the repaints and the timers under queued results.
//
// Pacing: a window waits its period, then polls; a frame ticks every period from its start,
// dropping the ticks a slow poll missed. Waits run on TDelay (the platform clock), so Stop
// wakes them and a pending read at once.
#include "platform/DateTime.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct TPollResult {
    bool Ok = false;
    TDateTime PcTime = 0;
    std::vector<uint8_t> Answer;
};

class TPoller {
public:
    enum class TPacing { WaitThenPoll, TicksFromStart };
    // One exchange on the worker thread; fills Answer on success.
    using TExchange = std::function<bool(std::vector<uint8_t>& Answer)>;

    struct TOptions {
        TPacing Pacing = TPacing::WaitThenPoll;
        uint32_t PeriodMs = 1000;
        bool ForceWait = false; // also wait on a USB link (TicksFromStart always does)
        // Run once on the worker before the first wait (the RAM clear); false ends the worker
        // at once and OnFinished gets false.
        std::function<bool()> Prologue;
    };

    // OnResult and OnFinished run on the GUI thread (queued), never after Stop returned.
    // OnFinished gets false when the prologue failed.
    TPoller(TExchange Exchange, TOptions Options, std::function<void(const TPollResult&)> OnResult,
            std::function<void(bool)> OnFinished = {});
    ~TPoller();
    TPoller(const TPoller&) = delete;
    TPoller& operator=(const TPoller&) = delete;

    void Start();
    // "Quit": the running cycle ends, then the worker; OnFinished follows the last result.
    void Quit();
    // "Pause": no poll after the running one until Continue.
    void Pause();
    void Continue();
    bool Paused() const { return paused_.load(); }
    // "Exit", or the window or program closing: wakes a wait and a pending read, joins the
    // worker and leaves the delay as it was before. Results not yet handled are dropped.
    void Stop();
    bool Running() const { return running_.load(); }

private:
    void run();

    TExchange exchange_;
    TOptions options_;
    std::function<void(const TPollResult&)> onResult_;
    std::function<void(bool)> onFinished_;
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::atomic<bool> quit_{false};
    std::atomic<bool> stop_{false};
    std::atomic<bool> paused_{false};
    std::atomic<bool> running_{false};
    bool resultWaiting_ = false; // under mutex_: posted, not yet taken by the GUI thread
    // Cleared by Stop: queued calls that arrive later do nothing.
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};
