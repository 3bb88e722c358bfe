#pragma once
// The rules of the dialog "Pitch & Roll Reconvert Definition" (models 11 and 14): pitch and roll
// offsets under the two-axis switch and the user range of the X and Y axes.
#include "conversion/ReconvertBlocks.h"

#include <QString>

inline constexpr int32_t PitchRollRangeMax = 4095;

struct T2DReconvertState {
    QString Caption;   // set on opening
    QString FirstAxis; // "Pitch"
    TAxisOffsetState Offsets;
    TAxisRangeState Range; // "New P&R Range Values ", X and Y
};

T2DReconvertState Load2DReconvertDefinition(const TAngleContext& Context);
void Store2DReconvertDefinition(const T2DReconvertState& State);

using I2DReconvertDialog = IDefinitionDialog<T2DReconvertState>;
void Set2DReconvertDialog(std::shared_ptr<I2DReconvertDialog> Dialog);
bool Edit2DReconvertDefinition();
