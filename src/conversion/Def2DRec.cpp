/*
 * Moves the pitch and roll dialog's values between the conversion settings and a
 * T2DReconvertState. Offsets and range both live in the shared AngleAxisSettings, each gated by
 * its own switch in AngleSwitches. Editing loads a state for the current angle context and hands
 * it to RunDefinitionDialog with the store function as the write-back step.
 */
#include "conversion/Def2DRec.h"

#include "conversion/ConversionSettings.h"

namespace {
TAxisRangeValues userRange(const TAxisUserSettings& Axes) {
    return {Axes.UserMin, Axes.UserMax};
}
TAxisRangeValues statistics(const TAxisUserSettings& Axes) {
    return {Axes.StatMin, Axes.StatMax};
}
} // namespace

T2DReconvertState Load2DReconvertDefinition(const TAngleContext& Context) {
    T2DReconvertState s;
    s.Caption = QStringLiteral("Pitch & Roll Reconvert Definition");
    s.FirstAxis = QStringLiteral("Pitch");
    const TAxisUserSettings& a = ConversionSettings().AngleAxisSettings;
    s.Offsets = ShowAxisOffsets(ConversionSettings().AngleSwitches.Adjust2D, a.AdjustAtRetrieve, a.Adjust);
    // The range block gets both the user values and the statistics, and each of its three limits
    // is 4095 although only two axes are stored.
    s.Range = ShowAxisRange(ConversionSettings().AngleSwitches.NewOrigin, a.NewOriginAtRetrieve, userRange(a),
                            Context.TwoAxis, statistics(a),
                            {PitchRollRangeMax, PitchRollRangeMax, PitchRollRangeMax});
    return s;
}

void Store2DReconvertDefinition(const T2DReconvertState& State) {
    TAxisUserSettings& a = ConversionSettings().AngleAxisSettings;
    // Load and store must name the same switch and flag, or a setting would be read from one place
    // and written to another.
    StoreAxisOffsets(State.Offsets, 2, ConversionSettings().AngleSwitches.Adjust2D, a.AdjustAtRetrieve,
                     a.Adjust);
    StoreAxisRange(State.Range, 2, ConversionSettings().AngleSwitches.NewOrigin, a.NewOriginAtRetrieve, a);
}

void Set2DReconvertDialog(std::shared_ptr<I2DReconvertDialog> Dialog) {
    DefinitionDialogSlot<I2DReconvertDialog>() = std::move(Dialog);
}

bool Edit2DReconvertDefinition() {
    return RunDefinitionDialog<I2DReconvertDialog>(Load2DReconvertDefinition(CurrentAngleContext()),
                                                   Store2DReconvertDefinition);
}
