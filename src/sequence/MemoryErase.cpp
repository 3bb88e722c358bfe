/*
 * Erases the recorder's memory with the method its model needs and shows the progress through the
 * sink. EraseRecorderMemory picks the path: pages then sectors, flash block by block, or a whole
 * flash chip in one command. The flash paths share the block limits and done flags that
 * ResetFlashState derives from the register image, so it has to run before a block erase. Each
 * path sets the echo options for its own duration and ends in a result code; failures reach the
 * sink as an error report with a number per kind of erase and chip.
 */
#include "sequence/MemoryErase.h"

#include "core/ConnectionOptions.h"
#include "core/CurrentLogger.h"
#include "core/VornMessage.h"
#include "link/Com4.h"
#include "platform/Clock.h"
#include "recorder/Recorder.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace {

const QString RetryHint = QStringLiteral("Please retry the \"Recorder\\Start new measurement sequence\" operation");

// Entry 0 belongs to chip 1 and entry 1 to chip 2, here and in the report codes below.
constexpr std::array<uint8_t, 2> cmdEraseBlock{18, 20};
constexpr std::array<uint8_t, 2> cmdEraseChip{33, 34};
constexpr std::array<int, 2> blockReportCode{21, 23};
constexpr std::array<int, 2> chipReportCode{22, 24};

// The echo options as a routine needs them, given back on every exit.
class EchoOptions {
public:
    // The old values are saved by the initializers before the body overwrites the globals, so
    // nested instances restore correctly in reverse order.
    EchoOptions(bool Check, bool ReadBack) : check_(DataEchoCheck), readBack_(DataEchoReadBack) {
        DataEchoCheck = Check;
        DataEchoReadBack = ReadBack;
    }
    ~EchoOptions() {
        DataEchoCheck = check_;
        DataEchoReadBack = readBack_;
    }
    EchoOptions(const EchoOptions&) = delete;
    EchoOptions& operator=(const EchoOptions&) = delete;

private:
    bool check_;
    bool readBack_;
};

// A register beyond the end of the image reads as 0, so a short image cannot cause an access out
// of range.
uint8_t RidRegister(std::size_t Reg) { return Reg < CurrentRecorder().RidImage.size() ? CurrentRecorder().RidImage[Reg] : 0; }

// One data byte of an erase command, with the cancel check the wait before it needs: a cancel
// sends nothing more.
bool WriteEraseCommand(uint8_t Cmd, uint8_t Unit, uint32_t Count, uint8_t Mode) {
    // The cancel is recorded as the communication error because EraseFlashBlocks looks at that
    // value to decide whether to retry.
    if (Delay.Aborted()) {
        Form2.LastComError = rceCancelled;
        return false;
    }
    ClearIoBuffer(1);
    Form2.IoBuffer[1] = Unit;
    const bool ok = WriteAcked(Cmd, Count, Mode);
    // A cancel during the exchange replaces whatever error the write left, otherwise the caller
    // would take it for a retryable fault.
    if (!ok && Delay.Aborted())
        Form2.LastComError = rceCancelled;
    return ok;
}

} // namespace

TMemoryErase::TMemoryErase(IEraseSink& Sink, ISequenceServices& Services) : sink_(Sink), services_(Services) {}

// Only wrong data brings up the boxes, and eraseFailedReported tells the caller that the user has
// already seen them. An empty FaultLine leaves the last progress line as it is.
int TMemoryErase::failUnit(const QString& FaultLine, int Code, const QString& Text, const QString& Caption) {
    if (!FaultLine.isEmpty())
        sink_.ReplaceLastLine(FaultLine);
    if (Form2.LastComError == rceWrongData) {
        ShowCommError(QString());
        VornMessageBox(Text, Caption, MB_ICONERROR);
        sink_.WriteSnmsErrorReport(Code);
        return eraseFailedReported;
    }
    sink_.WriteSnmsErrorReport(Code);
    return eraseFailed;
}

void TMemoryErase::ResetFlashState() {
    FlashBlockCurrent = {0, 0};
    FlashBlocksDone = {false, false};
    FlashTotalDone = {false, false};
    // Ranges from 1 to 512: register 50 at 99 with register 51 at 0 gives 100, and 255 with a
    // nonzero register 51 gives 512.
    const uint16_t b = static_cast<uint16_t>(RidRegister(50) + 1 + (RidRegister(51) != 0 ? 256 : 0));
    TwoFlashChips = RidRegister(11) == 2 && (RidRegister(55) & 0x80) != 0;
    // With two chips the first counts as full size and the registers describe the second; with one
    // chip they describe the first.
    if (TwoFlashChips)
        FlashBlockLast = {512, b};
    else
        FlashBlockLast = {b, 0};
}

// Models without a branch here return eraseDone with no command sent.
int TMemoryErase::EraseRecorderMemory() {
    const int m = CurrentLogger->GetLoggerType();
    if (m == 15) {
        services_.ResetEraseCounters();
        return ErasePagesAndSectors(2, 1);
    }
    if (m == 25 || m == 31) {
        ResetFlashState();
        // A block number travels in one byte, so a chip whose last block is above 255 is erased
        // whole. The smaller ones go block by block from 0 with 5 retries.
        auto eraseChip = [&](uint8_t chip) {
            return FlashBlockLast[chip - 1u] > 255 ? EraseFlashTotal(chip) : EraseFlashBlocks(chip, 5, 0);
        };
        const int first = eraseChip(1);
        // Only model 25 with memory type 2 (register 11) reaches its second chip.
        if (m == 25 && RidRegister(11) == 2 && TwoFlashChips && first == eraseDone)
            return eraseChip(2);
        return first;
    }
    if (m == 32)
        return EraseFlashTotal(1);
    return eraseDone;
}

int TMemoryErase::ErasePagesAndSectors(uint8_t FirstPage, uint8_t FirstSector) {
    const EchoOptions echo(true, true);
    TEraseCounters& c = services_.EraseCounters();
    // An empty result means that both stages succeeded; otherwise it names the stage that failed,
    // which selects the report code and text.
    const std::optional<TEraseUnitKind> failed =
        ErasePagesThenSectors(sink_, StartEraseRetries, c, FirstPage, FirstSector);
    if (failed == TEraseUnitKind::Page)
        return failUnit(QString(), 19, QStringLiteral("Erasing Pages in the recorder failed!\r") + RetryHint,
                        QStringLiteral("Page Erase: Replay error"));
    if (failed == TEraseUnitKind::Sector)
        return failUnit(QString(), 20,
                        QStringLiteral("Erasing Sectors in the recorder failed!\r") + RetryHint,
                        QStringLiteral("Sector Erase: Replay error"));
    return eraseDone;
}

// Retries is one budget for the whole chip, not for each block: with 5, the sixth failure ends the
// erase wherever it happens. FlashBlockCurrent moves on only after an acknowledged block, so a
// retry resumes at the block that failed.
int TMemoryErase::EraseFlashBlocks(uint8_t Chip, uint8_t Retries, uint16_t FirstBlock) {
    const EchoOptions echo(true, false);
    const std::size_t i = Chip == 2 ? 1 : 0;
    FlashBlocksDone[i] = false;
    FlashBlockCurrent[i] = FirstBlock;
    while (true) {
        // Each retry comes back here and adds a new line, which keeps the line with the retry note
        // visible above it.
        sink_.AddLine(QStringLiteral("Erasing block:\t1"));
        bool retry = false;
        while (!retry) {
            const uint16_t block = FlashBlockCurrent[i];
            Delay.Wait(100);
            sink_.ReplaceLastLine(QStringLiteral("Erasing block:\t%1").arg(block));
            if (WriteEraseCommand(cmdEraseBlock[i], static_cast<uint8_t>(block & 0xFF), 1, 1)) {
                // The last block is included: a limit of 100 with a start at 0 sends 101 commands.
                if (block < FlashBlockLast[i]) {
                    ++FlashBlockCurrent[i];
                    continue;
                }
                FlashBlocksDone[i] = true;
                sink_.ReplaceLastLine(QStringLiteral("Erasing block:\t%1  Finished OK").arg(block));
                return eraseDone;
            }
            // A cancel skips the remaining retries and ends in failUnit.
            if (Retries > 0 && Form2.LastComError != rceCancelled) {
                sink_.ReplaceLastLine(QStringLiteral("Erasing Block:\t%1\tRetry-> %2").arg(block).arg(Retries));
                Delay.Wait(1000);
                --Retries;
                retry = true;
            } else {
                return failUnit(QStringLiteral("Erasing block:\tFault"), blockReportCode[i],
                                QStringLiteral("Erasing Blocks in the recorder failed!\r") + RetryHint,
                                QStringLiteral("Block Erase: Replay error"));
            }
        }
    }
}

int TMemoryErase::EraseFlashTotal(uint8_t Chip) {
    const EchoOptions echo(true, false);
    const std::size_t i = Chip == 2 ? 1 : 0;
    FlashTotalDone[i] = false;
    const QString head = QStringLiteral("Total Erasing Flash:\t%1").arg(Chip);
    sink_.AddLine(head + QStringLiteral(" 0 / 180 sec"));
    Delay.Wait(100);
    if (!WriteEraseCommand(cmdEraseChip[i], Chip, 0, 1))
        return failUnit(head + QStringLiteral("\tFault"), chipReportCode[i],
                        QStringLiteral("Total Erasing Flash Chip %1\r").arg(Chip) + RetryHint,
                        QStringLiteral("Total Erase: Replay error"));

    // Byte 1 each second while the chip erases, "U" when done; "3" or 0xCC a failure. A chip
    // that goes quiet for 5 s, or a cancel, fails as well: all of them get the chip's report.
    int seconds = 0;
    int64_t lastTick = Clock().NowMs();
    while (!Delay.Aborted() && Clock().NowMs() - lastTick < ChipSilenceMs) {
        uint8_t b = 0;
        // Nothing read is not yet a failure: the loop condition checks the cancel and the silence
        // limit again.
        if (Form2.ReadBytes(std::span<uint8_t>(&b, 1), 1) == 0)
            continue;
        // Only this byte restarts the silence limit. An unknown byte is ignored and does not
        // extend the wait.
        if (b == 1) {
            ++seconds;
            lastTick = Clock().NowMs();
            sink_.ReplaceLastLine(head + QStringLiteral(" %1 / 180 sec").arg(seconds));
        } else if (b == AckByte) {
            FlashTotalDone[i] = true;
            return eraseDone;
        } else if (b == ResendByte || b == AbortByte) {
            break;
        }
    }
    // Errors other than these two stay as the read left them.
    if (Delay.Aborted())
        Form2.LastComError = rceCancelled;
    else if (Form2.LastComError == rceOk || Form2.LastComError == rceWrongData)
        Form2.LastComError = rceDataTimeout; // a failed erase is no echo error: no box
    sink_.ReplaceLastLine(head + QStringLiteral("\tFault"));
    sink_.WriteSnmsErrorReport(chipReportCode[i]);
    return eraseFailed;
}
