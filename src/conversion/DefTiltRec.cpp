#include "conversion/DefTiltRec.h"

#include "conversion/ConversionSettings.h"

TTiltReconvertState LoadTiltReconvertDefinition(const TAngleContext& Context) {
    TTiltReconvertState s;
    const TAxisUserSettings& a = AngleAxisSettings;
    s.Offsets = ShowAxisOffsets(AngleSwitches.Adjust3D, a.AdjustAtRetrieve, a.Adjust);
    TAxisRangeValues calibration = Context.TwoAxis;
    calibration.Min[2] = Context.ZMin;
    calibration.Max[2] = Context.ZMax;
    s.Range = ShowAxisRange(AngleSwitches.NewOrigin, a.TiltNewOriginAtRetrieve, {a.UserMin, a.UserMax},
                            calibration, {a.StatMin, a.StatMax}, {TiltRangeMax, TiltRangeMax, TiltRangeMax});
    s.SumCorrection90 = MotionSettings.SumCorrection90;
    return s;
}

void StoreTiltReconvertDefinition(const TTiltReconvertState& State) {
    TAxisUserSettings& a = AngleAxisSettings;
    StoreAxisOffsets(State.Offsets, 3, AngleSwitches.Adjust3D, a.AdjustAtRetrieve, a.Adjust);
    StoreAxisRange(State.Range, 3, AngleSwitches.NewOrigin, a.TiltNewOriginAtRetrieve, a);
    MotionSettings.SumCorrection90 = State.SumCorrection90;
}

void SetTiltReconvertDialog(std::shared_ptr<ITiltReconvertDialog> Dialog) {
    DefinitionDialogSlot<ITiltReconvertDialog>() = std::move(Dialog);
}

bool EditTiltReconvertDefinition() {
    return RunDefinitionDialog<ITiltReconvertDialog>(LoadTiltReconvertDefinition(CurrentAngleContext()),
                                                     StoreTiltReconvertDefinition);
}
