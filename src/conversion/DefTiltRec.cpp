/*
 * Translates the tilt settings into the offset and range blocks the dialog shows, and back. The
 * shared axis helpers do the conversion; this code picks the tilt switches, limits and calibration
 * they work on. Loading needs the angle context for the calibration, storing does not.
 */
#include "conversion/DefTiltRec.h"

#include "conversion/ConversionSettings.h"

TTiltReconvertState LoadTiltReconvertDefinition(const TAngleContext& Context) {
    TTiltReconvertState s;
    const TAxisUserSettings& a = ConversionSettings().AngleAxisSettings;
    s.Offsets = ShowAxisOffsets(ConversionSettings().AngleSwitches.Adjust3D, a.AdjustAtRetrieve, a.Adjust);
    // The two-axis calibration is copied and its third slot filled from the context's separate Z
    // limits, so the range helper gets all three axes in one value.
    TAxisRangeValues calibration = Context.TwoAxis;
    calibration.Min[2] = Context.ZMin;
    calibration.Max[2] = Context.ZMax;
    s.Range = ShowAxisRange(ConversionSettings().AngleSwitches.NewOrigin, a.TiltNewOriginAtRetrieve,
                            {a.UserMin, a.UserMax}, calibration, {a.StatMin, a.StatMax},
                            {TiltRangeMax, TiltRangeMax, TiltRangeMax});
    s.SumCorrection90 = ConversionSettings().MotionSettings.SumCorrection90;
    return s;
}

void StoreTiltReconvertDefinition(const TTiltReconvertState& State) {
    // A reference, not a copy: what the helpers write through it lands in the global settings.
    TAxisUserSettings& a = ConversionSettings().AngleAxisSettings;
    StoreAxisOffsets(State.Offsets, 3, ConversionSettings().AngleSwitches.Adjust3D, a.AdjustAtRetrieve,
                     a.Adjust);
    StoreAxisRange(State.Range, 3, ConversionSettings().AngleSwitches.NewOrigin, a.TiltNewOriginAtRetrieve,
                   a);
    ConversionSettings().MotionSettings.SumCorrection90 = State.SumCorrection90;
}

void SetTiltReconvertDialog(std::shared_ptr<ITiltReconvertDialog> Dialog) {
    DefinitionDialogSlot<ITiltReconvertDialog>() = std::move(Dialog);
}

bool EditTiltReconvertDefinition() {
    return RunDefinitionDialog<ITiltReconvertDialog>(LoadTiltReconvertDefinition(CurrentAngleContext()),
                                                     StoreTiltReconvertDefinition);
}
