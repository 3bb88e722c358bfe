#pragma once
// The recorder simulator engine: one recorder behind a box or cable, driven byte by byte.
//
// Transport-free interface, everything stamped with a time in milliseconds chosen by the
// caller (a virtual clock in tests, the real monotonic clock in the pty program):
//   - PC side in:  Receive(t, byte) for each byte that reaches the recorder; SetRts/SetDtr/
//                  SetBaud(t, ...) for line changes. Advance(t) lets time-outs run without input.
//   - Recorder out: TakeOutput() hands over the bytes the recorder sent, each with the time
//                  from which the PC side may read it (never earlier than the byte that caused
//                  it). Times never go backward in the output.
//   - Disconnected(): a "disconnect" fault fired; the transport should act as a vanished device.
// The engine never reads a clock, never sleeps and has no threads; callers serialise access.
//
// Behaviour is strict, as a real recorder: asleep it ignores every byte but 0x00, which it
// echoes and wakes on; awake and idle it echoes known command bytes and serves them in the one
// form the model and firmware use (see CommandFormFor); after an echo that wants an
// acknowledge nothing comes until "U"; 0xCC or any other byte there ends the exchange; a
// pause longer than innerTimeoutMs inside an exchange returns it to idle; unknown bytes get
// no answer. Written bytes are stored as each is acknowledged.
#include "recsim/ModelFacts.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace recsim {

inline constexpr uint8_t kAck = 0x55;    // "U"
inline constexpr uint8_t kResend = 0x33; // "3"
inline constexpr uint8_t kAbort = 0xCC;

// The shapes an exchange can take on the wire.
enum class Form {
    Status,        // echo, status
    AckedStatus,   // echo, "U" from the PC, status
    ReadNoAck,     // echo and length bytes
    ReadAcked,     // echo, "U", length bytes
    WriteEchoed,   // echo, ["U"], then per byte: byte in, copies out
    WriteAcked,    // echo, "U", then per byte: byte in, echo [, second copy], "U" (or 0xCC)
    Download,      // echo, "U", then the block stream (laid out, not served yet)
};

struct CommandForm {
    Form form = Form::Status;
    uint32_t length = 0;      // data bytes after the echo
    int copies = 1;           // WriteEchoed: 1 or 2; WriteAcked: 1 (mode 1) or 2 (mode 2)
    bool ackFirst = true;     // WriteEchoed: the PC sends "U" after the echo
    bool lastAckIsAbort = false; // WriteAcked: the PC ends the last byte with 0xCC, not "U"
    int replyDelayMs = 0;     // pause before the data of a read (measurement time)
};

struct ClockValue {
    int year = 2000;   // full year, 2000..2099
    int month = 1, day = 1, hour = 0, minute = 0, second = 0;
    bool operator==(const ClockValue&) const = default;
};

enum class FaultKind {
    Silence,           // from this point on nothing is sent; the recorder stays deaf until the line is quiet
    WrongEcho,         // the echo at this point differs (wire only)
    Status3,           // the status byte is "3"
    GarbleOut,         // the data byte sent at this point is corrupted on the wire only
    GarbleIn,          // written byte k arrives corrupted: it is stored and echoed as received
    ShortReply,        // a read reply stops after byteIndex data bytes; the exchange ends
    MissingSecondCopy, // the second copy of written byte k is not sent
    Delay,             // the byte sent at this point (and so the ones after it) comes delayMs later
    Disconnect,        // the device vanishes at this point
};

// Where a fault strikes: the occurrence-th exchange of command (1-based; 0 = every one),
// at byteIndex: 0 = the command echo, k >= 1 = data byte k (read: k-th byte sent after the
// echo, status: 1; write: written byte k). Command 0x00 is the wake byte.
struct Fault {
    FaultKind kind = FaultKind::Silence;
    uint8_t command = 0;
    int occurrence = 1;
    int byteIndex = 0;
    int delayMs = 0;
    uint8_t xorMask = 0xFF; // how a garbled or wrong byte differs
};

struct OutByte {
    int64_t atMs;
    uint8_t byte;
};

// Download exchange state (command 7), kept for the block sender that serves it later.
struct DownloadState {
    enum class Trailer { CheckByte, Crc16, None };
    bool active = false;
    uint32_t streamPos = 0;
    uint32_t blockNumber = 0;
    uint32_t blockSize = 256;
    Trailer trailer = Trailer::CheckByte;
};

struct RecorderState {
    int model = 2;
    uint8_t idCode = 61;      // first byte of the identity reply
    uint8_t confirmCode = 61; // first byte of the confirm reply
    uint8_t firmware = 14;
    uint16_t serial = 1234;
    std::vector<uint8_t> rid;    // [0] unused, registers 1..RidLength
    std::vector<uint8_t> ram;    // [0] unused, bytes 1..RamLength
    std::vector<uint8_t> memory; // measurement memory
    ClockValue clock;            // value at clockSetMs
    int64_t clockSetMs = 0;
    uint8_t control1 = 0;
    uint8_t control2 = 0;        // bit 0x20: 24-hour clock
    uint8_t trim = 0;
    bool awake = false;
    // Commands without an effect of their own: answer bytes (a read), and what writes got.
    std::map<uint8_t, std::vector<uint8_t>> replies;
    std::map<uint8_t, std::vector<uint8_t>> received;
};

struct EngineOptions {
    bool alwaysPowered = false;        // pty: no power lines; the box otherwise powers by RTS
    bool anyBaud = false;              // pty: answer at whatever baud is set
    std::vector<uint32_t> bauds;       // answered bauds; empty: the model's Baud
    bool silent = false;               // never answers
    int innerTimeoutMs = 3000;
    int replyLatencyMs = 0;            // time from a byte in to the answer out
};

class Engine {
public:
    // Throws std::invalid_argument for a model the simulator does not play.
    Engine(RecorderState state, EngineOptions options = {});

    // PC side.
    void Receive(int64_t nowMs, uint8_t byte);
    void Receive(int64_t nowMs, std::span<const uint8_t> bytes);
    void SetRts(int64_t nowMs, bool on);
    void SetDtr(int64_t nowMs, bool on);
    void SetBaud(int64_t nowMs, uint32_t baud);
    void Advance(int64_t nowMs);

    // Recorder side.
    std::vector<OutByte> TakeOutput();
    bool Disconnected() const { return disconnected_; }

    void AddFault(const Fault& fault) { faults_.push_back(fault); }
    void ClearFaults() { faults_.clear(); }
    // Replaces the form the model uses for a command (a test's odd recorder).
    void SetCommandForm(uint8_t command, std::optional<CommandForm> form);
    // The form the recorder uses for command; nullopt: not a command of this recorder.
    std::optional<CommandForm> CommandFormFor(uint8_t command) const;

    RecorderState& State() { return state_; }
    const RecorderState& State() const { return state_; }
    const ModelFacts& Facts() const { return *facts_; }
    const EngineOptions& Options() const { return options_; }
    bool Powered() const;
    bool InExchange() const { return phase_ != Phase::Idle; }
    const DownloadState& Download() const { return download_; }

    // Clock helpers: the running clock at nowMs, and setting it.
    ClockValue ClockAt(int64_t nowMs) const;
    void SetClock(int64_t nowMs, const ClockValue& value);
    // Identity registers (2 type, 4-5 serial, 9 firmware) from the state, and a valid CRC.
    void SyncIdentityRegisters();
    // How many exchanges of command have begun.
    int Occurrences(uint8_t command) const;

private:
    enum class Phase { Idle, AwaitAck, AwaitByte, AwaitByteAck, Deaf, DownloadStream };
    // What a byte sent is, for the faults that may strike it.
    enum class Role { Echo, Data, SecondCopy, SoleCopy };

    void HandleIdle(int64_t now, uint8_t byte);
    void SendStatus(int64_t now);
    void SendData(int64_t now);
    void FinishExchange(int64_t now);
    void StoreWritten(uint32_t index, uint8_t value, int64_t now);
    void ApplyStatusEffect(int64_t now);
    std::vector<uint8_t> ReadReply(int64_t now);
    void Emit(int64_t now, uint8_t byte, int point, Role role);
    void RawEmit(int64_t now, uint8_t byte);
    const Fault* FindFault(FaultKind kind, int point) const;
    void ToIdle() { phase_ = Phase::Idle; }
    bool BaudAnswered() const;

    RecorderState state_;
    EngineOptions options_;
    const ModelFacts* facts_;
    std::map<uint8_t, std::optional<CommandForm>> formOverrides_;
    std::vector<Fault> faults_;
    std::map<uint8_t, int> occurrences_;
    std::deque<OutByte> out_;
    int64_t lastOutMs_ = 0;
    int64_t lastActivityMs_ = 0;
    int64_t extraDelayMs_ = 0; // Delay fault of the running exchange
    bool disconnected_ = false;
    bool rts_ = false;
    bool dtr_ = false;
    bool rtsLowSeen_ = false;
    uint32_t baud_ = 0;

    Phase phase_ = Phase::Idle;
    uint8_t command_ = 0;
    int occurrence_ = 0;
    CommandForm form_;
    uint32_t index_ = 0;         // written bytes so far
    uint8_t pending_ = 0;        // written byte waiting for its acknowledge
    bool silenced_ = false;
    DownloadState download_;
};

} // namespace recsim
