/*
 * Reads a byte stream in chunks of a set size and turns each full chunk into a checked packet,
 * updated statistics and log lines. Retrieve, Config and Stop hand their work to request();
 * Retrieve sets streaming_ once its mode command succeeds, activity() reads one chunk per call,
 * and packet() counts, logs and posts it. streaming_ and size_ are guarded by mutex_, while
 * TStatistics has its own lock because the object can be shared with the caller.
 */
#include "live/RxControler.h"

#include "core/Formatting.h"
#include "core/VornUtils.h"
#include "link/Com4.h"
#include "live/TxControler.h"
#include "platform/Clock.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <utility>

namespace {

// Each row holds the expected bytes, then a mask: bits that are 0 in the mask are not compared.
// The last row therefore tests the first two bytes only.
const TRxPattern patterns[] = {
    {{0xFA, 0xE3, 0xE9, 0xDD, 0xB8, 0x37}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {{0x80, 0x80, 0x80, 0x80, 0x80, 0x20}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {{0x55, 0x55, 0x55, 0x55, 0x55, 0x35}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {{0x80, 0x80, 0x80, 0x80, 0x80, 0x20}, {0x8F, 0x80, 0x80, 0x80, 0x80, 0xE0}},
    {{0xE2, 0x01, 0x00, 0x00, 0x00, 0x00}, {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}},
};

void addSaturated(int32_t& Counter, int64_t Add) {
    // Added in 64 bits and capped, so a counter stays at INT32_MAX instead of turning negative.
    Counter = static_cast<int32_t>(std::min<int64_t>(INT32_MAX, Counter + Add));
}

// The gap in whole milliseconds (packet times have no finer grain) and the interval in whole
// microseconds are compared exactly, so a gap of 1.75 intervals is not lost to the rounding
// of day fractions.
int64_t toUs(double Days) {
    // Far beyond any clock (about 3 million years), and safe to multiply by 7.
    constexpr double limit = 1e17;
    const double us = Days * 86400000000.0;
    // Written as a negation so that NaN also ends here; llround has no defined result for it.
    if (!(us > -limit))
        return static_cast<int64_t>(-limit);
    return std::llround(std::min(us, limit));
}

} // namespace

// A type outside 0 to 4 falls back to the first pattern.
const TRxPattern& RxPattern(int Type) {
    return patterns[Type >= 0 && Type < 5 ? Type : 0];
}

// Same order as the pattern table; a change to one needs the same change in the other.
QStringList RxPatternNames() {
    return {QStringLiteral("Mo MES"), QStringLiteral("01 MES"), QStringLiteral("85 MES"), QStringLiteral("MAT"),
            QStringLiteral("Single byte")};
}

// The result is in days, the unit of the packet time differences it is compared with. 1000 ms with
// Pulse 100 and PulseInterval 400 gives 1000 + 23 + 0.7 = 1023.7 ms.
double RxIntervalDays(int IntervalMs, uint16_t Pulse, uint16_t PulseInterval) {
    return (IntervalMs + (static_cast<double>(Pulse) + PulseInterval) / 1000.0 * 46.0 + 0.7) / 86400000.0;
}

// The 16-bit values go low byte first: Pulse 300 is sent as 0x2C, 0x01.
std::array<uint8_t, 7> RxConfigBytes(const TVriskRxConfig& C) {
    return {static_cast<uint8_t>(C.Pulse & 0xFF),         static_cast<uint8_t>(C.Pulse >> 8),
            static_cast<uint8_t>(C.PulseInterval & 0xFF), static_cast<uint8_t>(C.PulseInterval >> 8),
            C.PackageInterval,                            static_cast<uint8_t>(C.UseClocking ? 1 : 0),
            C.SPulseFactor};
}

// Lost packs use up numbers too: a packet that arrives after two lost ones raises the number by 3.
int32_t TStatistics::TValues::PackNumber() const {
    return static_cast<int32_t>(
        std::min<int64_t>(INT32_MAX, int64_t(GoodPacks) + ErrorPacks + LostPacks));
}

TStatistics::TStatistics() {
    v_.Interval = RxIntervalDays(RxIntervalDefault, 0, 0);
}

// ID and Interval survive a reset. First makes the next packet skip the gap test, and LastOk the
// measurement ID test, as neither has a predecessor to compare with.
void TStatistics::Reset(int PatternType) {
    std::lock_guard lock(mutex_);
    v_.PatternType = PatternType;
    v_.ErrorsPerByte.fill(0);
    v_.ErrorPacks = v_.GoodPacks = v_.LostWindows = v_.LostPacks = 0;
    v_.LastMeasId = 0;
    v_.First = true;
    v_.LastOk = false;
}

// The lock is held from the checks to the returned copy, so the caller's values belong to exactly
// this packet.
TStatistics::TValues TStatistics::AddPacket(std::span<const uint8_t, 6> Data, TDateTime Time) {
    std::lock_guard lock(mutex_);
    const TRxPattern& p = RxPattern(v_.PatternType);
    bool error = false;
    for (std::size_t i = 0; i < 6; ++i) {
        uint8_t expected = p.Expected[i];
        // The device ID is added to the first expected byte before masking: ID 5 turns 0x80 into
        // 0x85.
        if (i == 0 && v_.PatternType == RxPatternMat)
            expected = static_cast<uint8_t>(expected + v_.ID);
        if ((Data[i] & p.Mask[i]) != (expected & p.Mask[i])) {
            addSaturated(v_.ErrorsPerByte[i], 1);
            error = true;
        }
    }
    TMesPacket m;
    std::array<uint8_t, 6> bytes{};
    std::copy(Data.begin(), Data.end(), bytes.begin());
    DecodeMesPacket(m, bytes);
    // Tested only after a good packet, since the ID of a damaged one proves nothing. A jump in the
    // IDs clears LastOk as well, so it is counted once and the next packet starts afresh.
    if (v_.PatternType == RxPatternMat && v_.LastOk) {
        // Measurement IDs rise by one; a repeat is no error, a wrap from the top or a restart
        // at 1 neither.
        const int32_t a = v_.LastMeasId, c = m.Value1;
        // After 10, the IDs 10, 11 and 1 pass, while 12 and 9 are errors. After 0x3FFF any lower
        // ID passes.
        if (c >= a ? c > a + 1 : !(a == 0x3FFF || c == 1))
            error = true;
    }
    v_.LastMeasId = m.Value1;
    v_.LastCode = m.Code;
    v_.LastValue2 = m.Value2;
    v_.LastValue3 = m.Value3;
    addSaturated(error ? v_.ErrorPacks : v_.GoodPacks, 1);
    v_.LastOk = !error;
    if (v_.First) {
        v_.First = false;
    } else {
        const int64_t gap = std::llround(toUs(Time - v_.LastTime) / 1000.0) * 1000;
        const int64_t interval = toUs(v_.Interval);
        // gap / interval > 1.75 as 4 gap > 7 interval; lost packs Trunc(gap / interval - 1.75) + 1.
        if (interval > 0 && gap >= interval && 4 * gap > 7 * interval) {
            addSaturated(v_.LostWindows, 1);
            // With an interval of 1000 ms, a gap of 1750 ms loses nothing, 2000 ms gives 1000 /
            // 4000 + 1 = 1 lost pack and 3000 ms gives 5000 / 4000 + 1 = 2.
            addSaturated(v_.LostPacks, (4 * gap - 7 * interval) / (4 * interval) + 1);
        }
    }
    v_.LastTime = Time;
    return v_;
}

// Built from one snapshot, so the lines agree with each other even if packets arrive meanwhile.
QString TStatistics::GetReport() const {
    const TValues v = Values();
    QString s;
    s += QStringLiteral("Total received: %1\r\n").arg(int64_t(v.GoodPacks) + v.ErrorPacks);
    s += QStringLiteral("Packs with errors: %1\r\n").arg(v.ErrorPacks);
    s += QStringLiteral("Lost windows: %1\r\n").arg(v.LostWindows);
    s += QStringLiteral("Lost packs: %1\r\n").arg(v.LostPacks);
    for (int n = 1; n <= 6; ++n)
        s += QStringLiteral("Error byte %1: %2\r\n").arg(n).arg(v.ErrorsPerByte[static_cast<std::size_t>(n - 1)]);
    return s;
}

TStatistics::TValues TStatistics::Values() const {
    std::lock_guard lock(mutex_);
    return v_;
}

int32_t TStatistics::PackNumber() const {
    return Values().PackNumber();
}

void TStatistics::SetId(int Id) {
    std::lock_guard lock(mutex_);
    v_.ID = Id;
}

void TStatistics::SetInterval(double Days) {
    std::lock_guard lock(mutex_);
    v_.Interval = Days;
}

QString RxMemoDateTime(TDateTime Time) {
    // The system format's date separator stands for "/".
    return FormatDateTime(u"yyyy/mm/dd hh:nn:ss.zzz", Time, FormatSettings::System());
}

// The last byte comes first: 01 02 03 reads "03 02 01". Empty input gives an empty string.
QString RxHexText(std::span<const uint8_t> Bytes) {
    QString s;
    for (std::size_t i = Bytes.size(); i-- > 0;) {
        s += ByteToHex(Bytes[i]);
        if (i > 0)
            s += u' ';
    }
    return s;
}

QString RxMemoLine(int32_t PackNumber, const QString& DateTime, const QString& Hex, int32_t ErrorPacks) {
    return QStringLiteral("%1 %2 %3 %4").arg(PackNumber).arg(DateTime, Hex).arg(ErrorPacks);
}

QString RxLogHeader() {
    return QStringLiteral("#\tDate Time\tData\tRec ID\tMeas ID\tTemp\tPress\tError\tLost Windows\tLost Packs");
}

// The fields must stay in the column order of RxLogHeader.
QString RxLogLine(const TStatistics::TValues& S, const QString& DateTime, const QString& Hex) {
    QStringList parts{QString::number(S.PackNumber()), DateTime, Hex};
    for (int32_t v : {S.LastCode, S.LastMeasId, S.LastValue2, S.LastValue3, S.ErrorPacks, S.LostWindows, S.LostPacks})
        parts << QString::number(v);
    return parts.join(u'\t');
}

// A negative number becomes 0, as the unsigned cast would make it huge.
QString RxdLine(int32_t PackNumber, TDateTime Time, const TMesPacket& Packet) {
    return TxdLine(static_cast<uint32_t>(std::max(0, PackNumber)), Time, Packet);
}

bool RxMemoFull(int LineCount) {
    return LineCount > 9;
}

QString RxLogFilePath() {
    return PanelFilePath(QStringLiteral("test.log"));
}

QString RxdFilePath() {
    return PanelFilePath(QStringLiteral("test.RXD"));
}

// The cast assigns only the base part of e; the stream read is then added to it.
TRxExchanges TRxExchanges::Standard() {
    TRxExchanges e;
    static_cast<TPanelExchanges&>(e) = TPanelExchanges::Standard(CompareRxKind);
    e.ReadStream = [](std::span<uint8_t> Bytes) { return Form2.ReadBytes(Bytes, Bytes.size()); };
    return e;
}

TRxControler::TRxControler(TRxExchanges Exchanges, TCallbacks Callbacks, std::shared_ptr<TStatistics> Statistics,
                           QString LogPath, QString RxdPath)
    : TPanelWorker(std::move(Callbacks.Memo), std::move(Callbacks.FileError)), ex_(std::move(Exchanges)),
      packet_(std::move(Callbacks.Packet)), stats_(std::move(Statistics)) {
    // The other methods use stats_ without a null check, so there has to be an object from here
    // on.
    if (!stats_)
        stats_ = std::make_shared<TStatistics>();
    log_.Path = std::move(LogPath);
    rxd_.Path = std::move(RxdPath);
    rxd_.Header = TxdHeader();
    // Each panel starts its own "test.log".
    if (!log_.File.open(log_.Path, TextWriter::Mode::Truncate) || (log_.File.writeLine(RxLogHeader()), !log_.File.flush())) {
        // A log that cannot be opened or given its header is reported, but the panel still starts.
        log_.Failed = true;
        postFileError(log_.Path + QStringLiteral(": ") + log_.File.errorText());
    }
    // Last, because the worker may use the files, the statistics and the exchanges at once.
    startWorker(ex_.Settle);
}

TRxControler::~TRxControler() {
    // Shut down here, because in the base destructor this class's members and its own versions of
    // the worker's hooks would already be gone.
    Shutdown();
}

std::function<void()> TRxControler::endingLocked() {
    // Handed back instead of run, because stopStreamIfRunning takes mutex_ itself: whoever runs it
    // must not hold that lock.
    return [this] { stopStreamIfRunning(); };
}

void TRxControler::closeLogs() {
    log_.File.close();
    rxd_.File.close();
}

// The flag is read and cleared in one locked step, so a second call sends nothing. The port is
// used after the lock is released, which keeps Streaming() from waiting on it.
void TRxControler::stopStreamIfRunning() {
    bool running;
    {
        std::lock_guard lock(mutex_);
        running = streaming_;
        streaming_ = false;
    }
    if (running)
        ex_.StopBytes();
}

// A running stream is stopped before the mode command goes out, and a failed command leaves
// streaming off. Size is clamped because activity() cuts its read span from buffer_ by it; 0
// becomes 1.
void TRxControler::Retrieve(uint8_t Command, int Size) {
    request([this, Command, Size] {
        stopStreamIfRunning();
        if (modeCommand(ex_, Command)) {
            std::lock_guard lock(mutex_);
            streaming_ = true;
            size_ = std::clamp(Size, 1, RxMesSize);
        }
    });
}

// The stream stays stopped afterwards, whether or not the configuration was acknowledged; Retrieve
// starts it again.
void TRxControler::Config(const TVriskRxConfig& C) {
    request([this, C] {
        stopStreamIfRunning();
        const auto bytes = RxConfigBytes(C);
        postMemo(ex_.WriteAcked(RxCmdConfig, bytes) ? QStringLiteral("Config OK") : QStringLiteral("Failed"));
    });
}

// Unlike stopStreamIfRunning, this sends the stop even when no stream is marked as running.
void TRxControler::Stop() {
    request([this] {
        {
            std::lock_guard lock(mutex_);
            streaming_ = false;
        }
        ex_.StopBytes();
    });
}

bool TRxControler::Streaming() const {
    std::lock_guard lock(mutex_);
    return streaming_;
}

// Entered with Lock held and left with it held. The size is copied once so that the read, the
// comparison and the message use the same value, and t0 is taken before the read so that its
// duration counts towards the pause below.
void TRxControler::activity(std::unique_lock<std::mutex>& Lock) {
    const int size = size_;
    const int64_t t0 = Clock().NowMs();
    beginExchange(Lock);
    // With a size below 6 the remaining bytes stay 0; the statistics and the decoder still take
    // all six.
    buffer_.fill(0);
    std::size_t count = 0;
    QString thrown;
    // Nothing may escape before endExchange has run. An exception of unknown type leaves count at
    // 0 and shows up as "Error 0/size".
    try {
        count = ex_.ReadStream(std::span<uint8_t>(buffer_).first(static_cast<std::size_t>(size)));
    } catch (const std::exception& e) {
        thrown = QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    endExchange(Lock);
    if (terminating() || requestsWaiting())
        return; // cut by a request: the bytes belong to no packet
    // Released because packet() writes files and takes the statistics' lock.
    Lock.unlock();
    if (!thrown.isEmpty())
        postMemo(thrown);
    else if (count == static_cast<std::size_t>(size))
        packet(buffer_, size);
    else
        postMemo(QStringLiteral("Error %1/%2").arg(count).arg(size));
    Lock.lock();
    if (count != static_cast<std::size_t>(size)) {
        // A port that fails at once would otherwise fill the memo as fast as it can.
        waitUntil(Lock, t0 + RxShortReadPauseMs, [this] { return !streaming_; });
    }
}

// One time stamp serves the gap test, the memo and both logs. AddPacket comes first because the
// lines are formatted from the values it returns.
void TRxControler::packet(const std::array<uint8_t, 6>& Buffer, int Size) {
    TRxPacket p;
    p.Time = Now();
    p.Size = Size;
    p.Stats = stats_->AddPacket(Buffer, p.Time);
    DecodeMesPacket(p.Packet, Buffer);
    const QString dateTime = RxMemoDateTime(p.Time);
    const QString hex = RxHexText(std::span<const uint8_t>(Buffer).first(static_cast<std::size_t>(Size)));
    p.MemoLine = RxMemoLine(p.Stats.PackNumber(), dateTime, hex, p.Stats.ErrorPacks);
    p.Report = stats_->GetReport();
    appendLine(log_, RxLogLine(p.Stats, dateTime, hex));
    appendLine(rxd_, RxdLine(p.Stats.PackNumber(), p.Time, p.Packet));
    // The packet is captured by value, since the local one may be gone when the callback runs.
    post([this, p] {
        if (packet_)
            packet_(p);
    });
    // Optional, and called after both logs have the packet; it gets all six bytes, zero padding
    // included.
    if (ex_.Forward)
        ex_.Forward(Buffer);
}
