#pragma once
// The acoustic transmitter's (model 33) test panel without widgets: its mode table, the
// pulse-configuration and "Transmit MES" bytes, the timing of "Measure and Transmit", the
// "test.TXD" log and the worker that owns the port while the panel is open.
//
// Its worker (PanelWorker.h) runs the mode commands, Config, "Transmit MES", the Stop bytes
// and, between them, the polls of "Measure and Transmit".
#include "core/Checksums.h"
#include "live/PanelWorker.h"
#include "platform/DateTime.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class TData;

struct TTxMode {
    int Mode;
    QString Caption;
    uint8_t Command; // 0: none (Config, Measure and Transmit, "Transmit MES" and Stop send their own)
    bool Stop;       // "Stop" enabled while the mode is active
};
// Modes 1 to 13 in order, then 0 ("Stop").
const std::vector<TTxMode>& TxModeTable();
const TTxMode* FindTxMode(int Mode);
bool TxStopEnabled(int Mode);

inline constexpr int TxModeConfig = 3;
inline constexpr int TxModeMeasureAndTransmit = 12;
inline constexpr int TxModeTransmitMes = 13;
inline constexpr uint8_t TxCmdConfig = 20;
inline constexpr uint8_t TxCmdTransmitEcho = 40;
inline constexpr uint8_t TxCmdTransmitMes = 41;
inline constexpr uint8_t TxModeAnswerOk = PanelModeAnswerOk;
// "Interval" (ms) and "Number of MES packages", whose count goes out in 16 bits.
inline constexpr int TxIntervalMax = 3600000;
inline constexpr int TxIntervalDefault = 100;
inline constexpr int TxMesCountMax = 65535;

// The time the transmitter takes for a packet: Round((Pulse + PulseInterval) / 1000 x 46 + 0.7),
// halves to the even neighbour, in exact integer arithmetic.
int64_t TxTransmitTimeMs(uint16_t Pulse, uint16_t PulseInterval);
// The wait after a poll that began ElapsedMs ago: Interval + transmit time - elapsed; 0 when
// the poll overran it.
int64_t TxCycleWaitMs(uint32_t IntervalMs, uint16_t Pulse, uint16_t PulseInterval, int64_t ElapsedMs);

// Command 20's five bytes: Pulse and PulseInterval low byte first, the low byte of
// PackageInterval.
std::array<uint8_t, 5> TxConfigBytes(uint16_t Pulse, uint16_t PulseInterval, uint16_t PackageInterval);
// Command 41's two bytes: the count low byte first.
std::array<uint8_t, 2> TxTransmitMesBytes(uint16_t Count);

// "test.TXD": its header and one packet's line (the packet in byte order, date and time in
// the fixed system format).
QString TxdHeader();
QString TxdLine(uint32_t SentCount, TDateTime Time, const TMesPacket& Packet);
// The log's path under the program's folder (an existing one in any case).
QString TxdFilePath();

// One answer of command 40: bytes 1-2 temperature code, 3-4 pressure code (low byte first),
// 5-10 the packet just sent.
struct TTxSample {
    uint32_t SentCount = 0;
    TDateTime Time = 0;
    uint16_t TempCode = 0;
    uint16_t PressCode = 0;
    TMesPacket Packet;
};
// False unless Answer holds 10 bytes.
bool DecodeTxAnswer(std::span<const uint8_t> Answer, TTxSample& Sample);
// A row of the table: measurement number rows + 1, values (Value1, temperature code, pressure
// code), the sample's time.
void AddTxSample(TData& Data, const TTxSample& Sample);
// The chart is refreshed when a sample is more than 5 seconds after the last refresh.
bool TxChartRefreshDue(TDateTime LastRefresh, TDateTime SampleTime);

// The transmitter panel's exchanges: those of every test panel.
struct TTxExchanges : TPanelExchanges {
    // The command layer and the comparison tool.
    static TTxExchanges Standard();
};

class TTxControler : public TPanelWorker {
public:
    // All run on the GUI thread, never after the controler is gone.
    struct TCallbacks {
        std::function<void(const QString&)> Memo;        // "OK", "Error", "Config OK", "41 OK", "Failed"
        std::function<void(const TTxSample&)> Sample;    // a packet logged
        std::function<void(const QString&)> FileError;   // "test.TXD" could not be written (once)
    };

    TTxControler(TTxExchanges Exchanges, TCallbacks Callbacks, QString TxdPath = TxdFilePath());
    // Ends the worker and joins it: requests already made still run, a poll under way is cut.
    ~TTxControler() override;

    // Requests, run on the worker in the order given.
    void ModeCommand(uint8_t Command);
    // The pulse values go to the timing, then the five bytes out.
    void Config(uint16_t Pulse, uint16_t PulseInterval, uint16_t PackageInterval);
    void TransmitMes(uint16_t Count);
    void StopBytes();

    // "Measure and Transmit": polls every Interval plus the transmit time, SentCount from 0.
    void Start(uint32_t IntervalMs);
    // Polls no more; a poll under way is cut.
    void Pause();
    bool Paused() const;
    uint32_t SentCount() const;
    // Finish (polls end, what was asked still runs) and Shutdown (then "test.TXD" is closed)
    // as for every panel worker.

private:
    bool activeLocked() const override { return !paused_; }
    void activity(std::unique_lock<std::mutex>& Lock) override;
    std::function<void()> endingLocked() override;
    void closeLogs() override { txd_.File.close(); }
    void poll(uint64_t Run);

    TTxExchanges ex_;
    std::function<void(const TTxSample&)> sample_;
    TPanelLog txd_;

    // Under the worker's lock.
    bool paused_ = true;
    bool kick_ = false;
    uint64_t run_ = 0; // a Start's number: a poll of an earlier run counts nothing
    uint32_t interval_ = TxIntervalDefault;
    uint16_t pulse_ = 0;
    uint16_t pulseInterval_ = 0;
    uint32_t sentCount_ = 0;
};
