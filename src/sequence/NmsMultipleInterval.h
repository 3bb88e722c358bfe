#pragma once
// The base of the multiple-interval dialogs: the fourteen steps of the interval order.
#include "sequence/NmsBase.h"

#include <array>

class TNmsMultipleInterval : public TNmsBase {
public:
    std::array<int, 14> IntervalSpn{}; // Interval1Spn .. Interval14Spn, 1..7
    // The order as it stood when OK was pressed; the validations read it.
    std::array<int, 14> OrderAtOk{};

    void SaveControls() override;
    void RestoreControls() override;
    void LoadFromNms() override;
    void StoreToNms(uint8_t Value, TDateTime& StartDateTime) override;
    void LoadTemplate(bool FromTemplate) override;
    bool OkBtnClick() override;

protected:
    void setOrder(const std::array<uint8_t, 14>& Order);

private:
    std::array<int, 14> savedOrder_{};
};
