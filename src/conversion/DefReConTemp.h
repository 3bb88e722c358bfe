#pragma once
// The rules of the dialog "Temperature Reconvert Definition ": the temperature's offset, linear
// estimation, inner-temperature correction switch and dive response shift. The spike record is
// edited in place by the window's spike box. The window is conversion/ui/DefReConTemp.h.
#include "conversion/LinearEstimationSettings.h"
#include "conversion/OffsetSettings.h"
#include "conversion/ReconvertBlocks.h"

#include <cstdint>
#include <memory>

struct TTempReconvertState {
    TOffsetRecord Offset;
    TLinearEstimationRecord LinearEstimation;
    bool InnerOffVisible = false; // models 30 and 31 only
    bool InnerOff = false;        // "Disable inner temperature correction in temperature calculation"
    bool DiveEnabled = false;
    int32_t StartTSD = 1; // measurement numbers from 1
    int32_t EndTSD = 1;
    int32_t ShiftTSD = 1;
};

inline constexpr int32_t DivePointMax = 9999999;
inline constexpr int32_t DiveShiftMin = 1;
inline constexpr int32_t DiveShiftMax = 60;

TTempReconvertState LoadTempReconvertDefinition(int32_t Model);
// Stores the state; the inner-temperature switch only where it was shown.
void StoreTempReconvertDefinition(const TTempReconvertState& State);

using ITempReconvertDialog = IDefinitionDialog<TTempReconvertState>;
void SetTempReconvertDialog(std::shared_ptr<ITempReconvertDialog> Dialog);
void ResetTempReconvertDialog();
// True only when OK stored the values.
bool EditTemperatureReconvertDefinition();
