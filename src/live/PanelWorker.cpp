/*
 * Runs a panel's port exchanges on one thread and sends their outcomes to the GUI thread. run()
 * serves, in this order, the rest of a cut answer, the queued requests, the end, and one step of
 * the owner's activity. mutex_ guards the queue and the flags and is released while a request or
 * the settling runs. A request or the end aborts the activity's exchange through Delay, which
 * therefore has to be reset before the next exchange. The standard exchanges over Form2 are put
 * together here too.
 */
#include "live/PanelWorker.h"

#include "link/Com4.h"
#include "link/Delay.h"
#include "live/CompareTool.h"
#include "live/OnlineLink.h"
#include "operations/WorkerWindow.h"
#include "core/VornUtils.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"

#include <QFileInfo>
#include <algorithm>
#include <utility>

QString PanelFilePath(const QString& Name) {
    const QString path = AppPaths::filePath(Name);
    const QString existing = TQvFile::FindExisting(path);
    return existing.isEmpty() ? path : existing;
}

TPanelExchanges TPanelExchanges::Standard(uint32_t Kind) {
    TPanelExchanges e;
    e.ReadAcked = OnlineReadAcked;
    e.WriteAcked = [](uint8_t Cmd, std::span<const uint8_t> Data) {
        // The data goes in from index 1, so the buffer needs one byte more than Data holds.
        if (Form2.IoBuffer.size() < Data.size() + 1)
            Form2.IoBuffer.resize(Data.size() + 1, 0);
        std::copy(Data.begin(), Data.end(), Form2.IoBuffer.begin() + 1);
        return ::WriteAcked(Cmd, static_cast<uint32_t>(Data.size()), 0);
    };
    e.StopBytes = [] {
        const uint8_t zero[1] = {0};
        uint8_t answer[2] = {0, 0};
        Form2.WriteBytes(zero);
        Form2.ReadBytes(answer, 1);
        Form2.WriteBytes(zero);
        Form2.ReadBytes(answer, 2);
    };
    e.Settle = [](int64_t UntilMs) {
        // The answer may come any time until it is due, and stall between its bytes: wait that
        // long, then on while bytes still come.
        ILink* link = Form2.ActiveLink();
        const int64_t lastMs = UntilMs + PanelSettleMaxOverMs;
        uint8_t drop[64];
        while (link) {
            const int64_t now = Clock().NowMs();
            // With UntilMs 5000 and lastMs 6000: at 4700 the wait is 300 ms, at 4950 it is the
            // quiet time of 100, at 5950 only the 50 left, and at 6000 the loop ends.
            const int64_t wait = std::min(std::max(UntilMs - now, int64_t{PanelSettleQuietMs}), lastMs - now);
            if (wait <= 0)
                break;
            const int ms = static_cast<int>(wait);
            if (link->Read(drop, ms, ms) == 0) // quiet for the whole wait
                break;
        }
        Form2.Purge();
    };
    e.Forward = [Kind](const std::array<uint8_t, 6>& Packet) {
        // Looked for per packet: the tool may start or end while the panel runs.
        const TCompareTool tool;
        tool.Forward(Kind, Packet);
    };
    return e;
}

TPanelWorker::TPanelWorker(std::function<void(const QString&)> Memo, std::function<void(const QString&)> FileError)
    : memo_(std::move(Memo)), fileError_(std::move(FileError)) {}

TPanelWorker::~TPanelWorker() {
    Shutdown();
}

void TPanelWorker::startWorker(std::function<void(int64_t)> Settle) {
    settle_ = std::move(Settle);
    worker_ = std::thread([this] { run(); });
}

void TPanelWorker::Shutdown() {
    // Cleared before anything else: calls already queued to the GUI thread then do nothing, and
    // settleLocked() skips its wait, which the joining thread would have to sit through.
    alive_->store(false);
    if (!worker_.joinable())
        return;
    {
        std::lock_guard lock(mutex_);
        endLocked({});
    }
    worker_.join();
    // Ending may have left Delay aborted; the next user of the port needs it waiting again.
    resetDelay();
    closeLogs();
}

void TPanelWorker::Finish(std::function<void()> Done) {
    std::lock_guard lock(mutex_);
    endLocked(std::move(Done));
}

void TPanelWorker::endLocked(std::function<void()> Done) {
    // The first request to end stands; a second one is ignored together with its Done.
    if (terminate_)
        return;
    terminate_ = true;
    finished_ = std::move(Done);
    // Queued behind the requests already made. run() empties the queue before it looks at
    // terminate_, so this still runs, as the last job.
    if (std::function<void()> last = endingLocked())
        jobs_.push_back(std::move(last));
    cutLocked();
    cv_.notify_all();
}

void TPanelWorker::resetDelay() {
    Delay.Reset();
    Delay.SetAborted(false);
}

void TPanelWorker::cutLocked() {
    // run() starts a job without beginExchange(), so a new request does not cut one already
    // running; both are served in turn.
    if (inExchange_) {
        cut_ = true;
        Delay.Abort();
    }
}

void TPanelWorker::post(std::function<void()> F) {
    // The queued call holds its own share of the flag, so it can test it even when the worker
    // object is gone.
    const auto alive = alive_;
    OnGuiThread([alive, F = std::move(F)] {
        if (alive->load())
            F();
    });
}

void TPanelWorker::postMemo(const QString& Text) {
    post([this, Text] {
        if (memo_)
            memo_(Text);
    });
}

void TPanelWorker::postFileError(const QString& Text) {
    post([this, Text] {
        if (fileError_)
            fileError_(Text);
    });
}

void TPanelWorker::request(std::function<void()> Job) {
    std::lock_guard lock(mutex_);
    if (terminate_)
        return;
    jobs_.push_back(std::move(Job));
    // The port is the request's now: an exchange under way ends failed and counts nothing.
    cutLocked();
    cv_.notify_all();
}

bool TPanelWorker::modeCommand(const TPanelExchanges& Exchanges, uint8_t Command) {
    std::vector<uint8_t> a;
    const bool ok = Exchanges.ReadAcked(Command, 1, a) && a.size() == 1 && a[0] == PanelModeAnswerOk;
    postMemo(ok ? QStringLiteral("OK") : QStringLiteral("Error"));
    return ok;
}

void TPanelWorker::appendLine(TPanelLog& Log, const QString& Line) {
    if (Log.Failed)
        return;
    bool ok = true;
    if (!Log.File.isOpen()) {
        // Asked before opening, because opening for append creates the file and it would no longer
        // look new.
        const bool fresh = !QFileInfo::exists(Log.Path);
        ok = Log.File.open(Log.Path, TextWriter::Mode::Append);
        if (ok && fresh && !Log.Header.isEmpty())
            Log.File.writeLine(Log.Header);
    }
    if (ok) {
        Log.File.writeLine(Line);
        // Flushed line by line, so a write error shows at the line that met it.
        ok = Log.File.flush();
    }
    if (!ok) {
        Log.Failed = true;
        postFileError(Log.Path + QStringLiteral(": ") + Log.File.errorText());
    }
}

void TPanelWorker::waitUntil(std::unique_lock<std::mutex>& Lock, int64_t AtMs, const std::function<bool()>& Stopped) {
    Clock().WaitUntil(Lock, cv_, AtMs, [this, &Stopped] { return terminate_ || !jobs_.empty() || Stopped(); });
}

void TPanelWorker::beginExchange(std::unique_lock<std::mutex>& Lock, int64_t AnswerMs) {
    // Under the lock, so that a cut asked for from now on is not undone.
    resetDelay();
    inExchange_ = true;
    cut_ = false;
    // -1 marks an exchange without a due time; endExchange() then arms no settling, even after a
    // cut.
    answerEndMs_ = AnswerMs > 0 ? Clock().NowMs() + AnswerMs : -1;
    Lock.unlock();
}

void TPanelWorker::endExchange(std::unique_lock<std::mutex>& Lock) {
    Lock.lock();
    inExchange_ = false;
    if (cut_ && answerEndMs_ >= 0)
        settleUntilMs_ = answerEndMs_;
    cut_ = false;
}

bool TPanelWorker::settleLocked(std::unique_lock<std::mutex>& Lock) {
    // Takes the time and clears it in one step, so one cut is waited out once. run() then starts
    // its round again, since requests may have come in while the lock was released.
    const int64_t until = std::exchange(settleUntilMs_, -1);
    // Not while the owner joins: the GUI thread waits, and nothing of the panel is left to spoil.
    if (until < 0 || !settle_ || !alive_->load())
        return false;
    Lock.unlock();
    resetDelay();
    try {
        settle_(until);
    } catch (...) {
        // The next exchange finds out what state the line is in.
    }
    Lock.lock();
    return true;
}

void TPanelWorker::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // Before whatever comes next: the rest of a cut answer must not reach it.
        if (settleLocked(lock))
            continue;
        if (!jobs_.empty()) {
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            resetDelay();
            lock.unlock();
            try {
                job();
            } catch (...) {
                // An exchange that throws fails; the panel goes on.
            }
            lock.lock();
            continue;
        }
        if (terminate_) {
            if (finished_)
                post(std::move(finished_));
            break;
        }
        if (!activeLocked()) {
            // activeLocked() is tested again only on a notification, so an owner that changes what
            // it depends on must do so under mutex_ and then call wake().
            cv_.wait(lock, [this] { return terminate_ || !jobs_.empty() || activeLocked(); });
            continue;
        }
        activity(lock);
    }
}
