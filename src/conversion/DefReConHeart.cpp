#include "conversion/DefReConHeart.h"

#include <algorithm>

THeartReconvertState LoadHeartReconvertDefinition() {
    THeartReconvertState s;
    s.On = HrCorrectionOn;
    s.LimitsMode = std::min<int>(HrLimitsWithQi, 2);
    s.QiMode = std::min<int>(HrFilterOption, 2);
    s.OutputMode = std::min<int>(HrFilterOutput, 1);
    s.HighLimit = std::min<int>(HrHighLimit, HrLimitMax);
    s.LowLimit = std::min<int>(HrLowLimit, HrLimitMax);
    return s;
}

void StoreHeartReconvertDefinition(const THeartReconvertState& State) {
    HrCorrectionOn = State.On;
    HrLimitsWithQi = uint16_t(std::clamp(State.LimitsMode, 0, 2));
    HrFilterOption = uint16_t(std::clamp(State.QiMode, 0, 2));
    HrFilterOutput = uint16_t(std::clamp(State.OutputMode, 0, 1));
    HrHighLimit = uint16_t(std::clamp(State.HighLimit, 0, HrLimitMax));
    HrLowLimit = uint16_t(std::clamp(State.LowLimit, 0, HrLimitMax));
}

void SetHeartReconvertDialog(std::shared_ptr<IHeartReconvertDialog> Dialog) {
    DefinitionDialogSlot<IHeartReconvertDialog>() = std::move(Dialog);
}

bool EditHeartRateReconvertDefinition() {
    return RunDefinitionDialog<IHeartReconvertDialog>(LoadHeartReconvertDefinition(),
                                                      StoreHeartReconvertDefinition);
}
