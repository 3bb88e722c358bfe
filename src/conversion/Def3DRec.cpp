/*
 * Loads the three-axis offsets and the temperature-correction switch into a dialog state and
 * stores them back into the conversion settings. The offsets use the same AngleAxisSettings as the
 * two-axis form but their own switch, Adjust3D. Load and store have to stay symmetrical, because
 * the store writes the switch without looking at the box's visibility.
 */
#include "conversion/Def3DRec.h"

#include "conversion/ConversionSettings.h"
#include "core/ProductionMode.h"

T3DReconvertState Load3DReconvertDefinition(bool ProductionModeOn) {
    T3DReconvertState s;
    s.TempBoxVisible = ProductionModeOn;
    s.TempOff = ConversionSettings().MotionSettings.NoAxisTempCorrection;
    s.Offsets = ShowAxisOffsets(ConversionSettings().AngleSwitches.Adjust3D,
                                ConversionSettings().AngleAxisSettings.AdjustAtRetrieve,
                                ConversionSettings().AngleAxisSettings.Adjust);
    return s;
}

void Store3DReconvertDefinition(const T3DReconvertState& State) {
    // The box is loaded even where hidden, so this writes back what it read.
    ConversionSettings().MotionSettings.NoAxisTempCorrection = State.TempOff;
    // The axis count of 3 goes with Adjust3D.
    StoreAxisOffsets(State.Offsets, 3, ConversionSettings().AngleSwitches.Adjust3D,
                     ConversionSettings().AngleAxisSettings.AdjustAtRetrieve,
                     ConversionSettings().AngleAxisSettings.Adjust);
}

void Set3DReconvertDialog(std::shared_ptr<I3DReconvertDialog> Dialog) {
    DefinitionDialogSlot<I3DReconvertDialog>() = std::move(Dialog);
}

bool Edit3DReconvertDefinition() {
    // ProductionMode is read on each edit, so a change of mode shows at the next opening.
    return RunDefinitionDialog<I3DReconvertDialog>(Load3DReconvertDefinition(ProductionMode),
                                                   Store3DReconvertDefinition);
}
