/*
 * Builds the transmitter panel's command bytes, timings and log lines, and runs its requests and
 * polls on the panel's worker. Commands are queued as requests; while not paused, activity() runs
 * one poll per cycle and then waits out the rest of the interval. A poll's answer is decoded,
 * counted, logged, posted to the GUI and forwarded, in that order. The pause flag, run number,
 * count and pulse values are shared with the GUI thread and need mutex_.
 */
#include "live/TxControler.h"

#include "conversion/Data.h"
#include "core/Formatting.h"
#include "core/VornUtils.h"
#include "link/Com4.h"
#include "live/CompareTool.h"
#include "platform/Clock.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {
// A poll's answer after its echo: four bytes, then the packet just sent.
constexpr uint32_t TxPollAnswerBytes = 10;
// How long a poll's answer may take: the echo's read, then the data's.
int64_t TxPollAnswerMs() {
    return ReadDeadlineMs(1) + ReadDeadlineMs(TxPollAnswerBytes);
}
} // namespace

const std::vector<TTxMode>& TxModeTable() {
    static const std::vector<TTxMode> table = {
        {1, QStringLiteral("Pulse"), 2, false},
        {2, QStringLiteral("Pulse Train"), 3, true},
        {3, QStringLiteral("Config"), 0, false},
        {4, QStringLiteral("MO-MES"), 31, false},
        {5, QStringLiteral("MO-MES Train"), 32, true},
        {6, QStringLiteral("01-MES"), 35, false},
        {7, QStringLiteral("01-MES Train"), 36, true},
        {8, QStringLiteral("85-MES"), 37, false},
        {9, QStringLiteral("85-MES Train"), 38, true},
        {10, QStringLiteral("Byte"), 33, false},
        {11, QStringLiteral("Byte Train"), 34, true},
        {12, QStringLiteral("Measure and Transmit"), 0, true},
        {13, QStringLiteral("Transmit MES"), 0, false},
        {0, QStringLiteral("Stop"), 0, false},
    };
    return table;
}

// The pointer stays valid because the table is static and constant. An unknown mode gives null,
// which TxStopEnabled turns into false.
const TTxMode* FindTxMode(int Mode) {
    for (const TTxMode& m : TxModeTable())
        if (m.Mode == Mode)
            return &m;
    return nullptr;
}

bool TxStopEnabled(int Mode) {
    const TTxMode* m = FindTxMode(Mode);
    return m && m->Stop;
}

int64_t TxTransmitTimeMs(uint16_t Pulse, uint16_t PulseInterval) {
    // (P + PI) / 1000 x 46 + 0.7 = (46 (P + PI) + 700) / 1000, rounded halves to even.
    const int64_t num = 46 * (static_cast<int64_t>(Pulse) + PulseInterval) + 700;
    const int64_t whole = num / 1000;
    const int64_t rest = num % 1000;
    // Pulse 710 and PulseInterval 1700 give 111560, so 111 with rest 560, rounded to 112 ms. On an
    // exact half the even neighbour wins: a sum of 300 gives 14500 and stays 14, a sum of 800
    // gives 37500 and becomes 38.
    if (rest > 500 || (rest == 500 && whole % 2 != 0))
        return whole + 1;
    return whole;
}

// With interval 100 and a transmit time of 112, a poll that took 30 ms leaves 182 ms to wait; one
// that took 250 ms leaves 0.
int64_t TxCycleWaitMs(uint32_t IntervalMs, uint16_t Pulse, uint16_t PulseInterval, int64_t ElapsedMs) {
    return std::max<int64_t>(0, static_cast<int64_t>(IntervalMs) + TxTransmitTimeMs(Pulse, PulseInterval) - ElapsedMs);
}

std::array<uint8_t, 5> TxConfigBytes(uint16_t Pulse, uint16_t PulseInterval, uint16_t PackageInterval) {
    // 710, 1700 and 40 go out as C6 02 A4 06 28 (hex).
    return {static_cast<uint8_t>(Pulse & 0xFF), static_cast<uint8_t>(Pulse >> 8),
            static_cast<uint8_t>(PulseInterval & 0xFF), static_cast<uint8_t>(PulseInterval >> 8),
            static_cast<uint8_t>(PackageInterval & 0xFF)};
}

std::array<uint8_t, 2> TxTransmitMesBytes(uint16_t Count) {
    return {static_cast<uint8_t>(Count & 0xFF), static_cast<uint8_t>(Count >> 8)};
}

QString TxdHeader() {
    return QStringLiteral("#\tDate Time\tData\tRec ID\tMeas ID\tTemp\tPress");
}

QString TxdLine(uint32_t SentCount, TDateTime Time, const TMesPacket& Packet) {
    QString s = QString::number(SentCount);
    s += u'\t';
    s += FormatDateTime(u"ddddd tt", Time, FormatSettings::System());
    s += u'\t';
    for (uint8_t b : Packet.Raw)
        s += ByteToHex(b);
    // The order must match the last four columns of TxdHeader().
    for (unsigned v : {unsigned(Packet.Code), unsigned(Packet.Value1), unsigned(Packet.Value2), unsigned(Packet.Value3)}) {
        s += u'\t';
        s += QString::number(v);
    }
    return s;
}

QString TxdFilePath() {
    return PanelFilePath(QStringLiteral("test.TXD"));
}

// The length is checked before any byte is indexed. The two codes are written before the packet is
// decoded, so Sample may be partly filled when the result is false.
bool DecodeTxAnswer(std::span<const uint8_t> Answer, TTxSample& Sample) {
    if (Answer.size() != 10)
        return false;
    Sample.TempCode = static_cast<uint16_t>(Answer[0] | Answer[1] << 8);
    Sample.PressCode = static_cast<uint16_t>(Answer[2] | Answer[3] << 8);
    return DecodeMesPacket(Sample.Packet, Answer.subspan(4, 6));
}

void AddTxSample(TData& Data, const TTxSample& Sample) {
    const std::optional<double> values[] = {double(Sample.Packet.Value1), double(Sample.TempCode),
                                            double(Sample.PressCode)};
    Data.AddRow(static_cast<uint32_t>(Data.RowCount() + 1), values, Sample.Time);
}

bool TxChartRefreshDue(TDateTime LastRefresh, TDateTime SampleTime) {
    // The difference is in days, hence the factor 86400. Exactly five seconds is not yet due.
    return (SampleTime - LastRefresh) * 86400.0 > 5.0;
}

TTxExchanges TTxExchanges::Standard() {
    TTxExchanges e;
    static_cast<TPanelExchanges&>(e) = TPanelExchanges::Standard(CompareMesKind);
    return e;
}

TTxControler::TTxControler(TTxExchanges Exchanges, TCallbacks Callbacks, QString TxdPath)
    : TPanelWorker(std::move(Callbacks.Memo), std::move(Callbacks.FileError)), ex_(std::move(Exchanges)),
      sample_(std::move(Callbacks.Sample)) {
    txd_.Path = std::move(TxdPath);
    txd_.Header = TxdHeader();
    // Comes last, since the worker may use the log's path and header as soon as it runs. Settle is
    // taken from ex_ because Exchanges has been moved from.
    startWorker(ex_.Settle);
}

TTxControler::~TTxControler() {
    // Must happen here: the worker calls this class's overrides and uses its members, which are
    // gone by the time the base destructor runs.
    Shutdown();
}

std::function<void()> TTxControler::endingLocked() {
    // What was asked before (the Stop bytes of "Close") still goes out; polls end.
    paused_ = true;
    return {};
}

void TTxControler::ModeCommand(uint8_t Command) {
    request([this, Command] { modeCommand(ex_, Command); });
}

void TTxControler::Config(uint16_t Pulse, uint16_t PulseInterval, uint16_t PackageInterval) {
    request([this, Pulse, PulseInterval, PackageInterval] {
        {
            // Set on the worker, so the timing changes in the order of the requests. The lock ends
            // before the exchange, so Paused() or Start() need not wait for the port.
            std::lock_guard lock(mutex_);
            pulse_ = Pulse;
            pulseInterval_ = PulseInterval;
        }
        const auto bytes = TxConfigBytes(Pulse, PulseInterval, PackageInterval);
        postMemo(ex_.WriteAcked(TxCmdConfig, bytes) ? QStringLiteral("Config OK") : QStringLiteral("Failed"));
    });
}

void TTxControler::TransmitMes(uint16_t Count) {
    request([this, Count] {
        const auto bytes = TxTransmitMesBytes(Count);
        postMemo(ex_.WriteAcked(TxCmdTransmitMes, bytes) ? QStringLiteral("41 OK") : QStringLiteral("Failed"));
    });
}

void TTxControler::StopBytes() {
    request([this] { ex_.StopBytes(); });
}

void TTxControler::Start(uint32_t IntervalMs) {
    std::lock_guard lock(mutex_);
    interval_ = IntervalMs;
    paused_ = false;
    // Ends a wait between polls early, so the new run begins at once. The new run number makes a
    // poll still under way drop its answer instead of counting it in the fresh run.
    kick_ = true;
    sentCount_ = 0;
    ++run_;
    wake();
}

void TTxControler::Pause() {
    std::lock_guard lock(mutex_);
    paused_ = true;
    cutLocked();
    wake();
}

bool TTxControler::Paused() const {
    std::lock_guard lock(mutex_);
    return paused_;
}

uint32_t TTxControler::SentCount() const {
    std::lock_guard lock(mutex_);
    return sentCount_;
}

void TTxControler::activity(std::unique_lock<std::mutex>& Lock) {
    const uint64_t run = run_;
    // Cleared before the exchange, so a Start during the poll sets it again and the wait below is
    // skipped.
    kick_ = false;
    const int64_t t0 = Clock().NowMs();
    beginExchange(Lock, TxPollAnswerMs());
    // An exception costs only this poll: endExchange must still run, and the next cycle tries
    // again.
    try {
        poll(run);
    } catch (...) {
    }
    endExchange(Lock);
    const int64_t wait = TxCycleWaitMs(interval_, pulse_, pulseInterval_, Clock().NowMs() - t0);
    if (wait > 0)
        waitUntil(Lock, Clock().NowMs() + wait, [this] { return paused_ || kick_; });
}

void TTxControler::poll(uint64_t Run) {
    std::vector<uint8_t> a;
    if (!ex_.ReadAcked(TxCmdTransmitEcho, TxPollAnswerBytes, a))
        return;
    TTxSample s;
    if (!DecodeTxAnswer(a, s))
        return;
    s.Time = Now();
    {
        std::lock_guard lock(mutex_);
        // Checked under the same lock as the increment, so no Start or Pause can come between them
        // and the count belongs to the current run.
        if (Run != run_ || paused_ || terminating()) // cut: the answer belongs to no run
            return;
        s.SentCount = ++sentCount_;
    }
    appendLine(txd_, TxdLine(s.SentCount, s.Time, s.Packet));
    post([this, s] {
        if (sample_)
            sample_(s);
    });
    // Forward may be unset, and calling an empty std::function throws.
    if (ex_.Forward)
        ex_.Forward(s.Packet.Raw);
}
