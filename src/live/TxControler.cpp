#include "live/TxControler.h"

#include "conversion/Data.h"
#include "core/Formatting.h"
#include "core/VornUtils.h"
#include "link/Com4.h"
#include "link/Delay.h"
#include "live/CompareTool.h"
#include "live/OnlineLink.h"
#include "operations/WorkerWindow.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"

#include <QFileInfo>
#include <algorithm>
#include <optional>
#include <utility>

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
    if (rest > 500 || (rest == 500 && whole % 2 != 0))
        return whole + 1;
    return whole;
}

int64_t TxCycleWaitMs(uint32_t IntervalMs, uint16_t Pulse, uint16_t PulseInterval, int64_t ElapsedMs) {
    return std::max<int64_t>(0, static_cast<int64_t>(IntervalMs) + TxTransmitTimeMs(Pulse, PulseInterval) - ElapsedMs);
}

std::array<uint8_t, 5> TxConfigBytes(uint16_t Pulse, uint16_t PulseInterval, uint16_t PackageInterval) {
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
    for (unsigned v : {unsigned(Packet.Code), unsigned(Packet.Value1), unsigned(Packet.Value2), unsigned(Packet.Value3)}) {
        s += u'\t';
        s += QString::number(v);
    }
    return s;
}

QString TxdFilePath() {
    const QString path = AppPaths::filePath(QStringLiteral("test.TXD"));
    const QString existing = TQvFile::FindExisting(path);
    return existing.isEmpty() ? path : existing;
}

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
    return (SampleTime - LastRefresh) * 86400.0 > 5.0;
}

TTxExchanges TTxExchanges::Standard() {
    TTxExchanges e;
    e.ReadAcked = OnlineReadAcked;
    e.WriteAcked = [](uint8_t Cmd, std::span<const uint8_t> Data) {
        if (IoBuffer.size() < Data.size() + 1)
            IoBuffer.resize(Data.size() + 1, 0);
        std::copy(Data.begin(), Data.end(), IoBuffer.begin() + 1);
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
    e.Forward = [](const std::array<uint8_t, 6>& Packet) {
        // Looked for per packet: the tool may start or end while the panel runs.
        const TCompareTool tool;
        tool.Forward(CompareMesKind, Packet);
    };
    return e;
}

TTxControler::TTxControler(TTxExchanges Exchanges, TCallbacks Callbacks, QString TxdPath)
    : ex_(std::move(Exchanges)), cb_(std::move(Callbacks)), txdPath_(std::move(TxdPath)) {
    worker_ = std::thread([this] { run(); });
}

TTxControler::~TTxControler() {
    Shutdown();
}

void TTxControler::Shutdown() {
    alive_->store(false);
    if (!worker_.joinable())
        return;
    {
        std::lock_guard lock(mutex_);
        // What was asked before (the Stop bytes of "Close") still goes out; polls end.
        terminate_ = true;
        paused_ = true;
        if (polling_)
            Delay.Abort();
        cv_.notify_all();
    }
    worker_.join();
    Delay.Reset();
    Delay.SetAborted(false);
    txd_.close();
}

void TTxControler::Finish(std::function<void()> Done) {
    std::lock_guard lock(mutex_);
    if (terminate_)
        return;
    terminate_ = true;
    paused_ = true;
    finished_ = std::move(Done);
    if (polling_)
        Delay.Abort();
    cv_.notify_all();
}

void TTxControler::post(std::function<void()> F) {
    const auto alive = alive_;
    OnGuiThread([alive, F = std::move(F)] {
        if (alive->load())
            F();
    });
}

void TTxControler::request(std::function<void()> Job) {
    std::lock_guard lock(mutex_);
    if (terminate_)
        return;
    jobs_.push_back(std::move(Job));
    // The port is the request's now: a poll under way ends with a failed exchange.
    if (polling_)
        Delay.Abort();
    cv_.notify_all();
}

void TTxControler::ModeCommand(uint8_t Command) {
    request([this, Command] {
        std::vector<uint8_t> a;
        const bool ok = ex_.ReadAcked(Command, 1, a) && a.size() == 1 && a[0] == TxModeAnswerOk;
        post([this, ok] {
            if (cb_.Memo)
                cb_.Memo(ok ? QStringLiteral("OK") : QStringLiteral("Error"));
        });
    });
}

void TTxControler::Config(uint16_t Pulse, uint16_t PulseInterval, uint16_t PackageInterval) {
    request([this, Pulse, PulseInterval, PackageInterval] {
        {
            std::lock_guard lock(mutex_);
            pulse_ = Pulse;
            pulseInterval_ = PulseInterval;
        }
        const auto bytes = TxConfigBytes(Pulse, PulseInterval, PackageInterval);
        const bool ok = ex_.WriteAcked(TxCmdConfig, bytes);
        post([this, ok] {
            if (cb_.Memo)
                cb_.Memo(ok ? QStringLiteral("Config OK") : QStringLiteral("Failed"));
        });
    });
}

void TTxControler::TransmitMes(uint16_t Count) {
    request([this, Count] {
        const auto bytes = TxTransmitMesBytes(Count);
        const bool ok = ex_.WriteAcked(TxCmdTransmitMes, bytes);
        post([this, ok] {
            if (cb_.Memo)
                cb_.Memo(ok ? QStringLiteral("41 OK") : QStringLiteral("Failed"));
        });
    });
}

void TTxControler::StopBytes() {
    request([this] { ex_.StopBytes(); });
}

void TTxControler::Start(uint32_t IntervalMs) {
    std::lock_guard lock(mutex_);
    interval_ = IntervalMs;
    paused_ = false;
    kick_ = true;
    sentCount_ = 0;
    ++run_;
    cv_.notify_all();
}

void TTxControler::Pause() {
    std::lock_guard lock(mutex_);
    paused_ = true;
    if (polling_)
        Delay.Abort();
    cv_.notify_all();
}

bool TTxControler::Paused() const {
    std::lock_guard lock(mutex_);
    return paused_;
}

uint32_t TTxControler::SentCount() const {
    std::lock_guard lock(mutex_);
    return sentCount_;
}

void TTxControler::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!jobs_.empty()) {
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            // Under the lock, so that a cut asked for from now on is not undone.
            Delay.Reset();
            Delay.SetAborted(false);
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
        if (paused_) {
            cv_.wait(lock, [this] { return terminate_ || !jobs_.empty() || !paused_; });
            continue;
        }
        const uint64_t run = run_;
        kick_ = false;
        Delay.Reset();
        Delay.SetAborted(false);
        polling_ = true;
        const int64_t t0 = Clock().NowMs();
        lock.unlock();
        try {
            poll(run);
        } catch (...) {
        }
        lock.lock();
        polling_ = false;
        const int64_t wait = TxCycleWaitMs(interval_, pulse_, pulseInterval_, Clock().NowMs() - t0);
        if (wait > 0)
            Clock().WaitUntil(lock, cv_, Clock().NowMs() + wait,
                              [this] { return terminate_ || !jobs_.empty() || paused_ || kick_; });
    }
}

void TTxControler::poll(uint64_t Run) {
    std::vector<uint8_t> a;
    if (!ex_.ReadAcked(TxCmdTransmitEcho, 10, a))
        return;
    TTxSample s;
    if (!DecodeTxAnswer(a, s))
        return;
    s.Time = Now();
    {
        std::lock_guard lock(mutex_);
        if (Run != run_ || paused_ || terminate_) // cut: the answer belongs to no run
            return;
        s.SentCount = ++sentCount_;
    }
    logLine(s);
    post([this, s] {
        if (cb_.Sample)
            cb_.Sample(s);
    });
    if (ex_.Forward)
        ex_.Forward(s.Packet.Raw);
}

void TTxControler::logLine(const TTxSample& Sample) {
    if (txdFailed_)
        return;
    if (!txd_.isOpen()) {
        const bool fresh = !QFileInfo::exists(txdPath_);
        if (!txd_.open(txdPath_, TextWriter::Mode::Append) || (fresh && (txd_.writeLine(TxdHeader()), !txd_.flush()))) {
            txdFailed_ = true;
            const QString text = txdPath_ + QStringLiteral(": ") + txd_.errorText();
            post([this, text] {
                if (cb_.FileError)
                    cb_.FileError(text);
            });
            return;
        }
    }
    txd_.writeLine(TxdLine(Sample.SentCount, Sample.Time, Sample.Packet));
    if (!txd_.flush()) {
        txdFailed_ = true;
        const QString text = txdPath_ + QStringLiteral(": ") + txd_.errorText();
        post([this, text] {
            if (cb_.FileError)
                cb_.FileError(text);
        });
    }
}
