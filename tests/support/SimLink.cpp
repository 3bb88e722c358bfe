/*
 * Plays the port between the program and a recsim::Engine in the same process. Write hands bytes
 * to the engine with the time they arrive; the engine's output passes through PullOutputLocked
 * into inbound_, from which Read and Purge take what is due by Clock(). Port calls are logged as
 * events that the Sent functions later filter. mutex_ guards this state, and functions ending in
 * Locked expect the caller to hold it. Read waits on cv_, which Write, Abort and SetDeviceGone
 * notify.
 */
#include "support/SimLink.h"

#include "link/Delay.h"
#include "platform/Clock.h"

#include <algorithm>

SimLink::SimLink(recsim::Engine& engine) : engine_(engine) {}

void SimLink::RecordLocked(SimLinkEvent::Kind Kind, uint32_t Value) {
    events_.push_back({Clock().NowMs(), Kind, Value});
}

namespace {
// Rounds up so that a byte is not delivered before it is complete: 1000 us gives 1 ms, 1001 us
// gives 2 ms.
int64_t CeilMs(int64_t us) { return (us + 999) / 1000; }
} // namespace

// Ten bit times per byte, in microseconds: 1041 at 9600 baud. 0 means bytes take no time, either
// because line time is off or because the link has no baud.
int64_t SimLink::ByteUsLocked() const { return lineTime_ && baud_ > 0 ? 10'000'000 / baud_ : 0; }

void SimLink::PullOutputLocked() {
    const int64_t byteUs = ByteUsLocked();
    for (recsim::OutByte b : engine_.TakeOutput()) {
        if (byteUs > 0) {
            // A byte starts when the engine sends it or when the line is free, whichever is later.
            // At 9600 baud two bytes sent at 5 ms end at 6041 and 7082 us and arrive at 7 and 8
            // ms. The sum is kept in microseconds so that the rounding does not add up over a long
            // block.
            rxFreeUs_ = std::max(b.atMs * 1000, rxFreeUs_) + byteUs;
            b.atMs = CeilMs(rxFreeUs_);
        }
        inbound_.push_back(b);
    }
}

void SimLink::SetLineTime(bool On) {
    std::lock_guard lock(mutex_);
    lineTime_ = On;
}

// A failed open leaves its reason in ErrorText(), and a successful one clears it.
bool SimLink::Open(uint32_t Baud) {
    std::lock_guard lock(mutex_);
    if (!openFailure_.isEmpty()) {
        error_ = QStringLiteral("sim: ") + openFailure_;
        return false;
    }
    if (gone_) {
        error_ = QStringLiteral("sim: device gone");
        return false;
    }
    open_ = true;
    error_.clear();
    baud_ = Baud;
    // The line starts idle, with no bytes queued from an earlier session to delay the first ones.
    txFreeUs_ = rxFreeUs_ = 0;
    RecordLocked(SimLinkEvent::Kind::Open, Baud);
    // Baud 0: a transport without a baud of its own (the USB box talks to the recorder at the
    // recorder's rate), so the recorder's line is left as it is.
    if (Baud != 0)
        engine_.SetBaud(Clock().NowMs(), Baud);
    return true;
}

void SimLink::Close() {
    std::lock_guard lock(mutex_);
    // Closing a closed port logs no event and leaves the engine's lines alone.
    if (!open_)
        return;
    open_ = false;
    RecordLocked(SimLinkEvent::Kind::Close, 0);
    // A closed port drops its lines: the box loses power.
    engine_.SetDtr(Clock().NowMs(), false);
    engine_.SetRts(Clock().NowMs(), false);
    inbound_.clear();
}

bool SimLink::IsOpen() const {
    std::lock_guard lock(mutex_);
    return open_;
}

// Bytes already in inbound_ keep the arrival times worked out at the old rate; the new rate counts
// for later ones.
bool SimLink::SetBaud(uint32_t Baud) {
    std::lock_guard lock(mutex_);
    if (!open_ || GoneLocked())
        return false;
    RecordLocked(SimLinkEvent::Kind::Baud, Baud);
    baud_ = Baud;
    if (Baud != 0)
        engine_.SetBaud(Clock().NowMs(), Baud);
    return true;
}

bool SimLink::SetDtr(bool On) {
    std::lock_guard lock(mutex_);
    if (!open_ || GoneLocked() || !linesSupported_)
        return false;
    RecordLocked(SimLinkEvent::Kind::Dtr, On ? 1 : 0);
    engine_.SetDtr(Clock().NowMs(), On);
    // The engine may respond to the line change with output, which is queued here with its arrival
    // times.
    PullOutputLocked();
    return true;
}

bool SimLink::SetRts(bool On) {
    std::lock_guard lock(mutex_);
    if (!open_ || GoneLocked() || !linesSupported_)
        return false;
    RecordLocked(SimLinkEvent::Kind::Rts, On ? 1 : 0);
    engine_.SetRts(Clock().NowMs(), On);
    PullOutputLocked();
    return true;
}

void SimLink::Purge() {
    std::lock_guard lock(mutex_);
    if (!open_)
        return;
    RecordLocked(SimLinkEvent::Kind::Purge, 0);
    const int64_t now = Clock().NowMs();
    // Brings the engine up to now first, so that output due by this moment is in the queue and
    // gets dropped too.
    engine_.Advance(now);
    PullOutputLocked();
    // Only what has arrived is dropped; bytes still on the line come in later.
    while (!inbound_.empty() && inbound_.front().atMs <= now)
        inbound_.pop_front();
}

// Returns without waiting for the line. A false result can come after part of Data has reached the
// engine and the event log.
bool SimLink::Write(std::span<const uint8_t> Data) {
    std::lock_guard lock(mutex_);
    if (!open_ || GoneLocked())
        return false;
    const int64_t byteUs = ByteUsLocked();
    for (uint8_t b : Data) {
        const int64_t now = Clock().NowMs();
        RecordLocked(SimLinkEvent::Kind::Byte, b);
        int64_t arrives = now;
        if (byteUs > 0) {
            // Bytes queue behind one another as on a wire: three written at 0 ms at 9600 baud
            // reach the engine at 2, 3 and 4 ms, while their events all carry the time of writing.
            txFreeUs_ = std::max(now * 1000, txFreeUs_) + byteUs;
            arrives = CeilMs(txFreeUs_);
        }
        engine_.Receive(arrives, b);
        PullOutputLocked();
        if (GoneLocked())
            return false;
    }
    // A Read waiting in another thread can now look for the reply instead of sleeping until its
    // old target.
    cv_.notify_all();
    return true;
}

// Returns what arrived before the buffer was full, a timeout passed or the read was stopped; fewer
// bytes than asked for is a normal result. The mutex is held except while WaitUntil sleeps on it,
// so the port can be used from other threads meanwhile.
std::size_t SimLink::Read(std::span<uint8_t> Data, int TotalTimeoutMs, int InterByteTimeoutMs) {
    std::unique_lock lock(mutex_);
    // Counted before the early return, so reads with an empty buffer or on a closed port count as
    // well.
    ++readCalls_;
    if (Data.empty() || !open_)
        return 0;
    IClock& clock = Clock();
    const int64_t start = clock.NowMs();
    const int64_t totalDeadline = start + std::max(0, TotalTimeoutMs);
    // Starting from the call itself, the inter-byte timeout also limits the wait for the first
    // byte: with a total of 500 ms and 50 ms between bytes, a silent line ends the read after 50
    // ms.
    int64_t lastByte = start;
    // A counter instead of a flag: an Abort during this read changes it and ends the read, while
    // one made earlier has no effect and nothing needs clearing.
    const uint64_t generation = abortGeneration_;
    std::size_t got = 0;
    auto stop = [&] { return Delay.Aborted() || abortGeneration_ != generation || GoneLocked(); };
    while (got < Data.size()) {
        const int64_t now = clock.NowMs();
        engine_.Advance(now);
        PullOutputLocked();
        // Due bytes are taken before stop() is asked, so an aborted read still hands over what had
        // arrived.
        while (got < Data.size() && !inbound_.empty() && inbound_.front().atMs <= now) {
            Data[got++] = inbound_.front().byte;
            inbound_.pop_front();
            lastByte = now;
        }
        if (got == Data.size() || stop())
            break;
        // Negative timeouts count as 0, and a 0 makes a single pass that takes what is already
        // due.
        const int64_t deadline = std::min(totalDeadline, lastByte + std::max(0, InterByteTimeoutMs));
        if (now >= deadline)
            break;
        int64_t target = deadline;
        if (!inbound_.empty())
            target = std::min(target, inbound_.front().atMs);
        // With the system clock, wake every 20 ms at most so a Delay.Abort without a hook
        // (or a device vanishing) is still noticed promptly.
        target = std::min(target, now + 20);
        if (clock.WaitUntil(lock, cv_, target, stop))
            break;
    }
    return got;
}

void SimLink::Abort() {
    {
        std::lock_guard lock(mutex_);
        ++abortGeneration_;
    }
    // Notified after the lock is released, so the woken reader can take the mutex at once.
    cv_.notify_all();
}

QString SimLink::ErrorText() const {
    std::lock_guard lock(mutex_);
    return error_;
}

// An empty Reason lets Open succeed again. A port that is already open is not affected.
void SimLink::SetOpenFails(const QString& Reason) {
    std::lock_guard lock(mutex_);
    openFailure_ = Reason;
}

void SimLink::SetLinesSupported(bool Supported) {
    std::lock_guard lock(mutex_);
    linesSupported_ = Supported;
}

// Also wakes a waiting Read, whose stop condition checks for a vanished device. While Gone is set,
// Open fails too.
void SimLink::SetDeviceGone(bool Gone) {
    {
        std::lock_guard lock(mutex_);
        gone_ = Gone;
    }
    cv_.notify_all();
}

// Calls the handler on the caller's thread and without the mutex, so the handler may call back
// into the link.
void SimLink::RaiseError(TLinkError Error) {
    if (OnError)
        OnError(Error);
}

std::vector<SimLinkEvent> SimLink::Events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

void SimLink::ClearEvents() {
    std::lock_guard lock(mutex_);
    events_.clear();
}

std::vector<uint8_t> SimLink::SentBytes() const {
    std::vector<uint8_t> out;
    for (const auto& [t, b] : SentBytesTimed())
        out.push_back(b);
    return out;
}

// Times are those at which Write took the bytes, not their later arrival at the engine.
std::vector<std::pair<int64_t, uint8_t>> SimLink::SentBytesTimed() const {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<int64_t, uint8_t>> out;
    for (const SimLinkEvent& e : events_)
        if (e.kind == SimLinkEvent::Kind::Byte)
            out.emplace_back(e.timeMs, static_cast<uint8_t>(e.value));
    return out;
}

// One gap fewer than bytes, and none for a single byte: writes at 10, 10 and 35 ms give 0 and 25.
std::vector<int64_t> SimLink::SentGaps() const {
    const auto timed = SentBytesTimed();
    std::vector<int64_t> gaps;
    for (std::size_t i = 1; i < timed.size(); ++i)
        gaps.push_back(timed[i].first - timed[i - 1].first);
    return gaps;
}

int SimLink::ReadCalls() const {
    std::lock_guard lock(mutex_);
    return readCalls_;
}
