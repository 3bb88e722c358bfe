#pragma once
// An ILink whose other end is the recorder simulator engine. Time is the installed clock:
// with a VirtualClock a Read that cannot be satisfied jumps time to the moment the next byte
// arrives or its deadline, so exchanges are deterministic; with the system clock it really
// waits. Every PC byte, purge, baud and line change is recorded with its time.
// Writes take no time: the gaps the tests see are the command layer's own waits.
// Line time (SetLineTime, off by default): each byte then takes 10 bits at the link's baud on
// the line, each way, one after the other: a PC byte reaches the recorder when it has been
// sent, and a recorder byte can be read when it has arrived (times rounded up to whole ms).
// Open or SetBaud with 0 (a USB box) leaves the recorder's baud as it is, and takes no line
// time.
#include "link/Link.h"
#include "recsim/Engine.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

struct SimLinkEvent {
    enum class Kind { Open, Close, Byte, Purge, Baud, Dtr, Rts };
    int64_t timeMs;
    Kind kind;
    uint32_t value; // the byte, the baud, 1/0 for a line, 0 otherwise
    bool operator==(const SimLinkEvent&) const = default;
};

class SimLink final : public ILink {
public:
    // The engine outlives the link.
    explicit SimLink(recsim::Engine& engine);

    bool Open(uint32_t Baud) override;
    void Close() override;
    bool IsOpen() const override;
    bool SetBaud(uint32_t Baud) override;
    bool SetDtr(bool On) override;
    bool SetRts(bool On) override;
    void Purge() override;
    bool Write(std::span<const uint8_t> Data) override;
    std::size_t Read(std::span<uint8_t> Data, int TotalTimeoutMs, int InterByteTimeoutMs) override;
    void Abort() override;
    QString ErrorText() const override;

    // Test controls.
    void SetOpenFails(const QString& Reason); // empty: opens again
    void SetLinesSupported(bool Supported);   // false: a pty, DTR/RTS refused
    void SetDeviceGone(bool Gone);            // reads fail at once, writes return false
    void RaiseError(TLinkError Error);        // the port's overrun / overflow report
    void SetLineTime(bool On);

    std::vector<SimLinkEvent> Events() const;
    void ClearEvents();
    // The PC's bytes in order, and (time, byte) pairs.
    std::vector<uint8_t> SentBytes() const;
    std::vector<std::pair<int64_t, uint8_t>> SentBytesTimed() const;
    // Gaps in ms between consecutive PC bytes (size: bytes - 1).
    std::vector<int64_t> SentGaps() const;
    recsim::Engine& Engine() { return engine_; }
    int ReadCalls() const;

private:
    void PullOutputLocked();
    void RecordLocked(SimLinkEvent::Kind Kind, uint32_t Value);
    int64_t ByteUsLocked() const; // line time of one byte, 0 when off
    bool GoneLocked() const { return gone_ || engine_.Disconnected(); }

    recsim::Engine& engine_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<recsim::OutByte> inbound_;
    std::vector<SimLinkEvent> events_;
    QString openFailure_;
    QString error_;
    bool open_ = false;
    bool linesSupported_ = true;
    bool gone_ = false;
    int readCalls_ = 0;
    uint64_t abortGeneration_ = 0;
    bool lineTime_ = false;
    uint32_t baud_ = 0;
    int64_t txFreeUs_ = 0; // when the line to the recorder is free again
    int64_t rxFreeUs_ = 0; // and the line from it
};
