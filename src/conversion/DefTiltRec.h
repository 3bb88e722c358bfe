#pragma once
// The rules of the dialog "Tilt Reconvert Definition" (every model but 8 under "3D"): pitch,
// roll and Z offsets under the three-axis switch, the user range of X, Y and Z and the 90° sum
// correction.
#include "conversion/ReconvertBlocks.h"

inline constexpr int32_t TiltRangeMax = 32767;

struct TTiltReconvertState {
    TAxisOffsetState Offsets;
    TAxisRangeState Range;       // "New Tilt Range Values "
    bool SumCorrection90 = true; // "Use 90° sum correction"
};

TTiltReconvertState LoadTiltReconvertDefinition(const TAngleContext& Context);
void StoreTiltReconvertDefinition(const TTiltReconvertState& State);

using ITiltReconvertDialog = IDefinitionDialog<TTiltReconvertState>;
void SetTiltReconvertDialog(std::shared_ptr<ITiltReconvertDialog> Dialog);
bool EditTiltReconvertDefinition();
