#pragma once
// What differs between models in the battery-calculation parameters dialog
// (sequence/DefCalc.cpp, CalcData.cpp) and the main window's item that opens it: the "Memory
// size" choices, the figure asked for, and the boxes for what the recorder cannot tell.
#include "core/LoggerType.h"

#include <cstdint>
#include <span>

// One "Memory size" item.
struct TBattCalcMemoryItem {
    int32_t SizeKb = 0;
    int32_t NormalKMeas = 0;   // thousands of measurements, normal recorder
    int32_t TempOnlyKMeas = 0; // thousands of measurements, temperature-only recorder
    int32_t Bytes = 0;         // stored in BattCalcMemorySize; 0: the model's own memory size
    uint8_t Firmware = 0;      // firmware level the choice sets; 0 leaves it
};

struct TBattCalcMemoryList {
    std::span<const TBattCalcMemoryItem> Items; // empty: the model has no list
    int DefaultItem = 0;                        // selected when nothing was chosen yet
    bool AlwaysDefault = false;                 // the model always selects DefaultItem
};

// The figure the dialog asks for besides the memory (alone in the reduced dialog).
enum class TBattCalcFigure { None, DeckPercent, GpsCount };

// When the main window shows the dialog's item.
enum class TBattCalcMenu { Hidden, Offline, Always };

// The "Temp. only" panel: for the models with a temperature-only variant, always, or never.
enum class TTempOnlyPanel { ByVariant, Always, Never };

struct TBattCalcRules {
    TBattCalcMemoryList Memory;
    TBattCalcFigure Figure = TBattCalcFigure::None;
    TBattCalcMenu Menu = TBattCalcMenu::Hidden;
    // Firmware levels at which the item is hidden in edition 3.
    std::span<const uint8_t> MenuHiddenInEdition3;
    TTempOnlyPanel TempOnlyPanel = TTempOnlyPanel::ByVariant;
    bool TempOnlyHidden = false;
    // The burst box: checked from BurstFirmware on, and OK sets BurstFirmware or NoBurstFirmware.
    // HighResType: captioned "High Res type", checked by the type-0 burst choice it stores, the
    // temperature-only box hidden and disabled.
    uint8_t BurstFirmware = 0; // 0: no burst box
    uint8_t NoBurstFirmware = 0;
    bool HighResType = false;
    // The CT choice: the variant index it stores when checked (0: none); CtBox: shown as a box.
    uint8_t CtVariant = 0;
    bool CtBox = false;
    // Firmware levels that exist only as the temperature recorder.
    std::span<const uint8_t> TempOnlyFirmware;
    // The first memory item is the temperature-only variant; the others are in edition 3 only.
    bool VariantByItem = false;
    // The first memory item is the recorder of the older ID-memory layout.
    bool FirstItemOldLayout = false;
};

inline TBattCalcRules NoBattCalc(TLoggerType) {
    return {};
}
