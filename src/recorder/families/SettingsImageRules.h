#pragma once
// What differs between models in the settings image a start writes (sequence/StartImage.cpp
// builds it): register values that replace the model table's, the option bytes 59-60, the bits
// of the interval flags, and the model's extra block. Each family answers for its own models,
// as a function of the model, the firmware level and the recorder's older ID-memory layout.
#include "core/LoggerType.h"

#include <cstdint>
#include <optional>

// Registers 59-60 after the interval records.
enum class TOptionBytes {
    Kept,         // as the interval records left them
    Fixed,        // Option59, Option60
    LogicLevel,   // the logic level, or the factory level at LogicLevelRegister
    SonicSetting, // 0, the sonic setting
    RfSlot,       // 20, the radio slot
};

// The extra block after the interval records.
enum class TExtraSettingsBlock { None, Argos, VriskTx };

// The option that sets the blink bit (0x80) of a single interval's flag, firmware level B on.
enum class TBlinkOption { None, RfBlink, VriskBlink, FumaroBlink, HeartBlink };

// Which of an interval's burst boxes carries the tilt burst in a multi-interval sequence.
enum class TTiltBurst { None, Burst5, Burst10 };

// The start report's lines of the erased data memory.
enum class TEraseCounterLines { None, Sectors, PagesAndSectors };

// The heart-rate sampling table written to registers 201-229.
enum class THeartSamplingTable { None, Older, Newer };

struct TSettingsImageLayout {
    std::optional<uint8_t> Reg49; // instead of the model table's Reg49Value
    std::optional<uint8_t> Reg50; // instead of the model table's Reg50Value
    bool ClearReg51 = false;
    uint8_t Reg56 = 29;
    TExtraSettingsBlock ExtraBlock = TExtraSettingsBlock::None;
    // The single interval's secondary counter is cleared before the records are built.
    bool ClearsSecondary = false;

    // Interval records.
    bool GpsRecords = false;            // GPS options in 59-60, the flags and the GPS blocks
    bool SecondaryInSingleTime = false; // single interval: the secondary counter in the time bytes
    TBlinkOption Blink = TBlinkOption::None;
    bool HeartFlags = false;      // save buffer (16), extra measurements (64), level C offset 3 is 33
    bool HeartRfFlag = false;     // RF transmission (32)
    uint8_t UnfilteredAccBit = 0; // TiltOptionA, or the interval's UnfilteredAcc
    uint8_t TiltBurstBit = 0;     // TiltOptionB, or the interval's burst box named by TiltBurst
    TTiltBurst TiltBurst = TTiltBurst::None;
    bool BurstRates = false; // bursts of 5, 10, 15 as 16, 32, 48; the single's burst blink 128

    TOptionBytes OptionBytes = TOptionBytes::Kept;
    uint8_t Option59 = 0, Option60 = 0; // Fixed
    int LogicLevelRegister = 0;         // LogicLevel: the factory level's first register

    THeartSamplingTable HeartSampling = THeartSamplingTable::None;
    // Level B's absolute start holds in its year byte 2 (same year as the reference time) or 3.
    bool RelativeStartYear = false;
    TEraseCounterLines EraseCounterLines = TEraseCounterLines::None;
    // The start margin in seconds where the settings name an unusable one, over the model
    // table's NmsMeasDD: over the legacy protocol, and otherwise (0: none).
    uint8_t LegacyStartMargin = 0;
    uint8_t StartMargin = 0;
};

// The layout of a model whose family names nothing special.
inline TSettingsImageLayout PlainSettingsImage(TLoggerType, uint8_t, bool) {
    return {};
}
