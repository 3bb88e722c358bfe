#include "conversion/DefReConLight.h"

TLightReconvertState LoadLightReconvertDefinition() {
    TLightReconvertState s;
    s.TempOff = NoLightTempCorrection;
    s.Offset = LightOffset;
    s.Linear = ShowLinearAdjust(LightDrift, LightLinearValueMax);
    s.LinearEstimation = LightLinearEstimation;
    return s;
}

void StoreLightReconvertDefinition(const TLightReconvertState& State) {
    NoLightTempCorrection = State.TempOff;
    LightOffset = State.Offset;
    StoreLinearAdjust(State.Linear, LightDrift);
    LightLinearEstimation = State.LinearEstimation;
}

void SetLightReconvertDialog(std::shared_ptr<ILightReconvertDialog> Dialog) {
    DefinitionDialogSlot<ILightReconvertDialog>() = std::move(Dialog);
}

bool EditLightReconvertDefinition() {
    return RunDefinitionDialog<ILightReconvertDialog>(LoadLightReconvertDefinition(),
                                                      StoreLightReconvertDefinition);
}
