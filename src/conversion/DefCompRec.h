#pragma once
// The rules of the dialog "Compass Reconvert Definition" (every model of the "2D" command but
// 11 and 14): boundary round-off, the heading offset in whole degrees under the two-axis
// switch, the compass user range, the compass options and, for model 12 from firmware 2, the
// fixed recorder position.
#include "conversion/ReconvertBlocks.h"

#include <QString>

inline constexpr int32_t CompassBoundaryMax = 45;
inline constexpr int32_t CompassTiltRangeMax = 32767; // U, V and W of the three-axis models
inline constexpr int32_t CompassRangeMax = 4095;      // X and Y of the others
inline constexpr int32_t PositionAngleMax = 90;

struct TCompassReconvertState {
    int32_t Boundary = 0; // 0..45
    // The heading offset: whole degrees in Offsets.Axes[0] (no division by 1000).
    TAxisOffsetState Offsets;
    TAxisRangeState Range;
    size_t RangeAxes = 2;         // 3: the W row (models 19 and 20)
    QString ULabel, VLabel;       // "U: (1-32767)" / "X: (1-4095)" ..
    bool OptionsVisible = false;  // the three compass boxes (three-axis tilt models)
    bool TiltCompensation = true; // "Use Tilt to correct Compass values "
    bool KeepOnBigTilt = false;   // "Use last heading value if Pitch or Roll > 45° "
    bool KeepOnBadG = false;      // "Use last heading value  1.2g < Acc < 0.8g  "
    bool PositionVisible = false; // "Correct for recorder position "
    bool UPR2CC = false;
    int32_t PCorr = 0; // -90..90
    int32_t RCorr = 0;
};

TCompassReconvertState LoadCompassReconvertDefinition(const TAngleContext& Context);
void StoreCompassReconvertDefinition(const TCompassReconvertState& State);

using ICompassReconvertDialog = IDefinitionDialog<TCompassReconvertState>;
void SetCompassReconvertDialog(std::shared_ptr<ICompassReconvertDialog> Dialog);
bool EditCompassReconvertDefinition();
