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
// pause longer than innerTimeoutMs inside an exchange (downloadTimeoutMs between download
// blocks) returns it to idle; unknown bytes get no answer. Written bytes are stored as each
// is acknowledged.
//
// Download (command 7): echo, "U" from the PC, then block 1 of the memory as LayoutFor cuts it
// (Blocks.h); after each block one PC byte: "U" the next block, "3" the same block again (same
// number, same data), 0xCC or anything else ends the exchange. Blocks past the memory's end
// carry 0xFF. The legacy model-0 recorder (serial 549 or lower) instead sends its whole memory
// (0xFF past the data, up to the model's memory size) straight after the echo, unacknowledged.
// Behind the USB box (SetUsbBox) a block of 256 data bytes with a CRC goes to TakePackets as
// its data alone; every other block goes byte by byte, trailer included.
#include "recsim/Blocks.h"
#include "recsim/ModelFacts.h"
#include "recsim/SatelliteState.h"
#include "recsim/TxTest.h"

#include <array>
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
// The Moorlin CTD (model 25) measures for this long before it answers an on-line poll.
inline constexpr int kMoorlinCtdDataDelayMs = 2400;

// The shapes an exchange can take on the wire.
enum class Form {
    Status,        // echo, status
    AckedStatus,   // echo, "U" from the PC, status
    ReadNoAck,     // echo and length bytes
    ReadAcked,     // echo, "U", length bytes
    WriteEchoed,   // echo, ["U"], then per byte: byte in, copies out
    WriteAcked,    // echo, "U", then per byte: byte in, echo [, second copy], "U" (or 0xCC)
    Download,      // echo, "U", then blocks of the memory, each answered by "U", "3" or 0xCC
    ProgramStore,  // model 32's "1": echo, "U", then 256-byte blocks, each answered by its CRC
                   // (low byte first); "U" from the PC stores it and is answered "U", "3" asks
                   // for it again; a quiet line after an answered block ends the store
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
    // Download blocks only (block >= 1):
    ShortBlock,        // the block stops at this point (byteIndex 0: an empty block)
    DropByte,          // the block's byte after this point is not sent
    StrayByte,         // one extra byte, xorMask, is sent at this point (0: before the block)
    CorruptCheck,      // the check byte (CRC: its low byte) is xored with xorMask
    WrongNumber,       // the number byte is xored with xorMask
    // Flash erase commands (by command and occurrence; byteIndex only for EraseStall of a chip):
    EraseFail,         // the unit stays unerased: wrong second copy (pages, sectors), wrong echo
                       // of the block byte (blocks), "3" after the progress (whole chip)
    EraseStall,        // the erase never ends: no second copy or block echo, the recorder deaf
                       // until the line is quiet; a chip sends byteIndex progress bytes, then nothing
    // Writes (by command, occurrence and written byte k):
    StoreOther,        // written byte k is echoed and copied back as received but stored xored
                       // with xorMask: only a read-back sees it
};

// Where a fault strikes: the occurrence-th exchange of command (1-based; 0 = every one),
// at byteIndex: 0 = the command echo, k >= 1 = data byte k (read: k-th byte sent after the
// echo, status: 1; write: written byte k). Command 0x00 is the wake byte.
// Download blocks (block >= 1): the attempt-th sending of that block (1 = first, 2 = after the
// first "3"; 0 = every one), and byteIndex is the point after that many of the block's wire
// bytes (data, number, check). Besides the block kinds, only GarbleOut (the byte after the
// point), Delay (stalls the rest of the block) and Disconnect apply to a block. With block 0
// (the default) a fault strikes the exchange as above, never a block.
struct Fault {
    FaultKind kind = FaultKind::Silence;
    uint8_t command = 0;
    int occurrence = 1;
    int byteIndex = 0;
    int delayMs = 0;
    uint8_t xorMask = 0xFF; // how a garbled or wrong byte differs
    int block = 0;          // download block, from 1 as the PC counts; 0: not a block fault
    int attempt = 1;
    int times = 0;          // > 0: the first `times` sendings of the block (attempt not used)
};

struct OutByte {
    int64_t atMs;
    uint8_t byte;
};

// A block of 256 data bytes handed to the USB box as one packet (no number, no check).
struct OutPacket {
    int64_t atMs;
    std::vector<uint8_t> data;
};

// The download being served.
struct DownloadState {
    bool active = false;
    BlockLayout layout;
    int block = 0;       // the block on the wire, from 1 as the PC counts
    int attempt = 0;     // its sending: 1 first, 2 after the first "3", ...
    int sendings = 0;    // blocks sent in this download, resends included
    bool mes = false;    // the MES pack transfer (Mes.h) rather than the memory
};

// The flash memory's erase record: how often each unit was erased. Model 15: 256 pages of
// kFlashPageBytes, sectors of 16 pages (8 when the recorder has 32 sectors, firmware 14 on);
// models 25, 31, 32: blocks (by the block byte the PC sends) and whole chips, chip 1 or 2.
inline constexpr int kFlashPageBytes = 4094;
inline constexpr int kFlashPages = 256;
inline constexpr int kFlashBlockBytes = 65536;
struct FlashState {
    std::vector<int> pageErases = std::vector<int>(kFlashPages, 0);
    std::vector<int> sectorErases = std::vector<int>(32, 0);
    std::array<std::vector<int>, 2> blockErases{std::vector<int>(256, 0), std::vector<int>(256, 0)};
    std::array<int, 2> chipErases{0, 0};
};

// Register 47 (RUN_STAT) of a started recorder: initiated until its start time, then whether it
// has measured, or filled its memory.
inline constexpr std::size_t kRunStatusRegister = 47;
inline constexpr uint8_t kRunStatusInitiated = 0;
inline constexpr uint8_t kRunStatusNoMeasurement = 1;
inline constexpr uint8_t kRunStatusMemoryFull = 2;
inline constexpr uint8_t kRunStatusMeasuring = 7;

// AgeSequence's answer: aged, no start command began a sequence, new settings stopped it, or the
// reference time would leave the registers' calendar (from 2000).
enum class AgeResult { Aged, NoSequence, Stopped, BeforeCalendar };

// A started recorder's schedule, decoded from its own registers at the start command.
struct MeasuringSchedule {
    bool started = false;                  // a start command decoded it
    bool active = false;                   // measurements are still to come
    bool stopped = false;                  // new settings ended it before the next start
    int64_t startSecs = 0;                 // first measurement, seconds since 2000-01-01
    std::array<uint32_t, 8> periodSecs{};  // interval types 1..7
    std::array<uint32_t, 8> counts{};
    std::array<uint8_t, 14> order{};
    // Cursor: the next measurement's time, its step in the order and how many of that step ran.
    int64_t nextSecs = 0;
    int step = 0;
    uint32_t doneInStep = 0;
    uint64_t taken = 0;
    uint64_t seed = 1;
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
    uint8_t control2 = 0;        // bit 0x20: reports the hour in 24-hour form (below level A)
    uint8_t trim = 0;
    bool awake = false;
    // 0 measuring, 1..3 asleep: what register 45 held at the last start command (-1: none yet).
    int runState = -1;
    MeasuringSchedule schedule;
    FlashState flash;
    // Commands without an effect of their own: answer bytes (a read), and what writes got.
    std::map<uint8_t, std::vector<uint8_t>> replies;
    std::map<uint8_t, std::vector<uint8_t>> received;
    // On-line polls (commands 1, 2, 40, 43) measure at the moment asked (Live.h); off: they
    // answer the fixed bytes of replies.
    bool live = false;
    // The MES packets the acoustic transmitter (model 33) has sent, 6 bytes each.
    std::vector<uint8_t> mesStore;
    // The satellite recorder's transceiver chip (model 32; Satellite.h).
    SatelliteState satellite;
    // The acoustic transmitter's test modes (TxTest.h).
    TxTestState tx;
};

// The test pattern of the MES packets the acoustic receiver streams (Stream.h).
enum class StreamPattern { MoMes, Ones, EightyFive, Mat };
// How long a quiet line after an answered block ends model 32's program store.
inline constexpr int kProgramStoreQuietMs = 250;

struct EngineOptions {
    bool alwaysPowered = false;        // pty: no power lines; the box otherwise powers by RTS
    bool anyBaud = false;              // pty: answer at whatever baud is set
    std::vector<uint32_t> bauds;       // answered bauds; empty: the model's Baud
    bool silent = false;               // never answers
    int innerTimeoutMs = 3000;
    // How long a download waits for the PC's answer to a block: longer than the PC's longest
    // block read (2000 ms + 20 ms a byte, or 4000 ms without a byte), so that an empty or
    // short block still gets its "3".
    int downloadTimeoutMs = 10000;
    int replyLatencyMs = 0;            // time from a byte in to the answer out
    // How long the flash takes per unit; below the PC's 2 s read time-out.
    int erasePageMs = 20;
    int eraseSectorMs = 400;
    int eraseBlockMs = 20;
    int eraseChipS = 3;                // progress byte 1 each second, then "U"
    // The acoustic receiver (model 34) passes on a packet this often while it streams (until
    // command 20 sets a package interval, Stream.h).
    int streamPeriodMs = 1000;
    StreamPattern streamPattern = StreamPattern::MoMes;
    int streamId = 1; // the record ID of the "MAT" pattern, 1..15
};

// What the acoustic receiver (model 34) streams after command 1 (6-byte MES packets) or 2
// (2-byte single bytes): the transmitter's test patterns "Mo MES" and "Single byte".
inline constexpr std::array<uint8_t, 6> kStreamMesPacket{0xFA, 0xE3, 0xE9, 0xDD, 0xB8, 0x37};
inline constexpr std::array<uint8_t, 2> kStreamSingleByte{0xE2, 0x01};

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
    std::vector<OutPacket> TakePackets();
    bool Disconnected() const { return disconnected_; }
    // The recorder sits behind the USB box, which sends whole 256-byte CRC blocks as packets.
    void SetUsbBox(bool on) { usbBox_ = on; }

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
    // Lets the started sequence age by seconds, taken up to whole minutes (a sequence starts on
    // a whole minute), as if its start had come that much earlier: the reference time in
    // registers 18-23, the first measurement and every later one move back, and the
    // measurements now due are taken at once (memory, data address, run status). The clock
    // stays: only what a recorder started earlier would hold changes. A sequence that new
    // settings stopped stays as it ended.
    AgeResult AgeSequence(int64_t nowMs, int64_t seconds);
    // The first measurement of the sequence the last start command began.
    ClockValue SequenceStart() const;
    // Identity registers (2 type, 4-5 serial, 9 firmware) from the state, and a valid CRC.
    void SyncIdentityRegisters();
    // How many exchanges of command have begun.
    int Occurrences(uint8_t command) const;
    // Whether the recorder has a second flash chip: register 11 is 2 and bit 7 of register 55.
    bool TwoFlashChips() const;

private:
    enum class Phase { Idle, AwaitAck, AwaitByte, AwaitByteAck, Deaf, DownloadStream, Stream, ProgramStore };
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
    int64_t OutTime(int64_t now); // when a byte sent at now goes out; never before the last
    const Fault* FindFault(FaultKind kind, int point) const;
    const Fault* FindBlockFault(FaultKind kind, int point) const;
    void StartDownload(int64_t now);
    void StartMesTransfer(int64_t now);
    void SendBlock(int64_t now);
    void ToIdle() { phase_ = Phase::Idle; }
    bool BaudAnswered() const;
    // The hour format of the clock commands: set (22) and reported (23) in the 12-hour code.
    bool TakesTwelveHourCode() const;
    bool ReadsTwelveHourCode() const;
    // Flash erase: which unit a command erases (0 none), and doing it.
    enum class EraseUnit { None, Page, Sector, Block, Chip };
    EraseUnit EraseUnitOf(uint8_t command) const;
    void EraseAfterAck(int64_t now);
    void StartChipErase(int64_t now);
    void EraseBytes(int64_t from, int64_t count);
    void StartMeasuring();
    void StopSchedule();
    void RunSchedule(int64_t now);
    void SetRunStatus(uint8_t status);

    RecorderState state_;
    EngineOptions options_;
    const ModelFacts* facts_;
    std::map<uint8_t, std::optional<CommandForm>> formOverrides_;
    std::vector<Fault> faults_;
    std::map<uint8_t, int> occurrences_;
    std::deque<OutByte> out_;
    std::vector<OutPacket> packets_;
    bool usbBox_ = false;
    int64_t lastOutMs_ = 0;
    int64_t lastActivityMs_ = 0;
    int64_t extraDelayMs_ = 0; // Delay fault of the running exchange
    int64_t silenceEndsMs_ = 0; // a Silence fault with MS: when the recorder listens again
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
    // The receiver's stream: packet size (6 or 2), its period and the time of the next packet.
    int streamSize_ = 0;
    int streamPeriodMs_ = 1000;
    int64_t streamNextMs_ = 0;
    uint32_t streamPacket_ = 0; // packets of this stream so far, lost ones included
    void RunStream(int64_t now);
    // A fault on packet streamPacket_ at point (Stream.h).
    const Fault* FindStreamFault(FaultKind kind, int point) const;
    // Model 32's program store and the bytes its block downloads serve (EngineSatellite.cpp).
    void StartProgramStore();
    void ReceiveStoreByte(int64_t now, uint8_t byte);
    const std::vector<uint8_t>& DownloadSource() const;
};

} // namespace recsim
