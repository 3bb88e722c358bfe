#pragma once
// The rules of the dialog "3D Reconvert Definition" (model 8): the angle temperature-correction
// switch and the X, Y and Z angle offsets under the three-axis switch.
#include "conversion/ReconvertBlocks.h"

struct T3DReconvertState {
    bool TempBoxVisible = false; // production mode only; stored on every OK all the same
    bool TempOff = false;        // "Disable temperature correction in angle calculation"
    TAxisOffsetState Offsets;
};

T3DReconvertState Load3DReconvertDefinition(bool ProductionModeOn);
void Store3DReconvertDefinition(const T3DReconvertState& State);

using I3DReconvertDialog = IDefinitionDialog<T3DReconvertState>;
void Set3DReconvertDialog(std::shared_ptr<I3DReconvertDialog> Dialog);
bool Edit3DReconvertDefinition();
