#pragma once
// The acoustic receiver's (model 34) test panel without widgets: the test patterns and the
// statistics that score the packets against them, command 20's seven bytes, the "test.log" and
// "test.RXD" lines, and the worker that owns the port while the panel is open.
//
// Its worker (PanelWorker.h) runs the mode commands, Config, the Stop bytes and, between them,
// the stream reads. A mode command or Config while the receiver streams first stops the stream
// (0x00, read 1, 0x00, read 2), so no command goes into a running stream; the packet size
// applies from the start of the new stream.
#include "core/Checksums.h"
#include "live/PanelWorker.h"
#include "platform/DateTime.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

// The pattern types by "Type" item: the six bytes the transmitter's mode sends and the bits of
// each that count. "MAT" expects byte 0 plus the statistics' ID.
inline constexpr int RxPatternMat = 3;
inline constexpr int RxPatternSingleByte = 4;
struct TRxPattern {
    std::array<uint8_t, 6> Expected;
    std::array<uint8_t, 6> Mask;
};
// Type outside 0..4: "Mo MES".
const TRxPattern& RxPattern(int Type);
QStringList RxPatternNames();

// "ID" and "Interval" (ms) of the panel.
inline constexpr int RxIdMin = 1, RxIdMax = 15, RxIdDefault = 1;
inline constexpr int RxIntervalMin = 1, RxIntervalMax = 9000, RxIntervalDefault = 100;
inline constexpr uint8_t RxCmdMes = 1;
inline constexpr uint8_t RxCmdSingleByte = 2;
inline constexpr uint8_t RxCmdConfig = 20;
inline constexpr uint8_t RxModeAnswerOk = PanelModeAnswerOk;
inline constexpr int RxMesSize = 6;
inline constexpr int RxSingleByteSize = 2;

// The time between two packets the statistics expect: (Interval + (Pulse + PulseInterval) /
// 1000 x 46 + 0.7) ms, in days.
double RxIntervalDays(int IntervalMs, uint16_t Pulse, uint16_t PulseInterval);

struct TVriskRxConfig {
    uint16_t Pulse = 710;
    uint16_t PulseInterval = 1700;
    uint8_t PackageInterval = 40;
    bool UseClocking = false;
    uint8_t SPulseFactor = 50;
};
// Command 20's seven bytes: Pulse and PulseInterval low byte first, PackageInterval,
// UseClocking (0 or 1), SPulseFactor.
std::array<uint8_t, 7> RxConfigBytes(const TVriskRxConfig& Config);

// The score of the packets received. Shared by the worker and the panel: every access holds
// its lock. Counters stop at their largest value.
class TStatistics {
public:
    struct TValues {
        std::array<int32_t, 6> ErrorsPerByte{};
        int32_t ErrorPacks = 0;
        int32_t GoodPacks = 0;
        int32_t PatternType = 0;
        bool First = true;
        bool LastOk = false;
        int32_t LastMeasId = 0;
        int32_t LastCode = 0;
        int32_t LastValue2 = 0;
        int32_t LastValue3 = 0;
        int32_t LostWindows = 0;
        int32_t LostPacks = 0;
        TDateTime LastTime = 0;
        int32_t ID = RxIdDefault;
        double Interval = 0; // days
        // GoodPacks + ErrorPacks + LostPacks
        int32_t PackNumber() const;
    };

    // Pattern 0, ID 1 and the interval of the panel's defaults, so that packets before any
    // change are scored all the same.
    TStatistics();
    // Clears the counters and the last packet for a pattern type; ID and interval stay.
    void Reset(int PatternType);
    // Scores a 6-byte packet received at Time; the values afterwards.
    TValues AddPacket(std::span<const uint8_t, 6> Data, TDateTime Time);
    QString GetReport() const;
    TValues Values() const;
    int32_t PackNumber() const;
    void SetId(int Id);
    // Days; at 0 or below no window counts as lost.
    void SetInterval(double Days);

private:
    mutable std::mutex mutex_;
    TValues v_;
};

// The memo's date and time ("2026-12-12 14:03:05.123") and a packet's hex text: the bytes of the
// size in use, last byte first, separated by blanks.
QString RxMemoDateTime(TDateTime Time);
QString RxHexText(std::span<const uint8_t> Bytes);
// The panel's memo line: pack number, date and time, hex text, packs with errors.
QString RxMemoLine(int32_t PackNumber, const QString& DateTime, const QString& Hex, int32_t ErrorPacks);
// "test.log": its header and a packet's line (with the memo's date and time).
QString RxLogHeader();
QString RxLogLine(const TStatistics::TValues& Stats, const QString& DateTime, const QString& Hex);
// "test.RXD" has the transmitter log's layout: the six bytes in order.
QString RxdLine(int32_t PackNumber, TDateTime Time, const TMesPacket& Packet);
// The memo is cleared before a packet line once it holds more than nine lines.
bool RxMemoFull(int LineCount);
// The two files under the program's folder (an existing one in any case).
QString RxLogFilePath();
QString RxdFilePath();

// The receiver panel's exchanges: those of every test panel and the stream.
struct TRxExchanges : TPanelExchanges {
    // Reads Bytes.size() bytes of the stream within the port's time-outs; the count read.
    std::function<std::size_t(std::span<uint8_t>)> ReadStream;
    static TRxExchanges Standard();
};

// A packet received whole, as the panel shows it.
struct TRxPacket {
    TDateTime Time = 0;
    int Size = RxMesSize;
    TMesPacket Packet; // the six bytes of the buffer (past Size zero)
    TStatistics::TValues Stats;
    QString MemoLine;
    QString Report;
};

inline constexpr uint32_t CompareRxKind = 25;
// A read that fails at once (no port) is not repeated sooner than this.
inline constexpr int64_t RxShortReadPauseMs = 1000;

class TRxControler : public TPanelWorker {
public:
    // All run on the GUI thread, never after the controler is gone.
    struct TCallbacks {
        std::function<void(const QString&)> Memo;      // "OK", "Error", "Config OK", "Failed", "Error n/size"
        std::function<void(const TRxPacket&)> Packet;  // a full packet scored and logged
        std::function<void(const QString&)> FileError; // a log could not be written (once per file)
    };

    // Rewrites "test.log" with its header at once.
    TRxControler(TRxExchanges Exchanges, TCallbacks Callbacks, std::shared_ptr<TStatistics> Statistics,
                 QString LogPath = RxLogFilePath(), QString RxdPath = RxdFilePath());
    // Ends and joins the worker (a running stream is stopped first).
    ~TRxControler() override;

    // Mode command 1 (Size 6) or 2 (Size 2); on "U" 85 the stream is read.
    void Retrieve(uint8_t Command, int Size);
    void Config(const TVriskRxConfig& Config);
    // Stream reads end; 0x00, read 1, 0x00, read 2.
    void Stop();
    // True while the worker reads a stream.
    bool Streaming() const;
    // Finish and Shutdown as for every panel worker; both stop a running stream last, and
    // Shutdown then closes "test.log" and "test.RXD".

private:
    bool activeLocked() const override { return streaming_; }
    void activity(std::unique_lock<std::mutex>& Lock) override;
    std::function<void()> endingLocked() override;
    void closeLogs() override;
    void stopStreamIfRunning();
    void packet(const std::array<uint8_t, 6>& Buffer, int Size);

    TRxExchanges ex_;
    std::function<void(const TRxPacket&)> packet_;
    std::shared_ptr<TStatistics> stats_;
    TPanelLog log_, rxd_;
    std::array<uint8_t, 6> buffer_{};

    // Under the worker's lock.
    bool streaming_ = false;
    int size_ = RxMesSize;
};
