// The two memory download engines: numbered blocks with a check byte or CRC-16, and the legacy
// stream of model 0.
#include "link/Com4.h"
#include "link/Com4Internal.h"

#include "core/Checksums.h"
#include "core/EventLog.h"
#include "link/DataStats.h"
#include "link/DownloadPlan.h"
#include "link/RawDataFile.h"
#include "platform/Clock.h"

#include <algorithm>
#include <array>

using namespace com4detail;

namespace {

// Before a "3" the line must have been quiet this long, so that late bytes of the failed block
// do not shift every later read of it.
constexpr int QuietBeforeResendMs = 100;
// A recorder that never stops talking still gets its "3" after this long.
constexpr int64_t MaxResyncMs = 5000;
// Seconds a block is assumed to take before the first one has come.
constexpr double FirstEstimateSecondsPerBlock = 2.35;

// Two ways to empty the line: with a USB device selected a single purge is enough, while the
// serial link is read and discarded until one read brings nothing. Returns without an error when
// no link is open.
void dropInputUntilQuiet() {
    if (Form2.UsesUsbDevice()) {
        Form2.Purge();
        return;
    }
    ILink* link = Form2.ActiveLink();
    if (!link)
        return;
    std::array<uint8_t, 512> sink{};
    const int64_t until = Clock().NowMs() + MaxResyncMs;
    // The deadline is tested only before a read, so the last read may run slightly past it. An
    // abort also ends the loop, which is why the caller tests Delay.Aborted again before sending a
    // resend request.
    while (!Delay.Aborted() && Clock().NowMs() < until) {
        if (link->Read(sink, QuietBeforeResendMs, QuietBeforeResendMs) == 0)
            break;
    }
}

// Ends the exchange with the abort byte; LastComError := code; false.
bool stopDownload(TLoggerType m, TRecorderComError code) {
    // The code is assigned after the send, so nothing that happens in the two calls before it can
    // replace the reason the caller is to see.
    echoDelay(m);
    sendByte(AbortByte);
    Form2.LastComError = code;
    return false;
}

// Turns the shared counters in Form2.Download into the texts of the progress window. It keeps a
// reference to the stats object, which must outlive it, and times from its construction, so the
// wait for block 1 is included.
class DownloadProgress {
public:
    DownloadProgress(IDataStats& stats, int totalBlocks) : stats_(stats), totalBlocks_(totalBlocks) {
        startMs_ = Clock().NowMs();
    }

    // After every attempt at block i; pending: re-requests of block i so far.
    void Report(int i, uint32_t pending) {
        // Clamped so that a clock stepping back gives zero elapsed time instead of a negative one.
        const int64_t elapsedMs = std::max<int64_t>(0, Clock().NowMs() - startMs_);
        stats_.SetReceivedPacks(QString::number(i));
        stats_.SetReceivedBytes(QString::number(Form2.Download.BytesReceived));
        stats_.SetResentPacks(QString::number(Form2.Download.ResentBlocksTotal + pending));
        stats_.SetReceiveErrors(QString::number(Form2.Download.BlockErrorCount));
        // Block 1 gives no usable rate, and i - 1 would be a zero divisor below, so a fixed guess
        // in whole minutes is shown: 100 blocks give 235 s, shown as "3:00".
        if (i <= 1) {
            const auto seconds = static_cast<int64_t>(totalBlocks_ * FirstEstimateSecondsPerBlock);
            stats_.SetTotalTime(QString::number(seconds / 60) + QStringLiteral(":00"));
        } else {
            // Scales the time per block up to the whole download. At i = 11 of 100 blocks after
            // 20000 ms: 20000 / 10 * 101 = 202000 ms, shown as "3:22".
            const int64_t totalMs = elapsedMs / (i - 1) * (static_cast<int64_t>(totalBlocks_) + 1);
            stats_.SetTotalTime(FormatMinutesSeconds(totalMs / 1000));
        }
        stats_.SetElapsedTime(FormatMinutesSeconds(elapsedMs / 1000));
        stats_.SetProgressPosition(Form2.Download.BytesReceived);
    }

private:
    IDataStats& stats_;
    int totalBlocks_;
    int64_t startMs_ = 0;
};

// Expects a block of full wire length, since it indexes the trailer behind the data without a
// bounds check; the caller sorts out short reads first. With 256 data bytes the number is at index
// 256 and the check starts at 257.
bool blockChecksGood(const TDownloadPlan& plan, const TPlannedBlock& b, std::span<const uint8_t> block) {
    if (Form2.UsesUsbDevice())
        return true; // the box does not pass the trailer on
    const auto data = block.first(static_cast<std::size_t>(b.DataLength));
    const uint8_t number = block[static_cast<std::size_t>(b.DataLength)];
    // A mismatch means the data belongs to another block, so it is refused even if its checksum
    // would fit.
    if (number != b.Number)
        return false;
    if (plan.CrcMode) {
        const std::optional<uint16_t> crc = CalcCrc16Block(data, data.size(), 0);
        // The CRC travels high byte first: 0x12 then 0x34 is 0x1234. When CalcCrc16Block returns
        // no value, the block counts as bad.
        const uint16_t sent = static_cast<uint16_t>(block[static_cast<std::size_t>(b.DataLength) + 1] << 8 |
                                                    block[static_cast<std::size_t>(b.DataLength) + 2]);
        return crc && *crc == sent;
    }
    // The first data byte is the start value, so the loop begins at index 1; starting at 0 would
    // feed that byte in twice.
    uint8_t check = data.empty() ? 0 : data[0];
    for (std::size_t k = 1; k < data.size(); ++k)
        check = Crc8TableXor(data[k], check);
    return check == block[static_cast<std::size_t>(b.DataLength) + 1];
}

// Outlives the download so the caller can fetch it afterwards; the next download of either kind
// clears it.
QString downloadFileError;

// The raw file failed: its text (file and reason) in the log and for the caller's message.
bool fileFailed(const TRawDataFile& file) {
    downloadFileError = file.ErrorText();
    EventLog::Write(downloadFileError);
    Form2.LastComError = rceFileCreate;
    return false;
}

// Leaves TotalBlocks alone; RetrieveBlocksToFile sets that itself.
void resetCounters() {
    downloadFileError.clear();
    Form2.Download.BlockBuffer.clear();
    Form2.Download.BytesReceived = 0;
    Form2.Download.ResentBlocksTotal = 0;
    Form2.Download.BlockErrorCount = 0;
    Form2.Download.EmptyBlockCount = 0;
    Form2.Download.LastGoodBlock = 0;
}

} // namespace

QString LastDownloadFileError() {
    return downloadFileError;
}

QString FormatMinutesSeconds(int64_t Seconds) {
    // Negative input becomes "0:00". Minutes are not split into hours: 125 gives "2:05" and 3725
    // gives "62:05".
    Seconds = std::max<int64_t>(0, Seconds);
    return QStringLiteral("%1:%2").arg(Seconds / 60).arg(Seconds % 60, 2, 10, QLatin1Char('0'));
}

bool RetrieveBlocksToFile(int32_t ByteCount, const QString& FileName, int RecorderType, IDataStats& Stats,
                          uint8_t Cmd) {
    const TLoggerType m = currentModel();
    resetCounters();
    Form2.Download.TotalBlocks = 0;
    Form2.LastComError = rceOk;

    const TDownloadPlan plan = DownloadPlanForCurrentLogger(RecorderType, ByteCount);
    if (!plan.Accepted) {
        EventLog::Write(plan.RefusalText);
        Form2.LastComError = rceReceiveError;
        return false;
    }
    TRawDataFile file(FileName);
    // Created before anything is sent, so a file that cannot be made fails without having started
    // the recorder.
    if (!file.Create())
        return fileFailed(file);

    // A stale byte left in the input would be taken for the command's echo and end the download
    // with rceWrongEcho.
    Form2.Purge();
    Form2.Download.TotalBlocks = plan.TotalBlocks;
    Stats.SetRequestedPacks(QString::number(Form2.Download.TotalBlocks));

    preCommandDelay(m);
    sendByte(Cmd);
    uint8_t echo = 0;
    if (readInto(std::span<uint8_t>(&echo, 1)) == 0)
        return fail(rceEchoTimeout);
    if (echo != Cmd)
        return fail(rceWrongEcho);
    echoDelay(m);
    sendByte(AckByte);

    Delay.Reset();
    DownloadProgress progress(Stats, Form2.Download.TotalBlocks);
    uint32_t resends = 0; // re-requests of the current block
    // No increment in the header: i moves on only after an accepted block, so a re-request reads
    // the same block again.
    for (int i = 1; i <= Form2.Download.TotalBlocks;) {
        const TPlannedBlock b = plan.Block(i);
        Form2.Download.BlockBuffer.assign(static_cast<std::size_t>(b.WireLength), 0);
        const std::size_t got = readInto(Form2.Download.BlockBuffer);
        Form2.Download.BlockBuffer.resize(got);

        bool again = false;
        // A short block raises both the per-block and the whole-download counters. Empty and
        // failed reads add up over all blocks: the third read of under 2 bytes, or the 21st short
        // one, ends the download even if good blocks came between.
        if (got < static_cast<std::size_t>(b.WireLength)) {
            ++resends;
            ++Form2.Download.BlockErrorCount;
            if (got < 2)
                ++Form2.Download.EmptyBlockCount;
            if (Form2.Download.EmptyBlockCount > MaxEmptyBlocks ||
                Form2.Download.BlockErrorCount > MaxBlockErrors || resends > MaxBlockResends) {
                progress.Report(i, resends);
                // A cancel can itself cut the read short, so it is told apart here from a real
                // receive error.
                return stopDownload(m, Delay.Aborted() ? rceCancelled : rceReceiveError);
            }
            again = true;
        } else if (!blockChecksGood(plan, b, Form2.Download.BlockBuffer)) {
            // A full-length block with a bad check counts only against this block's resends, not
            // in BlockErrorCount. Thirty re-requests are allowed; the next failure ends with
            // rceCrcErrors.
            ++resends;
            if (resends > MaxBlockResends) {
                progress.Report(i, resends);
                return stopDownload(m, rceCrcErrors);
            }
            again = true;
        }

        if (again) {
            progress.Report(i, resends);
            // A cancel is answered with the abort byte alone, never with another request.
            if (Delay.Aborted())
                return stopDownload(m, rceCancelled);
            dropInputUntilQuiet();
            if (Delay.Aborted())
                return stopDownload(m, rceCancelled);
            echoDelay(m);
            sendByte(ResendByte);
            continue;
        }

        // Re-requests join the total only once the block is good. Until then Report adds them as
        // pending, and from here on it is passed 0 so they are not counted twice.
        Form2.Download.ResentBlocksTotal += resends;
        resends = 0;
        Form2.Download.LastGoodBlock = i;
        const auto accepted =
            std::span<const uint8_t>(Form2.Download.BlockBuffer)
                .subspan(static_cast<std::size_t>(b.WriteFrom), static_cast<std::size_t>(b.WriteCount));
        // Does not go through fileFailed, because the recorder is still waiting for an answer and
        // must get the abort byte.
        if (!file.Append(accepted)) {
            downloadFileError = file.ErrorText();
            EventLog::Write(downloadFileError);
            progress.Report(i, 0);
            return stopDownload(m, rceFileCreate);
        }
        // Counted only after the append succeeded, which keeps the figure equal to what the .part
        // file holds.
        Form2.Download.BytesReceived += b.WriteCount;
        progress.Report(i, 0);
        // The last block is answered with the abort byte instead of an acknowledge, which ends the
        // exchange. Cancel is not tested on this path, so a complete download is still committed.
        if (b.Last) {
            Delay.Wait(Form2.Timings.EchoDelayMs);
            sendByte(AbortByte);
            progress.Report(i, 0);
            if (!file.Commit())
                return fileFailed(file);
            return true;
        }
        if (Delay.Aborted())
            return stopDownload(m, rceCancelled);
        echoDelay(m);
        // The acknowledge asks for the next block, so it goes out only after this one is stored
        // and no cancel is pending.
        sendByte(AckByte);
        ++i;
    }
    return stopDownload(m, rceReceiveError); // no blocks planned: cannot happen for an accepted plan
}

bool DumpMemoryToFile(int32_t ByteCount, const QString& FileName, IDataStats& Stats) {
    const TLoggerType m = currentModel();
    resetCounters();
    Form2.LastComError = rceOk;

    QString refusal;
    if (!CheckDumpByteCount(ByteCount, refusal)) {
        EventLog::Write(refusal);
        Form2.LastComError = rceReceiveError;
        return false;
    }
    Form2.Purge();
    TRawDataFile file(FileName);
    if (!file.Create())
        return fileFailed(file);

    if (m == 4 || m == 24 || m == 27)
        Delay.Wait(Form2.Timings.PreCommandDelayMs);
    sendByte(cmdDownload);
    uint8_t echo = 0;
    if (readInto(std::span<uint8_t>(&echo, 1)) == 0)
        return fail(rceEchoTimeout);
    if (echo != cmdDownload)
        return fail(rceWrongEcho);

    bool first = true;
    // The "first" term makes the body run once even for a count of 0: nothing is read, an empty
    // chunk is appended and the file is committed.
    while (Form2.Download.BytesReceived < ByteCount || first) {
        // The last chunk is cut to what remains: 600 bytes come as 257, 257 and 86.
        const int32_t n = std::clamp<int32_t>(ByteCount - Form2.Download.BytesReceived, 0, DumpChunkSize);
        Form2.Download.BlockBuffer.assign(static_cast<std::size_t>(n), 0);
        const std::size_t got = n > 0 ? readInto(Form2.Download.BlockBuffer) : 0;
        if (got < static_cast<std::size_t>(n)) {
            // Silence right after the echo is reported as an echo timeout, later gaps as a data
            // timeout. A partial chunk is dropped, so the .part file ends at a chunk boundary.
            if (first && got == 0)
                return fail(rceEchoTimeout);
            return fail(rceDataTimeout);
        }
        if (!file.Append(Form2.Download.BlockBuffer))
            return fileFailed(file);
        Form2.Download.BytesReceived += n;
        if (!first)
            Stats.SetReceivedBytes(QString::number(Form2.Download.BytesReceived));
        Stats.SetProgressPosition(Form2.Download.BytesReceived);
        first = false;
        // A cancel between chunks ends the dump as failed, with what came so far in the .part.
        if (Delay.Aborted() && Form2.Download.BytesReceived < ByteCount) {
            Form2.LastComError = rceCancelled;
            return false;
        }
    }
    if (!file.Commit())
        return fileFailed(file);
    return true;
}
