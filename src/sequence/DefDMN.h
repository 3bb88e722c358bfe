#pragma once
// The multiple-interval dialog of the plain models: seven interval types (hours, minutes,
// seconds, count; model 31 also burst and blink) and the interval order.
#include "sequence/NmsDefinition.h"
#include "sequence/NmsMultipleInterval.h"

#include <array>

struct TIntervalRow {
    int Hours = 0;   // 0..99
    int Minutes = 0; // 0..59
    int Seconds = 1; // 0..99
    int Count = 60;  // 1..65535
    int Burst = 0;   // "No", "5x", "10x", "15x" (model 31)
    bool Blink = false;
};

// The three interval rules of a row: seconds only alone, no empty interval, seconds times count
// whole minutes. Each sets its flag when it corrects.
struct TIntervalFlags {
    bool MixedUnits = false;
    bool NoInterval = false;
    bool CountRounded = false;
    bool Any() const { return MixedUnits || NoInterval || CountRounded; }
};
void ApplyIntervalRules(int& H, int& M, int& S, int& N, TIntervalFlags& Flags);

class TDefDMN : public TNmsMultipleInterval {
public:
    std::array<TIntervalRow, 7> Rows{};
    bool BurstVisible = false; // BurstLabel, BlinkLabel, the burst combos and blink boxes
    bool SecondsVisible = true;

    void SaveControls() override;
    void RestoreControls() override;
    void LoadFromNms() override;
    void StoreToNms(uint8_t Value, TDateTime& StartDateTime) override;
    void LoadTemplate(bool FromTemplate) override;
    bool ValidateOk() override;
    void CancelEdit() override;

    void ClampRows();

    // The burst items: none and the three burst flags, so that every flag a definition holds
    // can be shown and kept.
    static constexpr int BurstItems = 4;

private:
    std::array<TNmsIntervalType, 7> backupIntervals_{};
    std::array<uint8_t, 14> backupOrder_{};
    std::array<TIntervalRow, 7> savedRows_{};
};
