/*
 * Moves the heart-rate filter settings into dialog state and back through the shared dialog
 * runner, which gets the loaded state and the store function. Limits are applied on the way in and
 * again on the way out, so neither an odd stored value nor a state filled without the window
 * leaves the ranges of the controls.
 */
#include "conversion/DefReConHeart.h"

#include "conversion/ConversionSettings.h"

#include <algorithm>

THeartReconvertState LoadHeartReconvertDefinition() {
    THeartReconvertState s;
    s.On = ConversionSettings().HrCorrectionOn;
    s.LimitsMode = std::min<int>(ConversionSettings().HrLimitsWithQi, 2);
    s.QiMode = std::min<int>(ConversionSettings().HrFilterOption, 2);
    s.OutputMode = std::min<int>(ConversionSettings().HrFilterOutput, 1);
    s.HighLimit = std::min<int>(ConversionSettings().HrHighLimit, HrLimitMax);
    s.LowLimit = std::min<int>(ConversionSettings().HrLowLimit, HrLimitMax);
    return s;
}

void StoreHeartReconvertDefinition(const THeartReconvertState& State) {
    ConversionSettings().HrCorrectionOn = State.On;
    // The clamp has to come before the cast to 16 bits, where -1 would turn into 65535.
    ConversionSettings().HrLimitsWithQi = uint16_t(std::clamp(State.LimitsMode, 0, 2));
    ConversionSettings().HrFilterOption = uint16_t(std::clamp(State.QiMode, 0, 2));
    ConversionSettings().HrFilterOutput = uint16_t(std::clamp(State.OutputMode, 0, 1));
    ConversionSettings().HrHighLimit = uint16_t(std::clamp(State.HighLimit, 0, HrLimitMax));
    ConversionSettings().HrLowLimit = uint16_t(std::clamp(State.LowLimit, 0, HrLimitMax));
}

void SetHeartReconvertDialog(std::shared_ptr<IHeartReconvertDialog> Dialog) {
    DefinitionDialogSlot<IHeartReconvertDialog>() = std::move(Dialog);
}

bool EditHeartRateReconvertDefinition() {
    return RunDefinitionDialog<IHeartReconvertDialog>(LoadHeartReconvertDefinition(),
                                                      StoreHeartReconvertDefinition);
}
