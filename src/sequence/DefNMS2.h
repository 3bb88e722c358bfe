#pragma once
// The two-interval dialog of the models that keep two intervals instead of seven types.
#include "sequence/NmsBase.h"
#include "sequence/NmsDefinition.h"

#include <array>

class TDefNMS2 : public TNmsBase {
public:
    // HSpin, MSpin, SSpin, Nspin and HSpin2, MSpin2, SSpin2, NSpin2.
    struct TRow {
        int H = 0, M = 0, S = 0, N = 600;
    };
    std::array<TRow, 2> Rows{};

    void SaveControls() override;
    void RestoreControls() override;
    void LoadFromNms() override;
    void StoreToNms(uint8_t Value, TDateTime& StartDateTime) override;
    void LoadTemplate(bool FromTemplate) override;
    bool ValidateOk() override;

    void ClampRows();
    // The values the last validation left for the store (zeros before the first).
    const TNmsTwoIntervals& Validated() const { return validated_; }

private:
    std::array<TRow, 2> savedRows_{};
    TNmsTwoIntervals validated_{0, 0, 0, 0, 0, 0, 0, 0};
};

// "Measurement intervals ": the single/multiple choice; true on OK with NmsMultiInterval set.
// The widget registers the dialog; without one the answer is false and nothing changes.
class IIntervalModeDialog {
public:
    virtual ~IIntervalModeDialog() = default;
    // Shows the choice preset to Multi; true on OK with the choice in Multi.
    virtual bool Ask(bool& Multi) = 0;
};
void SetIntervalModeDialog(IIntervalModeDialog* Dialog);
bool AskIntervalMode();
