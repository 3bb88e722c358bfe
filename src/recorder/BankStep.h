#pragma once
// How a recorder's memory is laid out in banks, by model and firmware: the raw reader skips
// the bytes that close each bank, the measurement count leaves them out.
#include "core/LoggerType.h"

#include <cstdint>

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
