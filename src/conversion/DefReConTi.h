#pragma once
// The rules of the dialog "Temp. Inner Reconvert Definition ": the inner temperature's offset
// and linear estimation. The spike record is edited in place by the window's spike box. The
// window is conversion/ui/DefReConTi.h.
#include "conversion/LinearEstimationSettings.h"
#include "conversion/OffsetSettings.h"
#include "conversion/ReconvertBlocks.h"

struct TTiReconvertState {
    TOffsetRecord Offset;
    TLinearEstimationRecord LinearEstimation;
};

TTiReconvertState LoadTiReconvertDefinition();
void StoreTiReconvertDefinition(const TTiReconvertState& State);

using ITiReconvertDialog = IDefinitionDialog<TTiReconvertState>;
void SetTiReconvertDialog(std::shared_ptr<ITiReconvertDialog> Dialog);
bool EditTiReconvertDefinition();
