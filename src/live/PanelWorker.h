#pragma once
// The worker behind an acoustic test panel (transmitter, receiver): the one owner of the port
// while the panel is open.
//
// Every exchange of the panel runs on the worker, in the order the panel asked for it; answers
// go back to the GUI thread as queued calls carrying values. Between requests the worker runs
// its own activity (the transmitter's polls, the receiver's stream reads). A request, a pause or
// the end cuts an exchange of that activity under way (Delay.Abort()); the worker lets Delay wait
// again before each exchange. The recorder does not know its answer was cut: before the next
// exchange the worker lets the rest of it go by (TPanelExchanges::Settle), so that it cannot
// spoil the next echo.
#include "platform/TextFile.h"

#include <QString>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

// The exchanges of a panel, replaceable for tests. They run on the worker.
struct TPanelExchanges {
    // An acknowledged read of Count bytes (from the first) into Answer.
    std::function<bool(uint8_t, uint32_t, std::vector<uint8_t>&)> ReadAcked;
    // An acknowledged write of Data (one echo per byte).
    std::function<bool(uint8_t, std::span<const uint8_t>)> WriteAcked;
    // 0x00, read 1 byte, 0x00, read 2 bytes; the answers do not matter.
    std::function<void()> StopBytes;
    // Forwards a packet to the comparison tool when it runs.
    std::function<void(const std::array<uint8_t, 6>&)> Forward;
    // After a cut exchange: drops what the recorder still sends of its answer, then purges.
    // Reads until UntilMs (platform clock; when the answer was due at the latest), then on
    // until the line has been quiet for PanelSettleQuietMs, never past UntilMs +
    // PanelSettleMaxOverMs. Empty: nothing to wait for (a fake port).
    std::function<void(int64_t UntilMs)> Settle;
    // The command layer, and the comparison tool with Kind.
    static TPanelExchanges Standard(uint32_t Kind);
};

// A panel's file Name under the program's folder: an existing one in any case of its name, else
// the name as given.
QString PanelFilePath(const QString& Name);

// How long the line must be quiet after a cut answer's last byte before the next exchange, and
// how far past its due time a cut answer is waited for at most.
inline constexpr int PanelSettleQuietMs = 100;
inline constexpr int PanelSettleMaxOverMs = 1000;

// A mode command's answer: one byte, "U" (85).
inline constexpr uint8_t PanelModeAnswerOk = 85;

// A log a panel appends to: opened on the first line, its header when the file is new; the
// first failure is said once, later lines are dropped.
struct TPanelLog {
    QString Path;
    QString Header;
    TextWriter File;
    bool Failed = false;
};

class TPanelWorker {
public:
    // Both run on the GUI thread, never after the worker is gone.
    TPanelWorker(std::function<void(const QString&)> Memo, std::function<void(const QString&)> FileError);
    virtual ~TPanelWorker();
    TPanelWorker(const TPanelWorker&) = delete;
    TPanelWorker& operator=(const TPanelWorker&) = delete;

    // Ends the worker without waiting for it: requests already made still run (then what the
    // panel does at its end), an exchange of the activity under way is cut; Done runs on the
    // GUI thread once the worker has ended (unless Shutdown came first). Later requests are
    // dropped.
    void Finish(std::function<void()> Done);
    // Ends and joins the worker, then closes the logs; nothing more reaches the panel. The owner
    // calls it in its destructor (the worker calls its virtuals).
    void Shutdown();

protected:
    // Starts the worker: the last step of the owner's constructor. Settle: the owner's
    // exchanges' (TPanelExchanges::Settle).
    void startWorker(std::function<void(int64_t)> Settle);
    // Queues a request; it cuts an exchange of the activity under way.
    void request(std::function<void()> Job);
    // Runs F on the GUI thread unless the worker is shut down by then.
    void post(std::function<void()> F);
    void postMemo(const QString& Text);
    void postFileError(const QString& Text);
    // An acknowledged one-byte read answered by "U", and the memo's "OK" or "Error".
    bool modeCommand(const TPanelExchanges& Exchanges, uint8_t Command);
    // Appends Line to Log (see TPanelLog).
    void appendLine(TPanelLog& Log, const QString& Line);
    // Under the lock: cuts an exchange of the activity under way.
    void cutLocked();
    // Wakes the worker (after a change made under the lock).
    void wake() { cv_.notify_all(); }
    // Waits up to AtMs on the platform clock, or until a request, the end or Stop() holds.
    void waitUntil(std::unique_lock<std::mutex>& Lock, int64_t AtMs, const std::function<bool()>& Stopped);
    bool terminating() const { return terminate_; } // under the lock
    bool requestsWaiting() const { return !jobs_.empty(); } // under the lock

    // Under the lock: whether the activity runs now.
    virtual bool activeLocked() const = 0;
    // One step of the activity, entered and left with Lock held. The exchange goes between
    // beginExchange and endExchange (which take and give back the lock). AnswerMs: how long its
    // answer may take from its start; when the exchange is cut, the next one waits for the rest
    // of it (Settle) no longer than that. 0: nothing to wait for (a stream the Stop bytes end).
    virtual void activity(std::unique_lock<std::mutex>& Lock) = 0;
    // Under the lock, once, when the end is asked for; returns what the panel does last (runs
    // after the requests already made), or nothing.
    virtual std::function<void()> endingLocked() { return {}; }
    // After the worker has ended.
    virtual void closeLogs() {}
    void beginExchange(std::unique_lock<std::mutex>& Lock, int64_t AnswerMs = 0);
    void endExchange(std::unique_lock<std::mutex>& Lock);

    // Guards the owner's shared state too.
    mutable std::mutex mutex_;

private:
    void run();
    void endLocked(std::function<void()> Done);
    static void resetDelay();
    // Under the lock: lets a cut answer go by (see TPanelExchanges::Settle); whether it waited.
    bool settleLocked(std::unique_lock<std::mutex>& Lock);

    std::function<void(const QString&)> memo_;
    std::function<void(const QString&)> fileError_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> jobs_;
    bool terminate_ = false;
    bool inExchange_ = false;
    bool cut_ = false;             // the exchange under way was cut
    int64_t answerEndMs_ = 0;      // when the answer of the exchange under way is due at the latest
    int64_t settleUntilMs_ = -1;   // >= 0: a cut answer may still come until then
    std::function<void(int64_t)> settle_;
    std::function<void()> finished_;
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    std::thread worker_;
};
