#pragma once
// The memory map of one block download, worked out before the first block: how long each block
// is, which number byte the recorder puts on it, which of its bytes go into the raw data file,
// and how many blocks carry the requested bytes. Pure: no port, no file, no program-wide state
// except the model tables (and, in DownloadPlanForCurrentLogger, the current recorder).
//
// How the block engine uses it:
//
//     TDownloadPlan plan = DownloadPlanForCurrentLogger(RecorderType, ByteCount);
//     if (!plan.Accepted) { log plan.RefusalText; fail with rceReceiveError; nothing is sent }
//     Stats.SetRequestedPacks(QString::number(plan.TotalBlocks));
//     for i = 1 .. plan.TotalBlocks:
//         TPlannedBlock b = plan.Block(i);
//         read b.WireLength bytes; check byte or CRC over b.DataLength data bytes, number byte
//         at data[b.DataLength] against b.Number;
//         on acceptance write data[b.WriteFrom .. b.WriteFrom + b.WriteCount - 1] and add
//         b.WriteCount to BytesReceived (the bytes the file holds).
//
// Every count derives from the block lengths the reader expects (block 1 FirstBlockLength, the
// listed bank-end blocks 255, all others 256), so no block is ever written beyond its data, and
// where a model row's FirstBankEnd disagrees with its bank-end block numbers the numbers win:
// they are what the reader frames by.
#include "core/LoggerType.h"

#include <QString>
#include <cstdint>
#include <vector>

enum class TDownloadMap { Type15, HeartRate, Linear, Bank32K, Bank64K };

// One block of the download as the reader expects it.
struct TPlannedBlock {
    int Index = 0;          // the PC's block counter, from 1
    int DataLength = 0;     // memory bytes on the wire: FirstBlockLength, 255 or 256
    int WireLength = 0;     // DataLength + the number byte + 1 check byte, or 2 CRC bytes
    uint8_t Number = 0;     // the block-number byte the recorder sends
    int WriteFrom = 0;      // first data byte (0-based) that goes into the file: 1 after a header byte
    int WriteCount = 0;     // data bytes that go into the file from WriteFrom (fewer in the last block)
    bool HasHeader = false; // the first data byte is a heart-rate header, never written
    bool Last = false;
};

struct TDownloadPlan {
    // False when ByteCount lies outside 0..MaxByteCount or the model is unknown; RefusalText
    // then says why, TotalBlocks is 0, and the download must not start.
    bool Accepted = false;
    QString RefusalText;

    TDownloadMap Map = TDownloadMap::Bank32K;
    int32_t ByteCount = 0;
    // The most bytes the map frames correctly: up to the first bank end it does not list.
    int32_t MaxByteCount = 0;
    bool CrcMode = false;           // CRC-16 trailer (2 bytes) instead of the check byte
    int TrailerLength = 2;          // number byte + check: 2, or 3 in CRC mode
    int FirstBlockLength = 0;       // q
    uint8_t StartBlock = 0;         // p, after the firmware step: the number of block 1
    int FirstBankEnd = 0;           // a, as the model row gives it (0 for maps without one)
    std::vector<int> BankEndBlocks; // block indexes of the bank-end blocks, increasing
    int TotalBlocks = 0;
    int LastBlockLength = 0; // data bytes of the last block the download takes (header included)

    // Block i (1-based) of this download; AppError for i < 1.
    TPlannedBlock Block(int i) const;
    bool IsBankEnd(int i) const;
    // Stream offset of the first byte of block i (block 1 starts at 0).
    int64_t BlockStart(int i) const;
    // Bytes the file holds after a complete download (ByteCount less dropped header bytes).
    int64_t FileByteCount() const;

    // --- used by Block(); filled by ComputeDownloadPlan -------------------------------------
    // The number byte restarts at each bank-end block with BankEndNumber (bank maps: 1 on the
    // oldest firmware, else 0; the heart-rate map from the 64K firmware: 0).
    bool BankEndRestartsNumber = false;
    uint8_t BankEndNumber = 0;
    // Type-15 map: the number restarts at 0 on every block i with (i + 1) mod 256 = 0.
    bool Type15Numbering = false;
    // Linear map: the number restarts at 0 on every block i > 1 with (i - 1) mod 256 = 0.
    bool LinearNumbering = false;
};

// The plan for a recorder of model Model at firmware Firmware downloading with RecorderType
// (the model whose row the maps use; normally Model itself). OldRidLayout: the recorder has
// the older ID-memory layout (its OldRidLayoutFlags entry). Never throws; an unknown
// RecorderType or an out-of-reach ByteCount gives a refused plan.
TDownloadPlan ComputeDownloadPlan(TLoggerType Model, uint8_t Firmware, int RecorderType, bool OldRidLayout,
                                  int32_t ByteCount);
// The same for CurrentLogger (its model and firmware, the old-layout flag of RecorderType).
TDownloadPlan DownloadPlanForCurrentLogger(int RecorderType, int32_t ByteCount);

// The legacy dump of model 0 reaches its largest memory (older or newer map).
int32_t DumpByteCountLimit();
// False with Error when ByteCount is below 0 or beyond DumpByteCountLimit.
bool CheckDumpByteCount(int32_t ByteCount, QString& Error);
