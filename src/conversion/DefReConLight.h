#pragma once
// The rules of the dialog "Light Reconvertion Definition ": the temperature-correction switch,
// offset, linear adjustment over time and linear estimation of the light. The spike record is
// edited in place by the window's spike box. The window is conversion/ui/DefReConLight.h.
#include "conversion/LinearEstimationSettings.h"
#include "conversion/OffsetSettings.h"
#include "conversion/ReconvertBlocks.h"

inline constexpr int32_t LightLinearValueMax = 99999;

struct TLightReconvertState {
    bool TempOff = false; // "Disable temperature correction in light calculation"
    TOffsetRecord Offset;
    TLinearAdjustState Linear;
    TLinearEstimationRecord LinearEstimation;
};

TLightReconvertState LoadLightReconvertDefinition();
void StoreLightReconvertDefinition(const TLightReconvertState& State);

using ILightReconvertDialog = IDefinitionDialog<TLightReconvertState>;
void SetLightReconvertDialog(std::shared_ptr<ILightReconvertDialog> Dialog);
bool EditLightReconvertDefinition();
