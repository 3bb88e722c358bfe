#pragma once
// The GPS recorder's multiple-interval sequence dialog: seven interval types with their GPS
// choices, the order, and the STDI corrections per type and per step.
#include "sequence/DefGPS.h"
#include "sequence/NmsMultipleInterval.h"

#include <QStringList>

struct TGpsIntervalRow {
    int H = 0, M = 0, S = 1, N = 60, G = 0;
    bool P = true; // GPS as primary
    int SI = 0;    // "Never", "Only Once", "Always"
    int AG = 0;    // "Continue as is", "Swap  P<->S", "Cancel GPS" and the rows' empty items
};

// The after-good items of row k (1..7): three, plus one empty one for rows 2 to 4, two for 5 to 7.
QStringList AfterGoodItems(int K);

class TDefMGPS : public TNmsMultipleInterval {
public:
    std::array<TGpsIntervalRow, 7> Rows{};
    TGpsCommonControls Gps;

    void SaveControls() override;
    void RestoreControls() override;
    void LoadFromNms() override;
    void StoreToNms(uint8_t Value, TDateTime& StartDateTime) override;
    void LoadTemplate(bool FromTemplate) override;
    bool ValidateOk() override;
    void CancelEdit() override;

    void ClampChoices();

private:
    struct TFlags {
        bool Interval = false, IntervalNil = false, Stdi = false, Primary = false, Secondary = false,
             Hour = false;
        bool TooBig = false, Mismatch = false, StdiChanged = false, Step = false;
        QString StepLine1, StepLine2;
        bool Any() const {
            return Interval || Stdi || Primary || Secondary || Hour || TooBig || Mismatch || StdiChanged ||
                   Step;
        }
    };
    void checkGpsIntervalType(int K, TFlags& F);
    void checkGpsSequenceStep(int J, TFlags& F);

    int64_t t_ = 0; // the STDI length of the validation, minutes
    std::array<TGpsIntervalRow, 7> savedRows_{};
    TGpsCommonControls savedGps_;
    std::array<TNmsIntervalType, 7> backupIntervals_{};
    std::array<TGpsReceiveCodes, 7> backupCodes_{};
    std::array<uint8_t, 14> backupOrder_{};
};
