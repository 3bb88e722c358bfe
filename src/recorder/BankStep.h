#pragma once
// How a recorder's memory is laid out in banks, by model and firmware: the raw reader skips
// the bytes that close each bank, the measurement count leaves them out (TBankEnds).
#include "core/LoggerType.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

struct TDownloadPlan;

// The model and memory map the reader works for.
struct TRawReaderSetup {
    TLoggerType Model = KvoBrivoNr;
    uint8_t Firmware = 0;
    bool Type0BurstFirmware = false; // model 0 with the burst firmware
};

// The bank bookkeeping a model uses after each record, by model and memory map.
enum class TBankStep {
    None,
    Regular,
    Logic,
    Logic64K,
    Burst,
    TwoTrailer64K,
    OneTrailer64K,
    Model4,
    Sound,
    ThreeD
};

TBankStep SelectBankStep(const TRawReaderSetup& Setup);
// The newer (64K-bank) memory map: firmware at or above the model's LoggerBank64KMinFirmware.
bool UsesBank64KMap(const TRawReaderSetup& Setup);

// How the bytes read at a bank's end are counted.
enum class TBankEndRead {
    Fixed,   // FirstBytes / LaterBytes, wherever the count stands
    UpToTwo, // the bytes from the count at the reader's step point up to End + 2 (two, one or none)
    Filler   // the sound models' filler up to a 256-byte boundary, by the count
};

// Where the model's raw data reader closes each memory bank and the bank-end bytes it reads
// there, by model and memory map: the one rule that the conversion's bank steps (and the GPS
// stream that reads model 7 above firmware 9), the measurement bytes of the banked count
// (MeasurementBytesOf) and, by a test that compares them, the recorder simulator take.
struct TBankEnds {
    bool Banked = false;   // false: the reader skips nothing, the memory is one stream
    int32_t FirstEnd = 0;  // the reader's byte count of bank 1 at which it closes the bank
    int32_t LaterEnd = 0;  // the same for every later bank
    TBankEndRead Read = TBankEndRead::Fixed;
    int FirstBytes = 0;    // Fixed: bank-end bytes read at the end of bank 1
    int LaterBytes = 0;    // Fixed: at the end of every later bank
    bool OnlyFirst = false; // the reader closes bank 1 only
    // UpToTwo: the reader's step points lie every StepGrid bytes from a bank's start (3 for
    // the 3-axis models whose groups are all of three or six bytes); 0 where the records place
    // them (the logic channels, model 18's four-byte group).
    int StepGrid = 0;
};

TBankEnds BankEndsOf(const TRawReaderSetup& Setup);
// Bytes the reader skips at the end of bank Bank (0: bank 1); nothing where the records decide
// how many (a step grid of 0, the sound filler).
std::optional<int> BankEndByteCount(const TBankEnds& Ends, std::size_t Bank);
// The stream offsets at which the reader's banks of a memory downloaded by Plan end, 32 of them
// (the last where a completely full memory ends). A counted rule (UpToTwo) fixes them itself:
// bank 1 ends at FirstEnd + 2, every later bank LaterEnd + 2 bytes on. Otherwise bank 1 ends at
// the model row's first bank end (FirstBankEnd), each later bank where its bank-end block
// starts, the 32nd a whole bank after the 31st. Empty for a map or a rule without banks.
std::vector<int64_t> BankEndOffsets(const TDownloadPlan& Plan, const TBankEnds& Ends);
