#include "conversion/DefReConTi.h"

TTiReconvertState LoadTiReconvertDefinition() {
    return {TiOffset, TiLinearEstimation};
}

void StoreTiReconvertDefinition(const TTiReconvertState& State) {
    TiOffset = State.Offset;
    TiLinearEstimation = State.LinearEstimation;
}

void SetTiReconvertDialog(std::shared_ptr<ITiReconvertDialog> Dialog) {
    DefinitionDialogSlot<ITiReconvertDialog>() = std::move(Dialog);
}

bool EditTiReconvertDefinition() {
    return RunDefinitionDialog<ITiReconvertDialog>(LoadTiReconvertDefinition(), StoreTiReconvertDefinition);
}
