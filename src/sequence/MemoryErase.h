#pragma once
// Flash erase before a start: pages and sectors (model 15), blocks or whole chips of one or two
// flash chips (models 25, 31) and a whole chip (model 32). Runs on the start worker over the
// command layer; a Cancel reaches it through Delay, and ends the erase as the running unit's fault.
#include "core/SequenceServices.h"
#include "operations/EraseFlash.h"

#include <QString>
#include <array>
#include <cstdint>

// Where the erase reports: the start window's progress lines and the start's error report.
class IEraseSink : public IEraseLines {
public:
    // The start's error report with its code (19 pages, 20 sectors, 21/23 blocks, 22/24 chips).
    virtual void WriteSnmsErrorReport(int Code) = 0;
};

// Results of every erase routine.
enum TEraseResult : int {
    eraseFailedReported = 0, // failed, the user has seen a box: the start ends without more
    eraseFailed = 1,         // failed: the start's general failure handling follows
    eraseDone = 2,
};

class TMemoryErase {
public:
    // Counters: the services' erase counters (pages and sectors), reset by EraseRecorderMemory.
    TMemoryErase(IEraseSink& Sink, ISequenceServices& Services);

    // By the current recorder (CurrentLogger, RidImage): models 15, 25, 31, 32 erase; the others
    // pass with eraseDone and no line.
    int EraseRecorderMemory();
    // Model 15 by the start's retry rule (StartEraseRetries); the erase itself is the one the
    // production line test runs (operations/EraseFlash).
    int ErasePagesAndSectors(uint8_t FirstPage, uint8_t FirstSector);
    int EraseFlashBlocks(uint8_t Chip, uint8_t Retries, uint16_t FirstBlock);
    int EraseFlashTotal(uint8_t Chip);

    // The flash layout from RidImage: B = register 50 + 1 (+ 256 when register 51 is not 0);
    // two chips (register 11 = 2 and bit 7 of register 55): chip 1 has last block 512, chip 2 B.
    void ResetFlashState();

    // Flash state, chip 1 at index 0.
    std::array<uint16_t, 2> FlashBlockCurrent{};
    std::array<uint16_t, 2> FlashBlockLast{};
    std::array<bool, 2> FlashBlocksDone{};
    std::array<bool, 2> FlashTotalDone{};
    bool TwoFlashChips = false;

    // A whole chip's progress: the erase fails when no byte 1 came for this long.
    static constexpr int64_t ChipSilenceMs = 5000;

private:
    int failUnit(const QString& FaultLine, int Code, const QString& Text, const QString& Caption);

    IEraseSink& sink_;
    ISequenceServices& services_;
};
