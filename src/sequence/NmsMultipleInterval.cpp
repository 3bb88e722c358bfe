/*
 * Carries the fourteen order steps along with the base dialog's own state: the load, store, save
 * and restore overrides call the base first, then copy the steps between IntervalSpn, a saved copy
 * and NmsDefinition(). Steps are clamped to 1..7 on loading and on storing, so a 0 becomes 1 and a
 * 9 becomes 7.
 */
#include "sequence/NmsMultipleInterval.h"

#include "sequence/NmsDefinition.h"

#include <algorithm>

void TNmsMultipleInterval::setOrder(const std::array<uint8_t, 14>& Order) {
    for (std::size_t k = 0; k < 14; ++k)
        IntervalSpn[k] = std::clamp<int>(Order[k], 1, 7);
}

void TNmsMultipleInterval::SaveControls() {
    TNmsBase::SaveControls();
    savedOrder_ = IntervalSpn;
}

void TNmsMultipleInterval::RestoreControls() {
    TNmsBase::RestoreControls();
    IntervalSpn = savedOrder_;
}

void TNmsMultipleInterval::LoadFromNms() {
    TNmsBase::LoadFromNms();
    setOrder(NmsDefinition().NmsIntervalSequence);
    OrderAtOk = IntervalSpn;
}

void TNmsMultipleInterval::StoreToNms(uint8_t Value, TDateTime& StartDateTime) {
    TNmsBase::StoreToNms(Value, StartDateTime);
    for (std::size_t k = 0; k < 14; ++k)
        NmsDefinition().NmsIntervalSequence[k] = static_cast<uint8_t>(std::clamp(IntervalSpn[k], 1, 7));
}

void TNmsMultipleInterval::LoadTemplate(bool FromTemplate) {
    TNmsBase::LoadTemplate(FromTemplate);
    setOrder(NmsDefinition().NmsTemplate.Sequence);
}

bool TNmsMultipleInterval::OkBtnClick() {
    for (int& v : IntervalSpn)
        v = std::clamp(v, 1, 7);
    // Must precede ValidateOk(), whose validations would otherwise judge the order of an earlier
    // load or OK.
    OrderAtOk = IntervalSpn;
    return ValidateOk();
}
