/*
 * Copies the light settings into dialog state and back through the shared dialog runner. Switch,
 * offset and linear estimation are copied as they stand, while the linear adjustment passes
 * through a pair of helpers that translate between the stored drift and its controls.
 */
#include "conversion/DefReConLight.h"

#include "conversion/ConversionSettings.h"

TLightReconvertState LoadLightReconvertDefinition() {
    TLightReconvertState s;
    s.TempOff = ConversionSettings().NoLightTempCorrection;
    s.Offset = ConversionSettings().LightOffset;
    // The maximum is passed in because the helper is shared; the pressure dialog uses it with its
    // own limit.
    s.Linear = ShowLinearAdjust(ConversionSettings().LightDrift, LightLinearValueMax);
    s.LinearEstimation = ConversionSettings().LightLinearEstimation;
    return s;
}

void StoreLightReconvertDefinition(const TLightReconvertState& State) {
    ConversionSettings().NoLightTempCorrection = State.TempOff;
    ConversionSettings().LightOffset = State.Offset;
    StoreLinearAdjust(State.Linear, ConversionSettings().LightDrift);
    ConversionSettings().LightLinearEstimation = State.LinearEstimation;
}

void SetLightReconvertDialog(std::shared_ptr<ILightReconvertDialog> Dialog) {
    DefinitionDialogSlot<ILightReconvertDialog>() = std::move(Dialog);
}

bool EditLightReconvertDefinition() {
    return RunDefinitionDialog<ILightReconvertDialog>(LoadLightReconvertDefinition(),
                                                      StoreLightReconvertDefinition);
}
