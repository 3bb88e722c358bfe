/*
 * Copies the inner-temperature offset and linear estimation out of the global settings and back,
 * around a run of the registered dialog.
 */
#include "conversion/DefReConTi.h"

#include "conversion/ConversionSettings.h"

TTiReconvertState LoadTiReconvertDefinition() {
    // Aggregate initialisation: the order must follow the fields of TTiReconvertState.
    return {ConversionSettings().TiOffset, ConversionSettings().TiLinearEstimation};
}

void StoreTiReconvertDefinition(const TTiReconvertState& State) {
    ConversionSettings().TiOffset = State.Offset;
    ConversionSettings().TiLinearEstimation = State.LinearEstimation;
}

void SetTiReconvertDialog(std::shared_ptr<ITiReconvertDialog> Dialog) {
    DefinitionDialogSlot<ITiReconvertDialog>() = std::move(Dialog);
}

bool EditTiReconvertDefinition() {
    return RunDefinitionDialog<ITiReconvertDialog>(LoadTiReconvertDefinition(), StoreTiReconvertDefinition);
}
